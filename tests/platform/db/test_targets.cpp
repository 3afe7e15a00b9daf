// The dialect's pitfalls, the column names and kinds, the mapped errors and
// statement-level rollback, each case run on the embedded file and on the
// server with the same expected answer.

#include "test_targets_fixture.h"

#include "platform/db/Dataset.h"
#include "platform/db/RowStore.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <iomanip>
#include <limits>

using namespace targettest;
using db::FieldKind;

namespace {

// Default-constructed and so invalid, which is how the table below spells an expected NULL. Tests
// on read values use isValid() for the same purpose.
const db::Value null;

// One row of the table: an expression, its answer and the kind its column must report. The kind is
// checked even where the value is NULL, because a NULL date and a NULL string must still describe
// themselves differently.
struct Pitfall {
    const char* expr;    // selected FROM DUAL as the only column
    db::Value expected;  // invalid = NULL; a double compares as a number
    FieldKind kind;
};

// Each expression must be complete in itself, since PitfallsGiveOraclesAnswer puts it alone in a
// SELECT from DUAL. Several rows tell two rules apart: 7 / 2 * 2 gives 7 with number division but
// 6 with integer division, and ROUND(-2.5) gives -3 away from zero but -2 to the nearest even.
// Subtracting half a day from 10/03 lands on 09/03 at noon, hence day(2026, 3, 9) + 0.5.
const Pitfall kPitfalls[] = {
    // '' is NULL, and || skips NULLs
    {"''", null, FieldKind::String},
    {"LENGTH('')", null, FieldKind::Float},
    {"NVL('', 'x')", QStringLiteral("x"), FieldKind::String},
    {"'a' || NULL", QStringLiteral("a"), FieldKind::String},
    {"NULL || ''", null, FieldKind::String},
    {"'n' || 5 || '/' || 2026.0", QStringLiteral("n5/2026"), FieldKind::String},
    {"'x' || 0.5", QStringLiteral("x.5"), FieldKind::String},
    // LIKE compares the text of a number, as Oracle writes it
    {"CASE WHEN 2026 LIKE '%02%' THEN 'sim' ELSE 'nao' END", QStringLiteral("sim"), FieldKind::String},
    {"CASE WHEN 0.5 NOT LIKE '.5' THEN 'nao' ELSE 'sim' END", QStringLiteral("sim"), FieldKind::String},
    {"CONCAT('a', NULL)", QStringLiteral("a"), FieldKind::String},
    {"TRIM('   ')", null, FieldKind::String},
    {"TO_DATE('')", null, FieldKind::DateTime},
    // numbers divide as numbers and round half away from zero
    {"5 / 2", 2.5, FieldKind::Float},
    {"7 / 2 * 2", 7.0, FieldKind::Float},
    {"ROUND(2.5)", 3.0, FieldKind::Float},
    {"ROUND(-2.5)", -3.0, FieldKind::Float},
    {"ROUND(0.125, 2)", 0.13, FieldKind::Float},
    {"ROUND(5 / 2)", 3.0, FieldKind::Float},
    {"TRUNC(-2.7)", -2.0, FieldKind::Float},
    {"MOD(7, 0)", 7.0, FieldKind::Float},
    {"MOD(-7, 3)", -1.0, FieldKind::Float},
    // DECODE matches NULL with NULL and falls to its default
    {"DECODE(NULL, NULL, 'null matches', 'no')", QStringLiteral("null matches"), FieldKind::String},
    {"DECODE('B', 'A', 1, 'B', 2, 3)", 2.0, FieldKind::Float},
    {"DECODE('Z', 'A', 1, 'B', 2, 3)", 3.0, FieldKind::Float},
    {"DECODE('Z', 'A', 1, 'B', 2)", null, FieldKind::Float},
    {"DECODE(1, 1.0, 'num')", QStringLiteral("num"), FieldKind::String},
    // Oracle's SUBSTR positions
    {"SUBSTR('ABCDEF', 0, 2)", QStringLiteral("AB"), FieldKind::String},
    {"SUBSTR('ABCDEF', -2)", QStringLiteral("EF"), FieldKind::String},
    {"SUBSTR('ABC', 5)", null, FieldKind::String},
    {"SUBSTR('ABC', 1, 0)", null, FieldKind::String},
    {"SUBSTR(12345, 2, 2)", QStringLiteral("23"), FieldKind::String},
    // number and date models
    {"TO_CHAR(5, '000')", QStringLiteral(" 005"), FieldKind::String},
    {"TO_CHAR(2026.50)", QStringLiteral("2026.5"), FieldKind::String},
    {"TO_CHAR(TO_DATE('10/03/2026', 'DD/MM/YYYY'), 'YYYY')", QStringLiteral("2026"), FieldKind::String},
    {"TO_CHAR(TO_DATE('10/03/2026 13:45:00', 'DD/MM/YYYY HH24:MI:SS'), 'DD/MM HH24:MI')", QStringLiteral("10/03 13:45"),
     FieldKind::String},
    {"TO_CHAR(TO_DATE('10/03/2026', 'DD/MM/YYYY'))", QStringLiteral("10/03/2026"), FieldKind::String},
    // dates are days
    {"TO_DATE('10/03/2026', 'DD/MM/YYYY')", day(2026, 3, 10), FieldKind::DateTime},
    {"TRUNC(TO_DATE('10/03/2026 13:45:00', 'DD/MM/YYYY HH24:MI:SS'))", day(2026, 3, 10), FieldKind::DateTime},
    {"TRUNC(TO_DATE('10/03/2026', 'DD/MM/YYYY'), 'MM')", day(2026, 3, 1), FieldKind::DateTime},
    {"TO_DATE('10/03/2026', 'DD/MM/YYYY') + 1", day(2026, 3, 11), FieldKind::DateTime},
    {"TO_DATE('10/03/2026', 'DD/MM/YYYY') - 0.5", day(2026, 3, 9) + 0.5, FieldKind::DateTime},
    {"TO_DATE('11/03/2026', 'DD/MM/YYYY') - TO_DATE('10/03/2026 12:00:00', 'DD/MM/YYYY HH24:MI:SS')", 0.5,
     FieldKind::Float},
    {"ADD_MONTHS(TO_DATE('31/01/2026', 'DD/MM/YYYY'), 1)", day(2026, 2, 28), FieldKind::DateTime},
    {"SYSDATE - SYSDATE", 0.0, FieldKind::Float},
};

// The suite whose tests run once for each Target, with GetParam() telling which one where a test
// must differ. The expected numbers rely on the same starting rows in every test: some tests
// commit new groups while others count exactly two, so a test must not see what another one left
// behind.
class DialectOnTargets : public TargetTest {};

}  // namespace

