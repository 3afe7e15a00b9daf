// zuvra-host: a small host application for the bulletin module. It opens the
// embedded host database (creating a demo one when the file does not exist),
// sets up the session (user, current company, parameters for the module),
// loads the module library and calls its exports.

#include "HostWindow.h"
#include "ModuleLoader.h"
#include "hostdb/Packages.h"
#include "hostdb/Schema.h"
#include "hostdb/ServerRights.h"
#include "platform/db/postgresql/PgDriver.h"
#include "platform/files/AtomicFile.h"

#include <sqlite3.h>

#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QMessageBox>

#include <cstdio>

namespace {

int fail(const QString& text, bool gui)
{
    std::fprintf(stderr, "zuvra-host: %s\n", qPrintable(text));
    if (gui)
        QMessageBox::critical(nullptr, QStringLiteral("zuvra-host"), text);
    return 1;
}

// Every option of the host; filled from the command line.
struct Options {
    QCommandLineOption db{QStringLiteral("db"),
                          QStringLiteral("Database file (created with demo data when missing), or a server address "
                                         "(postgresql://... or host=... dbname=...)."),
                          QStringLiteral("FILE"), QStringLiteral("demo.db")};
    QCommandLineOption user{QStringLiteral("user"),
                            QStringLiteral("User of the session on a database file (on a server the login is the user)."), QStringLiteral("USER"),
                            QStringLiteral("ADMIN")};
    QCommandLineOption company{QStringLiteral("company"), QStringLiteral("Company made current."),
                               QStringLiteral("CODE"), QStringLiteral("1")};
    QCommandLineOption language{QStringLiteral("language"),
                                QStringLiteral("Interface language: 1 Portuguese, 2 Spanish, 3 English."),
                                QStringLiteral("N"), QStringLiteral("1")};
    QCommandLineOption library{QStringLiteral("library"), QStringLiteral("Path of the module library."),
                               QStringLiteral("FILE"), QStringLiteral(BA_DEFAULT_LIBRARY)};
    QCommandLineOption days{QStringLiteral("demo-days"),
                            QStringLiteral("Days of demo data when the database is created."), QStringLiteral("N"),
                            QStringLiteral("60")};
    QCommandLineOption automate{
        QStringLiteral("automate"),
        QStringLiteral("Runs STEPS, a comma-separated list, once the window shows, for scripted checks; no "
                       "message box waits for a user then. Steps: modal (opens the bulletin screen modally and "
                       "leaves it with its exit key, Esc or Alt+F4, as a user would; a message box that comes up "
                       "is answered with Esc), modeless (opens it modeless), close (closes every window of the module that is "
                       "open), quit (ends the host as the menu's &Sair does). Example: modal,modeless,close,quit"),
        QStringLiteral("STEPS")};

