// The server driver: statements read in the Oracle dialect, written for
// PostgreSQL, prepared once per session with typed parameters and run over
// libpq; values and errors come back as the embedded driver gives them.

#include "platform/db/postgresql/PgDriver.h"

#include "platform/db/FaultInjection.h"
#include "platform/db/RowStore.h"
#include "platform/db/postgresql/PgErrors.h"
#include "platform/db/postgresql/PgLink.h"
#include "platform/db/postgresql/PgTranslator.h"
#include "platform/db/postgresql/PgValues.h"

#include <libpq-fe.h>

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>
#include <QVariantMap>

#include <cmath>
#include <utility>

namespace db::postgresql {
namespace {

// Type OIDs of the server's built-in types (pg_type.h).
enum : Oid {
    kBool = 16, kBytea = 17, kChar = 18, kName = 19, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25,
    kOid = 26, kFloat4 = 700, kFloat8 = 701, kUnknown = 705, kBpchar = 1042, kVarchar = 1043,
    kDate = 1082, kTimestamp = 1114, kTimestamptz = 1184, kNumeric = 1700
};

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

FieldKind kindOfType(Oid type, bool fromTable)
{
    switch (type) {
    case kNumeric: case kInt2: case kInt4: case kInt8: case kFloat4: case kFloat8: case kOid: case kBool:
        return FieldKind::Float;
    case kTimestamp: case kTimestamptz: case kDate:
        return FieldKind::DateTime;
    case kText:
        // A table's text column is a CLOB; computed text is a string.
        return fromTable ? FieldKind::Memo : FieldKind::String;
    case kVarchar: case kBpchar: case kChar: case kName: case kUnknown:
        return FieldKind::String;
    case kBytea:
        return FieldKind::Blob;
    default:
        return FieldKind::String;
    }
}

class PgCursor : public Cursor {
public:
    PgCursor(Result r, std::vector<ColumnInfo> cols) : r_(std::move(r)), columns_(std::move(cols))
    {
        rows_ = PQntuples(r_.get());
        for (int i = 0; i < int(columns_.size()); ++i)
            types_.push_back(PQftype(r_.get(), i));
    }
    const std::vector<ColumnInfo>& columns() const override { return columns_; }
    bool next() override { return ++row_ < rows_; }
    Value value(int i) const override
    {
        if (row_ < 0 || row_ >= rows_ || i < 0 || i >= int(columns_.size()) || PQgetisnull(r_.get(), row_, i))
            return {};
        const char* s = PQgetvalue(r_.get(), row_, i);
        switch (columns_[size_t(i)].kind) {
        case FieldKind::Float:
            if (types_[size_t(i)] == kBool)
                return s[0] == 't' ? 1.0 : 0.0;
            return numberOfText(s, PQgetlength(r_.get(), row_, i));
        case FieldKind::DateTime:
            return dayOfText(s, PQgetlength(r_.get(), row_, i));
        case FieldKind::Blob: {
            const QByteArray hex(s);
            return QByteArray::fromHex(hex.startsWith("\\x") ? hex.mid(2) : hex);
        }
        default:
            return QString::fromUtf8(s, PQgetlength(r_.get(), row_, i));
        }
    }
    // The cells straight from the result's texts: the values value() gives,
    // without a QVariant or a QString per value.
    void fetchAll(RowStore& out) override
    {
        const int n = int(columns_.size());
        out.reset(n);
        PGresult* const r = r_.get();
        while (next()) {
            StoredCell* const cells = out.appendRowUnset();
            for (int i = 0; i < n; ++i) {
                StoredCell& c = cells[i];
                if (PQgetisnull(r, row_, i)) {
                    RowStore::setNull(c);
                    continue;
                }
                const char* s = PQgetvalue(r, row_, i);
                const int length = PQgetlength(r, row_, i);
                switch (columns_[size_t(i)].kind) {
                case FieldKind::Float:
                    RowStore::setDouble(c, types_[size_t(i)] == kBool ? (s[0] == 't' ? 1.0 : 0.0) : numberOfText(s, length));
                    break;
                case FieldKind::DateTime:
                    RowStore::setDouble(c, dayOfText(s, length));
                    break;
                case FieldKind::Blob:
                    out.setValue(c, value(i));
                    break;
                default:
                    out.setUtf8(c, s, length);
                }
            }
        }
    }

private:
    Result r_;
    std::vector<ColumnInfo> columns_;
    std::vector<Oid> types_;
    int rows_ = 0;
    int row_ = -1;
};

const BoundParam* findParam(const std::vector<BoundParam>& params, const QString& upperName)
{
    for (const BoundParam& p : params) {
        QStringView n(p.name);
        if (n.startsWith(QLatin1Char(':')))
            n = n.mid(1);
        if (n.compare(upperName, Qt::CaseInsensitive) == 0)
            return &p;
    }
    return nullptr;
}

bool isDateVariant(const Value& v) { return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime; }

double dayOfVariant(const Value& v)
{
    if (v.typeId() == QMetaType::QDate)
        return double(v.toDate().toJulianDay() - kEpochJulian);
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        return double(dt.date().toJulianDay() - kEpochJulian) + dt.time().msecsSinceStartOfDay() / 86400000.0;
    }
    return v.toDouble();
}

Oid typeOf(const BoundParam& p)
{
    switch (p.type) {
    case ParamType::Float: return kNumeric;
    case ParamType::Integer: return kNumeric;
    case ParamType::String: return kText;
    case ParamType::Date: case ParamType::DateTime: return kTimestamp;
    case ParamType::Blob: return kBytea;
    case ParamType::Unknown: break;
    }
    switch (p.value.typeId()) {
    case QMetaType::Double: case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt:
    case QMetaType::ULongLong: case QMetaType::Float:
        return kNumeric;
    case QMetaType::QString: return kText;
    case QMetaType::QByteArray: return kBytea;
    case QMetaType::QDate: case QMetaType::QDateTime: return kTimestamp;
    default: return 0;  // the server infers it
    }
}

class PgConnection;

// Per-session state handed to catalog routines. Variables holding a number or
// a text are also published to the server as the setting "zuvra.<name>"
// (current_setting('zuvra.empresa', true)), so that functions running inside
// the server read the same state. A rollback on the server undoes a setting
// made in its transaction; the connection publishes them again after one, so
// that they outlive it as package variables do. Only the variables set since
// the transaction began can have been undone: those alone go out again, so a
// read-only transaction ends without extra round trips.
class PgSession : public Session {
public:
    explicit PgSession(PgConnection& c) : conn_(c) {}
    Connection& connection() override;
    Value get(const QString& key) const override { return vars_.value(key.toUpper()); }
    void set(const QString& key, const Value& v) override;
    // Publishes again the variables set in the transaction that was just
    // rolled back (wholly or to a savepoint).
    void republish();
    // The transaction committed: its settings stay on the server.
    void committed() { changed_.clear(); }
    // Publishes every variable again: the session was opened anew.
    void republishAll();

private:
    PgConnection& conn_;
    QVariantMap vars_;
    QSet<QString> changed_;  // published inside the current transaction

