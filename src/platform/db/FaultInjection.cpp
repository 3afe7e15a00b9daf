/*
 * Holds one countdown and one separate rollback failure in process-wide state. Arming stores a
 * copy of the error and clears the earlier results; check() tests the armed flags and throws
 * another copy when its turn comes. disarm() drops the errors but leaves the counters, so a test
 * can still ask afterwards what was reached and raised.
 */
#include "platform/db/FaultInjection.h"

#include <atomic>
#include <memory>

namespace db::fault {

namespace {

std::atomic<bool> g_armed{false};
int g_target = 0;
std::optional<Point> g_only;
int g_reached = 0;
bool g_fired = false;
std::unique_ptr<DbError> g_error;
std::atomic<bool> g_rollbackArmed{false};
bool g_rollbackFired = false;
std::unique_ptr<DbError> g_rollbackError;

}  // namespace

void failAt(int n, const DbError& error, std::optional<Point> only)
{
    g_target = n;
    g_only = only;
    g_reached = 0;
    g_fired = false;
    g_error = std::make_unique<DbError>(error);
    g_armed.store(n > 0, std::memory_order_relaxed);
}

void failNextRollback(const DbError& error)
{
    g_rollbackFired = false;
    g_rollbackError = std::make_unique<DbError>(error);
    g_rollbackArmed.store(true, std::memory_order_relaxed);
}

void disarm()
{
    g_armed.store(false, std::memory_order_relaxed);
    g_error.reset();
    g_rollbackArmed.store(false, std::memory_order_relaxed);
    g_rollbackError.reset();
}

bool rollbackFired()
{
    return g_rollbackFired;
}

bool fired()
{
    return g_fired;
}

int reached()
{
    return g_reached;
}

void check(Point point)
{
    if (point == Point::Rollback) {
        // The exchange tests and clears the flag in one step, so one arming throws once.
        if (!g_rollbackArmed.exchange(false, std::memory_order_relaxed))
            return;
        g_rollbackFired = true;
        throw DbError(*g_rollbackError);
    }
    if (!g_armed.load(std::memory_order_relaxed) || (g_only && *g_only != point))
        return;
    // With n = 3, points one and two return here, the third throws, and later ones are still
    // counted but pass.
    if (++g_reached != g_target)
        return;
    g_fired = true;
    throw DbError(*g_error);
}

}  // namespace db::fault
