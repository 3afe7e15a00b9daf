// Statements of the module's kind: joins, outer joins, windows, inline views,
// parameters, DML, blocks, catalog routines, sequences, roles and errors.

#include "test_driver_fixture.h"

#include "platform/format/Messages.h"

using namespace drivertest;
using db::FieldKind;
using db::ParamType;

namespace {

// ---- parameters

TEST_F(DriverTest, ParametersBindByNameWithoutRegardToCaseAndOnceForRepeats)
{
    // A single TIPO_ABATE value has to fill both :TIPO_ABATE and :tipo_abate, and EMPRESA has to
    // fill :Empresa. When the value is '0', DECODE returns the same NVL expression as the left
    // side, so the filter accepts every row.
    const QString sql = QStringLiteral(
        "SELECT COUNT(1) FROM ZUVRA_PEC.BOLETIM_ABATE B WHERE B.CODIGO_EMPRESA = :Empresa "
        "AND NVL(B.TIPO_ABATE,'P') = DECODE (:TIPO_ABATE, '0', NVL(B.TIPO_ABATE,'P'), :tipo_abate)");
    // The NULL kind of bulletin 12 counts as 'P' through NVL, so 'P' finds bulletins 10 and 12,
    // 'T' finds 11 and '0' finds all three.
    struct { const char* tipo; double count; } cases[] = {{"0", 3}, {"P", 2}, {"T", 1}};
    for (auto& c : cases) {
        EXPECT_EQ(scalar(sql, {P("EMPRESA", ParamType::Float, 1.0), P("TIPO_ABATE", ParamType::String, c.tipo)}).toDouble(),
                  c.count)
            << c.tipo;
    }
}

TEST_F(DriverTest, ParameterTypesBindAsOracleWould)
{
    // Date drops the time; DateTime keeps it; '' binds as NULL; a bound float
    // compares equal to a stored whole NUMBER; text digits compare as text.
    const QString between = QStringLiteral(
        "SELECT COUNT(1) FROM ZUVRA_PEC.BOLETIM_ABATE B WHERE B.DATA BETWEEN :DATA_INICIAL AND :DATA_FINAL");
    // As dates the bounds become 46091 and 46092, so bulletin 10 at 46091.5 and bulletin 11 at
    // 46092 both fall inside.
    EXPECT_EQ(scalar(between, {P("DATA_INICIAL", ParamType::Date, day(2026, 3, 10) + 0.9),
                               P("DATA_FINAL", ParamType::Date, day(2026, 3, 11) + 0.9)}).toDouble(), 2.0);
    // With the time kept the range is 46091.9 to 46092.9, which leaves out bulletin 10 at noon and
    // finds just bulletin 11.
    EXPECT_EQ(scalar(between, {P("DATA_INICIAL", ParamType::DateTime, day(2026, 3, 10) + 0.9),
                               P("DATA_FINAL", ParamType::DateTime, day(2026, 3, 11) + 0.9)}).toDouble(), 1.0);
    // A QDate is accepted in place of a day number, and a range with equal ends still includes a
    // row stored at midnight of that day.
    EXPECT_EQ(scalar(between, {P("DATA_INICIAL", ParamType::Date, QDate(2026, 3, 11)),
                               P("DATA_FINAL", ParamType::Date, QDate(2026, 3, 11))}).toDouble(), 1.0);
    EXPECT_FALSE(scalar(QStringLiteral("SELECT :S FROM DUAL"), {P("S", ParamType::String, QString())}).isValid());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(1) FROM ZUVRA_PEC.BOLETIM_ABATE WHERE NUMERO = :N"),
                     {P("N", ParamType::Float, 5.0)}).toDouble(), 1.0);
    // The stored text has leading zeros, so binding the value as a number would lose them and find
    // nothing.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(1) FROM ZUVRA_FIS.EMPRESA WHERE CGC = :C"),
                     {P("C", ParamType::String, QStringLiteral("0002"))}).toDouble(), 1.0);
    // Placeholders may be numbers, and a parameter name may be given with its colon, as ":2" is
    // here. The Unknown type still has to bind 0.5 as a number for the sum to be 2.5.
    EXPECT_EQ(scalar(QStringLiteral("SELECT :1 + :2 FROM DUAL"),
                     {P("1", ParamType::Integer, 2), P(":2", ParamType::Unknown, 0.5)}).toDouble(), 2.5);
}

TEST_F(DriverTest, MissingParameterIsNamed)
{
    // "alpha" satisfies :ALPHA in spite of its case, so the message names :BETA alone.
    EXPECT_EQ(errorOf(QStringLiteral("SELECT :ALPHA, :BETA FROM DUAL"), {P("alpha", ParamType::Float, 1.0)}, true),
              QStringLiteral("ORA-01008: not all variables bound (:BETA)"));
}

TEST_F(DriverTest, TextInsideLiteralsAndCommentsIsNotTranslated)
{
    // If the translator looked inside the literal, :X would ask for a parameter, and || and (+)
    // would be rewritten as operators. The comments before, within and after the statement carry
    // similar bait, and the doubled quote must come back as a single one.
    Result r = query(QStringLiteral("-- DEMONSTRATIVO <> UF\nSELECT /*PRG# 3287*/ ':X || (+)' A, 'it''s' B, \"Data\"\n"
                                    "FROM (SELECT 1 \"Data\" FROM DUAL) -- trailing comment"));
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][0].toString(), QStringLiteral(":X || (+)"));
    EXPECT_EQ(r.rows[0][1].toString(), QStringLiteral("it's"));
    EXPECT_EQ(r.columns[2].name, QStringLiteral("Data"));
}

// ---- joins, windows, views

