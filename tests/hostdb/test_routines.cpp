// Permission flags, company grants, the role password and the error texts.

#include "HostDbFixture.h"

#include <QFile>

using namespace hostdb;
using namespace hostdb::test;

// Each case switches the session user on the same open connection and reads the three flags again
// with one query. A flag of 1 forbids the operation, so 1, 1, 1 is the expected answer for a user
// nobody knows and for the empty name.
TEST_F(HostDbTest, PermissionFlagsFollowTheSessionUser)
{
    // NVL turns a null flag into 0, which means allowed. The routines must therefore return a real
    // 1 to deny something; a null for an unknown user would fail the cases that expect 1.
    const QString q = QStringLiteral(
        "SELECT NVL(zuvra.pkg_zuvra.get_NO_INSERT,0) NO_INSERT, NVL(zuvra.pkg_zuvra.get_NO_UPDATE,0) NO_UPDATE, "
        "NVL(zuvra.pkg_zuvra.get_NO_DELETE,0) NO_DELETE from DUAL");
    // The two added users separate the conditions. INATIVO has a permission row with three zeros
    // but a 0 in its user row, and must still get 1, 1, 1. OUTRO has a 1 in its user row but no
    // permission row, and must get the same.
    sql::exec(h, QStringLiteral(R"(INSERT INTO "ZUVRA.USUARIO" VALUES ('INATIVO','X',0);
        INSERT INTO "ZUVRA.PERMISSAO_USUARIO" VALUES ('INATIVO',3287,0,0,0);
        INSERT INTO "ZUVRA.USUARIO" VALUES ('OUTRO','SEM LINHA DO PROGRAMA',1);)"));
    struct Case {
        const char* user;
        double ins, upd, del;
    } cases[] = {
        {"ADMIN", 0, 0, 0},    {"fiscal", 0, 0, 1},  // user names are matched in upper case
        {"CONSULTA", 1, 1, 1}, {"INATIVO", 1, 1, 1}, {"OUTRO", 1, 1, 1}, {"DESCONHECIDO", 1, 1, 1}, {"", 1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        setSessionUser(h, QString::fromLatin1(c.user));
        const auto r = row(q);
        // The size is asserted first because the lines below index the row without a check.
        ASSERT_EQ(r.size(), 3u);
        EXPECT_EQ(r[0].toDouble(), c.ins);
        EXPECT_EQ(r[1].toDouble(), c.upd);
        EXPECT_EQ(r[2].toDouble(), c.del);
    }
}

TEST_F(HostDbTest, CompanyListOffersOnlyGrantedCompanies)
{
    // The grant function runs in the WHERE clause, on the company code of the row being tested.
    // The ORDER BY fixes the sequence, since the lists are compared element by element.
    const QString q = QStringLiteral("select codigo_empresa from zuvra_fis.empresa "
                                     "where zuvra.permissao_empresa(empresa.codigo_empresa) = 1 order by codigo_empresa");
    // Opens the query anew on each call, so every list reflects the session user set just before
    // it.
    auto companies = [&] {
        QList<double> out;
        auto c = conn->open(q, {});
        while (c->next())
            out << c->value(0).toDouble();
        return out;
    };
    EXPECT_TRUE(companies().isEmpty());  // no user said: nothing granted
    setSessionUser(h, QStringLiteral("ADMIN"));
    EXPECT_EQ(companies(), (QList<double>{1, 2, 3}));
    setSessionUser(h, QStringLiteral("FISCAL"));
    EXPECT_EQ(companies(), (QList<double>{1, 2}));
    setSessionUser(h, QStringLiteral("CONSULTA"));
    EXPECT_EQ(companies(), (QList<double>{1}));
}

TEST_F(HostDbTest, RolePasswordIsCheckedAgainstASaltedHash)
{
    // The right password comes first: a refusal here would throw and end the test, so the refusals
    // below can't come from a role that accepts nothing.
    exec(QStringLiteral("SET ROLE ZUVRA_USER IDENTIFIED BY S3NHADETESTE"));
    // The second case differs from the accepted password only in letter case, so the comparison
    // must be case-sensitive. The third gives the right password for another role and expects 1924
    // instead of 1979: the role name is judged apart from the password.
    struct Case {
        const char* sql;
        int code;
    } cases[] = {
        {"SET ROLE ZUVRA_USER IDENTIFIED BY ERRADA", 1979},
        {"SET ROLE ZUVRA_USER IDENTIFIED BY s3nhadeteste", 1979},
        {"SET ROLE OUTRO_PAPEL IDENTIFIED BY S3NHADETESTE", 1924},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            exec(QString::fromLatin1(c.sql));
            FAIL() << "accepted";
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.code(), c.code) << qPrintable(e.message());
            // Searching for the first five characters also catches a message that quotes the
            // password only in part.
            EXPECT_EQ(e.message().indexOf(QLatin1String("S3NHA")), -1);
        }
    }
    // The clear password is nowhere in the file; two files get different salts.
    conn.reset();
    sqlite3_close(h);
    // The ASSERT below can leave the test early, and h must not still point at the closed handle
    // then.
    h = nullptr;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().indexOf("S3NHADETESTE"), -1);
    // Both the handle and the driver connection have to be rebuilt, as row and exec need them
    // again.
    h = open(path);
    conn = db::driver::attach(h);
    const QString hash1 = row(QStringLiteral("SELECT HASH FROM ZUVRA.ROLE_SENHA"))[0].toString();
    // Sets the very same password again. Without a fresh salt the stored value would come out
    // equal to hash1.
    setRolePassword(h, QStringLiteral("ZUVRA_USER"), QStringLiteral("S3NHADETESTE"));
    EXPECT_NE(row(QStringLiteral("SELECT HASH FROM ZUVRA.ROLE_SENHA"))[0].toString(), hash1);
    // The new hash must still accept the password, so the salt in use is the one stored with it.
    exec(QStringLiteral("SET ROLE ZUVRA_USER IDENTIFIED BY S3NHADETESTE"));
}

