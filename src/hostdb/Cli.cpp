/*
 * Runs the zuvra-db commands: cliMain takes the first word of the arguments and hands the whole
 * list to the matching handler. A handler first checks its arguments and refuses bad ones before
 * it touches a database, then uses isServerAddress to choose between the server routines and the
 * file routines. Results go to standard output through out(), complaints to stderr. The exit code
 * is 0 for success, 2 for arguments that were refused and 1 for an exception, which the handlers
 * let rise to cliMain.
 */
#include "hostdb/Cli.h"

#include "hostdb/Schema.h"
#include "hostdb/ServerRights.h"
#include "hostdb/ServerSchema.h"
#include "platform/db/postgresql/PgDriver.h"
#include "hostdb/Sql.h"
#include "platform/files/AtomicFile.h"

#include <sqlite3.h>

#include <QDate>
#include <QElapsedTimer>

#include <cstdio>
#include <exception>

namespace hostdb {

const char* const kUsage =
    "usage: zuvra-db create DATABASE [--days N] [--seed S] [--end-date dd/mm/yyyy]\n"
    "                      [--head-per-day H] [--role-password P]\n"
    "       zuvra-db info DATABASE\n"
    "       zuvra-db upgrade DATABASE\n"
    "       zuvra-db user add ADDRESS LOGIN [--company C ...] [--name NAME]\n"
    "                      [--read-only] [--no-insert] [--no-update] [--no-delete]\n"
    "DATABASE is a file or a server address (postgresql://... or host=... dbname=...).\n"
    "create builds a file under a temporary name and puts it in place when\n"
    "complete; an existing database is never replaced. --days 0 to 36600,\n"
    "--head-per-day up to 100000. The role password of a new file comes from\n"
    "--role-password, else the environment variable ZUVRA_ROLE_PASSWORD, else\n"
    "the demo default. upgrade brings a server database made by an earlier\n"
    "build up to date (functions, session table, indexes, rights); a file needs\n"
    "none. create and upgrade of a server database run as its owner.\n"
    "user add gives a clerk of a server database a login (lower case, no\n"
    "password: set it with psql's \\password), its user row in upper case,\n"
    "its rights on the bulletins (all unless refused) and the companies named.\n";

namespace {

void out(const QString& s)
{
    files::writeOut((s + QLatin1Char('\n')).toUtf8());  // checked at the tool's exit
}

// Largest demo the generator is asked for: a century of days, and a
// hundred thousand head a day over all companies.
constexpr int kMaxDays = 36600;
// A double because it bounds headPerDay, which may be fractional; the lower bound, above zero, is
// tested where the option is read.
constexpr double kMaxHeadPerDay = 100000;

// Returns the exit code so that a handler can refuse with a single "return usage()". Asked-for
// help takes another path in cliMain: standard output and code 0.
int usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

// The file name argument of a command; an option in its place is refused.
bool fileArgument(const QStringList& args, int i, QString& path)
{
    // value() gives an empty string when the index is past the end, so a missing name and a blank
    // one are refused alike. args[0] below exists because cliMain turns away an empty list.
    path = args.value(i);
    if (path.trimmed().isEmpty() || path.startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr, "zuvra-db: %s expects a database file name%s\n", qPrintable(args[0]),
                     path.isEmpty() ? "" : qPrintable(QStringLiteral(", not the option ") + path));
        return false;
    }
    return true;
}

// Reads options as name and value pairs from index 2 on, fills a DemoOptions and builds the
// database only after the whole list has passed.
int create(const QStringList& args)
{
    QString path;
    if (!fileArgument(args, 1, path))
        return usage();
    DemoOptions o;
    QStringList seen;
    for (int i = 2; i < args.size(); ++i) {
        const QString a = args[i];
        // Only option names are recorded, not their values, so a value may equal an option's name
        // without counting as a repeat.
        if (seen.contains(a)) {
            std::fprintf(stderr, "zuvra-db: %s given twice\n", qPrintable(a));
            return 2;
        }
        seen << a;
        if (i + 1 >= args.size()) {
            std::fprintf(stderr, "zuvra-db: %s needs a value\n", qPrintable(a));
            return 2;
        }
        const QString v = args[++i];
        bool ok = true;
        // The comma runs the conversion first, then the range check. Keeping "ok &&" matters:
        // toInt gives 0 for "abc", which is within 0 to 36600 and would otherwise pass as zero
        // days. 40000 converts but fails the range, so the command ends with code 2.
        if (a == QLatin1String("--days"))
            o.days = v.toInt(&ok), ok = ok && o.days >= 0 && o.days <= kMaxDays;
        else if (a == QLatin1String("--seed"))
            o.seed = v.toUInt(&ok);
        else if (a == QLatin1String("--end-date"))
            o.endDate = QDate::fromString(v, QStringLiteral("dd/MM/yyyy")), ok = o.endDate.isValid();
        else if (a == QLatin1String("--head-per-day"))
            // inf and nan fail the range check too.
            o.headPerDay = v.toDouble(&ok), ok = ok && o.headPerDay > 0 && o.headPerDay <= kMaxHeadPerDay;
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
    // The file branch needs the qualified name: a plain create() would find the function being
    // defined here, which takes the argument list.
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
    QString path;
    if (args.size() != 2 || !fileArgument(args, 1, path))
        return usage();
    if (db::postgresql::isServerAddress(args[1])) {
        // Filled by serverInfo, so that call has to come before the line that prints the version.
        int version = -1;
        const auto tables = serverInfo(args[1], version);
        out(QStringLiteral("%1: schema version %2").arg(db::postgresql::describeAddress(args[1])).arg(version));
        for (const auto& [table, rows] : tables)
            out(QStringLiteral("  %1 %2").arg(table, -48).arg(rows, 10));
        return 0;
    }
    // The handle is a raw pointer: the normal path closes it at the end, and the catch block
    // closes it before passing the exception on.
    sqlite3* h = hostdb::open(args[1]);
    try {
        out(QStringLiteral("%1: schema version %2").arg(args[1]).arg(schemaVersion(h)));
        QStringList tables;
        {
            // The pattern takes names such as ZUVRA.USUARIO and ZUVRA_PEC.ACERTO and leaves out
            // ORA_SEQUENCES. The inner block ends the statement early, because sqlite3_close
            // refuses a connection that still has unfinalized statements.
            sql::Stmt s(h, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name LIKE 'ZUVRA%.%' ORDER BY name"));
            while (s.step())
                tables << s.text(0);
        }
        for (const QString& t : tables) {
            // A table name cannot be a bound parameter, so it is put into the text; the quotes are
            // needed because the dot is part of the name.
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

// Takes exactly one argument after the command.
int upgrade(const QStringList& args)
{
    QString path;
    if (args.size() != 2 || !fileArgument(args, 1, path))
        return usage();
    if (db::postgresql::isServerAddress(path)) {
        upgradeOnServer(path);
        out(QStringLiteral("%1: up to date (schema version %2)").arg(db::postgresql::describeAddress(path)).arg(kSchemaVersion));
        return 0;
    }
    // The file's routines are the program's own: opening it checks its version.
    sqlite3_close(hostdb::open(path));
    out(QStringLiteral("%1: up to date (schema version %2)").arg(path).arg(kSchemaVersion));
    return 0;
}

int user(const QStringList& args)
{
    // The size test comes first and guards the indexes after it. A file name is refused here,
    // since logins belong to a server.
    if (args.size() < 4 || args[1] != QLatin1String("add") || !db::postgresql::isServerAddress(args[2])) {
        std::fputs("zuvra-db: user add expects a server address and a login\n", stderr);
        return usage();
    }
    ServerUser u;
    u.login = args[3];
    for (int i = 4; i < args.size(); ++i) {
        const QString a = args[i];
        // The flags are set and not cleared again, so --read-only and the single refusals may be
        // mixed in any order.
        if (a == QLatin1String("--read-only"))
            u.noInsert = u.noUpdate = u.noDelete = true;
        else if (a == QLatin1String("--no-insert"))
            u.noInsert = true;
        else if (a == QLatin1String("--no-update"))
            u.noUpdate = true;
        else if (a == QLatin1String("--no-delete"))
            u.noDelete = true;
        else if ((a == QLatin1String("--company") || a == QLatin1String("--name")) && i + 1 < args.size()) {
            // --company may be repeated, each one adding a code to the list, while a later --name
            // replaces an earlier one.
            const QString v = args[++i];
            if (a == QLatin1String("--name")) {
                u.nome = v;
                continue;
            }
            bool ok = false;
            const double c = v.toDouble(&ok);
            if (!ok || c <= 0 || c != double(qint64(c))) {
                std::fprintf(stderr, "zuvra-db: invalid value for --company: %s\n", qPrintable(v));
                return 2;
            }
            u.empresas << c;
        } else {
            std::fprintf(stderr, "zuvra-db: unknown option or missing value: %s\n", qPrintable(a));
            return usage();
        }
    }
    addServerUser(args[2], u);
    QStringList companies;
    // Fifteen digits keep a long code whole: the default of six would print 1234567 as
    // 1.23457e+06.
    for (double c : u.empresas)
        companies << QString::number(c, 'g', 15);
    // The four values go into one arg() call, which replaces them in a single pass, so a percent
    // sign in a login is not taken for a marker. The login fills both places of %3.
    out(QStringLiteral("%1: user %2, login %3%4; set its password with psql's \\password %3")
            .arg(db::postgresql::describeAddress(args[2]), u.login.toUpper(), u.login.toLower(),
                 companies.isEmpty() ? QString() : QStringLiteral(", companies ") + companies.join(QLatin1String(", "))));
    return 0;
}

}  // namespace

int cliMain(const QStringList& args)
{
    if (args.isEmpty())
        return usage();
    // Looked for anywhere in the list and before any command runs, so "create x.db --help" creates
    // nothing.
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        files::writeOut(kUsage);
        return 0;
    }
    try {
        if (args[0] == QLatin1String("create"))
            return create(args);
        if (args[0] == QLatin1String("info"))
            return info(args);
        if (args[0] == QLatin1String("upgrade"))
            return upgrade(args);
        if (args[0] == QLatin1String("user"))
            return user(args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zuvra-db: %s\n", e.what());
        return 1;
    }
    // Reached when the first word matches no command.
    return usage();
}

}  // namespace hostdb
