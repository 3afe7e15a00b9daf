// Every blank of both pre-printed forms at its largest, checked over the
// printed sheets: texts are cut at their blanks, figures are never cut; no
// two texts of a line overlap and none passes the sheet's edge, but for a
// figure that cannot fit its blank even condensed, which prints whole and is
// reported by the document. And the name each printout is offered under.

#include "FormularioFixture.h"

#include "bulletin/print/RelatoriosLayout.h"
#include "bulletin/print/TituloImpressao.h"
#include "bulletin/print/U_ImprimeBoletim.h"
#include "bulletin/print/U_ImprimeDemonstrativo.h"
#include "framework/PrintOutput.h"

#include <QFileInfo>
#include <algorithm>
#include <QRegularExpression>
#include <QSet>

using namespace boletim::print;
using charprint::Document;
using charprint::Style;

namespace {

// The field names of a document's warnings ("... no campo valor unitário (coluna ...").
QStringList camposAvisados(const Document& d) {
    static const QRegularExpression campo(QStringLiteral("n\u00e3o cabe no campo (.+) \\(coluna"));
    QStringList out;
    for (const QString& w : d.warnings) {
        const auto m = campo.match(w);
        EXPECT_TRUE(m.hasMatch()) << w.toStdString();
        if (!out.contains(m.captured(1)))
            out << m.captured(1);
    }
    out.sort();
    return out;
}

// Over every sheet: each overlap or edge crossing involves a figure the
// document reports; returns the number of conflicts found.
int confereFolhas(const Document& d) {
    int n = 0;
    for (const charprint::Sheet& s : d.sheets)
        for (const charprint::Conflict& c : charprint::conflicts(s)) {
            ++n;
            const auto avisado = [&](int i) {
                if (i < 0)
                    return false;
                const QString t = QLatin1Char('"') + s.cells[size_t(i)].text + QLatin1Char('"');
                return std::any_of(d.warnings.begin(), d.warnings.end(), [&](const QString& w) { return w.contains(t); });
            };
            EXPECT_TRUE(avisado(c.first) || avisado(c.second))
                << charprint::describe(s, c).toStdString() << "\n" << charprint::dump(d).toStdString();
        }
    return n;
}

QString cheio(int n, char c) { return QString(n, QLatin1Char(c)); }

}  // namespace

