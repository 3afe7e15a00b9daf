// Staging of the ICMS statement lines by the host package: the figures the
// statement printout computes (special regime, the price list's ICMS
// discount, the fiscal price base when the company has more than one
// bulletin on the day, the group "BUBALINOS").

#include "BulletinFixture.h"

#include "bulletin/print/ImpressaoLayout.h"

using namespace boletim::print;

namespace {

// One row of the parameterised test. nome becomes the suffix of the test's name, so it has to be
// unique and made of letters, digits or underscores. The flags turn on the owner's special regime,
// add a second bulletin on the same day, or use species 5 with group 2 in place of species 2 with
// group 1.
struct Caso {
    const char* nome;
    bool regime;
    bool segundoBoletim;
    bool bufalo;
};

class EstagioDemonstrativo : public bt::BulletinTest {
protected:
    double dia = bt::hoje() - 2;

    // One other-state purchase of 6 head (producer invoice of 1000 at 12 %,
    // so 120 of ICMS before the discount), settled for 10000 with 77.50 of
    // ICMS of origin, entered at 12 %; the order prices the species at 2000.
    // Buffalo carry a second, bovine item of 500 on the same producer invoice.
    double monta(const Caso& c) {
        const int fora = propriedade(false);
        const int especie = c.bufalo ? 5 : 2;
        ordem(2, dia);
        notaProdutor(2, 2, fora, dia, especie, 6);
        if (c.bufalo)
            exec(QStringLiteral("INSERT INTO ZUVRA_PEC.ITEM_NOTA_FISCAL_PRODUTOR(ID_ITEM_NOTA_FISCAL_PRODUTOR, "
                                "ID_NOTA_FISCAL_PRODUTOR, ID_ESPECIE_GADO, QUANTIDADE, VALOR) VALUES (3, 2, 1, 2, 500)"));
        // The invoice total is set after the items are in, so the base taken from the invoice is
        // 1000 with or without the extra bovine item.
        exec(QStringLiteral("UPDATE ZUVRA_PEC.NOTA_FISCAL_PRODUTOR SET VALOR_TOTAL = 1000 WHERE ID_NOTA_FISCAL_PRODUTOR = 2"));
        exec(QStringLiteral("UPDATE ZUVRA_VEN.ENTIDADE SET REGIME_ESPECIAL = %1 WHERE ID_ENTIDADE = %2")
                 .arg(c.regime ? 1 : 0)
                 .arg(dono(fora)));
        // Settlement 2 comes before the updates on it: an UPDATE that matches no row fails
        // silently and the 77.50 would be lost.
        acerto(2, 2);
        exec(QStringLiteral("UPDATE ZUVRA_PEC.ACERTO SET ICMS_ORIGEM = 77.5 WHERE ID_ACERTO = 2"));
        notaEntrada(102, 2, fora, dia, especie, 6);
        exec(QStringLiteral("UPDATE ZUVRA_MAT.NOTA_ENTRADA SET ALIQUOTA_ICMS = 12 WHERE SEQUENCIAL_NOTA_ENTRADA = 102"));
        exec(QStringLiteral("UPDATE ZUVRA_PEC.ACERTO_NOTA_FISCAL SET TIPO_NOTA = 'N'"));
        exec(QStringLiteral("INSERT INTO ZUVRA_PEC.ITEM_ORDEM_COMPRA_GADO(ID_ITEM_ORDEM_COMPRA_GADO, ID_ORDEM_COMPRA_GADO, "
                            "ID_ESPECIE_GADO, QUANTIDADE, VALOR_UNITARIO, VALOR_PAUTA) VALUES (1, 2, %1, 6, 0, 2000)")
                 .arg(especie));
        Boletim b;
        b.id = 7;
        b.data = dia;
        b.grupo = c.bufalo ? 2 : 1;
        boletim(b);
        if (c.segundoBoletim) {
            // Bulletin 8 only has to exist on the day; the tests still print bulletin 7.
            Boletim t;
            t.id = 8;
            t.data = dia;
            t.tipo = QStringLiteral("'T'");
            boletim(t);
        }
        // The discount is read back from the price list, by species and by the state of the farm's
        // city, so the expected figures follow the seeded percentage.
        return numero(QStringLiteral(
            "SELECT P.DESCONTO_ICMS FROM ZUVRA_PEC.PAUTA_COMPRA_GADO P, ZUVRA_PEC.PROPRIEDADE_RURAL R, "
            "ZUVRA_FIN.CEP C, ZUVRA_FIN.CIDADE CI WHERE R.ID_PROPRIEDADE_RURAL = %1 AND C.CEP = R.CEP AND "
            "CI.ID_CIDADE = C.CODIGO_CIDADE AND P.UF = CI.UF AND P.ID_ESPECIE_GADO = %2")
                          .arg(fora)
                          .arg(especie));
    }
};

class EstagioCasos : public EstagioDemonstrativo, public ::testing::WithParamInterface<Caso> {};

TEST_P(EstagioCasos, StatementLineFiguresFollowThePrintedStatement) {
    {
        const Caso& c = GetParam();
        const double desconto = monta(c);
        // Stops before NaN runs through liquido into the expected figures.
        ASSERT_FALSE(std::isnan(desconto));
        ImpressaoLayout p;
        EntradaLayout e;
        e.idBoletim = 7;
        e.codigoEmpresa = 1;
        e.agrupado = 1;
        ASSERT_TRUE(p.preparaDemonstrativo(e));
        auto& q = p.Q_For_DemonstrativoCreditoICMS;
        ASSERT_EQ(q.recordCount(), 1);
        // The discount comes off the 120 of ICMS and the result is rounded to cents: at 10 % it
        // would be 120 - 12 = 108.00.
        const double liquido = std::round((120.0 - 120.0 * desconto / 100.0) * 100.0) / 100.0;
        // The order of the choices is the rule: the special regime wins even with two bulletins
        // and takes the full 120; buffalo take the discounted figure; a second bulletin switches
        // to the 77.50 of origin.
        const double pago = c.regime ? 120.0 : c.bufalo ? liquido : c.segundoBoletim ? 77.5 : liquido;
        EXPECT_NEAR(q.fieldByName(QStringLiteral("ICMS_PAGO")).asFloat(), pago, 0.001);
        // 1200 is 12 % of the settlement of 10000, so the cap does not bite in these cases.
        EXPECT_NEAR(q.fieldByName(QStringLiteral("CONTA_GRAFICA")).asFloat(), std::min(1200.0, pago), 0.001);
        // With two bulletins the base is the fiscal price, 6 head at 2000 = 12000; otherwise it is
        // the producer invoice's total.
        EXPECT_NEAR(q.fieldByName(QStringLiteral("BASE_CALCULO")).asFloat(), c.segundoBoletim ? 12000.0 : 1000.0, 0.001);
        EXPECT_NEAR(q.fieldByName(QStringLiteral("VALOR_OPERACAO")).asFloat(), 10000.0, 0.001);
        EXPECT_NEAR(q.fieldByName(QStringLiteral("ICMS_INCIDENTE")).asFloat(), 1200.0, 0.001);
        EXPECT_EQ(q.fieldByName(QStringLiteral("DOCUMENTO_ICMS")).asString(), QStringLiteral("2"));
        EXPECT_EQ(q.fieldByName(QStringLiteral("ANO")).asString(), QString::number(fmt::yearOf(dia)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Demonstrativo, EstagioCasos,
    ::testing::Values(Caso{"discount", false, false, false}, Caso{"regime", true, false, false},
                      Caso{"twoBulletins", false, true, false}, Caso{"regimeTwoBulletins", true, true, false},
                      Caso{"buffalo", false, false, true}),
    [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nome); });

TEST_F(EstagioDemonstrativo, CreditIsCappedAtTheEntryRateOnTheSettlement) {
    // The special regime keeps the discount out, so the paid ICMS is a plain 120 and only the cap
    // can lower the credit.
    monta({"", true, false, false});
    // A settlement of 500 at 12 % allows 60 of credit against 120 paid.
    exec(QStringLiteral("UPDATE ZUVRA_PEC.ACERTO SET VALOR_BRUTO = 500 WHERE ID_ACERTO = 2"));
    ImpressaoLayout p;
    EntradaLayout e;
    e.idBoletim = 7;
    e.codigoEmpresa = 1;
    p.preparaDemonstrativo(e);
    auto& q = p.Q_For_DemonstrativoCreditoICMS;
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_NEAR(q.fieldByName(QStringLiteral("ICMS_PAGO")).asFloat(), 120.0, 0.001);
    EXPECT_NEAR(q.fieldByName(QStringLiteral("CONTA_GRAFICA")).asFloat(), 60.0, 0.001);
    EXPECT_NEAR(q.fieldByName(QStringLiteral("TOTAL_CONTA_GRAFICA")).asFloat(), 60.0, 0.001);
}

}  // namespace