TEST_F(DriverTest, OuterJoinKeepsRowsWithoutMatchAndFiltersInsideTheJoin)
{
    // (+) on a join column and on a constant filter: bulletin 11 has only 'FE'
    // lines and still gives one row with null line columns.
    auto run = [&](double id) {
        // Both (+) conditions belong to the join itself. If the 'DE' test were applied after the
        // join, it would remove the row with null line columns and bulletin 11 would vanish.
        return query(QStringLiteral(
                         "SELECT BA.ID_BOLETIM_ABATE, NVL(RB.LOCALIDADE_UF,'DE') LOCALIDADE_UF, RB.QUANTIDADE, "
                         "SUM(RB.QUANTIDADE) OVER() TOTAL_QUANTIDADE "
                         "FROM ZUVRA_PEC.BOLETIM_ABATE BA, ZUVRA_PEC.REL_BOLETIM_ABATE RB, ZUVRA_FIS.EMPRESA E "
                         "WHERE RB.ID_BOLETIM_ABATE(+) = BA.ID_BOLETIM_ABATE AND RB.LOCALIDADE_UF(+) = 'DE' "
                         "AND E.CODIGO_EMPRESA = BA.CODIGO_EMPRESA AND BA.ID_BOLETIM_ABATE = :ID_BOLETIM_ABATE "
                         "ORDER BY RB.QUANTIDADE"),
                     {P("ID_BOLETIM_ABATE", ParamType::Float, id)});
    };
    // Bulletin 10 has 'DE' lines of 10 and 5 and an 'FE' line of 7. The join lets in just the 'DE'
    // ones, sorted as 5 then 10, so the window total is 15 and not 22.
    Result with = run(10);
    ASSERT_EQ(with.rows.size(), 2u);
    EXPECT_EQ(with.rows[0][2].toDouble(), 5.0);
    EXPECT_EQ(with.rows[1][3].toDouble(), 15.0);
    // The missing line gives NULL for the UF, which NVL turns into 'DE', and a SUM over nothing
    // but NULL is NULL rather than 0.
    Result without = run(11);
    ASSERT_EQ(without.rows.size(), 1u);
    EXPECT_EQ(without.rows[0][1].toString(), QStringLiteral("DE"));
    EXPECT_FALSE(without.rows[0][2].isValid());
    EXPECT_FALSE(without.rows[0][3].isValid());
}

TEST_F(DriverTest, OuterJoinOnSeveralColumns)
{
    // Company 1 has three bulletins but joins just number 5. Company 2 has none and must still
    // give a row, which needs the constant test on NUMERO to be part of the join.
    Result r = query(QStringLiteral(
        "SELECT E.CODIGO_EMPRESA, B.NUMERO FROM ZUVRA_FIS.EMPRESA E, ZUVRA_PEC.BOLETIM_ABATE B "
        "WHERE B.CODIGO_EMPRESA(+) = E.CODIGO_EMPRESA AND B.NUMERO(+) = 5 ORDER BY E.CODIGO_EMPRESA"));
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[0][1].toDouble(), 5.0);
    EXPECT_FALSE(r.rows[1][1].isValid());
}

TEST_F(DriverTest, AndBindsTighterThanOrInWhere)
{
    // Bulletins 10 (5/2026, P), 11 (12/2026, T), 12 (7/2025, no kind). Each
    // case gives another result when read as "(A OR B) AND C".
    struct Case {
        const char* where;
        // Expected bulletin ids in ascending order, before the doubling below.
        std::vector<double> ids;
    };
    // In the first case AND binds first, giving bulletin 10 from the left side and 11 from the
    // right; grouped the other way it would give 11 alone. The last case writes the parentheses
    // out and does give 11 alone, so they must survive translation.
    const std::vector<Case> cases{
        {"NUMERO = 5 OR NUMERO = 12 AND TIPO_ABATE = 'T'", {10, 11}},
        {"NUMERO = 5 OR NUMERO = 7 AND TIPO_ABATE IS NULL", {10, 12}},
        {"NUMERO = 5 AND TIPO_ABATE = 'P' OR NUMERO = 12", {10, 11}},
        {"(NUMERO = 5 OR NUMERO = 12) AND TIPO_ABATE = 'T'", {11}},
    };
    for (const Case& c : cases) {
        // The FROM list has two tables and no join condition, so the translator handles a comma
        // join whose WHERE has OR at its top level. ORDER BY 1 puts the doubled ids next to each
        // other.
        Result r = query(QStringLiteral("SELECT ID_BOLETIM_ABATE FROM ZUVRA_PEC.BOLETIM_ABATE BA, ZUVRA_PEC.GRUPO_ESPECIE G "
                                        "WHERE ")
                         + QString::fromLatin1(c.where) + QStringLiteral(" ORDER BY 1"));
        std::vector<double> ids;
        for (const auto& row : r.rows)
            ids.push_back(row[0].toDouble());
        // the cross join with two groups doubles every row
        std::vector<double> expected;
        // Turns {10, 11} into {10, 10, 11, 11}, one copy for each of the two groups in the
        // fixture.
        for (double id : c.ids)
            expected.insert(expected.end(), {id, id});
        EXPECT_EQ(ids, expected) << c.where;
    }
}

