// Oracle semantics of single expressions: value, field kind and column name.

#include "test_driver_fixture.h"

#include <cmath>

using namespace drivertest;
using db::FieldKind;
using db::ParamType;

namespace {

// One row of the tables below. The kind is checked even where the value is NULL, because a
// column's kind must be known without looking at its data.
struct Case {
    const char* expr;           // selected FROM DUAL as the only column
    db::Value expected;         // invalid = NULL
    FieldKind kind;
};

// GoogleTest finds this by argument-dependent lookup, so a failing case is reported by its
// expression instead of as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.expr; }

// Each case is a test of its own and so runs the whole database setup again.
class ExprSemantics : public DriverTest, public ::testing::WithParamInterface<Case> {};

TEST_P(ExprSemantics, ValueAndKind)
{
    const Case& c = GetParam();
    // The expression is decoded as UTF-8 because some cases hold accented text such as 'ação',
    // whose expected length is 4 characters, not bytes.
    Result r = query(QStringLiteral("SELECT %1 X FROM DUAL").arg(QString::fromUtf8(c.expr)));
    // Must stop the test here on a wrong row count, since the checks below index the first row.
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.columns[0].kind, c.kind);
    expectValue(r.rows[0][0], c.expected);
}

const db::Value null;
double D(int y, int m, int d) { return day(y, m, d); }

// Empty text and NULL are one value here: '' comes back NULL, TRIM of blanks gives NULL, and
// joining with NULL keeps the other side. Numbers joined to text take their shortest form, so
// 2026.0 becomes 2026 and 0.5 becomes .5. SUBSTR treats start 0 as 1 and counts a negative start
// from the end, so -2 on 'ABCDEF' gives 'EF'. DECODE matches NULL with NULL, and without a default
// it yields NULL while keeping the kind of its results.
INSTANTIATE_TEST_SUITE_P(
    NullsAndText, ExprSemantics,
    ::testing::Values(
        Case{"''", null, FieldKind::String},
        Case{"NVL('', 'x')", QStringLiteral("x"), FieldKind::String},
        Case{"'a' || NULL", QStringLiteral("a"), FieldKind::String},
        Case{"NULL || ''", null, FieldKind::String},
        Case{"'n' || 5 || '/' || 2026.0", QStringLiteral("n5/2026"), FieldKind::String},
        Case{"'x' || 0.5", QStringLiteral("x.5"), FieldKind::String},
        Case{"CONCAT('a', NULL)", QStringLiteral("a"), FieldKind::String},
        Case{"LENGTH('')", null, FieldKind::Float},
        Case{"LENGTH('ação')", 4.0, FieldKind::Float},
        Case{"UPPER('ação')", QStringLiteral("AÇÃO"), FieldKind::String},
        Case{"LOWER('ÁB')", QStringLiteral("áb"), FieldKind::String},
        Case{"TRIM('  a b  ')", QStringLiteral("a b"), FieldKind::String},
        Case{"TRIM('   ')", null, FieldKind::String},
        Case{"LTRIM('xxa', 'x')", QStringLiteral("a"), FieldKind::String},
        Case{"RTRIM('a  ')", QStringLiteral("a"), FieldKind::String},
        Case{"SUBSTR('ABCDEF', 0, 2)", QStringLiteral("AB"), FieldKind::String},
        Case{"SUBSTR('ABCDEF', 2, 3)", QStringLiteral("BCD"), FieldKind::String},
        Case{"SUBSTR('ABCDEF', -2)", QStringLiteral("EF"), FieldKind::String},
        Case{"SUBSTR('ABC', 5)", null, FieldKind::String},
        Case{"SUBSTR('ABC', 1, 0)", null, FieldKind::String},
        Case{"SUBSTR(12345, 2, 2)", QStringLiteral("23"), FieldKind::String},
        Case{"LPAD('7', 3, '0')", QStringLiteral("007"), FieldKind::String},
        Case{"REPLACE('a-b-c', '-')", QStringLiteral("abc"), FieldKind::String},
        Case{"DECODE(NULL, NULL, 'null matches', 'no')", QStringLiteral("null matches"), FieldKind::String},
        Case{"DECODE('B', 'A', 1, 'B', 2, 3)", 2.0, FieldKind::Float},
        Case{"DECODE('Z', 'A', 1, 'B', 2)", null, FieldKind::Float},
        Case{"DECODE(1, 1.0, 'num')", QStringLiteral("num"), FieldKind::String},
        Case{"NVL2(NULL, 1, 2)", 2.0, FieldKind::Float},
        Case{"CASE WHEN 1 = 1 THEN 'y' ELSE 'n' END", QStringLiteral("y"), FieldKind::String}));