    static bool published(const QString& key, const Value& v);
    void publish(const QString& key, const Value& v);
};

// The connections this process opened, by handle, for attachHandle().
QMutex& openMutex()
{
    static QMutex m;
    return m;
}

QHash<void*, Connection*>& openConnections()
{
    static QHash<void*, Connection*> open;
    return open;
}

class PgConnection : public Connection {
public:
    explicit PgConnection(PGconn* c) : conn_(c), session_(*this), link_(c)
    {
        QMutexLocker lock(&openMutex());
        openConnections().insert(c, this);
    }
    Session& session() override { return session_; }
    ~PgConnection() override
    {
        {
            QMutexLocker lock(&openMutex());
            openConnections().remove(conn_);
        }
        PQfinish(conn_);
    }

    std::unique_ptr<Cursor> open(const QString& sql, const std::vector<BoundParam>& params) override
    {
        return action(Link::Moment::Statement, [&] { return openStatement(sql, params); });
    }
    long long execute(const QString& sql, const std::vector<BoundParam>& params) override
    {
        return action(Link::Moment::Statement, [&] { return executeStatement(sql, params); });
    }
    std::vector<std::unique_ptr<Cursor>> openAll(const std::vector<Statement>& queries) override
    {
        return action(Link::Moment::Statement, [&] { return openTogether(queries); });
    }

    std::unique_ptr<Cursor> openStatement(const QString& sql, const std::vector<BoundParam>& params)
    {
        trace::statement(sql, params);
        auto tr = translateCached(sql);
        if (tr->kind != Translation::Kind::Query)
            throw oraError(900, QStringLiteral("invalid SQL statement (not a query)"), tr->redacted);
        fault::check(fault::Point::Statement);
        std::vector<ColumnInfo> columns;
        Result r = runStatement(*tr, params, &columns);
        return std::make_unique<PgCursor>(std::move(r), std::move(columns));
    }

    // The queries prepared first (those not prepared yet, one by one), then
    // all of them sent in one pipeline and their results read back at its
    // end. Inside a transaction they go under one savepoint, sent with them,
    // so that a failing one undoes only what they did, as a statement's own
    // savepoint would.
    std::vector<std::unique_ptr<Cursor>> openTogether(const std::vector<Statement>& queries)
    {
        std::vector<std::unique_ptr<Cursor>> out;
        if (queries.size() < 2) {
            for (const Statement& q : queries)
                out.push_back(openStatement(q.sql, q.params));
            return out;
        }
        struct Ready {
            std::shared_ptr<const Translation> tr;
            Prepared p;
            Encoded e;
        };
        const bool guarded = snapshotGuarded();
        const bool savepoint = !guarded && inTransaction();
        std::vector<Ready> ready;
        ready.reserve(queries.size());
        try {
            QSet<QString> fresh;  // the preparations the queries add
            std::vector<std::shared_ptr<const Translation>> trs;
            for (const Statement& q : queries) {
                trace::statement(q.sql, q.params);
                auto tr = translateCached(q.sql);
                if (tr->kind != Translation::Kind::Query)
                    throw oraError(900, QStringLiteral("invalid SQL statement (not a query)"), tr->redacted);
                std::vector<Oid> types;
                const QString key = preparedKey(*tr, q.params, types);
                if (!prepared_.contains(key))
                    fresh.insert(key);
                trs.push_back(std::move(tr));
            }
            // The cache is emptied before, not while, the queries are prepared:
            // all of them must still be prepared when the pipeline goes.
            if (!fresh.isEmpty() && prepared_.size() + fresh.size() >= 256) {
                command("DEALLOCATE ALL");
                prepared_.clear();
                savepointsPrepared_ = false;
            }
            for (size_t i = 0; i < queries.size(); ++i) {
                const Translation& tr = *trs[i];
                const std::vector<BoundParam>& params = queries[i].params;
                std::vector<Oid> types;
                // A preparation failing in a transaction undoes itself only.
                Prepared p = savepoint && !prepared_.contains(preparedKey(tr, params, types))
                                 ? statementLevel([&] { return prepare(tr, params); })
                                 : prepare(tr, params);
                Encoded e = encode(tr, p, params);
                ready.push_back({std::move(trs[i]), std::move(p), std::move(e)});
            }
        } catch (...) {
            if (guarded && PQtransactionStatus(conn_) == PQTRANS_INERROR) {
                try {
                    command("ROLLBACK TO SAVEPOINT zuvra_statement");
                    session_.republish();
                } catch (const DbError&) {
                }
            }
            throw;
        }
        if (savepoint)
            prepareSavepoints();
        if (PQenterPipelineMode(conn_) != 1) {
            for (const Statement& q : queries)
                out.push_back(openStatement(q.sql, q.params));
            return out;
        }
        bool sent = !savepoint || PQsendQueryPrepared(conn_, "zuvra_savepoint", 0, nullptr, nullptr, nullptr, 0) == 1;
        for (const Ready& r : ready) {
            if (!sent)
                break;
            sent = PQsendQueryPrepared(conn_, r.p.name.constData(), int(r.e.values.size()), r.e.values.data(),
                                       r.e.lengths.data(), r.e.formats.data(), 0) == 1;
        }
        if (sent && savepoint)
            sent = PQsendQueryPrepared(conn_, "zuvra_release", 0, nullptr, nullptr, nullptr, 0) == 1;
        sent = sent && PQpipelineSync(conn_) == 1;
        if (sent)
            waited("pipeline");
        // Every answer is read, also after a failure (the rest come back aborted).
        const size_t expected = ready.size() + (savepoint ? 2 : 0);
        std::vector<Result> results;
        results.reserve(expected);
        bool complete = sent;
        while (complete && results.size() < expected) {
            Result r(PQgetResult(conn_));
            complete = bool(r);
            while (PGresult* end = PQgetResult(conn_))  // each query's results end with a null
                PQclear(end);
            results.push_back(std::move(r));
        }
        if (complete) {
            Result sync(PQgetResult(conn_));
            complete = sync && PQresultStatus(sync.get()) == PGRES_PIPELINE_SYNC;
        }
        PQexitPipelineMode(conn_);
        if (!complete)
            throw mapError(nullptr, QString::fromUtf8(PQerrorMessage(conn_)), ready.front().tr.get());
        const size_t first = savepoint ? 1 : 0;
        for (size_t i = 0; i < results.size(); ++i) {
            const ExecStatusType st = PQresultStatus(results[i].get());
            if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK)
                continue;
            const bool query = i >= first && i < first + ready.size();
            // Undo what the queries did: to the savepoint sent with them, or the snapshot's own.
            if (PQtransactionStatus(conn_) == PQTRANS_INERROR || PQtransactionStatus(conn_) == PQTRANS_INTRANS) {
                try {
                    if (savepoint)
                        command("ROLLBACK TO SAVEPOINT zuvra_statement; RELEASE SAVEPOINT zuvra_statement");
                    else if (guarded)
                        command("ROLLBACK TO SAVEPOINT zuvra_statement");
                    session_.republish();
                } catch (const DbError&) {
                }
            }
            throw mapError(results[i].get(), QString::fromUtf8(PQresultErrorMessage(results[i].get())),
                           query ? ready[i - first].tr.get() : nullptr);
        }
        for (size_t i = 0; i < ready.size(); ++i)
            out.push_back(std::make_unique<PgCursor>(std::move(results[first + i]), ready[i].p.columns));
        return out;
    }

