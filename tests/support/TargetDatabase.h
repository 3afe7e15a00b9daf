#pragma once
// The host database a test works on, on the target the environment chooses:
// BA_TEST_TARGET=server puts it on the PostgreSQL server at BA_TEST_PG (a
// database of its own, dropped at the end), anything else in a temporary
// file. Either way the test gets the native handle to attach, the layer's
// connection, and helpers that send Oracle SQL through that connection, so
// one test text runs on both targets.
//
// A server database is cloned from a template holding the same demo plant
// (CREATE DATABASE ... TEMPLATE): each distinct demo is built once per
// server, by whichever test process needs it first, under a lock. Templates
// are named after the options, the schema and the test executable, so a
// rebuilt test never reuses a template an older build left; the throwaway
// cluster of scripts/pg-cluster removes them with itself.

#include "hostdb/Packages.h"
#include "hostdb/Schema.h"
#include "hostdb/ServerSchema.h"
#include "platform/db/Driver.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace testdb {

// True when the tests run against the server (BA_TEST_TARGET=server).
inline bool onServer()
{
    return qgetenv("BA_TEST_TARGET").trimmed().toLower() == "server";
}

// Skips a test that is about the embedded file itself when the suite runs on
// the server.
#define TESTDB_FILE_ONLY(why)                                                  \
    do {                                                                       \
        if (::testdb::onServer())                                              \
            GTEST_SKIP() << "embedded file only: " << (why);                   \
    } while (0)

// Parameters of a statement, by name (":D" -> "D").
inline db::BoundParam param(const QString& name, const db::Value& v)
{
    return {name, db::ParamType::Unknown, v};
}
inline db::BoundParam dateParam(const QString& name, double day)
{
    return {name, db::ParamType::DateTime, day};
}
inline db::BoundParam blobParam(const QString& name, const QByteArray& bytes)
{
    return {name, db::ParamType::Blob, bytes.isNull() ? db::Value() : db::Value(bytes)};
}

namespace detail {

// An administrative session on the server's maintenance database (the one
// BA_TEST_PG names).
class Admin {
public:
    Admin()
    {
        const QByteArray base = qgetenv("BA_TEST_PG");
        if (base.isEmpty())
            throw std::runtime_error("BA_TEST_TARGET=server but BA_TEST_PG is not set: no PostgreSQL server to test "
                                     "on (bash scripts/pg-cluster runs one)");
        conn_ = PQconnectdb(base.constData());
        if (PQstatus(conn_) != CONNECTION_OK) {
            const std::string m = PQerrorMessage(conn_);
            PQfinish(conn_);
            throw std::runtime_error("test server unreachable: " + m);
        }
        PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);  // "does not exist, skipping"
    }
    ~Admin() { PQfinish(conn_); }
    Admin(const Admin&) = delete;
    Admin& operator=(const Admin&) = delete;

    void run(const QByteArray& sql)
    {
        PGresult* r = PQexec(conn_, sql.constData());
        const ExecStatusType st = PQresultStatus(r);
        const std::string m = PQerrorMessage(conn_);
        PQclear(r);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
            throw std::runtime_error("test server: " + m + " in " + sql.toStdString());
    }
    bool exists(const QByteArray& database)
    {
        const char* values[] = {database.constData()};
        PGresult* r = PQexecParams(conn_, "SELECT 1 FROM pg_database WHERE datname = $1", 1, nullptr, values,
                                   nullptr, nullptr, 0);
        const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
        const bool found = ok && PQntuples(r) > 0;
        const std::string m = PQerrorMessage(conn_);
        PQclear(r);
        if (!ok)
            throw std::runtime_error("test server: " + m);
        return found;
    }

private:
    PGconn* conn_ = nullptr;
};

inline QString addressOf(const QByteArray& database)
{
    return QString::fromUtf8(qgetenv("BA_TEST_PG")) + QStringLiteral(" dbname=") + QString::fromLatin1(database);
}

// Name of the template holding the demo of options for this executable.
inline QByteArray templateName(const hostdb::DemoOptions& o)
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(QByteArray::number(o.days) + '|' + QByteArray::number(o.seed) + '|' +
              o.endDate.toString(Qt::ISODate).toLatin1() + '|' + QByteArray::number(o.headPerDay, 'g', 17) + '|' +
              o.rolePassword.toUtf8() + '|' + QByteArray::number(hostdb::kSchemaVersion));
    for (const char* t : hostdb::schemaText().tables)
        h.addData(QByteArrayView(t));
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    const QFileInfo real(exe.symLinkTarget());
    h.addData(real.filePath().toUtf8() + '|' +
              QByteArray::number(real.lastModified().toMSecsSinceEpoch()) + '|' + QByteArray::number(real.size()));
    return "zuvra_tpl_" + h.result().toHex().left(20);
}

