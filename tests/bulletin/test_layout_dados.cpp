// Report-layout printing without the layouts: staging once per bulletin, the
// feeding queries, the choice of layout and the movement figures, on small
// hand-made fixtures whose figures are computed by hand.

#include "BulletinFixture.h"

#include "bulletin/print/ImpressaoLayout.h"
#include "bulletin/print/RelatoriosLayout.h"

using namespace boletim::print;

namespace {

class LayoutDados : public bt::BulletinTest {
protected:
    double dia = bt::hoje() - 3;

    // Company 1 (SP): order 1 from a farm in SP (10 head of species 1),
    // order 2 from a farm in another state (6 head of species 2), both
    // slaughtered and invoiced on dia; bulletin 7 (number 2) with 3 head out
    // alive and 1 of a first other exit; bulletin 6 (number 1) before it
    // carries 20 head.
    void movimentoDoDia() {
        const int sp = propriedade(true), fora = propriedade(false);
        ordem(1, dia);
        notaProdutor(1, 1, sp, dia, 1, 10);
        acerto(1, 1);
        notaEntrada(101, 1, sp, dia, 1, 10);
        ordem(2, dia);
        notaProdutor(2, 2, fora, dia, 2, 6);
        acerto(2, 2);
        notaEntrada(102, 2, fora, dia, 2, 6);
        Boletim anterior;
        anterior.id = 6;
        anterior.numero = 1;
        anterior.data = dia - 1;
        anterior.saldo = QStringLiteral("20");
        boletim(anterior);
        Boletim b;
        b.id = 7;
        b.numero = 2;
        b.data = dia;
        b.saidaEmPe = QStringLiteral("3");
        b.saida1 = QStringLiteral("1");
        boletim(b);
    }

    EntradaLayout entrada(double id = 7) {
        EntradaLayout e;
        e.idBoletim = id;
        e.codigoEmpresa = 1;
        e.abate = boletim::Abate::Proprio;
        e.agrupado = 1;
        return e;
    }

