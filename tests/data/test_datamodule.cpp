// The data module: session parameter hand-over, standalone connection from
// the module's configuration file, localizer and Qt's own translations.

#include "data/Rotinas.h"
#include "data/TestDb.h"
#include "data/U_Datamodule_Library.h"
#include "platform/db/FaultInjection.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Replaces any earlier content, and the file is closed on return, so a module created next reads
// the whole text. A failed open ends only this helper and not the test that called it, though the
// test is still marked as failed.
void writeFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// Gives each test its own host database and a configuration path that leads nowhere. Modules are
// created inside the tests, so they are gone before the database member is destroyed.
class DataModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        testApp();
        // Points at a file that is not there, so a configuration set in the environment of the
        // machine cannot reach the module. Tests that want one set the variable again before they
        // create the module.
        qputenv("BOLETIMABATE_CONFIG", QFile::encodeName(db.dir() + QStringLiteral("/absent.ini")));
    }
    void TearDown() override { qunsetenv("BOLETIMABATE_CONFIG"); }
    // The order goes to N_VALUE, which decides the sequence of the hand-over. An invalid QVariant
    // is stored as NULL. Name and value are placed in the statement as they are, so they must not
    // contain a single quote.
    void addSession(const QString& name, const QVariant& value, double order)
    {
        db.exec(QStringLiteral("INSERT INTO ZUVRA.ZUVRA_SESSION(\"NAME\",\"C_VALUE\",\"N_VALUE\") VALUES ('%1', %2, %3)")
                    .arg(name, value.isValid() ? QLatin1Char('\'') + value.toString() + QLatin1Char('\'')
                                               : QStringLiteral("NULL"))
                    .arg(order));
    }
    TestDb db;
};

TEST_F(DataModule, DesignTimeParametersWithoutConfigurationCarryNoAccount)
{
    TDataModule_Library dm;
    EXPECT_EQ(dm.Database1.aliasName(), QStringLiteral("Data_Base"));
    // The lookup by alias ignores case and gives back the module's own object, not a copy.
    EXPECT_EQ(db::Database::find(QStringLiteral("data_base")), &dm.Database1);
    EXPECT_EQ(dm.Database1.paramValue(QStringLiteral("SQLPASSTHRU MODE")), QStringLiteral("SHARED AUTOCOMMIT"));
    EXPECT_EQ(dm.Database1.paramValue(QStringLiteral("BLOB SIZE")), QStringLiteral("8192"));
    EXPECT_EQ(dm.Database1.paramValue(QStringLiteral("DEFAULT COMPANY")), QStringLiteral("1"));
    EXPECT_FALSE(dm.Database1.hasParam(QStringLiteral("SERVER NAME")));
    EXPECT_FALSE(dm.Database1.hasParam(QStringLiteral("PASSWORD")));
    EXPECT_FALSE(dm.config().ok());
}

TEST_F(DataModule, HandOverReadsMarkedRowsInOrderAndDeletesThem)
{
    // The rows go in out of sequence on purpose: LANGUAGE has order 1 and must come out before
    // DEFAULT COMPANY with order 2. The last two rows do not begin with the mark in capitals, so
    // they are not parameters and must survive.
    addSession(QStringLiteral("*BDE*DEFAULT COMPANY"), QStringLiteral("5"), 2);
    addSession(QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("2"), 1);
    addSession(QStringLiteral("*BDE*A*BDE*B"), QStringLiteral("x"), 3);
    addSession(QStringLiteral("*BDE*VAZIO"), QVariant(), 4);
    addSession(QStringLiteral("X*BDE*Y"), QStringLiteral("fica"), 0);
    addSession(QStringLiteral("*bde*MINUSCULO"), QStringLiteral("fica"), 0);
    TDataModule_Library dm;
    dm.Database1.attach(db.handle());
    // The mark is removed wherever it occurs, not just at the start, so "*BDE*A*BDE*B" gives "AB".
    // A NULL value still gives a line, with nothing after the equals sign.
    EXPECT_EQ(dm.ParametrosSessao(),
              QStringLiteral("LANGUAGE=2\r\nDEFAULT COMPANY=5\r\nAB=x\r\nVAZIO=\r\n"));
    EXPECT_EQ(db.column(QStringLiteral("SELECT \"NAME\" FROM ZUVRA.ZUVRA_SESSION ORDER BY \"NAME\"")),
              QStringList({QStringLiteral("*bde*MINUSCULO"), QStringLiteral("X*BDE*Y")}));
    EXPECT_EQ(dm.ParametrosSessao(), QString()) << "nothing left to hand over";
}

