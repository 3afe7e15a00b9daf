// The host database on the server: the embedded schema's statements written
// for the server, and the demo plant the same there as in the file.

#include "hostdb/ServerSchema.h"

#include "platform/db/Driver.h"
#include "platform/db/postgresql/PgTranslator.h"
#include "ServerFixture.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <memory>

using hostdb::test::ServerDatabase;
using hostdb::test::contents;

namespace {

// The embedded schema's statements written for the server behave there as
// in the file: the declared types keep their sizes and scales, a date keeps
// whole seconds, a reference to a missing row is refused, and a unique index
// over an expression holds.
TEST(ServerSchema, EmbeddedStatementsBehaveOnTheServerAsInTheFile)
{
    drivertest::ServerDatabase server;
    if (!server.make()) {
        if (qEnvironmentVariableIsEmpty("BA_TEST_PG"))
            GTEST_SKIP() << server.why();
        FAIL() << server.why();
    }
    std::unique_ptr<PGconn, void (*)(PGconn*)> pg(PQconnectdb(server.address().toUtf8().constData()), PQfinish);
    ASSERT_EQ(PQstatus(pg.get()), CONNECTION_OK) << PQerrorMessage(pg.get());
    PQsetNoticeProcessor(pg.get(), [](void*, const char*) {}, nullptr);
    // Runs sql; its first value, or "ERROR sqlstate" when it fails.
    const auto run = [&](const QString& sql) {
        PGresult* r = PQexec(pg.get(), sql.toUtf8().constData());
        QString out;
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0)
            out = QString::fromUtf8(PQgetvalue(r, 0, 0));
        else if (PQresultStatus(r) != PGRES_TUPLES_OK && PQresultStatus(r) != PGRES_COMMAND_OK)
            out = QStringLiteral("ERROR ") + QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE));
        PQclear(r);
        return out;
    };
    ASSERT_EQ(run(QStringLiteral(R"(CREATE SCHEMA "ZUVRA"; CREATE SCHEMA "ZUVRA_PEC")")), QString());
    const char* const embedded[] = {
        R"(CREATE TABLE "ZUVRA.USUARIO" ("USUARIO" VARCHAR2(30) NOT NULL PRIMARY KEY))",
        R"(CREATE TABLE "ZUVRA.USUARIO_EMPRESA" ("USUARIO" VARCHAR2(30) NOT NULL REFERENCES "ZUVRA.USUARIO"("USUARIO"), "CODIGO_EMPRESA" NUMBER NOT NULL))",
        R"(CREATE TABLE "ZUVRA_PEC.X" ("VALOR" NUMBER(15,2) DEFAULT 0, "DATA" DATE, "OBS" CLOB, "FOTO" BLOB))",
        R"(CREATE TABLE "ZUVRA_PEC.B" ("ANO" NUMBER, "TIPO_ABATE" VARCHAR2(1)))",
        R"(CREATE UNIQUE INDEX "N" ON "ZUVRA_PEC.B"("ANO", IFNULL("TIPO_ABATE", 'P')))",
    };
    for (const char* e : embedded) {
        SCOPED_TRACE(e);
        EXPECT_EQ(run(hostdb::serverStatement(QString::fromUtf8(e))), QString());
        for (const QString& fk : hostdb::serverForeignKeys(QString::fromUtf8(e)))
            EXPECT_EQ(run(fk), QString()) << fk.toStdString();
    }
    const struct {
        const char* sql;
        const char* answer;  // first value, or "ERROR sqlstate"
    } cases[] = {
        // Sizes, scales, NOT NULL and the default.
        {R"(INSERT INTO "ZUVRA"."USUARIO" VALUES (repeat('U', 31)))", "ERROR 22001"},
        {R"(INSERT INTO "ZUVRA"."USUARIO" VALUES ('ADMIN'))", ""},
        {R"(INSERT INTO "ZUVRA"."USUARIO_EMPRESA" VALUES ('ADMIN', NULL))", "ERROR 23502"},
        {R"(INSERT INTO "ZUVRA_PEC"."X" ("DATA", "OBS", "FOTO") VALUES ('2026-03-10 10:00:00.6', repeat('o', 5000), '\x00ff'))", ""},
        {R"(SELECT "VALOR"::text || ' ' || "DATA"::text || ' ' || length("OBS") || ' ' || length("FOTO") FROM "ZUVRA_PEC"."X")",
         "0.00 2026-03-10 10:00:01 5000 2"},
        {R"(UPDATE "ZUVRA_PEC"."X" SET "VALOR" = 1234567890123.456)", ""},
        {R"(SELECT "VALOR"::text FROM "ZUVRA_PEC"."X")", "1234567890123.46"},
        {R"(UPDATE "ZUVRA_PEC"."X" SET "VALOR" = 12345678901234)", "ERROR 22003"},
        // A reference to a missing user is refused, by the time the transaction ends.
        {R"(BEGIN; INSERT INTO "ZUVRA"."USUARIO_EMPRESA" VALUES ('NINGUEM', 1); COMMIT)", "ERROR 23503"},
        {"ROLLBACK", ""},
        {R"(INSERT INTO "ZUVRA"."USUARIO_EMPRESA" VALUES ('ADMIN', 1))", ""},
        // A missing kind of slaughter counts as 'P' in the unique index.
        {R"(INSERT INTO "ZUVRA_PEC"."B" VALUES (2026, NULL))", ""},
        {R"(INSERT INTO "ZUVRA_PEC"."B" VALUES (2026, 'P'))", "ERROR 23505"},
        {R"(INSERT INTO "ZUVRA_PEC"."B" VALUES (2026, 'T'))", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(QString::fromUtf8(c.sql)).toStdString(), c.answer) << c.sql;
    // Every table of the schema comes out without an embedded-only word.
    static const QRegularExpression embeddedOnly(QStringLiteral(R"(\b(NUMBER|VARCHAR2|CLOB|BLOB|DATE|IFNULL)\b|"[A-Z_]+\.[A-Z_]+")"));
    for (const char* t : hostdb::schemaText().tables)
        EXPECT_FALSE(hostdb::serverStatement(QString::fromUtf8(t)).contains(embeddedOnly)) << t;
}

