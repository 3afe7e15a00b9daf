// The bulletin on its pre-printed form: golden dumps of a one-sheet and a
// two-sheet printout, and the rules around them.

#include "FormularioFixture.h"

#include "bulletin/print/Concatena_NFP.h"
#include "bulletin/print/U_ImprimeBoletim.h"
#include "platform/charprint/PreviewWindow.h"

#include <QCheckBox>

using namespace boletim::print;
using charprint::Document;

using bt::em;

class FormularioBoletimTest : public bt::FormularioTest {
protected:
    Document imprime(const Entrada& e) { return bt::imprimeFormulario(imp, imp.RDprint1, estado, e); }

    // Bulletin 5/2026 of 10 March: 17 same-state entries (one species of 20
    // characters), four other-state entries (a normal one, one of quantity 0,
    // one without producer ICMS, one of purchase order 0), exits typed by the
    // user, a predecessor 4/2026 with 7 head carried.
    void umaFolha() {
        const double d = dia(2026, 3, 10);
        exec(QStringLiteral("UPDATE ZUVRA_PEC.ESPECIE_GADO SET DESCRICAO = 'VACA DE DESCARTE 20A' WHERE ID_ESPECIE_GADO = 3"));
        for (int i = 1; i <= 17; ++i) {
            Compra c;
            c.id = i;
            c.fazenda = kFazendaSP;
            c.data = d;
            c.especie = i == 2 ? 3 : 1;
            c.quantidade = i;
            c.valorTotal = 1000.5 * i;
            c.peso = 450.25 * i;
            compra(c);
        }
        Compra normal;
        normal.id = 101;
        normal.data = d;
        normal.icmsOrigem = 300;
        normal.notasProdutor = {101, 102, 103, 107};
        compra(normal);
        Compra zero = normal;
        zero.id = 102;
        zero.quantidade = 0;
        zero.notasProdutor = {};
        compra(zero);
        Compra semIcms = normal;
        semIcms.id = 103;
        semIcms.fazenda = kFazendaRegime;
        semIcms.notasProdutor = {};
        compra(semIcms);
        exec(QStringLiteral("UPDATE ZUVRA_PEC.ACERTO_NOTA_FISCAL SET TIPO_NOTA = 'C' WHERE ID_ACERTO = 103"));
        Compra ordemZero = normal;
        ordemZero.id = 0;
        ordemZero.notasProdutor = {};
        ordemZero.notaEntrada = 6000;  // the last other-state row
        compra(ordemZero);

        Boletim b;
        b.id = 1;
        b.data = d;
        b.numero = 5;
        b.saidaEmPe = QStringLiteral("2");
        b.saida1 = QStringLiteral("3");
        boletim(b);
        exec(QStringLiteral("UPDATE ZUVRA_PEC.BOLETIM_ABATE SET DESCRICAO_SAIDA1 = 'MORTE NO CURRAL' WHERE ID_BOLETIM_ABATE = 1"));
        Boletim anterior = b;
        anterior.id = 2;
        anterior.data = d - 1;
        anterior.numero = 4;
        anterior.saldo = QStringLiteral("7");
        boletim(anterior);
        // Number 4 of another company or species group is not the predecessor.
        Boletim outraEmpresa = anterior;
        outraEmpresa.id = 3;
        outraEmpresa.empresa = 2;
        outraEmpresa.saldo = QStringLiteral("99");
        boletim(outraEmpresa);
        Boletim outroGrupo = anterior;
        outroGrupo.id = 4;
        outroGrupo.grupo = 2;
        outroGrupo.saldo = QStringLiteral("98");
        boletim(outroGrupo);
    }

    // Bulletin 1/2026 of 15 July: 10 same-state entries and 10 certificates
    // II; 2 other-state entries and 17 certificates IV.
    void duasFolhas() {
        const double d = dia(2026, 7, 15);
        for (int i = 1; i <= 10; ++i) {
            Compra c;
            c.id = 400 + i;
            c.fazenda = kFazendaSP;
            c.data = d;
            c.quantidade = 5;
            c.valorTotal = 10000;
            compra(c);
        }
        for (int i = 1; i <= 2; ++i) {
            Compra c;
            c.id = 450 + i;
            c.data = d;
            compra(c);
        }
        Boletim b;
        b.id = 10;
        b.data = d;
        b.numero = 1;
        boletim(b);
        for (int i = 1; i <= 10; ++i)
            certificado(100 + i, 10, 1, QStringLiteral("CII-%1").arg(i), QStringLiteral("SP"), 100 * i);
        for (int i = 1; i <= 17; ++i)
            certificado(200 + i, 10, 0, QStringLiteral("CIV-%1").arg(i), QStringLiteral("MS"), 10.005 * i);
    }

    ImpressaoBoletim imp;
    EstadoFormulario estado;
};

