// The functions that statements call per row answer on the server as the
// embedded database's routines do, over the same demo plant.

#include "hostdb/ServerFunctions.h"

#include "ServerFixture.h"

using hostdb::test::ServerDatabase;

namespace {

// One answer of a one-column statement, as text: the value, NULL, or the
// error's message.
QString evaluate(db::Connection& conn, const QString& sql, const std::vector<db::BoundParam>& params)
{
    // The try covers opening, fetching and reading alike, so an error that a target raises only
    // when the row is fetched becomes the same text as one raised at open. That lets the two
    // targets be compared by their answers even if they fail at different steps.
    try {
        auto c = conn.open(sql, params);
        // An empty result has a text of its own, so that it cannot pass for a row holding NULL.
        if (!c->next())
            return QStringLiteral("(no row)");
        const db::Value v = c->value(0);
        // NULL arrives as an invalid value. It is tested before any conversion, so that it stays
        // distinct from zero and from empty text.
        if (!v.isValid())
            return QStringLiteral("NULL");
        // Fifteen significant digits without trailing zeros: 2.0 reads "2" and 12.5 reads "12.5".
        // The expected answers in the tests are written in this form, and differences in a
        // double's last bits do not show.
        if (c->columns()[0].kind == db::FieldKind::Float)
            return QString::number(v.toDouble(), 'g', 15);
        return v.toString();
    } catch (const db::DbError& e) {
        // Only the message is kept, not the code. The prefix is part of the answer, so expected
        // errors must begin with it too, as the texts built by ambiguous() do.
        return QStringLiteral("error ") + e.message();
    }
}

// A null pointer binds NULL while "" binds an empty string, so a test can send both. The text is
// read as UTF-8 because the messages carry accents.
db::BoundParam text(const char* name, const char* value)
{
    return {QString::fromLatin1(name), db::ParamType::String,
            value ? db::Value(QString::fromUtf8(value)) : db::Value()};
}

// The parameter is declared Float even when the value is invalid, so a NULL still goes out with a
// type.
db::BoundParam number(const char* name, const db::Value& value)
{
    return {QString::fromLatin1(name), db::ParamType::Float, value};
}

// Keeps the embedded connection and the server's in step: rows, session user and statements go to
// both through these helpers. A test that changes one side only makes the next both() report a
// difference that the routines did not cause.
class ServerFunctions : public ServerDatabase {
protected:
    // Runs the statement on both targets; they must give the same answer,
    // which is returned.
    QString both(const QString& sql, const std::vector<db::BoundParam>& params = {})
    {
        const QString a = evaluate(*embedded, sql, params);
        const QString s = evaluate(*onServer, sql, params);
        // A mismatch is recorded and the test goes on. Since the embedded answer is returned, a
        // caller's own expectation checks that side against the fixed text, and this comparison
        // extends it to the server.
        EXPECT_EQ(a.toStdString(), s.toStdString()) << sql.toStdString();
        return a;
    }
    // Errors are not caught here: a statement that fails on either target ends the test rather
    // than leaving the two with different rows.
    void exec(const QString& sql)
    {
        embedded->execute(sql, {});
        onServer->execute(sql, {});
    }
    void user(const char* name)
    {
        // The name is passed on as given; trimming and upper case are left to the code under test,
        // which the " fiscal " case relies on.
        hostdb::setSessionUser(*embedded, QString::fromUtf8(name));
        hostdb::setSessionUser(*onServer, QString::fromUtf8(name));
    }
};

TEST_F(ServerFunctions, PermissionsFollowTheSessionUser)
{
    // An inactive user with every right, and a user without a row for the program.
    exec(QStringLiteral("INSERT INTO ZUVRA.USUARIO (USUARIO, NOME, ATIVO) VALUES ('INATIVO', 'X', 0)"));
    // All three prohibitions are 0 and a company is granted below, so the refusals expected for
    // INATIVO can come only from ATIVO being 0.
    exec(QStringLiteral("INSERT INTO ZUVRA.PERMISSAO_USUARIO (USUARIO, PROGRAMA, NO_INSERT, NO_UPDATE, NO_DELETE) "
                        "VALUES ('INATIVO', 3287, 0, 0, 0)"));
    exec(QStringLiteral("INSERT INTO ZUVRA.USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) VALUES ('INATIVO', 1)"));
    exec(QStringLiteral("INSERT INTO ZUVRA.USUARIO (USUARIO, NOME, ATIVO) VALUES ('OUTRO', 'SEM PROGRAMA', 1)"));
    // With a company but no row for the program, OUTRO shows that the two checks are independent:
    // every flag answers 1, yet company 3 is granted.
    exec(QStringLiteral("INSERT INTO ZUVRA.USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) VALUES ('OUTRO', 3)"));
    // Flags of insert, update, delete (default program, 3287, a program
    // without rows, NULL), then companies 1, 2, 3, 99 and NULL granted.
    const QString flags = QStringLiteral(
        "SELECT zuvra.pkg_zuvra.get_NO_INSERT || zuvra.pkg_zuvra.get_NO_UPDATE || ZUVRA.PKG_ZUVRA.GET_NO_DELETE || '/' || "
        "ZUVRA.PKG_ZUVRA.GET_NO_DELETE(3287) || ZUVRA.PKG_ZUVRA.GET_NO_DELETE(:PROGRAMA) || "
        "ZUVRA.PKG_ZUVRA.GET_NO_INSERT(NULL) || '/' || "
        "zuvra.permissao_empresa(1) || ZUVRA.PERMISSAO_EMPRESA(2) || ZUVRA.PERMISSAO_EMPRESA(:EMPRESA) || "
        "ZUVRA.PERMISSAO_EMPRESA(99) || NVL(ZUVRA.PERMISSAO_EMPRESA(NULL), 7) FROM DUAL");
    // In the first two groups 1 means forbidden; in the last it means granted. For fiscal,
    // 001/110/11000 reads: insert and update allowed, delete not; delete forbidden for 3287 and
    // for 9999, insert with a NULL program allowed as by default; companies 1 and 2 granted, 3, 99
    // and NULL not. The NVL to 7 makes a NULL answer visible, since concatenation would swallow
    // it.
    struct Case {
        const char* user;
        const char* answer;
    } cases[] = {
        {"ADMIN", "000/010/11100"},
        {" fiscal ", "001/110/11000"},  // trimmed, upper case
        {"CONSULTA", "111/111/10000"},
        {"INATIVO", "111/111/00000"},
        {"OUTRO", "111/111/00100"},
        {"NINGUEM", "111/111/00000"},
        {"", "111/111/00000"},  // no user: nothing allowed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        // The session user lasts until it is set again, so each case sets its own, and the count
        // after the loop must name FISCAL anew.
        user(c.user);
        EXPECT_EQ(both(flags, {number("PROGRAMA", 9999.0), number("EMPRESA", 3.0)}).toStdString(), c.answer);
    }
    // The list of companies the user may pick, as the module asks for it.
    user("FISCAL");
    // Here the function takes a column and is called for each company's row. The count of 2 agrees
    // with the 11000 expected for fiscal above.
    EXPECT_EQ(both(QStringLiteral("SELECT COUNT(*) FROM zuvra_fis.empresa "
                                  "WHERE zuvra.permissao_empresa(empresa.codigo_empresa) = 1")),
              QStringLiteral("2"));
}

TEST_F(ServerFunctions, CurrentCompanyIsTheSessionsAndOutlivesARollback)
{
    const QString get = QStringLiteral("select ZUVRA.PKG_ZUVRA.Get_Empresa EMPRESA from dual");
    const QString set = QStringLiteral("BEGIN ZUVRA.PKG_ZUVRA.SET_EMPRESA(:empresa); END;");
    // Must come before anything sets a company: a new session has none, and that reads as NULL,
    // not as 0.
    EXPECT_EQ(both(get), QStringLiteral("NULL"));
    hostdb::setCurrentCompany(*embedded, 2.0);
    hostdb::setCurrentCompany(*onServer, 2.0);
    EXPECT_EQ(both(get), QStringLiteral("2"));
    // Made current by the host's procedure inside a transaction that is
    // rolled back: the company stays, as package state does.
    for (db::Connection* c : {embedded.get(), onServer.get()}) {
        // The procedure sets 3 where 2 stood, so the answer afterwards tells a company that was
        // kept from one that the rollback restored.
        c->startTransaction();
        c->execute(set, {number("empresa", 3.0)});
        c->rollback();
    }
    EXPECT_EQ(both(get), QStringLiteral("3"));
    // A failed statement inside the transaction, then a rollback.
    for (db::Connection* c : {embedded.get(), onServer.get()}) {
        c->startTransaction();
        c->execute(set, {number("empresa", 1.0)});
        // The company goes from 3 to 1 before this insert fails, so the 1 expected below proves
        // that the value survived both the error and the rollback.
        EXPECT_THROW(c->execute(QStringLiteral("INSERT INTO ZUVRA.USUARIO (USUARIO) VALUES (NULL)"), {}), db::DbError);
        c->rollback();
    }
    EXPECT_EQ(both(get), QStringLiteral("1"));
    // Each connection has its own.
    auto other = db::driver::connect({QStringLiteral("SERVER NAME=") + server.address()});
    // The fixture's own server session holds 1 at this point, so NULL here shows that the company
    // is kept per session and not in a table that others read.
    EXPECT_EQ(evaluate(*other, get, {}), QStringLiteral("NULL"));
    // Setting NULL clears the company; it does not leave the former one in place.
    for (db::Connection* c : {embedded.get(), onServer.get()})
        c->execute(set, {number("empresa", db::Value())});
    EXPECT_EQ(both(get), QStringLiteral("NULL"));
}

// The cases fix these rules: an ORA-20nnn message loses its code, with or without a colon, and the
// ORA- lines after it; the two known codes give a fixed sentence, even in mid-text; other text
// comes back unchanged, including an unlisted code or one with too few digits; blank, empty and
// NULL input all give NULL.
TEST_F(ServerFunctions, ErrorTextIsThePlantUsersWords)
{
    const QString q = QStringLiteral("select zuvra.pkg_erro.mensagem_erro(:1) mensagem from dual");
    struct Case {
        const char* raw;
        const char* answer;
    } cases[] = {
        {"ORA-20005: O boletim já existe.\nORA-06512: at line 1", "O boletim já existe."},
        {"  ORA-20010:   Informe a data.  ", "Informe a data."},
        {"ORA-20001 sem dois pontos", "sem dois pontos"},
        {"ORA-20002:", "ORA-20002:"},  // nothing of its own: the text as it came
        {"ORA-00001: unique constraint (ZUVRA_PEC.X) violated",
         "Registro duplicado: já existe um registro com esta chave."},
        {"erro ao gravar: ORA-00054: resource busy",
         "O registro está sendo alterado por outro usuário. Tente novamente em instantes."},
        {"ORA-99998: desconhecido", "ORA-99998: desconhecido"},
        {"ORA-1: curto demais", "ORA-1: curto demais"},
        {"falha sem código", "falha sem código"},
        {"   ", "NULL"},
        {"", "NULL"},
        {nullptr, "NULL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw ? c.raw : "(null)");
        EXPECT_EQ(both(q, {text("1", c.raw)}).toStdString(), c.answer);
    }
}

TEST_F(ServerFunctions, CarriedBalanceAnswersAsTheEmbeddedRoutine)
{
    // Bulletins of the year before for company 1: group 1 numbered 7 and 8
    // (the last without a kind, which is P), one of kind E, and group 2's
    // only one, without a balance.
    struct Anterior {
        // The kind and the balance are SQL literals, pasted into the insert as they stand. A text
        // therefore brings its own quotes, as in "'P'", and NULL goes without them.
        int id, numero, grupo;
        const char* tipo;
        const char* saldo;
    } anteriores[] = {
        {900001, 7, 1, "'P'", "12.5"}, {900002, 8, 1, "NULL", "3.25"}, {900003, 1, 2, "'P'", "NULL"},
        {900004, 9, 1, "'E'", "5"},
    };
    for (const Anterior& a : anteriores)
        exec(QStringLiteral("INSERT INTO ZUVRA_PEC.BOLETIM_ABATE (ID_BOLETIM_ABATE, CODIGO_EMPRESA, DATA, NUMERO, ANO, "
                            "ID_GRUPO_ESPECIE, TIPO_ABATE, SALDO_PROXIMO_BOLETIM) "
                            "VALUES (%1, 1, TO_DATE('30/12/2025', 'DD/MM/YYYY'), %2, 2025, %3, %4, %5)")
                 .arg(a.id).arg(a.numero).arg(a.grupo).arg(QLatin1String(a.tipo), QLatin1String(a.saldo)));
    // A demo bulletin of 2026 whose number exists in more than one group.
    auto b = embedded->open(QStringLiteral(
        "SELECT B.CODIGO_EMPRESA, B.NUMERO, B.ID_GRUPO_ESPECIE, B.SALDO_PROXIMO_BOLETIM, NVL(B.TIPO_ABATE, 'P') "
        "FROM ZUVRA_PEC.BOLETIM_ABATE B WHERE B.ANO = 2026 AND EXISTS (SELECT 1 FROM ZUVRA_PEC.BOLETIM_ABATE O "
        "WHERE O.CODIGO_EMPRESA = B.CODIGO_EMPRESA AND O.ANO = 2026 AND O.NUMERO = B.NUMERO "
        "AND NVL(O.TIPO_ABATE, 'P') = NVL(B.TIPO_ABATE, 'P') AND O.ID_GRUPO_ESPECIE <> B.ID_GRUPO_ESPECIE) "
        "ORDER BY B.ID_BOLETIM_ABATE"), {});
    // The values below are read from this row, so the test stops here without one. Its number must
    // be shared by two groups in the same company, year and kind, or the call without a group
    // would not be ambiguous.
    ASSERT_TRUE(b->next()) << "the demo has no number shared by two groups";
    const db::Value empresa = b->value(0), numero = b->value(1), grupo = b->value(2);
    // Formatted as evaluate() formats a Float, so that the two texts can be compared directly.
    const QString saldo =
        b->value(3).isValid() ? QString::number(b->value(3).toDouble(), 'g', 15) : QStringLiteral("NULL");
    const QString tipo = b->value(4).toString();

    const QString q = QStringLiteral(
        "SELECT ZUVRA_PEC.PKG_BOLETIM_ABATE.SALDO_PROXIMO_BOLETIM(:EMPRESA, :ANO, :NUMERO, :TIPO) FROM DUAL");
    const QString qg = QStringLiteral(
        "SELECT ZUVRA_PEC.PKG_BOLETIM_ABATE.SALDO_PROXIMO_BOLETIM(:EMPRESA, :ANO, :NUMERO, :TIPO, :GRUPO) FROM DUAL");
    // Builds the whole answer, with the prefix evaluate() adds. The number is padded to three
    // digits: number 0 of 2026 for company 1 and kind P gives "O boletim de abate 000/2026 da
    // empresa 1 (abate P) existe em mais de um grupo".
    auto ambiguous = [](const db::Value& numero, const db::Value& ano, const db::Value& empresa, const QString& tipo) {
        return QStringLiteral("error ORA-20005: O boletim de abate %1/%2 da empresa %3 (abate %4) existe em mais de um "
                              "grupo de espécie; informe o grupo de espécie a SALDO_PROXIMO_BOLETIM.")
            .arg(qint64(numero.toDouble()), 3, 10, QLatin1Char('0'))
            .arg(qint64(ano.toDouble()))
            .arg(qint64(empresa.toDouble()))
            .arg(tipo);
    };
    // An invalid value serves two purposes in the table: NULL for company, year, number or kind,
    // and the four-argument call when it stands as the group.
    const db::Value P = QStringLiteral("P"), none;
    // Number 0 looks back one year. For company 1, group 1 and kind P in 2026, the candidates of
    // 2025 are 7 and 8; the highest, 8, counts as P for want of a kind and gives 3.25. Number 9 is
    // skipped because it is of kind E, and is the one found when "e" is asked for. Without a
    // group, groups 1 and 2 each have a last bulletin, hence the error, which names the number
    // asked for, 000/2026.
    struct Case {
        const char* what;
        db::Value empresa, ano, numero, tipo;
        db::Value grupo;  // invalid: the four-argument call
        QString answer;
    } cases[] = {
        {"a bulletin of its group", empresa, 2026.0, numero, tipo, grupo, saldo},
        {"the kind in lower case, with blanks", empresa, 2026.0, numero, QLatin1Char(' ') + tipo.toLower() + QLatin1Char(' '),
         grupo, saldo},
        {"no group, several bulletins", empresa, 2026.0, numero, tipo, none, ambiguous(numero, 2026.0, empresa, tipo)},
        {"no such bulletin", empresa, 2026.0, 999.0, tipo, grupo, QStringLiteral("NULL")},
        {"no such company", 99.0, 2026.0, numero, tipo, none, QStringLiteral("NULL")},
        {"no company", none, 2026.0, numero, tipo, none, QStringLiteral("NULL")},
        {"no year", 1.0, none, 7.0, P, 1.0, QStringLiteral("NULL")},
        {"no number", 1.0, 2025.0, none, P, 1.0, QStringLiteral("NULL")},
        {"number 0: the year before's last of the group", 1.0, 2026.0, 0.0, P, 1.0, QStringLiteral("3.25")},
        {"number 0: that bulletin has no balance", 1.0, 2026.0, 0.0, P, 2.0, QStringLiteral("NULL")},
        {"number 0 of another kind", 1.0, 2026.0, 0.0, QStringLiteral("e"), 1.0, QStringLiteral("5")},
        {"number 0 without a group", 1.0, 2026.0, 0.0, P, none, ambiguous(0.0, 2026.0, 1.0, QStringLiteral("P"))},
        {"no kind is P", 1.0, 2025.0, 7.0, none, 1.0, QStringLiteral("12.5")},
        {"a bulletin without kind is P", 1.0, 2025.0, 8.0, P, 1.0, QStringLiteral("3.25")},
        {"another kind", 1.0, 2025.0, 7.0, QStringLiteral("E"), 1.0, QStringLiteral("NULL")},
        {"one bulletin without a group", 1.0, 2025.0, 7.0, P, none, QStringLiteral("12.5")},
        {"a group without that number", 1.0, 2025.0, 7.0, P, 2.0, QStringLiteral("NULL")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<db::BoundParam> params = {number("EMPRESA", c.empresa), number("ANO", c.ano),
                                              number("NUMERO", c.numero), {"TIPO", db::ParamType::String, c.tipo}};
        // The group decides the statement and the parameter list together, so that GRUPO is bound
        // only where the statement has a place for it.
        const bool withGroup = c.grupo.isValid();
        if (withGroup)
            params.push_back(number("GRUPO", c.grupo));
        EXPECT_EQ(both(withGroup ? qg : q, params).toStdString(), c.answer.toStdString());
    }
    // Numbers given as text, beside a row's columns, as the layouts call it.
    EXPECT_EQ(both(QStringLiteral("SELECT ZUVRA_PEC.PKG_BOLETIM_ABATE.SALDO_PROXIMO_BOLETIM(B.CODIGO_EMPRESA, "
                                  "SUBSTR(:ANTERIOR, 5, 4), SUBSTR(:ANTERIOR, 1, 3), B.TIPO_ABATE, B.ID_GRUPO_ESPECIE) "
                                  "FROM ZUVRA_PEC.BOLETIM_ABATE B WHERE B.ID_BOLETIM_ABATE = 900001"),
                   {text("ANTERIOR", "007/2025")}),
              QStringLiteral("12.5"));
    // Bulletin 7 of 2025 exists and gives 12.5 when no group is passed, so NULL here shows that an
    // unreadable group neither counts as absent nor raises an error.
    EXPECT_EQ(both(QStringLiteral("SELECT ZUVRA_PEC.PKG_BOLETIM_ABATE.SALDO_PROXIMO_BOLETIM('1', ' 2025 ', '7', 'P', 'X') "
                                  "FROM DUAL")),
              QStringLiteral("NULL"));  // a group that is no number
}

}  // namespace