TEST_F(HostDbTest, ErrorTextFunctionTranslatesServerErrors)
{
    struct Case {
        QString raw;
        QString expected;
    } cases[] = {
        {QStringLiteral("ORA-02292: integrity constraint (ZUVRA_PEC.FK_X) violated - child record found"),
         QStringLiteral("Este registro possui registros dependentes e não pode ser excluído.")},
        {QStringLiteral("ORA-00001: unique constraint (ZUVRA_PEC.PK) violated"),
         QStringLiteral("Registro duplicado: já existe um registro com esta chave.")},
        // An application error: its own text, without code and call stack.
        {QStringLiteral("ORA-20002: Já existe boletim de abate.\nORA-06512: at \"ZUVRA_PEC.PKG_BOLETIM_ABATE\", line 10"),
         QStringLiteral("Já existe boletim de abate.")},
        // Unknown server code and no code at all: the raw text.
        {QStringLiteral("ORA-99999: something odd"), QStringLiteral("ORA-99999: something odd")},
        {QStringLiteral("Sequence X não existe!"), QStringLiteral("Sequence X não existe!")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw.toStdString());
        // The raw text goes in as a bound value, so its line breaks and quotation marks need no
        // escaping in the SQL.
        const auto r = row(QStringLiteral("select zuvra.pkg_erro.mensagem_erro(:1) mensagem from dual"),
                           {text("1", c.raw)});
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].toString(), c.expected);
    }
    // A real driver error, translated.
    try {
        // The table doesn't exist, so the driver itself raises the error; its message then goes to
        // mensagemErro directly instead of through the SQL function.
        exec(QStringLiteral("SELECT * FROM ZUVRA_PEC.NAO_EXISTE"));
        FAIL();
    } catch (const db::DbError& e) {
        EXPECT_EQ(mensagemErro(h, e.message()), QStringLiteral("Tabela ou visão inexistente, ou sem permissão de acesso."));
    }
}