// The template of options, built now unless a process built it already.
inline QByteArray templateFor(Admin& admin, const hostdb::DemoOptions& o)
{
    const QByteArray name = templateName(o);
    const QByteArray building = name + "_b";
    // One builder per template at a time, across test processes.
    admin.run("SELECT pg_advisory_lock(hashtext('" + name + "'))");
    try {
        if (!admin.exists(name)) {
            admin.run("DROP DATABASE IF EXISTS \"" + building + "\" WITH (FORCE)");
            admin.run("CREATE DATABASE \"" + building + "\"");
            hostdb::createOnServer(addressOf(building), o);
            // Only a complete template gets its name.
            admin.run("ALTER DATABASE \"" + building + "\" RENAME TO \"" + name + "\"");
        }
    } catch (...) {
        admin.run("SELECT pg_advisory_unlock(hashtext('" + name + "'))");
        throw;
    }
    admin.run("SELECT pg_advisory_unlock(hashtext('" + name + "'))");
    return name;
}

}  // namespace detail

class TargetDatabase {
public:
    TargetDatabase() = default;
    TargetDatabase(const TargetDatabase&) = delete;
    TargetDatabase& operator=(const TargetDatabase&) = delete;
    ~TargetDatabase() { close(); }

    // Builds the demo plant of options on the target and opens a session on
    // it (routines registered). Throws std::runtime_error when the target
    // cannot be reached, among them BA_TEST_TARGET=server without a server.
    void make(const hostdb::DemoOptions& o)
    {
        close();
        hostdb::registerAll();
        if (onServer()) {
            detail::Admin admin;
            const QByteArray from = detail::templateFor(admin, o);
            static int serial = 0;
            name_ = "zuvra_t" + QByteArray::number(qint64(::getpid())) + "_" + QByteArray::number(++serial);
            admin.run("CREATE DATABASE \"" + name_ + "\" TEMPLATE \"" + from + "\"");
            where_ = detail::addressOf(name_);
            conn_ = db::driver::connect({QStringLiteral("SERVER NAME=") + where_});
        } else {
            if (!dir_.isValid())
                throw std::runtime_error("no temporary folder for the test database");
            where_ = dir_.filePath(QStringLiteral("host.db"));
            hostdb::create(where_, o);
            file_ = hostdb::open(where_);
            conn_ = db::driver::attach(file_);
        }
    }

    // Closes the session and removes the database.
    void close()
    {
        conn_.reset();
        if (file_)
            sqlite3_close(file_);
        file_ = nullptr;
        if (!name_.isEmpty()) {
            try {
                detail::Admin admin;
                admin.run("DROP DATABASE IF EXISTS \"" + name_ + "\" WITH (FORCE)");
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
            name_.clear();
        }
    }

    bool server() const { return !name_.isEmpty(); }
    // The native handle a db::Database attaches to (sqlite3* or PGconn*).
    void* handle() const { return conn_ ? conn_->nativeHandle() : nullptr; }
    // The embedded file's handle; null on the server.
    sqlite3* file() const { return file_; }
    // The file's path, or the server address.
    const QString& where() const { return where_; }
    // A folder for the test's other files.
    QString folder() const { return dir_.path(); }

    db::Connection& connection()
    {
        if (!conn_)
            throw std::logic_error("test database not made");
        return *conn_;
    }

    // Runs statements as the target's own SQL, untranslated: one text for the
    // file, one for the server (triggers, functions, other DDL).
    void native(const QString& onFile, const QString& onServer)
    {
        if (file_) {
            char* err = nullptr;
            if (sqlite3_exec(file_, onFile.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
                const std::string m = err ? err : "error";
                sqlite3_free(err);
                throw std::runtime_error(m + " in " + onFile.toStdString());
            }
            return;
        }
        PGconn* c = PQconnectdb(where_.toUtf8().constData());
        PGresult* r = PQexec(c, onServer.toUtf8().constData());
        const ExecStatusType st = PQresultStatus(r);
        const std::string m = PQerrorMessage(c);
        PQclear(r);
        PQfinish(c);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
            throw std::runtime_error(m + " in " + onServer.toStdString());
    }

    // The last value a sequence ("ZUVRA_PEC.SQ_X") gave, read without taking one.
    double lastValue(const QString& sequence)
    {
        if (file_) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(file_, "SELECT LAST_VALUE FROM ORA_SEQUENCES WHERE NAME = ?", -1, &st, nullptr);
            const QByteArray n = sequence.toUtf8();
            sqlite3_bind_text(st, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
            const double v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_double(st, 0) : std::nan("");
            sqlite3_finalize(st);
            return v;
        }
        PGconn* c = PQconnectdb(where_.toUtf8().constData());
        const QByteArray sql = "SELECT CASE WHEN is_called THEN last_value ELSE last_value - 1 END FROM " +
                               serverName(sequence).toUtf8();
        PGresult* r = PQexec(c, sql.constData());
        const double v = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1 ? std::atof(PQgetvalue(r, 0, 0))
                                                                                   : std::nan("");
        PQclear(r);
        PQfinish(c);
        return v;
    }

    // A table of the test's own, declared as the embedded file declares its
    // tables ("SCHEMA.TABLE", then the column list with quoted upper-case
    // names); the server gets the same table as its schema would have it.
    void createTable(const QString& name, const QString& columns)
    {
        const QString embedded = QStringLiteral("CREATE TABLE \"%1\" %2").arg(name, columns);
        QStringList server{hostdb::serverStatement(embedded)};
        server += hostdb::serverForeignKeys(embedded);
        native(embedded, server.join(QStringLiteral(";\n")));
    }

    void dropTable(const QString& name)
    {
        native(QStringLiteral("DROP TABLE \"%1\"").arg(name), QStringLiteral("DROP TABLE %1 CASCADE").arg(serverName(name)));
    }
    // Renames a table (or the server's view) within its schema.
    void renameTable(const QString& name, const QString& newName)
    {
        native(QStringLiteral("ALTER TABLE \"%1\" RENAME TO \"%2\"").arg(name, newName),
               QStringLiteral("ALTER TABLE %1 RENAME TO \"%2\"").arg(serverName(name), newName.section(QLatin1Char('.'), 1)));
    }

    // A trigger that refuses rows: before event ("INSERT", "DELETE") on table,
    // when condition holds, fails the statement with message. The condition
    // names tables as "SCHEMA.TABLE" and columns in upper case (NEW.X, OLD.X,
    // alias.X), as the embedded file and the server both read it once quoted.
    void refuseRows(const QString& trigger, const QString& event, const QString& table, const QString& condition,
                    const QString& message)
    {
        static const QRegularExpression schemaTable(QStringLiteral("\\b(ZUVRA[A-Z_]*\\.[A-Z0-9_]+)\\b"));
        static const QRegularExpression column(QStringLiteral("\\b(NEW|OLD|[A-Z])\\.([A-Z][A-Z0-9_]*)\\b"));
        QString onFile = condition;
        onFile.replace(schemaTable, QStringLiteral("\"\\1\""));
        QString onServer;
        for (const QString& part : condition.split(QLatin1Char(' '))) {
            QString p = part;
            if (schemaTable.match(p).hasMatch())
                p = serverName(p);
            else
                p.replace(column, QStringLiteral("\\1.\"\\2\""));
            onServer += (onServer.isEmpty() ? QString() : QStringLiteral(" ")) + p;
        }
        QString quoted = message;
        quoted.replace(QLatin1Char('\''), QLatin1String("''"));
        const QString row = event.compare(QLatin1String("DELETE"), Qt::CaseInsensitive) == 0 ? QStringLiteral("OLD")
                                                                                              : QStringLiteral("NEW");
        const QString fn = serverName(table.section(QLatin1Char('.'), 0, 0) + QLatin1Char('.') + trigger);
        native(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON \"%3\" WHEN %4 BEGIN SELECT RAISE(ABORT, '%5'); END")
                   .arg(trigger, event, table, onFile, quoted),
               QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN IF %2 THEN "
                              "RAISE EXCEPTION USING MESSAGE = '%3'; END IF; RETURN %4; END$$; "
                              "CREATE TRIGGER %5 BEFORE %6 ON %7 FOR EACH ROW EXECUTE FUNCTION %1()")
                   .arg(fn, onServer, quoted, row, trigger, event, serverName(table)));
    }