// Division keeps fractions even between whole numbers, unlike SQLite's integer division: 5 / 2 is
// 2.5. ROUND works on the decimal digits and goes away from zero, so 2.675 gives 2.68 although the
// nearest double lies slightly below it. TO_CHAR reserves one place for the sign: 5 under '000'
// gives ' 005', and 1000 does not fit and fills all four places with '#'. The FM prefix drops that
// padding. NULL / 0 is NULL rather than an error, and MOD by zero returns its first argument.
INSTANTIATE_TEST_SUITE_P(
    Numbers, ExprSemantics,
    ::testing::Values(
        Case{"5 / 2", 2.5, FieldKind::Float},
        Case{"7 / 2 * 2", 7.0, FieldKind::Float},
        Case{"1 + 6 / 4", 2.5, FieldKind::Float},
        Case{"-6 / 4", -1.5, FieldKind::Float},
        Case{"NULL / 0", null, FieldKind::Float},
        Case{"ROUND(2.5)", 3.0, FieldKind::Float},
        Case{"ROUND(-2.5)", -3.0, FieldKind::Float},
        Case{"ROUND(2.675, 2)", 2.68, FieldKind::Float},
        Case{"ROUND(-1.005, 2)", -1.01, FieldKind::Float},
        Case{"ROUND(1234.5, -2)", 1200.0, FieldKind::Float},
        Case{"TRUNC(-2.7)", -2.0, FieldKind::Float},
        Case{"TRUNC(2.789, 2)", 2.78, FieldKind::Float},
        Case{"MOD(7, 0)", 7.0, FieldKind::Float},
        Case{"TO_NUMBER('12.5')", 12.5, FieldKind::Float},
        Case{"TO_NUMBER(' 3 ')", 3.0, FieldKind::Float},
        Case{"TO_CHAR(5, '000')", QStringLiteral(" 005"), FieldKind::String},
        Case{"TO_CHAR(-5, '000')", QStringLiteral("-005"), FieldKind::String},
        Case{"TO_CHAR(1000, '000')", QStringLiteral("####"), FieldKind::String},
        Case{"TO_CHAR(5, '09')", QStringLiteral(" 05"), FieldKind::String},
        Case{"TO_CHAR(5, '999')", QStringLiteral("   5"), FieldKind::String},
        Case{"TO_CHAR(0, '999')", QStringLiteral("   0"), FieldKind::String},
        Case{"TO_CHAR(-5, '999')", QStringLiteral("  -5"), FieldKind::String},
        Case{"TO_CHAR(5, 'FM000')", QStringLiteral("005"), FieldKind::String},
        Case{"TO_CHAR(1234.567, '9,999.99')", QStringLiteral(" 1,234.57"), FieldKind::String},
        Case{"TO_CHAR(1.5, 'FM990.99')", QStringLiteral("1.5"), FieldKind::String},
        Case{"TO_CHAR(0.5, '0.00')", QStringLiteral(" 0.50"), FieldKind::String},
        Case{"TO_CHAR(12.5)", QStringLiteral("12.5"), FieldKind::String},
        Case{"TO_CHAR(15)", QStringLiteral("15"), FieldKind::String},
        Case{"TO_CHAR(-0.25)", QStringLiteral("-.25"), FieldKind::String},
        Case{"TRIM(TO_CHAR(7, '000') || '/' || 2026)", QStringLiteral("007/2026"), FieldKind::String},
        Case{"GREATEST(1, 3, 2)", 3.0, FieldKind::Float},
        Case{"ABS(-2)", 2.0, FieldKind::Float}));

