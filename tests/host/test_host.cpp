// zuvra-host run as a user runs it: a process of its own, on a database of its
// own, ending by itself.

#include "host/Run.h"

#include "hostdb/Schema.h"
#include "hostdb/ServerSchema.h"
#include "platform/db/Driver.h"
#include "platform/db/test_server.h"

#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gmock/gmock.h>

using test::HostRun;
using test::runProgram;

namespace {

// Runs the host built with these tests and waits up to timeoutMs. A host that hangs is killed by
// runProgram, which shows as CrashExit, so the NormalExit checks in the tests catch a hang as well
// as a crash. Tests that expect an early refusal or just the help pass 60000 instead of the three
// minutes.
HostRun runHost(const QStringList& args, QProcessEnvironment env, int timeoutMs = 180000)
{
    return runProgram(QStringLiteral(ZUVRA_HOST_PATH), args, env, timeoutMs);
}

// Gives each test a temporary folder and an environment of its own, so no database or output
// carries over to the next test. The site.db named by hostArgs is not created here: the host has
// to make it, and some tests check that it did not.
class Host : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test builds paths on an
        // invalid folder.
        ASSERT_TRUE(dir.isValid());
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Nothing creates absent.ini, so the variable names a missing file and replaces any value
        // inherited from the developer's own environment.
        env.insert(QStringLiteral("BOLETIMABATE_CONFIG"), dir.filePath(QStringLiteral("absent.ini")));
        // Turns on the debug lines of the lifecycle category; the tests look for them in stderr to
        // see which module calls were made and in what order.
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("boletimabate.lifecycle.debug=true"));
    }
    // The order matters to callers: the database is at index 1, where the server test puts a
    // server address instead. Further options are appended at the end, after a command line that
    // is complete by itself.
    QStringList hostArgs(const QString& steps, const QString& library = QStringLiteral(BA_MODULE_PATH)) const
    {
        return {QStringLiteral("--db"), dir.filePath(QStringLiteral("site.db")), QStringLiteral("--demo-days"),
                QStringLiteral("2"), QStringLiteral("--library"), library, QStringLiteral("--automate"), steps};
    }
    QTemporaryDir dir;
    QProcessEnvironment env;
};

// The host ends with status 0 whatever the user did with the bulletin screen:
// nothing of the unloaded module may be left in the host's application object.
TEST_F(Host, QuitsCleanlyAfterTheBulletinScreen)
{
    struct Case {
        const char* steps;
        QStringList logged;  // lifecycle lines expected, in this order
    };
    const Case cases[] = {
        {"quit", {QStringLiteral("DBSync"), QStringLiteral("dxFinalize")}},
        {"modal,modeless,close,quit",
         {QStringLiteral("DBSync"), QStringLiteral("Ex_F_BoletimAbate modal"), QStringLiteral("Ex_F_BoletimAbate modeless"),
          QStringLiteral("dxFinalize")}},
        // A modeless screen still open at quit is destroyed by the unload.
        {"modeless,modal,quit",
         {QStringLiteral("DBSync"), QStringLiteral("Ex_F_BoletimAbate modeless"), QStringLiteral("Ex_F_BoletimAbate modal"),
          QStringLiteral("dxFinalize")}},
    };
    for (const Case& c : cases) {
        const HostRun r = runHost(hostArgs(QString::fromLatin1(c.steps)), env);
        // Each message carries the steps and the host's whole stderr, since the three cases share
        // the same expectations and a bare status would not tell which one failed.
        const std::string where = std::string(c.steps) + "\n" + r.err.toStdString();
        EXPECT_EQ(r.status, QProcess::NormalExit) << where;
        EXPECT_EQ(r.code, 0) << where;
        qsizetype at = 0;
        for (const QString& line : c.logged) {
            // The search starts behind the previous match, which is what checks the order. If
            // dxFinalize were logged only before "Ex_F_BoletimAbate modal", the search for it from
            // the end of that line would give -1 and fail. A missing line leaves the position
            // where it was, so the lines after it are still looked for.
            const qsizetype found = r.err.indexOf(line, at);
            EXPECT_GE(found, 0) << "missing or out of order: " << line.toStdString() << "\n" << where;
            if (found >= 0)
                at = found + line.size();
        }
    }
}

