/*
 * Builds a fresh SQLite file for each test and gives the tests an open driver connection to it.
 * SetUp writes tables, rows and a sequence through a raw sqlite3 handle, closes that handle and
 * then connects the driver to the same file. The query, scalar and errorOf helpers send statements
 * through that connection, while plan asks SQLite itself on the connection's native handle. Many
 * expected counts and sums in the tests are worked out from the rows inserted here, so changing a
 * row means recalculating them.
 */
#pragma once
// A real SQLite file with a few schema-qualified tables, opened through the
// embedded driver.

#include "platform/db/Driver.h"
#include "platform/db/sqlite/SqliteDriver.h"
#include "platform/db/sqlite/Translator.h"
#include "test_values.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace drivertest {

inline db::BoundParam P(const char* name, db::ParamType t, const db::Value& v)
{
    return db::BoundParam{QString::fromLatin1(name), t, v};
}

// Takes the difference of two Julian day numbers, so day zero is 1899-12-30 and day(1900, 1, 1) is
// 2. The time of day is a fraction that callers add, such as + 0.5 for noon.
inline double day(int y, int m, int d)
{
    return double(QDate(y, m, d).toJulianDay() - QDate(1899, 12, 30).toJulianDay());
}

class DriverTest : public ::testing::Test {
protected:
    // Declared before conn, so it is destroyed after it: the connection closes the file before the
    // directory is removed.
    QTemporaryDir dir;
    std::unique_ptr<db::Connection> conn;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const char* s : {"ZUVRA", "ZUVRA_PEC", "ZUVRA_FIS", "ZUVRA_MAT", "ZUVRA_VEN", "ZUVRA_FIN"})
            db::Catalog::instance().addSchema(QString::fromLatin1(s));
        const QString file = dir.filePath(QStringLiteral("test.db"));
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &raw), SQLITE_OK);
        // The dot sits inside the quotes, so SQLite sees one table name rather than a schema and a
        // table. VARCHAR2 columns get text affinity, which keeps the leading zeros of '001' and
        // '0002'.
        const char* ddl = R"(
            CREATE TABLE "ZUVRA_PEC.GRUPO_ESPECIE" (ID_GRUPO_ESPECIE NUMBER PRIMARY KEY, DESCRICAO VARCHAR2(30));
            CREATE TABLE "ZUVRA_PEC.BOLETIM_ABATE" (ID_BOLETIM_ABATE NUMBER PRIMARY KEY, NUMERO NUMBER NOT NULL,
                ANO NUMBER, DATA DATE, CODIGO_EMPRESA NUMBER, TIPO_ABATE VARCHAR2(1),
                ID_GRUPO_ESPECIE NUMBER REFERENCES "ZUVRA_PEC.GRUPO_ESPECIE"(ID_GRUPO_ESPECIE),
                OBSERVACAO CLOB, FOTO BLOB, UNIQUE (NUMERO, ANO));
            CREATE TABLE "ZUVRA_PEC.REL_BOLETIM_ABATE" (ID_REL_BOLETIM_ABATE NUMBER PRIMARY KEY,
                ID_BOLETIM_ABATE NUMBER, LOCALIDADE_UF VARCHAR2(2), QUANTIDADE NUMBER, PESO NUMBER);
            CREATE TABLE "ZUVRA_FIS.EMPRESA" (CODIGO_EMPRESA NUMBER PRIMARY KEY, RAZAO_SOCIAL VARCHAR2(60),
                UF VARCHAR2(2), ENDERECO VARCHAR2(60), NUMERO VARCHAR2(10), CGC VARCHAR2(18));
            INSERT INTO "ZUVRA_PEC.GRUPO_ESPECIE" VALUES (1, 'BOVINOS'), (2, 'SUINOS');
            INSERT INTO "ZUVRA_FIS.EMPRESA" VALUES (1, 'FRIGORIFICO UM', 'SP', 'RUA A', '100', '001'),
                (2, 'FRIGORIFICO DOIS', 'MS', 'RUA B', NULL, '0002');
        )";
        char* err = nullptr;
        // err stays null on success, and the conditional keeps a null char pointer out of the
        // stream.
        ASSERT_EQ(sqlite3_exec(raw, ddl, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
        // bulletins: 5/2026 on 2026-03-10 (group 1, P), 12/2026 on 2026-03-11 (group 2, T), 7/2025 (group 1, null kind)
        const QString ins = QStringLiteral(
            "INSERT INTO \"ZUVRA_PEC.BOLETIM_ABATE\" VALUES (10, 5, 2026, %1, 1, 'P', 1, 'obs', NULL),"
            " (11, 12, 2026, %2, 1, 'T', 2, NULL, NULL), (12, 7, 2025, %3, 1, NULL, 1, NULL, NULL);"
            "INSERT INTO \"ZUVRA_PEC.REL_BOLETIM_ABATE\" VALUES (1, 10, 'DE', 10, 5000), (2, 10, 'DE', 5, 2500.5),"
            " (3, 10, 'FE', 7, 3000), (4, 11, 'FE', 2, 800);")
                                .arg(day(2026, 3, 10) + 0.5)
                                .arg(day(2026, 3, 11))
                                .arg(day(2025, 12, 31));
        // One sqlite3_exec call runs both INSERT statements. Bulletin 10 is stored at noon, which
        // lets tests tell a kept time from a dropped one.
        ASSERT_EQ(sqlite3_exec(raw, ins.toUtf8().constData(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
        db::sqlite::createSequence(raw, QStringLiteral("ZUVRA_PEC.SEQ_BOLETIM_ABATE"), 100);
        sqlite3_close(raw);
        conn = db::driver::connect({QStringLiteral("SERVER NAME=") + file});
    }

    Result query(const QString& sql, const std::vector<db::BoundParam>& params = {})
    {
        return readAll(*conn, sql, params);
    }

    // SQLite's query plan of a statement as the driver translates it.
    QString plan(const QString& oracle)
    {
        sqlite3* h = static_cast<sqlite3*>(conn->nativeHandle());
        const QByteArray q = (QStringLiteral("EXPLAIN QUERY PLAN ") + db::sqlite::translate(oracle)->sql).toUtf8();
        sqlite3_stmt* st = nullptr;
        // A failed prepare leaves st null, so the loop below is skipped and an empty plan is
        // returned with the failure recorded.
        EXPECT_EQ(sqlite3_prepare_v2(h, q.constData(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
        QStringList lines;
        // Column 3 of EXPLAIN QUERY PLAN output holds the readable detail text.
        while (st && sqlite3_step(st) == SQLITE_ROW)
            lines << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
        sqlite3_finalize(st);
        return lines.join(QLatin1Char('\n'));
    }

    // With no row it records a failure and returns an invalid value, which looks the same to the
    // caller as a NULL.
    db::Value scalar(const QString& sql, const std::vector<db::BoundParam>& params = {})
    {
        Result r = query(sql, params);
        if (r.rows.empty() || r.rows[0].empty())
            ADD_FAILURE() << "no row for " << sql.toStdString();
        return r.rows.empty() ? db::Value() : r.rows[0][0];
    }

    // The error text a statement raises ("" when it runs).
    QString errorOf(const QString& sql, const std::vector<db::BoundParam>& params = {}, bool isQuery = false)
    {
        // isQuery picks the path under test, a cursor read to its end or execute. Exceptions other
        // than DbError pass through and fail the test.
        try {
            if (isQuery)
                query(sql, params);
            else
                conn->execute(sql, params);
        } catch (const db::DbError& e) {
            return e.message();
        }
        return {};
    }
};

}  // namespace drivertest