TEST_F(DriverTest, BulletinListStatementWithInlineViewAndAppendedClauses)
{
    // The outer SELECT filters and sorts on NUMERO_ANO, a column computed in the inline view, by
    // its quoted upper-case name. That works because the unquoted alias inside is reported in
    // upper case.
    const QString sql = QStringLiteral(
        "SELECT /*PRG# 3287*/ * FROM (\n"
        "SELECT BOLETIM_ABATE.*, TO_CHAR(BOLETIM_ABATE.NUMERO, '000')||'/'||TO_CHAR(BOLETIM_ABATE.DATA, 'YYYY') NUMERO_ANO,\n"
        " GRUPO_ESPECIE.DESCRICAO DESCRICAO_GRUPO_ESPECIE\n"
        " FROM ZUVRA_PEC.BOLETIM_ABATE, ZUVRA_PEC.GRUPO_ESPECIE\n"
        " WHERE BOLETIM_ABATE.ID_GRUPO_ESPECIE = GRUPO_ESPECIE.ID_GRUPO_ESPECIE\n"
        "   AND BOLETIM_ABATE.DATA BETWEEN :DATA_INICIAL AND :DATA_FINAL\n"
        "   AND BOLETIM_ABATE.CODIGO_EMPRESA = :EMPRESA\n"
        "   AND NVL(BOLETIM_ABATE.TIPO_ABATE,'P') = DECODE (:TIPO_ABATE, '0', NVL(BOLETIM_ABATE.TIPO_ABATE,'P'), :TIPO_ABATE)\n"
        ")\nWHERE \"NUMERO_ANO\" LIKE :F\nORDER BY \"NUMERO_ANO\"");
    // '0' lets every kind through, and '%/20%' matches any number whose year starts with 20, so
    // all three bulletins remain.
    Result r = query(sql, {P("DATA_INICIAL", ParamType::Date, day(2025, 1, 1)), P("DATA_FINAL", ParamType::Date, day(2026, 12, 31)),
                           P("EMPRESA", ParamType::Float, 1.0), P("TIPO_ABATE", ParamType::String, "0"),
                           P("F", ParamType::String, "%/20%")});
    ASSERT_EQ(r.rows.size(), 3u);
    // Nine columns come from BOLETIM_ABATE.* and two are added after them, which puts NUMERO_ANO
    // at index 9 and the group description at 10.
    ASSERT_EQ(r.columns.size(), 11u);
    EXPECT_EQ(r.columns[9].name, QStringLiteral("NUMERO_ANO"));
    EXPECT_EQ(r.columns[9].kind, FieldKind::String);
    EXPECT_EQ(r.columns[10].kind, FieldKind::String);
    // The DATE declaration must still be known after passing through the inner star and the outer
    // one.
    EXPECT_EQ(r.columns[3].kind, FieldKind::DateTime);
    // Sorting is by text: ' 005/2026', ' 007/2025', ' 012/2026'. The leading blank is the sign
    // place of TO_CHAR.
    EXPECT_EQ(r.rows[0][9].toString(), QStringLiteral(" 005/2026"));
    EXPECT_EQ(r.rows[2][9].toString(), QStringLiteral(" 012/2026"));
}

TEST_F(DriverTest, DualUnionDistinctExistsAndPartitionWindows)
{
    // No table column stands behind LOCALIDADE, so its name and String kind must be carried up
    // from the literals through the UNION ALL and the star.
    Result loc = query(QStringLiteral("SELECT * FROM \n(\nSELECT 'DE' localidade FROM dual\nUNION ALL\nSELECT 'FE' localidade FROM dual\n)"));
    ASSERT_EQ(loc.rows.size(), 2u);
    EXPECT_EQ(loc.columns[0].name, QStringLiteral("LOCALIDADE"));
    EXPECT_EQ(loc.columns[0].kind, FieldKind::String);
    EXPECT_EQ(loc.rows[1][0].toString(), QStringLiteral("FE"));

    EXPECT_EQ(query(QStringLiteral("SELECT DISTINCT LOCALIDADE_UF FROM ZUVRA_PEC.REL_BOLETIM_ABATE")).rows.size(), 2u);
    // Bulletin 10 is the one bulletin with a 'DE' line. Its two such lines still count once,
    // because EXISTS tests for a match and does not join.
    EXPECT_EQ(scalar(QStringLiteral(
                  "SELECT COUNT(1) FROM ZUVRA_PEC.BOLETIM_ABATE B WHERE EXISTS (SELECT 1 FROM ZUVRA_PEC.REL_BOLETIM_ABATE R "
                  "WHERE R.ID_BOLETIM_ABATE = B.ID_BOLETIM_ABATE AND R.LOCALIDADE_UF IN ('DE', 'XX'))")).toDouble(), 1.0);
    // Q adds up within each bulletin, 10 + 5 + 7 = 22 for bulletin 10 and 2 for bulletin 11, while
    // P runs over all four lines.
    Result w = query(QStringLiteral(
        "SELECT ID_REL_BOLETIM_ABATE, SUM(QUANTIDADE) OVER (PARTITION BY ID_BOLETIM_ABATE) Q, "
        "SUM(ROUND(PESO / 3, 2)) OVER () P FROM ZUVRA_PEC.REL_BOLETIM_ABATE ORDER BY 1"));
    ASSERT_EQ(w.rows.size(), 4u);
    EXPECT_EQ(w.rows[0][1].toDouble(), 22.0);
    EXPECT_EQ(w.rows[3][1].toDouble(), 2.0);
    // Each quotient is rounded before it is added, so 5000 / 3 counts as 1666.67. The tolerance
    // takes up the binary error of the sum.
    EXPECT_NEAR(w.rows[0][2].toDouble(), 1666.67 + 833.5 + 1000 + 266.67, 1e-9);
}

// ---- DML, sequences, catalog routines, blocks

TEST_F(DriverTest, DmlOnSchemaTablesAndDeleteWithoutFrom)
{
    // execute returns the number of rows changed, here the three lines of bulletin 10.
    EXPECT_EQ(conn->execute(QStringLiteral("UPDATE ZUVRA_PEC.REL_BOLETIM_ABATE SET PESO = PESO / 2 WHERE ID_BOLETIM_ABATE = :ID"),
                            {P("ID", ParamType::Float, 10.0)}), 3);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT PESO FROM ZUVRA_PEC.REL_BOLETIM_ABATE WHERE ID_REL_BOLETIM_ABATE = 3")).toDouble(), 1500.0);
    // NEXTVAL has to work inside a VALUES list too, next to a bound parameter.
    EXPECT_EQ(conn->execute(QStringLiteral("INSERT INTO ZUVRA_PEC.REL_BOLETIM_ABATE (ID_REL_BOLETIM_ABATE, ID_BOLETIM_ABATE, LOCALIDADE_UF) "
                                           "VALUES (ZUVRA_PEC.SEQ_BOLETIM_ABATE.NEXTVAL, 12, :UF)"),
                            {P("UF", ParamType::String, "DE")}), 1);
    EXPECT_EQ(conn->execute(QStringLiteral("DELETE ZUVRA_PEC.REL_BOLETIM_ABATE WHERE LOCALIDADE_UF = 'FE'"), {}), 2);
    EXPECT_EQ(conn->execute(QStringLiteral("DELETE ZUVRA_PEC.REL_BOLETIM_ABATE"), {}), 3);
}

