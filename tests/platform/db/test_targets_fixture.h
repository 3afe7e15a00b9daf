/*
 * Gives each parameterised test an open connection to a freshly made database with a few known
 * rows. SetUp branches on the parameter to one of two openers, which create the tables with the
 * target's own C library and leave the connection in conn and its address in serverName; SetUp
 * then inserts the rows through execute. A gtest assertion returns only from the function it
 * stands in, so a failed or skipped opener can leave conn null, and a derived fixture or test body
 * has to check it.
 */
#pragma once
// The same small database on each target: the embedded file, and a database of
// its own on the server named by BA_TEST_PG (a libpq address in key=value
// form, as scripts/pg-cluster gives it). Without that address the server's
// cases are skipped. Only the tables are made per target; the rows go in
// through the driver, in the Oracle dialect, the same on both.

#include "platform/db/Driver.h"
#include "platform/db/sqlite/SqliteDriver.h"
#include "test_server.h"
#include "test_values.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace targettest {

enum class Target { Embedded, Server };

// gtest appends this text to each test name, so the two must differ and hold only letters, digits
// or underscores.
inline std::string targetName(const ::testing::TestParamInfo<Target>& i)
{
    return i.param == Target::Embedded ? "Embedded" : "Server";
}

// Days counted from 1899-12-30 as day 0, with the time of day as the fraction: day(2026, 3, 10) is
// 46091, and adding 0.5 makes it noon.
inline double day(int y, int m, int d)
{
    return double(QDate(y, m, d).toJulianDay() - QDate(1899, 12, 30).toJulianDay());
}

inline db::BoundParam P(const char* name, db::ParamType t, const db::Value& v)
{
    return db::BoundParam{QString::fromLatin1(name), t, v};
}

using Rows = drivertest::Result;

// Tables as each target declares Oracle's NUMBER, DATE, VARCHAR2(n), CLOB and BLOB.
inline const char* const kEmbeddedTables = R"(
    CREATE TABLE "ZUVRA_PEC.GRUPO_ESPECIE" (ID_GRUPO_ESPECIE NUMBER PRIMARY KEY, DESCRICAO VARCHAR2(30));
    CREATE TABLE "ZUVRA_PEC.BOLETIM_ABATE" (ID_BOLETIM_ABATE NUMBER PRIMARY KEY, NUMERO NUMBER NOT NULL,
        ANO NUMBER, DATA DATE, TIPO_ABATE VARCHAR2(1),
        ID_GRUPO_ESPECIE NUMBER REFERENCES "ZUVRA_PEC.GRUPO_ESPECIE"(ID_GRUPO_ESPECIE),
        OBSERVACAO CLOB, FOTO BLOB, UNIQUE (NUMERO, ANO));
    CREATE TABLE "ZUVRA_PEC.REL_BOLETIM_ABATE" (ID_REL_BOLETIM_ABATE NUMBER PRIMARY KEY,
        ID_BOLETIM_ABATE NUMBER, LOCALIDADE_UF VARCHAR2(2), QUANTIDADE NUMBER, PESO NUMBER);
)";

// Schema and table are quoted apart here, while the embedded script has one quoted name with a dot
// in it. The sequence is part of this script; the embedded target gets its own from
// createSequence.
inline const char* const kServerTables = R"(
    CREATE SCHEMA "ZUVRA_PEC";
    CREATE TABLE "ZUVRA_PEC"."GRUPO_ESPECIE" ("ID_GRUPO_ESPECIE" numeric PRIMARY KEY, "DESCRICAO" varchar(30));
    CREATE TABLE "ZUVRA_PEC"."BOLETIM_ABATE" ("ID_BOLETIM_ABATE" numeric PRIMARY KEY, "NUMERO" numeric NOT NULL,
        "ANO" numeric, "DATA" timestamp(0), "TIPO_ABATE" varchar(1),
        "ID_GRUPO_ESPECIE" numeric REFERENCES "ZUVRA_PEC"."GRUPO_ESPECIE"("ID_GRUPO_ESPECIE"),
        "OBSERVACAO" text, "FOTO" bytea, UNIQUE ("NUMERO", "ANO"));
    CREATE TABLE "ZUVRA_PEC"."REL_BOLETIM_ABATE" ("ID_REL_BOLETIM_ABATE" numeric PRIMARY KEY,
        "ID_BOLETIM_ABATE" numeric, "LOCALIDADE_UF" varchar(2), "QUANTIDADE" numeric, "PESO" numeric);
    CREATE SEQUENCE "ZUVRA_PEC"."SEQ_BOLETIM_ABATE" START WITH 100;
)";

class TargetTest : public ::testing::TestWithParam<Target> {
protected:
    drivertest::ServerDatabase server;  // declared first: dropped after the connection closes
    // Declared before conn, so the folder and the file in it are removed only after the connection
    // is gone.
    QTemporaryDir dir;
    std::unique_ptr<db::Connection> conn;
    QString serverName;  // what a "SERVER NAME=" parameter gives to open this database

