// The staging routines as the server's own functions: on the same data they
// stage the same bulletin lines and statement lines as the program's routines
// do over the same connection, to the cent, and refuse with the same errors.

#include "ServerFixture.h"

#include "hostdb/Packages.h"

#include <libpq-fe.h>

#include <QDate>

using hostdb::test::rowsOf;
using hostdb::test::ServerDatabase;

namespace {

const char* const kRelBoletim = R"("ZUVRA_PEC"."PKG_BOLETIM_ABATE.RELATORIO_BOLETIM_ABATE")";
const char* const kRelDemonst = R"("ZUVRA_PEC"."PKG_BOLETIM_ABATE.RELATORIO_DEMONST_ICMS")";

// Calls a server function with text arguments (NULL for a null QString), as
// one statement of its own; the error's primary message, or "" when it ran.
std::string call(db::Connection& c, const char* function, const QStringList& args)
{
    QStringList marks;
    std::vector<QByteArray> texts;
    std::vector<const char*> values;
    for (int i = 0; i < args.size(); ++i) {
        marks << QStringLiteral("$%1").arg(i + 1);
        texts.push_back(args[i].isNull() ? QByteArray() : args[i].toUtf8());
    }
    for (const QByteArray& t : texts)
        values.push_back(t.isNull() ? nullptr : t.constData());
    const QByteArray sql = QStringLiteral("SELECT %1(%2)").arg(QLatin1String(function), marks.join(QLatin1String(", "))).toUtf8();
    PGresult* r = PQexecParams(static_cast<PGconn*>(c.nativeHandle()), sql.constData(), int(values.size()), nullptr,
                               values.data(), nullptr, nullptr, 0);
    std::string out;
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        const char* m = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
        out = m ? m : PQresultErrorMessage(r);
    }
    PQclear(r);
    return out;
}

QString number(double v) { return QString::number(v, 'g', 15); }

// The staged rows of one bulletin, without their keys (drawn from sequences).
QStringList staged(db::Connection& c, double id)
{
    const std::vector<db::BoundParam> key = {{QStringLiteral("ID"), db::ParamType::Float, id}};
    return rowsOf(c, QStringLiteral("SELECT 'L', LOCALIDADE_UF, DESCRICAO_ESPECIE_GRUPO, DESCRICAO_ESPECIE_GADO, QUANTIDADE, "
                                    "VALOR_UNITARIO, VALOR_TOTAL, PESO, VALOR_CREDITO FROM ZUVRA_PEC.REL_BOLETIM_ABATE "
                                    "WHERE ID_BOLETIM_ABATE = :ID"),
                  key)
        + rowsOf(c, QStringLiteral("SELECT 'D', DATA_ICMS, ESPECIE_ICMS, SERIE_ICMS, DOCUMENTO_ICMS, CIDADE_ICMS, UF, "
                                   "BASE_CALCULO, ALIQUOTA_ICMS, ICMS_PAGO, NUMERO_NFE, SERIE, VALOR_OPERACAO, "
                                   "ICMS_INCIDENTE, CONTA_GRAFICA FROM ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS "
                                   "WHERE ID_BOLETIM_ABATE = :ID"),
                 key);
}

struct Bulletin {
    double id, data, empresa, grupo, agrupado;
    QString tipo;
};

std::vector<Bulletin> bulletins(db::Connection& c)
{
    auto cur = c.open(QStringLiteral("SELECT ID_BOLETIM_ABATE, DATA, CODIGO_EMPRESA, ID_GRUPO_ESPECIE, "
                                     "AGRUPADO_GRUPO_ESPECIE, TIPO_ABATE FROM ZUVRA_PEC.BOLETIM_ABATE "
                                     "ORDER BY ID_BOLETIM_ABATE"),
                      {});
    std::vector<Bulletin> out;
    while (cur->next())
        out.push_back({cur->value(0).toDouble(), cur->value(1).toDouble(), cur->value(2).toDouble(),
                       cur->value(3).toDouble(), cur->value(4).toDouble(), cur->value(5).toString()});
    return out;
}

