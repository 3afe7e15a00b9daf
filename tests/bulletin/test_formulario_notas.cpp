// Producer invoice list, line breaking and money truncation.

#include "FormularioFixture.h"

#include "bulletin/print/Concatena_NFP.h"

using namespace boletim::print;

// A consecutive number extends a run, and a run of two already prints as "7 a 8". A repeated
// number is not consecutive, so 10, 10 gives "10 e 10". An empty vector gives "0", the text
// Concatena_NFP also returns when no invoice matches.
TEST(ListaNotas, RunsAndJoins) {
    struct Caso {
        std::vector<double> numeros;
        const char* lista;
    };
    const Caso casos[] = {
        {{101, 102, 103, 107}, "101 a 103 e 107"},
        {{5, 7, 8}, "5 e 7 a 8"},
        {{5, 6, 8, 9, 11}, "5 a 6 e 8 a 9 e 11"},
        {{42}, "42"},
        {{7, 8}, "7 a 8"},
        {{10, 10}, "10 e 10"},
        {{}, "0"},
        {{1234567, 1234568}, "1234567 a 1234568"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(ListaNotas(c.numeros).toStdString(), c.lista);
}

TEST(QuebraLinhas, BreaksAtBlanksWithinThirteen) {
    struct Caso {
        const char* texto;
        QStringList linhas;
    };
    // The break falls at the last blank within the first 13 characters. A blank at position 12 or
    // earlier is dropped, but one exactly at position 13 opens the next line: "7 e 9 e 11 e" fills
    // 12, so the rest starts as " 13 e 15".
    const Caso casos[] = {
        {"101 a 105 e 110 e 112", {"101 a 105 e", "110 e 112"}},
        {"1234 a 1240 e 1250 a 1260 e 1300", {"1234 a 1240", "e 1250 a", "1260 e 1300"}},
        {"1 e 3 e 5 e 7 e 9 e 11 e 13 e 15", {"1 e 3 e 5 e", "7 e 9 e 11 e", " 13 e 15"}},
        {"1234567890123", {"1234567890123"}},                  // exactly 13: one line
        {"abcdefghijk de", {"abcdefghijk", "de"}},             // 14 ending in a two-letter word
        {"123456789012 e 5", {"123456789012", " e 5"}},         // the blank stays at the head
        {"ABCDEFGHIJKLMNOPQRST", {"ABCDEFGHIJKLM", "NOPQRST"}}, // no blank: cut after 13
        {"  42", {"  42"}},                                    // short text kept as it is
        {"", {""}},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(QuebraLinhas(QString::fromUtf8(c.texto), 13), c.linhas) << c.texto;
}

TEST(Truncar, TwoDecimalsTowardZero) {
    struct Caso {
        double valor, esperado;
    };
    // 0.29 times 100 falls just below 29 in binary, so a bare cut would give 0.28; 12.3499999
    // likewise has to reach 12.35. -1.239 tells truncation from rounding down, which would give
    // -1.24.
    const Caso casos[] = {
        {12.349, 12.34}, {12.3499999, 12.35}, {0.29, 0.29}, {-1.239, -1.23}, {100, 100}, {0, 0}, {1234567.899, 1234567.89},
    };
    for (const Caso& c : casos)
        EXPECT_NEAR(Truncar(c.valor), c.esperado, 1e-9) << c.valor;
}

class ConcatenaNFPTest : public bt::FormularioTest {};

TEST_F(ConcatenaNFPTest, ListsTheInvoicesAndKeepsTheLastOnesDetails) {
    Compra c;
    c.id = 7;
    c.data = dia(2026, 3, 10);
    // Out of order on purpose: the list comes back sorted, and the single-valued fields come from
    // the highest number, 107, not from the last one inserted.
    c.notasProdutor = {107, 101, 103, 102};
    compra(c);
    NotasProdutor campos;
    EXPECT_EQ(Concatena_NFP(campos, 7, kFazendaMS, kFazendaMS, QStringLiteral("P")), QStringLiteral("101 a 103 e 107"));
    EXPECT_EQ(campos.UF_NFP, QStringLiteral("MS"));
    EXPECT_EQ(campos.CidadeNFP, QStringLiteral("CAMPO GRANDE"));
    EXPECT_EQ(campos.SerieNFP, QStringLiteral("U1"));  // 107 was inserted first
    // The base is summed over the four invoices, 4 x 2000, unlike the fields taken from one
    // invoice.
    EXPECT_DOUBLE_EQ(campos.TotalBaseNFP_OC, 8000);
    EXPECT_DOUBLE_EQ(campos.AliquotaIcmsNFP, 12);
    EXPECT_DOUBLE_EQ(campos.DataEmissaoNFP, c.data - 1);

    // Another kind of slaughter finds nothing: every field is reset.
    EXPECT_EQ(Concatena_NFP(campos, 7, kFazendaMS, kFazendaMS, QStringLiteral("T")), QStringLiteral("0"));
    // campos still held the first call's values, so a call that skipped the reset would show MS
    // here.
    EXPECT_TRUE(campos.UF_NFP.isEmpty());
    EXPECT_TRUE(campos.SerieNFP.isEmpty());
    EXPECT_TRUE(campos.CidadeNFP.isEmpty());
    EXPECT_EQ(campos.TotalBaseNFP_OC, 0);
    EXPECT_EQ(campos.AliquotaIcmsNFP, 0);
    EXPECT_EQ(campos.DataEmissaoNFP, 0);
}

TEST_F(ConcatenaNFPTest, DatabaseErrorKeepsTheFields) {
    NotasProdutor campos;
    // A value set beforehand shows whether the fields are cleared before the query has succeeded;
    // an error, unlike an empty result, must leave them alone.
    campos.UF_NFP = QStringLiteral("GO");
    banco.dropTable(QStringLiteral("ZUVRA_PEC.ITEM_NOTA_FISCAL_PRODUTOR"));
    banco.dropTable(QStringLiteral("ZUVRA_PEC.NOTA_FISCAL_PRODUTOR"));
    EXPECT_ANY_THROW(Concatena_NFP(campos, 1, 1, 1, QStringLiteral("P")));
    EXPECT_EQ(campos.UF_NFP, QStringLiteral("GO"));
}