// Runs the whole table in one test, with SCOPED_TRACE naming the expression in any failure
// message.
TEST_P(DialectOnTargets, PitfallsGiveOraclesAnswer)
{
    // Stops here when there is no connection, instead of going on to the queries.
    ASSERT_TRUE(conn);
    for (const Pitfall& c : kPitfalls) {
        SCOPED_TRACE(c.expr);
        Rows r;
        // An expression the target refuses is recorded as a failure and the loop goes on, so one
        // run shows every refused expression.
        try {
            // The alias gives each column the known name X. The text goes in through a single
            // arg() call, which does not scan what it inserted, so the '%02%' of a LIKE pattern
            // stays as it is and is not taken for a place marker.
            r = query(QStringLiteral("SELECT %1 X FROM DUAL").arg(QString::fromUtf8(c.expr)));
        } catch (const db::DbError& e) {
            ADD_FAILURE() << e.message().toStdString();
            continue;
        }
        // The checks below index row 0, so a wrong row count ends the test at this expression and
        // the later ones do not run.
        ASSERT_EQ(r.rows.size(), 1u);
        EXPECT_EQ(r.columns[0].name, QStringLiteral("X"));
        EXPECT_EQ(r.columns[0].kind, c.kind);
        drivertest::expectValue(r.rows[0][0], c.expected);
    }
}

// Checks how a result describes itself, then the values of the same row, so that a right name
// cannot hide a wrong column.
TEST_P(DialectOnTargets, ResultNamesAndKindsAreOraclesDescription)
{
    Rows r = query(QStringLiteral(
        "SELECT NUMERO, BOLETIM_ABATE.ANO, DATA, OBSERVACAO, FOTO, TIPO_ABATE, NVL(TIPO_ABATE, 'P'), 5 / 2, "
        "ZUVRA_PEC.BOLETIM_ABATE.NUMERO N2 FROM ZUVRA_PEC.BOLETIM_ABATE WHERE ID_BOLETIM_ABATE = 10"));
    // In select order. A qualified column keeps only its own name, an alias replaces the name, and
    // an unaliased expression is named by its text without the spaces: NVL(TIPO_ABATE, 'P')
    // becomes NVL(TIPO_ABATE,'P') and 5 / 2 becomes 5/2.
    struct { const char* name; FieldKind kind; } expected[] = {
        {"NUMERO", FieldKind::Float}, {"ANO", FieldKind::Float}, {"DATA", FieldKind::DateTime},
        {"OBSERVACAO", FieldKind::Memo}, {"FOTO", FieldKind::Blob}, {"TIPO_ABATE", FieldKind::String},
        {"NVL(TIPO_ABATE,'P')", FieldKind::String}, {"5/2", FieldKind::Float}, {"N2", FieldKind::Float}};
    // Must come before the loop, which indexes the columns by the length of the expected list.
    ASSERT_EQ(r.columns.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(r.columns[i].name, QString::fromLatin1(expected[i].name)) << i;
        EXPECT_EQ(r.columns[i].kind, expected[i].kind) << expected[i].name;
    }
    // Column 5 is TIPO_ABATE, whose size must come through as one character.
    EXPECT_EQ(r.columns[5].size, 1);
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][0].toDouble(), 5.0);
    // The row's date carries a time of 12:00, half a day. The TRUNC and ROUND checks below depend
    // on it: TRUNC goes back to 10/03 and ROUND goes on to 11/03.
    EXPECT_DOUBLE_EQ(r.rows[0][2].toDouble(), day(2026, 3, 10) + 0.5);
    // TRUNC and ROUND of a column follow the column's type.
    Rows t = query(QStringLiteral("SELECT TRUNC(DATA) D, ROUND(DATA) R, TRUNC(PESO) P, ROUND(PESO, 0) Q "
                                  "FROM ZUVRA_PEC.BOLETIM_ABATE B, ZUVRA_PEC.REL_BOLETIM_ABATE L "
                                  "WHERE L.ID_BOLETIM_ABATE = B.ID_BOLETIM_ABATE AND L.ID_REL_BOLETIM_ABATE = 2"));
    ASSERT_EQ(t.rows.size(), 1u);
    EXPECT_EQ(t.columns[0].kind, FieldKind::DateTime);
    EXPECT_EQ(t.columns[2].kind, FieldKind::Float);
    EXPECT_DOUBLE_EQ(t.rows[0][0].toDouble(), day(2026, 3, 10));
    EXPECT_DOUBLE_EQ(t.rows[0][1].toDouble(), day(2026, 3, 11));  // 12:00 rounds up
    // One weight serves both checks: it lies between 2500.5 and 2501, so TRUNC gives 2500 and
    // ROUND gives 2501.
    EXPECT_DOUBLE_EQ(t.rows[0][2].toDouble(), 2500.0);
    EXPECT_DOUBLE_EQ(t.rows[0][3].toDouble(), 2501.0);
    EXPECT_EQ(r.rows[0][3].toString(), QStringLiteral("obs"));
    // FOTO is NULL in this row, though its column was still described as a Blob above.
    EXPECT_FALSE(r.rows[0][4].isValid());
}