    long long executeStatement(const QString& sql, const std::vector<BoundParam>& params)
    {
        trace::statement(sql, params);
        auto tr = translateCached(sql);
        if (tr->kind != Translation::Kind::Commit)
            fault::check(fault::Point::Statement);
        switch (tr->kind) {
        case Translation::Kind::Block:
            runBlock(*tr, params);
            return 0;
        case Translation::Kind::SetRole:
            if (const RoleCheck& check = Catalog::instance().roleCheck())
                check(session_, tr->role, tr->password);
            return 0;
        case Translation::Kind::Commit:
            commit();
            return 0;
        case Translation::Kind::Rollback:
            rollback();
            return 0;
        default:
            break;
        }
        Result r = runStatement(*tr, params, nullptr);
        const char* n = PQcmdTuples(r.get());
        return tr->kind == Translation::Kind::Query || !n || !*n ? 0LL : QByteArray(n).toLongLong();
    }

    void startTransaction() override
    {
        action(Link::Moment::Statement, [&] { begin("BEGIN", trace::Event::Kind::Begin); });
    }
    // The snapshot's one savepoint goes with its BEGIN (no round trip of its own).
    void startSnapshot() override
    {
        action(Link::Moment::Statement, [&] {
            begin("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY; SAVEPOINT zuvra_statement", trace::Event::Kind::Snapshot);
        });
    }
    void commit() override
    {
        // The commit of a transaction lost with the link fails: nothing of it was written.
        if (link_.transactionLost()) {
            link_.endLostTransaction();
            trace::transaction(trace::Event::Kind::Rollback);
            throw link_.lostTransactionError();
        }
        if (!inTransaction())
            return;
        fault::check(fault::Point::Commit);
        // COMMIT of a failed transaction rolls it back.
        const bool failed = PQtransactionStatus(conn_) == PQTRANS_INERROR;
        action(failed ? Link::Moment::Transaction : Link::Moment::Commit, [&] {
            snapshot_ = false;
            command("COMMIT");
        });
        trace::transaction(trace::Event::Kind::Commit);
        if (failed)
            session_.republish();
        else
            session_.committed();
    }
    void rollback() override
    {
        // The server already undid a transaction lost with the link.
        if (link_.transactionLost()) {
            link_.endLostTransaction();
            snapshot_ = false;
            trace::transaction(trace::Event::Kind::Rollback);
            return;
        }
        if (!inTransaction())
            return;
        snapshot_ = false;
        try {
            undo("ROLLBACK");
        } catch (const DbError& e) {
            // Gone with the session, the transaction is undone as asked: the
            // next action opens the session again.
            if (!link_.gone(e))
                throw;
            forget();
            link_.lose(e, Link::Moment::Statement);
        }
        trace::transaction(trace::Event::Kind::Rollback);
        if (!link_.lost())
            session_.republish();
    }
    // A transaction lost with the link stays open for its owner until it
    // ends it; a lost link has no other.
    bool inTransaction() const override
    {
        if (link_.transactionLost())
            return true;
        return !link_.lost() && PQtransactionStatus(conn_) != PQTRANS_IDLE;
    }

    // Runs an action of the connection's user. The outermost one has the
    // link checked first (opened again when it was lost) and turns a session
    // that went away into the error that says so; the actions that routines
    // run inside it pass through.
    template <class F>
    auto action(Link::Moment moment, F&& f) -> decltype(f())
    {
        if (depth_ > 0)
            return f();
        if (link_.lost())
            waited("connect");  // the session opened again
        link_.ensure([this] { restore(); });
        const Link::Moment when = moment == Link::Moment::Statement && PQtransactionStatus(conn_) != PQTRANS_IDLE
                                      ? Link::Moment::Transaction
                                      : moment;
        struct Depth {
            int& d;
            explicit Depth(int& x) : d(x) { ++d; }
            ~Depth() { --d; }
        } depth(depth_);
        try {
            return f();
        } catch (const DbError& e) {
            if (!link_.gone(e))
                throw;
            forget();
            throw link_.lose(e, when);
        }
    }

