// Cached updates: pending changes, apply through the update object in a
// transaction, failure in the middle of applying, commit and cancel.

#include "test_dataset_fixture.h"

#include "platform/format/Messages.h"

namespace {

class CachedTest : public DatasetTest {
protected:
    void SetUp() override
    {
        DatasetTest::SetUp();
        createItems();
        upd.insertSQL = {QStringLiteral("INSERT INTO ITEM (ID, NAME, QTY, DT, NOTE)"),
                         QStringLiteral("VALUES (:ID, :NAME, :QTY, :DT, :NOTE)")};
        upd.modifySQL = {QStringLiteral("UPDATE ITEM SET ID = :ID, NAME = :NAME, QTY = :QTY, DT = :DT"),
                         QStringLiteral(" WHERE ID = :OLD_ID")};
        upd.deleteSQL = {QStringLiteral("DELETE FROM ITEM WHERE ID = :OLD_ID")};
        q.setSqlText(QStringLiteral("SELECT * FROM ITEM ORDER BY ID"));
        q.setCachedUpdates(true);
        q.setUpdateObject(&upd);
        q.open();
    }
    db::Field& f(const char* name) { return q.fieldByName(QString::fromLatin1(name)); }

    // Rows of the dataset as "ID:NAME:QTY".
    QStringList shown()
    {
        QStringList out;
        const int at = q.recNo();
        for (q.first(); !q.eof(); q.next())
            out << f("ID").asString() + u':' + f("NAME").asString() + u':' + f("QTY").asString();
        if (at > 0)
            q.setRecNo(at);
        return out;
    }

    // Three changes: rename row 1, insert row 4 with the given QTY, delete row 3.
    void makeThreeChanges(double newQty)
    {
        q.first();
        q.edit();
        f("NAME").setAsString(QStringLiteral("Touro"));
        q.post();
        q.append();
        f("ID").setAsFloat(4);
        f("NAME").setAsString(QStringLiteral("Bezerro"));
        f("QTY").setAsFloat(newQty);
        q.post();
        ASSERT_TRUE(q.locate(QStringLiteral("ID"), {3.0}));
        q.remove();
    }