    void addTo(QCommandLineParser& parser)
    {
        parser.setApplicationDescription(QStringLiteral(
            "Host application of the bulletin module: opens the embedded database (a demo one is created "
            "when FILE does not exist), writes the session parameters and loads the module."));
        parser.addHelpOption();
        parser.addOptions({db, user, company, language, library, days, automate});
    }
};

bool asksForHelp(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--")
            break;
        if (a == "-h" || a == "--help" || a == "-?" || a == "--help-all")
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        files::decodeArguments(argc, argv);
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()), false);
    }
    if (asksForHelp(argc, argv)) {
        // The help needs no display: a core application object prints it and exits.
        QCoreApplication core(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("zuvra-host"));
        QCommandLineParser parser;
        Options options;
        options.addTo(parser);
        parser.process(core);
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zuvra-host"));

    QCommandLineParser parser;
    Options opt;
    opt.addTo(parser);
    parser.process(app);

    // Each option once (a second --db would be the one used, silently), and
    // no stray words: a mistyped option must not run on another database.
    for (const QCommandLineOption* o : {&opt.db, &opt.user, &opt.company, &opt.language, &opt.library, &opt.days,
                                        &opt.automate})
        if (parser.values(*o).size() > 1)
            return fail(QStringLiteral("--%1 given more than once").arg(o->names().constFirst()), false);
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument '%1' (options start with --; see --help)")
                        .arg(parser.positionalArguments().constFirst()),
                    false);

    HostSession session;
    // A server address is kept as given (shown without anything but host,
    // port, database and user); anything else is a database file.
    const bool onServer = db::postgresql::isServerAddress(parser.value(opt.db));
    session.databasePath = onServer ? db::postgresql::describeAddress(parser.value(opt.db))
                                    : QFileInfo(parser.value(opt.db)).absoluteFilePath();
    session.user = parser.value(opt.user).trimmed().toUpper();
    // On a server the login is the user, authenticated by the server.
    if (onServer && parser.isSet(opt.user))
        return fail(QStringLiteral("--user vale só para um arquivo: no servidor o usuário é o login do endereço "
                                   "(user=...)"),
                    false);
    session.libraryPath = parser.value(opt.library);
    if (session.user.isEmpty())
        return fail(QStringLiteral("--user must name a user"), false);
    bool ok = false;
    // A company code is a whole number: nan, inf or 1e308 would reach the
    // session as a code no company has.
    const qlonglong company = parser.value(opt.company).trimmed().toLongLong(&ok);
    if (!ok || company < 1 || company > 999999999)
        return fail(QStringLiteral("--company must be a whole number from 1 to 999999999, not '%1'")
                        .arg(parser.value(opt.company)),
                    false);
    session.company = double(company);
    session.language = parser.value(opt.language).toInt(&ok);
    if (!ok || session.language < 1 || session.language > 3)
        return fail(QStringLiteral("--language must be 1, 2 or 3"), false);
    const int days = parser.value(opt.days).toInt(&ok);
    if (!ok || days < 0)
        return fail(QStringLiteral("--demo-days must be a number >= 0"), false);
    QStringList steps;
    if (parser.isSet(opt.automate)) {
        steps = parser.value(opt.automate).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (QString& step : steps) {
            step = step.trimmed();
            if (!HostWindow::isScriptStep(step))
                return fail(QStringLiteral("--automate: unknown step '%1' (modal, modeless, close, quit)").arg(step),
                            false);
        }
    }
    const bool boxes = !parser.isSet(opt.automate);  // a scripted run never waits for a user

    // The host's session: a connection of its own on the server, or the
    // embedded file's handle. The module attaches to its native handle.
    std::unique_ptr<db::Connection> server;
    sqlite3* file = nullptr;
    void* handle = nullptr;
    auto close = [&] {
        server.reset();
        if (file)
            sqlite3_close_v2(file);
        file = nullptr;
    };
    try {
        std::unique_ptr<db::Connection> conn;
        if (onServer) {
            hostdb::registerAll();
            server = db::driver::connect({QStringLiteral("SERVER NAME=") + parser.value(opt.db)});
            handle = server->nativeHandle();
            conn = db::driver::attach(handle);
        } else {
            if (!QFileInfo::exists(session.databasePath)) {
                std::fprintf(stderr, "zuvra-host: creating demo database %s (%d days)\n",
                             qPrintable(session.databasePath), days);
                hostdb::DemoOptions options;
                options.days = days;
                try {
                    hostdb::create(session.databasePath, options);
                } catch (const std::exception&) {
                    // Another host created it meanwhile: use that one.
                    if (!QFileInfo::exists(session.databasePath))
                        throw;
                }
            }
            file = hostdb::open(session.databasePath);
            handle = file;
            conn = db::driver::attach(handle);
        }
        if (onServer)
            session.user = hostdb::serverSessionUser(*conn);
        hostdb::setSessionUser(*conn, session.user);
        hostdb::setCurrentCompany(*conn, session.company);
        hostdb::writeSessionParameters(*conn, {{QStringLiteral("LANGUAGE"), QString::number(session.language)},
                                               {QStringLiteral("DEFAULT COMPANY"), QString::number(session.company)}});
    } catch (const std::exception& e) {
        close();
        return fail(QString::fromLocal8Bit(e.what()), boxes);
    }
    std::fprintf(stderr, "zuvra-host: session user %s, company %g, language %d\n", qPrintable(session.user),
                 session.company, session.language);

    int rc = 0;
    {
        ModuleLoader module;
        // An exception of the module is read, and destroyed, while its code is
        // still loaded: only then may the library go.
        QString error;
        try {
            module.load(session.libraryPath);
            module.dbSync(handle);
        } catch (const std::exception& e) {
            error = QString::fromLocal8Bit(e.what());
        } catch (...) {
            error = QStringLiteral("DBSync failed with an unknown error");
        }
        if (!error.isNull()) {
            module.unload();
            close();
            return fail(error, boxes);
        }
        HostWindow window(session, module);
        window.show();
        if (!steps.isEmpty())
            window.runScript(steps);
        rc = app.exec();
        module.unload();  // LibExit, then dlclose
    }
    close();
    return rc;
}