    // The session's own settings, when it opens and when it opens again.
    void startSession()
    {
        PQsetClientEncoding(conn_, "UTF8");
        waited("exec");
        // Each prepared statement keeps one generic plan: planned once per
        // session instead of at each of its first runs (the detail screen's
        // statements cost more to plan than to run).
        command("SET DateStyle = 'ISO, YMD'; SET IntervalStyle = 'postgres'; SET extra_float_digits = 3; "
                "SET plan_cache_mode = force_generic_plan");
        // SYSDATE and the dates the plant types are the plant's local time.
        const QString zone = QString::fromUtf8(qgetenv("ZUVRA_TIME_ZONE"));
        setting("TimeZone", zone.isEmpty() ? QString::fromUtf8(QTimeZone::systemTimeZoneId()) : zone);
    }
    // Names without a schema find the dialect's functions first.
    void useDialect() { setting("search_path", QStringLiteral("\"ORA\", pg_catalog, public")); }

    // An advisory lock of the transaction on a number made from the key.
    void lockForTransaction(const QString& key) override
    {
        action(Link::Moment::Statement, [&] { lock(key); });
    }
    void lock(const QString& key)
    {
        if (!inTransaction())
            throw oraError(600, QStringLiteral("internal error code, arguments: [a lock needs a transaction]"));
        // Going back to the snapshot's savepoint would let the lock go: from
        // here on the transaction's statements take savepoints of their own.
        locked_ = true;
        const QByteArray k = key.toUtf8();
        const char* values[] = {k.constData()};
        Result r(PQexecParams(conn_, "SELECT pg_advisory_xact_lock(hashtextextended($1, 0))", 1, nullptr, values,
                              nullptr, nullptr, 0));
        waited("exec");
        if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
            throw mapError(r.get(), QString::fromUtf8(PQerrorMessage(conn_)), nullptr);
    }
    void* nativeHandle() const override { return conn_; }
    bool ownsHandle() const override { return true; }
    long long roundTrips() const override { return roundTrips_; }

    // Counts a wait for the server's answer and tells the trace.
    void waited(const char* what)
    {
        ++roundTrips_;
        trace::roundTrip(what, roundTrips_);
    }

    // Runs a text of utility statements (no parameters, no results).
    void command(const char* sql)
    {
        Result r(PQexec(conn_, sql));
        waited("exec");
        const ExecStatusType st = PQresultStatus(r.get());
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
            throw mapError(r.get(), QString::fromUtf8(PQerrorMessage(conn_)), nullptr);
    }

    void setting(const QByteArray& name, const QString& value)
    {
        const QByteArray v = value.toUtf8();
        const char* values[] = {name.constData(), v.constData()};
        Result r(PQexecParams(conn_, "SELECT set_config($1, $2, false)", 2, nullptr, values, nullptr, nullptr, 0));
        waited("exec");
        if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
            throw mapError(r.get(), QString::fromUtf8(PQerrorMessage(conn_)), nullptr);
    }

    // The server's schemas named as Oracle names them (upper case) are the
    // schemas of "SCHEMA.TABLE" references.
    void registerSchemas()
    {
        Result r(PQexec(conn_, "SELECT nspname FROM pg_namespace WHERE nspname ~ '^[A-Z][A-Z0-9_$#]*$' "
                               "AND nspname <> 'ORA'"));
        waited("exec");
        if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
            throw mapError(r.get(), QString::fromUtf8(PQerrorMessage(conn_)), nullptr);
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            const QString name = QString::fromUtf8(PQgetvalue(r.get(), i, 0));
            if (!Catalog::instance().isSchema(name))
                Catalog::instance().addSchema(name);
        }
    }

    // The first of names (upper-case schema names) the database lacks; empty
    // when it holds them all.
    QString missingSchema(const QStringList& names)
    {
        for (const QString& name : names) {
            const QByteArray n = name.toUtf8();
            const char* values[] = {n.constData()};
            Result r(PQexecParams(conn_, "SELECT 1 FROM pg_namespace WHERE nspname = $1", 1, nullptr, values, nullptr,
                                  nullptr, 0));
            waited("exec");
            if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
                throw mapError(r.get(), QString::fromUtf8(PQerrorMessage(conn_)), nullptr);
            if (PQntuples(r.get()) == 0)
                return name;
        }
        return {};
    }

    int dialectVersion()
    {
        Result r(PQexec(conn_, "SELECT CASE WHEN to_regprocedure('\"ORA\".\"DIALECT_VERSION\"()') IS NULL THEN 0 "
                               "ELSE 1 END"));
        waited("exec");
        if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
            throw mapError(r.get(), QString::fromUtf8(PQerrorMessage(conn_)), nullptr);
        if (QByteArray(PQgetvalue(r.get(), 0, 0)) == "0")
            return 0;
        Result v(PQexec(conn_, "SELECT \"ORA\".\"DIALECT_VERSION\"()"));
        waited("exec");
        return PQresultStatus(v.get()) == PGRES_TUPLES_OK ? QByteArray(PQgetvalue(v.get(), 0, 0)).toInt() : 0;
    }