TEST_F(DriverTest, SequenceValuesAreNeverHandedOutTwiceEvenAfterRollback)
{
    const QString next = QStringLiteral("SELECT ZUVRA_PEC.SEQ_BOLETIM_ABATE.NEXTVAL SEQUENCIAL FROM DUAL");
    // The first draw gives the very number passed to createSequence, not the one after it.
    Result first = query(next);
    EXPECT_EQ(first.columns[0].name, QStringLiteral("SEQUENCIAL"));
    EXPECT_EQ(first.columns[0].kind, FieldKind::Float);
    EXPECT_EQ(first.rows[0][0].toDouble(), 100.0);
    // The draw of 101 happens inside a transaction that is then rolled back. The next draw must
    // still be 102, so the sequence's progress has to survive the rollback.
    conn->startTransaction();
    EXPECT_EQ(scalar(next).toDouble(), 101.0);
    conn->rollback();
    EXPECT_EQ(scalar(next).toDouble(), 102.0);
    // CURRVAL repeats the last number drawn and does not move the sequence on.
    EXPECT_EQ(scalar(QStringLiteral("SELECT ZUVRA_PEC.SEQ_BOLETIM_ABATE.CURRVAL FROM DUAL")).toDouble(), 102.0);
    EXPECT_EQ(errorOf(QStringLiteral("SELECT ZUVRA_PEC.NO_SUCH_SEQ.NEXTVAL FROM DUAL"), {}, true),
              QStringLiteral("ORA-02289: sequence does not exist"));
}

TEST_F(DriverTest, ADatabaseHeldByAnotherProcessSaysSoWhateverTheStatement)
{
    // Another process holds the write lock beyond this connection's wait.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dir.filePath(QStringLiteral("test.db")).toUtf8().constData(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, without waiting for a first write, so
    // statements that write on conn are refused from here on.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Cuts the wait to 100 ms, so that each refused statement below fails quickly.
    sqlite3_busy_timeout(static_cast<sqlite3*>(conn->nativeHandle()), 100);
    // A sequence draw, a block and a plain UPDATE must all report this same text, although the
    // lock stops each of them at a different point.
    const QString busy = QStringLiteral("ORA-00054: ") + msg::text(msg::Id::DatabaseBusy);
    // A sequence is not reported missing, a block not as a bare lock.
    EXPECT_EQ(errorOf(QStringLiteral("SELECT ZUVRA_PEC.SEQ_BOLETIM_ABATE.NEXTVAL FROM DUAL"), {}, true), busy);
    EXPECT_EQ(errorOf(QStringLiteral("BEGIN DELETE ZUVRA_PEC.REL_BOLETIM_ABATE WHERE ID_BOLETIM_ABATE = 11; END;")),
              busy);
    EXPECT_EQ(errorOf(QStringLiteral("UPDATE ZUVRA_PEC.REL_BOLETIM_ABATE SET PESO = 1")), busy);
    // The refused block and UPDATE must not leave a transaction open behind them.
    EXPECT_FALSE(conn->inTransaction());
    // The lock has to be released before the final draw, which writes again.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Released, the sequence hands out a value again (a value drawn by the
    // failed statement stays a gap).
    EXPECT_GE(scalar(QStringLiteral("SELECT ZUVRA_PEC.SEQ_BOLETIM_ABATE.NEXTVAL FROM DUAL")).toDouble(), 100.0);
}

// Adds package routines written in C++ to the fixture's catalog, so that SQL text can call them by
// their dotted names. The bodies reach the database and the stored values through the session they
// are handed.
class CatalogTest : public DriverTest {
protected:
    void SetUp() override
    {
        // Runs first because it creates the file and opens conn, which the tests use together with
        // these routines.
        DriverTest::SetUp();
        auto& cat = db::Catalog::instance();
        // The two numbers after a name give the argument counts accepted, so 2, 2 means exactly
        // two. GET_EMPRESA reads the session key that SET_EMPRESA writes, and the two bodies must
        // keep the same key.
        cat.addFunction({QStringLiteral("ZUVRA.PKG_ZUVRA.GET_EMPRESA"), 0, 0, FieldKind::Float,
                         [](db::Session& s, const db::RoutineArgs&) { return s.get(QStringLiteral("EMPRESA")); }});
        cat.addFunction({QStringLiteral("ZUVRA.PKG_ZUVRA.GET_NO_INSERT"), 0, 0, FieldKind::Float,
                         [](db::Session&, const db::RoutineArgs&) { return db::Value(1.0); }});
        // Returns an invalid value, that is NULL, which lets a test see NVL replace a function's
        // result.
        cat.addFunction({QStringLiteral("ZUVRA.PKG_ZUVRA.GET_NO_UPDATE"), 0, 0, FieldKind::Float,
                         [](db::Session&, const db::RoutineArgs&) { return db::Value(); }});
        // Weighs its first argument by ten so that swapped arguments show: (2, 7) gives 27, while
        // (7, 2) would give 72.
        cat.addFunction({QStringLiteral("ZUVRA_PEC.PKG_BOLETIM_ABATE.SALDO"), 2, 2, FieldKind::Float,
                         [](db::Session&, const db::RoutineArgs& a) { return db::Value(a[0].toDouble() * 10 + a[1].toDouble()); }});
        cat.addProcedure({QStringLiteral("ZUVRA.PKG_ZUVRA.SET_EMPRESA"), 1, 1,
                          [](db::Session& s, const db::RoutineArgs& a) { s.set(QStringLiteral("EMPRESA"), a[0]); }});
        cat.addProcedure({QStringLiteral("ZUVRA_PEC.PKG_TESTE.GRAVA"), 2, 2, [](db::Session& s, const db::RoutineArgs& a) {
                              // Writes through the session's own connection, so the insert belongs
                              // to the transaction of the calling block and is undone with it.
                              s.connection().execute(
                                  QStringLiteral("INSERT INTO ZUVRA_PEC.GRUPO_ESPECIE VALUES (:ID, :D)"),
                                  {P("ID", ParamType::Float, a[0]), P("D", ParamType::String, a[1])});
                          }});
        cat.addProcedure({QStringLiteral("ZUVRA_PEC.PKG_TESTE.FALHA"), 0, 0, [](db::Session&, const db::RoutineArgs&) {
                              throw db::DbError(20001, QStringLiteral("ORA-20001: Boletim já gerado"));
                          }});
        // The callback refuses a role by throwing; returning normally accepts it.
        cat.setRoleCheck([](db::Session&, const QString& role, const QString& password) {
            if (role != QLatin1String("ZUVRA_ROLE") || password != QLatin1String("segredo"))
                throw db::DbError(1979, QStringLiteral("ORA-01979: missing or invalid password for role '%1'").arg(role));
        });
    }
    // The catalog outlives a single test, so the role check is taken out again to keep it from
    // acting on later tests.
    void TearDown() override { db::Catalog::instance().setRoleCheck({}); }
    // The fixture starts with two groups, so the result shows whether an insert lasted.
    int groups() { return scalar(QStringLiteral("SELECT COUNT(1) FROM ZUVRA_PEC.GRUPO_ESPECIE")).toInt(); }
};

