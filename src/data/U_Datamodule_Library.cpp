/*
 * Owns the module's own database connection and the translators that put Qt's texts in the active
 * language. The constructor loads the settings, hooks the connection's events and installs the
 * translators, but does not itself open the connection. When the connection opens, beforeConnect
 * stops it if settings are missing, and Database1Connect then prepares the session: role, NLS
 * parameters, company. Language changes from the dispatcher go through applyLanguage, which
 * reinstalls both translators in a fixed order.
 */
#include "data/U_Datamodule_Library.h"

#include "platform/format/Format.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QRegularExpression>

#include <memory>

TDataModule_Library* DataModule_Library = nullptr;

bool RelogioDivergente(double servidor, double local)
{
    // Times are in days, so 0.125 is three hours either way. With the server at 12:00, a local
    // 14:30 is accepted and 15:30 is divergent.
    return servidor - 0.125 > local || servidor + 0.125 < local;
}

TDataModule_Library::TDataModule_Library(QObject* owner)
    : QObject(owner), siLangDispatcher_Main(ui::LanguageDispatcher::instance())
{
    setObjectName(QStringLiteral("DataModule_Library"));
    // Loaded before designParams uses it. A failed load does not stop construction; its error is
    // kept for beforeConnect to raise.
    config_ = ModuleConfig::load();
    Database1.setAliasName(QStringLiteral("Data_Base"));
    Database1.setParams(designParams(config_));
    // Without its settings a connection of its own cannot start: say which
    // file and keys are missing rather than the driver's unresolved service.
    Database1.beforeConnect = [this](db::Database&) {
        if (!config_.ok())
            throw db::Error(config_.error);
    };
    Database1.onConnect = [this](db::Database& d) { Database1Connect(d); };
    connect(&siLangDispatcher_Main, &ui::LanguageDispatcher::languageChanged, this,
            &TDataModule_Library::applyLanguage);
    // Must run before applyLanguage, which installs the localizer only if this call has activated
    // it. An unreadable text file makes the constructor throw.
    DataModuleCreate();
    applyLanguage(siLangDispatcher_Main.activeLanguage());
}

TDataModule_Library::~TDataModule_Library()
{
    // The flags hold what installTranslator returned, so just the translators in place are taken
    // out, before the members are destroyed.
    if (qtTranslatorInstalled_)
        QCoreApplication::removeTranslator(&qtTranslator_);
    if (localizerInstalled_)
        QCoreApplication::removeTranslator(&cxLocalizer);
    Database1.close();
}

QStringList TDataModule_Library::designParams(const ModuleConfig& config)
{
    // Settings that are empty are left out of the list instead of being passed as blank values.
    QStringList p;
    // The account settings come only from the configuration file.
    if (!config.serverName.isEmpty())
        p << QStringLiteral("SERVER NAME=") + config.serverName;
    if (!config.userName.isEmpty())
        p << QStringLiteral("USER NAME=") + config.userName;
    p << QStringLiteral("NET PROTOCOL=TNS") << QStringLiteral("OPEN MODE=READ/WRITE")
      << QStringLiteral("SCHEMA CACHE SIZE=8") << QStringLiteral("LANGDRIVER=BLLT1PT0")
      << QStringLiteral("SQLQRYMODE=SERVER") << QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT")
      << QStringLiteral("SCHEMA CACHE TIME=-1") << QStringLiteral("MAX ROWS=-1")
      << QStringLiteral("BATCH COUNT=200") << QStringLiteral("ENABLE SCHEMA CACHE=FALSE")
      << QStringLiteral("SCHEMA CACHE DIR=") << QStringLiteral("ENABLE BCD=FALSE")
      << QStringLiteral("ENABLE INTEGERS=FALSE") << QStringLiteral("LIST SYNONYMS=NONE")
      << QStringLiteral("ROWSET SIZE=20") << QStringLiteral("BLOBS TO CACHE=6144")
      << QStringLiteral("BLOB SIZE=8192");
    if (!config.password.isEmpty())
        p << QStringLiteral("PASSWORD=") + config.password;
    // Read back by Database1Connect as the company a new session starts with.
    p << QStringLiteral("DEFAULT COMPANY=1");
    return p;
}

QString TDataModule_Library::hostExecutableDir()
{
    // applicationDirPath needs an application object. Without one, the path comes from Linux's
    // /proc link, and section drops the last part: "/opt/app/host" becomes "/opt/app".
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}

void TDataModule_Library::DataModuleCreate()
{
    const QString path = hostExecutableDir() + QStringLiteral("/traducaodevexpress.ini");
    if (!QFileInfo::exists(path))
        return;  // built-in texts
    cxLocalizer.loadFromFile(path);  // an unreadable file lets the error out
    // Portuguese holds only until the constructor's applyLanguage call sets the dispatcher's
    // language.
    cxLocalizer.setLanguageIndex(1);
    cxLocalizer.setActive(true);
}