// The hand-over with a failure at each database point in turn: the host's
// write leaves the rows the session held or all the new ones, never some;
// the module's read-and-delete leaves every row or hands them all over; the
// failure reaches the caller once, and the same call then does the work.
TEST_F(DataModule, HandOverUnderAFailureAtEachPoint)
{
    TESTDB_FILE_ONLY("faults injected at the embedded driver's points");
    // The code is checked when the error is caught, which shows that the injected failure arrived
    // and not some other one.
    const db::DbError cheio(1653, QStringLiteral("ORA-01653: unable to extend table ZUVRA.ZUVRA_SESSION"));
    const auto linhas = [&] {
        return db.column(QStringLiteral("SELECT \"NAME\"||'='||\"C_VALUE\" FROM ZUVRA.ZUVRA_SESSION ORDER BY \"N_VALUE\""));
    };
    // One old row against three new ones: a write stopped halfway would leave a set that matches
    // neither list.
    const QList<QPair<QString, QString>> antigos{{QStringLiteral("LANGUAGE"), QStringLiteral("1")}};
    const QList<QPair<QString, QString>> novos{{QStringLiteral("LANGUAGE"), QStringLiteral("2")},
                                               {QStringLiteral("DEFAULT COMPANY"), QStringLiteral("3")},
                                               {QStringLiteral("EXTRA"), QStringLiteral("x")}};
    // The same parameters in their two forms: marked rows in the table here, and below the text
    // the module returns, without the mark and with CRLF line ends.
    const QStringList gravados{QStringLiteral("*BDE*LANGUAGE=2"), QStringLiteral("*BDE*DEFAULT COMPANY=3"),
                               QStringLiteral("*BDE*EXTRA=x")};
    const QString lidos = QStringLiteral("LANGUAGE=2\r\nDEFAULT COMPANY=3\r\nEXTRA=x\r\n");
    TDataModule_Library dm;
    dm.Database1.attach(db.handle());

    // n = 1, 2, ... until a run passes untouched; returns the points of the call.
    const auto emCadaPonto = [&](const std::function<void()>& prepara, const std::function<void()>& chamada,
                                 const std::function<void()>& depoisDaFalha, const std::function<void()>& feito) {
        // Run n fails at the nth database point. A call with 3 points fails for n = 1, 2 and 3,
        // passes untouched at n = 4 and returns 3. The limit of 100 ends the loop if the call
        // never gets through.
        for (int n = 1; n <= 100; ++n) {
            SCOPED_TRACE(n);
            // Runs before the fault is armed, so its own database work is not counted among the
            // points of the call.
            prepara();
            db::fault::failAt(n, cheio);
            int erros = 0;
            try {
                chamada();
            } catch (const db::DbError& e) {
                ++erros;
                EXPECT_EQ(e.code(), 1653) << e.message().toStdString();
            }
            // Disarmed before the checks, because they query the same database and a fault still
            // waiting would strike them instead.
            const bool falhou = db::fault::fired();
            db::fault::disarm();
            // Fails if the fault was swallowed on its way to the caller, and also if an error came
            // without a fault.
            EXPECT_EQ(erros, falhou ? 1 : 0);
            // A transaction left open would take in the retry below, and the rows seen by the
            // checks would not be final.
            EXPECT_FALSE(db.conn().inTransaction());
            if (!falhou) {
                feito();
                return n - 1;
            }
            // The state left by the failure has to be checked before the retry, which changes it.
            depoisDaFalha();
            chamada();  // the same call again does the work
            feito();
        }
        ADD_FAILURE() << "the call never passed";
        return 0;
    };

    // The host writes its parameters over those the session held.
    const int escrita = emCadaPonto([&] { hostdb::writeSessionParameters(db.conn(), antigos); },
                                    [&] { hostdb::writeSessionParameters(db.conn(), novos); },
                                    [&] { EXPECT_EQ(linhas(), QStringList{QStringLiteral("*BDE*LANGUAGE=1")}); },
                                    [&] { EXPECT_EQ(linhas(), gravados); });
    // Makes sure the loop really had several places to fail: with fewer than three points the
    // all-or-nothing check would prove little.
    EXPECT_GT(escrita, 2);

    // The module reads them and deletes them.
    QString lido;
    // A failed read must leave all three marked rows, since rows deleted without being returned
    // would be lost to both sides. After the retry the text is complete and the table empty.
    const int leitura = emCadaPonto([&] { hostdb::writeSessionParameters(db.conn(), novos); },
                                    [&] { lido = dm.ParametrosSessao(); },
                                    [&] { EXPECT_EQ(linhas(), gravados); },
                                    [&] {
                                        EXPECT_EQ(lido, lidos);
                                        EXPECT_EQ(linhas(), QStringList());
                                    });
    EXPECT_GT(leitura, 1);
}