class FormularioCamposTest : public bt::FormularioTest {
protected:
    // A bulletin whose every text column is at its declared width and whose
    // figures are valor (values, weights, bases, credits), unitario (unit
    // values), quantidade (head) and aliquota (rates): same-state and
    // other-state entries, a complement invoice, certificates II and IV,
    // exits, a predecessor. Money goes in as written (no rounding on the way).
    void preenche(const QString& valor, const QString& unitario, const QString& quantidade, const QString& aliquota) {
        const double d = dia(2026, 3, 10);
        exec(QStringLiteral("UPDATE ZUVRA_FIS.EMPRESA SET RAZAO_SOCIAL = '%1', ENDERECO = '%2', CIDADE = '%3', "
                            "CNAE = '%4', CGC = '%5', INSCRICAO_ESTADUAL = '%6', PORTARIA_CAT = 999999999, "
                            "ANO_PORTARIA_CAT = 9999 WHERE CODIGO_EMPRESA = 1")
                 .arg(cheio(100, 'R'), cheio(100, 'E'), cheio(60, 'C'), cheio(20, 'N'), cheio(18, 'G'), cheio(20, 'I')));
        exec(QStringLiteral("UPDATE ZUVRA_PEC.GRUPO_ESPECIE SET DESCRICAO = '%1' WHERE ID_GRUPO_ESPECIE = 1").arg(cheio(30, 'B')));
        exec(QStringLiteral("UPDATE ZUVRA_PEC.ESPECIE_GADO SET DESCRICAO = '%1' WHERE ID_ESPECIE_GADO = 1").arg(cheio(30, 'S')));
        Compra mesma;
        mesma.id = 1;
        mesma.fazenda = kFazendaSP;
        mesma.data = d;
        mesma.quantidade = quantidade.toDouble();
        mesma.aliquotaEntrada = aliquota.toDouble();
        compra(mesma);
        Compra outra = mesma;
        outra.id = 2;
        outra.fazenda = kFazendaMS;
        outra.aliquotaNfp = aliquota.toDouble();
        outra.notaEntrada = 999999999;
        outra.especieIcms = cheio(10, 'K');
        outra.serieIcms = cheio(5, 'L');
        outra.cidadeIcms = cheio(60, 'M');
        outra.dataIcms = d;
        compra(outra);
        complemento(900, 999999998, d, kFazendaMS, 0, aliquota.toDouble(), 0);

        Boletim b;
        b.id = 1;
        b.data = d;
        b.numero = 99999;
        b.saidaEmPe = b.saida1 = b.saida2 = quantidade;
        boletim(b);
        exec(QStringLiteral("UPDATE ZUVRA_PEC.BOLETIM_ABATE SET DESCRICAO_SAIDA1 = '%1', DESCRICAO_SAIDA2 = '%2' "
                            "WHERE ID_BOLETIM_ABATE = 1").arg(cheio(40, 'D'), cheio(40, 'F')));
        Boletim anterior = b;
        anterior.id = 2;
        anterior.data = d - 1;
        anterior.numero = 99998;
        anterior.saldo = quantidade;
        boletim(anterior);
        certificado(1, 1, 1, cheio(20, 'X'), QStringLiteral("SP"), 0);
        certificado(2, 1, 0, cheio(20, 'Y'), QStringLiteral("MS"), 0);
        for (const char* sql :
             {"UPDATE ZUVRA_PEC.ITEM_ESPECIE_NOTA SET VALOR_TOTAL = %1, VALOR_UNITARIO = %2 WHERE ID_ITEM_ESPECIE_NOTA IN (1, 2)",
              "UPDATE ZUVRA_MAT.NOTA_ENTRADA SET VALOR_TOTAL = %1 WHERE SEQUENCIAL_NOTA_ENTRADA IN (1, 2)",
              "UPDATE ZUVRA_PEC.LOTE_ABATE_PRECO SET PESO = %1 WHERE ID_LOTE_ABATE IN (1, 2)",
              "UPDATE ZUVRA_PEC.ACERTO SET VALOR_BRUTO = %1, ICMS_ORIGEM = %1 WHERE ID_ACERTO = 2",
              "UPDATE ZUVRA_PEC.NOTA_FISCAL_PRODUTOR SET VALOR_TOTAL = %1 WHERE ID_ORDEM_COMPRA_GADO = 2",
              "UPDATE ZUVRA_PEC.ITEM_NOTA_FISCAL_PRODUTOR SET VALOR = %1 WHERE ID_NOTA_FISCAL_PRODUTOR IN "
              "(SELECT ID_NOTA_FISCAL_PRODUTOR FROM ZUVRA_PEC.NOTA_FISCAL_PRODUTOR WHERE ID_ORDEM_COMPRA_GADO = 2)",
              "UPDATE ZUVRA_PEC.ITEM_ORDEM_COMPRA_GADO SET VALOR_PAUTA = %2 WHERE ID_ORDEM_COMPRA_GADO = 2",
              "UPDATE ZUVRA_MAT.TRIBUTACAO_ENTRADA SET BASE_CALCULO = %1, IMPOSTO_CREDITADO = %1 WHERE SEQUENCIAL_NOTA_ENTRADA = 900",
              "UPDATE ZUVRA_PEC.BOLETIM_ABATE_CERTIFICADO SET VALOR_CREDITO = %1 WHERE ID_BOLETIM_ABATE = 1"})
            exec(QString::fromLatin1(sql).arg(valor, unitario));
    }

