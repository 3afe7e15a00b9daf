// A printout reads one state of the database: another workstation saving in
// the middle of it (after its first query) changes nothing on the sheet; the
// next printout shows the save. On the embedded file and on the server.

#include "DemoNoAlvo.h"
#include "FormularioFixture.h"

#include "bulletin/print/DadosFormulario.h"
#include "bulletin/print/RelatoriosLayout.h"
#include "bulletin/print/U_ImprimeBoletim.h"
#include "bulletin/print/U_ImprimeDemonstrativo.h"
#include "platform/charprint/Outputs.h"
#include "platform/db/Dataset.h"

#include <functional>

using namespace boletim::print;

namespace {

// A printout of a bulletin as text, and the query after whose opening the
// other workstation saves (null: nobody saves).
using Impressao = std::function<QString(const Entrada&, const db::Dataset::Event&)>;

QString formularioBoletim(const Entrada& e, const db::Dataset::Event& noMeio)
{
    ImpressaoBoletim imp;
    imp.Q_MesmaUF().afterOpen = noMeio;
    EstadoFormulario estado;
    return charprint::dump(bt::imprimeFormulario(imp, imp.RDprint1, estado, e));
}

QString formularioDemonstrativo(const Entrada& e, const db::Dataset::Event& noMeio)
{
    ImpressaoDemonstrativo imp;
    imp.Q_DemonstrativoCreditoICMS.afterOpen = noMeio;
    EstadoFormulario estado;
    return charprint::dump(bt::imprimeFormulario(imp, imp.RDprint2, estado, e));
}

QString layoutBoletim(const Entrada& e, const db::Dataset::Event& noMeio)
{
    ImpressoesLayout imp;
    imp.dados.Q_For_Empresa.afterOpen = noMeio;
    EntradaLayout l;
    l.idBoletim = e.boletim.num(QStringLiteral("ID_BOLETIM_ABATE"));
    l.codigoEmpresa = e.boletim.num(QStringLiteral("CODIGO_EMPRESA"));
    l.ufEmpresa = e.empresa.text(QStringLiteral("UF"));
    return imprimeBoletim(imp.relatorios, l, Saida::Texto);
}

struct Caso {
    const char* nome;
    Impressao imprime;
    const char* escolha;  // the bulletin: one whose printout a save changes
};

const Caso kCasos[] = {
    {"FormularioBoletim", formularioBoletim,
     "SELECT MIN(ID_BOLETIM_ABATE) FROM ZUVRA_PEC.BOLETIM_ABATE_CERTIFICADO WHERE TIPO = 0"},
    {"FormularioDemonstrativo", formularioDemonstrativo,
     "SELECT MIN(ID_BOLETIM_ABATE) FROM ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS"},
    // Company 3 prints the layout with credit sections.
    {"LayoutBoletim", layoutBoletim, "SELECT MIN(ID_BOLETIM_ABATE) FROM ZUVRA_PEC.BOLETIM_ABATE WHERE CODIGO_EMPRESA = 3"},
};

class ImpressaoInstantanea : public bt::DemoNoAlvo, public ::testing::WithParamInterface<std::tuple<bt::Alvo, int>> {
protected:
    void SetUp() override { prepara(std::get<0>(GetParam())); }
};

}  // namespace

TEST_P(ImpressaoInstantanea, ASaveInTheMiddleOfAPrintoutNeverReachesIt)
{
    const Caso& caso = kCasos[std::get<1>(GetParam())];
    // The printing workstation and the one that saves.
    auto impressora = estacao();
    auto outra = estacao();
    db::Database base;
    base.setAliasName(QStringLiteral("Data_Base"));
    base.attach(impressora->nativeHandle());

    // The statement lines come from staging; stage every bulletin first so
    // that the choice below finds them.
    {
        ImpressoesLayout imp;
        auto ids = impressora->open(QStringLiteral("SELECT ID_BOLETIM_ABATE, CODIGO_EMPRESA FROM ZUVRA_PEC.BOLETIM_ABATE"), {});
        while (ids->next()) {
            EntradaLayout l;
            l.idBoletim = ids->value(0).toDouble();
            l.codigoEmpresa = ids->value(1).toDouble();
            imp.dados.estagiaDemonstrativo(l);
        }
    }
    // A certificate for the tax ledger (section IV) on company 3's first bulletin.
    outra->execute(QStringLiteral("INSERT INTO ZUVRA_PEC.BOLETIM_ABATE_CERTIFICADO (ID_BOLETIM_ABATE_CERTIFICADO, "
                                  "ID_BOLETIM_ABATE, TIPO, NUMERO_CERTIFICADO, UF, VALOR_CREDITO) "
                                  "SELECT 990001, MIN(ID_BOLETIM_ABATE), 0, '4711', 'MS', 12.5 "
                                  "FROM ZUVRA_PEC.BOLETIM_ABATE WHERE CODIGO_EMPRESA = 3"),
                   {});
    auto c = impressora->open(QString::fromLatin1(caso.escolha), {});
    ASSERT_TRUE(c->next());
    const double id = c->value(0).toDouble();
    ASSERT_GT(id, 0) << caso.nome;
    c.reset();
    const Entrada e = carregaEntrada(id, 1);

    // Another workstation raises every credit and producer-invoice value of
    // the plant and commits.
    int salvamentos = 0;
    const db::Dataset::Event salva = [&](db::Dataset&) {
        if (salvamentos++)
            return;
        outra->startTransaction();
        outra->execute(QStringLiteral("UPDATE ZUVRA_PEC.BOLETIM_ABATE_CERTIFICADO SET VALOR_CREDITO = VALOR_CREDITO + 1000"), {});
        outra->execute(QStringLiteral("UPDATE ZUVRA_PEC.ACERTO SET VALOR_BRUTO = VALOR_BRUTO + 1000"), {});
        outra->commit();
    };

    const QString antes = caso.imprime(e, {});
    const QString durante = caso.imprime(e, salva);
    ASSERT_EQ(salvamentos, 1) << caso.nome;
    const QString depois = caso.imprime(e, {});
    ASSERT_FALSE(antes.isEmpty());
    EXPECT_EQ(durante, antes) << caso.nome << ": the printout mixed in a save made while it ran";
    EXPECT_NE(depois, antes) << caso.nome << ": the save does not show on the printout at all";
    EXPECT_FALSE(impressora->inTransaction()) << caso.nome << ": the printout left its reading open";
    base.detach();
}

INSTANTIATE_TEST_SUITE_P(BothTargets, ImpressaoInstantanea,
                         ::testing::Combine(::testing::Values(bt::Alvo::Arquivo, bt::Alvo::Servidor), ::testing::Range(0, 3)),
                         [](const auto& info) {
                             return bt::nomeDoAlvo(std::get<0>(info.param)) + kCasos[std::get<1>(info.param)].nome;
                         });