// Without a mask, text is read as DD/MM/YYYY, and a value that is already a date passes through
// TO_DATE unchanged. Adding a number to a date stays a DateTime, while subtracting two dates gives
// a plain number of days, 9 from 1 to 10 March. 13:30 is the fraction 13.5 / 24, or 0.5625 of a
// day. ADD_MONTHS stops at the end of a shorter month, so 31 January plus one month is 28
// February.
INSTANTIATE_TEST_SUITE_P(
    Dates, ExprSemantics,
    ::testing::Values(
        Case{"TO_DATE('10/03/2026', 'DD/MM/YYYY')", D(2026, 3, 10), FieldKind::DateTime},
        Case{"TO_DATE('10/03/2026 13:30:00', 'DD/MM/YYYY HH24:MI:SS')", D(2026, 3, 10) + 13.5 / 24, FieldKind::DateTime},
        Case{"TO_DATE('2026-03-10', 'YYYY-MM-DD')", D(2026, 3, 10), FieldKind::DateTime},
        Case{"TO_DATE('', 'DD/MM/YYYY')", null, FieldKind::DateTime},
        Case{"TO_DATE(TO_DATE('10/03/2026', 'DD/MM/YYYY'))", D(2026, 3, 10), FieldKind::DateTime},
        Case{"TO_DATE('10/03/2026')", D(2026, 3, 10), FieldKind::DateTime},
        Case{"TRUNC(TO_DATE('10/03/2026 13:30', 'DD/MM/YYYY HH24:MI'))", D(2026, 3, 10), FieldKind::DateTime},
        Case{"TRUNC(TO_DATE('10/03/2026', 'DD/MM/YYYY'), 'MM')", D(2026, 3, 1), FieldKind::DateTime},
        Case{"TO_DATE('10/03/2026', 'DD/MM/YYYY') + 1", D(2026, 3, 11), FieldKind::DateTime},
        Case{"TO_DATE('10/03/2026', 'DD/MM/YYYY') - TO_DATE('01/03/2026', 'DD/MM/YYYY')", 9.0, FieldKind::Float},
        Case{"ADD_MONTHS(TO_DATE('31/01/2026', 'DD/MM/YYYY'), 1)", D(2026, 2, 28), FieldKind::DateTime},
        Case{"TO_CHAR(TO_DATE('05/03/2026', 'DD/MM/YYYY'), 'YYYY')", QStringLiteral("2026"), FieldKind::String},
        Case{"TO_CHAR(TO_DATE('05/03/2026', 'DD/MM/YYYY'), 'DD/MM')", QStringLiteral("05/03"), FieldKind::String},
        Case{"TO_CHAR(TO_DATE('05/03/2026', 'DD/MM/YYYY'), 'DD/MM/YYYY')", QStringLiteral("05/03/2026"), FieldKind::String},
        Case{"TO_CHAR(TO_DATE('05/03/2026', 'DD/MM/YYYY'), 'MM')", QStringLiteral("03"), FieldKind::String},
        Case{"TO_CHAR(TO_DATE('05/03/2026', 'DD/MM/YYYY'), 'DD')", QStringLiteral("05"), FieldKind::String},
        Case{"TO_CHAR(TO_DATE('05/03/2026 07:08:09', 'DD/MM/YYYY HH24:MI:SS'), 'HH24:MI:SS')", QStringLiteral("07:08:09"),
             FieldKind::String}));

