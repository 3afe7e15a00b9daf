// zuvra-db: runs one Oracle-dialect statement or block on a database file
// (the embedded driver) or a server (an address: "postgresql://host/db" or
// "host=... dbname=...") and prints the result as tab-separated text.
//
//   zuvra-db sql DATABASE "STATEMENT" [NAME=VALUE ...]
//   zuvra-db plan DATABASE "STATEMENT" [NAME=VALUE ...]
//
// "plan" prints the statement as the driver hands it to the database and the
// database's query plan for it, to see which indexes serve a slow statement.
//
// A value that reads as a number binds as a float, dd/mm/yyyy as a date,
// anything else as text; NAME= binds NULL.

#include "platform/db/Driver.h"
#include "platform/db/postgresql/PgDriver.h"
#include "platform/db/postgresql/PgTranslator.h"
#include "platform/db/sqlite/SqliteDriver.h"
#include "platform/db/sqlite/Translator.h"
#include "platform/files/AtomicFile.h"
#include "platform/format/Format.h"

#if defined(HAVE_HOSTDB) && __has_include("hostdb/Cli.h")
#include "hostdb/Cli.h"
#define ZUVRA_DB_HOSTDB 1
#endif

#include <libpq-fe.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cstdio>

namespace {

void out(const QString& s, FILE* f = stdout)
{
    if (f == stdout)
        files::writeOut(s.toUtf8());  // checked at exit
    else
        std::fputs(s.toUtf8().constData(), f);
}

int usage(FILE* to = stderr)
{
    out(QStringLiteral("usage: zuvra-db sql DATABASE \"STATEMENT\" [NAME=VALUE ...]   (DATABASE: a file or a server address)\n"), to);
    out(QStringLiteral("       zuvra-db plan DATABASE \"STATEMENT\" [NAME=VALUE ...]\n"), to);
#ifdef ZUVRA_DB_HOSTDB
    out(QString::fromLatin1(hostdb::kUsage).replace(QStringLiteral("usage: "), QStringLiteral("       ")), to);
#endif
    return to == stderr ? 2 : 0;
}

db::BoundParam paramOf(const QString& arg)
{
    const int eq = int(arg.indexOf(QLatin1Char('=')));
    db::BoundParam p;
    p.name = arg.left(eq).trimmed();
    if (p.name.startsWith(QLatin1Char(':')))
        p.name.remove(0, 1);
    const QString v = arg.mid(eq + 1);
    if (v.isEmpty()) {
        p.type = db::ParamType::Unknown;  // NULL
        return p;
    }
    bool ok = false;
    double d = v.toDouble(&ok);
    if (ok || fmt::tryStrToFloat(v, d)) {
        p.type = db::ParamType::Float;
        p.value = d;
        return p;
    }
    static const QRegularExpression date(QStringLiteral("^\\d{1,2}/\\d{1,2}/\\d{4}$"));
    if (date.match(v).hasMatch()) {
        fmt::FormatSettings s;
        s.shortDateFormat = QStringLiteral("dd/mm/yyyy");
        fmt::DateTime dt;
        if (fmt::tryStrToDate(v, dt, s)) {
            p.type = db::ParamType::Date;
            p.value = dt;
            return p;
        }
    }
    p.type = db::ParamType::String;
    p.value = v;
    return p;
}

QString text(const db::Value& v, db::FieldKind kind)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (kind) {
    case db::FieldKind::Float:
    case db::FieldKind::Integer:
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong)
            return fmt::floatToStr(v.toDouble());
        return v.toString();
    case db::FieldKind::DateTime:
        if (v.typeId() == QMetaType::Double)
            return fmt::formatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), v.toDouble());
        return v.toString();
    case db::FieldKind::Blob:
        return QStringLiteral("<BLOB %1 bytes>").arg(v.toByteArray().size());
    default: {
        QString s = v.toString();
        s.replace(QLatin1Char('\t'), QLatin1Char(' '));
        s.replace(QLatin1Char('\n'), QLatin1Char(' '));
        return s;
    }
    }
}