    int contaLinhas(const char* tabela, double id) {
        return int(numero(QStringLiteral("SELECT COUNT(*) FROM ZUVRA_PEC.%1 WHERE ID_BOLETIM_ABATE = %2")
                              .arg(QString::fromLatin1(tabela))
                              .arg(id)));
    }
};

TEST_F(LayoutDados, MovementFiguresOfAHandComputedDay) {
    movimentoDoDia();
    ImpressaoLayout p;
    ASSERT_TRUE(p.preparaBoletim(entrada()));
    EXPECT_EQ(p.Q_For_Empresa.fieldByName(QStringLiteral("NUMERO_BOLETIM_ANTERIOR")).asString(),
              QStringLiteral("001/%1").arg(fmt::yearOf(dia)));
    const Movimento m = p.movimento(entrada());
    // A 20; entries 10 + 6; C 36; slaughtered 10 (DE) + 6 (FE); exits 3 + 1 + 0.
    EXPECT_EQ(m.a, 20);
    EXPECT_EQ(m.desteEstado, 10);
    EXPECT_EQ(m.outroEstado, 6);
    EXPECT_EQ(m.b, 16);
    EXPECT_EQ(m.c, 36);
    EXPECT_EQ(m.abates, 16);
    EXPECT_EQ(m.emPe, 3);
    EXPECT_EQ(m.saida1, 1);
    EXPECT_EQ(m.saida2, 0);
    EXPECT_EQ(m.d, 20);
    EXPECT_EQ(m.e, 16);
}

TEST_F(LayoutDados, FeedingQueriesCarryCompanyBulletinAndTotalsOnEveryRow) {
    movimentoDoDia();
    ImpressaoLayout p;
    p.preparaBoletim(entrada());
    auto& emp = p.Q_For_Empresa;
    ASSERT_EQ(emp.recordCount(), 1);
    EXPECT_EQ(emp.fieldByName(QStringLiteral("LOCALIDADE_UF")).asString(), QStringLiteral("DE"));
    EXPECT_EQ(emp.fieldByName(QStringLiteral("QUANTIDADE")).asFloat(), 10);
    EXPECT_EQ(emp.fieldByName(QStringLiteral("TOTAL_QUANTIDADE")).asFloat(), 10);
    EXPECT_EQ(emp.fieldByName(QStringLiteral("TOTAL_VALOR_TOTAL")).asFloat(), 1000);
    EXPECT_EQ(emp.fieldByName(QStringLiteral("TOTAL_PESO")).asFloat(), 500);
    EXPECT_EQ(emp.fieldByName(QStringLiteral("TOTAL_VALOR_CREDITO")).asFloat(), 120);
    EXPECT_EQ(emp.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat(), 1);
    EXPECT_FALSE(emp.fieldByName(QStringLiteral("RAZAO_EMPRESA")).asString().isEmpty());
    EXPECT_EQ(emp.fieldByName(QStringLiteral("DESCRICAO_ESPECIE_GRUPO")).asString(), QStringLiteral("BOVINOS"));
    EXPECT_EQ(emp.fieldByName(QStringLiteral("NUMERO_ANO")).asString(),
              QStringLiteral(" 002/%1").arg(fmt::yearOf(dia)));
    auto& fora = p.Q_For_OutraUF;
    ASSERT_EQ(fora.recordCount(), 1);
    EXPECT_EQ(fora.fieldByName(QStringLiteral("QUANTIDADE")).asFloat(), 6);
    EXPECT_EQ(fora.fieldByName(QStringLiteral("TOTAL_QUANTIDADE")).asFloat(), 6);
    // Every field the bulletin layout reads is in the queries (the layout
    // stops on a missing one).
    RelatoriosLayout rel(p);
    EXPECT_NO_THROW(rel.preparaBoletim(entrada()).generate());
}

TEST_F(LayoutDados, StagingRunsOnceAndLaterPrintoutsUseTheMaintainedLines) {
    movimentoDoDia();
    ImpressaoLayout p;
    EXPECT_TRUE(p.preparaBoletim(entrada()));
    EXPECT_EQ(contaLinhas("REL_BOLETIM_ABATE", 7), 2);
    // The user corrects the this-state line in the maintenance grid.
    exec(QStringLiteral("UPDATE ZUVRA_PEC.REL_BOLETIM_ABATE SET QUANTIDADE = 9 "
                        "WHERE ID_BOLETIM_ABATE = 7 AND LOCALIDADE_UF = 'DE'"));
    EXPECT_FALSE(p.preparaBoletim(entrada()));
    EXPECT_EQ(contaLinhas("REL_BOLETIM_ABATE", 7), 2);
    EXPECT_EQ(p.Q_For_Empresa.fieldByName(QStringLiteral("QUANTIDADE")).asFloat(), 9);
    EXPECT_EQ(p.movimento(entrada()).abates, 15);

    EXPECT_TRUE(p.preparaDemonstrativo(entrada()));
    const int linhas = contaLinhas("REL_DEMONSTRATIVO_ICMS", 7);
    ASSERT_GE(linhas, 1);
    exec(QStringLiteral("UPDATE ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS SET CONTA_GRAFICA = 12.34 WHERE ID_BOLETIM_ABATE = 7"));
    EXPECT_FALSE(p.preparaDemonstrativo(entrada()));
    EXPECT_EQ(contaLinhas("REL_DEMONSTRATIVO_ICMS", 7), linhas);
    EXPECT_DOUBLE_EQ(p.Q_For_DemonstrativoCreditoICMS.fieldByName(QStringLiteral("TOTAL_CONTA_GRAFICA")).asFloat(),
                     12.34 * linhas);
    // Every field the statement layout reads is in its query.
    RelatoriosLayout rel(p);
    EXPECT_NO_THROW(rel.preparaDemonstrativo(entrada()).generate());
}

TEST_F(LayoutDados, OrdinanceParameterChoosesTheLayout) {
    struct Caso {
        const char* parametro;  // nullptr: no parameters row
        LayoutBoletim esperado;
    };
    const Caso casos[] = {{"2", LayoutBoletim::Portaria},
                          {"1", LayoutBoletim::Portaria},
                          {"0", LayoutBoletim::Completo},
                          {"NULL", LayoutBoletim::Completo},
                          {nullptr, LayoutBoletim::Completo}};
    for (const auto& c : casos) {
        exec(QStringLiteral("DELETE FROM ZUVRA_PEC.PARAMETROS WHERE CODIGO_EMPRESA = 3"));
        if (c.parametro)
            exec(QStringLiteral("INSERT INTO ZUVRA_PEC.PARAMETROS(CODIGO_EMPRESA, PORTARIA_BOLETIM_ABATE) VALUES (3, %1)")
                     .arg(QString::fromLatin1(c.parametro)));
        EXPECT_EQ(ImpressaoLayout::escolheLayout(3), c.esperado) << (c.parametro ? c.parametro : "no row");
    }
}

TEST_F(LayoutDados, CompanyWithoutParametersRowPrintsWithItsOwnOrdinance) {
    Boletim b;
    b.id = 30;
    b.empresa = 3;
    boletim(b);
    exec(QStringLiteral("DELETE FROM ZUVRA_PEC.PARAMETROS WHERE CODIGO_EMPRESA = 3"));
    ImpressaoLayout p;
    EntradaLayout e = entrada(30);
    e.codigoEmpresa = 3;
    p.preparaBoletim(e);
    ASSERT_EQ(p.Q_For_Empresa.recordCount(), 1);
    EXPECT_EQ(p.Q_For_Empresa.fieldByName(QStringLiteral("PORTARIA_CAT")).asFloat(),
              numero(QStringLiteral("SELECT PORTARIA_CAT FROM ZUVRA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 3")));
    EXPECT_FALSE(p.Q_For_Empresa.fieldByName(QStringLiteral("RAZAO_EMPRESA")).asString().isEmpty());
}

// Number 1 of a year: its predecessor is the last bulletin (highest number)
// of its chain in the previous year; not one of another group, nor a lower
// number. A chain with nothing in the previous year has none: one empty
// line and a zero balance.
TEST_F(LayoutDados, FirstBulletinOfTheYearTakesTheLastOfThePreviousYear) {
    const int ano = fmt::yearOf(dia);
    auto anterior = [&](int id, int numero, int grupo, const char* saldo) {
        Boletim o;
        o.id = id;
        o.numero = numero;
        o.grupo = grupo;
        o.ano = ano - 1;
        o.data = fmt::encodeDate(ano - 1, 12, 20 + numero % 10);
        o.saldo = QString::fromLatin1(saldo);
        boletim(o);
    };
    anterior(2, 5, 1, "40");  // the chain's last of the previous year
    anterior(4, 4, 1, "30");
    anterior(5, 9, 2, "70");  // another group
    Boletim b;
    b.id = 3;
    b.numero = 1;
    b.data = dia;
    boletim(b);
    Boletim t;  // third parties: no chain in the previous year
    t.id = 6;
    t.numero = 1;
    t.data = dia;
    t.tipo = QStringLiteral("'T'");
    boletim(t);

    ImpressaoLayout p;
    p.preparaBoletim(entrada(3));
    ASSERT_EQ(p.Q_For_Empresa.recordCount(), 1);
    EXPECT_EQ(p.Q_For_Empresa.fieldByName(QStringLiteral("NUMERO_BOLETIM_ANTERIOR")).asString(),
              QStringLiteral("005/%1").arg(ano - 1));
    Movimento m = p.movimento(entrada(3));
    EXPECT_EQ(m.a, 40);
    EXPECT_EQ(m.e, 40);

    p.preparaBoletim(entrada(6));
    ASSERT_EQ(p.Q_For_Empresa.recordCount(), 1);
    EXPECT_TRUE(p.Q_For_Empresa.fieldByName(QStringLiteral("NUMERO_BOLETIM_ANTERIOR")).isNull());
    EXPECT_TRUE(p.Q_For_Empresa.fieldByName(QStringLiteral("QUANTIDADE")).isNull());
    EXPECT_EQ(p.Q_For_OutraUF.recordCount(), 0);
    m = p.movimento(entrada(6));
    EXPECT_EQ(m.a, 0);
    EXPECT_EQ(m.abates, 0);
    EXPECT_EQ(m.e, 0);
}

TEST_F(LayoutDados, PredecessorIsOfTheSameGroupAndKind) {
    movimentoDoDia();
    // Number 1 of another group and kind carries another balance.
    Boletim g2;
    g2.id = 8;
    g2.numero = 1;
    g2.grupo = 2;
    g2.tipo = QStringLiteral("'T'");
    g2.data = dia - 1;
    g2.saldo = QStringLiteral("99");
    boletim(g2);
    ImpressaoLayout p;
    p.preparaBoletim(entrada());
    EXPECT_EQ(p.movimento(entrada()).a, 20);
}

TEST_F(LayoutDados, WithoutOtherStateLinesSlaughterCountsThisStateOnly) {
    const int sp = propriedade(true);
    ordem(1, dia);
    notaProdutor(1, 1, sp, dia, 1, 10);
    acerto(1, 1);
    notaEntrada(101, 1, sp, dia, 1, 10);
    Boletim b;
    b.id = 7;
    b.numero = 1;
    b.data = dia;
    boletim(b);
    ImpressaoLayout p;
    p.preparaBoletim(entrada());
    EXPECT_EQ(p.Q_For_OutraUF.recordCount(), 0);
    const Movimento m = p.movimento(entrada());
    EXPECT_EQ(m.outroEstado, 0);
    EXPECT_EQ(m.abates, 10);
    EXPECT_EQ(m.e, 0);
}

TEST_F(LayoutDados, UnknownBulletinOrCompanyIsAClearError) {
    ImpressaoLayout p;
    try {
        p.preparaBoletim(entrada(999));
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QStringLiteral("999")), -1) << e.what();
    }
    EXPECT_THROW(ImpressaoLayout::ufDaEmpresa(77), std::exception);
}

}  // namespace
