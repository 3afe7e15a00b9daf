// Injected failures: a block or a transaction that fails at any statement,
// step or commit leaves nothing of its work, and reports the error given.

#include "platform/db/FaultInjection.h"
#include "test_driver_fixture.h"

using namespace drivertest;

namespace {

const db::DbError kFull(1653, QStringLiteral("ORA-01653: unable to extend table ZUVRA_PEC.BOLETIM_ABATE"));

class DriverFaults : public DriverTest {
protected:
    void TearDown() override { db::fault::disarm(); }
    // Every row of the two tables the block writes, as text.
    QString snapshot()
    {
        QStringList rows;
        for (const char* sql : {"SELECT ID_BOLETIM_ABATE, NUMERO, ANO FROM ZUVRA_PEC.BOLETIM_ABATE ORDER BY 1",
                                "SELECT ID_REL_BOLETIM_ABATE, QUANTIDADE FROM ZUVRA_PEC.REL_BOLETIM_ABATE ORDER BY 1"}) {
            const Result r = query(QString::fromLatin1(sql));
            for (const auto& row : r.rows) {
                QStringList cells;
                for (const auto& v : row)
                    cells << v.toString();
                rows << cells.join(QLatin1Char(','));
            }
        }
        return rows.join(QLatin1Char('\n'));
    }
};

TEST_F(DriverFaults, ABlockFailingAtAnyPointLeavesNothing)
{
    const QString block = QStringLiteral(
        "BEGIN "
        "INSERT INTO ZUVRA_PEC.BOLETIM_ABATE (ID_BOLETIM_ABATE, NUMERO, ANO) VALUES (ZUVRA_PEC.SEQ_BOLETIM_ABATE.NEXTVAL, 1, 2027); "
        "INSERT INTO ZUVRA_PEC.REL_BOLETIM_ABATE (ID_REL_BOLETIM_ABATE, ID_BOLETIM_ABATE, QUANTIDADE) VALUES (50, 10, 1); "
        "UPDATE ZUVRA_PEC.REL_BOLETIM_ABATE SET QUANTIDADE = QUANTIDADE + 1 WHERE ID_BOLETIM_ABATE = 10; "
        "COMMIT; "
        "END;");
    const QString before = snapshot();
    int points = 0;
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        db::fault::failAt(n, kFull);
        QString error;
        try {
            conn->execute(block, {});
        } catch (const db::DbError& e) {
            error = e.message();
        }
        const bool fired = db::fault::fired();
        db::fault::disarm();
        if (!fired) {
            EXPECT_EQ(error, QString());
            points = n - 1;
            break;
        }
        EXPECT_TRUE(error.startsWith(QStringLiteral("ORA-01653"))) << error.toStdString();
        EXPECT_EQ(snapshot(), before);
        EXPECT_FALSE(conn->inTransaction());
        ASSERT_LT(n, 50) << "the block never passed";
    }
    // The statement, four steps with their three statements, and the commit.
    EXPECT_EQ(points, 9);
    EXPECT_NE(snapshot(), before);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZUVRA_PEC.BOLETIM_ABATE WHERE ANO = 2027")).toDouble(), 1);
}

TEST_F(DriverFaults, AFailedCommitLeavesTheTransactionToRollBack)
{
    const QString before = snapshot();
    conn->startTransaction();
    conn->execute(QStringLiteral("DELETE FROM ZUVRA_PEC.REL_BOLETIM_ABATE WHERE ID_BOLETIM_ABATE = 10"), {});
    db::fault::failAt(1, kFull, db::fault::Point::Commit);
    EXPECT_THROW(conn->commit(), db::DbError);
    EXPECT_TRUE(conn->inTransaction());
    conn->rollback();
    EXPECT_EQ(snapshot(), before);
}

}  // namespace