// SQLite's query plan of a translated statement, indented as a tree.
void printPlan(sqlite3* raw, const db::sqlite::Translation& tr)
{
    out(tr.sql + QStringLiteral("\n\n"));
    const QByteArray u = (QStringLiteral("EXPLAIN QUERY PLAN ") + tr.sql).toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(raw, u.constData(), int(u.size()), &st, nullptr) != SQLITE_OK)
        throw db::DbError(0, QString::fromUtf8(sqlite3_errmsg(raw)), tr.redacted);
    QHash<int, int> depth;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const int id = sqlite3_column_int(st, 0);
        const int d = depth.value(sqlite3_column_int(st, 1), -1) + 1;
        depth.insert(id, d);
        out(QString(d * 2, QLatin1Char(' ')) + QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)))
            + QLatin1Char('\n'));
    }
    sqlite3_finalize(st);
}

// Runs one statement and prints its rows (tab-separated, a header first) or
// the rows it changed.
void runStatement(db::Connection& conn, db::sql::Translation::Kind kind, const QString& sql,
                  const std::vector<db::BoundParam>& params)
{
    using Kind = db::sql::Translation::Kind;
    if (kind == Kind::Query) {
        auto c = conn.open(sql, params);
        QStringList header;
        for (const auto& col : c->columns())
            header << col.name;
        out(header.join(QLatin1Char('\t')) + QLatin1Char('\n'));
        while (c->next()) {
            QStringList row;
            for (int i = 0; i < int(c->columns().size()); ++i)
                row << text(c->value(i), c->columns()[size_t(i)].kind);
            out(row.join(QLatin1Char('\t')) + QLatin1Char('\n'));
        }
        return;
    }
    const long long n = conn.execute(sql, params);
    if (kind == Kind::Insert || kind == Kind::Update || kind == Kind::Delete)
        out(QStringLiteral("%1 row(s) affected\n").arg(n));
    else
        out(QStringLiteral("done\n"));
}

