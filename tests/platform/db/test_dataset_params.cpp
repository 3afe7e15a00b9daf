// Parameters: parsing of statement text, keeping values across statement
// changes, and errors for parameters without a value.

#include "test_dataset_fixture.h"

namespace {

// The names are expected in order of first appearance and in the spelling used there.
struct ParseCase {
    const char* sql;
    QStringList names;
};

TEST(ParseParamNames, TableOfCases)
{
    // A colon starts a parameter only when a name character follows at once, so a double colon, an
    // assignment and a colon before a blank yield nothing. Quoted text and comments are skipped,
    // and an unterminated one swallows the rest of the statement. A name repeated in another case
    // is listed once: TIPO, tipo and Tipo give TIPO.
    const ParseCase cases[] = {
        {"SELECT * FROM T WHERE A = :A AND B = :b", {"A", "b"}},
        {"WHERE X = :1 AND Y = :2", {"1", "2"}},
        {"WHERE A = ':NOT' AND B = :YES", {"YES"}},
        {"WHERE A = 'it''s :NOT' || :YES", {"YES"}},
        {"SELECT \":NOT\" FROM T WHERE B = :YES", {"YES"}},
        {"SELECT 1 -- :NOT\nFROM T WHERE B = :YES", {"YES"}},
        {"SELECT /* :NOT \n :NOT2 */ :YES FROM DUAL", {"YES"}},
        {"SELECT /*PRG# 3287*/ * FROM T WHERE A = :A", {"A"}},
        {"WHERE A = :TIPO OR B = DECODE(:tipo, '0', 1, :Tipo)", {"TIPO"}},
        {"SELECT X::INT FROM T", {}},
        {"BEGIN V := :P; END;", {"P"}},
        {"WHERE A=:EMP_1 AND B=:X$Y#Z", {"EMP_1", "X$Y#Z"}},
        {"WHERE A = : B", {}},
        {"WHERE A = :", {}},
        {"SELECT 'unterminated :NOT", {}},
        {"SELECT /* unterminated :NOT", {}},
        {"WHERE A = :A\nAND B = :B -- :C\nAND C = :C", {"A", "B", "C"}},
        {"WHERE D = :DATA_INICIAL AND E = :DATA_FINAL AND F = :data_inicial", {"DATA_INICIAL", "DATA_FINAL"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db::parseParamNames(QString::fromUtf8(c.sql)), c.names) << c.sql;
}

TEST(QueryParams, KeptByNameAcrossStatementChanges)
{
    db::Query q;
    // Two lines form one statement, parsed as soon as it is set: A gets index 0 and B index 1.
    // Values can be given without a database or an open query.
    q.setSql({QStringLiteral("SELECT * FROM T"), QStringLiteral("WHERE A = :A AND B = :B")});
    ASSERT_EQ(q.paramCount(), 2);
    q.paramByName(QStringLiteral("a")).setAsFloat(5);
    q.param(1).setAsString(QStringLiteral("x"));

    // Lines added and removed: values stay with their names.
    q.addSql(QStringLiteral("AND C = :C"));
    ASSERT_EQ(q.paramCount(), 3);
    EXPECT_EQ(q.paramByName(QStringLiteral("A")).value().toDouble(), 5.0);
    EXPECT_EQ(q.paramByName(QStringLiteral("B")).asString(), QStringLiteral("x"));
    EXPECT_EQ(q.paramByName(QStringLiteral("B")).dataType(), db::ParamType::String);
    EXPECT_FALSE(q.paramByName(QStringLiteral("C")).bound());

    // A rewritten statement that still names :B keeps it; :A is gone.
    q.setSqlText(QStringLiteral("SELECT * FROM T WHERE B = :b ORDER BY \"X\""));
    ASSERT_EQ(q.paramCount(), 1);
    EXPECT_EQ(q.param(0).asString(), QStringLiteral("x"));
    EXPECT_EQ(q.findParam(QStringLiteral("A")), nullptr);

    // A cleared statement drops them.
    q.clearSql();
    EXPECT_EQ(q.paramCount(), 0);
    EXPECT_THROW(q.paramByName(QStringLiteral("B")), db::Error);
}

TEST(QueryParams, TypedSetters)
{
    db::Param p(QStringLiteral("D"));
    EXPECT_FALSE(p.bound());
    // A date keeps the whole day only, 46023.75 becoming 46023, while setAsDateTime below keeps
    // its fraction of .5.
    p.setAsDate(46023.75);
    EXPECT_EQ(p.dataType(), db::ParamType::Date);
    EXPECT_EQ(p.value().toDouble(), 46023.0);
    // clear() binds the parameter to null. That differs from a new parameter, which is unbound and
    // would stop a query from running.
    p.clear();
    EXPECT_TRUE(p.bound());
    EXPECT_TRUE(p.isNull());
    p.setAsDateTime(46023.5);
    EXPECT_EQ(p.value().toDouble(), 46023.5);
    EXPECT_EQ(p.dataType(), db::ParamType::DateTime);
}

TEST(QueryParams, StatementLines)
{
    db::Query q;
    q.setSqlText(QStringLiteral("SELECT :X FROM DUAL"));
    EXPECT_EQ(q.sqlCount(), 1);
    q.insertSql(0, QStringLiteral("/* head */"));
    EXPECT_EQ(q.sqlLine(0), QStringLiteral("/* head */"));
    q.deleteSql(0);
    EXPECT_EQ(q.sqlText(), QStringLiteral("SELECT :X FROM DUAL"));
    EXPECT_THROW(q.sqlLine(5), db::Error);
    EXPECT_THROW(q.deleteSql(5), db::Error);
}

class QueryParamsDb : public DatasetTest {};

TEST_F(QueryParamsDb, UnboundParameterIsAnErrorNamingIt)
{
    createItems();
    db::Query q(QStringLiteral("Q_Items"));
    q.setSqlText(QStringLiteral("SELECT * FROM ITEM WHERE ID = :ID AND NAME = :EMPRESA"));
    // ID gets a value so that EMPRESA is the one parameter left for the message to name.
    q.paramByName(QStringLiteral("ID")).setAsFloat(1);
    try {
        q.open();
        FAIL() << "opened with an unbound parameter";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("'EMPRESA'"))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("não tem valor"))) << e.what();
    }
    EXPECT_FALSE(q.active());
    EXPECT_THROW(q.execSQL(), db::Error);