// The steps share one set of rows and their order matters: the joins and the sum read
// REL_BOLETIM_ABATE before the DELETE takes rows out of it.
TEST_P(DialectOnTargets, StatementsOfTheDialectGiveTheSameRows)
{
    // (+) outer join with a constant filter inside the join, a window sum, an
    // unaliased FROM subquery, a sequence, DELETE without FROM.
    Rows outer = query(QStringLiteral(
        "SELECT BA.ID_BOLETIM_ABATE, NVL(RB.LOCALIDADE_UF,'DE') UF, SUM(RB.QUANTIDADE) OVER() TOTAL "
        "FROM ZUVRA_PEC.BOLETIM_ABATE BA, ZUVRA_PEC.REL_BOLETIM_ABATE RB "
        "WHERE RB.ID_BOLETIM_ABATE(+) = BA.ID_BOLETIM_ABATE AND RB.LOCALIDADE_UF(+) = 'DE' "
        "ORDER BY BA.ID_BOLETIM_ABATE, RB.QUANTIDADE"));
    // The (+) beside the constant makes 'DE' part of the join condition. A boletim without a DE
    // row therefore stays in the result with NULLs on the right side, and NVL shows it as 'DE'; a
    // plain filter in the WHERE would drop it.
    ASSERT_EQ(outer.rows.size(), 4u);
    EXPECT_EQ(outer.rows[0][0].toDouble(), 10.0);
    EXPECT_EQ(outer.rows[2][0].toDouble(), 11.0);
    EXPECT_EQ(outer.rows[2][1].toString(), QStringLiteral("DE"));
    // OVER() has no partition, so every row carries the sum over the whole joined result, not that
    // of its own boletim.
    EXPECT_EQ(outer.rows[3][2].toDouble(), 15.0);

    // Outer joined to the first of two inner tables.
    Rows second = query(QStringLiteral(
        "SELECT BA.NUMERO, RB.QUANTIDADE FROM ZUVRA_PEC.BOLETIM_ABATE BA, ZUVRA_PEC.BOLETIM_ABATE B2, "
        "ZUVRA_PEC.REL_BOLETIM_ABATE RB WHERE B2.ID_BOLETIM_ABATE = BA.ID_BOLETIM_ABATE "
        "AND RB.ID_BOLETIM_ABATE(+) = BA.ID_BOLETIM_ABATE AND RB.LOCALIDADE_UF(+) = 'FE' ORDER BY BA.NUMERO"));
    ASSERT_EQ(second.rows.size(), 3u);
    // In order of NUMERO the quantities are 7, none and 2: the boletim in the middle has no FE row
    // and keeps its place with a NULL.
    EXPECT_EQ(second.rows[0][1].toDouble(), 7.0);
    EXPECT_FALSE(second.rows[1][1].isValid());
    EXPECT_EQ(second.rows[2][1].toDouble(), 2.0);

    Rows sub = query(QStringLiteral("SELECT COUNT(*), SUM(PESO) FROM (SELECT PESO FROM ZUVRA_PEC.REL_BOLETIM_ABATE "
                                    "WHERE ID_BOLETIM_ABATE = :B)"),
                     {P("B", db::ParamType::Float, 10.0)});
    // The column has no alias, so its name is the expression's text.
    EXPECT_EQ(sub.columns[0].name, QStringLiteral("COUNT(*)"));
    EXPECT_EQ(sub.rows[0][0].toDouble(), 3.0);
    EXPECT_DOUBLE_EQ(sub.rows[0][1].toDouble(), 10500.5);

    const QString next = QStringLiteral("SELECT ZUVRA_PEC.SEQ_BOLETIM_ABATE.NEXTVAL FROM DUAL");
    // The same text runs twice, and the second run must draw a new number, 101, and not give back
    // the first one's result.
    EXPECT_EQ(query(next).rows[0][0].toDouble(), 100.0);
    EXPECT_EQ(query(next).rows[0][0].toDouble(), 101.0);

    // The result of execute is the number of rows removed: the two FE rows that the join above
    // found, with quantities 7 and 2.
    EXPECT_EQ(execute(QStringLiteral("DELETE ZUVRA_PEC.REL_BOLETIM_ABATE WHERE LOCALIDADE_UF = :UF"),
                      {P("UF", db::ParamType::String, QStringLiteral("FE"))}),
              2);
    // Both bounds are bound at 0.9 of a day, which is 21:36. If the time were kept, the lower
    // bound would pass 10/03 12:00 and NUMERO 5 would be lost.
    Rows dated = query(QStringLiteral("SELECT NUMERO FROM ZUVRA_PEC.BOLETIM_ABATE WHERE DATA BETWEEN :A AND :B "
                                      "AND TIPO_ABATE IS NOT NULL ORDER BY 1"),
                       {P("A", db::ParamType::Date, day(2026, 3, 10) + 0.9), P("B", db::ParamType::Date, day(2026, 3, 11) + 0.9)});
    // A Date drops its time: 10/03 00:00 .. 11/03 00:00 holds 10/03 12:00 and 11/03 00:00.
    ASSERT_EQ(dated.rows.size(), 2u);
    EXPECT_EQ(dated.rows[0][0].toDouble(), 5.0);
    EXPECT_EQ(dated.rows[1][0].toDouble(), 12.0);
    // A number column against a text pattern (the filter's "containing").
    Rows like = query(QStringLiteral("SELECT NUMERO FROM ZUVRA_PEC.BOLETIM_ABATE WHERE NUMERO LIKE :P ORDER BY 1"),
                      {P("P", db::ParamType::String, QStringLiteral("1%"))});
    // The number is compared as text, so '1%' finds 12 and leaves out 5.
    ASSERT_EQ(like.rows.size(), 1u);
    EXPECT_EQ(like.rows[0][0].toDouble(), 12.0);
}

