// The embedded driver: connections, cursors, binding, blocks and errors on
// the SQLite C API.

#include "platform/db/sqlite/SqliteDriver.h"

#include "platform/db/FaultInjection.h"
#include "platform/db/sqlite/Internal.h"
#include "platform/db/sqlite/Translator.h"
#include "platform/files/AtomicFile.h"
#include "platform/format/Messages.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>

#include <cmath>
#include <map>
#include <utility>

namespace db::sqlite {

// ---------------------------------------------------------------------------
// Per-handle state. The host and the module attach to the same handle and so
// share one session. An anchor function registered on the handle drops the
// state when SQLite closes the handle (its destructor runs then).

namespace {

QMutex& stateMutex()
{
    static QMutex m;
    return m;
}

// The map may only be touched with stateMutex() held. Being a function-local static, it is built
// at its first use and does not depend on the order in which other statics are initialised.
std::map<sqlite3*, std::shared_ptr<HandleState>>& states()
{
    static std::map<sqlite3*, std::shared_ptr<HandleState>> s;
    return s;
}

void anchorFn(sqlite3_context* ctx, int, sqlite3_value**)
{
    sqlite3_result_null(ctx);
}

// Erasing drops only the map's reference; a connection that still holds the shared pointer keeps
// the state object alive. The mutex is taken here, so code that can make SQLite run this
// destructor must not hold it.
void anchorDestroy(void* p)
{
    auto* db = static_cast<sqlite3*>(p);
    QMutexLocker lock(&stateMutex());
    states().erase(db);
}

}  // namespace

std::shared_ptr<HandleState> handleState(sqlite3* db)
{
    QMutexLocker lock(&stateMutex());
    auto it = states().find(db);
    if (it != states().end())
        return it->second;
    auto st = std::make_shared<HandleState>();
    states()[db] = st;
    // The mutex is released before the anchor is registered because SQLite also runs the
    // destructor when the registration fails, and anchorDestroy would then wait for a mutex its
    // own thread holds.
    lock.unlock();
    sqlite3_create_function_v2(db, "ORA_SESSION_ANCHOR", 0, SQLITE_UTF8, db, anchorFn, nullptr, nullptr, anchorDestroy);
    return st;
}

// The settings inside the flag are made once per handle, however many connections attach to it.
// The catalog call stays outside the flag and runs for each connection.
void prepareHandle(sqlite3* db)
{
    auto st = handleState(db);
    if (!st->builtins) {
        installBuiltins(db);
        // Oracle's LIKE is case-sensitive; SQLite's is not by default.
        sqlite3_exec(db, "PRAGMA case_sensitive_like = ON", nullptr, nullptr, nullptr);
        // "X" is always an identifier, never a string literal.
        sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
        st->builtins = true;
    }
    installCatalog(db, *st);
}

// ---------------------------------------------------------------------------
// Session

SessionImpl::SessionImpl(sqlite3* db, std::shared_ptr<HandleState> st, Connection* owner)
    : db_(db), st_(std::move(st)), owner_(owner)
{
}
SessionImpl::~SessionImpl() = default;

// The connection running the current statement comes first, so a routine called from SQL works on
// the connection that called it. Next comes the owner. Only a session with neither attaches a
// connection of its own, kept in own_ so that the returned reference stays valid as long as the
// session.
Connection& SessionImpl::connection()
{
    if (st_->current)
        return *st_->current;
    if (owner_)
        return *owner_;
    if (!own_)
        own_ = driver::attach(db_);
    return *own_;
}

// Keys are stored and looked up in upper case, so "role" and "ROLE" are the same variable. A key
// that was never set gives an invalid QVariant.
Value SessionImpl::get(const QString& key) const
{
    return st_->vars.value(key.toUpper());
}

void SessionImpl::set(const QString& key, const Value& v)
{
    st_->vars.insert(key.toUpper(), v);
}

namespace {

// ---------------------------------------------------------------------------
// Errors

QString oraQuoted(const QString& dotted)
{
    // Each part is quoted on its own: A.B becomes "A"."B", not "A.B".
    QStringList parts = dotted.split(QLatin1Char('.'));
    for (QString& p : parts)
        p = QLatin1Char('"') + p + QLatin1Char('"');
    return parts.join(QLatin1Char('.'));
}

// "ZUVRA_PEC.BOLETIM_ABATE.NUMERO" -> ("ZUVRA_PEC"."BOLETIM_ABATE"."NUMERO")
QString oraColumn(const QString& sqliteName)
{
    return oraQuoted(sqliteName.trimmed());
}

// Turns SQLite's message into the Oracle error the application expects. The message is tested
// before the result code because many different mistakes share the plain SQLITE_ERROR and differ
// only in their text. The mid() offsets are the lengths of the prefixes just matched, so a changed
// prefix needs a changed offset.
DbError dbError(const QString& msg, const Translation& tr, int rc)
{
    static const QRegularExpression ora(QStringLiteral("^ORA-(\\d{5}): "));
    const QString& stmt = tr.redacted;
    auto mk = [&](int code, const QString& text) {
        return DbError(code, QStringLiteral("ORA-%1: %2").arg(code, 5, 10, QLatin1Char('0')).arg(text), stmt);
    };
    // A message that already carries an ORA number is kept word for word; only the number is read
    // from it, so "ORA-01722: ..." gives code 1722.
    const auto m = ora.match(msg);
    if (m.hasMatch())
        return DbError(m.captured(1).toInt(), msg, stmt);
    if (msg.startsWith(QLatin1String("no such table: ")))
        return mk(942, QStringLiteral("table or view does not exist"));
    if (msg.startsWith(QLatin1String("no such column: ")))
        return mk(904, QStringLiteral("%1: invalid identifier").arg(oraQuoted(msg.mid(16).toUpper())));
    if (msg.startsWith(QLatin1String("no such function: ")))
        return mk(904, QStringLiteral("%1: invalid identifier").arg(oraQuoted(msg.mid(18).toUpper())));
    if (msg.startsWith(QLatin1String("UNIQUE constraint failed: ")))
        return mk(1, QStringLiteral("unique constraint (%1) violated").arg(msg.mid(26)));
    if (msg.startsWith(QLatin1String("NOT NULL constraint failed: "))) {
        const QString col = oraColumn(msg.mid(28));
        // SQLite has one message for both cases, so the kind of statement chooses between the
        // UPDATE error and the INSERT error.
        if (tr.kind == Translation::Kind::Update)
            return mk(1407, QStringLiteral("cannot update (%1) to NULL").arg(col));
        return mk(1400, QStringLiteral("cannot insert NULL into (%1)").arg(col));
    }
    if (msg.startsWith(QLatin1String("FOREIGN KEY constraint failed"))) {
        // SQLite does not say which foreign key failed, so the statement's target is named in its
        // place.
        const QString name = tr.target.isEmpty() ? QStringLiteral("FOREIGN KEY") : tr.target;
        if (tr.kind == Translation::Kind::Delete)
            return mk(2292, QStringLiteral("integrity constraint (%1) violated - child record found").arg(name));
        return mk(2291, QStringLiteral("integrity constraint (%1) violated - parent key not found").arg(name));
    }
    if (msg.startsWith(QLatin1String("CHECK constraint failed: ")))
        return mk(2290, QStringLiteral("check constraint (%1) violated").arg(msg.mid(25)));
    if (msg.startsWith(QLatin1String("ambiguous column name")))
        return mk(918, QStringLiteral("column ambiguously defined"));
    if (msg.startsWith(QLatin1String("misuse of aggregate")) || msg.startsWith(QLatin1String("misuse of window")))
        return mk(934, QStringLiteral("group function is not allowed here"));
    if (msg.contains(QLatin1String("do not have the same number of result columns")))
        return mk(1789, QStringLiteral("query block has incorrect number of result columns"));
    if (msg.startsWith(QLatin1String("sub-select returns")) || msg.startsWith(QLatin1String("row value misused")))
        return mk(913, QStringLiteral("too many values"));
    if (msg.contains(QLatin1String("syntax error")) || msg.startsWith(QLatin1String("incomplete input")))
        return mk(900, QStringLiteral("invalid SQL statement (%1)").arg(msg));
    if (isBusy(rc))
        return DbError(54, busyText(), stmt);
    if (rc == SQLITE_INTERRUPT)
        return mk(1013, QStringLiteral("user requested cancel of current operation"));
    if (auto disk = diskError(rc, stmt))
        return *disk;
    // Whatever was not recognised keeps SQLite's own text inside the ORA-00600 arguments, so no
    // information is lost.
    return mk(600, QStringLiteral("internal error code, arguments: [%1]").arg(msg));
}

// Must be called before another SQLite call on the handle replaces its error state. A disk failure
// is recognised first, with the system error that only the handle knows; the rest goes through
// dbError.
DbError lastError(sqlite3* db, const Translation& tr, int rc)
{
    // The extended code tells a failed read from a failed write.
    const int extended = sqlite3_extended_errcode(db);
    // The handle's extended code is believed only when its low byte agrees with rc. With rc 10 and
    // extended code 266 (SQLITE_IOERR_READ) both give 10, and the error becomes ORA-01115; if they
    // disagree, the code belongs to some other call and rc is used alone.
    if (auto disk = diskError(extended, tr.redacted, sqlite3_system_errno(db)); disk && (extended & 0xff) == (rc & 0xff))
        return *disk;
    return dbError(QString::fromUtf8(sqlite3_errmsg(db)), tr, (extended & 0xff) == (rc & 0xff) ? extended : rc);
}

// ---------------------------------------------------------------------------
// Field kinds

FieldKind kindFromDecl(const char* decl, int& size)
{
    // The size stays 0 except for character types. A null declaration means that the column is an
    // expression, whose kind has to be found in another way.
    size = 0;
    if (!decl)
        return FieldKind::Unknown;
    const QString d = QString::fromUtf8(decl).trimmed().toUpper();
    auto sizeOf = [&]() {
        const int a = int(d.indexOf(QLatin1Char('('))), b = int(d.indexOf(QLatin1Char(')')));
        // Keeps what stands before the first blank or comma inside the parentheses: VARCHAR2(30
        // CHAR) gives 30. Text that is no number gives 0.
        if (a > 0 && b > a)
            size = d.mid(a + 1, b - a - 1).section(QLatin1Char(' '), 0, 0).section(QLatin1Char(','), 0, 0).toInt();
    };
    if (d.startsWith(QLatin1String("DATE")) || d.startsWith(QLatin1String("TIMESTAMP"))
        || d.startsWith(QLatin1String("DATETIME")))
        return FieldKind::DateTime;
    // LONG is compared whole, not as a prefix, so that LONG RAW passes on to the blob test below.
    if (d.startsWith(QLatin1String("CLOB")) || d.startsWith(QLatin1String("NCLOB")) || d == QLatin1String("LONG")
        || d == QLatin1String("TEXT"))
        return FieldKind::Memo;
    if (d.startsWith(QLatin1String("BLOB")) || d.startsWith(QLatin1String("RAW")) || d.startsWith(QLatin1String("LONG RAW")))
        return FieldKind::Blob;
    if (d.startsWith(QLatin1String("VARCHAR")) || d.startsWith(QLatin1String("NVARCHAR")) || d.startsWith(QLatin1String("CHAR"))
        || d.startsWith(QLatin1String("NCHAR"))) {
        sizeOf();
        // CHAR without a length means one character. The other character types keep 0 when no
        // length is declared.
        if (size == 0 && d.startsWith(QLatin1String("CHAR")))
            size = 1;
        return FieldKind::String;
    }
    // Integer declarations also give Float, in keeping with the driver's rule that numbers travel
    // as double.
    if (d.startsWith(QLatin1String("NUMBER")) || d.startsWith(QLatin1String("NUMERIC")) || d.startsWith(QLatin1String("INT"))
        || d.startsWith(QLatin1String("FLOAT")) || d.startsWith(QLatin1String("DECIMAL")) || d.startsWith(QLatin1String("REAL"))
        || d.startsWith(QLatin1String("DOUBLE")) || d.startsWith(QLatin1String("SMALLINT")))
        return FieldKind::Float;
    return FieldKind::Unknown;
}

// ---------------------------------------------------------------------------
// Prepared statements

struct Prepared {
    // Owned by this struct and finalized with it. The cache and a cursor may share one Prepared,
    // so the statement lives until the last of them lets go. It stays null when the preparation
    // fails, and finalizing null does nothing.
    sqlite3_stmt* stmt = nullptr;
    std::shared_ptr<const Translation> tr;
    std::vector<ColumnInfo> columns;  // kinds known at prepare time (Unknown: decided by the first row)
    // Set by prepare() when it hands the statement out and cleared when the statement is reset.
    // prepare() does not hand out a busy statement again, since two users would move the same row
    // position and bindings.
    bool busy = false;
    ~Prepared() { sqlite3_finalize(stmt); }
};

class SqliteConnection;

class SqliteCursor : public Cursor {
public:
    // cols_ reads p_ and not the parameter p, which has been moved from by then; this relies on p_
    // being declared before cols_. An error in the first step is thrown from here, and since no
    // destructor runs then, fetch() itself gives the statement back before throwing.
    SqliteCursor(std::shared_ptr<Prepared> p, sqlite3* db) : p_(std::move(p)), db_(db), cols_(p_->columns)
    {
        // Step once so that columns of unknown kind take the kind of their first value.
        fetch();
        for (size_t i = 0; i < cols_.size(); ++i) {
            if (cols_[i].kind != FieldKind::Unknown)
                continue;
            // A NULL or an empty result tells nothing about the type, so such a column becomes
            // String. The choice holds for all later rows; value() converts cells whose storage
            // type differs from it.
            int t = hasRow_ ? sqlite3_column_type(p_->stmt, int(i)) : SQLITE_NULL;
            cols_[i].kind = t == SQLITE_INTEGER || t == SQLITE_FLOAT ? FieldKind::Float
                : t == SQLITE_BLOB                                   ? FieldKind::Blob
                                                                     : FieldKind::String;
        }
        // The row fetched here has not been delivered yet; the first next() hands it out instead
        // of stepping again. Without this flag the first row would be lost.
        pending_ = hasRow_;
    }
    ~SqliteCursor() override { release(); }