// The day of an invoice, compared as the module compares it, is looked up
// through the index on that expression, in the plan made for the values and
// in the generic plan of the prepared statement alike (table scans are ruled
// out, so that the demo's few rows cannot hide an index that does not match),
// and the planner has the copied rows' statistics.
TEST_F(ServerDatabase, TheDayOfAnInvoiceIsLookedUpThroughAnIndex)
{
    const auto tr = db::postgresql::translate(QStringLiteral(
        "SELECT NE.SEQUENCIAL_NOTA_ENTRADA FROM ZUVRA_MAT.NOTA_ENTRADA NE WHERE TRUNC(NE.DATA_EMISSAO) = :DATA"));
    std::unique_ptr<PGconn, void (*)(PGconn*)> pg(PQconnectdb(server.address().toUtf8().constData()), PQfinish);
    ASSERT_EQ(PQstatus(pg.get()), CONNECTION_OK) << PQerrorMessage(pg.get());
    const auto run = [&](const QString& sql) {
        PGresult* r = PQexec(pg.get(), sql.toUtf8().constData());
        QStringList lines;
        for (int i = 0; i < PQntuples(r); ++i)
            lines << QString::fromUtf8(PQgetvalue(r, i, 0));
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        const QString error = QString::fromUtf8(PQresultErrorMessage(r));
        PQclear(r);
        EXPECT_TRUE(ok) << sql.toStdString() << ": " << error.toStdString();
        return lines.join(QLatin1Char('\n'));
    };
    // The planner knows how many rows the copy left (it guesses a handful
    // for a table never analysed).
    EXPECT_EQ(run(QStringLiteral(R"(SELECT reltuples = (SELECT COUNT(*) FROM "ZUVRA_MAT"."NOTA_ENTRADA") FROM pg_class )"
                                 R"(WHERE oid = '"ZUVRA_MAT"."NOTA_ENTRADA"'::regclass)"))
                  .toStdString(),
              "t");
    const Oid timestamp = 1114;
    PGresult* p = PQprepare(pg.get(), "dia", tr->sql.toUtf8().constData(), 1, &timestamp);
    ASSERT_EQ(PQresultStatus(p), PGRES_COMMAND_OK) << PQresultErrorMessage(p);
    PQclear(p);
    run(QStringLiteral("SET enable_seqscan = off"));
    for (const char* mode : {"force_custom_plan", "force_generic_plan"}) {
        run(QStringLiteral("SET plan_cache_mode = %1").arg(QLatin1String(mode)));
        const QString plan = run(QStringLiteral("EXPLAIN EXECUTE dia('2026-03-09')"));
        EXPECT_TRUE(plan.contains(QLatin1String("NOTA_ENTRADA_DIA_EMISSAO"))) << mode << "\n" << plan.toStdString();
    }
}

