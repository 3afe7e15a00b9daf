// The ICMS credit statement on its pre-printed form: golden dumps of the row
// kinds and of a statement longer than its sheet, and the rules around them.

#include "FormularioFixture.h"

#include "bulletin/print/U_ImprimeDemonstrativo.h"

using namespace boletim::print;
using charprint::Cell;
using charprint::Document;

using bt::em;

namespace {

int ultimaLinhaDeRegistro(const charprint::Sheet& s) {
    int l = 0;
    for (const Cell& c : s.cells)
        if (c.column == 137)
            l = std::max(l, c.line);
    return l;
}

}  // namespace

class FormularioDemonstrativoTest : public bt::FormularioTest {
protected:
    Document imprime(const Entrada& e) { return bt::imprimeFormulario(imp, imp.RDprint2, estado, e); }

    // n one-line rows on the day of bulletin 1.
    Document linhasSimples(int n) {
        const double d = dia(2026, 3, 10);
        for (int i = 1; i <= n; ++i) {
            Compra c;
            c.id = 300 + i;
            c.data = d;
            compra(c);
        }
        Boletim b;
        b.data = d;
        boletim(b);
        return imprime(entrada(1));
    }

    // Bulletin 5/2026 of 10 March with: invoices 101-103 and 107 with an ICMS
    // document of 8 March; an ICMS document number of three lines and no
    // date; a farmer under special regime; a complement invoice.
    void linhas() {
        const double d = dia(2026, 3, 10);
        Compra lista;
        lista.id = 201;
        lista.data = d;
        lista.icmsOrigem = 250;
        lista.notasProdutor = {101, 102, 103, 107};
        lista.dataIcms = dia(2026, 3, 8);
        lista.especieIcms = QStringLiteral("GNRE");
        lista.serieIcms = QStringLiteral("UNICA");
        lista.cidadeIcms = QStringLiteral("TRES LAGOAS");
        compra(lista);
        Compra documento;
        documento.id = 202;
        documento.data = d;
        documento.icmsOrigem = 180;
        documento.documentoIcms = QStringLiteral("1234 a 1240 e 1250 a 1260 e 1300");
        compra(documento);
        Compra regime;
        regime.id = 203;
        regime.fazenda = kFazendaRegime;
        regime.data = d;
        regime.aliquotaNfp = 30;  // producer ICMS (6,000) above the ceiling (2,520)
        regime.valorNfp = 20000;
        compra(regime);
        complemento(204, 5999, d, kFazendaMS, 1000, 12, 120);
        Boletim b;
        b.id = 1;
        b.data = d;
        b.numero = 5;
        boletim(b);
    }

    ImpressaoDemonstrativo imp;
    EstadoFormulario estado;
};

TEST_F(FormularioDemonstrativoTest, RowKindsGolden) {
    linhas();
    const Document doc = imprime(entrada(1));
    ASSERT_EQ(doc.sheets.size(), 1u);
    bt::confereGolden(QStringLiteral("demonstrativo.txt"), charprint::dump(doc));
    const auto& s = doc.sheets[0];
    EXPECT_EQ(s.lines, 50);
    EXPECT_EQ(s.columns, 215);
    EXPECT_EQ(em(s, 5, 39), QStringLiteral("101 a 103 e"));
    EXPECT_EQ(em(s, 6, 39), QStringLiteral("107"));
    EXPECT_EQ(em(s, 5, 5), QStringLiteral("08/03"));
    // The three-line document: its first line with the row's date, the rest
    // of the row two lines lower.
    EXPECT_EQ(em(s, 7, 39), QStringLiteral("1234 a 1240"));
    EXPECT_EQ(em(s, 9, 39), QStringLiteral("1260 e 1300"));
    EXPECT_EQ(em(s, 9, 126), QStringLiteral("5202"));
    EXPECT_EQ(em(s, 7, 5), QStringLiteral("09/03"));  // last producer invoice's emission
    // Complement row: no date, kind or number; taxation's base, rate and credit.
    EXPECT_EQ(em(s, 11, 126), QStringLiteral("5999"));
    EXPECT_EQ(em(s, 11, 5), QString());
    EXPECT_EQ(em(s, 11, 91), QStringLiteral("1.000,00"));
    EXPECT_EQ(em(s, 11, 185), QStringLiteral("120,00"));
    EXPECT_EQ(em(s, 11, 208), QStringLiteral("120,00"));
    EXPECT_EQ(em(s, 11, 162), QString());
    // Special regime: the ICMS paid is the producer's without discount,
    // the credit limited by the entry rate on the settlement.
    EXPECT_EQ(em(s, 10, 120), QStringLiteral("6.000,00"));
    EXPECT_EQ(em(s, 10, 208), QStringLiteral("2.520,00"));
    // The total carried is the rows' credits: four producer invoices of
    // 2.000,00 at 12 % less MS's 10 % discount (864,00), one more (216,00),
    // the special regime's ceiling (2.520,00) and the complement (120,00).
    EXPECT_EQ(em(s, 37, 208), QStringLiteral("3.720,00"));
    EXPECT_EQ(em(s, 40, 44), QStringLiteral("FRIGOR\u00cdFICO BOA VISTA LTDA"));
}