TEST_F(CatalogTest, BlocksCallProceduresAndQueriesReachPackageFunctions)
{
    // Stores 1.0 in the session. The query below picks its company through GET_EMPRESA, written
    // without parentheses and therefore open to being mistaken for a column.
    conn->execute(QStringLiteral("BEGIN ZUVRA.PKG_ZUVRA.SET_EMPRESA(:empresa); END;"), {P("empresa", ParamType::Float, 1.0)});
    Result logo = query(QStringLiteral("SELECT RAZAO_SOCIAL FROM ZUVRA_FIS.EMPRESA\n WHERE CODIGO_EMPRESA = ZUVRA.PKG_ZUVRA.GET_EMPRESA"));
    ASSERT_EQ(logo.rows.size(), 1u);
    EXPECT_EQ(logo.rows[0][0].toString(), QStringLiteral("FRIGORIFICO UM"));
    // A second connection on the same handle shares the session.
    auto other = db::driver::attach(conn->nativeHandle());
    // The same function called in lower case and with empty parentheses must resolve to the same
    // catalog entry.
    auto c = other->open(QStringLiteral("SELECT zuvra.pkg_zuvra.get_empresa() FROM DUAL"), {});
    ASSERT_TRUE(c->next());
    EXPECT_EQ(c->value(0).toDouble(), 1.0);

    // GET_NO_INSERT returns 1 and passes through NVL, while GET_NO_UPDATE returns NULL and becomes
    // 0.
    Result perm = query(QStringLiteral("SELECT NVL(zuvra.pkg_zuvra.get_NO_INSERT,0) NO_INSERT, NVL(zuvra.pkg_zuvra.get_NO_UPDATE,0) "
                                       "NO_UPDATE from DUAL"));
    EXPECT_EQ(perm.columns[0].name, QStringLiteral("NO_INSERT"));
    EXPECT_EQ(perm.columns[1].kind, FieldKind::Float);
    EXPECT_EQ(perm.rows[0][0].toDouble(), 1.0);
    EXPECT_EQ(perm.rows[0][1].toDouble(), 0.0);
    // SUBSTR yields the text '7', which the routine reads as a number: 2 * 10 + 7 = 27.
    EXPECT_EQ(scalar(QStringLiteral("SELECT nvl((zuvra_pec.pkg_boletim_abate.saldo(2, SUBSTR('x7', 2, 1))),0) S FROM DUAL")).toDouble(), 27.0);
}

TEST_F(CatalogTest, BlockIsAtomicAndCommitInsideCommits)
{
    // GRAVA inserts group 3 and the DELETE empties the lines before FALHA throws. Both changes
    // must be undone together, leaving two groups and four lines. FALHA is called without
    // parentheses, and one argument of GRAVA is an expression holding a parameter.
    const QString failing = QStringLiteral(
        "BEGIN\n  ZUVRA_PEC.PKG_TESTE.GRAVA(:ID, 'NOVO' || :ID);\n  DELETE ZUVRA_PEC.REL_BOLETIM_ABATE;\n"
        "  ZUVRA_PEC.PKG_TESTE.FALHA;\nEND; ");
    const QString err = errorOf(failing, {P("ID", ParamType::Float, 3.0)});
    EXPECT_EQ(err, QStringLiteral("ORA-20001: Boletim já gerado"));
    EXPECT_EQ(groups(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(1) FROM ZUVRA_PEC.REL_BOLETIM_ABATE")).toInt(), 4);

    conn->startTransaction();
    // The COMMIT inside the block ends the transaction that the caller started, and the block
    // still runs on to its NULL statement.
    conn->execute(QStringLiteral("BEGIN \n  ZUVRA_PEC.PKG_TESTE.GRAVA(:ID, 'NOVO');\n  COMMIT;\n  NULL;\nEND; "),
                  {P("ID", ParamType::Float, 4.0)});
    EXPECT_FALSE(conn->inTransaction());
    // Two original groups plus group 4; group 3 from the failed block must not be among them.
    EXPECT_EQ(groups(), 3);
    EXPECT_EQ(scalar(QStringLiteral("SELECT DESCRICAO FROM ZUVRA_PEC.GRUPO_ESPECIE WHERE ID_GRUPO_ESPECIE = 4")).toString(),
              QStringLiteral("NOVO"));
}

// A procedure reads back through its session's connection while the block
// that called it runs (its argument cursor still open), as a package routine
// queries its own tables and draws from a sequence.
TEST_F(CatalogTest, ProcedureQueriesItsConnectionInsideABlock)
{
    struct Seen { db::Value count, seq; };
    // Shared ownership matters because the lambda is kept in the catalog, which lasts longer than
    // this test; a reference to a local would dangle.
    auto seen = std::make_shared<Seen>();
    db::Catalog::instance().addProcedure(
        {QStringLiteral("ZUVRA_PEC.PKG_TESTE.CONTA_ANO"), 1, 1, [seen](db::Session& s, const db::RoutineArgs& a) {
             // This cursor is still open when the sequence is drawn below, so a read and a write
             // are nested inside the running block.
             auto c = s.connection().open(
                 QStringLiteral("SELECT COUNT(1) N FROM ZUVRA_PEC.BOLETIM_ABATE WHERE ANO = :ANO"),
                 {P("ANO", ParamType::Float, a[0])});
             seen->count = c->next() ? c->value(0) : db::Value();
             auto q = s.connection().open(QStringLiteral("SELECT ZUVRA_PEC.SEQ_BOLETIM_ABATE.NEXTVAL SEQ FROM DUAL"), {});
             seen->seq = q->next() ? q->value(0) : db::Value();
         }});
    // The year 2026 has bulletins 10 and 11, 2025 has 12 and 1999 has none. Each run draws one
    // number, so the sequence moves 100, 101, 102.
    struct { double ano; double count; double seq; } cases[] = {{2026, 2, 100}, {2025, 1, 101}, {1999, 0, 102}};
    // Clearing the record before each run keeps a result of the previous case from passing for the
    // new one.
    for (auto& c : cases) {
        *seen = {};
        conn->execute(QStringLiteral("BEGIN ZUVRA_PEC.PKG_TESTE.CONTA_ANO(:p); END;"), {P("p", ParamType::Float, c.ano)});
        EXPECT_EQ(seen->count.toDouble(), c.count) << c.ano;
        EXPECT_EQ(seen->seq.toDouble(), c.seq) << c.ano;
    }
}

TEST_F(CatalogTest, BlockErrors)
{
    // Prefixes are compared, not whole messages. An unsupported IF is reported at its own place,
    // column 7 after "BEGIN ". A failing SQL statement inside a block keeps its own code,
    // ORA-00942, and is not wrapped in ORA-06550.
    struct { const char* block; const char* prefix; } cases[] = {
        {"BEGIN ZUVRA.NO_SUCH_PROC; END;", "ORA-06550: line 1, column 1:\nPLS-00201: identifier 'ZUVRA.NO_SUCH_PROC' must be declared"},
        {"BEGIN ZUVRA.PKG_ZUVRA.SET_EMPRESA(1, 2); END;", "ORA-06550: line 1, column 1:\nPLS-00306"},
        {"BEGIN IF 1 = 1 THEN NULL; END IF; END;", "ORA-06550: line 1, column 7:\nPLS-00103"},
        {"BEGIN NULL END;", "ORA-06550"},
        {"BEGIN DELETE ZUVRA_PEC.NAO_EXISTE; END;", "ORA-00942: table or view does not exist"},
    };
    for (auto& c : cases) {
        try {
            conn->execute(QString::fromUtf8(c.block), {});
            ADD_FAILURE() << c.block;
        } catch (const db::DbError& e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.prefix))) << e.message().toStdString();
            // The error carries the text of the whole block, even when one inner statement failed.
            EXPECT_EQ(e.statement(), QString::fromUtf8(c.block));
        }
    }
}