// The statement as the server's driver writes it and the server's plan for
// it, with the given parameters as text.
void printServerPlan(PGconn* pg, const db::sql::Translation& tr, const std::vector<db::BoundParam>& params)
{
    out(tr.sql + QStringLiteral("\n\n"));
    std::vector<QByteArray> texts;
    std::vector<const char*> values;
    for (const QString& name : tr.params) {
        auto it = std::find_if(params.begin(), params.end(),
                               [&](const db::BoundParam& p) { return p.name.compare(name, Qt::CaseInsensitive) == 0; });
        if (it == params.end())
            throw db::DbError(1008, QStringLiteral("ORA-01008: not all variables bound (:%1)").arg(name), tr.redacted);
        texts.push_back(it->value.toString().toUtf8());
    }
    for (const QByteArray& t : texts)
        values.push_back(t.constData());
    const QByteArray q = (QStringLiteral("EXPLAIN ") + tr.sql).toUtf8();
    PGresult* r = PQexecParams(pg, q.constData(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
    const QString error = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    if (PQresultStatus(r) == PGRES_TUPLES_OK)
        for (int i = 0; i < PQntuples(r); ++i)
            out(QString::fromUtf8(PQgetvalue(r, i, 0)) + QLatin1Char('\n'));
    PQclear(r);
    if (!error.isEmpty())
        throw db::DbError(0, error, tr.redacted);
}

int runOnServer(const QString& address, const QString& sql, const std::vector<db::BoundParam>& params, bool plan)
{
    try {
        auto conn = db::driver::connect({QStringLiteral("SERVER NAME=") + address});
        auto tr = db::postgresql::translateCached(sql);
        if (plan)
            printServerPlan(static_cast<PGconn*>(conn->nativeHandle()), *tr, params);
        else
            runStatement(*conn, tr->kind, sql, params);
    } catch (const db::DbError& e) {
        out(e.message() + QLatin1Char('\n'), stderr);
        return 1;
    }
    return 0;
}

int runSql(const QStringList& args, bool plan)
{
    if (args.size() < 3)
        return usage();
    const QString file = args[1];
    if (file.startsWith(QLatin1Char('-'))) {
        out(QStringLiteral("zuvra-db: %1 expects a database file name, not the option %2\n").arg(args[0], file), stderr);
        return usage();
    }
    const QString sql = args[2];
    std::vector<db::BoundParam> params;
    for (int i = 3; i < args.size(); ++i) {
        if (!args[i].contains(QLatin1Char('='))) {
            out(QStringLiteral("zuvra-db: parameter without '=': %1\n").arg(args[i]), stderr);
            return 2;
        }
        db::BoundParam p = paramOf(args[i]);
        if (p.name.isEmpty()) {
            out(QStringLiteral("zuvra-db: parameter without a name: %1\n").arg(args[i]), stderr);
            return 2;
        }
        // Names bind without regard to case: a second value would be ignored.
        for (const db::BoundParam& q : params)
            if (q.name.compare(p.name, Qt::CaseInsensitive) == 0) {
                out(QStringLiteral("zuvra-db: parameter %1 given twice\n").arg(p.name), stderr);
                return 2;
            }
        params.push_back(std::move(p));
    }
    if (db::postgresql::isServerAddress(file))
        return runOnServer(file, sql, params, plan);
    sqlite3* raw = nullptr;
    const auto cannotOpen = [&](int code) {
        out(QStringLiteral("zuvra-db: cannot open %1: %2\n").arg(file, db::sqlite::openFailure(file, raw, code).cause), stderr);
        sqlite3_close(raw);
        return 1;
    };
    // A missing file, a folder or a link loop is named before SQLite tries it.
    if (const QFileInfo fi(file); !fi.exists() || fi.isDir())
        return cannotOpen(SQLITE_CANTOPEN);
    if (sqlite3_open_v2(file.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return cannotOpen(raw ? sqlite3_extended_errcode(raw) : SQLITE_NOMEM);
    sqlite3_exec(raw, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(raw, 5000);
    // Schemas of the tables in the file ("SCHEMA.TABLE"), so that any file
    // works. The first read of the file: a file that cannot be read fails here.
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(raw, "SELECT name FROM sqlite_master WHERE type IN ('table', 'view') AND instr(name, '.') > 1",
                           -1, &st, nullptr) != SQLITE_OK)
        return cannotOpen(sqlite3_extended_errcode(raw));
    while (sqlite3_step(st) == SQLITE_ROW)
        db::Catalog::instance().addSchema(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).section(QLatin1Char('.'), 0, 0));
    sqlite3_finalize(st);
    int rc = 0;
    try {
        auto conn = db::driver::attach(raw);
        auto tr = db::sqlite::translateCached(sql);
        if (plan)
            printPlan(raw, *tr);
        else
            runStatement(*conn, tr->kind, sql, params);
    } catch (const db::DbError& e) {
        out(e.message() + QLatin1Char('\n'), stderr);
        rc = 1;
    }
    sqlite3_close_v2(raw);
    return rc;
}

int run(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args;
    try {
        args = files::decodeArguments(argc, argv);
    } catch (const std::exception& e) {
        out(QStringLiteral("zuvra-db: %1\n").arg(QString::fromUtf8(e.what())), stderr);
        return 2;
    }
    if (args.isEmpty())
        return usage();
    const auto isHelp = [](const QString& a) { return a == QLatin1String("--help") || a == QLatin1String("-h"); };
    const QString cmd = args[0];
    const bool statement = cmd == QLatin1String("sql") || cmd == QLatin1String("plan");
    // A statement or its parameters may hold "--help": only "sql --help" asks for it.
    if (isHelp(cmd) || (statement && args.size() == 2 && isHelp(args[1]))
        || (!statement && std::any_of(args.begin(), args.end(), isHelp)))
        return usage(stdout);
#ifdef ZUVRA_DB_HOSTDB
    if (cmd == QLatin1String("create") || cmd == QLatin1String("info") || cmd == QLatin1String("upgrade")
        || cmd == QLatin1String("user")) {
        hostdb::registerAll();
        return hostdb::cliMain(args);
    }
#endif
    if (statement) {
#ifdef ZUVRA_DB_HOSTDB
        hostdb::registerAll();
#endif
        return runSql(args, cmd == QLatin1String("plan"));
    }
    out(QStringLiteral("zuvra-db: unknown command \"%1\"\n").arg(cmd), stderr);
    return usage();
}

}  // namespace

int main(int argc, char** argv)
{
    // Whatever the command, its output must have arrived whole.
    return files::finishOutput("zuvra-db", run(argc, argv));
}
