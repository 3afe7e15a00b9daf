// zuvra-host: a small host application for the bulletin module. It opens the
// embedded host database (creating a demo one when the file does not exist),
// sets up the session (user, current company, parameters for the module),
// loads the module library and calls its exports.

#include "HostWindow.h"
#include "ModuleLoader.h"
#include "hostdb/Packages.h"
#include "hostdb/Schema.h"

#include <sqlite3.h>

#include <QApplication>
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

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zuvra-host"));
    QApplication::setApplicationDisplayName(QStringLiteral("Zuvra ERP"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Host application of the bulletin module: opens the embedded database (a demo one is created "
        "when FILE does not exist), writes the session parameters and loads the module."));
    parser.addHelpOption();
    QCommandLineOption dbOpt(QStringLiteral("db"), QStringLiteral("Database file (created with demo data when missing)."),
                             QStringLiteral("FILE"), QStringLiteral("demo.db"));
    QCommandLineOption userOpt(QStringLiteral("user"), QStringLiteral("User of the session."), QStringLiteral("USER"),
                               QStringLiteral("ADMIN"));
    QCommandLineOption companyOpt(QStringLiteral("company"), QStringLiteral("Company made current."),
                                  QStringLiteral("CODE"), QStringLiteral("1"));
    QCommandLineOption languageOpt(QStringLiteral("language"),
                                   QStringLiteral("Interface language: 1 Portuguese, 2 Spanish, 3 English."),
                                   QStringLiteral("N"), QStringLiteral("1"));
    QCommandLineOption libraryOpt(QStringLiteral("library"), QStringLiteral("Path of the module library."),
                                  QStringLiteral("FILE"), QStringLiteral(BA_DEFAULT_LIBRARY));
    QCommandLineOption daysOpt(QStringLiteral("demo-days"),
                               QStringLiteral("Days of demo data when the database is created."), QStringLiteral("N"),
                               QStringLiteral("60"));
    parser.addOptions({dbOpt, userOpt, companyOpt, languageOpt, libraryOpt, daysOpt});
    parser.process(app);

    HostSession session;
    session.databasePath = QFileInfo(parser.value(dbOpt)).absoluteFilePath();
    session.user = parser.value(userOpt).trimmed().toUpper();
    session.libraryPath = parser.value(libraryOpt);
    bool ok = false;
    session.company = parser.value(companyOpt).toDouble(&ok);
    if (!ok)
        return fail(QStringLiteral("--company must be a number"), false);
    session.language = parser.value(languageOpt).toInt(&ok);
    if (!ok || session.language < 1 || session.language > 3)
        return fail(QStringLiteral("--language must be 1, 2 or 3"), false);
    const int days = parser.value(daysOpt).toInt(&ok);
    if (!ok || days < 0)
        return fail(QStringLiteral("--demo-days must be a number >= 0"), false);

    sqlite3* handle = nullptr;
    try {
        if (!QFileInfo::exists(session.databasePath)) {
            std::fprintf(stderr, "zuvra-host: creating demo database %s (%d days)\n",
                         qPrintable(session.databasePath), days);
            hostdb::DemoOptions options;
            options.days = days;
            hostdb::create(session.databasePath, options);
        }
        handle = hostdb::open(session.databasePath);
        hostdb::setSessionUser(handle, session.user);
        hostdb::setCurrentCompany(handle, session.company);
        hostdb::writeSessionParameters(handle, {{QStringLiteral("LANGUAGE"), QString::number(session.language)},
                                                {QStringLiteral("DEFAULT COMPANY"), QString::number(session.company)}});
    } catch (const std::exception& e) {
        if (handle)
            sqlite3_close_v2(handle);
        return fail(QString::fromLocal8Bit(e.what()), true);
    }
    std::fprintf(stderr, "zuvra-host: session user %s, company %g, language %d\n", qPrintable(session.user),
                 session.company, session.language);

    int rc = 0;
    {
        ModuleLoader module;
        try {
            module.load(session.libraryPath);
            module.dbSync(handle);
        } catch (const std::exception& e) {
            module.unload();
            sqlite3_close_v2(handle);
            return fail(QString::fromLocal8Bit(e.what()), true);
        }
        HostWindow window(session, module);
        window.show();
        rc = app.exec();
        module.unload();  // LibExit, then dlclose
    }
    sqlite3_close_v2(handle);
    return rc;
}