    Document boletim1() {
        ImpressaoBoletim imp;
        EstadoFormulario estado;
        return bt::imprimeFormulario(imp, imp.RDprint1, estado, entrada(1));
    }
    Document demonstrativo1() {
        ImpressaoDemonstrativo dem;
        EstadoFormulario estado;
        return bt::imprimeFormulario(dem, dem.RDprint2, estado, entrada(1));
    }
};

// Texts at their declared widths and the largest figures their columns hold
// (NUMBER(15,2) 9.999.999.999.999,99, rates NUMBER(5,2) 999,99, head
// 99999): the texts are cut inside their blanks; the figures fit, condensed
// where needed, but for those no blank of the form can hold, which print
// whole and are named by the document's warnings.
TEST_F(FormularioCamposTest, EveryFieldAtItsLargest) {
    const QString maior = QStringLiteral("9999999999999.99");
    preenche(maior, maior, QStringLiteral("99999"), QStringLiteral("999.99"));
    const Document boletim = boletim1();
    confereFolhas(boletim);
    // The other-state value adds the producers' ICMS to the item's value:
    // past what a column holds.
    EXPECT_EQ(camposAvisados(boletim),
              (QStringList{QStringLiteral("cr\u00e9dito do certificado"), QStringLiteral("valor total"),
                           QStringLiteral("valor unit\u00e1rio")}))
        << boletim.warnings.join(QLatin1Char('\n')).toStdString();
    const auto& frente = boletim.sheets.at(0);
    EXPECT_EQ(bt::em(frente, 7, 8), cheio(53, 'R'));                  // up to the state registration
    EXPECT_EQ(bt::em(frente, 7, 61), cheio(20, 'I'));                 // to the sheet's edge
    EXPECT_EQ(bt::em(frente, 11, 32), cheio(24, 'C') + QStringLiteral(" - SP"));  // the state stays whole
    EXPECT_EQ(bt::em(frente, 13, 52), cheio(29, 'B'));
    EXPECT_EQ(bt::em(frente, 29, 56), QString());
    EXPECT_EQ(bt::em(frente, 29, 40), QStringLiteral("9.999.999.999.999,99"));  // never cut
    EXPECT_EQ(bt::em(frente, 30, 56), cheio(8, 'X'));                 // the certificate up to its state
    const auto& verso = boletim.sheets.at(1);
    EXPECT_EQ(bt::em(verso, 20, 20), cheio(39, 'D'));                 // the exit up to its count
    EXPECT_EQ(bt::em(verso, 20, 62), QStringLiteral("99999"));

    const Document dem = demonstrativo1();
    confereFolhas(dem);
    // The ICMS paid at a rate of 999,99 % is past what a column holds.
    EXPECT_EQ(camposAvisados(dem), (QStringList{QStringLiteral("ICMS pago"), QStringLiteral("al\u00edquota")})) << dem.warnings.join(QLatin1Char('\n')).toStdString();
    const auto& folha = dem.sheets.at(0);
    QStringList cidades;
    for (const charprint::Cell& c : folha.cells)
        if (c.column == 41)
            cidades << c.text;
    EXPECT_TRUE(cidades.contains(cheio(23, 'M'))) << cidades.join(QLatin1Char('|')).toStdString();
    for (const charprint::Cell& c : folha.cells) {
        if (c.column == 15 && c.line < ImpressaoDemonstrativo::kLinhaTotal) {
            EXPECT_EQ(c.text, cheio(7, 'K'));  // "GNRE-ICMS1" would keep "GNRE-IC"
        }
        if (c.column == 44 && c.text.startsWith(QLatin1Char('R'))) {
            EXPECT_EQ(c.text, cheio(90, 'R'));  // the company up to the date
        }
    }
}