    const std::vector<ColumnInfo>& columns() const override { return cols_; }

    // After the last row hasRow_ stays false and the statement is not stepped again. That matters
    // because stepping a statement that has been reset would run the query from its beginning.
    bool next() override
    {
        if (pending_) {
            pending_ = false;
            return true;
        }
        if (!hasRow_)
            return false;
        fetch();
        return hasRow_;
    }

    // Reads the row the cursor stands on. An index out of range, a finished cursor and an SQL NULL
    // all give an empty Value. The column kind says what the caller expects, while the storage
    // type t says what SQLite holds in this cell, and the two may differ from row to row.
    Value value(int i) const override
    {
        if (!hasRow_ || i < 0 || i >= int(cols_.size()))
            return {};
        sqlite3_stmt* st = p_->stmt;
        const int t = sqlite3_column_type(st, i);
        if (t == SQLITE_NULL)
            return {};
        switch (cols_[size_t(i)].kind) {
        case FieldKind::DateTime:
            if (t == SQLITE_TEXT) {  // a date stored as text by someone else
                const QString s = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
                double v;
                QString err;
                // The forms with a time are tried before the matching ones without. Text that fits
                // none of the four is returned as it stands instead of raising an error.
                if (parseDate(s, QStringLiteral("YYYY-MM-DD HH24:MI:SS"), v, err)
                    || parseDate(s, QStringLiteral("YYYY-MM-DD"), v, err)
                    || parseDate(s, QStringLiteral("DD/MM/YYYY HH24:MI:SS"), v, err)
                    || parseDate(s, QStringLiteral("DD/MM/YYYY"), v, err))
                    return Value(v);
                return Value(s);
            }
            return Value(sqlite3_column_double(st, i));
        case FieldKind::Float:
            if (t == SQLITE_TEXT) {
                const QString s = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
                bool ok = false;
                const double v = s.trimmed().toDouble(&ok);
                // Text in a number column becomes a double when all of it parses, blanks at the
                // ends aside: " 12.5 " gives 12.5, while "12,5" stays text.
                return ok ? Value(v) : Value(s);
            }
            return Value(sqlite3_column_double(st, i));
        case FieldKind::Integer:
            return Value(qlonglong(sqlite3_column_int64(st, i)));
        case FieldKind::Blob:
            return Value(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i)));
        default:
            // A number in a text column takes the form TO_CHAR gives without a model, not SQLite's
            // own rendering.
            if (t == SQLITE_INTEGER || t == SQLITE_FLOAT)
                return Value(numberToText(sqlite3_column_double(st, i)));
            if (t == SQLITE_BLOB)
                return Value(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i)));
            return Value(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                           sqlite3_column_bytes(st, i)));
        }
    }

    // Cells straight from SQLite's values. The connection's mutex is held
    // for the whole fetch: the values read are protected, and SQLite's own
    // calls inside only re-enter it.
    void fetchAll(RowStore& out) override
    {
        const int n = int(cols_.size());
        out.reset(n);
        // The destructor releases the mutex when next() throws halfway through the rows, too.
        struct Lock {
            sqlite3_mutex* m;
            explicit Lock(sqlite3* db) : m(sqlite3_db_mutex(db)) { sqlite3_mutex_enter(m); }
            ~Lock() { sqlite3_mutex_leave(m); }
        } lock(db_);
        // How each column is read: numbers and texts straight from SQLite,
        // everything else through value().
        enum Mode : quint8 { Number, Integer, Text, Other };
        // The kinds are turned into modes once, before the loop, so that each cell costs only a
        // comparison of its mode and its storage type.
        std::vector<quint8> modes(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            switch (cols_[size_t(i)].kind) {
            case FieldKind::Float:
            case FieldKind::DateTime: modes[size_t(i)] = Number; break;
            case FieldKind::Integer: modes[size_t(i)] = Integer; break;
            case FieldKind::Blob: modes[size_t(i)] = Other; break;
            default: modes[size_t(i)] = Text; break;
            }
        }
        const quint8* const mode = modes.data();
        sqlite3_stmt* const st = p_->stmt;
        // Starts from the cursor's present position: the row stepped in the constructor is
        // included if it is still pending, and rows already taken with next() are not repeated.
        while (next()) {
            // The cells come without contents, so each path through the inner loop has to set its
            // cell, including the one for NULL.
            StoredCell* const cells = out.appendRowUnset();
            for (int i = 0; i < n; ++i) {
                StoredCell& c = cells[i];
                sqlite3_value* v = sqlite3_column_value(st, i);
                const int t = sqlite3_value_type(v);
                if (t == SQLITE_NULL) {
                    RowStore::setNull(c);
                    continue;
                }
                // The storage type is checked together with the mode. A date kept as text in a
                // DateTime column has mode Number but type TEXT, so it falls through to value(),
                // which parses it.
                const bool number = t == SQLITE_FLOAT || t == SQLITE_INTEGER;
                if (mode[i] == Number && number)
                    RowStore::setDouble(c, sqlite3_value_double(v));
                else if (mode[i] == Text && t == SQLITE_TEXT)
                    out.setUtf8(c, reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
                else if (mode[i] == Integer && number)
                    RowStore::setInt(c, sqlite3_value_int64(v));
                else
                    out.setValue(c, value(i));  // the rarer conversions
            }
        }
    }

private:
    // Steps once and leaves hasRow_ telling whether there is a row to read. Both the end of the
    // rows and an error give the statement back.
    void fetch()
    {
        const int rc = sqlite3_step(p_->stmt);
        if (rc == SQLITE_ROW) {
            hasRow_ = true;
            return;
        }
        hasRow_ = false;
        if (rc != SQLITE_DONE) {
            // The error is built before release(), because resetting the statement can change the
            // error state that lastError reads from the handle.
            DbError e = lastError(db_, *p_->tr, rc);
            release();
            throw e;
        }
        release();
    }
    void release()
    {
        if (p_ && p_->busy) {
            sqlite3_reset(p_->stmt);
            sqlite3_clear_bindings(p_->stmt);
            p_->busy = false;
        }
    }

    std::shared_ptr<Prepared> p_;
    sqlite3* db_;
    std::vector<ColumnInfo> cols_;
    bool hasRow_ = false;
    bool pending_ = false;
};

