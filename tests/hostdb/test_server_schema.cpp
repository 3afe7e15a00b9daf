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

TEST(ServerSchema, EmbeddedStatementsAreWrittenForTheServer)
{
    struct { const char* embedded; const char* server; } cases[] = {
        {R"(CREATE TABLE "ZUVRA.USUARIO_EMPRESA" ("USUARIO" VARCHAR2(30) NOT NULL REFERENCES "ZUVRA.USUARIO"("USUARIO"), "CODIGO_EMPRESA" NUMBER NOT NULL))",
         R"(CREATE TABLE "ZUVRA"."USUARIO_EMPRESA" ("USUARIO" varchar(30) NOT NULL, "CODIGO_EMPRESA" numeric NOT NULL))"},
        {R"(CREATE TABLE "ZUVRA_PEC.X" ("VALOR" NUMBER(15,2) DEFAULT 0, "DATA" DATE, "OBS" CLOB, "FOTO" BLOB))",
         R"(CREATE TABLE "ZUVRA_PEC"."X" ("VALOR" numeric(15,2) DEFAULT 0, "DATA" timestamp(0), "OBS" text, "FOTO" bytea))"},
        {R"(CREATE UNIQUE INDEX "N" ON "ZUVRA_PEC.B"("ANO", IFNULL("TIPO_ABATE", 'P')))",
         R"(CREATE UNIQUE INDEX "N" ON "ZUVRA_PEC"."B"("ANO", COALESCE("TIPO_ABATE", 'P')))"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hostdb::serverStatement(QString::fromUtf8(c.embedded)), QString::fromUtf8(c.server)) << c.embedded;
    EXPECT_EQ(hostdb::serverForeignKeys(QString::fromUtf8(cases[0].embedded)),
              QStringList{QStringLiteral(R"(ALTER TABLE "ZUVRA"."USUARIO_EMPRESA" ADD FOREIGN KEY ("USUARIO") )"
                                         R"(REFERENCES "ZUVRA"."USUARIO" ("USUARIO") DEFERRABLE)")});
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
