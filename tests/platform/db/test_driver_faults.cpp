// Injected failures, on both targets: a block or a transaction that fails at
// any statement, step or commit leaves nothing of its work, and reports the
// error given; a rollback that fails is tried again.

#include "platform/db/FaultInjection.h"
#include "test_targets_fixture.h"

#include <cerrno>
#include <optional>

using namespace targettest;

namespace {

const db::DbError kFull(1653, QStringLiteral("ORA-01653: unable to extend table ZUVRA_PEC.BOLETIM_ABATE"));
const db::DbError kLost(3113, QStringLiteral("ORA-03113: end-of-file on communication channel"));

class DriverFaults : public TargetTest {
protected:
    void TearDown() override
    {
        db::fault::disarm();
        TargetTest::TearDown();
    }
    db::Value scalar(const QString& sql) { return query(sql).rows.at(0).at(0); }
    // Every row of the two tables the block writes, as text.
    QString snapshot()
    {
        QStringList rows;
        for (const char* sql : {"SELECT ID_BOLETIM_ABATE, NUMERO, ANO FROM ZUVRA_PEC.BOLETIM_ABATE ORDER BY 1",
                                "SELECT ID_REL_BOLETIM_ABATE, QUANTIDADE FROM ZUVRA_PEC.REL_BOLETIM_ABATE ORDER BY 1"}) {
            const Rows r = query(QString::fromLatin1(sql));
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

TEST_P(DriverFaults, ABlockFailingAtAnyPointLeavesNothing)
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
    // Once more at any point with the undo of each failure failing too.
    const struct {
        const char* name;
        std::optional<db::fault::Point> only;
        bool undoFails;
    } kinds[] = {{"any point", std::nullopt, false},
                 {"statement", db::fault::Point::Statement, false},
                 {"block step", db::fault::Point::BlockStep, false},
                 {"commit", db::fault::Point::Commit, false},
                 {"any point, its undo failing", std::nullopt, true}};
    int ofEachKind = 0, ofAnyKind = 0;
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        int points = 0, undosFailed = 0;
        for (int n = 1;; ++n) {
            SCOPED_TRACE(n);
            db::fault::failAt(n, kFull, kind.only);
            if (kind.undoFails)
                db::fault::failNextRollback(kLost);
            QString error;
            try {
                conn->execute(block, {});
            } catch (const db::DbError& e) {
                error = e.message();
            }
            const bool fired = db::fault::fired();
            const bool undoFailed = db::fault::rollbackFired();
            db::fault::disarm();
            if (!fired) {
                EXPECT_EQ(error, QString());
                points = n - 1;
                break;
            }
            EXPECT_TRUE(error.startsWith(QStringLiteral("ORA-01653"))) << error.toStdString();
            undosFailed += undoFailed;
            EXPECT_EQ(snapshot(), before);
            EXPECT_FALSE(conn->inTransaction());
            ASSERT_LT(n, 50) << "the block never passed";
        }
        EXPECT_GE(points, 1) << "no point of this kind on the block's path";
        EXPECT_EQ(undosFailed > 0, kind.undoFails) << "no failure's undo failed";
        if (!kind.undoFails)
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

// A failed commit leaves the transaction for its owner to roll back; a
// rollback that fails once is tried again and undoes the work.
TEST_P(DriverFaults, AFailedCommitLeavesTheTransactionToRollBack)
{
    const QString before = snapshot();
    for (const bool undoFails : {false, true}) {
        SCOPED_TRACE(undoFails ? "the rollback failing once" : "the rollback");
        conn->startTransaction();
        conn->execute(QStringLiteral("DELETE FROM ZUVRA_PEC.REL_BOLETIM_ABATE WHERE ID_BOLETIM_ABATE = 10"), {});
        db::fault::failAt(1, kFull, db::fault::Point::Commit);
        EXPECT_THROW(conn->commit(), db::DbError);
        EXPECT_TRUE(conn->inTransaction());
        if (undoFails)
            db::fault::failNextRollback(kLost);
        EXPECT_NO_THROW(conn->rollback());
        if (undoFails)
            EXPECT_TRUE(db::fault::rollbackFired());
        db::fault::disarm();
        EXPECT_FALSE(conn->inTransaction());
        EXPECT_EQ(snapshot(), before);
    }
}

// A disk that refuses a read or a write, as the file's driver words it: the
// server's code, SQLite's words, and the explanation on a line of its own.
TEST(DiskErrors, ReadAsTheServerWordsThemWithAnExplanation)
{
    const struct {
        int rc, systemErrno, code;
    } cases[] = {
        {SQLITE_FULL, 0, 1653},
        {SQLITE_IOERR_WRITE, ENOSPC, 1653},  // a write refused for want of space
        {SQLITE_IOERR_FSYNC, EDQUOT, 1653},
        {SQLITE_IOERR_WRITE, EIO, 1114},
        {SQLITE_IOERR, 0, 1114},
        {SQLITE_IOERR_READ, EIO, 1115},
        {SQLITE_IOERR_SHORT_READ, 0, 1115},
        {SQLITE_IOERR_NOMEM, 0, 0},
        {SQLITE_BUSY, 0, 0},
        {SQLITE_CONSTRAINT, ENOSPC, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(sqlite3_errstr(c.rc));
        const auto e = db::sqlite::diskError(c.rc, QStringLiteral("COMMIT"), c.systemErrno);
        ASSERT_EQ(e.has_value(), c.code != 0);
        if (!e)
            continue;
        EXPECT_EQ(e->code(), c.code);
        EXPECT_EQ(e->statement(), QStringLiteral("COMMIT"));
        const QStringList lines = e->message().split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 2) << e->message().toStdString();
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("ORA-%1: ").arg(c.code, 5, 10, QLatin1Char('0'))));
        EXPECT_TRUE(lines[1].startsWith(c.code == 1653 ? QStringLiteral("Não há espaço livre no disco")
                                                       : QStringLiteral("Erro de leitura ou gravação no disco")))
            << lines[1].toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(BothTargets, DriverFaults, ::testing::Values(Target::Embedded, Target::Server), targetName);

}  // namespace
