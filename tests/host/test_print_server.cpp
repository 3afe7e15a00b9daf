// zuvra-print on the server: every printout of every demo bulletin comes out
// the same, sheet for sheet, as from a file made with the same options.

#include "host/Run.h"

#include "hostdb/ServerFixture.h"

#include <QProcessEnvironment>

using hostdb::test::rowsOf;
using hostdb::test::ServerDatabase;
using test::runProgram;

namespace {

#ifdef ZUVRA_PRINT_PATH
// Bulletin ids come from the embedded database. Each of the four printouts then runs twice with
// equal options, first on the file and then on the server's address, and the two dumps are
// compared as text.
TEST_F(ServerDatabase, EveryPrintoutOfEveryDemoBulletinIsTheSameFromTheServer)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Lets Qt start without a display, in both runs alike.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QStringList ids =
        rowsOf(*embedded, QStringLiteral("SELECT ID_BOLETIM_ABATE FROM ZUVRA_PEC.BOLETIM_ABATE"));
    // A short list would let the loop pass having compared little or nothing, so the test stops
    // here.
    ASSERT_GE(ids.size(), 3);
    EXPECT_EQ(rowsOf(*onServer, QStringLiteral("SELECT ID_BOLETIM_ABATE FROM ZUVRA_PEC.BOLETIM_ABATE")), ids);
    for (const QString& id : ids) {
        for (const char* printout : {"boletim", "demonstrativo", "boletim-layout", "demonstrativo-layout"}) {
            SCOPED_TRACE(QStringLiteral("%1 of bulletin %2").arg(QLatin1String(printout), id).toStdString());
            const QStringList args = {QLatin1String(printout), QStringLiteral("--id"), id, QStringLiteral("--dump")};
            const auto fromFile = runProgram(QStringLiteral(ZUVRA_PRINT_PATH), QStringList{file} + args, env);
            const auto fromServer =
                runProgram(QStringLiteral(ZUVRA_PRINT_PATH), QStringList{server.address()} + args, env);
            ASSERT_EQ(fromFile.code, 0) << fromFile.err.toStdString();
            ASSERT_EQ(fromServer.code, 0) << fromServer.err.toStdString();
            // Two empty dumps would also be equal, so the file's dump must first show more than 10
            // line ends.
            EXPECT_GT(fromFile.out.count(QLatin1Char('\n')), 10);
            EXPECT_EQ(fromServer.out.toStdString(), fromFile.out.toStdString());
        }
    }
}
#endif

}  // namespace
