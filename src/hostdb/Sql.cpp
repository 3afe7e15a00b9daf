/*
 * Wraps SQLite handles, prepared statements and savepoints so that a failing call ends in raise,
 * which turns the handle's last error into a DbError with an Oracle code. A Stmt is compiled in
 * its constructor, bound by position, then stepped row by row or run to its end. exec is for text
 * without parameters and may hold several statements. A Savepoint undoes its work unless commit()
 * was reached. Statement starts also pass a fault check, which can make them fail on purpose.
 */
#include "hostdb/Sql.h"

#include "platform/db/FaultInjection.h"
#include "platform/db/sqlite/SqliteDriver.h"
#include "platform/format/Messages.h"

namespace hostdb::sql {

void raise(sqlite3* h, int rc, const QString& what)
{
    const QString msg = QString::fromUtf8(sqlite3_errmsg(h));
    const int ext = sqlite3_extended_errcode(h);
    (void)rc;
    // SQLite reports one code for both directions of a foreign key failure, so the statement text
    // decides. Text that begins with DELETE, in either case and after leading blanks, gives 2292
    // (child record found); other text gives 2291 (parent key not found).
    if (ext == SQLITE_CONSTRAINT_FOREIGNKEY) {
        if (what.trimmed().startsWith(QLatin1String("DELETE"), Qt::CaseInsensitive))
            throw db::DbError(2292, QStringLiteral("ORA-02292: integrity constraint violated - child record found"), what);
        throw db::DbError(2291, QStringLiteral("ORA-02291: integrity constraint violated - parent key not found"), what);
    }
    if (ext == SQLITE_CONSTRAINT_UNIQUE || ext == SQLITE_CONSTRAINT_PRIMARYKEY)
        throw db::DbError(1, QStringLiteral("ORA-00001: unique constraint violated (%1)").arg(msg), what);
    if (ext == SQLITE_CONSTRAINT_NOTNULL)
        throw db::DbError(1400, QStringLiteral("ORA-01400: cannot insert NULL (%1)").arg(msg), what);
    // Another process holds the write lock beyond the busy wait: the one
    // message that says so, never another code.
    if ((ext & 0xff) == SQLITE_BUSY || (ext & 0xff) == SQLITE_LOCKED)
        throw db::DbError(54, QStringLiteral("ORA-00054: ") + msg::text(msg::Id::DatabaseBusy), what);
    // A full or failing disk, in the words the error dialog explains.
    if (auto disk = db::sqlite::diskError(ext, what, sqlite3_system_errno(h)))
        throw *disk;
    // A routine of the driver already words its error as the server does.
    if (msg.startsWith(QLatin1String("ORA-")) && msg.mid(4, 5).toInt() > 0)
        throw db::DbError(msg.mid(4, 5).toInt(), msg, what);
    // SQLite has no code of its own for a missing table, so the message text is matched.
    if (msg.startsWith(QLatin1String("no such table")))
        throw db::DbError(942, QStringLiteral("ORA-00942: table or view does not exist"), what);
    throw db::DbError(604, QStringLiteral("ORA-00604: error occurred at recursive SQL level 1: %1").arg(msg), what);
}

void exec(sqlite3* h, const QString& sql)
{
    db::fault::check(db::fault::Point::Statement);
    char* err = nullptr;
    const int rc = sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, &err);
    // The message copy is only freed, because raise reads the text from the handle. Statements of
    // the string that ran before the failing one are not undone here.
    if (err)
        sqlite3_free(err);
    if (rc != SQLITE_OK)
        raise(h, rc, sql);
}

Stmt::Stmt(sqlite3* h, const QString& sql) : h_(h), sql_(sql)
{
    const QByteArray utf8 = sql.toUtf8();
    // Only the first statement of the text is compiled, unlike exec. On failure st_ stays null, so
    // nothing leaks although the destructor does not run after a throwing constructor.
    const int rc = sqlite3_prepare_v2(h, utf8.constData(), int(utf8.size()), &st_, nullptr);
    if (rc != SQLITE_OK)
        raise(h, rc, sql);
}