TEST_F(FormularioBoletimTest, OneSheetGolden) {
    umaFolha();
    const Document doc = imprime(entrada(1));
    ASSERT_EQ(doc.sheets.size(), 2u);  // the front sheet and the back page
    bt::confereGolden(QStringLiteral("boletim_uma_folha.txt"), charprint::dump(doc));

    const auto& frente = doc.sheets[0];
    EXPECT_EQ(em(frente, 3, 73), QString());               // one sheet: no letter
    EXPECT_EQ(em(frente, 45, 7), QStringLiteral("BOI"));    // the 17th entry on line 45
    EXPECT_EQ(em(frente, 30, 7), QStringLiteral("VACA DE DESC"));
    EXPECT_EQ(em(frente, 15, 31), QStringLiteral("X"));
    EXPECT_EQ(imp.Qtde_Imprimir, 1);
    const auto& verso = doc.sheets[1];
    EXPECT_EQ(em(verso, 5, 22), QStringLiteral("004"));     // predecessor of the same company
    EXPECT_EQ(em(verso, 5, 72), QStringLiteral("007"));
    EXPECT_EQ(em(verso, 57, 22), QStringLiteral("MAR\u00c7O"));
}

TEST_F(FormularioBoletimTest, TwoSheetsGoldenAndCarriedCredit) {
    duasFolhas();
    const Document doc = imprime(entrada(10));
    ASSERT_EQ(doc.sheets.size(), 3u);
    bt::confereGolden(QStringLiteral("boletim_duas_folhas.txt"), charprint::dump(doc));

    const auto& a = doc.sheets[0];
    const auto& b = doc.sheets[1];
    EXPECT_EQ(em(a, 3, 73), QStringLiteral("A"));
    EXPECT_EQ(em(b, 3, 73), QStringLiteral("B"));
    // Sheet A: entries on 29-38, certificates 1-7 on 39-45; sheet B: 8-10 on 29-31.
    EXPECT_EQ(em(a, 39, 56), QStringLiteral("CII-1"));
    EXPECT_EQ(em(a, 45, 56), QStringLiteral("CII-7"));
    EXPECT_EQ(em(b, 29, 56), QStringLiteral("CII-8"));
    EXPECT_EQ(em(b, 31, 56), QStringLiteral("CII-10"));
    EXPECT_EQ(em(b, 32, 56), QString());
    // Block I totals cover their own sheet; block II credit carries sheet A's.
    EXPECT_EQ(em(b, 47, 18), QStringLiteral("0"));
    EXPECT_EQ(em(b, 47, 75), QStringLiteral("2.700,00"));
    // Its total is every credit of both sheets: the two entries' 216,00 (a
    // producer invoice of 2.000,00 at 12 % less MS's 10 % discount) and the
    // 17 certificates IV, each as printed, to the cent.
    qint64 centavos = 2 * 21600;
    for (int i = 1; i <= 17; ++i)
        centavos += (10005 * i + 5) / 10;
    EXPECT_EQ(em(b, 70, 75), fmt::formatFloat(QStringLiteral("###,###,##0.00"), double(centavos) / 100));
    // Number 1 has no predecessor.
    EXPECT_EQ(em(doc.sheets[2], 5, 22), QString());
    EXPECT_EQ(em(doc.sheets[2], 5, 72), QString());

    // A one-sheet printout after it, from the same screen state, has no letter.
    umaFolha();
    const Document depois = imprime(entrada(1));
    EXPECT_FALSE(estado.ImprimeLetraContinuacao);
    EXPECT_EQ(em(depois.sheets[0], 3, 73), QString());
}

// 17 rows a sheet in each block: the 18th entry of a block opens a second
// sheet, and every entry is printed with its heads in the sheets' totals.
TEST_F(FormularioBoletimTest, EighteenEntriesOfABlockTakeTwoSheetsAndLoseNone) {
    struct Caso {
        const char* nome;
        int fazenda;
        int primeiraLinha, linhaTotal;  // the block's first row and its total of heads
    };
    const Caso casos[] = {{"same state", kFazendaSP, 29, 47}, {"other states", kFazendaMS, 53, 70}};
    int id = 600;
    int boletimId = 60;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const double d = dia(2026, 8, 3) + boletimId;
        for (int i = 1; i <= 18; ++i) {
            Compra compra1;
            compra1.id = ++id;
            compra1.fazenda = c.fazenda;
            compra1.data = d;
            compra1.quantidade = 1;
            compra(compra1);
        }
        Boletim b;
        b.id = ++boletimId;
        b.data = d;
        b.numero = boletimId;
        boletim(b);

        const Document doc = imprime(entrada(b.id));
        EXPECT_EQ(imp.Qtde_Imprimir, 2);
        ASSERT_EQ(doc.sheets.size(), 3u);  // two front sheets and the back page
        int linhas = 0, cabecas = 0;
        for (int folha = 0; folha < 2; ++folha) {
            for (int l = c.primeiraLinha; l < c.primeiraLinha + 17; ++l)
                linhas += !em(doc.sheets[size_t(folha)], l, 18).isEmpty();
            cabecas += em(doc.sheets[size_t(folha)], c.linhaTotal, 18).toInt();
        }
        EXPECT_EQ(linhas, 18);
        EXPECT_EQ(cabecas, 18);
        EXPECT_EQ(em(doc.sheets[1], c.primeiraLinha, 18), QStringLiteral("1"));  // the 18th entry opens sheet B
    }
}

