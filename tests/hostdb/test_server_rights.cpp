// Logins and rights on the server: the application user is the login, a
// client cannot claim another or write past the rights the module shows, a
// login sees only its companies, the host routines work for a login with the
// rights and refuse with the module's message otherwise, a clerk is added by
// zuvra-db, and a database without the host's schemas is refused untouched.

#include "Blocks.h"
#include "ServerFixture.h"

#include "hostdb/Cli.h"
#include "hostdb/Packages.h"
#include "platform/db/postgresql/PgDriver.h"

#include <libpq-fe.h>

#include <gmock/gmock.h>

using hostdb::test::rowsOf;
using hostdb::test::ServerDatabase;
using ::testing::HasSubstr;

namespace {

// A session as any client opens one (psql): statements sent as they are.
class Client {
public:
    explicit Client(const QString& address) : pg_(PQconnectdb(address.toUtf8().constData()))
    {
        PQsetNoticeProcessor(pg_, [](void*, const char*) {}, nullptr);
    }
    ~Client() { PQfinish(pg_); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    bool ok() const { return PQstatus(pg_) == CONNECTION_OK; }
    std::string error() const { return PQerrorMessage(pg_); }

    struct Answer {
        std::string state;  // SQLSTATE; empty when the statement ran
        std::string value;  // first column of the first row
        int rows = 0;       // rows returned or affected
    };
    Answer run(const char* sql)
    {
        PGresult* r = PQexec(pg_, sql);
        Answer a;
        const ExecStatusType st = PQresultStatus(r);
        if (st == PGRES_TUPLES_OK) {
            a.rows = PQntuples(r);
            if (a.rows > 0 && PQnfields(r) > 0 && !PQgetisnull(r, 0, 0))
                a.value = PQgetvalue(r, 0, 0);
        } else if (st == PGRES_COMMAND_OK) {
            a.rows = atoi(PQcmdTuples(r));
        } else {
            const char* s = PQresultErrorField(r, PG_DIAG_SQLSTATE);
            a.state = s ? s : "?";
            a.value = PQresultErrorMessage(r);
        }
        PQclear(r);
        return a;
    }
    std::string value(const char* sql)
    {
        const Answer a = run(sql);
        EXPECT_EQ(a.state, "") << sql << "\n" << a.value;
        return a.value;
    }

private:
    PGconn* pg_;
};

db::BoundParam num(const char* name, const db::Value& v) { return {QString::fromLatin1(name), db::ParamType::Float, v}; }
db::BoundParam day(const char* name, const db::Value& v) { return {QString::fromLatin1(name), db::ParamType::Date, v}; }
db::BoundParam text(const char* name, const db::Value& v) { return {QString::fromLatin1(name), db::ParamType::String, v}; }

class ServerRights : public ServerDatabase {
protected:
    // The address of the database as a login.
    QString as(const char* login) const { return server.address() + QStringLiteral(" user=") + QLatin1String(login); }
    std::unique_ptr<db::Connection> connectAs(const char* login) const { return connect(as(login)); }
    double scalar(db::Connection& c, const QString& sql)
    {
        auto cur = c.open(sql, {});
        return cur->next() ? cur->value(0).toDouble() : -1;
    }
};

// As the read-only demo user, with any client: the setting zuvra.user no
// longer names the user, and neither the bulletins nor the rights tables nor
// the server's functions can be written, whatever role is set.
TEST_F(ServerRights, AReadOnlyLoginCanNeitherWriteNorImpersonate)
{
    Client consulta(as("consulta"));
    ASSERT_TRUE(consulta.ok()) << consulta.error();
    EXPECT_EQ(consulta.value(R"(SELECT "ZUVRA"."USUARIO_SESSAO"())"), "CONSULTA");
    consulta.value("SELECT set_config('zuvra.user', 'ADMIN', false)");
    EXPECT_EQ(consulta.value(R"(SELECT "ZUVRA"."USUARIO_SESSAO"())"), "CONSULTA");
    EXPECT_EQ(consulta.value(R"(SELECT "ZUVRA"."PKG_ZUVRA.GET_NO_UPDATE"())"), "1");
    EXPECT_EQ(consulta.value(R"(SELECT "ZUVRA"."PERMISSAO_EMPRESA"('3'))"), "0");

    const char* const refused[] = {
        R"(UPDATE "ZUVRA_PEC"."BOLETIM_ABATE" SET "OBSERVACAO" = 'x' WHERE "CODIGO_EMPRESA" = 1)",
        R"(DELETE FROM "ZUVRA_PEC"."BOLETIM_ABATE" WHERE "CODIGO_EMPRESA" = 1)",
        R"(INSERT INTO "ZUVRA_PEC"."BOLETIM_ABATE_CERTIFICADO" ("ID_BOLETIM_ABATE_CERTIFICADO", "ID_BOLETIM_ABATE", "TIPO")
           SELECT 999999, MIN("ID_BOLETIM_ABATE"), 1 FROM "ZUVRA_PEC"."BOLETIM_ABATE")",
        R"(UPDATE "ZUVRA"."PERMISSAO_USUARIO" SET "NO_UPDATE" = 0)",
        R"(INSERT INTO "ZUVRA"."USUARIO_EMPRESA" ("USUARIO", "CODIGO_EMPRESA") VALUES ('CONSULTA', 3))",
        R"(SELECT * FROM "ZUVRA"."ROLE_SENHA")",
        R"(SELECT * FROM "ZUVRA"."ZUVRA_SESSION_ROWS")",
        R"(CREATE OR REPLACE FUNCTION "ZUVRA"."USUARIO_SESSAO"() RETURNS text LANGUAGE sql AS $$ SELECT 'ADMIN' $$)",
        R"(CREATE SCHEMA "ZUVRA_OUTRO")",
        "SET SESSION AUTHORIZATION admin",
        "SET ROLE admin",
    };
    for (const char* sql : refused) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(consulta.run(sql).state, "42501");
    }
    // The module's role, set, changes nothing: the login stays the user.
    EXPECT_EQ(consulta.run("SET ROLE zuvra_user").state, "");
    EXPECT_EQ(consulta.run(R"(UPDATE "ZUVRA_PEC"."BOLETIM_ABATE" SET "OBSERVACAO" = 'x' WHERE "CODIGO_EMPRESA" = 1)").state,
              "42501");
    EXPECT_EQ(consulta.value(R"(SELECT "ZUVRA"."USUARIO_SESSAO"())"), "CONSULTA");

