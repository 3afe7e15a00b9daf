// Every statement the module sends without staging gives the same column
// names, kinds and rows on the embedded file and on the server, over the same
// demo plant.

#include "hostdb/ServerFixture.h"
#include "hostdb/ServerFunctions.h"

#include "bulletin/BoletimAbateSQL.h"
#include "bulletin/print/FormularioSQL.h"
#include "bulletin/print/LayoutSQL.h"
#include "framework/C_EntryGrid5.h"
#include "platform/db/sqlite/Translator.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

using hostdb::test::answer;
using hostdb::test::ServerDatabase;

namespace {

// A statement as the filter dialog leaves it: its WHERE marker, one line per
// criterion ("AND  "FIELD" OP :FILTRO_n"), and the sort section after.
QStringList filtrado(const QStringList& sql, const QStringList& criterios, const QString& ordem = {})
{
    // The marker goes in even when there are no criteria. Two criteria A and B become the marker,
    // then "WHERE   A", then "AND  B", one per line.
    QStringList out = sql;
    out << WhereMarker;
    for (qsizetype i = 0; i < criterios.size(); ++i)
        out << (i == 0 ? QStringLiteral("WHERE   ") : QStringLiteral("AND  ")) + criterios[i];
    // An empty sort field returns the statement with no sort section, which is how the date, null
    // and different case and the LIKE on NUMERO run.
    return ordem.isEmpty() ? out : SqlOrdenado(out, ordem, false, QStringLiteral("DESC"));
}

// Builds one criterion: the field name as NomeCampoSql writes it, a space, then operator and
// placeholders. The placeholder names in resto have to match the overrides of the same case, since
// the shared values hold no FILTRO names.
QString campo(const char* nome, const char* resto)
{
    return NomeCampoSql(QString::fromLatin1(nome)) + QLatin1Char(' ') + QString::fromLatin1(resto);
}

// The value of a named parameter.
db::BoundParam valor(const QString& nome, db::ParamType tipo, const db::Value& v) { return {nome, tipo, v}; }

}  // namespace