private:
    struct Prepared {
        QByteArray name;
        std::vector<ColumnInfo> columns;
        std::vector<Oid> types;
    };
    // Parameter values ready for libpq; values point into data.
    struct Encoded {
        std::vector<QByteArray> data;
        std::vector<const char*> values;
        std::vector<int> lengths, formats;
    };

    PGconn* conn_;
    PgSession session_;
    QHash<QString, Prepared> prepared_;
    int counter_ = 0;
    // The open transaction is a read-only snapshot holding the savepoint
    // zuvra_statement since its BEGIN. A statement failing there has written
    // nothing: going back to that savepoint leaves the transaction usable
    // with the same snapshot, as a savepoint per statement would, without
    // two more messages for each statement.
    bool snapshot_ = false;
    bool locked_ = false;  // the transaction holds an advisory lock
    bool savepointsPrepared_ = false;
    Link link_;
    long long roundTrips_ = 0;
    int depth_ = 0;  // actions running (a routine's statements run inside one)

    // Runs a statement that undoes work (a rollback). One that fails would
    // leave the failed work in the transaction for the next commit to
    // write: unless the session is gone, it is tried a second time before
    // the failure is given up to.
    void undo(const char* sql)
    {
        try {
            fault::check(fault::Point::Rollback);
            command(sql);
            return;
        } catch (const DbError&) {
            if (PQstatus(conn_) == CONNECTION_BAD)
                throw;
        }
        command(sql);
    }

    // What the session held on the server and a new one lacks.
    void forget()
    {
        prepared_.clear();
        savepointsPrepared_ = false;
        snapshot_ = false;
        locked_ = false;
    }

    // The session opened again: its settings, the dialect and the module's
    // variables as they were; statements are prepared again as they run.
    void restore()
    {
        forget();
        if (PQpipelineStatus(conn_) != PQ_PIPELINE_OFF)
            PQexitPipelineMode(conn_);
        startSession();
        useDialect();
        session_.republishAll();
    }

    void begin(const char* sql, trace::Event::Kind kind)
    {
        if (inTransaction())
            throw oraError(600, QStringLiteral("internal error code, arguments: [a transaction is already active]"));
        snapshot_ = false;
        locked_ = false;
        command(sql);
        snapshot_ = kind == trace::Event::Kind::Snapshot;
        trace::transaction(kind);
    }

    bool snapshotGuarded()
    {
        if (snapshot_ && !inTransaction())
            snapshot_ = false;  // ended behind the driver's back (the handle used directly)
        return snapshot_ && !locked_;
    }

    // Oracle rolls back only the failed statement, PostgreSQL the whole
    // transaction: inside a transaction each statement runs under a savepoint.
    template <class F>
    auto statementLevel(F&& f) -> decltype(f())
    {
        if (!inTransaction())
            return f();
        command("SAVEPOINT zuvra_statement");
        try {
            auto r = f();
            command("RELEASE SAVEPOINT zuvra_statement");
            return r;
        } catch (...) {
            if (PQtransactionStatus(conn_) == PQTRANS_INERROR || PQtransactionStatus(conn_) == PQTRANS_INTRANS) {
                try {
                    command("ROLLBACK TO SAVEPOINT zuvra_statement; RELEASE SAVEPOINT zuvra_statement");
                } catch (const DbError&) {
                }
            }
            throw;
        }
    }

    // Runs a statement; inside a transaction under a savepoint of its own.
    // A statement already prepared goes in one round trip with its savepoint
    // (SAVEPOINT, the statement and RELEASE sent at once, in pipeline mode);
    // one still to prepare goes step by step, as its preparation may fail.
    Result runStatement(const Translation& tr, const std::vector<BoundParam>& params, std::vector<ColumnInfo>* columns)
    {
        if (snapshotGuarded()) {
            try {
                Prepared p = prepare(tr, params);
                if (columns)
                    *columns = p.columns;
                return run(tr, p, params);
            } catch (...) {
                if (PQtransactionStatus(conn_) == PQTRANS_INERROR || PQtransactionStatus(conn_) == PQTRANS_INTRANS) {
                    try {
                        command("ROLLBACK TO SAVEPOINT zuvra_statement");
                        session_.republish();
                    } catch (const DbError&) {
                    }
                }
                throw;
            }
        }
        if (inTransaction()) {
            std::vector<Oid> types;
            auto it = prepared_.constFind(preparedKey(tr, params, types));
            if (it != prepared_.constEnd()) {
                const Prepared p = it.value();
                if (columns)
                    *columns = p.columns;
                return pipelined(tr, p, encode(tr, p, params));
            }
        }
        return statementLevel([&] {
            Prepared p = prepare(tr, params);
            if (columns)
                *columns = p.columns;
            return run(tr, p, params);
        });
    }

    Result pipelined(const Translation& tr, const Prepared& p, const Encoded& e)
    {
        prepareSavepoints();
        if (PQenterPipelineMode(conn_) != 1)
            return statementLevel([&] { return exec(tr, p, e); });
        const int n = int(e.values.size());
        bool complete = PQsendQueryPrepared(conn_, "zuvra_savepoint", 0, nullptr, nullptr, nullptr, 0) == 1
                        && PQsendQueryPrepared(conn_, p.name.constData(), n, e.values.data(), e.lengths.data(),
                                               e.formats.data(), 0) == 1
                        && PQsendQueryPrepared(conn_, "zuvra_release", 0, nullptr, nullptr, nullptr, 0) == 1
                        && PQpipelineSync(conn_) == 1;
        if (complete)
            waited("pipeline");  // the three answers come back together
        Result results[3];
        for (Result& r : results) {
            if (!complete)
                break;
            r.reset(PQgetResult(conn_));
            complete = bool(r);
            while (PGresult* end = PQgetResult(conn_))  // each query's results end with a null
                PQclear(end);
        }
        if (complete) {
            Result sync(PQgetResult(conn_));
            complete = sync && PQresultStatus(sync.get()) == PGRES_PIPELINE_SYNC;
        }
        PQexitPipelineMode(conn_);
        if (!complete)
            throw mapError(nullptr, QString::fromUtf8(PQerrorMessage(conn_)), &tr);
        const auto ok = [](const Result& r) {
            const ExecStatusType st = PQresultStatus(r.get());
            return st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
        };
        if (!ok(results[0]))
            throw mapError(results[0].get(), QString::fromUtf8(PQresultErrorMessage(results[0].get())), nullptr);
        if (!ok(results[1])) {
            // Oracle undoes the failed statement only.
            if (PQtransactionStatus(conn_) == PQTRANS_INERROR || PQtransactionStatus(conn_) == PQTRANS_INTRANS) {
                try {
                    command("ROLLBACK TO SAVEPOINT zuvra_statement; RELEASE SAVEPOINT zuvra_statement");
                } catch (const DbError&) {
                }
            }
            throw mapError(results[1].get(), QString::fromUtf8(PQresultErrorMessage(results[1].get())), &tr);
        }
        if (!ok(results[2]))
            throw mapError(results[2].get(), QString::fromUtf8(PQresultErrorMessage(results[2].get())), nullptr);
        return std::move(results[1]);
    }

    // SAVEPOINT and RELEASE prepared once per session, as the statements are.
    void prepareSavepoints()
    {
        if (savepointsPrepared_)
            return;
        for (const auto& [name, text] : {std::pair{"zuvra_savepoint", "SAVEPOINT zuvra_statement"},
                                         std::pair{"zuvra_release", "RELEASE SAVEPOINT zuvra_statement"}}) {
            Result r(PQprepare(conn_, name, text, 0, nullptr));
            waited("prepare");
            if (PQresultStatus(r.get()) != PGRES_COMMAND_OK)
                throw mapError(r.get(), QString::fromUtf8(PQerrorMessage(conn_)), nullptr);
        }
        savepointsPrepared_ = true;
    }

    // The key of a statement's preparation: its text and its parameters' types.
    static QString preparedKey(const Translation& tr, const std::vector<BoundParam>& params, std::vector<Oid>& types)
    {
        QString key = tr.source;
        key += QChar(0x1f);
        for (const QString& name : tr.params) {
            const BoundParam* bp = findParam(params, name);
            if (!bp)
                throw oraError(1008, QStringLiteral("not all variables bound (:%1)").arg(name), tr.redacted);
            types.push_back(typeOf(*bp));
            key += QString::number(types.back()) + QLatin1Char(',');
        }
        return key;
    }

    Prepared prepare(const Translation& tr, const std::vector<BoundParam>& params)
    {
        std::vector<Oid> types;
        const QString key = preparedKey(tr, params, types);
        auto it = prepared_.constFind(key);
        if (it != prepared_.constEnd())
            return it.value();
        // A full cache is emptied before the new statement is prepared, so
        // that the statement itself survives the emptying.
        if (prepared_.size() >= 256) {
            command("DEALLOCATE ALL");
            prepared_.clear();
            savepointsPrepared_ = false;
        }
        Prepared p;
        p.name = "zuvra_" + QByteArray::number(++counter_);
        p.types = types;
        const QByteArray text = tr.sql.toUtf8();
        Result r(PQprepare(conn_, p.name.constData(), text.constData(), int(types.size()), types.data()));
        waited("prepare");
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK)
            throw mapError(r.get(), QString::fromUtf8(PQerrorMessage(conn_)), &tr);
        Result d(PQdescribePrepared(conn_, p.name.constData()));
        waited("describe");
        if (PQresultStatus(d.get()) != PGRES_COMMAND_OK)
            throw mapError(d.get(), QString::fromUtf8(PQerrorMessage(conn_)), &tr);
        const int n = PQnfields(d.get());
        for (int i = 0; i < n; ++i) {
            ColumnInfo c;
            c.name = QString::fromUtf8(PQfname(d.get(), i));
            const Oid table = PQftable(d.get(), i);
            c.kind = kindOfType(PQftype(d.get(), i), table != InvalidOid);
            const int mod = PQfmod(d.get(), i);
            if ((PQftype(d.get(), i) == kVarchar || PQftype(d.get(), i) == kBpchar) && mod >= 4)
                c.size = mod - 4;
            p.columns.push_back(c);
        }
        prepared_.insert(key, p);
        return p;
    }

    Result run(const Translation& tr, const Prepared& p, const std::vector<BoundParam>& params)
    {
        return exec(tr, p, encode(tr, p, params));
    }

    Result exec(const Translation& tr, const Prepared& p, const Encoded& e)
    {
        Result r(PQexecPrepared(conn_, p.name.constData(), int(e.values.size()), e.values.data(), e.lengths.data(),
                                e.formats.data(), 0));
        waited("exec");
        const ExecStatusType st = PQresultStatus(r.get());
        if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK)
            throw mapError(r.get(), QString::fromUtf8(PQerrorMessage(conn_)), &tr);
        return r;
    }

    // The parameters' values as the server reads them (text; binary for bytea).
    Encoded encode(const Translation& tr, const Prepared& p, const std::vector<BoundParam>& params)
    {
        const int n = int(tr.params.size());
        Encoded out;
        std::vector<QByteArray>& data = out.data;
        std::vector<const char*>& values = out.values;
        std::vector<int>& lengths = out.lengths;
        std::vector<int>& formats = out.formats;
        data.resize(size_t(n));
        values.assign(size_t(n), nullptr);
        lengths.assign(size_t(n), 0);
        formats.assign(size_t(n), 0);
        for (int i = 0; i < n; ++i) {
            const BoundParam& bp = *findParam(params, tr.params[i]);
            const Value& v = bp.value;
            if (!v.isValid() || v.isNull())
                continue;
            QByteArray& d = data[size_t(i)];
            switch (p.types[size_t(i)]) {
            case kNumeric: {
                bool ok = true;
                const double x = isDateVariant(v) ? dayOfVariant(v) : v.toDouble(&ok);
                if (!ok) {
                    const QString s = v.toString().trimmed();
                    if (s.isEmpty())
                        continue;
                    throw oraError(1722, QStringLiteral("invalid number (:%1)").arg(tr.params[i]), tr.redacted);
                }
                if (!std::isfinite(x))
                    throw oraError(1722, QStringLiteral("invalid number (:%1)").arg(tr.params[i]), tr.redacted);
                d = QByteArray::number(x, 'g', QLocale::FloatingPointShortest);
                break;
            }
            case kTimestamp: {
                bool ok = true;
                const double x = isDateVariant(v) ? dayOfVariant(v) : v.toDouble(&ok);
                if (!ok)
                    throw oraError(1858, QStringLiteral("a non-numeric character was found where a numeric was expected (:%1)")
                                             .arg(tr.params[i]), tr.redacted);
                d = textOfDay(x, bp.type == ParamType::Date);
                break;
            }
            case kBytea:
                d = v.toByteArray();
                formats[size_t(i)] = 1;
                lengths[size_t(i)] = int(d.size());
                values[size_t(i)] = d.constData();
                continue;
            default: {
                // Oracle has no empty string: it is NULL.
                const QString s = v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest)
                                                                  : v.toString();
                if (s.isEmpty())
                    continue;
                d = s.toUtf8();
            }
            }
            values[size_t(i)] = d.constData();
        }
        return out;
    }

    // A call of a procedure the server implements: one statement, the
    // argument expressions written into it, so that its work costs one round
    // trip however many rows it reads and writes. Its errors come back as the
    // server raised them (an application error keeps its ORA code and text).
    void callOnServer(const ProcedureDef& def, const BlockStep& step, const std::vector<BoundParam>& params)
    {
        QString call = QStringLiteral("SELECT ") + step.procedure;
        if (!step.args.isEmpty())
            call += QLatin1Char('(') + step.args.join(QLatin1String(", ")) + QLatin1Char(')');
        try {
            execute(call + QStringLiteral(" RESULTADO FROM DUAL"), params);
        } catch (const DbError& e) {
            if (def.afterServerCall)
                def.afterServerCall(session_, &e);
            throw;
        }
        if (def.afterServerCall)
            def.afterServerCall(session_, nullptr);
    }

    // Runs "BEGIN ... END;" atomically, as the embedded driver does: outside
    // a transaction in one of its own, committed at its end; a failing step
    // undoes what the block did (savepoint) and the error propagates; COMMIT
    // and ROLLBACK end the transaction and the block goes on in a new one.
    void runBlock(const Translation& block, const std::vector<BoundParam>& params)
    {
        // Inside a snapshot the block's statements take savepoints of their
        // own above the block's: the snapshot's savepoint lies below it. It
        // serves again once the block is over, if its transaction goes on.
        struct SnapshotPause {
            bool& flag;
            const bool was;
            bool same = true;
            explicit SnapshotPause(bool& f) : flag(f), was(std::exchange(f, false)) {}
            ~SnapshotPause() { flag = was && same; }
        } pause(snapshot_);
        // The end of a block that runs in its own transaction is a commit
        // (a failure point), unless the block committed its work itself.
        bool own = !inTransaction();
        bool commitsAtEnd = own;
        // BEGIN and the block's savepoint go in one round trip.
        if (own) {
            command("BEGIN; SAVEPOINT zuvra_block");
            trace::transaction(trace::Event::Kind::Begin);
        } else {
            command("SAVEPOINT zuvra_block");
        }
        bool open = true;
        try {
            for (const BlockStep& step : block.steps) {
                fault::check(fault::Point::BlockStep);
                switch (step.kind) {
                case BlockStep::Kind::Null:
                    break;
                case BlockStep::Kind::Commit:
                case BlockStep::Kind::Rollback:
                    if (step.kind == BlockStep::Kind::Commit) {
                        fault::check(fault::Point::Commit);
                        commitsAtEnd = false;
                    }
                    open = false;
                    pause.same = false;
                    if (step.kind == BlockStep::Kind::Commit) {
                        command("COMMIT");
                        trace::transaction(trace::Event::Kind::Commit);
                        session_.committed();
                    } else {
                        rollback();
                    }
                    own = true;
                    command("BEGIN; SAVEPOINT zuvra_block");
                    trace::transaction(trace::Event::Kind::Begin);
                    open = true;
                    break;
                case BlockStep::Kind::Sql:
                    execute(step.text, params);
                    break;
                case BlockStep::Kind::Call:
                    if (const ProcedureDef& def = sql::procedureOf(step, block.redacted); def.onServer)
                        callOnServer(def, step, params);
                    else
                        sql::callStep(*this, session_, block, step, params);
                    break;
                }
            }
            if (open && commitsAtEnd)
                fault::check(fault::Point::Commit);
        } catch (const DbError& e) {
            try {
                if (open && inTransaction()) {
                    // The block's work goes; when it cannot, the whole
                    // transaction goes rather than keep part of the block.
                    try {
                        undo("ROLLBACK TO SAVEPOINT zuvra_block; RELEASE SAVEPOINT zuvra_block");
                    } catch (const DbError&) {
                        own = true;
                    }
                }
                if (own && inTransaction())
                    undo("ROLLBACK");
                session_.republish();
            } catch (const DbError&) {
            }
            throw DbError(e.code(), e.message(), block.redacted);
        }
        // A commit releases the block's savepoint with the rest.
        if (!own)
            command("RELEASE SAVEPOINT zuvra_block");
        if (own) {
            command("COMMIT");
            trace::transaction(trace::Event::Kind::Commit);
            session_.committed();
        }
    }
};

