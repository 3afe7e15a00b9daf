// zuvra-host run as a user runs it: a process of its own, on a database of its
// own, ending by itself.

#include "host/Run.h"

#include <QTemporaryDir>

#include <gmock/gmock.h>

using test::HostRun;
using test::runProgram;

namespace {

HostRun runHost(const QStringList& args, QProcessEnvironment env, int timeoutMs = 180000)
{
    return runProgram(QStringLiteral(ZUVRA_HOST_PATH), args, env, timeoutMs);
}

class Host : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("BOLETIMABATE_CONFIG"), dir.filePath(QStringLiteral("absent.ini")));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("boletimabate.lifecycle.debug=true"));
    }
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
        const std::string where = std::string(c.steps) + "\n" + r.err.toStdString();
        EXPECT_EQ(r.status, QProcess::NormalExit) << where;
        EXPECT_EQ(r.code, 0) << where;
        qsizetype at = 0;
        for (const QString& line : c.logged) {
            const qsizetype found = r.err.indexOf(line, at);
            EXPECT_GE(found, 0) << "missing or out of order: " << line.toStdString() << "\n" << where;
            if (found >= 0)
                at = found + line.size();
        }
    }
}

TEST_F(Host, FailedDBSyncIsReportedWithTheModulesMessage)
{
    const HostRun r = runHost(hostArgs(QStringLiteral("quit"), QStringLiteral(FAILING_MODULE_PATH)), env);
    EXPECT_EQ(r.status, QProcess::NormalExit) << r.err.toStdString();
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    EXPECT_THAT(r.err.toStdString(), ::testing::HasSubstr("sessão recusada pelo módulo de ensaio"));
}

TEST_F(Host, ModuleWithoutAnExportIsNamedAndRefused)
{
    const HostRun r = runHost(hostArgs(QStringLiteral("quit"), QStringLiteral(MISSING_EXPORT_MODULE_PATH)), env);
    EXPECT_EQ(r.status, QProcess::NormalExit) << r.err.toStdString();
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    EXPECT_THAT(r.err.toStdString(), ::testing::HasSubstr("export Ex_F_BoletimAbate missing"));
}

TEST_F(Host, CommandLineErrorsAndHelp)
{
    // The help is printed without any display.
    QProcessEnvironment bare = env;
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        bare.remove(QString::fromLatin1(name));
    const HostRun help = runHost({QStringLiteral("--help")}, bare, 60000);
    EXPECT_EQ(help.status, QProcess::NormalExit) << help.err.toStdString();
    EXPECT_EQ(help.code, 0) << help.err.toStdString();
    for (const char* option : {"--db", "--library", "--language", "--automate", "modal,modeless,close,quit"})
        EXPECT_THAT(help.out.toStdString(), ::testing::HasSubstr(option));

    const HostRun step = runHost(hostArgs(QStringLiteral("modal,dance")), env, 60000);
    EXPECT_EQ(step.code, 1);
    EXPECT_THAT(step.err.toStdString(), ::testing::HasSubstr("unknown step 'dance'"));
}

}  // namespace

#ifdef ZUVRA_PRINT_PATH
namespace {

// zuvra-print as scripts and archiving run it: the status tells whether the
// printout was written, the message names what was not found.
TEST(ZuvraPrint, PrintsKnownBulletinsAndRefusesUnknownOnesWithAMessage)
{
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
    ASSERT_EQ(host.code, 0) << host.err.toStdString();

    struct Caso {
        QStringList args;
        int code;
        const char* saida;  // in stdout (code 0) or stderr
    };
    const Caso casos[] = {
        {{QStringLiteral("boletim-layout"), QStringLiteral("--id"), QStringLiteral("1"), QStringLiteral("--dump")},
         0, "page 1 215.90x355.60"},
        {{QStringLiteral("boletim"), QStringLiteral("--id"), QStringLiteral("1"), QStringLiteral("--dump")}, 0, ""},
        {{QStringLiteral("boletim-layout"), QStringLiteral("--id"), QStringLiteral("999"), QStringLiteral("--dump")},
         1, "999"},
        {{QStringLiteral("nenhum"), QStringLiteral("--id"), QStringLiteral("1"), QStringLiteral("--dump")}, 1,
         "unknown printout"},
        {{QStringLiteral("boletim"), QStringLiteral("--id"), QStringLiteral("1")}, 2, "no output"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const HostRun r = runProgram(QStringLiteral(ZUVRA_PRINT_PATH), QStringList{db} + c.args, env);
        EXPECT_EQ(r.status, QProcess::NormalExit);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        const QString& onde = c.code == 0 ? r.out : r.err;
        EXPECT_TRUE(onde.contains(QString::fromUtf8(c.saida))) << onde.toStdString();
        if (c.code == 0)
            EXPECT_FALSE(r.out.trimmed().isEmpty());
    }
}

}  // namespace
#endif