    // A cleared parameter is a NULL value, not a missing one.
    q.paramByName(QStringLiteral("EMPRESA")).clear();
    // NAME = NULL is not true for any row in SQL, so the query opens without error and holds no
    // rows.
    q.open();
    EXPECT_TRUE(q.isEmpty());
}

TEST_F(QueryParamsDb, RepeatedNameCarriesOneValueAndReopensWithNewValues)
{
    createItems();
    db::Query q;
    // Both uses of :ID share one parameter. With 1, row 1 matches both conditions; with 2, QTY
    // would have to be 20 but is 20.5, so only the ID matches; with 3, row 3 matches by ID; with
    // 9, neither 9 nor 90 exists and the dash is recorded.
    q.setSqlText(QStringLiteral("SELECT NAME FROM ITEM WHERE ID = :ID OR QTY = :ID * 10"));
    ASSERT_EQ(q.paramCount(), 1);
    QStringList seen;
    for (double id : {1.0, 2.0, 3.0, 9.0}) {
        // Closing first makes the next open run with the new value. On the first pass the query
        // has not been opened yet, and close() has to accept that.
        q.close();
        q.paramByName(QStringLiteral("id")).setAsFloat(id);
        q.open();
        seen << (q.isEmpty() ? QStringLiteral("-") : q.fieldByName(QStringLiteral("NAME")).asString());
    }
    EXPECT_EQ(seen, QStringList({"Boi", "Vaca", "Novilho", "-"}));
}

TEST_F(QueryParamsDb, StatementChangeClosesTheQuery)
{
    createItems();
    db::Query q;
    q.setSqlText(QStringLiteral("SELECT * FROM ITEM"));
    q.open();
    ASSERT_TRUE(q.active());
    // The rows on hand belong to the old text, so changing the statement closes the query. It
    // opens again only on request, now with 1 row instead of 3.
    q.addSql(QStringLiteral("WHERE ID = 1"));
    EXPECT_FALSE(q.active());
    q.open();
    EXPECT_EQ(q.recordCount(), 1);
}

TEST_F(QueryParamsDb, PositionalParametersAndExecSql)
{
    createItems();
    db::Query q;
    q.setSqlText(QStringLiteral("UPDATE ITEM SET QTY = :1 WHERE ID = :2"));
    // The names here are the digits 1 and 2, but param() counts from 0, so param(0) is :1 and sets
    // QTY to 7 for the row with ID 3.
    q.param(0).setAsFloat(7);
    q.param(1).setAsFloat(3);
    EXPECT_EQ(q.execSQL(), 1);
    EXPECT_EQ(q.rowsAffected(), 1);
    EXPECT_EQ(itemRows().last(), QStringLiteral("3:Novilho:7"));
}

}  // namespace