    void SetUp() override
    {
        db::Catalog::instance().addSchema(QStringLiteral("ZUVRA_PEC"));
        if (GetParam() == Target::Server)
            openServer();
        else
            openEmbedded();
        // The opener failed or skipped before connecting; its early return did not end SetUp.
        if (!conn)
            return;
        execute(QStringLiteral("INSERT INTO ZUVRA_PEC.GRUPO_ESPECIE VALUES (1, 'BOVINOS')"));
        execute(QStringLiteral("INSERT INTO ZUVRA_PEC.GRUPO_ESPECIE VALUES (2, 'SUINOS')"));
        const QString bulletin = QStringLiteral(
            "INSERT INTO ZUVRA_PEC.BOLETIM_ABATE (ID_BOLETIM_ABATE, NUMERO, ANO, DATA, TIPO_ABATE, ID_GRUPO_ESPECIE, "
            "OBSERVACAO) VALUES (:ID, :NUMERO, :ANO, :DATA, :TIPO, :GRUPO, :OBS)");
        // The ids stay below 100, where the server's sequence starts, so a key drawn from it
        // cannot collide with these rows. The first date has a time of day, the others are
        // midnight.
        struct { double id, numero, ano, data; const char* tipo; double grupo; const char* obs; } bs[] = {
            {10, 5, 2026, day(2026, 3, 10) + 0.5, "P", 1, "obs"},
            {11, 12, 2026, day(2026, 3, 11), "T", 2, ""},
            {12, 7, 2025, day(2025, 12, 31), "", 1, ""},
        };
        for (const auto& b : bs)
            execute(bulletin, {P("ID", db::ParamType::Float, b.id), P("NUMERO", db::ParamType::Float, b.numero),
                               P("ANO", db::ParamType::Float, b.ano), P("DATA", db::ParamType::DateTime, b.data),
                               P("TIPO", db::ParamType::String, QString::fromLatin1(b.tipo)),
                               P("GRUPO", db::ParamType::Float, b.grupo),
                               P("OBS", db::ParamType::String, QString::fromLatin1(b.obs))});
        const QString line = QStringLiteral("INSERT INTO ZUVRA_PEC.REL_BOLETIM_ABATE VALUES (:1, :2, :3, :4, :5)");
        // Bulletin 10 has two DE lines, together 15 and 7500.5, and one FE line. Bulletin 12 has
        // none, so an inner join drops it.
        struct { double id, b; const char* uf; double q, peso; } ls[] = {
            {1, 10, "DE", 10, 5000}, {2, 10, "DE", 5, 2500.5}, {3, 10, "FE", 7, 3000}, {4, 11, "FE", 2, 800}};
        for (const auto& l : ls)
            execute(line, {P("1", db::ParamType::Float, l.id), P("2", db::ParamType::Float, l.b),
                           P("3", db::ParamType::String, QString::fromLatin1(l.uf)),
                           P("4", db::ParamType::Float, l.q), P("5", db::ParamType::Float, l.peso)});
    }

    // The members outlive this call, so the connection is closed here, ahead of the removal of the
    // folder or the server's database.
    void TearDown() override { conn.reset(); }

    void openEmbedded()
    {
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("targets.db"));
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &raw), SQLITE_OK);
        // SQLite allocates the message, so it is copied before sqlite3_free, which accepts null,
        // and only then is the result asserted.
        char* err = nullptr;
        const int rc = sqlite3_exec(raw, kEmbeddedTables, nullptr, nullptr, &err);
        const std::string why = err ? err : "";
        sqlite3_free(err);
        ASSERT_EQ(rc, SQLITE_OK) << why;
        db::sqlite::createSequence(raw, QStringLiteral("ZUVRA_PEC.SEQ_BOLETIM_ABATE"), 100);
        sqlite3_close(raw);
        serverName = file;
        conn = db::driver::connect({QStringLiteral("SERVER NAME=") + file});
    }

    void openServer()
    {
        if (!server.make()) {
            // With no server named the case is skipped; with one named that cannot be used it
            // fails, so a broken address is not mistaken for a skip.
            if (qEnvironmentVariableIsEmpty("BA_TEST_PG"))
                GTEST_SKIP() << server.why();
            FAIL() << server.why();
        }
        serverName = server.address();
        conn = db::driver::connect({QStringLiteral("SERVER NAME=") + server.address()});
        // PQexec runs the whole script as one implicit transaction and stops at the first error,
        // so this one result covers all its statements.
        PGresult* t = PQexec(static_cast<PGconn*>(conn->nativeHandle()), kServerTables);
        const bool ok = PQresultStatus(t) == PGRES_COMMAND_OK;
        const std::string tablesWhy = PQresultErrorMessage(t);
        PQclear(t);
        ASSERT_TRUE(ok) << tablesWhy;
    }

    long long execute(const QString& sql, const std::vector<db::BoundParam>& params = {})
    {
        return conn->execute(sql, params);
    }

    Rows query(const QString& sql, const std::vector<db::BoundParam>& params = {})
    {
        return drivertest::readAll(*conn, sql, params);
    }

    // The error code a statement raises (0 when it runs).
    int errorOf(const QString& sql, bool isQuery = false)
    {
        // Only DbError becomes a code; other exceptions reach gtest. The query path also fetches
        // the rows, so an error raised while fetching counts too.
        try {
            if (isQuery)
                query(sql);
            else
                execute(sql);
        } catch (const db::DbError& e) {
            return e.code();
        }
        return 0;
    }
};

}  // namespace targettest