TEST_F(FormularioDemonstrativoTest, TwoBulletinsInTheRangeUsePriceListAndOriginIcms) {
    linhas();
    Boletim outro;
    outro.id = 2;
    outro.data = dia(2026, 3, 9);
    outro.numero = 4;
    boletim(outro);
    Entrada e = entrada(1);
    e.dataInicial = dia(2026, 3, 9);
    const Document doc = imprime(e);
    bt::confereGolden(QStringLiteral("demonstrativo_dois_boletins.txt"), charprint::dump(doc));
    const auto& s = doc.sheets[0];
    EXPECT_EQ(em(s, 6, 91), QStringLiteral("24.000,00"));  // price list 2400 x 10 head
    EXPECT_EQ(em(s, 6, 120), QStringLiteral("250,00"));    // the settlement's ICMS at origin
    EXPECT_EQ(em(s, 6, 208), QStringLiteral("250,00"));
}

TEST_F(FormularioDemonstrativoTest, RowsUpToTheTotalLine) {
    const Document doc = linhasSimples(31);
    ASSERT_EQ(doc.sheets.size(), 1u);
    EXPECT_EQ(ultimaLinhaDeRegistro(doc.sheets[0]), 35);
    EXPECT_FALSE(em(doc.sheets[0], 37, 208).isEmpty());
    EXPECT_FALSE(em(doc.sheets[0], 46, 44).isEmpty());
}

TEST_F(FormularioDemonstrativoTest, LongStatementContinuesOnANewSheet) {
    const Document doc = linhasSimples(40);
    ASSERT_EQ(doc.sheets.size(), 2u);
    bt::confereGolden(QStringLiteral("demonstrativo_40_linhas.txt"), charprint::dump(doc));
    const auto& a = doc.sheets[0];
    const auto& b2 = doc.sheets[1];
    EXPECT_EQ(ultimaLinhaDeRegistro(a), 36);
    EXPECT_EQ(ultimaLinhaDeRegistro(b2), 13);  // brought forward on line 5, rows 33 to 40 after it
    EXPECT_EQ(em(b2, 5, 41), QStringLiteral("TRANSPORTE"));
    EXPECT_EQ(em(b2, 5, 208), QStringLiteral("6.912,00"));
    // Every sheet carries the running total on line 37 and the issuer's block.
    EXPECT_EQ(em(a, 37, 208), QStringLiteral("6.912,00"));    // 32 x 216
    EXPECT_EQ(em(b2, 37, 208), QStringLiteral("8.640,00"));   // 40 x 216
    EXPECT_EQ(em(b2, 3, 9), QStringLiteral("2026"));
    EXPECT_FALSE(em(a, 46, 44).isEmpty());
    EXPECT_FALSE(em(b2, 46, 44).isEmpty());
    int linhas = 0;
    for (const auto& s : doc.sheets)
        for (const Cell& c : s.cells)
            linhas += c.column == 137;
    EXPECT_EQ(linhas, 40);
}

// A document text longer than a whole sheet's row area breaks across
// sheets: nothing is refused, each sheet closes with the running total, the
// continuation sheet brings it forward on its first row line, and the row's
// figures and the final total are those of the whole statement.
TEST_F(FormularioDemonstrativoTest, DocumentLongerThanASheetBreaksAcrossSheets) {
    const double d = dia(2026, 3, 10);
    Compra antes;
    antes.id = 701;
    antes.data = d;
    compra(antes);
    QStringList numeros;
    for (int i = 0; i < 40; ++i)
        numeros << QStringLiteral("GNRE%1").arg(100000 + i);  // 10 characters each: one per line of 13
    Compra longa;
    longa.id = 702;
    longa.data = d;
    longa.documentoIcms = numeros.join(QLatin1Char(' '));
    compra(longa);
    Boletim b;
    b.data = d;
    boletim(b);
    const Document doc = imprime(entrada(1));
    ASSERT_EQ(doc.sheets.size(), 2u) << charprint::dump(doc).left(3000).toStdString();
    const auto& a = doc.sheets[0];
    const auto& c = doc.sheets[1];
    // Sheet 1: the short row on line 5; the long one starts on line 6 and
    // fills the row area to line 36; the total of the first row on line 37.
    EXPECT_EQ(em(a, 5, 126), QStringLiteral("5701"));
    EXPECT_EQ(em(a, 6, 39), QStringLiteral("GNRE100000"));
    EXPECT_EQ(em(a, 36, 39), QStringLiteral("GNRE100030"));
    EXPECT_EQ(em(a, 37, 208), QStringLiteral("216,00"));
    // Sheet 2: brought forward on line 5, the rest of the document from line
    // 6, the row's figures on its last line.
    EXPECT_EQ(em(c, 3, 9), QStringLiteral("2026"));
    EXPECT_EQ(em(c, 5, 41), QStringLiteral("TRANSPORTE"));
    EXPECT_EQ(em(c, 5, 208), QStringLiteral("216,00"));
    EXPECT_EQ(em(c, 6, 39), QStringLiteral("GNRE100031"));
    EXPECT_EQ(em(c, 14, 39), QStringLiteral("GNRE100039"));
    EXPECT_EQ(em(c, 14, 126), QStringLiteral("5702"));
    EXPECT_EQ(em(c, 37, 208), QStringLiteral("432,00"));
    EXPECT_FALSE(em(c, 40, 44).isEmpty());
}