TEST_F(DataModule, HandOverErrorPropagatesAndKeepsRows)
{
    addSession(QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("2"), 1);
    // Renaming the table makes the module's read fail while the row stays within reach under the
    // new name, where it is counted afterwards.
    db.renameTable(QStringLiteral("ZUVRA.ZUVRA_SESSION"), QStringLiteral("ZUVRA.ZUVRA_SESSION_X"));
    TDataModule_Library dm;
    dm.Database1.attach(db.handle());
    EXPECT_THROW(dm.ParametrosSessao(), db::DbError);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM ZUVRA.ZUVRA_SESSION_X")), QStringLiteral("1"));
}

// Here the module is not attached to the host's handle: it gets a configuration file and opens a
// connection of its own to the same test database.
class StandaloneConnection : public DataModule {
protected:
    // Call it before creating the module, which has its configuration by the time its constructor
    // returns. The server name is the test database's own path or address, and the fixture's
    // TearDown clears the variable.
    void writeConfig(const QString& rolePassword)
    {
        const QString path = db.dir() + QStringLiteral("/boletimabate.ini");
        writeFile(path, QStringLiteral("[Database]\nServerName=%1\nUserName=ZUVRA\nPassword=segredo\nRolePassword=%2\n")
                            .arg(db.path(), rolePassword)
                            .toUtf8());
        qputenv("BOLETIMABATE_CONFIG", QFile::encodeName(path));
    }
};