// The refusal must be an ordinary exit with status 1, not a crash from an exception type that the
// module defines. The accented text matches because runProgram decodes stderr from the local
// encoding and toStdString turns it into UTF-8.
TEST_F(Host, FailedDBSyncIsReportedWithTheModulesMessage)
{
    const HostRun r = runHost(hostArgs(QStringLiteral("quit"), QStringLiteral(FAILING_MODULE_PATH)), env);
    EXPECT_EQ(r.status, QProcess::NormalExit) << r.err.toStdString();
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    EXPECT_THAT(r.err.toStdString(), ::testing::HasSubstr("sessão recusada pelo módulo de ensaio"));
}

// The module used here has DBSync and LibExit, so only the screen's export can be the reason for
// the refusal, and the message has to name it.
TEST_F(Host, ModuleWithoutAnExportIsNamedAndRefused)
{
    const HostRun r = runHost(hostArgs(QStringLiteral("quit"), QStringLiteral(MISSING_EXPORT_MODULE_PATH)), env);
    EXPECT_EQ(r.status, QProcess::NormalExit) << r.err.toStdString();
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    EXPECT_THAT(r.err.toStdString(), ::testing::HasSubstr("export Ex_F_BoletimAbate missing"));
}

// A broken module library (cut short by a failed copy, its exports data
// instead of functions, not a library at all) is refused with a message and
// status 1, before the loader maps it: never a crash.
TEST_F(Host, BrokenModuleLibraryIsRefusedWithAMessage)
{
    QFile whole(QStringLiteral(BA_MODULE_PATH));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    // The real module is read whole so that its first half can serve as the truncated library: it
    // still begins like a valid one, unlike text.so, and needs a different message.
    const QByteArray bytes = whole.readAll();
    const QString cut = dir.filePath(QStringLiteral("cut.so"));
    const QString text = dir.filePath(QStringLiteral("text.so"));
    for (const auto& [file, content] : {std::pair{cut, bytes.left(bytes.size() / 2)}, std::pair{text, QByteArray("not a library\n")}}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file object goes out of scope at the end of each pass, which flushes and closes it
        // before any host is started on it.
        f.write(content);
    }
    struct Case {
        QString library;
        const char* message;
    };
    const Case cases[] = {
        {cut, "the file is cut short"},
        {QStringLiteral(DATA_EXPORT_MODULE_PATH), "is not a function (it is data)"},
        {text, "not a shared library"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library.toStdString());
        const HostRun r = runHost(hostArgs(QStringLiteral("quit"), c.library), env);
        EXPECT_EQ(r.status, QProcess::NormalExit) << r.err.toStdString();
        EXPECT_EQ(r.code, 1) << r.err.toStdString();
        EXPECT_THAT(r.err.toStdString(), ::testing::HasSubstr(c.message));
        // The message must also give the path, so that a user with several copies knows which
        // library was refused.
        EXPECT_THAT(r.err.toStdString(), ::testing::HasSubstr(c.library.toStdString()));
    }
}