TEST_F(FormularioDemonstrativoTest, EmptyStatementPrintsYearTotalAndFooter) {
    Boletim b;
    b.data = dia(2026, 3, 10);
    boletim(b);
    const Document doc = imprime(entrada(1));
    ASSERT_EQ(doc.sheets.size(), 1u);
    EXPECT_EQ(em(doc.sheets[0], 3, 9), QStringLiteral("2026"));
    EXPECT_EQ(em(doc.sheets[0], 37, 208), QStringLiteral("0,00"));
    EXPECT_EQ(em(doc.sheets[0], 41, 11), QStringLiteral("005"));
}

TEST_F(FormularioDemonstrativoTest, BuffaloStatementOnTheFirstPrintoutOfTheSession) {
    const double d = dia(2026, 3, 10);
    Compra c;
    c.id = 501;
    c.data = d;
    c.especie = 5;
    compra(c);
    Boletim b;
    b.data = d;
    b.grupo = 2;
    boletim(b);
    ASSERT_TRUE(estado.nfp.UF_NFP.isEmpty());  // no lookup yet in this session
    const Document doc = imprime(entrada(1));
    EXPECT_EQ(em(doc.sheets[0], 5, 126), QStringLiteral("5501"));
    EXPECT_EQ(em(doc.sheets[0], 5, 64), QStringLiteral("MS"));
    EXPECT_EQ(em(doc.sheets[0], 37, 208), QStringLiteral("216,00"));
}

// An order of three species, two of the bulletin's group: each producer
// invoice item pairs with the order item of its own species only, so the ICMS
// is not doubled and the price-list base is each species' head at its own
// price, over the group's species.
TEST_F(FormularioDemonstrativoTest, OrderOfTwoSpeciesCountsEachProducerItemOnce) {
    const double d = dia(2026, 3, 10);
    Compra c;
    c.id = 601;
    c.data = d;
    c.quantidade = 10;
    c.valorPauta = 2400;
    compra(c);
    // More species on the same order and producer invoice: 5 cows (same
    // group) at a price of 1.800,00, value 900,00; 4 buffalo at 1.500,00,
    // value 800,00.
    for (auto [id, especie, cabecas, pauta, valor] : {std::tuple{60101, 3, 5, 1800, 900}, std::tuple{60102, 5, 4, 1500, 800}}) {
        exec(QStringLiteral("INSERT INTO ZUVRA_PEC.ITEM_ORDEM_COMPRA_GADO(ID_ITEM_ORDEM_COMPRA_GADO, ID_ORDEM_COMPRA_GADO, "
                            "ID_ESPECIE_GADO, QUANTIDADE, VALOR_UNITARIO, VALOR_PAUTA) VALUES (%1, 601, %2, %3, 2000, %4)")
                 .arg(id).arg(especie).arg(cabecas).arg(pauta));
        exec(QStringLiteral("INSERT INTO ZUVRA_PEC.ITEM_NOTA_FISCAL_PRODUTOR(ID_ITEM_NOTA_FISCAL_PRODUTOR, "
                            "ID_NOTA_FISCAL_PRODUTOR, ID_ESPECIE_GADO, QUANTIDADE, VALOR) VALUES (%1, 60100, %2, %3, %4)")
                 .arg(id).arg(especie).arg(cabecas).arg(valor));
    }
    Boletim b;
    b.data = d;
    boletim(b);
    Boletim outro;  // a second bulletin in the range: the base is the price list's
    outro.id = 2;
    outro.numero = 4;
    outro.data = dia(2026, 3, 9);
    boletim(outro);
    Entrada e = entrada(1);
    e.dataInicial = dia(2026, 3, 9);
    const Document doc = imprime(e);
    const auto& s = doc.sheets[0];
    EXPECT_EQ(em(s, 5, 126), QStringLiteral("5601"));
    EXPECT_EQ(em(s, 5, 91), QStringLiteral("33.000,00"));  // 10 x 2.400,00 + 5 x 1.800,00
    ASSERT_FALSE(imp.Linhas.empty());
    const db::Query* grupo = imp.Linhas.back().especiesUF;
    ASSERT_TRUE(grupo && grupo->active());
    EXPECT_EQ(grupo->recordCount(), 2);
    EXPECT_DOUBLE_EQ(grupo->fieldByName(QStringLiteral("ICMS_TOTAL")).asFloat(), 348.0);  // 12 % of 2.900,00
    EXPECT_DOUBLE_EQ(grupo->fieldByName(QStringLiteral("VALOR_BASE")).asFloat(), 33000.0);
}