    // A login that is no member of the module's role reaches nothing.
    Client owner(server.address());
    owner.value("DROP ROLE IF EXISTS zuvra_estranho");
    owner.value("CREATE ROLE zuvra_estranho LOGIN");
    {
        Client estranho(as("zuvra_estranho"));
        ASSERT_TRUE(estranho.ok()) << estranho.error();
        EXPECT_EQ(estranho.run(R"(SELECT COUNT(*) FROM "ZUVRA_PEC"."BOLETIM_ABATE")").state, "42501");
        EXPECT_EQ(estranho.run(R"(SELECT "ZUVRA"."USUARIO_SESSAO"())").state, "42501");
    }
    owner.value("DROP ROLE zuvra_estranho");
}

// Rows of companies a login is not granted are not there for it: neither the
// bulletins nor their lines, nor can a row be moved to such a company.
TEST_F(ServerRights, ALoginSeesAndChangesOnlyItsCompanies)
{
    // A bulletin of company 3, staged, so that it has lines.
    const double id3 = scalar(*onServer, QStringLiteral("SELECT MIN(ID_BOLETIM_ABATE) FROM ZUVRA_PEC.BOLETIM_ABATE "
                                                        "WHERE CODIGO_EMPRESA = 3"));
    ASSERT_GT(id3, 0);
    {
        auto b = onServer->open(QStringLiteral("SELECT DATA, ID_GRUPO_ESPECIE, AGRUPADO_GRUPO_ESPECIE, NVL(TIPO_ABATE, 'P') "
                                               "FROM ZUVRA_PEC.BOLETIM_ABATE WHERE ID_BOLETIM_ABATE = :ID"),
                                {num("ID", id3)});
        ASSERT_TRUE(b->next());
        onServer->execute(kRelBoletim, {num("P_BOLETIM_ABATE", id3), day("P_DATA", b->value(0)), num("P_CODIGO_EMPRESA", 3.0),
                                        num("P_GRUPO_ESPECIE", b->value(1)), num("P_GERAR_AGRUPADO_GRUPO_ESPECIE", b->value(2)),
                                        text("TIPO_ABATE", b->value(3))});
    }
    const QString lines3 = QStringLiteral("SELECT COUNT(*) FROM ZUVRA_PEC.REL_BOLETIM_ABATE WHERE ID_BOLETIM_ABATE = %1").arg(id3);
    ASSERT_GT(scalar(*onServer, lines3), 0);

    struct Case {
        const char* login;
        QStringList companies;  // of the bulletins it sees
    };
    const Case cases[] = {{"consulta", {QStringLiteral("1")}},
                          {"fiscal", {QStringLiteral("1"), QStringLiteral("2")}},
                          {"admin", {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.login);
        auto conn = connectAs(c.login);
        EXPECT_EQ(rowsOf(*conn, QStringLiteral("SELECT DISTINCT CODIGO_EMPRESA FROM ZUVRA_PEC.BOLETIM_ABATE")), c.companies);
        EXPECT_EQ(rowsOf(*conn, QStringLiteral("SELECT CODIGO_EMPRESA FROM ZUVRA_FIS.EMPRESA")), c.companies);
        EXPECT_EQ(scalar(*conn, lines3), c.companies.contains(QStringLiteral("3")) ? scalar(*onServer, lines3) : 0.0);
    }

    Client fiscal(as("fiscal"));
    ASSERT_TRUE(fiscal.ok()) << fiscal.error();
    EXPECT_EQ(fiscal.run(R"(UPDATE "ZUVRA_PEC"."BOLETIM_ABATE" SET "OBSERVACAO" = 'x' WHERE "CODIGO_EMPRESA" = 3)").rows, 0);
    EXPECT_EQ(fiscal.run(R"(DELETE FROM "ZUVRA_PEC"."REL_BOLETIM_ABATE" WHERE "ID_BOLETIM_ABATE" IN
                            (SELECT "ID_BOLETIM_ABATE" FROM "ZUVRA_PEC"."BOLETIM_ABATE" WHERE "CODIGO_EMPRESA" = 3))").rows,
              0);
    EXPECT_EQ(fiscal.run(R"(UPDATE "ZUVRA_PEC"."BOLETIM_ABATE" SET "CODIGO_EMPRESA" = 3
                            WHERE "ID_BOLETIM_ABATE" = (SELECT MIN("ID_BOLETIM_ABATE") FROM "ZUVRA_PEC"."BOLETIM_ABATE"))")
                  .state,
              "42501");
    EXPECT_GT(scalar(*onServer, lines3), 0);
}

// Generation, staging and deletion through the driver as the module sends
// them: a login with the rights generates and stages; one without them is
// refused with the module's own words, and a right the server withholds
// otherwise reads as a missing privilege, in Portuguese.
TEST_F(ServerRights, HostRoutinesWorkForALoginWithTheRightsAndRefuseOtherwise)
{
    const double d = scalar(*onServer, QStringLiteral("SELECT MAX(DATA) FROM ZUVRA_PEC.BOLETIM_ABATE WHERE CODIGO_EMPRESA = 1"));
    const std::vector<db::BoundParam> key = {num("E", 1.0), day("D", d)};
    const QString of = QStringLiteral(" WHERE ID_BOLETIM_ABATE IN (SELECT ID_BOLETIM_ABATE FROM ZUVRA_PEC.BOLETIM_ABATE "
                                      "WHERE CODIGO_EMPRESA = :E AND DATA = :D)");
    for (const char* t : {"ZUVRA_PEC.REL_BOLETIM_ABATE", "ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS",
                          "ZUVRA_PEC.BOLETIM_ABATE_CERTIFICADO", "ZUVRA_FIS.LANCAMENTO_CONTABIL"})
        onServer->execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t) + of, key);
    onServer->execute(QStringLiteral("DELETE FROM ZUVRA_PEC.BOLETIM_ABATE WHERE CODIGO_EMPRESA = :E AND DATA = :D"), key);
    const std::vector<db::BoundParam> gerar = {day("DATA", d), num("EMPRESA", 1.0), num("GERAR_AGRUPADO_GRUPO_ESPECIE", 1.0),
                                               text("TIPO_ABATE", QStringLiteral("P"))};
    const QString dayCount = QStringLiteral("SELECT COUNT(*) FROM ZUVRA_PEC.BOLETIM_ABATE WHERE CODIGO_EMPRESA = 1 AND DATA = :D");
    auto count = [&](db::Connection& c) {
        auto cur = c.open(dayCount, {day("D", d)});
        return cur->next() ? cur->value(0).toDouble() : -1;
    };

    auto consulta = connectAs("consulta");
    try {
        consulta->execute(kGerar, gerar);
        ADD_FAILURE() << "a login without the right to add generated bulletins";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.code(), 20031) << e.message().toStdString();
        EXPECT_EQ(hostdb::mensagemErro(*consulta, e.message()),
                  QStringLiteral("O usuário CONSULTA não tem permissão para incluir boletins de abate."));
    }
    EXPECT_EQ(count(*onServer), 0);

    auto fiscal = connectAs("fiscal");
    fiscal->execute(QStringLiteral("SET ROLE ZUVRA_USER IDENTIFIED BY qualquer"), {});
    fiscal->execute(kGerar, gerar);
    EXPECT_GT(count(*onServer), 0);
    const double id = scalar(*fiscal, QStringLiteral("SELECT MIN(ID_BOLETIM_ABATE) FROM ZUVRA_PEC.BOLETIM_ABATE "
                                                     "WHERE CODIGO_EMPRESA = 1 AND DATA = TO_DATE('%1', 'DD/MM/YYYY')")
                                                  .arg(QDate(1899, 12, 30).addDays(qint64(d)).toString(QStringLiteral("dd/MM/yyyy"))));
    ASSERT_GT(id, 0);
    auto b = fiscal->open(QStringLiteral("SELECT ID_GRUPO_ESPECIE, AGRUPADO_GRUPO_ESPECIE FROM ZUVRA_PEC.BOLETIM_ABATE "
                                         "WHERE ID_BOLETIM_ABATE = :ID"),
                          {num("ID", id)});
    ASSERT_TRUE(b->next());
    const std::vector<db::BoundParam> staging = {num("P_BOLETIM_ABATE", id), day("P_DATA", d), num("P_CODIGO_EMPRESA", 1.0),
                                                 num("P_GRUPO_ESPECIE", b->value(0)),
                                                 num("P_GERAR_AGRUPADO_GRUPO_ESPECIE", b->value(1)),
                                                 text("TIPO_ABATE", QStringLiteral("P")), text("P_UF", db::Value())};
    fiscal->execute(kRelBoletim, staging);
    fiscal->execute(kRelDemonst, staging);
    EXPECT_EQ(fiscal->execute(QStringLiteral("UPDATE ZUVRA_PEC.BOLETIM_ABATE SET OBSERVACAO = 'conferido' WHERE ID_BOLETIM_ABATE = :ID"),
                              {num("ID", id)}),
              1);

    struct Refusal {
        QString sql;
        int code;
        QString message;
    };
    const Refusal refusals[] = {
        {QStringLiteral("DELETE FROM ZUVRA_PEC.BOLETIM_ABATE WHERE ID_BOLETIM_ABATE = :ID"), 20031,
         QStringLiteral("O usuário FISCAL não tem permissão para excluir boletins de abate.")},
        {QStringLiteral("UPDATE ZUVRA.USUARIO SET ATIVO = 1 WHERE USUARIO = 'FISCAL' AND :ID > 0"), 1031,
         QStringLiteral("Privilégios insuficientes para esta operação.")},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.sql.toStdString());
        try {
            fiscal->execute(r.sql, {num("ID", id)});
            ADD_FAILURE() << "went through";
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.code(), r.code) << e.message().toStdString();
            EXPECT_EQ(hostdb::mensagemErro(*fiscal, e.message()), r.message);
        }
    }
    try {
        fiscal->execute(QStringLiteral("SET ROLE ZUVRA_OUTRO IDENTIFIED BY x"), {});
        ADD_FAILURE() << "a role the login is not granted";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.code(), 1924) << e.message().toStdString();
    }
}