// Marks a connection as the one running a statement for the length of a scope. The previous one is
// put back rather than cleared, so a statement run from inside another, as the steps of a block
// are, leaves the outer one current when it ends, also when it throws.
class CurrentGuard {
public:
    CurrentGuard(HandleState& st, Connection* c) : st_(st), prev_(st.current) { st_.current = c; }
    ~CurrentGuard() { st_.current = prev_; }

private:
    HandleState& st_;
    Connection* prev_;
};

// A leading colon in the caller's name is ignored. The exact pass goes over the whole list before
// case is disregarded: for ID among ":id" and "ID" the second is returned. Null means that the
// parameter was not supplied. The result points into params and is valid only as long as that
// list.
const BoundParam* findParam(const std::vector<BoundParam>& params, const QString& upperName)
{
    const auto bare = [](const QString& name) {
        QStringView n(name);
        return n.startsWith(QLatin1Char(':')) ? n.mid(1) : n;
    };
    // Names as the statement writes them first (cheap), then without regard to case.
    for (const BoundParam& p : params)
        if (bare(p.name) == QStringView(upperName))
            return &p;
    for (const BoundParam& p : params)
        if (bare(p.name).compare(upperName, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

// Gives days since 1899-12-30 with the time as a fraction: 1900-01-01 18:00 is 2 + 64800 / 86400 =
// 2.75. Anything but a QDate or QDateTime is taken as a day number already, and ok turns false
// when it does not convert.
double dayOfVariant(const QVariant& v, bool& ok)
{
    ok = true;
    if (v.typeId() == QMetaType::QDate) {
        const QDate d = v.toDate();
        return dayFromYmd(d.year(), d.month(), d.day());
    }
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        const QTime t = dt.time();
        return dayFromYmd(dt.date().year(), dt.date().month(), dt.date().day())
            + (t.hour() * 3600 + t.minute() * 60 + t.second()) / 86400.0 + t.msec() / 86400000.0;
    }
    return v.toDouble(&ok);
}

class SqliteConnection : public Connection {
public:
    // The handle is prepared first, so the functions and settings that statements rely on are in
    // place before the connection can be used. The state is shared with every other connection on
    // this handle.
    SqliteConnection(sqlite3* db, bool owns) : db_(db), owns_(owns)
    {
        prepareHandle(db_);
        st_ = handleState(db_);
    }

    // The session goes first because it may hold a connection of its own on the same handle.
    // sqlite3_close_v2 tolerates statements that cursors still hold: the handle then closes when
    // the last of them is finalized.
    ~SqliteConnection() override
    {
        session_.reset();
        cache_.clear();  // finalizes idle statements (cursors keep theirs alive)
        if (owns_)
            sqlite3_close_v2(db_);
    }

    std::unique_ptr<Cursor> open(const QString& sql, const std::vector<BoundParam>& params) override
    {
        trace::statement(sql, params);
        // Errors carry the translation's redacted text from here on, not the SQL as it was passed
        // in.
        auto tr = translateCached(sql);
        if (tr->kind != Translation::Kind::Query)
            throw DbError(900, QStringLiteral("ORA-00900: invalid SQL statement (not a query)"), tr->redacted);
        fault::check(fault::Point::Statement);
        // The cursor's constructor makes the first step, so routines called while the first row is
        // computed see this connection as the current one.
        CurrentGuard g(*st_, this);
        auto p = prepare(tr);
        bind(*p, params);
        return std::make_unique<SqliteCursor>(std::move(p), db_);
    }

    // Returns the number of rows changed, or 0 for blocks, roles, transaction control and queries.
    // Those first kinds never reach SQLite as a statement of their own: they are carried out by
    // the methods below, and a block comes back here for each of its SQL steps.
    long long execute(const QString& sql, const std::vector<BoundParam>& params) override
    {
        trace::statement(sql, params);
        auto tr = translateCached(sql);
        // A commit has its own failure point, checked in commit(), so it is not counted as a
        // statement too.
        if (tr->kind != Translation::Kind::Commit)
            fault::check(fault::Point::Statement);
        CurrentGuard g(*st_, this);
        switch (tr->kind) {
        case Translation::Kind::Block:
            runBlock(*tr, params);
            return 0;
        case Translation::Kind::SetRole:
            setRole(*tr);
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
        auto p = prepare(tr);
        bind(*p, params);
        int rc;
        // Rows are thrown away, but the statement has to be stepped to its end for all of its work
        // to be done.
        while ((rc = sqlite3_step(p->stmt)) == SQLITE_ROW) {
        }
        // For a query the handle would still report the count of an earlier write, so 0 is
        // returned instead.
        const long long changes = tr->kind == Translation::Kind::Query ? 0 : sqlite3_changes64(db_);
        if (rc != SQLITE_DONE) {
            // Built before the reset for the sake of the handle's error state. A refused write
            // gets the read-only transaction error only inside a snapshot; elsewhere
            // SQLITE_READONLY goes the usual way through lastError.
            DbError e = snapshot_ && (rc & 0xff) == SQLITE_READONLY ? readOnlyError(*tr) : lastError(db_, *tr, rc);
            reset(*p);
            throw e;
        }
        reset(*p);
        return changes;
    }

    void startTransaction() override
    {
        // SQLite does not nest BEGIN, so a second start is refused here with a clear message.
        if (inTransaction())
            throw DbError(600, QStringLiteral("ORA-00600: internal error code, arguments: [a transaction is already active]"));
        // A write transaction takes the write lock as it begins, where the
        // busy wait applies; a deferred one would fail at once on its first
        // write while another process holds the lock.
        exec("BEGIN IMMEDIATE");
        trace::transaction(trace::Event::Kind::Begin);
    }
    // A deferred transaction that only reads sees the file as at its first
    // read. In write-ahead-log mode (the host's files) other processes go on
    // writing meanwhile; otherwise their commits wait for it to end.
    void startSnapshot() override
    {
        if (inTransaction())
            throw DbError(600, QStringLiteral("ORA-00600: internal error code, arguments: [a transaction is already active]"));
        exec("BEGIN DEFERRED");
        // Read-only, as on the server: a write inside fails instead of
        // landing in the printout's reading.
        exec("PRAGMA query_only = 1");
        // Tells endSnapshot() that query_only has to be lifted, and execute() how to word a
        // refused write.
        snapshot_ = true;
        trace::transaction(trace::Event::Kind::Snapshot);
    }
    void commit() override
    {
        // Done even when no transaction is active, so the connection does not stay read-only after
        // something else has ended the snapshot's transaction.
        endSnapshot();
        if (inTransaction()) {
            fault::check(fault::Point::Commit);
            exec("COMMIT");
            trace::transaction(trace::Event::Kind::Commit);
        }
    }
    void rollback() override
    {
        endSnapshot();
        if (!inTransaction())
            return;
        // SQLite rolls back by itself after some errors, and ROLLBACK then fails because nothing
        // is open. That counts as success; only a transaction that is still active after both
        // attempts is an error.
        if (!undo("ROLLBACK") && inTransaction()) {
            Translation t;
            t.redacted = QStringLiteral("ROLLBACK");
            throw lastError(db_, t, sqlite3_errcode(db_));
        }
        trace::transaction(trace::Event::Kind::Rollback);
    }
    // Asks SQLite instead of keeping a flag, so it also sees transactions begun or ended by others
    // on the same handle, and those SQLite rolled back itself. An open SAVEPOINT counts as a
    // transaction too.
    bool inTransaction() const override { return sqlite3_get_autocommit(db_) == 0; }

    // One writer at a time holds the file's write lock, so holding it is
    // holding every key. Transactions of this driver begin with it; one
    // begun otherwise (a bare SAVEPOINT) takes it with a write that changes
    // nothing, waiting as long as the busy wait allows.
    void lockForTransaction(const QString&) override
    {
        if (!inTransaction())
            throw DbError(600, QStringLiteral("ORA-00600: internal error code, arguments: [a lock needs a transaction]"));
        if (sqlite3_txn_state(db_, "main") != SQLITE_TXN_WRITE) {
            // The UPDATE below needs the table to be there, even in a database that has used no
            // sequence yet.
            ensureSequenceTable(db_);
            exec("UPDATE ORA_SEQUENCES SET NAME = NAME WHERE 0");
        }
    }

    Session& session() override
    {
        // Created at the first request. Passing this connection as owner makes the session's
        // connection() return it when no statement is running.
        if (!session_)
            session_ = std::make_unique<SessionImpl>(db_, st_, this);
        return *session_;
    }

    void* nativeHandle() const override { return db_; }
    bool ownsHandle() const override { return owns_; }

private:
    sqlite3* db_;
    bool owns_;
    std::shared_ptr<HandleState> st_;
    std::unique_ptr<SessionImpl> session_;
    // Keyed by the SQL as the caller wrote it, before translation.
    QHash<QString, std::shared_ptr<Prepared>> cache_;

    bool snapshot_ = false;  // in a read snapshot: the connection is query-only

    // The snapshot's read-only mode ends with it, whatever ends the transaction.
    void endSnapshot()
    {
        if (std::exchange(snapshot_, false))
            exec("PRAGMA query_only = 0");
    }

    static DbError readOnlyError(const Translation& tr)
    {
        return DbError(1456, QStringLiteral("ORA-01456: may not perform insert/delete/update operation inside a READ ONLY "
                                            "transaction"),
                       tr.redacted);
    }

    // Runs a statement that undoes work (a rollback). One that fails leaves
    // the failed work in the transaction, which the next commit would write:
    // it is tried a second time before the failure is given up to.
    bool undo(const char* sql)
    {
        // The failure point is checked only before the first attempt. An injected failure is
        // swallowed and the second attempt runs without it, so the rollback still takes place.
        try {
            fault::check(fault::Point::Rollback);
            if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK)
                return true;
        } catch (const DbError&) {
        }
        return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    void exec(const char* sql)
    {
        char* err = nullptr;
        const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
        if (rc != SQLITE_OK) {
            // The message is copied before it is freed, as SQLite owns the memory behind err. Some
            // failures leave err null, and the generic text of the code is used then.
            const QString m = QString::fromUtf8(err ? err : sqlite3_errstr(rc));
            sqlite3_free(err);
            Translation t;
            t.redacted = QString::fromLatin1(sql);
            throw dbError(m, t, rc);
        }
    }

    // Makes the statement available to the cache again. Clearing the bindings also frees the
    // copies SQLite made of long texts and blobs.
    void reset(Prepared& p)
    {
        sqlite3_reset(p.stmt);
        sqlite3_clear_bindings(p.stmt);
        p.busy = false;
    }

    // Returns a statement already marked busy; the caller or its cursor has to give it back. A
    // cached one is reused only if it is idle and was compiled from this same translation object.
    // Otherwise a new one is compiled and the kinds of its columns are worked out.
    std::shared_ptr<Prepared> prepare(const std::shared_ptr<const Translation>& tr)
    {
        // Catalog functions have to be on the handle before the SQL is compiled, since SQLite
        // resolves function names at that moment.
        installCatalog(db_, *st_);
        auto it = cache_.find(tr->source);
        if (it != cache_.end() && it.value()->tr == tr && !it.value()->busy) {
            it.value()->busy = true;
            return it.value();
        }
        if (tr->usesSequences)
            ensureSequenceTable(db_);
        auto p = std::make_shared<Prepared>();
        p->tr = tr;
        const QByteArray u = tr->sql.toUtf8();
        // The persistent flag tells SQLite that the statement will be kept for long, as the cache
        // does.
        const int rc = sqlite3_prepare_v3(db_, u.constData(), int(u.size()), SQLITE_PREPARE_PERSISTENT, &p->stmt, nullptr);
        if (rc != SQLITE_OK)
            throw lastError(db_, *tr, rc);
        // SQLite reports success with a null statement when the text holds only blanks or
        // comments.
        if (!p->stmt)
            throw DbError(900, QStringLiteral("ORA-00900: invalid SQL statement"), tr->redacted);
        const int n = sqlite3_column_count(p->stmt);
        p->columns.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            ColumnInfo& c = p->columns[size_t(i)];
            c.name = QString::fromUtf8(sqlite3_column_name(p->stmt, i));
            const char* decl = sqlite3_column_decltype(p->stmt, i);
            c.kind = kindFromDecl(decl, c.size);
            // A declared type settles the kind. Only expressions go on to the kinds the translator
            // worked out and then to the probes.
            if (decl)
                continue;
            c.kind = tr->exprKinds.value(c.name, FieldKind::Unknown);
            for (const auto& probe : tr->probes) {
                if (probe.name != c.name)
                    continue;
                int size = 0;
                const FieldKind k = probeKind(probe.column, probe.from, size);
                // A date is stored as a plain number, so the first row alone would make it Float;
                // a DateTime found by the probe therefore wins over any fallback. Another kind
                // counts only when the probe has no fallback: String found with a Float fallback
                // changes nothing. The first probe with the column's name decides.
                if (k == FieldKind::DateTime || (probe.fallback == FieldKind::Unknown && k != FieldKind::Unknown)) {
                    c.kind = k;
                    c.size = size;
                }
                break;
            }
        }
        p->busy = true;
        // When the same SQL is already in use, the cached statement stays and this one lives only
        // as long as its user. An idle entry found here belongs to a different translation and is
        // replaced.
        if (it == cache_.end() || !it.value()->busy) {
            // The whole cache is emptied instead of choosing what to evict, which keeps it to at
            // most 257 entries. Statements in use survive through their users' references.
            if (cache_.size() > 256)
                cache_.clear();
            cache_.insert(tr->source, p);
        }
        return p;
    }

    // Declared kind of a column reference inside a FROM clause (Unknown when
    // it cannot be told, e.g. a correlated reference).
    FieldKind probeKind(const QString& column, const QString& from, int& size)
    {
        // The query is only compiled, never stepped, so no row is read. If it does not compile,
        // the kind stays Unknown and no error is raised.
        const QByteArray u = (QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ") + from).toUtf8();
        sqlite3_stmt* st = nullptr;
        FieldKind k = FieldKind::Unknown;
        if (sqlite3_prepare_v2(db_, u.constData(), int(u.size()), &st, nullptr) == SQLITE_OK && st)
            k = kindFromDecl(sqlite3_column_decltype(st, 0), size);
        sqlite3_finalize(st);
        return k;
    }

    // Looks up a value for each parameter the statement names and ignores extra values in the
    // list. That is why the steps of a block can all be given the block's full list.
    void bind(Prepared& p, const std::vector<BoundParam>& params)
    {
        const Translation& tr = *p.tr;
        for (int i = 0; i < int(tr.params.size()); ++i) {
            const BoundParam* bp = findParam(params, tr.params[i]);
            if (!bp) {
                reset(p);
                throw DbError(1008, QStringLiteral("ORA-01008: not all variables bound (:%1)").arg(tr.params[i]),
                              tr.redacted);
            }
            // SQLite numbers parameters from 1, the translation's list from 0.
            int rc = bindOne(p.stmt, i + 1, *bp);
            // SQLite's result codes are not negative, so -1 cannot be mistaken for one of them.
            if (rc == -1) {
                reset(p);
                throw DbError(1722, QStringLiteral("ORA-01722: invalid number (:%1)").arg(tr.params[i]), tr.redacted);
            }
            if (rc != SQLITE_OK) {
                reset(p);
                throw lastError(db_, tr, rc);
            }
        }
    }

    static int bindText(sqlite3_stmt* st, int i, const QString& s)
    {
        if (s.isEmpty())  // '' is NULL
            return sqlite3_bind_null(st, i);
        const QByteArray u = s.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because u is gone when
        // this function returns.
        return sqlite3_bind_text(st, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }

    // Returns -1 when the value does not convert to the parameter's type.
    static int bindOne(sqlite3_stmt* st, int i, const BoundParam& bp)
    {
        const QVariant& v = bp.value;
        // Comes before the switch, so a null value binds NULL whatever type the parameter has.
        if (!v.isValid() || v.isNull())
            return sqlite3_bind_null(st, i);
        bool ok = true;
        switch (bp.type) {
        case ParamType::Float: {
            const double d = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
            // A blank text is NULL, not an invalid number. The test has to come before ok is
            // looked at, since converting a blank text fails.
            if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())
                return sqlite3_bind_null(st, i);
            return ok ? sqlite3_bind_double(st, i, d) : -1;
        }
        case ParamType::Integer: {
            const qlonglong n = v.toLongLong(&ok);
            // Text such as "12.7" is no integer; it is read as a double and cut toward zero,
            // giving 12, and "-12.7" gives -12.
            if (!ok) {
                const double d = v.toDouble(&ok);
                return ok ? sqlite3_bind_int64(st, i, qlonglong(std::trunc(d))) : -1;
            }
            return sqlite3_bind_int64(st, i, n);
        }
        case ParamType::String:
            return bindText(st, i, v.toString());
        case ParamType::Date: {
            const double d = dayOfVariant(v, ok);
            // A Date parameter drops the time of day: 2.75 is bound as 2. DateTime below keeps the
            // fraction.
            return ok ? sqlite3_bind_double(st, i, std::floor(d)) : -1;
        }
        case ParamType::DateTime: {
            const double d = dayOfVariant(v, ok);
            return ok ? sqlite3_bind_double(st, i, d) : -1;
        }
        case ParamType::Blob: {
            const QByteArray b = v.toByteArray();
            return sqlite3_bind_blob(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        }
        case ParamType::Unknown:
            break;
        }
        // Without a declared parameter type the value's own type decides. Booleans are bound as 0
        // or 1, dates as day numbers, and types not listed as text, where an empty text becomes
        // NULL.
        switch (v.typeId()) {
        case QMetaType::Double: case QMetaType::Float:
            return sqlite3_bind_double(st, i, v.toDouble());
        case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong:
        case QMetaType::Short: case QMetaType::UShort: case QMetaType::Bool:
            return sqlite3_bind_int64(st, i, v.toLongLong());
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            return sqlite3_bind_blob(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        }
        case QMetaType::QDate: case QMetaType::QDateTime:
            return sqlite3_bind_double(st, i, dayOfVariant(v, ok));
        default:
            return bindText(st, i, v.toString());
        }
    }

    void setRole(const Translation& tr)
    {
        const RoleCheck& check = Catalog::instance().roleCheck();
        SessionImpl session(db_, st_);
        if (check) {
            try {
                check(session, tr.role, tr.password);
            } catch (const DbError& e) {
                // Thrown again with the same code and message, but with the redacted statement
                // attached.
                throw DbError(e.code(), e.message(), tr.redacted);
            }
        }
        // Reached only when the check did not throw, so a refused role leaves the previous one in
        // place.
        session.set(QStringLiteral("ROLE"), tr.role);
    }

    // Runs "BEGIN ... END;" atomically: a failing step undoes what the block
    // did (savepoint) and the error propagates; COMMIT commits the
    // connection's transaction and the block goes on under a new savepoint.
    void runBlock(const Translation& tr, const std::vector<BoundParam>& params)
    {
        // Outside a transaction the block runs in one of its own, begun with
        // the write lock (see startTransaction) and committed at its end (a
        // failure point, unless the block committed its work itself).
        bool own = !inTransaction();
        bool commitsAtEnd = own;
        if (own) {
            exec("BEGIN IMMEDIATE");
            trace::transaction(trace::Event::Kind::Begin);
        }
        exec("SAVEPOINT ORA_BLOCK");
        // Tells whether the savepoint exists at this moment. The steps that end a transaction keep
        // it up to date, so the handler below knows whether there is something to roll back to.
        bool open = true;
        try {
            for (const BlockStep& step : tr.steps) {
                fault::check(fault::Point::BlockStep);
                switch (step.kind) {
                case BlockStep::Kind::Null:
                    break;
                case BlockStep::Kind::Commit:
                    fault::check(fault::Point::Commit);
                    commitsAtEnd = false;
                    // The savepoint is released first; its work then belongs to the surrounding
                    // transaction, which the COMMIT below writes out.
                    exec("RELEASE ORA_BLOCK");
                    open = false;
                    if (inTransaction()) {
                        exec("COMMIT");
                        trace::transaction(trace::Event::Kind::Commit);
                    }
                    // The remaining steps need a transaction and a savepoint again, so that a
                    // later failure undoes only what was done after this commit.
                    exec("BEGIN IMMEDIATE");
                    trace::transaction(trace::Event::Kind::Begin);
                    own = true;
                    exec("SAVEPOINT ORA_BLOCK");
                    open = true;
                    break;
                case BlockStep::Kind::Rollback:
                    exec("ROLLBACK");  // drops the savepoint too
                    trace::transaction(trace::Event::Kind::Rollback);
                    open = false;
                    exec("BEGIN IMMEDIATE");
                    trace::transaction(trace::Event::Kind::Begin);
                    own = true;
                    exec("SAVEPOINT ORA_BLOCK");
                    open = true;
                    break;
                case BlockStep::Kind::Sql:
                    // Goes through the full statement path again, including translation, the cache
                    // and the current-connection guard.
                    execute(step.text, params);
                    break;
                case BlockStep::Kind::Call: {
                    SessionImpl session(db_, st_);
                    sql::callStep(*this, session, tr, step, params);
                    break;
                }
                }
            }
            // Checked inside the try, so an injected commit failure undoes the block just as a
            // failing step does.
            if (open && commitsAtEnd)
                fault::check(fault::Point::Commit);
        } catch (const DbError& e) {
            if (open) {
                // The block's work goes; when it cannot, the whole
                // transaction goes rather than keep part of the block.
                if (!undo("ROLLBACK TO ORA_BLOCK"))
                    undo("ROLLBACK");
                // ROLLBACK TO undoes the work but leaves the savepoint open, so it has to be
                // released as well. If the whole transaction was rolled back above, the savepoint
                // is gone and the error of this call is ignored.
                sqlite3_exec(db_, "RELEASE ORA_BLOCK", nullptr, nullptr, nullptr);
            }
            // A transaction that belongs to the caller is left open, without the block's work, for
            // the caller to end.
            if (own && inTransaction())
                undo("ROLLBACK");
            // The code and message of the failing step are kept, but the error names the whole
            // block as its statement.
            throw DbError(e.code(), e.message(), tr.redacted);
        }
        if (open)
            exec("RELEASE ORA_BLOCK");
        if (own && inTransaction()) {
            exec("COMMIT");
            trace::transaction(trace::Event::Kind::Commit);
        }
    }
};

}  // namespace

QString busyText() { return QStringLiteral("ORA-00054: ") + msg::text(msg::Id::DatabaseBusy); }

}  // namespace db::sqlite

namespace db::sqlite {

// Wraps a handle that somebody else opened. The connection does not own it, so destroying the
// connection leaves the handle open.
std::unique_ptr<Connection> attachHandle(void* nativeHandle)
{
    if (!nativeHandle)
        throw DbError(3114, QStringLiteral("ORA-03114: not connected to ORACLE"));
    auto* h = static_cast<sqlite3*>(nativeHandle);
    // No output of this process may be written over the database's files.
    if (const char* file = sqlite3_db_filename(h, "main"); file && *file)
        files::protect(QString::fromUtf8(file));
    return std::make_unique<SqliteConnection>(h, false);
}

std::unique_ptr<Connection> connectFile(const QString& file)
{
    if (file.isEmpty())
        throw DbError(12154, QStringLiteral("ORA-12154: TNS:could not resolve the connect identifier specified"));
    sqlite3* db = nullptr;
    const QByteArray f = file.toUtf8();
    // Without SQLITE_OPEN_CREATE a missing file is an error instead of a new empty database.
    // SQLITE_OPEN_URI also allows names in the file: form.
    const int rc = sqlite3_open_v2(f.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI, nullptr);
    if (rc != SQLITE_OK) {
        // The cause is worked out before the handle is closed, because it reads the error state
        // from it. SQLite usually hands back a handle even when opening fails, and it must be
        // closed; closing null does nothing.
        const QString m = openFailure(file, db, db ? sqlite3_extended_errcode(db) : rc).cause;
        sqlite3_close_v2(db);
        throw DbError(12154, QStringLiteral("ORA-12154: TNS:could not resolve the connect identifier specified (%1: %2)")
                                 .arg(file, m));
    }
    // Waits up to five seconds for a lock held by another process before a statement fails as
    // busy.
    sqlite3_busy_timeout(db, 5000);
    // SQLite leaves foreign keys unenforced unless each connection turns them on.
    sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    files::protect(file);
    return std::make_unique<SqliteConnection>(db, true);
}

}  // namespace db::sqlite
