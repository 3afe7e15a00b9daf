// The statement trace: one sink for the process, read without a lock on the
// drivers' hot path through an atomic flag.

#include "platform/db/Driver.h"

#include <QMutex>

#include <atomic>

namespace db::trace {

namespace {

std::atomic<bool> on{false};

QMutex& mutex()
{
    static QMutex m;
    return m;
}

Sink& sink()
{
    static Sink s;
    return s;
}

void deliver(const Event& e)
{
    QMutexLocker lock(&mutex());
    if (sink())
        sink()(e);
}

}  // namespace

void setSink(Sink s)
{
    QMutexLocker lock(&mutex());
    sink() = std::move(s);
    on.store(bool(sink()), std::memory_order_release);
}

bool active() { return on.load(std::memory_order_acquire); }

void statement(const QString& sql, const std::vector<BoundParam>& params)
{
    if (!active())
        return;
    Event e;
    e.sql = sql;
    e.params = params;
    deliver(e);
}

void transaction(Event::Kind kind)
{
    if (!active())
        return;
    Event e;
    e.kind = kind;
    deliver(e);
}

void roundTrip(const char* what, long long total)
{
    if (!active())
        return;
    Event e;
    e.kind = Event::Kind::RoundTrip;
    e.sql = QString::fromLatin1(what);
    e.roundTrips = total;
    deliver(e);
}

}  // namespace db::trace