// The host opens a server address as a clerk's login: the module attaches to
// the host's session there and runs its screens as that user; the session's
// parameters stay private to it. The login names the user: --user is refused
// there. zuvra-print prints a bulletin of the clerk's company and finds none
// of another.
TEST_F(Host, OpensAServerAddressAsAClerksLogin)
{
    drivertest::ServerDatabase server;
    // Without a usable server the test is skipped, unless BA_TEST_PG is set to something: then a
    // server is expected, and failing to make the database is a failure rather than a silent skip.
    if (!server.make()) {
        if (qEnvironmentVariableIsEmpty("BA_TEST_PG"))
            GTEST_SKIP() << server.why();
        FAIL() << server.why();
    }
    hostdb::DemoOptions o;
    o.days = 2;
    // The database is created through the plain address; the clerk's login is added only
    // afterwards, for the runs that are under test.
    hostdb::createOnServer(server.address(), o);
    const QString clerk = server.address() + QStringLiteral(" user=fiscal");
    QStringList args = hostArgs(QStringLiteral("modal,modeless,close,quit"));
    // Replaces the file path after --db; the remaining arguments stay as for a local file.
    args[1] = clerk;
    const HostRun r = runHost(args, env);
    EXPECT_EQ(r.status, QProcess::NormalExit);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_THAT(r.err.toStdString(), ::testing::HasSubstr("DBSync"));
    // The comma ends the name, so a longer user name that merely starts with FISCAL would not
    // match.
    EXPECT_THAT(r.err.toStdString(), ::testing::HasSubstr("session user FISCAL,"));

    // The same command line has just succeeded, so the added --user is the only cause for status
    // 1.
    const HostRun named = runHost(args + QStringList{QStringLiteral("--user"), QStringLiteral("ADMIN")}, env);
    EXPECT_EQ(named.code, 1) << named.err.toStdString();
    EXPECT_THAT(named.err.toStdString(), ::testing::HasSubstr("--user vale só para um arquivo"));

    auto c = db::driver::connect({QStringLiteral("SERVER NAME=") + clerk});
    c->execute(QStringLiteral("INSERT INTO ZUVRA.ZUVRA_SESSION (NAME, C_VALUE, N_VALUE) VALUES ('*BDE*LANGUAGE', '2', 1)"), {});
    auto other = db::driver::connect({QStringLiteral("SERVER NAME=") + clerk});
    // Both connections use the same login, so only the session separates them. The next check
    // reads the row back through the connection that wrote it; without it, an insert that stored
    // nothing would also leave this result empty.
    EXPECT_FALSE(other->open(QStringLiteral("SELECT NAME FROM ZUVRA.ZUVRA_SESSION"), {})->next());
    EXPECT_TRUE(c->open(QStringLiteral("SELECT NAME FROM ZUVRA.ZUVRA_SESSION"), {})->next());

#ifdef ZUVRA_PRINT_PATH
    // One bulletin of company 1 (granted to FISCAL) and one of company 3 (not).
    auto owner = db::driver::connect({QStringLiteral("SERVER NAME=") + server.address()});
    // Looks up the lowest bulletin id of a company through the owner's connection, because the
    // clerk is not meant to see company 3. MIN without matching rows still returns one row holding
    // NULL, so next() alone proves nothing; the validity test turns that case into an empty
    // string.
    auto idOf = [&](int empresa) {
        auto b = owner->open(QStringLiteral("SELECT MIN(ID_BOLETIM_ABATE) FROM ZUVRA_PEC.BOLETIM_ABATE WHERE CODIGO_EMPRESA = %1")
                                 .arg(empresa),
                             {});
        return b->next() && b->value(0).isValid() ? QString::number(b->value(0).toDouble()) : QString();
    };
    const QString granted = idOf(1), other3 = idOf(3);
    // An empty id has to stop the test here: HasSubstr of an empty string matches any text, so the
    // check on the hidden bulletin's message would lose its meaning.
    ASSERT_FALSE(granted.isEmpty());
    ASSERT_FALSE(other3.isEmpty());
    for (const char* printout : {"boletim", "boletim-layout", "demonstrativo-layout"}) {
        SCOPED_TRACE(printout);
        const HostRun p = runProgram(QStringLiteral(ZUVRA_PRINT_PATH),
                                     {clerk, QString::fromLatin1(printout), QStringLiteral("--id"), granted, QStringLiteral("--dump")}, env);
        EXPECT_EQ(p.code, 0) << p.err.toStdString();
        EXPECT_FALSE(p.out.isEmpty());
    }
    const HostRun hidden = runProgram(QStringLiteral(ZUVRA_PRINT_PATH),
                                      {clerk, QStringLiteral("boletim"), QStringLiteral("--id"), other3, QStringLiteral("--dump")}, env);
    EXPECT_EQ(hidden.code, 1) << hidden.err.toStdString();
    // A bulletin of a company not granted to the clerk is reported by its id, in the same way as
    // one that does not exist.
    EXPECT_THAT(hidden.err.toStdString(), ::testing::HasSubstr(other3.toStdString()));
#endif
}

