#include "hostdb/Cli.h"

#include "hostdb/Schema.h"
#include "hostdb/ServerSchema.h"
#include "platform/db/postgresql/PgDriver.h"
#include "hostdb/Sql.h"

#include <sqlite3.h>

#include <QDate>
#include <QElapsedTimer>

#include <cstdio>
#include <exception>

namespace hostdb {

namespace {

void out(const QString& s)
{
    std::fputs(qPrintable(s + QLatin1Char('\n')), stdout);
}

int usage()
{
    std::fputs("usage: zuvra-db create DATABASE [--days N] [--seed S] [--end-date dd/mm/yyyy]\n"
               "                      [--head-per-day H] [--role-password P]\n"
               "       zuvra-db info DATABASE\n"
               "DATABASE is a new file or a server address (postgresql://... or host=... dbname=...).\n"
               "The role password of a new file comes from --role-password, else the\n"
               "environment variable ZUVRA_ROLE_PASSWORD, else the demo default.\n",
               stderr);
    return 2;
}

int create(const QStringList& args)
{
    if (args.size() < 2)
        return usage();
    DemoOptions o;
    const QString path = args[1];
    for (int i = 2; i < args.size(); ++i) {
        const QString a = args[i];
        if (i + 1 >= args.size()) {
            std::fprintf(stderr, "zuvra-db: %s needs a value\n", qPrintable(a));
            return 2;
        }
        const QString v = args[++i];
        bool ok = true;
        if (a == QLatin1String("--days"))
            o.days = v.toInt(&ok), ok = ok && o.days >= 0;
        else if (a == QLatin1String("--seed"))
            o.seed = v.toUInt(&ok);
        else if (a == QLatin1String("--end-date"))
            o.endDate = QDate::fromString(v, QStringLiteral("dd/MM/yyyy")), ok = o.endDate.isValid();
        else if (a == QLatin1String("--head-per-day"))
            o.headPerDay = v.toDouble(&ok), ok = ok && o.headPerDay > 0;
        else if (a == QLatin1String("--role-password"))
            o.rolePassword = v;
        else {
            std::fprintf(stderr, "zuvra-db: unknown option %s\n", qPrintable(a));
            return usage();
        }
        if (!ok) {
            std::fprintf(stderr, "zuvra-db: invalid value for %s\n", qPrintable(a));
            return 2;
        }
    }
    QElapsedTimer t;
    t.start();
    if (db::postgresql::isServerAddress(path))
        createOnServer(path, o);
    else
        hostdb::create(path, o);
    out(QStringLiteral("created %1 (schema version %2, %3 days of demo data) in %4 s")
            .arg(db::postgresql::isServerAddress(path) ? db::postgresql::describeAddress(path) : path)
            .arg(kSchemaVersion)
            .arg(o.days)
            .arg(double(t.elapsed()) / 1000.0, 0, 'f', 1));
    return 0;
}

int info(const QStringList& args)
{
    if (args.size() != 2)
        return usage();
    if (db::postgresql::isServerAddress(args[1])) {
        int version = -1;
        const auto tables = serverInfo(args[1], version);
        out(QStringLiteral("%1: schema version %2").arg(db::postgresql::describeAddress(args[1])).arg(version));
        for (const auto& [table, rows] : tables)
            out(QStringLiteral("  %1 %2").arg(table, -48).arg(rows, 10));
        return 0;
    }
    sqlite3* h = hostdb::open(args[1]);
    try {
        out(QStringLiteral("%1: schema version %2").arg(args[1]).arg(schemaVersion(h)));
        QStringList tables;
        {
            sql::Stmt s(h, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name LIKE 'ZUVRA%.%' ORDER BY name"));
            while (s.step())
                tables << s.text(0);
        }
        for (const QString& t : tables) {
            const auto n = sql::scalarReal(h, QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(t));
            out(QStringLiteral("  %1 %2").arg(t, -48).arg(qint64(n.value_or(0)), 10));
        }
    } catch (...) {
        sqlite3_close(h);
        throw;
    }
    sqlite3_close(h);
    return 0;
}

}  // namespace

int cliMain(const QStringList& args)
{
    if (args.isEmpty())
        return usage();
    try {
        if (args[0] == QLatin1String("create"))
            return create(args);
        if (args[0] == QLatin1String("info"))
            return info(args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zuvra-db: %s\n", e.what());
        return 1;
    }
    return usage();
}

}  // namespace hostdb
