// Database component: alias registry, parameter list rules, attaching to a
// foreign handle, connecting by itself, transactions, its datasets.

#include "test_dataset_fixture.h"

namespace {

TEST(DatabaseRegistry, FoundByAliasWithoutRegardToCase)
{
    // The registry hands back the object's own address, so the checks compare pointers. An alias
    // nobody registered gives nullptr, not an error.
    db::Database a;
    a.setAliasName(QStringLiteral("Alias_One"));
    EXPECT_EQ(db::Database::find(QStringLiteral("ALIAS_ONE")), &a);
    EXPECT_EQ(db::Database::find(QStringLiteral("alias_one")), &a);
    EXPECT_EQ(db::Database::find(QStringLiteral("Alias_Two")), nullptr);
    {
        // The inner block ends b's lifetime before the last lookup. The nullptr expected after it
        // can then only come from the destructor taking the alias out of the registry.
        db::Database b;
        b.setAliasName(QStringLiteral("Alias_Two"));
        EXPECT_EQ(db::Database::find(QStringLiteral("alias_two")), &b);
    }
    EXPECT_EQ(db::Database::find(QStringLiteral("alias_two")), nullptr) << "unregistered when destroyed";
}

TEST(DatabaseParams, FirstLineOfANameWinsWithoutRegardToCase)
{
    db::Database d;
    // LANGUAGE appears twice in different case, and the lookup must give 2, not 3. A line splits
    // at its first equals sign, so X=a=b yields the value a=b.
    d.setParams({QStringLiteral("LANGUAGE=2"), QStringLiteral("DEFAULT COMPANY=5"),
                 QStringLiteral("language=3"), QStringLiteral("EMPTY="), QStringLiteral("X=a=b")});
    struct Case {
        const char* name;
        bool has;
        const char* value;
    };
    // EMPTY and MISSING both read as an empty text; only hasParam tells a name with no value from
    // a name that is not in the list.
    const Case cases[] = {{"language", true, "2"},  {"Default Company", true, "5"}, {"EMPTY", true, ""},
                          {"X", true, "a=b"},         {"MISSING", false, ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(d.hasParam(QString::fromLatin1(c.name)), c.has) << c.name;
        EXPECT_EQ(d.paramValue(QString::fromLatin1(c.name)), QString::fromLatin1(c.value)) << c.name;
    }
    d.setParams({});
    EXPECT_TRUE(d.params().isEmpty());
}

class DatabaseTest : public DatasetTest {};

TEST_F(DatabaseTest, ParamsReplaceableOnlyWhileNotConnected)
{
    ASSERT_TRUE(database.connected());
    // The list is frozen while a connection is there, even one that was attached. Hence the order
    // detach, setParams, attach; attaching again keeps the new list, where A is found as a.
    EXPECT_THROW(database.setParams({QStringLiteral("A=1")}), db::Error);
    database.detach();
    EXPECT_FALSE(database.connected());
    database.setParams({QStringLiteral("A=1")});
    database.attach(handle);
    EXPECT_EQ(database.paramValue(QStringLiteral("a")), QStringLiteral("1"));
}

TEST_F(DatabaseTest, DetachLeavesTheForeignHandleOpen)
{
    createItems();
    EXPECT_TRUE(database.isAttached());
    EXPECT_EQ(database.connection().nativeHandle(), handle);
    database.detach();
    EXPECT_FALSE(database.isAttached());
    // The handle still works for its owner.
    sqlite3_stmt* st = nullptr;
    // Plain SQLite calls bypass the component, so the count of 3 shows the handle itself survived
    // the detach. The statement has to be finalized, because sqlite3_close in TearDown refuses a
    // handle that still has open statements.
    ASSERT_EQ(sqlite3_prepare_v2(handle, "SELECT COUNT(*) FROM ITEM", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 3);
    sqlite3_finalize(st);
    // No parameters to connect by itself: a query fails clearly.
    db::Query q;
    q.setSqlText(QStringLiteral("SELECT * FROM ITEM"));
    EXPECT_THROW(q.open(), db::Error);
    // Re-attached, queries run again.
    database.attach(handle);
    q.open();
    EXPECT_EQ(q.recordCount(), 3);
}

TEST_F(DatabaseTest, ConnectsByItselfAndRunsTheHandler)
{
    createItems();
    database.detach();
    // The rows were written through the fixture's handle into the file at path, so a second
    // connection opened on that file by the component finds the same ITEM table.
    database.setParams({QStringLiteral("SERVER NAME=") + path});
    int handlerRuns = 0;
    // The lambda refers to a local counter while the database is a fixture member that outlives
    // the test body, so nothing may connect again once the body has returned.
    database.onConnect = [&](db::Database& d) {
        ++handlerRuns;
        db::Query q;  // runs on the new connection itself
        q.setSqlText(QStringLiteral("UPDATE ITEM SET QTY = 0 WHERE ID = 3"));
        q.execSQL();
        EXPECT_FALSE(d.isAttached());
    };
    db::Query q;
    q.setSqlText(QStringLiteral("SELECT QTY FROM ITEM WHERE ID = 3"));
    // This open makes the connection, and the handler finishes before the SELECT runs. Row 3 is
    // created with a null QTY, so reading 0 below proves that order.
    q.open();
    EXPECT_EQ(handlerRuns, 1);
    EXPECT_TRUE(database.connected());
    EXPECT_FALSE(database.isAttached());
    EXPECT_EQ(q.field(0).asString(), QStringLiteral("0"));
    q.close();
    q.open();
    EXPECT_EQ(handlerRuns, 1) << "only when the connection is made";
    database.close();
    EXPECT_FALSE(q.active()) << "closing the database closes its datasets";
    EXPECT_FALSE(database.connected());
}

TEST_F(DatabaseTest, HandlerFailureReachesTheQueryAndTheConnectionStays)
{
    createItems();
    database.detach();
    database.setParams({QStringLiteral("SERVER NAME=") + path});
    // The handler fails after the connection is made. Its exception must leave open() with type
    // and code intact, the query stays closed, and the connection is kept. If the handler ran
    // again, the second open would throw too.
    database.onConnect = [](db::Database&) { throw db::DbError(1979, QStringLiteral("ORA-01979: invalid password for role")); };
    db::Query q;
    q.setSqlText(QStringLiteral("SELECT * FROM ITEM"));
    try {
        q.open();
        FAIL();
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.code(), 1979);
    }
    EXPECT_FALSE(q.active());
    EXPECT_TRUE(database.connected());
    q.open();  // no second handler run: the connection is there
    EXPECT_EQ(q.recordCount(), 3);
}

TEST_F(DatabaseTest, TransactionsAndDatasetList)
{
    createItems();
    EXPECT_FALSE(database.inTransaction());
    database.startTransaction();
    EXPECT_TRUE(database.inTransaction());
    // The delete runs on the same connection as the transaction, so rollback brings back all three
    // rows for itemRows to count.
    exec(QStringLiteral("DELETE FROM ITEM"));
    database.rollback();
    EXPECT_FALSE(database.inTransaction());
    EXPECT_EQ(itemRows().size(), 3);

    // Only open datasets of this database are expected in the list: other is never opened and
    // names another database, and the query inside itemRows is already gone. The size is asserted
    // first because the next lines index the list.
    db::Query a(QStringLiteral("A")), b(QStringLiteral("B")), other(QStringLiteral("C"));
    a.setSqlText(QStringLiteral("SELECT * FROM ITEM"));
    b.setSqlText(QStringLiteral("SELECT ID FROM ITEM"));
    other.setDatabaseName(QStringLiteral("Other"));
    a.open();
    b.open();
    ASSERT_EQ(database.datasets().size(), 2u);
    EXPECT_EQ(database.datasets()[0], &a);
    EXPECT_EQ(database.datasets()[1], &b);
    database.closeDatasets();
    EXPECT_FALSE(a.active());
    EXPECT_FALSE(b.active());
    EXPECT_TRUE(database.datasets().empty());
    EXPECT_TRUE(database.connected()) << "closing datasets keeps the connection";
}

}  // namespace