    db::UpdateSQL upd;
    db::Query q;
};

TEST_F(CachedTest, PostAndDeleteOnlyRecordTheChanges)
{
    makeThreeChanges(1);
    EXPECT_TRUE(q.updatesPending());
    EXPECT_EQ(shown(), QStringList({"1:Touro:10", "2:Vaca:20,5", "4:Bezerro:1"}));
    EXPECT_EQ(itemRows(), QStringList({"1:Boi:10", "2:Vaca:20,5", "3:Novilho:"}));
    q.first();
    EXPECT_EQ(q.updateStatus(), db::UpdateStatus::Modified);
    EXPECT_EQ(f("NAME").oldValue().toString(), QStringLiteral("Boi"));
    q.last();
    EXPECT_EQ(q.updateStatus(), db::UpdateStatus::Inserted);
    q.setRecNo(2);
    EXPECT_EQ(q.updateStatus(), db::UpdateStatus::Unmodified);
}

TEST_F(CachedTest, ApplyThenCommitWritesEverythingInOrder)
{
    makeThreeChanges(1);
    database.startTransaction();
    q.applyUpdates();
    database.commit();
    q.commitUpdates();
    EXPECT_FALSE(q.updatesPending());
    EXPECT_EQ(itemRows(), QStringList({"1:Touro:10", "2:Vaca:20,5", "4:Bezerro:1"}));
    EXPECT_EQ(shown(), itemRows());
    // After the commit, old values are the written ones.
    q.first();
    EXPECT_EQ(f("NAME").oldValue().toString(), QStringLiteral("Touro"));
    EXPECT_EQ(q.updateStatus(), db::UpdateStatus::Unmodified);
}

TEST_F(CachedTest, FailureInTheMiddleOfApplyLosesNothing)
{
    makeThreeChanges(-5);  // the insert, second of three, violates QTY >= 0
    database.startTransaction();
    EXPECT_THROW(q.applyUpdates(), db::DbError);
    database.rollback();
    EXPECT_FALSE(database.inTransaction());

    // Every change still pending, with its values.
    EXPECT_TRUE(q.updatesPending());
    EXPECT_EQ(shown(), QStringList({"1:Touro:10", "2:Vaca:20,5", "4:Bezerro:-5"}));
    q.first();
    EXPECT_EQ(q.updateStatus(), db::UpdateStatus::Modified);
    EXPECT_EQ(f("NAME").oldValue().toString(), QStringLiteral("Boi"));
    EXPECT_EQ(itemRows(), QStringList({"1:Boi:10", "2:Vaca:20,5", "3:Novilho:"}));

    // commitUpdates after a failed apply clears nothing.
    q.commitUpdates();
    EXPECT_TRUE(q.updatesPending());

    // Fix the value and retry: all three reach the database.
    q.last();
    q.edit();
    f("QTY").setAsFloat(5);
    q.post();
    EXPECT_EQ(q.updateStatus(), db::UpdateStatus::Inserted);
    database.startTransaction();
    q.applyUpdates();
    database.commit();
    q.commitUpdates();
    EXPECT_EQ(itemRows(), QStringList({"1:Touro:10", "2:Vaca:20,5", "4:Bezerro:5"}));
    EXPECT_FALSE(q.updatesPending());
}

TEST_F(CachedTest, CancelUpdatesRevertsEveryChange)
{
    makeThreeChanges(1);
    q.setRecNo(2);
    q.edit();
    f("NAME").setAsString(QStringLiteral("Editing"));
    q.cancelUpdates();
    EXPECT_EQ(q.state(), db::DataState::Browse);
    EXPECT_FALSE(q.updatesPending());
    // Deleted row back in its place, inserted row gone, modified row restored.
    EXPECT_EQ(shown(), QStringList({"1:Boi:10", "2:Vaca:20,5", "3:Novilho:"}));
    q.first();
    EXPECT_EQ(q.updateStatus(), db::UpdateStatus::Unmodified);
}

TEST_F(CachedTest, ChangesToTheSameRowCombine)
{
    // Modified twice: one modify with the first old values.
    q.first();
    q.edit();
    f("ID").setAsFloat(10);
    q.post();
    q.edit();
    f("NAME").setAsString(QStringLiteral("Dez"));
    q.post();
    // Inserted then deleted: never sent.
    q.append();
    f("ID").setAsFloat(7);
    q.post();
    q.remove();
    // Modified then deleted: one delete by the original key.
    ASSERT_TRUE(q.locate(QStringLiteral("ID"), {2.0}));
    q.edit();
    f("ID").setAsFloat(20);
    q.post();
    q.remove();

    q.applyUpdates();
    q.commitUpdates();
    EXPECT_EQ(itemRows(), QStringList({"3:Novilho:", "10:Dez:10"}));
    EXPECT_EQ(shown(), QStringList({"10:Dez:10", "3:Novilho:"}));
}

TEST_F(CachedTest, ApplyBindsValuesWithTheFieldKinds)
{
    // Parameters of the update statements carry the field kinds: the driver
    // stores a date as a date and a number as a number.
    q.first();
    q.edit();
    f("DT").setAsDateTime(day1 + 0.25);
    f("QTY").setAsString(QStringLiteral("3,75"));
    q.post();
    q.applyUpdates();
    q.commitUpdates();
    db::Query r;
    r.setSqlText(QStringLiteral("SELECT DT, QTY FROM ITEM WHERE ID = 1"));
    r.open();
    EXPECT_EQ(r.field(0).kind(), db::FieldKind::DateTime);
    EXPECT_EQ(r.field(0).asDateTime(), day1 + 0.25);
    EXPECT_EQ(r.field(1).asFloat(), 3.75);
}

TEST_F(CachedTest, UpdateObjectErrors)
{
    upd.modifySQL = {QStringLiteral("UPDATE ITEM SET NAME = :NO_SUCH_FIELD WHERE ID = :OLD_ID")};
    q.first();
    q.edit();
    f("NAME").setAsString(QStringLiteral("x"));
    q.post();
    try {
        q.applyUpdates();
        FAIL();
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("NO_SUCH_FIELD"))) << e.what();
    }
    EXPECT_TRUE(q.updatesPending());

    // Statements made only of comments send nothing.
    upd.modifySQL = {QStringLiteral("/* nothing */"), QStringLiteral("-- to send")};
    q.applyUpdates();
    q.commitUpdates();
    EXPECT_FALSE(q.updatesPending());

    q.setUpdateObject(nullptr);
    q.edit();
    f("NAME").setAsString(QStringLiteral("y"));
    q.post();
    EXPECT_THROW(q.applyUpdates(), db::Error);
}

TEST_F(CachedTest, ApplyRunsOnTheDatabaseOfTheUpdateObject)
{
    upd.databaseName = QStringLiteral("data_base");  // aliases match without regard to case
    q.first();
    q.remove();
    q.applyUpdates();
    q.commitUpdates();
    EXPECT_EQ(itemRows().size(), 2);

    upd.databaseName = QStringLiteral("Nowhere");
    q.first();
    q.remove();
    EXPECT_THROW(q.applyUpdates(), db::Error);
    EXPECT_TRUE(q.updatesPending());
}

}  // namespace