// A database made by an earlier build lacks some of the server's own objects:
// an upgrade adds them (again and again without harm) and touches no row; a
// database of another schema version is refused and left as it is.
TEST_F(ServerDatabase, AnOlderServerDatabaseIsBroughtUpToDate)
{
    PGconn* const pg = static_cast<PGconn*>(onServer->nativeHandle());
    // The server's own objects found: relations, and the function.
    const auto has = [&] {
        PGresult* r = PQexec(pg, "SELECT (SELECT COUNT(*) FROM pg_class WHERE relname IN ('NOTA_ENTRADA_DIA_EMISSAO', "
                                 "'ZUVRA_SESSION_ROWS', 'ZUVRA_SESSION')), "
                                 "(SELECT COUNT(*) FROM pg_proc WHERE proname = 'PERMISSAO_EMPRESA')");
        EXPECT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQresultErrorMessage(r);
        const std::pair<int, int> found{std::atoi(PQgetvalue(r, 0, 0)), std::atoi(PQgetvalue(r, 0, 1))};
        PQclear(r);
        return found;
    };
    const auto older = [&] {
        for (const char* drop : {R"(DROP INDEX "ZUVRA_MAT"."NOTA_ENTRADA_DIA_EMISSAO")", R"(DROP VIEW "ZUVRA"."ZUVRA_SESSION")",
                                 R"(DROP TABLE "ZUVRA"."ZUVRA_SESSION_ROWS")", R"(DROP FUNCTION "ZUVRA"."PERMISSAO_EMPRESA")"}) {
            PGresult* r = PQexec(pg, drop);
            EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << drop << ": " << PQresultErrorMessage(r);
            PQclear(r);
        }
    };
    const QStringList before = hostdb::test::contents(*onServer, QStringLiteral("ZUVRA_PEC.BOLETIM_ABATE"));
    ASSERT_EQ(has(), (std::pair{3, 1}));
    older();
    ASSERT_EQ(has(), (std::pair{0, 0}));
    for (int round = 0; round < 2; ++round) {
        hostdb::upgradeOnServer(server.address());
        EXPECT_EQ(has(), (std::pair{3, 1})) << "round " << round;
    }
    EXPECT_EQ(hostdb::test::contents(*onServer, QStringLiteral("ZUVRA_PEC.BOLETIM_ABATE")), before);
    auto company = onServer->open(QStringLiteral("SELECT ZUVRA.PERMISSAO_EMPRESA(1) FROM DUAL"), {});
    EXPECT_TRUE(company->next());

    older();
    onServer->execute(QStringLiteral("UPDATE ZUVRA.HOSTDB_VERSAO SET VERSAO = 1"), {});
    EXPECT_THROW(hostdb::upgradeOnServer(server.address()), std::runtime_error);
    EXPECT_EQ(has(), (std::pair{0, 0}));
}

TEST_F(ServerDatabase, DemoPlantIsTheSameOnTheServerAsInTheFile)
{
    static const QRegularExpression name(QStringLiteral("CREATE TABLE \"([^\"]+)\""));
    int bulletins = 0;
    for (const char* t : hostdb::schemaText().tables) {
        const QString table = name.match(QString::fromUtf8(t)).captured(1);
        if (table == QLatin1String("ZUVRA.HOSTDB_VERSAO") || table == QLatin1String("ZUVRA.ROLE_SENHA"))
            continue;  // stamped with the moment each was made; a salt of its own
        const QStringList a = contents(*embedded, table);
        const QStringList b = contents(*onServer, table);
        ASSERT_EQ(a.size(), b.size()) << table.toStdString();
        for (qsizetype i = 0; i < a.size(); ++i)
            ASSERT_EQ(a[i].toStdString(), b[i].toStdString()) << table.toStdString();
        if (table == QLatin1String("ZUVRA_PEC.BOLETIM_ABATE"))
            bulletins = int(a.size());
    }
    EXPECT_GT(bulletins, 0);
    int version = -1;
    const auto tables = hostdb::serverInfo(server.address(), version);
    EXPECT_EQ(version, hostdb::kSchemaVersion);
    const auto row = std::find_if(tables.begin(), tables.end(),
                                  [](const auto& t) { return t.first == QLatin1String("ZUVRA_PEC.BOLETIM_ABATE"); });
    ASSERT_NE(row, tables.end());
    EXPECT_EQ(row->second, bulletins);
    const QString next = QStringLiteral("SELECT ZUVRA_PEC.SQ_BOLETIM_ABATE.NEXTVAL FROM DUAL");
    EXPECT_EQ(embedded->open(next, {})->next(), true);
    auto e = embedded->open(next, {});
    auto s = onServer->open(next, {});
    ASSERT_TRUE(e->next() && s->next());
    EXPECT_EQ(e->value(0).toDouble() - 1, s->value(0).toDouble());  // the file drew one more above

    // A second creation on the same database is refused and changes nothing.
    EXPECT_THROW(hostdb::createOnServer(server.address(), o), std::runtime_error);
}

}  // namespace