// Every statement here must fail, and with Oracle's number for the fault, whatever the target's
// own error looks like.
TEST_P(DialectOnTargets, ConstraintsAndFaultsCarryTheOracleCode)
{
    // The flag goes to errorOf and is true for the SELECTs. The codes separate close cases: 2291
    // is a missing parent (group 99), 2292 a parent still in use, 1400 a NULL on insert and 1407 a
    // NULL on update. The insert of '' into NUMERO expects 1400 because '' is NULL, not a
    // malformed number.
    struct { const char* sql; int code; bool query; } cases[] = {
        {"INSERT INTO ZUVRA_PEC.GRUPO_ESPECIE VALUES (1, 'DUPLICADO')", 1, false},
        {"INSERT INTO ZUVRA_PEC.BOLETIM_ABATE (ID_BOLETIM_ABATE, NUMERO, ANO, ID_GRUPO_ESPECIE) VALUES (20, 1, 2026, 99)",
         2291, false},
        {"DELETE ZUVRA_PEC.GRUPO_ESPECIE WHERE ID_GRUPO_ESPECIE = 1", 2292, false},
        {"INSERT INTO ZUVRA_PEC.BOLETIM_ABATE (ID_BOLETIM_ABATE, NUMERO) VALUES (21, '')", 1400, false},
        {"UPDATE ZUVRA_PEC.BOLETIM_ABATE SET NUMERO = NULL WHERE ID_BOLETIM_ABATE = 10", 1407, false},
        {"SELECT * FROM ZUVRA_PEC.NAO_EXISTE", 942, true},
        {"SELECT NAO_EXISTE FROM ZUVRA_PEC.GRUPO_ESPECIE", 904, true},
        {"SELECT 1 / 0 FROM DUAL", 1476, true},
        {"SELECT TO_NUMBER('abc') FROM DUAL", 1722, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf(QString::fromLatin1(c.sql), c.query), c.code) << c.sql;
}

// Oracle undoes only the failed statement, while PostgreSQL by itself refuses everything after an
// error until a rollback. The driver has to close that gap for the second insert below to run.
TEST_P(DialectOnTargets, FailedStatementInsideATransactionLeavesItUsable)
{
    conn->startTransaction();
    execute(QStringLiteral("INSERT INTO ZUVRA_PEC.GRUPO_ESPECIE VALUES (3, 'OVINOS')"));
    // Two kinds of failure follow each other, a write and then a read, before the transaction is
    // used again.
    EXPECT_EQ(errorOf(QStringLiteral("INSERT INTO ZUVRA_PEC.GRUPO_ESPECIE VALUES (1, 'DUPLICADO')")), 1);
    EXPECT_EQ(errorOf(QStringLiteral("SELECT 1 / 0 FROM DUAL"), true), 1476);
    execute(QStringLiteral("INSERT INTO ZUVRA_PEC.GRUPO_ESPECIE VALUES (4, 'CAPRINOS')"));
    EXPECT_TRUE(conn->inTransaction());
    conn->commit();
    // Read again after the commit, because PostgreSQL turns the COMMIT of a failed transaction
    // into a rollback without an error. Four rows prove that groups 3 and 4, from before and after
    // the failures, were both kept.
    Rows r = query(QStringLiteral("SELECT ID_GRUPO_ESPECIE FROM ZUVRA_PEC.GRUPO_ESPECIE ORDER BY 1"));
    ASSERT_EQ(r.rows.size(), 4u);
    EXPECT_EQ(r.rows[2][0].toDouble(), 3.0);
    EXPECT_EQ(r.rows[3][0].toDouble(), 4.0);
}

// A read snapshot refuses writes on both targets, in Oracle's words; once it
// ends, the connection writes again.
TEST_P(DialectOnTargets, ASnapshotRefusesWritesUntilItEnds)
{
    const QString insert = QStringLiteral("INSERT INTO ZUVRA_PEC.GRUPO_ESPECIE VALUES (3, 'OVINOS')");
    // Rollback ends the first snapshot and commit the second. The count of 2 in the second round
    // also shows that the first round's refused statements changed nothing.
    for (bool commit : {false, true}) {
        conn->startSnapshot();
        EXPECT_EQ(query(QStringLiteral("SELECT COUNT(*) FROM ZUVRA_PEC.GRUPO_ESPECIE")).rows.at(0).at(0).toDouble(), 2.0);
        EXPECT_EQ(errorOf(insert), 1456);
        // A second refusal with the same code shows that the first one left the snapshot open;
        // otherwise this statement would run or fail with another error.
        EXPECT_EQ(errorOf(QStringLiteral("DELETE ZUVRA_PEC.GRUPO_ESPECIE WHERE ID_GRUPO_ESPECIE = 2")), 1456);
        if (commit)
            conn->commit();
        else
            conn->rollback();
        EXPECT_FALSE(conn->inTransaction());
    }
    // The very text that was refused twice now runs, so the refusal belonged to the snapshot and
    // not to the statement.
    execute(insert);
    EXPECT_EQ(query(QStringLiteral("SELECT COUNT(*) FROM ZUVRA_PEC.GRUPO_ESPECIE")).rows.at(0).at(0).toDouble(), 3.0);
}

// A statement run again inside a transaction (prepared by then) fails alone
// too, with the server's error, whether it writes or reads.
TEST_P(DialectOnTargets, RepeatedStatementFailingInsideATransactionUndoesItselfOnly)
{
    // Both texts stay the same through all rounds and only the bound values change. A prepared
    // statement can thus fail in one run and must work in the next.
    const QString insert = QStringLiteral("INSERT INTO ZUVRA_PEC.GRUPO_ESPECIE VALUES (:ID, :D)");
    const QString divide = QStringLiteral("SELECT 10 / :N FROM DUAL");
    // Calls the connection directly with a group id. New ids succeed, and id 1 breaks the unique
    // key because that group already exists.
    const auto put = [&](double id) {
        conn->execute(insert, {P("ID", db::ParamType::Float, id), P("D", db::ParamType::String, QStringLiteral("G"))});
    };
    // Gives the error's code, or 0 when nothing was thrown, so comparing with a nonzero code also
    // proves that the call failed.
    const auto codeOf = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const db::DbError& e) {
            return e.code();
        }
        return 0;
    };
    conn->startTransaction();
    // Each round puts one new group (10, 11, 12) and then makes a write and a read fail. The put
    // of the next round shows that the transaction survived both.
    for (int round = 0; round < 3; ++round) {
        put(10 + round);
        EXPECT_EQ(codeOf([&] { put(1); }), 1) << round;
        // 10 / 5 succeeds and, on the next line, 10 / 0 fails with the same text: the fault comes
        // from the value at run time, not from preparing the statement.
        EXPECT_EQ(query(divide, {P("N", db::ParamType::Float, 5.0)}).rows.at(0).at(0).toDouble(), 2.0) << round;
        EXPECT_EQ(codeOf([&] { query(divide, {P("N", db::ParamType::Float, 0.0)}); }), 1476) << round;
    }
    EXPECT_TRUE(conn->inTransaction());
    conn->commit();
    Rows r = query(QStringLiteral("SELECT ID_GRUPO_ESPECIE FROM ZUVRA_PEC.GRUPO_ESPECIE WHERE ID_GRUPO_ESPECIE >= 10 ORDER BY 1"));
    // Exactly the three good inserts remain; the filter from 10 up leaves out the groups that were
    // there before.
    ASSERT_EQ(r.rows.size(), 3u);
    EXPECT_EQ(r.rows[2][0].toDouble(), 12.0);
}