    // Runs a statement (Oracle SQL); the rows it changed.
    long long exec(const QString& sql, const std::vector<db::BoundParam>& p = {})
    {
        return connection().execute(sql, p);
    }
    // Every row of a query, each a list of values.
    std::vector<std::vector<db::Value>> rows(const QString& sql, const std::vector<db::BoundParam>& p = {})
    {
        auto c = connection().open(sql, p);
        std::vector<std::vector<db::Value>> out;
        while (c->next()) {
            std::vector<db::Value> row;
            for (int i = 0; i < int(c->columns().size()); ++i)
                row.push_back(c->value(i));
            out.push_back(std::move(row));
        }
        return out;
    }
    // First column of the first row (invalid for no row or NULL).
    db::Value value(const QString& sql, const std::vector<db::BoundParam>& p = {})
    {
        auto c = connection().open(sql, p);
        return c->next() ? c->value(0) : db::Value();
    }
    QString text(const QString& sql, const std::vector<db::BoundParam>& p = {})
    {
        const db::Value v = value(sql, p);
        return v.isValid() ? v.toString() : QString();
    }
    // NaN for no row or NULL.
    double number(const QString& sql, const std::vector<db::BoundParam>& p = {})
    {
        const db::Value v = value(sql, p);
        return v.isValid() ? v.toDouble() : std::nan("");
    }
    // First column of every row, as text ("" for NULL).
    QStringList column(const QString& sql, const std::vector<db::BoundParam>& p = {})
    {
        auto c = connection().open(sql, p);
        QStringList out;
        while (c->next()) {
            const db::Value v = c->value(0);
            out << (v.isValid() ? v.toString() : QString());
        }
        return out;
    }

private:
    // "SCHEMA.TABLE" as the server names it.
    static QString serverName(const QString& name)
    {
        return QStringLiteral("\"%1\".\"%2\"").arg(name.section(QLatin1Char('.'), 0, 0), name.section(QLatin1Char('.'), 1));
    }

    QTemporaryDir dir_;
    QString where_;
    QByteArray name_;
    sqlite3* file_ = nullptr;
    std::unique_ptr<db::Connection> conn_;
};

}  // namespace testdb