TEST_F(Host, CommandLineErrorsAndHelp)
{
    // The help is printed without any display.
    QProcessEnvironment bare = env;
    // Only the copy loses these variables; env keeps the offscreen platform for the refused
    // command lines below. With all three gone, a host that started its display before handling
    // --help would have no platform set for it.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        bare.remove(QString::fromLatin1(name));
    const HostRun help = runHost({QStringLiteral("--help")}, bare, 60000);
    EXPECT_EQ(help.status, QProcess::NormalExit) << help.err.toStdString();
    EXPECT_EQ(help.code, 0) << help.err.toStdString();
    for (const char* option : {"--db", "--library", "--language", "--automate", "modal,modeless,close,quit"})
        EXPECT_THAT(help.out.toStdString(), ::testing::HasSubstr(option));

    // Given as a second --db in one of the cases, and checked at the end to be still absent.
    const QString other = dir.filePath(QStringLiteral("other.db"));
    struct Case {
        QStringList args;
        const char* message;
    };
    // Apart from the unknown step, each case appends its error to a command line that is otherwise
    // valid, so the message can come from nothing else. "nan" and "1e308" are both readable as
    // floating point numbers, yet neither is a usable whole number: the first has no value and the
    // second is far beyond 64 bits.
    const Case cases[] = {
        {hostArgs(QStringLiteral("modal,dance")), "unknown step 'dance'"},
        {hostArgs(QStringLiteral("quit")) + QStringList{QStringLiteral("--db"), other}, "--db given more than once"},
        {hostArgs(QStringLiteral("quit")) + QStringList{QStringLiteral("--company"), QStringLiteral("nan")}, "--company must be a whole number"},
        {hostArgs(QStringLiteral("quit")) + QStringList{QStringLiteral("--company"), QStringLiteral("1e308")}, "--company must be a whole number"},
        {hostArgs(QStringLiteral("quit")) + QStringList{QStringLiteral("--user"), QStringLiteral("")}, "--user must name a user"},
        {hostArgs(QStringLiteral("quit")) + QStringList{QStringLiteral("demo")}, "unexpected argument 'demo'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const HostRun r = runHost(c.args, env, 60000);
        EXPECT_EQ(r.status, QProcess::NormalExit);
        EXPECT_EQ(r.code, 1) << r.err.toStdString();
        EXPECT_THAT(r.err.toStdString(), ::testing::HasSubstr(c.message));
    }
    EXPECT_FALSE(QFileInfo::exists(other)) << "no database was created for a refused command line";
    // site.db is the path of the first --db in all the cases. Its absence shows that the arguments
    // are checked in full before the first run creates a database.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("site.db"))));
}

// The first run creates its database, but never over a journal that a
// deleted database of that name left: it says what to do instead.
TEST_F(Host, FirstRunRefusesALeftoverJournal)
{
    const QString db = dir.filePath(QStringLiteral("site.db"));
    // SQLite keeps its write-ahead log beside the database under the same name plus "-wal". A new
    // site.db would therefore find this file as its own log, although it belongs to another
    // database.
    QFile wal(db + QStringLiteral("-wal"));
    ASSERT_TRUE(wal.open(QIODevice::WriteOnly));
    wal.write("pages of the deleted database");
    // Closing writes the content out, so the host finds a log that is not empty.
    wal.close();
    const HostRun r = runHost(hostArgs(QStringLiteral("quit")), env, 60000);
    EXPECT_EQ(r.status, QProcess::NormalExit);
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    EXPECT_THAT(r.err.toStdString(), ::testing::HasSubstr("site.db-wal"));
    EXPECT_THAT(r.err.toStdString(), ::testing::HasSubstr("apague esses arquivos"));
    // The refusal has to come before anything is created; otherwise a second run would find a
    // site.db and no longer be a first run.
    EXPECT_FALSE(QFileInfo::exists(db));
}

}  // namespace