// A session runs more distinct statements than the driver keeps prepared: the
// statement that overflows the cache, and every one after, still runs.
// Inside a transaction too, where each statement runs under a savepoint.
TEST_P(DialectOnTargets, ManyDistinctStatementsKeepRunning)
{
    // The second pass repeats the same 300 texts on the same connection, this time inside one
    // transaction.
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "alone");
        if (inTransaction)
            conn->startTransaction();
        for (int i = 0; i < 300; ++i) {
            // The number is written into the text on purpose, since a bound parameter would make
            // all 300 rounds one and the same statement.
            const QString sql = QStringLiteral("SELECT COUNT(*) + %1 FROM ZUVRA_PEC.GRUPO_ESPECIE").arg(i);
            // The second run meets a text that has already been run once, while the first meets a
            // new one in the first pass.
            for (int again = 0; again < 2; ++again) {
                Rows r = query(sql);
                ASSERT_EQ(r.rows.size(), 1u) << i;
                // There are two groups, so round 7 must answer 9. A result that belonged to
                // another cached statement would show at once.
                ASSERT_EQ(r.rows[0][0].toDouble(), 2.0 + i) << i;
            }
        }
        if (inTransaction)
            conn->commit();
    }
}

namespace {

// ROWNUM numbers the rows that pass the other conditions, and only as long as rows are accepted.
TEST_P(DialectOnTargets, RownumInAWhereKeepsTheFirstRows)
{
    const QString base = QStringLiteral("SELECT NUMERO FROM ZUVRA_PEC.BOLETIM_ABATE WHERE ");
    // ROWNUM = 2 finds nothing: the first candidate gets number 1, is refused, and the next
    // candidate gets 1 again. ROWNUM <= 5 with ANO = 2026 gives 2 because only two rows are of
    // that year. 3 > ROWNUM is the limit written the other way round, and <= :N takes it from a
    // parameter bound to 1.
    struct { const char* where; size_t rows; } cases[] = {
        {"ROWNUM <= 2", 2}, {"ANO = 2026 AND ROWNUM <= 5", 2}, {"ROWNUM = 1 AND ANO = 2025", 1},
        {"ROWNUM < 1", 0}, {"ROWNUM = 2", 0}, {"3 > ROWNUM", 2}, {"ROWNUM <= :N", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(query(base + QString::fromLatin1(c.where), {P("N", db::ParamType::Float, 1.0)}).rows.size(), c.rows)
            << c.where;
    // The limit stands first in the text but still applies after TIPO_ABATE = 'T'; the answer is
    // the first row of that type, not the first row of the table.
    Rows first = query(base + QStringLiteral("ROWNUM <= 1 AND TIPO_ABATE = 'T'"));
    ASSERT_EQ(first.rows.size(), 1u);
    EXPECT_EQ(first.rows[0][0].toDouble(), 12.0);
    // Rows are numbered before grouping: a LIMIT would count them after.
    EXPECT_EQ(errorOf(QStringLiteral("SELECT COUNT(*) FROM ZUVRA_PEC.BOLETIM_ABATE WHERE ROWNUM <= 1"), true), 900);
}

// Goes through db::Database and its parameter list instead of the fixture's conn, so the choice of
// driver is made from SERVER NAME alone. Reading the groups proves that it reached the same data.
TEST_P(DialectOnTargets, ADatabaseComponentOpensTheDriverItsServerNameNames)
{
    db::Database database;
    database.setParams({QStringLiteral("SERVER NAME=") + serverName});
    db::Connection& own = database.connection();
    Rows r = drivertest::readAll(own, QStringLiteral("SELECT DESCRICAO FROM ZUVRA_PEC.GRUPO_ESPECIE ORDER BY 1"), {});
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[0][0].toString(), QStringLiteral("BOVINOS"));
}

// A read-only snapshot on the server goes on after a failed statement (one
// still to prepare, one prepared, one inside a block) and still sees the
// database as it was at its first read; a lock taken in it outlives a later
// failed statement.
TEST_P(DialectOnTargets, ASnapshotOutlivesAFailedStatementWithItsState)
{
    if (GetParam() == Target::Embedded)
        GTEST_SKIP() << "a reader of the embedded file without WAL blocks the other session's write";
    // A second session that writes while the first one reads. No transaction is started on it, so
    // each insert is committed at once.
    auto other = db::driver::connect({QStringLiteral("SERVER NAME=") + serverName});
    const QString count = QStringLiteral("SELECT COUNT(*) FROM ZUVRA_PEC.GRUPO_ESPECIE");
    const QString divide = QStringLiteral("SELECT 10 / :N FROM DUAL");
    // Always the same count, compared with its value at the start of the snapshot.
    const auto groups = [&] { return query(count).rows.at(0).at(0).toDouble(); };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        conn->startSnapshot();
        // This first read fixes what the snapshot sees, so it has to come before the other
        // session's insert.
        const double before = groups();
        // The ids are 10 and 11, one for each round, so the second insert does not collide with
        // the first.
        other->execute(QStringLiteral("INSERT INTO ZUVRA_PEC.GRUPO_ESPECIE VALUES (:1, 'NOVO')"),
                       {P("1", db::ParamType::Float, 10.0 + round)});
        // The round is written into the text so that it is new each time and still has to be
        // prepared when it fails inside the snapshot.
        EXPECT_EQ(errorOf(QStringLiteral("SELECT TO_NUMBER('abc') + %1 FROM DUAL").arg(round), true), 1722);
        EXPECT_EQ(query(divide, {P("N", db::ParamType::Float, 5.0)}).rows.at(0).at(0).toDouble(), 2.0);
        try {
            query(divide, {P("N", db::ParamType::Float, 0.0)});
            ADD_FAILURE() << "no error dividing by zero";
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.code(), 1476);
        }
        // Only the fact of an error is checked, since the block has two reasons to fail: it writes
        // inside a read-only snapshot and it divides by zero.
        EXPECT_NE(errorOf(QStringLiteral("BEGIN UPDATE ZUVRA_PEC.GRUPO_ESPECIE SET DESCRICAO = 'X' WHERE 1 / 0 = 1; END;")), 0);
        // The other session's row is already committed, yet the count must not move. A driver that
        // recovered by starting a new transaction would see it here.
        EXPECT_EQ(groups(), before);
        if (round == 1) {
            // The lock stays through a failure until the snapshot ends.
            conn->lockForTransaction(QStringLiteral("snapshot-lock"));
            // Fails after the lock was taken. Undoing the whole transaction to recover would also
            // release the lock.
            EXPECT_EQ(errorOf(QStringLiteral("SELECT 1 / 0 FROM DUAL"), true), 1476);
            PGconn* pg = static_cast<PGconn*>(other->nativeHandle());
            // The other session tries the lock without waiting; "f" means it is still held. The
            // key expression has to match the one lockForTransaction uses for this name, or the
            // attempt would succeed on a different lock.
            PGresult* r = PQexec(pg, "SELECT pg_try_advisory_xact_lock(hashtextextended('snapshot-lock', 0))");
            EXPECT_STREQ(PQgetvalue(r, 0, 0), "f");
            PQclear(r);
            EXPECT_EQ(groups(), before);
        }
        EXPECT_TRUE(conn->inTransaction());
        conn->rollback();
        // With the snapshot over, the count takes in the row inserted meanwhile. In the first
        // round it goes from 2 to 3, in the second from 3 to 4.
        EXPECT_EQ(groups(), before + 1);
    }
}

