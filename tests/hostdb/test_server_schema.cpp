// The host database on the server: the embedded schema's statements written
// for the server, and the demo plant the same there as in the file.

#include "ServerDemo.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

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

#include "bulletin/BoletimAbateSQL.h"
#include "platform/db/sqlite/Translator.h"

namespace {

// Rows of a statement as text (see contents()), with its column names and kinds.
QStringList answer(db::Connection& conn, const QString& sql, const std::vector<db::BoundParam>& params)
{
    auto c = conn.open(sql, params);
    QStringList out;
    QStringList header;
    for (const auto& col : c->columns())
        header << col.name + QLatin1Char(':') + QString::number(int(col.kind));
    out << header.join(QLatin1Char('|'));
    QStringList rows;
    while (c->next()) {
        QStringList row;
        for (int i = 0; i < int(c->columns().size()); ++i) {
            const db::Value v = c->value(i);
            const db::FieldKind k = c->columns()[size_t(i)].kind;
            if (!v.isValid())
                row << QStringLiteral("NULL");
            else if (k == db::FieldKind::DateTime)
                row << QString::number(qRound64(v.toDouble() * 86400.0));
            else if (k == db::FieldKind::Float)
                row << QString::number(v.toDouble(), 'g', 12);
            else
                row << v.toString();
        }
        rows << row.join(QLatin1Char('|'));
    }
    std::sort(rows.begin(), rows.end());
    return out + rows;
}

TEST_F(ServerDatabase, ModuleStatementsGiveTheSameRowsOnBothTargets)
{
    // A bulletin of the demo with a predecessor gives the parameters' values.
    auto b = embedded->open(QStringLiteral("SELECT ID_BOLETIM_ABATE, CODIGO_EMPRESA, DATA, ID_GRUPO_ESPECIE, "
                                           "NVL(TIPO_ABATE, 'P') FROM ZUVRA_PEC.BOLETIM_ABATE WHERE NUMERO = 2 "
                                           "ORDER BY ID_BOLETIM_ABATE"),
                            {});
    ASSERT_TRUE(b->next());
    const double dataBoletim = b->value(2).toDouble();
    const QHash<QString, db::BoundParam> values = {
        {"ID_BOLETIM_ABATE", {"ID_BOLETIM_ABATE", db::ParamType::Float, b->value(0)}},
        {"EMPRESA", {"EMPRESA", db::ParamType::Float, b->value(1)}},
        {"CODIGO_EMPRESA", {"CODIGO_EMPRESA", db::ParamType::Float, b->value(1)}},
        {"DATA", {"DATA", db::ParamType::Date, dataBoletim}},
        {"DATA_INICIAL", {"DATA_INICIAL", db::ParamType::Date, dataBoletim - 30}},
        {"DATA_FINAL", {"DATA_FINAL", db::ParamType::Date, dataBoletim}},
        {"ID_GRUPO_ESPECIE", {"ID_GRUPO_ESPECIE", db::ParamType::Float, b->value(3)}},
        {"GRUPO_ESPECIE", {"GRUPO_ESPECIE", db::ParamType::Float, b->value(3)}},
        {"TIPO_ABATE", {"TIPO_ABATE", db::ParamType::String, b->value(4)}},
        {"UF", {"UF", db::ParamType::String, QStringLiteral("SP")}},
        {"P_GERAR_AGRUPADO_GRUPO_ESPECIE", {"P_GERAR_AGRUPADO_GRUPO_ESPECIE", db::ParamType::Float, 1.0}},
        {"ESPECIE", {"ESPECIE", db::ParamType::Float, b->value(3)}},
    };
    struct Statement { const char* name; QStringList lines; };
    const Statement statements[] = {
        {"mesmaUF", boletim::sql::mesmaUF()},
        {"outrasUF", boletim::sql::outrasUF()},
        {"entradas", boletim::sql::entradas()},
    };
    for (const Statement& st : statements) {
        const QString sql = st.lines.join(QLatin1Char('\n'));
        std::vector<db::BoundParam> params;
        const auto translated = db::sqlite::translate(sql);  // kept alive while its names are read
        for (const QString& p : translated->params) {
            ASSERT_TRUE(values.contains(p)) << st.name << ": no value for :" << p.toStdString();
            params.push_back(values.value(p));
        }
        QStringList a, s;
        try {
            a = answer(*embedded, sql, params);
            s = answer(*onServer, sql, params);
        } catch (const db::DbError& e) {
            ADD_FAILURE() << st.name << ": " << e.message().toStdString();
            continue;
        }
        EXPECT_GT(a.size(), 1) << st.name << " gives no row: the case shows nothing";
        ASSERT_EQ(a.size(), s.size()) << st.name;
        for (qsizetype i = 0; i < a.size(); ++i)
            EXPECT_EQ(a[i].toStdString(), s[i].toStdString()) << st.name << " row " << i;
    }
}

}  // namespace