TEST_F(CatalogTest, SetRoleChecksThePasswordAndNeverShowsIt)
{
    // The right password is given in quotes and the wrong one below without, so both spellings are
    // parsed.
    conn->execute(QStringLiteral("SET ROLE ZUVRA_ROLE IDENTIFIED BY \"segredo\""), {});
    try {
        conn->execute(QStringLiteral("SET ROLE zuvra_role IDENTIFIED BY errada"), {});
        ADD_FAILURE();
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.code(), 1979);
        // The statement kept in the error has to lose the password but keep the text before it, in
        // the case it was typed.
        EXPECT_FALSE(e.statement().contains(QLatin1String("errada")));
        EXPECT_TRUE(e.statement().startsWith(QLatin1String("SET ROLE zuvra_role IDENTIFIED BY ")));
    }
    // With no check installed, any role and password are accepted.
    db::Catalog::instance().setRoleCheck({});
    EXPECT_NO_THROW(conn->execute(QStringLiteral("SET ROLE QUALQUER IDENTIFIED BY x"), {}));
}

// ---- errors

TEST_F(DriverTest, ErrorsAreWordedAsOracle)
{
    // Whole messages are compared. The key violations follow from the fixture's rows: group 1
    // already exists, group 77 does not, and group 1 is still used by bulletins 10 and 12. The
    // constraints have no names in the CREATE TABLE text, so the messages name the table, or the
    // table and column.
    struct { const char* sql; const char* message; } cases[] = {
        {"SELECT * FROM ZUVRA_PEC.NAO_EXISTE", "ORA-00942: table or view does not exist"},
        {"SELECT B.XPTO FROM ZUVRA_PEC.BOLETIM_ABATE B", "ORA-00904: \"B\".\"XPTO\": invalid identifier"},
        {"SELECT NAO_EXISTE(1) FROM DUAL", "ORA-00904: \"NAO_EXISTE\": invalid identifier"},
        {"INSERT INTO ZUVRA_PEC.GRUPO_ESPECIE VALUES (1, 'X')",
         "ORA-00001: unique constraint (ZUVRA_PEC.GRUPO_ESPECIE.ID_GRUPO_ESPECIE) violated"},
        {"INSERT INTO ZUVRA_PEC.BOLETIM_ABATE (ID_BOLETIM_ABATE) VALUES (99)",
         "ORA-01400: cannot insert NULL into (\"ZUVRA_PEC\".\"BOLETIM_ABATE\".\"NUMERO\")"},
        {"UPDATE ZUVRA_PEC.BOLETIM_ABATE SET NUMERO = NULL",
         "ORA-01407: cannot update (\"ZUVRA_PEC\".\"BOLETIM_ABATE\".\"NUMERO\") to NULL"},
        {"INSERT INTO ZUVRA_PEC.BOLETIM_ABATE (ID_BOLETIM_ABATE, NUMERO, ID_GRUPO_ESPECIE) VALUES (99, 1, 77)",
         "ORA-02291: integrity constraint (ZUVRA_PEC.BOLETIM_ABATE) violated - parent key not found"},
        {"DELETE ZUVRA_PEC.GRUPO_ESPECIE WHERE ID_GRUPO_ESPECIE = 1",
         "ORA-02292: integrity constraint (ZUVRA_PEC.GRUPO_ESPECIE) violated - child record found"},
        {"SELECT TO_NUMBER('12a') FROM DUAL", "ORA-01722: invalid number"},
        {"SELECT 1 / 0 FROM DUAL", "ORA-01476: divisor is equal to zero"},
        {"SELECT TO_DATE('10/13/2026', 'DD/MM/YYYY') FROM DUAL", "ORA-01843: not a valid month"},
        {"SELECT TO_DATE('10-03x2026', 'DD-MM-YYYY') FROM DUAL", "ORA-01861: literal does not match format string"},
        {"SELECT TO_DATE('31/02/2026', 'DD/MM/YYYY') FROM DUAL",
         "ORA-01847: day of month must be between 1 and last day of month"},
        {"SELECT TO_CHAR(1, 'X9') FROM DUAL", "ORA-01481: invalid number format model"},
        {"SELECT 'abc FROM DUAL", "ORA-01756: quoted string not properly terminated"},
        {"SELECT (1 FROM DUAL", "ORA-00907: missing right parenthesis"},
        {"SELECT 1 FROM DUAL WHERE 1 = 1 AND", "ORA-00936: missing expression"},
        {"SELECT 1 FROM DUAL WHERE EXISTS (SELECT 1 FROM DUAL WHERE 1 = 1 AND)", "ORA-00936: missing expression"},
        {"SELECT 1 FROM DUAL CONNECT BY 1 = 1", "ORA-00900: invalid SQL statement (CONNECT BY)"},
        {"SELECT ? FROM DUAL", "ORA-00911: invalid character"},
        {"EXPLAIN PLAN FOR SELECT 1 FROM DUAL", "ORA-00900: invalid SQL statement"},
    };
    for (auto& c : cases) {
        const QString sql = QString::fromUtf8(c.sql);
        // SELECT goes through a cursor and everything else through execute, so EXPLAIN PLAN, which
        // is not supported, is refused by execute.
        const bool isQuery = sql.startsWith(QLatin1String("SELECT"));
        try {
            if (isQuery)
                query(sql);
            else
                conn->execute(sql, {});
            ADD_FAILURE() << "no error: " << c.sql;
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.sql;
            // The error must hold the text the caller passed in, not its SQLite translation.
            EXPECT_EQ(e.statement(), sql);
            // The number is taken from the message itself: "ORA-00942" has "00942" at position 4,
            // which gives 942.
            EXPECT_EQ(e.code(), e.message().mid(4, 5).toInt());
        }
    }
}