// The same value, to the last bit of a number (NaN equal to NaN).
::testing::AssertionResult sameValue(const db::Value& a, const db::Value& b)
{
    // Validity and type come first, so a number never passes for its text. Two invalid values skip
    // the type check and meet in the plain comparison at the end.
    if (a.isValid() != b.isValid() || (a.isValid() && a.typeId() != b.typeId()))
        return ::testing::AssertionFailure() << a.typeName() << " against " << b.typeName();
    if (a.typeId() == QMetaType::Double) {
        const double x = a.toDouble(), y = b.toDouble();
        // Comparing bytes tells -0 from 0, which == would call equal. NaN needs its own test
        // because two NaNs may differ in their bits.
        if (std::memcmp(&x, &y, sizeof x) != 0 && !(std::isnan(x) && std::isnan(y)))
            return ::testing::AssertionFailure() << std::setprecision(17) << x << " against " << y;
        return ::testing::AssertionSuccess();
    }
    if (a != b)
        return ::testing::AssertionFailure() << a.toString().toStdString() << " against " << b.toString().toStdString();
    return ::testing::AssertionSuccess();
}

// A result read whole into the row store, as a dataset reads it, holds the
// values the cursor gives one by one: dates with and without a time,
// fractions of a second, years past 9999 and before Christ, numbers in every
// form the server writes, text beyond ASCII, empty text, binary and NULLs.
TEST_P(DialectOnTargets, AResultReadWholeHoldsTheValuesReadOneByOne)
{
    // This text serves both targets; dividing by 7 gives fractions that do not end, where a lost
    // last digit would show. On the server it is replaced by a table with harder values.
    QString sql = QStringLiteral("SELECT ID_BOLETIM_ABATE, NUMERO / 7, DATA, TRUNC(DATA), TIPO_ABATE, OBSERVACAO, "
                                 "'ação' || ID_BOLETIM_ABATE, FOTO FROM ZUVRA_PEC.BOLETIM_ABATE ORDER BY 1");
    if (GetParam() == Target::Server) {
        // Goes straight to PostgreSQL, past the dialect, to use types and values such as
        // timestamptz, infinity and BC dates. PQexec runs both statements as one transaction and
        // returns the last result, or the error that stopped them, so one status check covers
        // both.
        PGresult* r = PQexec(static_cast<PGconn*>(conn->nativeHandle()), R"(
            CREATE TABLE "ZUVRA_PEC"."VALORES" ("K" integer, "N" numeric, "F" float8, "D" timestamp(6), "Z" date,
                "TZ" timestamptz, "B" boolean, "T" text, "V" varchar(10));
            INSERT INTO "ZUVRA_PEC"."VALORES" VALUES
              (1, 'NaN', 'Infinity', '2026-03-10 12:34:56.789012', '2026-03-10', '2026-03-10 12:00:30+00', true, 'ação', ''),
              (2, '-0.5', '-2.5e-300', '2026-03-10 00:00:00', '0044-03-15 BC', NULL, false, '', NULL),
              (3, '12345678901234567890.125', '1.5e300', '10000-01-01 00:00:00', '9999-12-31', NULL, NULL, NULL, 'x'),
              (4, '-Infinity', '0.1', '0044-03-15 12:00:00 BC', NULL, NULL, true, 'fim', 'ñ'),
              (5, '0.0000001', '-0', '1899-12-30 23:59:59.999999', '1900-01-01', NULL, false, 'a', 'b'),
              (6, NULL, NULL, 'infinity', '-infinity', NULL, NULL, NULL, NULL))");
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        // Copied before PQclear, which frees the text the result points to. The assertion waits
        // until after the clear, so a failure does not leak the result.
        const std::string why = PQresultErrorMessage(r);
        PQclear(r);
        ASSERT_TRUE(ok) << why;
        // K only orders the rows and is not selected, so the column indexes below start at N: D is
        // 2, Z is 3 and TZ is 4.
        sql = QStringLiteral("SELECT N, F, D, Z, TZ, B, T, V FROM ZUVRA_PEC.VALORES ORDER BY K");
        // The fraction of a second and a date alone, as days.
        Rows one = query(sql);
        ASSERT_EQ(one.rows.size(), 6u);
        EXPECT_DOUBLE_EQ(one.rows[0][2].toDouble(), day(2026, 3, 10) + (12 * 3600 + 34 * 60 + 56.789012) / 86400.0);
        EXPECT_EQ(one.rows[0][3].toDouble(), day(2026, 3, 10));
        // The session's zone may move the hour and minute, so only the seconds are compared: the
        // day value becomes whole seconds, and the remainder by 60 must be 30.
        EXPECT_EQ(std::fmod(std::round(one.rows[0][4].toDouble() * 86400.0), 60.0), 30.0);  // the zone's seconds
        EXPECT_EQ(one.rows[2][3].toDouble(), day(9999, 12, 31));
        EXPECT_EQ(one.rows[2][2].toDouble(), day(10000, 1, 1));
        EXPECT_EQ(one.rows[1][3].toDouble(), day(-44, 3, 15));  // 44 BC
        EXPECT_EQ(one.rows[3][2].toDouble(), day(-44, 3, 15) + 0.5);
        // Infinite dates have no day number and come back as infinite doubles, with their sign.
        EXPECT_EQ(one.rows[5][2].toDouble(), std::numeric_limits<double>::infinity());
        EXPECT_EQ(one.rows[5][3].toDouble(), -std::numeric_limits<double>::infinity());
        EXPECT_EQ(one.rows[1][0].toDouble(), -0.5);
        EXPECT_EQ(one.rows[4][0].toDouble(), 1e-7);
    }
    Rows one = query(sql);
    ASSERT_FALSE(one.rows.empty());
    db::RowStore store;
    // A second run of the same query, read in one go. Both reads are ordered by a key, so row n of
    // the store is row n of the list.
    conn->open(sql, {})->fetchAll(store);
    // Both sizes must agree before the loops, which index the list by the store's own bounds.
    ASSERT_EQ(store.rows(), int(one.rows.size()));
    ASSERT_EQ(store.columns(), int(one.columns.size()));
    for (int row = 0; row < store.rows(); ++row)
        for (int col = 0; col < store.columns(); ++col)
            EXPECT_TRUE(sameValue(store.value(store.at(row, col)), one.rows[size_t(row)][size_t(col)]))
                << "row " << row << ", column " << one.columns[size_t(col)].name.toStdString();
}

