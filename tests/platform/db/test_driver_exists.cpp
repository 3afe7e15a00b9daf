// Conditions of an EXISTS subquery that depend on the outer row alone are
// repeated beside it, so that an index of the outer table serves them. The
// rows selected must be those of the query as written, also where nothing
// may be repeated (aggregates, inner columns, OR, NOT EXISTS).

#include "test_driver_fixture.h"

using namespace drivertest;
using db::ParamType;

namespace {

class ExistsTest : public DriverTest {
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        sqlite3* h = static_cast<sqlite3*>(conn->nativeHandle());
        // Bulletins 10 (2026-03-10 12:00, company 1), 11 (2026-03-11, company 1)
        // and 12 (2025-12-31, company 1); lines for 10 and 11 only; 13 has
        // no line and no date.
        ASSERT_EQ(sqlite3_exec(h,
                               "CREATE INDEX BA_EMP_DATA ON \"ZUVRA_PEC.BOLETIM_ABATE\"(CODIGO_EMPRESA, DATA);"
                               "INSERT INTO \"ZUVRA_PEC.BOLETIM_ABATE\" VALUES (13, 1, 2027, NULL, 1, 'P', 1, NULL, NULL);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }

    QString ids(const QString& sql, const std::vector<db::BoundParam>& params)
    {
        QStringList out;
        for (const auto& row : query(sql, params).rows)
            out << row[0].toString();
        return out.join(QLatin1Char(','));
    }
};

TEST_F(ExistsTest, RowsAreThoseOfTheQueryAsWritten)
{
    // Each EXISTS as written and in parentheses, which the translator leaves
    // alone: both must select the same bulletins.
    const char* conditions[] = {
        // outer-only conditions (repeated)
        "EXISTS (SELECT 1 FROM ZUVRA_PEC.REL_BOLETIM_ABATE R WHERE R.ID_BOLETIM_ABATE = B.ID_BOLETIM_ABATE "
        "AND B.DATA BETWEEN :X AND :Y)",
        "EXISTS (SELECT 1 FROM ZUVRA_PEC.REL_BOLETIM_ABATE R WHERE R.ID_BOLETIM_ABATE = B.ID_BOLETIM_ABATE "
        "AND TRUNC(B.DATA) = :X AND NVL(B.TIPO_ABATE, 'P') = 'P')",
        "EXISTS (SELECT * FROM ZUVRA_PEC.REL_BOLETIM_ABATE WHERE B.DATA >= :X)",
        // nothing may be repeated
        "EXISTS (SELECT COUNT(*) FROM ZUVRA_PEC.REL_BOLETIM_ABATE R WHERE B.DATA >= :X)",
        "EXISTS (SELECT 1 FROM ZUVRA_PEC.REL_BOLETIM_ABATE R WHERE R.ID_BOLETIM_ABATE = B.ID_BOLETIM_ABATE "
        "GROUP BY R.ID_BOLETIM_ABATE HAVING B.DATA >= :X)",
        "EXISTS (SELECT 1 FROM ZUVRA_PEC.REL_BOLETIM_ABATE R WHERE R.ID_BOLETIM_ABATE = B.ID_BOLETIM_ABATE "
        "OR B.DATA >= :X)",
        "EXISTS (SELECT 1 FROM ZUVRA_PEC.REL_BOLETIM_ABATE B WHERE B.ID_BOLETIM_ABATE = 10 AND B.QUANTIDADE > :Z)",
        "EXISTS (SELECT 1 FROM ZUVRA_PEC.REL_BOLETIM_ABATE R WHERE R.ID_BOLETIM_ABATE = 10 AND QUANTIDADE > :Z)",
        "NOT EXISTS (SELECT 1 FROM ZUVRA_PEC.REL_BOLETIM_ABATE R WHERE R.ID_BOLETIM_ABATE = B.ID_BOLETIM_ABATE "
        "AND B.DATA >= :X)",
        "EXISTS (SELECT 1 FROM ZUVRA_PEC.REL_BOLETIM_ABATE R WHERE R.ID_BOLETIM_ABATE = B.ID_BOLETIM_ABATE "
        "AND B.DATA >= (SELECT MAX(R2.PESO) FROM ZUVRA_PEC.REL_BOLETIM_ABATE R2 WHERE R2.ID_BOLETIM_ABATE = R.ID_BOLETIM_ABATE))",
    };
    struct { const char* what; db::Value x, y; } params[] = {
        {"the 10th", day(2026, 3, 10), day(2026, 3, 10) + 1},
        {"the 11th", day(2026, 3, 11), day(2026, 3, 12)},
        {"a day without bulletins", day(2026, 1, 1), day(2026, 1, 2)},
        {"null", db::Value(), db::Value()},
    };
    for (const char* c : conditions) {
        const QString select = QStringLiteral("SELECT B.ID_BOLETIM_ABATE FROM ZUVRA_PEC.BOLETIM_ABATE B "
                                              "WHERE B.CODIGO_EMPRESA = 1 AND %1 ORDER BY 1");
        const QString written = select.arg(QString::fromLatin1(c));
        const QString wrapped = select.arg(QLatin1Char('(') + QString::fromLatin1(c) + QLatin1Char(')'));
        for (const auto& p : params) {
            const std::vector<db::BoundParam> bound{P("X", ParamType::Date, p.x), P("Y", ParamType::Date, p.y),
                                                    P("Z", ParamType::Float, 4.0)};
            EXPECT_EQ(ids(written, bound), ids(wrapped, bound)) << c << " / " << p.what;
        }
    }
    // The aggregate form is true for every bulletin whatever the date.
    EXPECT_EQ(ids(QStringLiteral("SELECT B.ID_BOLETIM_ABATE FROM ZUVRA_PEC.BOLETIM_ABATE B WHERE EXISTS "
                                 "(SELECT COUNT(*) FROM ZUVRA_PEC.REL_BOLETIM_ABATE R WHERE B.DATA >= :X) ORDER BY 1"),
                  {P("X", ParamType::Date, day(2030, 1, 1))}),
              QStringLiteral("10,11,12,13"));
}

TEST_F(ExistsTest, TheOuterIndexServesTheRepeatedCondition)
{
    const QString sql = QStringLiteral(
        "SELECT B.NUMERO FROM ZUVRA_PEC.BOLETIM_ABATE B WHERE B.CODIGO_EMPRESA = :EMPRESA AND EXISTS "
        "(SELECT 1 FROM ZUVRA_PEC.REL_BOLETIM_ABATE R WHERE R.ID_BOLETIM_ABATE = B.ID_BOLETIM_ABATE AND B.DATA = :DATA)");
    EXPECT_TRUE(plan(sql).contains(QLatin1String("USING INDEX BA_EMP_DATA (CODIGO_EMPRESA=? AND DATA=?)"))) << plan(sql).toStdString();
    // An aggregate subquery keeps the condition inside only.
    const QString counted = QString(sql).replace(QLatin1String("SELECT 1 FROM"), QLatin1String("SELECT COUNT(1) FROM"));
    EXPECT_FALSE(plan(counted).contains(QLatin1String("DATA=?"))) << plan(counted).toStdString();
}

}  // namespace
