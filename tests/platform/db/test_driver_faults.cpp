// Injected failures: a block or a transaction that fails at any statement,
// step or commit leaves nothing of its work, and reports the error given.

#include "platform/db/FaultInjection.h"
#include "test_driver_fixture.h"

#include <optional>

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
    // Every point of the block, then its points of each kind alone: each
    // kind is on the block's path (its statement, the steps, the commit),
    // and a failure at any of them fails the whole block.
    const struct {
        const char* name;
        std::optional<db::fault::Point> only;
    } kinds[] = {{"any point", std::nullopt},
                 {"statement", db::fault::Point::Statement},
                 {"block step", db::fault::Point::BlockStep},
                 {"commit", db::fault::Point::Commit}};
    int ofEachKind = 0, ofAnyKind = 0;
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        int points = 0;
        for (int n = 1;; ++n) {
            SCOPED_TRACE(n);
            db::fault::failAt(n, kFull, kind.only);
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
        EXPECT_GE(points, 1) << "no point of this kind on the block's path";
        (kind.only ? ofEachKind : ofAnyKind) += points;
        // The run that passed wrote the block: undo it for the next kind.
        EXPECT_NE(snapshot(), before);
        conn->execute(QStringLiteral("DELETE FROM ZUVRA_PEC.BOLETIM_ABATE WHERE ANO = 2027"), {});
        conn->execute(QStringLiteral("DELETE FROM ZUVRA_PEC.REL_BOLETIM_ABATE WHERE ID_REL_BOLETIM_ABATE = 50"), {});
        conn->execute(QStringLiteral("UPDATE ZUVRA_PEC.REL_BOLETIM_ABATE SET QUANTIDADE = QUANTIDADE - 1 "
                                     "WHERE ID_BOLETIM_ABATE = 10"), {});
        ASSERT_EQ(snapshot(), before);
    }
    EXPECT_EQ(ofEachKind, ofAnyKind) << "a point of no kind";
    conn->execute(block, {});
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