TEST_F(DriverTest, PreparedStatementsAreReusedAcrossOpenCursors)
{
    const QString sql = QStringLiteral("SELECT NUMERO FROM ZUVRA_PEC.BOLETIM_ABATE WHERE ID_BOLETIM_ABATE >= :ID ORDER BY 1");
    // Two cursors of the same text at once, then reopened many times.
    auto a = conn->open(sql, {P("ID", ParamType::Float, 10.0)});
    // The second cursor opens before the first is read. If both shared one prepared statement,
    // this binding would reset the first cursor and its first row would be 7 instead of 5.
    auto b = conn->open(sql, {P("ID", ParamType::Float, 12.0)});
    ASSERT_TRUE(a->next());
    ASSERT_TRUE(b->next());
    EXPECT_EQ(a->value(0).toDouble(), 5.0);
    EXPECT_EQ(b->value(0).toDouble(), 7.0);
    EXPECT_FALSE(b->next());
    // Closes both cursors first, so the loop below can reuse statements that are no longer busy.
    a.reset();
    b.reset();
    // Bulletins 11 and 12 must come back on each of the 50 runs, which shows that a reused
    // statement starts from its first row with fresh bindings.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(query(sql, {P("ID", ParamType::Float, 11.0)}).rows.size(), 2u);
}

TEST_F(DriverTest, TransactionsCommitAndRollBack)
{
    conn->startTransaction();
    EXPECT_TRUE(conn->inTransaction());
    conn->execute(QStringLiteral("DELETE FROM ZUVRA_PEC.REL_BOLETIM_ABATE"), {});
    // Brings back all four lines, so the second transaction starts from the full table and its
    // single delete leaves three.
    conn->rollback();
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(1) FROM ZUVRA_PEC.REL_BOLETIM_ABATE")).toInt(), 4);
    conn->startTransaction();
    conn->execute(QStringLiteral("DELETE FROM ZUVRA_PEC.REL_BOLETIM_ABATE WHERE ID_REL_BOLETIM_ABATE = 1"), {});
    conn->commit();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(1) FROM ZUVRA_PEC.REL_BOLETIM_ABATE")).toInt(), 3);
}

// A lock for the transaction is the file's write lock: a transaction begun
// without it (a bare BEGIN) takes it, and outside a transaction the lock is
// refused rather than taken for nothing.
TEST_F(DriverTest, LockForTheTransactionHoldsTheWriteLock)
{
    // This is the driver's own handle, so the raw calls below act on the same transaction that
    // conn sees.
    sqlite3* h = static_cast<sqlite3*>(conn->nativeHandle());
    EXPECT_THROW(conn->lockForTransaction(QStringLiteral("K")), db::DbError);
    // A plain BEGIN is deferred: SQLite takes no lock until the first read or write.
    ASSERT_EQ(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
    // Run for its effect and not its result, since the read moves the transaction to the read
    // state checked next.
    scalar(QStringLiteral("SELECT COUNT(1) FROM ZUVRA_PEC.REL_BOLETIM_ABATE"));
    EXPECT_EQ(sqlite3_txn_state(h, "main"), SQLITE_TXN_READ);
    conn->lockForTransaction(QStringLiteral("K"));
    EXPECT_EQ(sqlite3_txn_state(h, "main"), SQLITE_TXN_WRITE);
    // The driver must be able to end a transaction that was begun through the raw handle and not
    // by startTransaction.
    conn->rollback();
}

}  // namespace