TEST_F(StandaloneConnection, RoleNlsAndDefaultCompanyRunOnTheFirstQuery)
{
    // Both companies have to exist, so that getting 3 in one block and 1 in the other comes from
    // the parameter and not from a lack of choice.
    db.addCompany(1, QStringLiteral("UM"));
    db.addCompany(3, QStringLiteral("TRES"));
    writeConfig(QString::fromLatin1(hostdb::kDemoRolePassword));
    {
        TDataModule_Library dm;
        ASSERT_TRUE(dm.config().ok()) << dm.config().error.toStdString();
        EXPECT_EQ(dm.Database1.paramValue(QStringLiteral("SERVER NAME")), db.path());
        QStringList params = dm.Database1.params();
        params.replaceInStrings(QStringLiteral("DEFAULT COMPANY=1"), QStringLiteral("DEFAULT COMPANY=3"));
        // Changed before the first query, because the default company is applied when that query
        // opens the connection.
        dm.Database1.setParams(params);
        EXPECT_EQ(EmpresaAtual().toLongLong(), 3);
    }
    {
        // Without DEFAULT COMPANY (or with a text that is no number) company 1 is made current.
        for (const QString& value : {QString(), QStringLiteral("abc")}) {
            // A new module for each value, since a connection already open would keep the company
            // it was given.
            TDataModule_Library dm;
            QStringList params;
            for (const QString& p : dm.Database1.params())
                if (!p.startsWith(QStringLiteral("DEFAULT COMPANY")))
                    params << p;
            // A null string means the key is left out altogether, while "abc" puts it in with a
            // text that is no number. Both must end at company 1.
            if (!value.isNull())
                params << QStringLiteral("DEFAULT COMPANY=") + value;
            dm.Database1.setParams(params);
            EXPECT_EQ(EmpresaAtual().toLongLong(), 1) << value.toStdString();
        }
    }
}

TEST_F(StandaloneConnection, WrongRolePasswordPropagatesToTheQuery)
{
    // On the server the login's membership of the role, which the server
    // checks, stands for the role's password (ServerRights tests it).
    TESTDB_FILE_ONLY("the role's password is checked on the embedded file only");
    writeConfig(QStringLiteral("ERRADA123"));
    TDataModule_Library dm;
    try {
        EmpresaAtual();
        FAIL() << "no error";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.code(), 1979) << e.message().toStdString();
        // The password must not be repeated in an error text, which may be shown or logged.
        EXPECT_FALSE(e.message().contains(QStringLiteral("ERRADA123")));
    }
}

TEST_F(StandaloneConnection, MissingOrIncompleteConfigurationNamesWhatIsMissing)
{
    // The first query needing a connection of its own reports the file and
    // the keys, not the driver's unresolved service name.
    struct Case {
        const char* file;      // nullptr: no file at all
        const char* contents;
        std::vector<const char*> named;
    };
    // The case without a file has to come first: it relies on the path set in SetUp, and the later
    // cases change the variable without putting it back.
    const Case cases[] = {
        {nullptr, "", {"absent.ini", "[Database]", "ServerName", "UserName", "Password", "RolePassword"}},
        {"partial.ini", "[Database]\nServerName=/tmp/x.db\nUserName=ZUVRA\n",
         {"partial.ini", "[Database] Password", "[Database] RolePassword"}},
        {"empty.ini", "", {"empty.ini", "ServerName", "UserName", "Password", "RolePassword"}},
    };
    for (const Case& c : cases) {
        if (c.file) {
            const QString path = db.dir() + QLatin1Char('/') + QLatin1String(c.file);
            writeFile(path, c.contents);
            qputenv("BOLETIMABATE_CONFIG", QFile::encodeName(path));
        }
        TDataModule_Library dm;
        EXPECT_FALSE(dm.config().ok());
        try {
            EmpresaAtual();
            ADD_FAILURE() << "no error for " << (c.file ? c.file : "absent.ini");
        } catch (const db::Error& e) {
            const std::string m = e.message().toStdString();
            // Every missing key must be named, so that one message is enough to complete the file.
            // The partial case expects just the two keys it lacks.
            for (const char* part : c.named)
                EXPECT_THAT(m, ::testing::HasSubstr(part));
            EXPECT_THAT(m, ::testing::Not(::testing::HasSubstr("ORA-12154")));
        }
        // The check comes before any connection is opened, so the failed query leaves none behind.
        EXPECT_FALSE(dm.Database1.connected());
    }
    // A role password that is no plain word never reaches the statement.
    const QString path = db.dir() + QStringLiteral("/partial.ini");
    qputenv("BOLETIMABATE_CONFIG", QFile::encodeName(path));
    // Overwrites the partial file from the loop. All four keys are present this time, so the error
    // can only come from the content and not from a missing key.
    writeFile(path, QStringLiteral("[Database]\nServerName=%1\nUserName=Z\nPassword=p\nRolePassword=\"X; DROP\"\n")
                        .arg(db.path()).toUtf8());
    TDataModule_Library dm2;
    EXPECT_THROW(EmpresaAtual(), db::Error);
}