// Another component's view of an open session: every call goes to the
// connection that owns the handle.
class AttachedConnection : public Connection {
public:
    explicit AttachedConnection(Connection& owner) : owner_(owner) {}
    std::unique_ptr<Cursor> open(const QString& sql, const std::vector<BoundParam>& params) override
    {
        return owner_.open(sql, params);
    }
    long long execute(const QString& sql, const std::vector<BoundParam>& params) override
    {
        return owner_.execute(sql, params);
    }
    std::vector<std::unique_ptr<Cursor>> openAll(const std::vector<Statement>& queries) override
    {
        return owner_.openAll(queries);
    }
    void startTransaction() override { owner_.startTransaction(); }
    void startSnapshot() override { owner_.startSnapshot(); }
    void commit() override { owner_.commit(); }
    void rollback() override { owner_.rollback(); }
    bool inTransaction() const override { return owner_.inTransaction(); }
    void lockForTransaction(const QString& key) override { owner_.lockForTransaction(key); }
    Session& session() override { return owner_.session(); }
    void* nativeHandle() const override { return owner_.nativeHandle(); }
    bool ownsHandle() const override { return false; }
    long long roundTrips() const override { return owner_.roundTrips(); }

private:
    Connection& owner_;
};

Connection& PgSession::connection()
{
    return conn_;
}