// A date-time with seconds, bound as a parameter and read back, keeps its
// second: the day's fraction is rounded to the nearest second, never cut
// (2 seconds are 0.0000231..., a hair under the second as a double).
TEST_P(DialectOnTargets, DateTimesWithSecondsComeBackToTheSecond)
{
    // Seconds since midnight and the text they must give: 49507 is 13 * 3600 + 45 * 60 + 7, so
    // 13:45:07. The last case, 86399, is one second before midnight and must not be rounded into
    // the next day.
    const struct {
        int secs;
        const char* texto;
    } casos[] = {{2, "10/03/2026 00:00:02"}, {5, "10/03/2026 00:00:05"}, {49507, "10/03/2026 13:45:07"},
                 {86399, "10/03/2026 23:59:59"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.secs);
        const double v = day(2026, 3, 10) + c.secs / 86400.0;
        ASSERT_EQ(execute(QStringLiteral("UPDATE ZUVRA_PEC.BOLETIM_ABATE SET DATA = :D WHERE ID_BOLETIM_ABATE = 11"),
                          {P("D", db::ParamType::DateTime, v)}),
                  1);
        // Reads the value as a number and as text made by the target, so an error in storing is
        // not hidden by the same error in reading.
        const Rows r = query(QStringLiteral("SELECT DATA, TO_CHAR(DATA, 'DD/MM/YYYY HH24:MI:SS') FROM "
                                            "ZUVRA_PEC.BOLETIM_ABATE WHERE ID_BOLETIM_ABATE = 11"));
        ASSERT_EQ(r.rows.size(), 1u);
        EXPECT_EQ(r.rows[0][1].toString().toStdString(), c.texto);
        // Turns the day's fraction back into seconds. Rounding here absorbs only the noise of the
        // double; a second lost in storage would still show.
        EXPECT_EQ(std::llround((r.rows[0][0].toDouble() - day(2026, 3, 10)) * 86400.0), c.secs);
        // Compared with a bound date-time, the stored value is the same instant.
        const Rows igual = query(QStringLiteral("SELECT COUNT(*) FROM ZUVRA_PEC.BOLETIM_ABATE WHERE DATA = :D"),
                                 {P("D", db::ParamType::DateTime, v)});
        EXPECT_EQ(igual.rows[0][0].toDouble(), 1.0);
    }
}