// A read-only login prints: the staging functions run with their owner's
// rights and stage the lines of a bulletin the login sees, while with any
// client the login can neither add, change nor remove bulletin lines or
// statement lines, nor stage a bulletin or company it is not granted. A
// login with the rights changes lines as the maintenance windows do, within
// its flags.
TEST_F(ServerRights, AReadOnlyLoginStagesForPrintingButCannotWriteLines)
{
    Client owner(server.address());
    const std::string id1 = owner.value(R"(SELECT MIN("ID_BOLETIM_ABATE") FROM "ZUVRA_PEC"."BOLETIM_ABATE" WHERE "CODIGO_EMPRESA" = 1)");
    const std::string id3 = owner.value(R"(SELECT MIN("ID_BOLETIM_ABATE") FROM "ZUVRA_PEC"."BOLETIM_ABATE" WHERE "CODIGO_EMPRESA" = 3)");
    ASSERT_FALSE(id1.empty());
    ASSERT_FALSE(id3.empty());
    // The calls a printout makes for a bulletin: its own day, group, grouping and kind.
    auto staging = [&](const std::string& id, const char* empresa) {
        const std::string args = owner.value(
            ("SELECT format('%L, %L, %L, %L', to_char(\"DATA\", 'DD/MM/YYYY'), " + std::string(empresa)
             + ", \"ID_GRUPO_ESPECIE\", \"AGRUPADO_GRUPO_ESPECIE\") FROM \"ZUVRA_PEC\".\"BOLETIM_ABATE\" "
               "WHERE \"ID_BOLETIM_ABATE\" = " + id).c_str());
        const std::string tipo = ", 'P')";
        return std::vector<std::string>{
            "SELECT \"ZUVRA_PEC\".\"PKG_BOLETIM_ABATE.RELATORIO_BOLETIM_ABATE\"('" + id + "', " + args + tipo,
            "SELECT \"ZUVRA_PEC\".\"PKG_BOLETIM_ABATE.RELATORIO_DEMONST_ICMS\"('" + id + "', "
                + args.substr(0, args.rfind(',')) + ", NULL" + args.substr(args.rfind(',')) + tipo};
    };
    auto lines = [&](const std::string& id) {
        return owner.value(("SELECT (SELECT COUNT(*) FROM \"ZUVRA_PEC\".\"REL_BOLETIM_ABATE\" WHERE \"ID_BOLETIM_ABATE\" = " + id
                            + ") || '/' || (SELECT COUNT(*) FROM \"ZUVRA_PEC\".\"REL_DEMONSTRATIVO_ICMS\" "
                              "WHERE \"ID_BOLETIM_ABATE\" = " + id + ")").c_str());
    };
    for (const std::string& sql : staging(id3, "3"))
        EXPECT_EQ(owner.run(sql.c_str()).state, "") << sql;
    const std::string lines3 = lines(id3);

    Client consulta(as("consulta"));
    ASSERT_TRUE(consulta.ok()) << consulta.error();
    owner.value(("DELETE FROM \"ZUVRA_PEC\".\"REL_BOLETIM_ABATE\" WHERE \"ID_BOLETIM_ABATE\" = " + id1).c_str());
    for (const std::string& sql : staging(id1, "1")) {
        const Client::Answer a = consulta.run(sql.c_str());
        EXPECT_EQ(a.state, "") << sql << "\n" << a.value;
    }
    EXPECT_NE(lines(id1).substr(0, 2), "0/");
    // As a printout sends it, through the module's database layer.
    {
        owner.value(("DELETE FROM \"ZUVRA_PEC\".\"REL_BOLETIM_ABATE\" WHERE \"ID_BOLETIM_ABATE\" = " + id1).c_str());
        auto b = onServer->open(QStringLiteral("SELECT DATA, ID_GRUPO_ESPECIE, AGRUPADO_GRUPO_ESPECIE, NVL(TIPO_ABATE, 'P') "
                                               "FROM ZUVRA_PEC.BOLETIM_ABATE WHERE ID_BOLETIM_ABATE = %1")
                                    .arg(QString::fromStdString(id1)),
                                {});
        ASSERT_TRUE(b->next());
        const std::vector<db::BoundParam> p = {num("P_BOLETIM_ABATE", std::stod(id1)), day("P_DATA", b->value(0)),
                                               num("P_CODIGO_EMPRESA", 1.0), num("P_GRUPO_ESPECIE", b->value(1)),
                                               num("P_GERAR_AGRUPADO_GRUPO_ESPECIE", b->value(2)),
                                               text("TIPO_ABATE", b->value(3)), text("P_UF", db::Value())};
        auto module = connectAs("consulta");
        EXPECT_NO_THROW(module->execute(kRelBoletim, p));
        EXPECT_NO_THROW(module->execute(kRelDemonst, p));
        EXPECT_NE(lines(id1).substr(0, 2), "0/");
    }
    // A statement line of its own, so that changing or removing one has a row.
    owner.value(("INSERT INTO \"ZUVRA_PEC\".\"REL_DEMONSTRATIVO_ICMS\" (\"ID_REL_DEMONSTRATIVO_ICMS\", \"ID_BOLETIM_ABATE\", "
                 "\"ESPECIE_ICMS\") VALUES (nextval('\"ZUVRA_PEC\".\"SQ_REL_DEMONSTRATIVO_ICMS\"'), " + id1 + ", 'NFP')").c_str());

    const std::string of1 = " WHERE \"ID_BOLETIM_ABATE\" = " + id1;
    const std::string refused[] = {
        "INSERT INTO \"ZUVRA_PEC\".\"REL_BOLETIM_ABATE\" (\"ID_REL_BOLETIM_ABATE\", \"ID_BOLETIM_ABATE\", \"LOCALIDADE_UF\") "
        "VALUES (999999, " + id1 + ", 'DE')",
        "UPDATE \"ZUVRA_PEC\".\"REL_BOLETIM_ABATE\" SET \"PESO\" = 0" + of1,
        "DELETE FROM \"ZUVRA_PEC\".\"REL_BOLETIM_ABATE\"" + of1,
        "INSERT INTO \"ZUVRA_PEC\".\"REL_DEMONSTRATIVO_ICMS\" (\"ID_REL_DEMONSTRATIVO_ICMS\", \"ID_BOLETIM_ABATE\") "
        "VALUES (999999, " + id1 + ")",
        "UPDATE \"ZUVRA_PEC\".\"REL_DEMONSTRATIVO_ICMS\" SET \"ICMS_PAGO\" = 0" + of1,
        "DELETE FROM \"ZUVRA_PEC\".\"REL_DEMONSTRATIVO_ICMS\"" + of1,
    };
    const std::string before = lines(id1);
    for (const std::string& sql : refused) {
        SCOPED_TRACE(sql);
        const Client::Answer a = consulta.run(sql.c_str());
        EXPECT_EQ(a.state, "42501");
        EXPECT_THAT(a.value, HasSubstr("ORA-20031: O usuário CONSULTA não tem permissão para"));
    }
    EXPECT_EQ(lines(id1), before);

    // Nor does the staging reach what the login is not granted: a bulletin
    // of company 3, or company 3's slaughter staged into its own bulletin.
    for (const std::string& sql : staging(id3, "1"))
        EXPECT_THAT(consulta.run(sql.c_str()).value, HasSubstr("ORA-20004: Boletim de abate " + id3 + " não encontrado."));
    for (const std::string& sql : staging(id1, "3"))
        EXPECT_THAT(consulta.run(sql.c_str()).value, HasSubstr("ORA-20001: Empresa 3 não cadastrada."));
    EXPECT_EQ(lines(id3), lines3);
    EXPECT_EQ(lines(id1), before);

    // Rights as the flags give them: the administrator changes and removes
    // lines; the fiscal analyst changes them but removes none.
    Client fiscal(as("fiscal"));
    ASSERT_TRUE(fiscal.ok()) << fiscal.error();
    EXPECT_GT(fiscal.run(("UPDATE \"ZUVRA_PEC\".\"REL_BOLETIM_ABATE\" SET \"PESO\" = 1" + of1).c_str()).rows, 0);
    EXPECT_EQ(fiscal.run(("DELETE FROM \"ZUVRA_PEC\".\"REL_DEMONSTRATIVO_ICMS\"" + of1).c_str()).state, "42501");
    Client admin(as("admin"));
    ASSERT_TRUE(admin.ok()) << admin.error();
    EXPECT_GT(admin.run(("UPDATE \"ZUVRA_PEC\".\"REL_DEMONSTRATIVO_ICMS\" SET \"ICMS_PAGO\" = 1" + of1).c_str()).rows, 0);
    EXPECT_GT(admin.run(("DELETE FROM \"ZUVRA_PEC\".\"REL_BOLETIM_ABATE\"" + of1).c_str()).rows, 0);
    EXPECT_EQ(lines(id1).substr(0, 2), "0/");
}