// The work goes in three stages: collect one value for each parameter name from real demo rows,
// list the statements with their exceptions, then run each on both targets and compare the answers
// line by line. The stages depend on each other, since later values are read with statements that
// already need the earlier ones.
TEST_F(ServerDatabase, ModuleStatementsGiveTheSameRowsOnBothTargets)
{
    // A bulletin of the demo with a predecessor and a certificate gives the
    // parameters' values; one of its day's entries from another state gives
    // the invoice, order, farm, farmer and species of the printouts.
    auto b = embedded->open(QStringLiteral(
        "SELECT B.ID_BOLETIM_ABATE, B.CODIGO_EMPRESA, B.DATA, B.ID_GRUPO_ESPECIE, NVL(B.TIPO_ABATE, 'P') "
        "FROM ZUVRA_PEC.BOLETIM_ABATE B WHERE B.NUMERO > 1 AND EXISTS (SELECT 1 FROM "
        "ZUVRA_PEC.BOLETIM_ABATE_CERTIFICADO C WHERE C.ID_BOLETIM_ABATE = B.ID_BOLETIM_ABATE) "
        "ORDER BY B.ID_BOLETIM_ABATE"), {});
    // The cursor stays on this row for the rest of the setup: the company and the bulletin's key
    // are read from it again further down.
    ASSERT_TRUE(b->next()) << "the demo has no bulletin with a predecessor and a certificate";
    // The day as a number, so that data - 30 and data - 2 below are dates thirty and two days
    // earlier.
    const double data = b->value(2).toDouble();
    // Keyed by the exact spelling of the name, unlike a case's own overrides, which are matched
    // without regard to case.
    QHash<QString, db::BoundParam> values;
    auto put = [&](const char* nome, db::ParamType tipo, const db::Value& v) {
        values.insert(QString::fromLatin1(nome), valor(QString::fromLatin1(nome), tipo, v));
    };
    using T = db::ParamType;
    // The statements call the same value by different names, so it is stored under each of them. A
    // statement that brings in a new name needs an entry here or an override, or the loop below
    // stops at it.
    for (const char* n : {"ID_BOLETIM_ABATE", "BOLETIM_ABATE", "P_BOLETIM_ABATE"})
        put(n, T::Float, b->value(0));
    for (const char* n : {"EMPRESA", "CODIGO_EMPRESA", "P_CODIGO_EMPRESA"})
        put(n, T::Float, b->value(1));
    for (const char* n : {"DATA", "DATA_ABATE", "P_DATA"})
        put(n, T::Date, data);
    put("DATA_INICIAL", T::Date, data - 30);
    put("DATA_FINAL", T::Date, data);
    // ESPECIE carries the species group here, not a single species. The statement that needs the
    // entry's own species, icmsProdutor, gets it through icmsDaEntrada instead.
    for (const char* n : {"ID_GRUPO_ESPECIE", "GRUPO_ESPECIE", "P_GRUPO_ESPECIE", "ESPECIE"})
        put(n, T::Float, b->value(3));
    put("TIPO_ABATE", T::String, b->value(4));
    for (const char* n : {"UF", "P_UF"})
        put(n, T::String, QStringLiteral("SP"));
    put("P_GERAR_AGRUPADO_GRUPO_ESPECIE", T::Float, 1.0);
    put("P_CERTIFICADOS", T::Float, 1.0);

    // User and company belong to each session, and some statements read them back, such as the one
    // calling Get_Empresa. Both targets need the same ones, or the answers would differ for a
    // reason that has nothing to do with the SQL.
    hostdb::setSessionUser(*embedded, QStringLiteral("ADMIN"));
    hostdb::setSessionUser(*onServer, QStringLiteral("ADMIN"));
    hostdb::setCurrentCompany(*embedded, b->value(1).toDouble());
    hostdb::setCurrentCompany(*onServer, b->value(1).toDouble());

    // Runs a statement on the embedded file alone and returns the named columns of its first row.
    // Its parameters come from the map as filled so far, so a name not yet put there would be
    // bound as an empty parameter.
    auto first = [&](const QStringList& sql, std::initializer_list<const char*> columns) {
        std::vector<db::BoundParam> params;
        const auto tr = db::sqlite::translate(sql.join(QLatin1Char('\n')));  // keeps the names alive
        for (const QString& p : tr->params)
            params.push_back(values.value(p));
        auto c = embedded->open(sql.join(QLatin1Char('\n')), params);
        EXPECT_TRUE(c->next()) << qPrintable(sql.join(QLatin1Char('\n')));
        QList<db::Value> out;
        // Going through the requested names first gives the values in the order asked for,
        // whatever the order in the SELECT. A column that is not found adds nothing, so the list
        // comes out shorter and the caller's size check catches it.
        for (const char* col : columns) {
            for (int i = 0; i < int(c->columns().size()); ++i)
                if (c->columns()[size_t(i)].name.compare(QLatin1String(col), Qt::CaseInsensitive) == 0)
                    out << c->value(i);
        }
        return out;
    };
    const auto entrada = first(boletim::sql::outrasUF(), {"SEQUENCIAL_NOTA_ENTRADA", "ID_ORDEM_COMPRA_GADO",
                                                          "ID_PROPRIEDADE_RURAL", "ID_ENTIDADE", "ID_ESPECIE_GADO"});
    // The values are used by position below: 0 invoice, 1 order, 2 farm, 3 farmer, 4 species. The
    // check keeps those indexes in range.
    ASSERT_EQ(entrada.size(), 5);
    // These have to be in the map before concatenaNFP runs, because first() binds from it.
    for (const char* n : {"NOTA", "NOTA_ENTRADA"})
        put(n, T::Float, entrada[0]);
    for (const char* n : {"OC", "ORDEM_COMPRA"})
        put(n, T::Float, entrada[1]);
    for (const char* n : {"ID_PROPRIEDADE", "PPDRURAL"})
        put(n, T::Float, entrada[2]);
    put("ENTIDADE", T::Float, entrada[3]);
    // The producer's ICMS is read for the entry's species and its farm's state.
    const auto estado = first(boletim::print::sql::concatenaNFP(), {"UF"});
    ASSERT_EQ(estado.size(), 1);
    // Replaces the shared UF, which is fixed at SP, with the state found for this entry. Only the
    // icmsProdutor case uses the pair, so the other statements keep the shared values.
    const std::vector<db::BoundParam> icmsDaEntrada{{"Especie", T::Float, entrada[4]}, {"UF", T::String, estado[0]}};
    // The bulletin gets a certificate IV (the demo gives one now and then) on both targets.
    for (db::Connection* c : {embedded.get(), onServer.get()})
        c->execute(QStringLiteral("INSERT INTO ZUVRA_PEC.BOLETIM_ABATE_CERTIFICADO (ID_BOLETIM_ABATE_CERTIFICADO, "
                                  "ID_BOLETIM_ABATE, TIPO, NUMERO_CERTIFICADO, UF, VALOR_CREDITO) "
                                  "VALUES (990001, :B, 0, '77001', 'MS', 1234.56)"),
                   {valor(QStringLiteral("B"), T::Float, b->value(0))});

    const QStringList mainTable = boletim::sql::mainTable();
    // One case of the comparison. The entries below fill the fields by position and leave the
    // trailing ones at their defaults; rows and kinds are both bool, so swapping them would
    // compile without a word.
    struct Statement {
        const char* name;
        QStringList lines;
        const char* user = "ADMIN";
        // Takes precedence over the shared value of the same name. The "every kind" cases use it
        // to send TIPO_ABATE as '0' in place of the bulletin's own kind.
        std::vector<db::BoundParam> overrides = {};  // values of its own
        // False only drops the demand for at least one row. The two answers are still compared, so
        // an empty result has to be empty on both sides.
        bool rows = true;  // the demo gives it rows
        // The embedded file tells a column's kind by its first value when the
        // column comes out of a UNION whose last branch gives NULL; the
        // server knows it is a number. Names and values are still compared.
        bool kinds = true;
    };
    const Statement statements[] = {
        // List screen, its companies and its framework-built sort and filters.
        {"mainTable", mainTable},
        {"mainTable, every kind", mainTable, "ADMIN", {{"TIPO_ABATE", T::String, QStringLiteral("0")}}},
        {"mainTable sorted", SqlOrdenado(mainTable, QStringLiteral("NUMERO_ANO"), false, QStringLiteral("DESC"))},
        {"mainTable sorted by a computed text", SqlOrdenado(mainTable, QStringLiteral("DESCRICAO_GRUPO_ESPECIE"), false)},
        {"mainTable, every kind, sorted and filtered by the kind",
         filtrado(mainTable, {campo("DESCRICAO_TIPO_ABATE", "LIKE :FILTRO_1")}, QStringLiteral("DESCRICAO_TIPO_ABATE")),
         "ADMIN", {{"TIPO_ABATE", T::String, QStringLiteral("0")}, {"FILTRO_1", T::String, QStringLiteral("%r%")}}},
        {"mainTable filtered: text, number range, list",
         filtrado(mainTable,
                  {campo("NUMERO_ANO", "LIKE :FILTRO_1"), campo("NUMERO", "BETWEEN :FILTRO_2 AND :FILTRO_3"),
                   campo("ID_GRUPO_ESPECIE", "IN (:FILTRO_4,:FILTRO_5)")},
                  QStringLiteral("DATA")),
         "ADMIN",
         {{"FILTRO_1", T::String, QStringLiteral("%/2026")}, {"FILTRO_2", T::Float, 1.0}, {"FILTRO_3", T::Float, 3.0},
          {"FILTRO_4", T::Float, 1.0}, {"FILTRO_5", T::Float, 2.0}}},
        {"mainTable filtered: date, null, different",
         filtrado(mainTable,
                  {campo("DATA", ">= :FILTRO_1"), campo("OBSERVACAO", "IS NULL "),
                   campo("DESCRICAO_GRUPO_ESPECIE", "<> :FILTRO_2")}),
         "ADMIN", {{"FILTRO_1", T::Date, data - 2}, {"FILTRO_2", T::String, QStringLiteral("NADA")}}},
        {"mainTable filtered: a number containing a text", filtrado(mainTable, {campo("NUMERO", "LIKE :FILTRO_1")}),
         "ADMIN", {{"FILTRO_1", T::String, QStringLiteral("%1%")}}},
        {"empresa", boletim::sql::empresa()},
        {"empresa, fiscal", boletim::sql::empresa(), "FISCAL"},
        {"empresa, no user", boletim::sql::empresa(), "", {}, false},
        {"permissions", {QStringLiteral("SELECT NVL(zuvra.pkg_zuvra.get_NO_INSERT,0) NO_INSERT, NVL(zuvra.pkg_zuvra."
                                        "get_NO_UPDATE,0) NO_UPDATE, NVL(zuvra.pkg_zuvra.get_NO_DELETE,0) NO_DELETE from DUAL")},
         "FISCAL"},
        {"company name", {QStringLiteral("select RAZAO_SOCIAL NOME from ZUVRA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa")}},
        {"current company", {QStringLiteral("select ZUVRA.PKG_ZUVRA.Get_Empresa EMPRESA from dual")}},
        {"generation's negative balances", boletim::sql::saldosNegativos(), "ADMIN", {}, false},
        {"error text", {QStringLiteral("select zuvra.pkg_erro.mensagem_erro(:1) mensagem from dual")}, "ADMIN",
         {{"1", T::String, QStringLiteral("ORA-00001: unique constraint (ZUVRA_PEC.UK) violated")}}},
        // Detail screen.
        {"mesmaUF", boletim::sql::mesmaUF()},
        {"outrasUF", boletim::sql::outrasUF()},
        {"entradas", boletim::sql::entradas()},
        {"boletimAnterior", boletim::sql::boletimAnterior()},
        {"certificado II", boletim::sql::certificado(1), "ADMIN", {}, false},
        {"certificado IV", boletim::sql::certificado(0)},
        // Printouts' statements that read the bulletin and its movement.
        {"layout: portaria", boletim::sql::layout::portariaBoletimAbate(), "ADMIN", {}, false},
        {"layout: entradasPorOrigem", boletim::sql::layout::entradasPorOrigem()},
        {"layout: boletim", boletim::sql::layout::boletim()},
        {"layout: forEmpresa", boletim::sql::layout::forEmpresa(), "ADMIN", {}, false, false},
        {"form: concatenaNFP", boletim::print::sql::concatenaNFP()},
        {"form: icmsProdutor", boletim::print::sql::icmsProdutor(), "ADMIN", icmsDaEntrada},
        {"form: especies", boletim::print::sql::especies()},
        {"form: especiesUF", boletim::print::sql::especiesUF()},
        {"form: contaBoletins", boletim::print::sql::contaBoletins()},
        {"form: valorNFPs", boletim::print::sql::valorNFPs()},
        {"form: boletimPorId", boletim::print::sql::boletimPorId()},
        {"form: empresaPorCodigo", boletim::print::sql::empresaPorCodigo()},
        {"report localities", {QStringLiteral("SELECT * FROM "), QStringLiteral("("),
                               QStringLiteral("SELECT 'DE' localidade FROM dual"), QStringLiteral("UNION ALL"),
                               QStringLiteral("SELECT 'FE' localidade FROM dual"), QStringLiteral(")")}},
        {"report species", {QStringLiteral("SELECT DESCRICAO ESPECIE_GADO "), QStringLiteral("FROM ZUVRA_PEC.ESPECIE_GADO")}},
    };
    for (const Statement& st : statements) {
        SCOPED_TRACE(st.name);
        // Set again for every case, so that a case run as FISCAL or with no user does not carry
        // over into the next.
        hostdb::setSessionUser(*embedded, QString::fromLatin1(st.user));
        hostdb::setSessionUser(*onServer, QString::fromLatin1(st.user));
        const QString sql = st.lines.join(QLatin1Char('\n'));
        std::vector<db::BoundParam> params;
        const auto tr = db::sqlite::translate(sql);  // keeps the names alive
        // The translator's list of names decides what is bound, so a statement gets just the
        // parameters it mentions, in the order of that list.
        for (const QString& p : tr->params) {
            const auto own = std::find_if(st.overrides.begin(), st.overrides.end(),
                                          [&](const db::BoundParam& o) { return o.name.compare(p, Qt::CaseInsensitive) == 0; });
            if (own != st.overrides.end()) {
                params.push_back(*own);
                continue;
            }
            // Stops the whole test rather than binding an empty value, which could make both
            // targets agree on no rows.
            ASSERT_TRUE(values.contains(p)) << st.name << ": no value for :" << p.toStdString();
            params.push_back(values.value(p));
        }
        QStringList a, s;
        try {
            a = answer(*embedded, sql, params);
        } catch (const db::DbError& e) {
            // Without an answer there is nothing to compare, so the loop records the failure and
            // goes on to the next statement.
            ADD_FAILURE() << "embedded: " << e.message().toStdString();
            continue;
        }
        try {
            s = answer(*onServer, sql, params);
        } catch (const db::DbError& e) {
            ADD_FAILURE() << "server: " << e.message().toStdString() << "\n" << e.statement().toStdString();
            continue;
        }
        // The first line of an answer is the header with the column names and kinds, so one data
        // row makes the size 2.
        if (st.rows)
            EXPECT_GT(a.size(), 1) << "no row: the case shows nothing";
        if (!st.kinds) {
            // Takes the kind off each column of the header, leaving names only: "UF:1|VALOR:2"
            // becomes "UF|VALOR". The data rows are not touched.
            static const QRegularExpression kind(QStringLiteral(":\\d+(\\||$)"));
            a[0].replace(kind, QStringLiteral("\\1"));
            s[0].replace(kind, QStringLiteral("\\1"));
        }
        // Has to hold before the loop, which uses the embedded answer's size to index the
        // server's.
        ASSERT_EQ(a.size(), s.size());
        for (qsizetype i = 0; i < a.size(); ++i)
            EXPECT_EQ(a[i].toStdString(), s[i].toStdString()) << "row " << i;
    }
}