namespace {

// The printout's company query: unnamed SUBSTR columns, t.*, a correlated
// scalar subquery, an outer join and windows over an inline view.
TEST_F(CatalogTest, CompanyPrintoutQueryShape)
{
    // The scalar subquery looks for the highest earlier id of the same company and group. For
    // bulletin 12 of group 1 that is bulletin 10, because 11 belongs to group 2. Its number is
    // trimmed to '005/2026', so characters 1 to 3 are the number and 5 to 8 the year.
    const QString sql = QStringLiteral(
        "SELECT /*PRG# 3287*/ SUBSTR(T.NUMERO_BOLETIM_ANTERIOR,1,3),SUBSTR(T.NUMERO_BOLETIM_ANTERIOR,5,4),\n"
        " t.*, nvl((zuvra_pec.pkg_boletim_abate.saldo(T.CODIGO_EMPRESA,SUBSTR(T.NUMERO_BOLETIM_ANTERIOR,5,4))\n"
        "),0) SALDO_BOLETIM_ANTERIOR FROM (\n"
        " SELECT E.CODIGO_EMPRESA, E.RAZAO_SOCIAL RAZAO_EMPRESA, E.ENDERECO||' '||E.NUMERO ENDERECO,\n"
        "  TO_CHAR(BA.NUMERO, '000')||'/'||BA.ANO NUMERO_ANO,\n"
        "  (SELECT trim(to_char(BANTERIOR.numero,'000')||'/'||BANTERIOR.ano) FROM ZUVRA_PEC.BOLETIM_ABATE BANTERIOR\n"
        "    WHERE BANTERIOR.ID_BOLETIM_ABATE = (SELECT MAX(B2.ID_BOLETIM_ABATE) FROM ZUVRA_PEC.BOLETIM_ABATE B2\n"
        "      WHERE B2.CODIGO_EMPRESA = BA.CODIGO_EMPRESA AND B2.ID_GRUPO_ESPECIE = BA.ID_GRUPO_ESPECIE\n"
        "        AND B2.ID_BOLETIM_ABATE < BA.ID_BOLETIM_ABATE)) NUMERO_BOLETIM_ANTERIOR,\n"
        "  BA.DATA, NVL(RB.LOCALIDADE_UF,'DE') LOCALIDADE_UF, RB.QUANTIDADE, SUM(RB.QUANTIDADE) OVER() TOTAL_QUANTIDADE\n"
        " FROM ZUVRA_PEC.BOLETIM_ABATE BA, ZUVRA_FIS.EMPRESA E, ZUVRA_PEC.REL_BOLETIM_ABATE RB\n"
        " WHERE RB.ID_BOLETIM_ABATE(+) = BA.ID_BOLETIM_ABATE AND RB.LOCALIDADE_UF(+) = 'DE'\n"
        "   AND E.CODIGO_EMPRESA = BA.CODIGO_EMPRESA AND BA.ID_BOLETIM_ABATE = :ID_BOLETIM_ABATE) T");
    Result r = query(sql, {P("ID_BOLETIM_ABATE", ParamType::Float, 12.0)});
    ASSERT_EQ(r.rows.size(), 1u);
    QStringList names;
    for (auto& c : r.columns)
        names << c.name;
    // The star expands in place between the two unnamed columns and the balance. Its columns keep
    // the order and aliases of the inline view.
    EXPECT_EQ(names.join(QLatin1Char(',')),
              QStringLiteral("SUBSTR(T.NUMERO_BOLETIM_ANTERIOR,1,3),SUBSTR(T.NUMERO_BOLETIM_ANTERIOR,5,4),CODIGO_EMPRESA,"
                             "RAZAO_EMPRESA,ENDERECO,NUMERO_ANO,NUMERO_BOLETIM_ANTERIOR,DATA,LOCALIDADE_UF,QUANTIDADE,"
                             "TOTAL_QUANTIDADE,SALDO_BOLETIM_ANTERIOR"));
    const auto& row = r.rows[0];
    EXPECT_EQ(row[0].toString(), QStringLiteral("005"));
    EXPECT_EQ(row[1].toString(), QStringLiteral("2026"));
    EXPECT_EQ(row[4].toString(), QStringLiteral("RUA A 100"));
    // Not trimmed, unlike the previous bulletin's number, so the blank of the sign place stays in
    // front.
    EXPECT_EQ(row[5].toString(), QStringLiteral(" 007/2025"));
    EXPECT_EQ(row[6].toString(), QStringLiteral("005/2026"));
    EXPECT_EQ(r.columns[7].kind, FieldKind::DateTime);
    EXPECT_EQ(row[8].toString(), QStringLiteral("DE"));
    // Bulletin 12 has no lines at all, so the outer join gives one row whose UF falls back to 'DE'
    // and whose quantity is NULL.
    EXPECT_FALSE(row[9].isValid());
    // The balance routine receives company 1 and the year text '2026' and returns 1 * 10 + 2026 =
    // 2036.
    EXPECT_DOUBLE_EQ(row[11].toDouble(), 10 + 2026);
}

// Grouped entries with a window over the groups and a GROUP BY.
TEST_F(DriverTest, GroupByWithWindowOverGroups)
{
    // The inner SUM works per group and the outer one adds the group sums, so the window must be
    // evaluated after the grouping. ORDER BY follows the closing parenthesis with no space, which
    // the translator has to accept.
    Result r = query(QStringLiteral(
        "SELECT /*PRG# 3287*/ * FROM(SELECT RB.LOCALIDADE_UF, SUM(RB.PESO) PESO, ((SUM(RB.QUANTIDADE) * 12) / 100) CREDITO,\n"
        " SUM(SUM(RB.QUANTIDADE)) OVER() TOTAL_ABATIDO FROM ZUVRA_PEC.REL_BOLETIM_ABATE RB\n"
        " GROUP BY RB.LOCALIDADE_UF)ORDER BY LOCALIDADE_UF"));
    ASSERT_EQ(r.rows.size(), 2u);
    // For 'DE' the weights are 5000 + 2500.5 = 7500.5 and the credit is (10 + 5) * 12 / 100 = 1.8.
    // The total on either row is 15 + 9 = 24.
    EXPECT_DOUBLE_EQ(r.rows[0][1].toDouble(), 7500.5);
    EXPECT_DOUBLE_EQ(r.rows[0][2].toDouble(), 1.8);
    EXPECT_DOUBLE_EQ(r.rows[1][3].toDouble(), 24.0);
    EXPECT_EQ(r.columns[2].kind, FieldKind::Float);
}

}  // namespace