// zuvra-db user add: the clerk's login is the user, with the companies and
// rights given; a name that is no plain word is refused before anything.
TEST_F(ServerRights, ZuvraDbAddsAClerk)
{
    EXPECT_EQ(hostdb::cliMain({QStringLiteral("user"), QStringLiteral("add"), server.address(), QStringLiteral("Maria_2"),
                               QStringLiteral("--company"), QStringLiteral("2"), QStringLiteral("--read-only"),
                               QStringLiteral("--name"), QStringLiteral("MARIA DA BALANÇA")}),
              0);
    Client maria(as("maria_2"));
    ASSERT_TRUE(maria.ok()) << maria.error();
    EXPECT_EQ(maria.value(R"(SELECT "ZUVRA"."USUARIO_SESSAO"())"), "MARIA_2");
    EXPECT_EQ(maria.value(R"(SELECT string_agg(DISTINCT CAST("CODIGO_EMPRESA" AS text), ',') FROM "ZUVRA_PEC"."BOLETIM_ABATE")"),
              "2");
    EXPECT_EQ(maria.value(R"(SELECT "ZUVRA"."PKG_ZUVRA.GET_NO_INSERT"())"), "1");

    // Given the rights later, the same login writes.
    EXPECT_EQ(hostdb::cliMain({QStringLiteral("user"), QStringLiteral("add"), server.address(), QStringLiteral("maria_2")}), 0);
    EXPECT_EQ(maria.run(R"(UPDATE "ZUVRA_PEC"."BOLETIM_ABATE" SET "OBSERVACAO" = 'x' WHERE "CODIGO_EMPRESA" = 2)").state, "");

    EXPECT_EQ(hostdb::cliMain({QStringLiteral("user"), QStringLiteral("add"), server.address(), QStringLiteral("x\"; DROP ROLE admin; --")}),
              1);
    EXPECT_EQ(hostdb::cliMain({QStringLiteral("user"), QStringLiteral("add"), server.address(), QStringLiteral("jose"),
                               QStringLiteral("--company"), QStringLiteral("99")}),
              1);
    Client owner(server.address());
    EXPECT_EQ(owner.value("SELECT COUNT(*) FROM pg_roles WHERE rolname IN ('admin', 'jose')"), "1");
    EXPECT_EQ(owner.value(R"(SELECT COUNT(*) FROM "ZUVRA"."USUARIO" WHERE "USUARIO" = 'JOSE')"), "0");
}