TEST_F(FormularioBoletimTest, OtherCompanyMarksThirdPartyBox) {
    umaFolha();
    Entrada e = entrada(1);
    e.empresaDaSessao = false;
    const Document doc = imprime(e);
    EXPECT_EQ(em(doc.sheets[0], 15, 31), QString());
    EXPECT_EQ(em(doc.sheets[0], 15, 48), QStringLiteral("X"));
}

TEST_F(FormularioBoletimTest, PredecessorIsLookedUpInTheBulletinsOwnYear) {
    Boletim b;
    b.id = 20;
    b.data = dia(2024, 12, 30);
    b.numero = 9;
    boletim(b);
    Boletim mesmoAno = b;  // 8/2024: the predecessor
    mesmoAno.id = 21;
    mesmoAno.data = dia(2024, 12, 29);
    mesmoAno.numero = 8;
    mesmoAno.saldo = QStringLiteral("12");
    boletim(mesmoAno);
    Boletim outroAno = mesmoAno;  // 8 of the current year: not it
    outroAno.id = 22;
    outroAno.data = dia(2026, 1, 5);
    outroAno.saldo = QStringLiteral("55");
    boletim(outroAno);
    Boletim terceiros = mesmoAno;  // 8/2024 for third parties: not it
    terceiros.id = 23;
    terceiros.tipo = QStringLiteral("'T'");
    terceiros.saldo = QStringLiteral("66");
    boletim(terceiros);
    const Document doc = imprime(entrada(20));
    const auto& verso = doc.sheets.back();
    EXPECT_EQ(em(verso, 5, 22), QStringLiteral("008"));
    EXPECT_EQ(em(verso, 5, 72), QStringLiteral("012"));
    EXPECT_EQ(em(verso, 14, 73), QStringLiteral("012"));  // C = A + B with no entries
}

TEST_F(FormularioBoletimTest, NoBulletinPrintsNothing) {
    bool fechou = false;
    imp.RDprint1.onFechar = [&](const Document&) { fechou = true; };
    EXPECT_FALSE(imp.Imprime(Entrada{}, estado));
    EXPECT_FALSE(fechou);
    EXPECT_FALSE(imp.RDprint1.aberto());
}

TEST(LetraContinuacao, LettersBeyondO) {
    const std::pair<int, const char*> casos[] = {{1, "A"}, {2, "B"}, {15, "O"}, {16, "P"}, {26, "Z"}, {27, "AA"}, {28, "AB"}};
    for (const auto& [n, letra] : casos)
        EXPECT_EQ(LetraContinuacao(n).toStdString(), letra) << n;
}

TEST(MesPorExtenso, CapitalNames) {
    EXPECT_EQ(MesPorExtenso(1), QStringLiteral("JANEIRO"));
    EXPECT_EQ(MesPorExtenso(3), QStringLiteral("MAR\u00c7O"));
    EXPECT_EQ(MesPorExtenso(12), QStringLiteral("DEZEMBRO"));
}

// From the list screen: with "Imprime Layout Formulário" unchecked both
// buttons show their forms in the kit's preview.
TEST_F(FormularioBoletimTest, ListScreenShowsTheFormsInThePreview) {
    umaFolha();
    auto* lista = abreLista();
    lista->setDatas(dia(2026, 3, 10), dia(2026, 3, 10));
    lista->B_LocalizaClick(lista);
    ASSERT_FALSE(lista->MainTable.isEmpty());
    lista->CheckBox1->setChecked(false);
    for (auto [botao, folhas] : {std::pair{lista->B_ImprimeBoletim, 2}, std::pair{lista->B_ImprimeDemonstrativo, 1}}) {
        int vistas = -1;
        QString titulo;
        auto espera = bt::quandoAbrir<charprint::PreviewWindow>([&](charprint::PreviewWindow* w) {
            vistas = int(w->document().sheets.size());
            titulo = w->windowTitle();
            EXPECT_FALSE(database.inTransaction()) << "the preview holds the printout's reading open";
            w->accept();
        });
        botao->click();
        bt::desiste(espera);
        EXPECT_EQ(vistas, folhas);
        EXPECT_EQ(titulo, QStringLiteral("Rdprint Preview"));
    }
    // The other-state lookups left the farm's state on the screen.
    EXPECT_EQ(lista->Formulario.nfp.UF_NFP, QStringLiteral("MS"));
}