#ifdef ZUVRA_PRINT_PATH
namespace {

// zuvra-print as scripts and archiving run it: the status tells whether the
// printout was written, the message names what was not found.
TEST(ZuvraPrint, PrintsKnownBulletinsAndRefusesUnknownOnesWithAMessage)
{
    // This test does not use the Host fixture, so it prepares its own folder and environment.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString db = dir.filePath(QStringLiteral("site.db"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The host builds the demo database and quits.
    const HostRun host = runHost({QStringLiteral("--db"), db, QStringLiteral("--demo-days"), QStringLiteral("2"),
                                  QStringLiteral("--library"), QStringLiteral(BA_MODULE_PATH),
                                  QStringLiteral("--automate"), QStringLiteral("quit")},
                                 env);
    // Fatal, because everything below reads the database this run leaves behind.
    ASSERT_EQ(host.code, 0) << host.err.toStdString();

    // The bulletin's own number, year, day and company, at their places on
    // the pre-printed form.
    QString numero, ano, dia, mes, anoDia, empresa;
    {
        // The expected values are read with plain SQL instead of through the print program, so an
        // error there cannot hide in both sides of the comparison.
        sqlite3* h = hostdb::open(db);
        sqlite3_stmt* st = nullptr;
        // DATA counts days from 30/12/1899, while SQLite's strftime takes a number as a Julian
        // day; adding 2415018.5 converts one into the other. A DATA of 2 becomes 2415020.5, which
        // is 01/01/1900. The number is padded to three digits, so 7 is expected in print as 007.
        ASSERT_EQ(sqlite3_prepare_v2(h,
                                     "SELECT printf('%03d', B.NUMERO), CAST(B.ANO AS INTEGER), "
                                     "strftime('%d', B.DATA + 2415018.5), strftime('%m', B.DATA + 2415018.5), "
                                     "strftime('%Y', B.DATA + 2415018.5), E.RAZAO_SOCIAL "
                                     "FROM \"ZUVRA_PEC.BOLETIM_ABATE\" B JOIN \"ZUVRA_FIS.EMPRESA\" E "
                                     "ON E.CODIGO_EMPRESA = B.CODIGO_EMPRESA WHERE B.ID_BOLETIM_ABATE = 1",
                                     -1, &st, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        // The pointers follow the order of the selected columns, so a column added or moved in the
        // statement needs the same change here.
        QString* campos[] = {&numero, &ano, &dia, &mes, &anoDia, &empresa};
        for (int i = 0; i < 6; ++i)
            *campos[i] = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
        // The texts belong to the statement and were copied into the strings above. It must be
        // finalized before the close, since sqlite3_close refuses a connection that still has an
        // open statement.
        sqlite3_finalize(st);
        sqlite3_close(h);
    }
    // The lines are matched as one block, so they must follow each other in the dump with nothing
    // between them. All values go into a single arg call, which replaces the markers in one pass:
    // a company name containing "%1" would stay as it is. The name is expected in capitals,
    // whatever its case in the table.
    const QString formulario = QStringLiteral("003 070 L padrao @070 \"%1\"\n003 073 L padrao @073 \"A\"\n"
                                              "003 075 L padrao @075 \"%2\"\n007 008 L padrao @008 \"%3\"")
                                   .arg(numero, ano, empresa.toUpper());
    // Day, month and year are three separate fields on one row of the form, so each is expected at
    // its own column.
    const QString data = QStringLiteral("015 067 L padrao @067 \"%1\"\n015 071 L padrao @071 \"%2\"\n"
                                        "015 074 L padrao @074 \"%3\"")
                             .arg(dia, mes, anoDia);

    struct Caso {
        QStringList args;
        int code;
        QString saida;  // in stdout (code 0) or stderr
    };
    // The two successful "boletim" cases run the same command, because the number block and the
    // date block are apart in the dump and each is looked for by itself. Status 1 stands for an
    // unknown bulletin or printout, while leaving out --dump, so that no output is asked for,
    // gives 2.
    const Caso casos[] = {
        {{QStringLiteral("boletim-layout"), QStringLiteral("--id"), QStringLiteral("1"), QStringLiteral("--dump")},
         0, QStringLiteral("page 1 215.90x355.60")},
        {{QStringLiteral("boletim"), QStringLiteral("--id"), QStringLiteral("1"), QStringLiteral("--dump")}, 0, formulario},
        {{QStringLiteral("boletim"), QStringLiteral("--id"), QStringLiteral("1"), QStringLiteral("--dump")}, 0, data},
        {{QStringLiteral("boletim-layout"), QStringLiteral("--id"), QStringLiteral("999"), QStringLiteral("--dump")},
         1, QStringLiteral("999")},
        {{QStringLiteral("nenhum"), QStringLiteral("--id"), QStringLiteral("1"), QStringLiteral("--dump")}, 1,
         QStringLiteral("unknown printout")},
        {{QStringLiteral("boletim"), QStringLiteral("--id"), QStringLiteral("1")}, 2, QStringLiteral("no output")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const HostRun r = runProgram(QStringLiteral(ZUVRA_PRINT_PATH), QStringList{db} + c.args, env);
        EXPECT_EQ(r.status, QProcess::NormalExit);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        // A printout goes to stdout and a complaint to stderr, so looking in just the expected
        // stream also checks that the text went to the right one.
        const QString& onde = c.code == 0 ? r.out : r.err;
        EXPECT_TRUE(onde.contains(c.saida)) << c.saida.toStdString() << "\nnot in\n" << onde.toStdString();
    }
}

}  // namespace
#endif