namespace {

class CachedWriteTest : public CachedTest {
protected:
    // A second workstation on the same database file.
    void otherWorkstation(const char* sql)
    {
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
        char* err = nullptr;
        const int rc = sqlite3_exec(other, sql, nullptr, nullptr, &err);
        const std::string message = err ? err : "";
        sqlite3_free(err);
        sqlite3_close(other);
        ASSERT_EQ(rc, SQLITE_OK) << message;
    }
};

TEST_F(CachedWriteTest, AWriteOutsideATransactionIsAllOrNothing)
{
    // Two pending changes: the first goes through, the second is refused.
    q.first();
    q.edit();
    f("NAME").setAsString(QStringLiteral("Touro"));
    q.post();
    q.append();
    f("ID").setAsFloat(4);
    f("NAME").setAsString(QStringLiteral("Bezerro"));
    f("QTY").setAsFloat(-5);
    q.post();

    EXPECT_THROW(q.applyUpdates(), db::DbError);
    EXPECT_FALSE(database.inTransaction());
    q.commitUpdates();  // after a failure it clears nothing
    EXPECT_EQ(itemRows(), QStringList({"1:Boi:10", "2:Vaca:20,5", "3:Novilho:"}));
    EXPECT_EQ(shown(), QStringList({"1:Touro:10", "2:Vaca:20,5", "3:Novilho:", "4:Bezerro:-5"}));
    q.first();
    EXPECT_EQ(q.updateStatus(), db::UpdateStatus::Modified);

    // Corrected, the retry writes each change once.
    q.last();
    q.edit();
    f("QTY").setAsFloat(5);
    q.post();
    q.applyUpdates();
    q.commitUpdates();
    EXPECT_FALSE(q.updatesPending());
    EXPECT_EQ(itemRows(), QStringList({"1:Touro:10", "2:Vaca:20,5", "3:Novilho:", "4:Bezerro:5"}));

    // Only what was written leaves the cache: a change made between the
    // write and the commit of the cache stays pending.
    q.first();
    q.edit();
    f("QTY").setAsFloat(11);
    q.post();
    q.applyUpdates();
    q.setRecNo(2);
    q.edit();
    f("QTY").setAsFloat(21);
    q.post();
    q.commitUpdates();
    EXPECT_TRUE(q.updatesPending());
    EXPECT_EQ(q.updateStatus(), db::UpdateStatus::Modified);
}

TEST_F(CachedWriteTest, AnUpdateOrDeleteThatFindsNoRowIsRefusedInTheUsersLanguage)
{
    // Another workstation deletes row 1 and changes the key of row 2.
    otherWorkstation("DELETE FROM ITEM WHERE ID = 1; UPDATE ITEM SET ID = 22 WHERE ID = 2;");
    q.first();
    q.edit();
    f("NAME").setAsString(QStringLiteral("Touro"));
    q.post();
    q.next();
    q.remove();

    const struct {
        int language;
        const char* message;
    } cases[] = {
        {1, "O registro foi alterado ou excluído por outro usuário. Consulte novamente."},
        {2, "El registro fue modificado o eliminado por otro usuario. Consulte nuevamente."},
        {3, "The record was changed or deleted by another user. Query it again."},
    };
    for (const auto& c : cases) {
        msg::setLanguage(c.language);
        try {
            q.applyUpdates();
            ADD_FAILURE() << "a lost update was reported as written";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
        EXPECT_FALSE(database.inTransaction());
        EXPECT_TRUE(q.updatesPending());
    }
    msg::setLanguage(1);
    EXPECT_EQ(itemRows(), QStringList({"3:Novilho:", "22:Vaca:20,5"}));

    // Without the modify, the delete alone is refused the same way.
    q.first();
    q.cancelUpdates();
    q.setRecNo(2);
    q.remove();
    EXPECT_THROW(q.applyUpdates(), db::Error);
    EXPECT_EQ(itemRows(), QStringList({"3:Novilho:", "22:Vaca:20,5"}));
}

}  // namespace

namespace {

TEST_F(CachedWriteTest, ADatabaseHeldByAnotherWorkstationIsReportedAsSuch)
{
    // Another workstation holds the write lock; this one waits a little.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(handle, 100);
    const QString busy = QStringLiteral("ORA-00054: ") + msg::text(msg::Id::DatabaseBusy);

    // A write transaction takes the lock as it begins (where the wait
    // applies), a block the same, and a write of cached updates as well.
    const std::function<void()> writes[] = {
        [&] { database.startTransaction(); },
        [&] { exec(QStringLiteral("BEGIN UPDATE ITEM SET QTY = 1 WHERE ID = 1; END;")); },
        [&] {
            q.first();
            q.edit();
            f("QTY").setAsFloat(2);
            q.post();
            q.applyUpdates();
        },
    };
    for (const auto& write : writes) {
        try {
            write();
            ADD_FAILURE() << "a write began while another workstation held the database";
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.code(), 54);
            EXPECT_EQ(e.message(), busy);
        }
        EXPECT_FALSE(database.inTransaction());
    }
    EXPECT_TRUE(q.updatesPending());

    // Released, the same write goes through.
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    q.applyUpdates();
    q.commitUpdates();
    EXPECT_EQ(itemRows().first(), QStringLiteral("1:Boi:2"));
}

}  // namespace
