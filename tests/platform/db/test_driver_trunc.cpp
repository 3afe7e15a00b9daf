// Conditions on TRUNC(column): the translator adds range bounds on the column
// so that its index serves them. The rows they select must be exactly those
// of the plain comparison, for times of day, day boundaries, NULLs, days
// before 1899-12-30 and values of other types.

#include "test_driver_fixture.h"


#include <cmath>

using namespace drivertest;
using db::ParamType;

namespace {

class TruncTest : public DriverTest {
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        sqlite3* h = static_cast<sqlite3*>(conn->nativeHandle());
        ASSERT_EQ(sqlite3_exec(h,
                               "CREATE TABLE \"ZUVRA_PEC.DIA\" (ID NUMBER PRIMARY KEY, D DATE, T VARCHAR2(30));"
                               "CREATE INDEX DIA_D ON \"ZUVRA_PEC.DIA\"(D);"
                               "CREATE INDEX DIA_T ON \"ZUVRA_PEC.DIA\"(T);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        const double d10 = day(2026, 3, 10);
        const db::Value values[] = {
            d10, d10 + 0.5, d10 + 86399 / 86400.0, d10 + 1, d10 - 1 / 86400.0,
            d10 - 2e-11,  // three steps below the 10th; 15 digits print the 10th, its TRUNC
            d10 + 2, db::Value(), 0.0, 0.25, -0.25, -1.0, -1.5, -2.0,
        };
        int id = 1;
        for (const db::Value& v : values) {
            // T holds the same value as text in a VARCHAR2 column.
            conn->execute(QStringLiteral("INSERT INTO ZUVRA_PEC.DIA VALUES (:ID, :D, :T)"),
                          {P("ID", ParamType::Float, id++), P("D", ParamType::DateTime, v),
                           P("T", ParamType::String, v.isValid() ? QString::number(v.toDouble(), 'g', 17) : QString())});
        }
    }

    QString ids(const QString& where, const std::vector<db::BoundParam>& params)
    {
        QStringList out;
        for (const auto& row : query(QStringLiteral("SELECT ID FROM ZUVRA_PEC.DIA WHERE ") + where + QStringLiteral(" ORDER BY ID"),
                                     params).rows)
            out << row[0].toString();
        return out.join(QLatin1Char(','));
    }
};

TEST_F(TruncTest, BoundedConditionsSelectTheRowsOfThePlainComparison)
{
    // Each condition as written (rewritten with bounds) and with the column
    // in parentheses, which the translator leaves as a plain comparison.
    const char* conditions[] = {
        "TRUNC(D) = :X", "TRUNC(D) >= :X", "TRUNC(D) > :X", "TRUNC(D) <= :X", "TRUNC(D) < :X",
        ":X = TRUNC(D)", ":X < TRUNC(D)", ":X >= TRUNC(D)",
        "TRUNC(D) BETWEEN :X AND :Y", "NOT TRUNC(D) = :X", "NOT (TRUNC(D) BETWEEN :X AND :Y)",
        "ID = 1 OR TRUNC(D) = :X", "CASE WHEN TRUNC(D) = :X THEN 1 ELSE 0 END = 1",
        "TRUNC(T) = :X", "TRUNC(T) < :X", "NOT TRUNC(T) >= :X",
    };
    const double d10 = day(2026, 3, 10);
    struct { const char* what; ParamType type; db::Value x, y; } params[] = {
        {"day", ParamType::Date, d10, d10 + 1},
        {"day and time", ParamType::DateTime, d10 + 0.5, d10 + 1.5},
        {"null", ParamType::Float, db::Value(), d10},
        {"null upper", ParamType::Float, d10, db::Value()},
        {"zero", ParamType::Float, 0.0, 0.0},
        {"negative", ParamType::Float, -1.0, -0.5},
        {"negative with fraction", ParamType::Float, -1.5, 1.0},
        {"text", ParamType::String, QString::number(d10), QString::number(d10 + 1)},
    };
    for (const char* c : conditions) {
        const QString bounded = QString::fromLatin1(c);
        QString plain = bounded;
        plain.replace(QLatin1String("TRUNC(D)"), QLatin1String("TRUNC((D))")).replace(QLatin1String("TRUNC(T)"), QLatin1String("TRUNC((T))"));
        const QString select = QStringLiteral("SELECT ID FROM ZUVRA_PEC.DIA WHERE ");
        ASSERT_TRUE(db::sqlite::translate(select + bounded)->sql.contains(QLatin1String("ORA_TRUNC_"))) << c;
        ASSERT_FALSE(db::sqlite::translate(select + plain)->sql.contains(QLatin1String("ORA_TRUNC_"))) << c;
        for (auto& p : params) {
            const std::vector<db::BoundParam> ps{P("X", p.type, p.x), P("Y", p.type, p.y)};
            EXPECT_EQ(ids(bounded, ps), ids(plain, ps)) << c << " with " << p.what;
        }
    }
    // The fixture shows the cases: the 10th with its times and the value
    // that prints as the 10th, not the 9th's last second.
    EXPECT_EQ(ids(QStringLiteral("TRUNC(D) = :X"), {P("X", ParamType::Date, d10)}), QStringLiteral("1,2,3,6"));
    EXPECT_EQ(ids(QStringLiteral("TRUNC(D) = :X"), {P("X", ParamType::Float, -1.0)}), QStringLiteral("12,13"));
}

TEST_F(TruncTest, OnlyConditionsOnAColumnAreBounded)
{
    struct { const char* sql; bool bounded; } cases[] = {
        {"SELECT ID FROM ZUVRA_PEC.DIA WHERE TRUNC(D) = :X", true},
        {"SELECT ID FROM ZUVRA_PEC.DIA A, ZUVRA_PEC.DIA B WHERE TRUNC(A.D) = B.D AND A.ID = 1", true},
        {"SELECT ID FROM ZUVRA_PEC.DIA A WHERE EXISTS (SELECT 1 FROM ZUVRA_PEC.DIA B WHERE TRUNC(B.D) = A.D)", true},
        {"SELECT COUNT(1) FROM ZUVRA_PEC.DIA GROUP BY D HAVING TRUNC(D) = :X", true},
        {"DELETE ZUVRA_PEC.DIA WHERE TRUNC(D) < :X", true},
        {"SELECT ID FROM ZUVRA_PEC.DIA WHERE TRUNC(D + 1) = :X", false},       // not a plain column
        {"SELECT ID FROM ZUVRA_PEC.DIA WHERE TRUNC(D, 'MM') = :X", false},     // a date model
        {"SELECT ID FROM ZUVRA_PEC.DIA WHERE TRUNC(D) <> :X", false},          // no range
        {"SELECT ID FROM ZUVRA_PEC.DIA WHERE TRUNC(D) = TRUNC(SYSDATE)", false},  // the clock moves
        {"SELECT ID FROM ZUVRA_PEC.DIA WHERE TRUNC(D) = (SELECT MAX(D) FROM ZUVRA_PEC.DIA)", false},
        {"SELECT ID FROM ZUVRA_PEC.DIA WHERE TRUNC(D) = :X + 1 * 2", true},
        {"SELECT ID FROM ZUVRA_PEC.DIA WHERE :Y + TRUNC(D) = :X", false},
        {"SELECT TRUNC(D) FROM ZUVRA_PEC.DIA ORDER BY TRUNC(D)", false},
        {"SELECT CASE WHEN TRUNC(D) = :X THEN 1 END FROM ZUVRA_PEC.DIA", false},  // a value, not a filter
        {"UPDATE ZUVRA_PEC.DIA SET D = TRUNC(D)", false},
        {"UPDATE ZUVRA_PEC.DIA SET ID = ID WHERE TRUNC(D) = :X", true},
    };
    for (auto& c : cases) {
        const QString sql = db::sqlite::translate(QString::fromLatin1(c.sql))->sql;
        EXPECT_EQ(sql.contains(QLatin1String("ORA_TRUNC_")), c.bounded) << c.sql << "\n" << sql.toStdString();
    }
    // The rewritten statements run and keep their meaning.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(1) FROM ZUVRA_PEC.DIA WHERE TRUNC(D) = :X + 1 * 2"),
                     {P("X", ParamType::Float, day(2026, 3, 10))}).toDouble(), 1.0);
    EXPECT_EQ(conn->execute(QStringLiteral("DELETE ZUVRA_PEC.DIA WHERE TRUNC(D) < :X"), {P("X", ParamType::Float, 0.0)}), 3);
}