TEST(Localizer, FileTextsOfTheActiveLanguage)
{
    testApp();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("traducaodevexpress.ini"));
    // Portuguese is language 1 with two texts and Spanish is language 2 with one. The section with
    // an unknown name must be skipped and not counted under either.
    writeFile(path, "; comment\n[Portuguese]\nQPlatformTheme|&Yes=&Sim senhor\nQDateTimeEdit|Today=Hoje\n"
                    "[Spanish]\nQPlatformTheme|&Yes=&Si claro\n[Unknown]\nQPlatformTheme|&Yes=ignored\n");
    Localizer l;
    l.loadFromFile(path);
    EXPECT_EQ(l.entryCount(1), 2);
    EXPECT_EQ(l.entryCount(2), 1);
    EXPECT_EQ(l.translate("QPlatformTheme", "&Yes"), QString()) << "inactive";
    l.setActive(true);
    EXPECT_EQ(l.translate("QPlatformTheme", "&Yes"), QStringLiteral("&Sim senhor"));
    l.setLanguageIndex(2);
    EXPECT_EQ(l.translate("QPlatformTheme", "&Yes"), QStringLiteral("&Si claro"));
    // A text missing in the active language gives an empty string and does not fall back to the
    // Portuguese one.
    EXPECT_EQ(l.translate("QDateTimeEdit", "Today"), QString());
    EXPECT_THROW(l.loadFromFile(dir.filePath(QStringLiteral("missing.ini"))), std::runtime_error);
}

TEST_F(DataModule, StandardButtonsFollowTheActiveLanguage)
{
    TDataModule_Library dm;
    // Functions rather than stored strings, so that each check asks the application again after
    // the language has changed.
    auto yes = [] { return QCoreApplication::translate("QPlatformTheme", "&Yes"); };
    auto no = [] { return QCoreApplication::translate("QPlatformTheme", "&No"); };
    dm.siLangDispatcher_Main.setActiveLanguage(1);
    EXPECT_EQ(yes(), QStringLiteral("&Sim"));
    EXPECT_EQ(no(), QStringLiteral("&Não"));
    dm.siLangDispatcher_Main.setActiveLanguage(2);
    EXPECT_EQ(yes(), QStringLiteral("&Sí"));
    dm.siLangDispatcher_Main.setActiveLanguage(3);
    EXPECT_EQ(yes(), QStringLiteral("&Yes"));
    dm.siLangDispatcher_Main.setActiveLanguage(1);
}

TEST_F(DataModule, LocalizerFileNextToTheExecutableWinsOverQt)
{
    const QString path = TDataModule_Library::hostExecutableDir() + QStringLiteral("/traducaodevexpress.ini");
    // The folder is the executable's own and not a temporary one. The test stops here if a file is
    // already there, because it would otherwise overwrite it and then delete it.
    ASSERT_FALSE(QFile::exists(path));
    writeFile(path, "[Portuguese]\nQPlatformTheme|&Yes=&Sim!\n");
    {
        TDataModule_Library dm;
        dm.siLangDispatcher_Main.setActiveLanguage(1);
        EXPECT_TRUE(dm.cxLocalizer.isActive());
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Sim!"));
        // The file has no entry for this text, so the built-in translation still answers: the file
        // wins text by text, not as a whole.
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&No"), QStringLiteral("&Não"));
    }
    // Removed before the second module is created, which must find no file, and so that modules of
    // later tests do not pick up its texts.
    QFile::remove(path);
    TDataModule_Library dm;
    EXPECT_FALSE(dm.cxLocalizer.isActive()) << "no file, built-in texts";
}

}  // namespace