// A database made by an earlier build has no rights, policies or checks, and
// an older dialect: workstations refuse it until its owner upgrades it; the
// upgrade is the owner's alone.
TEST_F(ServerRights, AnUpgradeByTheOwnerBringsTheRightsAndTheDialect)
{
    Client owner(server.address());
    for (const char* older : {R"(ALTER TABLE "ZUVRA_PEC"."BOLETIM_ABATE" DISABLE ROW LEVEL SECURITY)",
                              R"(DROP TRIGGER zuvra_permissao ON "ZUVRA_PEC"."BOLETIM_ABATE")",
                              R"(REVOKE ALL ON ALL TABLES IN SCHEMA "ZUVRA_PEC" FROM zuvra_user)",
                              R"(CREATE OR REPLACE FUNCTION "ORA"."DIALECT_VERSION"() RETURNS integer LANGUAGE sql AS $$ SELECT 0 $$)"})
        EXPECT_EQ(owner.run(older).state, "") << older;
    try {
        connectAs("consulta");
        ADD_FAILURE() << "a database with an older dialect was opened";
    } catch (const db::DbError& e) {
        EXPECT_THAT(e.message().toStdString(), HasSubstr("zuvra-db upgrade"));
    }
    EXPECT_THROW(hostdb::upgradeOnServer(as("consulta")), std::runtime_error);
    hostdb::upgradeOnServer(server.address());

    Client consulta(as("consulta"));
    ASSERT_TRUE(consulta.ok()) << consulta.error();
    EXPECT_EQ(consulta.value(R"(SELECT COUNT(*) FROM "ZUVRA_PEC"."BOLETIM_ABATE" WHERE "CODIGO_EMPRESA" <> 1)"), "0");
    EXPECT_EQ(consulta.run(R"(UPDATE "ZUVRA_PEC"."BOLETIM_ABATE" SET "OBSERVACAO" = 'x' WHERE "CODIGO_EMPRESA" = 1)").state,
              "42501");
    EXPECT_NO_THROW(connectAs("consulta"));
}

// A connection to a database without the host's schemas (a wrong name) is
// refused with the schema it lacks, and leaves nothing behind.
TEST_F(ServerRights, AWrongDatabaseIsRefusedUntouched)
{
    drivertest::ServerDatabase wrong;
    ASSERT_TRUE(wrong.make(false)) << wrong.why();
    try {
        connect(wrong.address());
        ADD_FAILURE() << "a database without the schema ZUVRA was opened";
    } catch (const db::DbError& e) {
        EXPECT_THAT(e.message().toStdString(), HasSubstr("não contém o esquema ZUVRA"));
    }
    Client look(wrong.address());
    ASSERT_TRUE(look.ok()) << look.error();
    EXPECT_EQ(look.value("SELECT COUNT(*) FROM pg_extension WHERE extname = 'orafce'"), "0");
    EXPECT_EQ(look.value("SELECT string_agg(nspname, ',') FROM pg_namespace WHERE nspname NOT LIKE 'pg\\_%' "
                         "AND nspname NOT IN ('information_schema', 'public')"),
              "");
}

}  // namespace