void TDataModule_Library::applyLanguage(int language)
{
    // Qt's own texts (message box buttons...) follow the active language.
    static const char* const names[] = {"qtbase_pt_BR", "qtbase_es", "qtbase_en"};
    // Any language outside 1 to 3 falls back to Portuguese. The array counts from 0 and the
    // localizer from 1: Spanish is language 2, idx 1, "qtbase_es" and localizer index 2.
    const int idx = (language >= 1 && language <= 3) ? language - 1 : 0;
    // Taken out before load replaces its contents, and put back only if load succeeds; otherwise
    // the flag stays false and Qt's texts are left without this translator.
    if (qtTranslatorInstalled_)
        QCoreApplication::removeTranslator(&qtTranslator_);
    qtTranslatorInstalled_ = false;
    if (qtTranslator_.load(QString::fromLatin1(names[idx]),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        qtTranslatorInstalled_ = QCoreApplication::installTranslator(&qtTranslator_);
    // The localizer's file texts win over Qt's: installed last.
    if (localizerInstalled_)
        QCoreApplication::removeTranslator(&cxLocalizer);
    localizerInstalled_ = false;
    // Qt asks the most recently installed translator first, so the localizer is reinstalled even
    // when its own language is unchanged; otherwise the Qt translator just added would come before
    // it.
    if (cxLocalizer.isActive()) {
        cxLocalizer.setLanguageIndex(idx + 1);
        localizerInstalled_ = QCoreApplication::installTranslator(&cxLocalizer);
    }
}

void TDataModule_Library::SetEmpresa(double empresa)
{
    auto q = std::make_unique<db::Query>();
    q->setDatabaseName(QStringLiteral("Data_Base"));
    q->setSqlText(QStringLiteral("BEGIN ZUVRA.PKG_ZUVRA.SET_EMPRESA(:empresa); END;"));
    // The same package call that Database1Connect makes with the default company; here the caller
    // picks the code.
    q->paramByName(QStringLiteral("empresa")).setAsFloat(empresa);
    q->execSQL();
}

// Reading consumes the parameters: the rows are deleted after they are collected, so a second call
// returns only rows written since. A row named "*BDE*LANGDRIVER" with value "X" becomes the line
// "LANGDRIVER=X"; a null value leaves nothing after the equals sign.
QString TDataModule_Library::ParametrosSessao()
{
    auto q = std::make_unique<db::Query>();
    q->setDatabaseName(QStringLiteral("data_base"));
    q->setSqlText(QStringLiteral("select * from zuvra.zuvra_session where name like '*BDE*%' order by n_value"));
    q->open();
    QString text;
    for (q->first(); !q->eof(); q->next()) {
        QString name = q->fieldByName(QStringLiteral("NAME")).asString();
        name.remove(QStringLiteral("*BDE*"), Qt::CaseSensitive);
        const db::Field& value = q->fieldByName(QStringLiteral("C_VALUE"));
        text += name + QLatin1Char('=') + (value.isNull() ? QString() : value.asString()) +
                QStringLiteral("\r\n");
    }
    // The text is complete by now, so the same query object can be closed and reused for the
    // delete.
    q->close();
    q->setSqlText(QStringLiteral("delete zuvra.zuvra_session where name like '*BDE*%'"));
    q->execSQL();
    return text;
}

void TDataModule_Library::Database1Connect(db::Database& database)
{
    // The password goes into the statement's text: accept only the plain
    // word a role password can be, so the setting cannot change the statement.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_$#]+$"));
    // The pattern needs at least one character, so an empty password is refused too.
    if (!plain.match(config_.rolePassword).hasMatch())
        throw db::Error(QStringLiteral("Configuração do módulo inválida em %1: [Database] RolePassword")
                            .arg(config_.path));
    auto q = std::make_unique<db::Query>();
    // Takes the alias from the connection being opened, so the statements below run on that
    // session.
    q->setDatabaseName(database.aliasName());
    // The role comes first so that the calls after it run with the role enabled.
    q->setSqlText(QStringLiteral("SET ROLE ZUVRA_USER IDENTIFIED BY ") + config_.rolePassword);
    q->execSQL();
    q->setSqlText(QStringLiteral("BEGIN ZUVRA.SET_NLS_PARAMETERS; END;"));
    q->execSQL();
    double empresa = 1;
    // Assigned again on failure, so the company is 1 whatever a failed conversion left in the
    // variable.
    if (!fmt::tryStrToFloat(database.paramValue(QStringLiteral("DEFAULT COMPANY")), empresa))
        empresa = 1;
    q->setSqlText(QStringLiteral("BEGIN ZUVRA.PKG_ZUVRA.SET_EMPRESA(:empresa); END;"));
    q->paramByName(QStringLiteral("empresa")).setAsFloat(empresa);
    q->execSQL();
}