// The point of the bounds: SQLite searches the column's index, also for the
// day of the entry-invoice screens joined to other tables.
TEST_F(TruncTest, TheColumnIndexServesTheDay)
{
    sqlite3* h = static_cast<sqlite3*>(conn->nativeHandle());
    EXPECT_TRUE(plan(QStringLiteral("SELECT ID FROM ZUVRA_PEC.DIA WHERE TRUNC(D) = :DATA"))
                    .contains(QLatin1String("SEARCH DIA USING INDEX DIA_D (D>? AND D<?)")));
    EXPECT_TRUE(plan(QStringLiteral("SELECT ID FROM ZUVRA_PEC.DIA WHERE TRUNC(D) BETWEEN :A AND :B"))
                    .contains(QLatin1String("USING INDEX DIA_D (D>? AND D<?)")));
    // The day leads a join in which another table has an equality on an
    // indexed column (the company of the entry-invoice query).
    const QString joined = plan(QStringLiteral(
        "SELECT B.NUMERO FROM ZUVRA_PEC.DIA X, ZUVRA_PEC.BOLETIM_ABATE B "
        "WHERE B.ID_BOLETIM_ABATE = X.ID AND B.CODIGO_EMPRESA = :EMPRESA AND TRUNC(X.D) = :DATA"));
    ASSERT_EQ(sqlite3_exec(h, "CREATE INDEX BA_EMP ON \"ZUVRA_PEC.BOLETIM_ABATE\"(CODIGO_EMPRESA)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    const QString withCompanyIndex = plan(QStringLiteral(
        "SELECT B.NUMERO FROM ZUVRA_PEC.DIA X, ZUVRA_PEC.BOLETIM_ABATE B "
        "WHERE B.ID_BOLETIM_ABATE = X.ID AND B.CODIGO_EMPRESA = :EMPRESA AND TRUNC(X.D) = :DATA"));
    EXPECT_TRUE(joined.startsWith(QLatin1String("SEARCH X USING INDEX DIA_D"))) << joined.toStdString();
    EXPECT_TRUE(withCompanyIndex.startsWith(QLatin1String("SEARCH X USING INDEX DIA_D"))) << withCompanyIndex.toStdString();
    // A text column's index cannot serve numeric bounds (the condition still
    // holds its meaning, see above).
    EXPECT_FALSE(plan(QStringLiteral("SELECT ID FROM ZUVRA_PEC.DIA WHERE TRUNC(T) = :DATA")).contains(QLatin1String("DIA_T (")));
}

}  // namespace