// Column names as Oracle reports them, and kinds of computed columns.
TEST_F(DriverTest, ColumnNamesFollowOracle)
{
    // An unnamed expression is named by its own text with the spaces removed and in upper case,
    // even inside literals: 'ab' || 'c' becomes 'AB'||'C'. Unquoted aliases are raised to upper
    // case, while the quoted "Data" keeps its spelling.
    Result r = query(QStringLiteral(
        "SELECT SUBSTR(T.TIPO_ABATE, 1, 3), t.numero, t.numero numero_lower, SYSDATE \"Data\", COUNT(1) OVER () contador,"
        " 'ab' || 'c', NVL(T.DATA, SYSDATE) D1, MAX(T.DATA) OVER () D2, TRUNC(T.DATA) D3, T.DATA + 1 D4, T.OBSERVACAO"
        " FROM ZUVRA_PEC.BOLETIM_ABATE T WHERE T.ID_BOLETIM_ABATE = 10"));
    // D1 to D4 have no declared type of their own, so their DateTime kind has to be worked out
    // from the DATE column through NVL, MAX, TRUNC and the addition.
    std::vector<std::pair<QString, FieldKind>> want = {
        {"SUBSTR(T.TIPO_ABATE,1,3)", FieldKind::String}, {"NUMERO", FieldKind::Float},
        {"NUMERO_LOWER", FieldKind::Float},              {"Data", FieldKind::DateTime},
        {"CONTADOR", FieldKind::Float},                  {"'AB'||'C'", FieldKind::String},
        {"D1", FieldKind::DateTime},                     {"D2", FieldKind::DateTime},
        {"D3", FieldKind::DateTime},                     {"D4", FieldKind::DateTime},
        {"OBSERVACAO", FieldKind::Memo}};
    // Guards the loop, which indexes both lists with the same counter.
    ASSERT_EQ(r.columns.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(r.columns[i].name, want[i].first) << i;
        EXPECT_EQ(r.columns[i].kind, want[i].second) << i;
    }
    ASSERT_EQ(r.rows.size(), 1u);
    // Bulletin 10 is stored at noon, 46091.5. TRUNC in column 8 brings it to 46091, and adding one
    // day in column 9 keeps the half, 46092.5.
    EXPECT_DOUBLE_EQ(r.rows[0][8].toDouble(), day(2026, 3, 10));
    EXPECT_DOUBLE_EQ(r.rows[0][9].toDouble(), day(2026, 3, 11) + 0.5);
}

TEST_F(DriverTest, DeclaredTypesGiveKindsSizesAndValueTypes)
{
    // The star returns columns in the order of the CREATE TABLE, so index 3 is DATA, 5 is
    // TIPO_ABATE, 7 is OBSERVACAO and 8 is FOTO.
    Result r = query(QStringLiteral("SELECT * FROM ZUVRA_PEC.BOLETIM_ABATE WHERE ID_BOLETIM_ABATE = 10"));
    ASSERT_EQ(r.columns.size(), 9u);
    EXPECT_EQ(r.columns[3].kind, FieldKind::DateTime);
    EXPECT_EQ(r.columns[5].kind, FieldKind::String);
    // The size comes from the declaration VARCHAR2(1), not from the length of the stored value.
    EXPECT_EQ(r.columns[5].size, 1);
    EXPECT_EQ(r.columns[7].kind, FieldKind::Memo);
    EXPECT_EQ(r.columns[8].kind, FieldKind::Blob);
    EXPECT_EQ(r.rows[0][1].typeId(), QMetaType::Double);  // numbers always come out as double
    EXPECT_EQ(r.rows[0][3].typeId(), QMetaType::Double);  // dates as day-based doubles
    EXPECT_EQ(r.rows[0][5].typeId(), QMetaType::QString);
    // A NULL BLOB must arrive as an invalid value, not as an empty byte array.
    EXPECT_FALSE(r.rows[0][8].isValid());
}

TEST_F(DriverTest, SysdateIsLocalNowAsDays)
{
    const QDateTime now = QDateTime::currentDateTime();
    const double v = scalar(QStringLiteral("SELECT SYSDATE FROM DUAL")).toDouble();
    // Puts the local clock on the same day scale, with milliseconds since midnight divided by the
    // 86400000 in a day. SQLite's own current time is UTC, so an unconverted value would be off by
    // the zone offset.
    const double expect = day(now.date().year(), now.date().month(), now.date().day())
        + now.time().msecsSinceStartOfDay() / 86400000.0;
    // Allows five seconds for the time that passes between the two clock readings.
    EXPECT_NEAR(v, expect, 5.0 / 86400);
}

TEST_F(DriverTest, LikeIsCaseSensitive)
{
    // SQLite's built-in LIKE ignores the case of ASCII letters by default, which would make the
    // second count 2 as well.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(1) FROM ZUVRA_FIS.EMPRESA WHERE RAZAO_SOCIAL LIKE 'FRIGO%'")).toDouble(), 2.0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(1) FROM ZUVRA_FIS.EMPRESA WHERE RAZAO_SOCIAL LIKE 'frigo%'")).toDouble(), 0.0);
}

}  // namespace