// Large figures of a real plant (tens of millions, thousands of head) fit
// their blanks, condensed where the normal pitch has no room: nothing
// overlaps, nothing is reported.
TEST_F(FormularioCamposTest, LargeRealFiguresFitCondensed) {
    preenche(QStringLiteral("98765432.10"), QStringLiteral("80036.82"), QStringLiteral("1234"), QStringLiteral("17.5"));
    for (const Document& d : {boletim1(), demonstrativo1()}) {
        EXPECT_EQ(confereFolhas(d), 0) << charprint::dump(d).toStdString();
        EXPECT_TRUE(d.warnings.isEmpty()) << d.warnings.join(QLatin1Char('\n')).toStdString();
    }
    const Document boletim = boletim1();
    const auto& frente = boletim.sheets.at(0);
    struct Caso {
        int linha, coluna;
        const char* texto;
        Style estilo;
    };
    const Caso casos[] = {
        {29, 18, "1234", Style::Comp17},           // 4 head in a blank of 3
        {29, 28, "80.036,82", Style::Normal},       // the unit value fits as it is
        {29, 40, "98.765.432,10", Style::Comp17},   // 13 characters in a blank of 12
        {3, 70, "99999", Style::Comp17},             // the bulletin number in a blank of 3
        {30, 75, "98.765.432,10", Style::Comp17},   // the certificate's credit in a blank of 9
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        const auto it = std::find_if(frente.cells.begin(), frente.cells.end(),
                                     [&](const charprint::Cell& x) { return x.line == c.linha && x.column == c.coluna; });
        ASSERT_NE(it, frente.cells.end());
        EXPECT_EQ(it->text, QString::fromUtf8(c.texto));
        EXPECT_EQ(it->style, c.estilo);
    }
}

// Every printout of a bulletin is offered a name of its own: the printout
// and its form, the species group and the kind of slaughter tell apart
// 001/2027 BOVINOS from 001/2027 BUBALINOS, a form from its layout.
TEST_F(FormularioCamposTest, NoTwoPrintoutsShareAName) {
    const double d = dia(2027, 1, 4);
    struct Bol {
        int id, grupo;
        const char* tipo;
    };
    const Bol bols[] = {{1, 1, "'P'"}, {2, 2, "'P'"}, {3, 1, "'T'"}};
    for (const Bol& x : bols) {
        Boletim b;
        b.id = x.id;
        b.data = d;
        b.numero = 1;
        b.grupo = x.grupo;
        b.tipo = QString::fromLatin1(x.tipo);
        boletim(b);
    }
    QStringList nomes;
    for (const Bol& x : bols) {
        const Entrada e = entrada(x.id);
        nomes << boletim::print::TituloImpressao(Impresso::Boletim, Forma::Formulario, IdentificacaoDaEntrada(e));
        ImpressaoBoletim imp;
        EstadoFormulario estado;
        nomes << bt::imprimeFormulario(imp, imp.RDprint1, estado, e).title;
        ImpressaoDemonstrativo dem;
        nomes << bt::imprimeFormulario(dem, dem.RDprint2, estado, e).title;
        EntradaLayout el;
        el.idBoletim = x.id;
        el.codigoEmpresa = 1;
        el.abate = boletim::Abate::Todos;
        el.agrupado = 1;
        ImpressaoLayout dados;
        RelatoriosLayout rel(dados);
        nomes << rel.preparaBoletim(el).title << rel.preparaDemonstrativo(el).title;
    }
    // The form's title is the one its printout carries.
    for (int i = 0; i < nomes.size(); i += 5)
        EXPECT_EQ(nomes[i], nomes[i + 1]);
    QSet<QString> arquivos;
    for (int i = 0; i < nomes.size(); ++i)
        if (i % 5 != 0)
            arquivos.insert(QFileInfo(printout::sugestaoArquivo(nomes[i])).fileName());
    EXPECT_EQ(arquivos.size(), 12) << nomes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(nomes[1], QStringLiteral("Boletim 001-2027 BOVINOS pr\u00f3prio empresa 01 - formul\u00e1rio"));
    EXPECT_EQ(nomes[7], QStringLiteral("Demonstrativo ICMS 001-2027 BUBALINOS pr\u00f3prio empresa 01 - formul\u00e1rio"));
    EXPECT_EQ(nomes[13], QStringLiteral("Boletim 001-2027 BOVINOS terceiros empresa 01 - layout"));
}