// Every demo bulletin staged by the program's routines and then by the
// server's functions gives the same rows. The day reaches the functions in
// each form a caller may write it, and the statement's state with blanks and
// in lower case or not at all.
TEST_F(ServerDatabase, ServerStagingGivesTheRowsOfTheProgramsRoutines)
{
    const auto all = bulletins(*onServer);
    ASSERT_GT(all.size(), 3u);
    int lines = 0, otherStates = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        const Bulletin& b = all[i];
        SCOPED_TRACE(b.id);
        const QString uf = i % 2 ? QStringLiteral(" sp ") : QString();
        hostdb::relatorioBoletimAbate(onServer->session(), b.id, b.data, b.empresa, b.grupo, b.agrupado, b.tipo);
        hostdb::relatorioDemonstIcms(onServer->session(), b.id, b.data, b.empresa, b.grupo, uf, b.agrupado, b.tipo);
        const QStringList program = staged(*onServer, b.id);

        const QDate date = QDate(1899, 12, 30).addDays(qint64(b.data));
        const QString days[] = {date.toString(QStringLiteral("dd/MM/yyyy")),
                                date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"),
                                number(b.data)};
        const QString& day = days[i % 3];
        ASSERT_EQ(call(*onServer, kRelBoletim,
                       {number(b.id), day, number(b.empresa), number(b.grupo), number(b.agrupado), b.tipo}),
                  "");
        ASSERT_EQ(call(*onServer, kRelDemonst,
                       {number(b.id), day, number(b.empresa), number(b.grupo), uf, number(b.agrupado), b.tipo}),
                  "");
        const QStringList server = staged(*onServer, b.id);
        EXPECT_EQ(server.join(QLatin1Char('\n')).toStdString(), program.join(QLatin1Char('\n')).toStdString());
        lines += int(server.size());
        otherStates += int(server.filter(QStringLiteral("L|FE|")).size());
    }
    EXPECT_GT(lines, 0);
    EXPECT_GT(otherStates, 0);
}

// Wrong arguments are refused with the program's own messages, and leave the
// bulletin's lines as they were.
TEST_F(ServerDatabase, ServerStagingRefusesAsTheProgramsRoutines)
{
    const Bulletin b = bulletins(*onServer).front();
    hostdb::relatorioBoletimAbate(onServer->session(), b.id, b.data, b.empresa, b.grupo, b.agrupado, b.tipo);
    const QStringList before = staged(*onServer, b.id);
    ASSERT_FALSE(before.isEmpty());

    struct Case {
        const char* what;
        double id, empresa, agrupado;
        QString tipo;
    };
    const Case cases[] = {
        {"kind", b.id, b.empresa, b.agrupado, QStringLiteral(" x")},
        {"grouping", b.id, b.empresa, 2.5, b.tipo},
        {"company", b.id, 999, b.agrupado, b.tipo},
        {"bulletin", 99999999, b.empresa, b.agrupado, b.tipo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString day = number(b.data);
        for (int routine = 0; routine < 2; ++routine) {
            std::string expected;
            try {
                if (routine == 0)
                    hostdb::relatorioBoletimAbate(onServer->session(), c.id, b.data, c.empresa, b.grupo, c.agrupado, c.tipo);
                else
                    hostdb::relatorioDemonstIcms(onServer->session(), c.id, b.data, c.empresa, b.grupo, QString(),
                                                 c.agrupado, c.tipo);
                ADD_FAILURE() << "the program's routine went through";
            } catch (const db::DbError& e) {
                expected = e.message().toStdString();
            }
            const std::string got =
                routine == 0 ? call(*onServer, kRelBoletim,
                                    {number(c.id), day, number(c.empresa), number(b.grupo), number(c.agrupado), c.tipo})
                             : call(*onServer, kRelDemonst,
                                    {number(c.id), day, number(c.empresa), number(b.grupo), QString(), number(c.agrupado),
                                     c.tipo});
            EXPECT_EQ(got, expected) << routine;
            EXPECT_FALSE(got.empty());
        }
    }
    EXPECT_EQ(staged(*onServer, b.id), before);
}

}  // namespace