bool PgSession::published(const QString& key, const Value& v)
{
    static const QRegularExpression name(QStringLiteral("^[A-Z_][A-Z0-9_]*$"));
    if (!name.match(key).hasMatch())
        return false;
    switch (v.typeId()) {
    case QMetaType::UnknownType: case QMetaType::Double: case QMetaType::Int: case QMetaType::LongLong:
    case QMetaType::QString:
        return true;
    default:
        return false;
    }
}

void PgSession::publish(const QString& key, const Value& v)
{
    // A null is published as the empty text (current_setting gives '').
    const QString text = v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest)
                                                         : v.toString();
    conn_.setting("zuvra." + key.toLower().toUtf8(), text);
}

void PgSession::set(const QString& key, const Value& v)
{
    const QString k = key.toUpper();
    vars_.insert(k, v);
    if (published(k, v)) {
        conn_.action(Link::Moment::Statement, [&] { publish(k, v); });
        if (conn_.inTransaction())
            changed_.insert(k);
    }
}

void PgSession::republishAll()
{
    changed_.clear();
    for (auto it = vars_.constBegin(); it != vars_.constEnd(); ++it)
        if (published(it.key(), it.value()))
            publish(it.key(), it.value());
}

void PgSession::republish()
{
    const QSet<QString> keys = std::exchange(changed_, {});
    for (const QString& k : keys) {
        const Value v = vars_.value(k);
        if (published(k, v))
            publish(k, v);
    }
    // Published again outside a transaction, they hold; inside one (a block
    // going on after a savepoint), a later rollback may undo them again.
    if (conn_.inTransaction())
        changed_ = keys;
}

}  // namespace