// A catalog procedure the server implements runs there as one statement, its
// argument expressions folded in; the embedded file runs the program's own.
// Either way the block is atomic and an application error keeps its code and
// text.
TEST_P(DialectOnTargets, AProcedureTheServerImplementsRunsWhereTheDataIs)
{
    // Registers the program's version of the routine, for both targets. It adds " (programa)" to
    // the text while the server's function adds " (servidor)", so the stored row tells which of
    // the two ran.
    db::Catalog::instance().addProcedure(
        {QStringLiteral("ZUVRA_PEC.PKG_TESTE.GRAVA_GRUPO"), 2, 2,
         [](db::Session& s, const db::RoutineArgs& a) {
             // The same refusal, with the same code and text, as in the server's function below,
             // so the checks at the end need not know the target.
             if (a[0].isNull())
                 throw db::DbError(20002, QStringLiteral("ORA-20002: Informe o grupo."));
             // Writes through the session it was given and not through the test's conn, which a
             // lambda without captures could not reach anyway.
             s.connection().execute(QStringLiteral("INSERT INTO ZUVRA_PEC.GRUPO_ESPECIE VALUES (:ID, :D)"),
                                    {P("ID", db::ParamType::Float, a[0]),
                                     P("D", db::ParamType::String, a[1].toString() + QStringLiteral(" (programa)"))});
         },
         true});
    if (GetParam() == Target::Server) {
        // The dot is inside the quotes: package and routine make one function name in the schema.
        // Both arguments are text, hence the cast of the id. The error is raised under the general
        // state P0001, so the number 20002 travels only in the message.
        PGresult* r = PQexec(static_cast<PGconn*>(conn->nativeHandle()), R"(
            CREATE FUNCTION "ZUVRA_PEC"."PKG_TESTE.GRAVA_GRUPO"(id text, descricao text) RETURNS void
            LANGUAGE plpgsql AS $$
            BEGIN
              IF id IS NULL THEN
                RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = 'ORA-20002: Informe o grupo.';
              END IF;
              INSERT INTO "ZUVRA_PEC"."GRUPO_ESPECIE" VALUES (CAST(id AS numeric), descricao || ' (servidor)');
            END $$)");
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        const std::string why = PQresultErrorMessage(r);
        PQclear(r);
        ASSERT_TRUE(ok) << why;
    }
    // The mark expected at the end of the stored description, by target.
    const QString where = GetParam() == Target::Server ? QStringLiteral("servidor") : QStringLiteral("programa");

    // The arguments are expressions that use :ID twice: :ID + 1 gives group 5, and UPPER(:D) ||
    // '-' || :ID gives OVINOS-4, with the 4 written as a plain whole number.
    execute(QStringLiteral("BEGIN\n  ZUVRA_PEC.PKG_TESTE.GRAVA_GRUPO(:ID + 1, UPPER(:D) || '-' || :ID);\nEND;"),
            {P("ID", db::ParamType::Float, 4.0), P("D", db::ParamType::String, QStringLiteral("ovinos"))});
    Rows r = query(QStringLiteral("SELECT DESCRICAO FROM ZUVRA_PEC.GRUPO_ESPECIE WHERE ID_GRUPO_ESPECIE = 5"));
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][0].toString(), QStringLiteral("OVINOS-4 (%1)").arg(where));

    // The failing call undoes the block's earlier statement; the error is the routine's.
    try {
        // The insert of group 6 succeeds before the call with a NULL id fails; the count below
        // must then find no group 6.
        execute(QStringLiteral("BEGIN\n  INSERT INTO ZUVRA_PEC.GRUPO_ESPECIE VALUES (6, 'CAPRINOS');\n"
                               "  ZUVRA_PEC.PKG_TESTE.GRAVA_GRUPO(NULL, 'x');\nEND;"));
        // Reached only if nothing was thrown; without it, a call that wrongly succeeded would pass
        // unnoticed.
        ADD_FAILURE() << "the routine's refusal went through";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.code(), 20002);
        EXPECT_EQ(e.message(), QStringLiteral("ORA-20002: Informe o grupo."));
    }
    EXPECT_EQ(query(QStringLiteral("SELECT COUNT(*) FROM ZUVRA_PEC.GRUPO_ESPECIE WHERE ID_GRUPO_ESPECIE = 6")).rows[0][0].toDouble(),
              0.0);
    // Counted arguments as for any procedure.
    EXPECT_EQ(errorOf(QStringLiteral("BEGIN ZUVRA_PEC.PKG_TESTE.GRAVA_GRUPO(1); END;")), 6550);
}

}  // namespace

// Gives the suite its two targets; without it the TEST_P bodies above would run for none. A test
// added to the suite runs on both unless it skips one itself.
INSTANTIATE_TEST_SUITE_P(BothTargets, DialectOnTargets, ::testing::Values(Target::Embedded, Target::Server),
                         targetName);