Stmt::~Stmt()
{
    sqlite3_finalize(st_);
}

Stmt& Stmt::bind(int i, double v)
{
    sqlite3_bind_double(st_, i, v);
    return *this;
}

Stmt& Stmt::bind(int i, qint64 v)
{
    sqlite3_bind_int64(st_, i, v);
    return *this;
}

Stmt& Stmt::bind(int i, const QString& v)
{
    if (v.isEmpty())
        return bindNull(i);
    const QByteArray u = v.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because u is gone when bind
    // returns.
    sqlite3_bind_text(st_, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    return *this;
}

Stmt& Stmt::bind(int i, const QByteArray& v)
{
    // Only a null array becomes NULL; an empty one is bound as a zero-length blob, whereas empty
    // text becomes NULL.
    if (v.isNull())
        return bindNull(i);
    sqlite3_bind_blob(st_, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    return *this;
}

Stmt& Stmt::bindNull(int i)
{
    sqlite3_bind_null(st_, i);
    return *this;
}

Stmt& Stmt::bindValue(int i, const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return bindNull(i);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return bind(i, v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return bind(i, v.toDouble());
    case QMetaType::QByteArray:
        return bind(i, v.toByteArray());
    default:
        return bind(i, v.toString());
    }
}

bool Stmt::step()
{
    if (!sqlite3_stmt_busy(st_))  // a statement starting, not its next row
        db::fault::check(db::fault::Point::Statement);
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Reset ends the failed run and leaves its error on the handle, where raise still finds it.
    sqlite3_reset(st_);
    raise(h_, rc, sql_);
}

int Stmt::run()
{
    while (step()) {
    }
    // The count belongs to the latest INSERT, UPDATE or DELETE on the handle, so it means nothing
    // after other statements.
    const int n = sqlite3_changes(h_);
    sqlite3_reset(st_);
    return n;
}

void Stmt::reset()
{
    sqlite3_reset(st_);
    // The bindings go too, so each parameter must be bound again before the next run or it is
    // NULL.
    sqlite3_clear_bindings(st_);
}

bool Stmt::isNull(int col) const
{
    return sqlite3_column_type(st_, col) == SQLITE_NULL;
}

double Stmt::real(int col) const
{
    return sqlite3_column_double(st_, col);
}

qint64 Stmt::integer(int col) const
{
    return sqlite3_column_int64(st_, col);
}

QString Stmt::text(int col) const
{
    // The text must be fetched before its length, as this call may convert the value to UTF-8 and
    // change the byte count.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, col));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(st_, col)) : QString();
}

QVariant Stmt::value(int col) const
{
    switch (sqlite3_column_type(st_, col)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        // Integers come out as doubles like the other numbers, exact up to 2^53.
        return QVariant(double(integer(col)));
    case SQLITE_FLOAT:
        return QVariant(real(col));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(st_, col)), sqlite3_column_bytes(st_, col));
    default:
        return text(col);
    }
}

std::optional<double> Stmt::optReal(int col) const
{
    if (isNull(col))
        return std::nullopt;
    return real(col);
}

std::optional<double> scalarReal(sqlite3* h, const QString& sql)
{
    Stmt s(h, sql);
    if (!s.step())
        return std::nullopt;
    return s.optReal(0);
}

Savepoint::Savepoint(sqlite3* h, const char* name) : h_(h), name_(name)
{
    exec(h_, QStringLiteral("SAVEPOINT ") + QString::fromLatin1(name_));
}

Savepoint::~Savepoint()
{
    if (done_)
        return;
    // ROLLBACK TO undoes the work but keeps the savepoint open, so RELEASE has to follow. Errors
    // are ignored because a destructor must not throw.
    const QByteArray rb = "ROLLBACK TO " + name_ + "; RELEASE " + name_;
    sqlite3_exec(h_, rb.constData(), nullptr, nullptr, nullptr);
}

void Savepoint::commit()
{
    exec(h_, QStringLiteral("RELEASE ") + QString::fromLatin1(name_));
    // Set only after RELEASE succeeded; if it throws, the destructor still rolls back.
    done_ = true;
}

}  // namespace hostdb::sql