std::unique_ptr<Connection> attachHandle(void* nativeHandle)
{
    QMutexLocker lock(&openMutex());
    Connection* owner = openConnections().value(nativeHandle);
    if (!owner)
        return nullptr;
    return std::make_unique<AttachedConnection>(*owner);
}

bool isServerAddress(const QString& text)
{
    const QString t = text.trimmed();
    if (t.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        || t.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive))
        return true;
    static const QRegularExpression keyValue(QStringLiteral("(^|\\s)(host|hostaddr|dbname|service)\\s*="));
    return keyValue.match(t).hasMatch();
}

QString describeAddress(const QString& address)
{
    char* err = nullptr;
    PQconninfoOption* opts = PQconninfoParse(address.toUtf8().constData(), &err);
    PQfreemem(err);
    if (!opts)
        return QStringLiteral("(invalid server address)");
    QStringList parts;
    for (PQconninfoOption* o = opts; o->keyword; ++o) {
        const QByteArray k(o->keyword);
        if (o->val && *o->val && (k == "host" || k == "hostaddr" || k == "port" || k == "dbname" || k == "user"))
            parts << QString::fromUtf8(o->keyword) + QLatin1Char('=') + QString::fromUtf8(o->val);
    }
    PQconninfoFree(opts);
    return parts.join(QLatin1Char(' '));
}

namespace {

// A session on the server in the plant's time zone, the dialect not checked.
std::unique_ptr<PgConnection> openSession(const QString& address)
{
    const QByteArray a = address.trimmed().toUtf8();
    char* err = nullptr;
    PQconninfoOption* opts = PQconninfoParse(a.constData(), &err);
    if (!opts) {
        const QString why = err ? QString::fromUtf8(err).trimmed() : QString();
        PQfreemem(err);
        throw connectFailure(why, QString());
    }
    bool password = false;
    for (PQconninfoOption* o = opts; o->keyword; ++o)
        if (QByteArray(o->keyword) == "password" && o->val && *o->val)
            password = true;
    PQconninfoFree(opts);
    if (password)
        throw oraError(12154, QStringLiteral("TNS:could not resolve the connect identifier specified (%1: a password "
                                             "does not belong in the address; give it in PGPASSWORD or the password file)")
                                  .arg(describeAddress(address)));
    PGconn* c = PQconnectdb(a.constData());
    if (!c)
        throw connectFailure(QStringLiteral("out of memory"), describeAddress(address));
    if (PQstatus(c) != CONNECTION_OK) {
        const QString why = QString::fromUtf8(PQerrorMessage(c));
        PQfinish(c);
        throw connectFailure(why, describeAddress(address));
    }
    auto conn = std::make_unique<PgConnection>(c);
    conn->waited("connect");
    conn->startSession();
    conn->useDialect();
    conn->registerSchemas();
    return conn;
}

}  // namespace

std::unique_ptr<Connection> connect(const QString& address)
{
    auto conn = openSession(address);
    // A connection installs nothing: a database the owner has not prepared
    // (zuvra-db create or upgrade) is refused untouched, named by the first
    // of the registered schemas it lacks.
    if (conn->dialectVersion() < kDialectVersion) {
        QString missing = conn->missingSchema(Catalog::instance().schemas());
        if (missing.isEmpty())
            throw DbError(942, QStringLiteral("O banco de dados %1 não contém o esquema ORA desta versão do programa; "
                                              "o dono do banco de dados executa zuvra-db upgrade.")
                                   .arg(describeAddress(address)));
        throw DbError(942, QStringLiteral("O banco de dados %1 não contém o esquema %2.").arg(describeAddress(address), missing));
    }
    return conn;
}

std::unique_ptr<Connection> connectForSetup(const QString& address)
{
    return openSession(address);
}

void installDialect(Connection& connection)
{
    auto* conn = dynamic_cast<PgConnection*>(&connection);
    if (!conn)
        throw oraError(600, QStringLiteral("internal error code, arguments: [not a server connection]"));
    if (conn->dialectVersion() >= kDialectVersion)
        return;
    const bool own = !conn->inTransaction();
    if (own)
        conn->command("BEGIN");
    try {
        conn->command(dialectSql());
        if (own)
            conn->command("COMMIT");
    } catch (...) {
        if (own)
            conn->command("ROLLBACK");
        throw;
    }
}

}  // namespace db::postgresql
