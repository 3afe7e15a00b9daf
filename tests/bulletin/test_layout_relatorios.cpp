// The three report layouts on a small fixture: golden page-model dumps (set
// BA_REGENERATE_GOLDEN=1 to rewrite them; the diff shows what moved), text
// positions in the PDF against the layout tables, the kind-of-slaughter
// boxes, and line areas that overflow.

#include "BulletinFixture.h"

#include "bulletin/print/Imagens.h"
#include "framework/PrintOutput.h"
#include "bulletin/print/RelatoriosLayout.h"
#include "bulletin/print/TabelaLayout.h"
#include "platform/report/Render.h"
#include "platform/report/TextMetrics.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>

using namespace boletim::print;
namespace tb = boletim::print::tabela;

namespace {

QString goldenDir() {
    return QStringLiteral(BA_GOLDEN_DIR);
}

class LayoutRelatorios : public bt::BulletinTest {
protected:
    const double dia = diaDe(QDate(2026, 3, 10));

    void SetUp() override {
        BulletinTest::SetUp();
        // Entries of the day: 10 head from SP, 6 from elsewhere.
        const int sp = propriedade(true), fora = propriedade(false);
        ordem(1, dia);
        notaProdutor(1, 1, sp, dia, 1, 10);
        ordem(2, dia);
        notaProdutor(2, 2, fora, dia, 2, 6);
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
        exec(QStringLiteral("UPDATE ZUVRA_PEC.BOLETIM_ABATE SET DESCRICAO_SAIDA1 = 'MORTE NO CURRAL', "
                            "OBSERVACAO = 'Abate acompanhado pelo SIF.' WHERE ID_BOLETIM_ABATE = 7"));
        // Lines as the user maintained them.
        linha(1, "DE", "BOI GORDO", 10, 2500, 25000, 5400.5, 3000);
        linha(2, "DE", "VACA GORDA", 4, 2000, 8000, 1650, 960);
        linha(3, "FE", "NOVILHO PRECOCE", 6, 2600, 15600, 3000, 1123.2);
        demonstrativo(1, "MS", "101 a 103 e 107", 15600, 12, 1684.8, 5001, 15600, 1872, 1684.8);
        demonstrativo(2, "GO", "2201", 4000, 12, 456, 5002, 4000, 480, 456);
    }

    void linha(int id, const char* uf, const char* especie, double qt, double unit, double total, double peso,
               double credito) {
        exec(QStringLiteral("INSERT INTO ZUVRA_PEC.REL_BOLETIM_ABATE(ID_REL_BOLETIM_ABATE, ID_BOLETIM_ABATE, "
                            "LOCALIDADE_UF, DESCRICAO_ESPECIE_GRUPO, DESCRICAO_ESPECIE_GADO, QUANTIDADE, VALOR_UNITARIO, "
                            "VALOR_TOTAL, PESO, VALOR_CREDITO) VALUES (%1, 7, '%2', 'BOVINOS', '%3', %4, %5, %6, %7, %8)")
                 .arg(id).arg(QString::fromLatin1(uf), QString::fromLatin1(especie)).arg(qt).arg(unit).arg(total)
                 .arg(peso).arg(credito));
    }

    void demonstrativo(int id, const char* uf, const char* documento, double base, double aliq, double pago, int nfe,
                       double operacao, double incidente, double conta) {
        exec(QStringLiteral("INSERT INTO ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS(ID_REL_DEMONSTRATIVO_ICMS, ID_BOLETIM_ABATE, "
                            "DATA_ICMS, ESPECIE_ICMS, SERIE_ICMS, DOCUMENTO_ICMS, CIDADE_ICMS, UF, BASE_CALCULO, "
                            "ALIQUOTA_ICMS, ICMS_PAGO, NUMERO_NFE, SERIE, VALOR_OPERACAO, ICMS_INCIDENTE, CONTA_GRAFICA) "
                            "VALUES (%1, 7, :D, 'NFP', '1', '%2', 'CAMPO GRANDE', '%3', %4, %5, %6, %7, '1', %8, %9, %10)")
                 .arg(id).arg(QString::fromLatin1(documento), QString::fromLatin1(uf))
                 .arg(base).arg(aliq).arg(pago).arg(nfe).arg(operacao).arg(incidente).arg(conta),
             {testdb::dateParam(QStringLiteral("D"), dia - 1)});
    }

    EntradaLayout entrada(boletim::Abate a = boletim::Abate::Proprio) {
        EntradaLayout e;
        e.idBoletim = 7;
        e.codigoEmpresa = 1;
        e.abate = a;
        e.agrupado = 1;
        return e;
    }

    void portaria(int valor) {
        exec(QStringLiteral("UPDATE ZUVRA_PEC.PARAMETROS SET PORTARIA_BOLETIM_ABATE = %1 WHERE CODIGO_EMPRESA = 1")
                 .arg(valor));
    }

    rpt::Document gera(RelatoriosLayout& r, bool demonstrativo, boletim::Abate a = boletim::Abate::Proprio) {
        rpt::Report& rel = demonstrativo ? r.preparaDemonstrativo(entrada(a)) : r.preparaBoletim(entrada(a));
        return rel.generate();
    }

    int pdfsGuardados = 0;

    // Word boxes of a PDF, in millimetres: page (1-based), x, y (top), text.
    struct Palavra {
        int pagina;
        double x, y;
        QString texto;
    };
    std::vector<Palavra> palavras(const rpt::Document& doc) {
        QTemporaryDir tmp;
        const QString pdf = tmp.filePath(QStringLiteral("l.pdf")), html = tmp.filePath(QStringLiteral("l.html"));
        rpt::writePdf(doc, pdf);
        // BA_LAYOUT_PDF_DIR keeps the PDFs for a look at the pages.
        if (const QString keep = qEnvironmentVariable("BA_LAYOUT_PDF_DIR"); !keep.isEmpty())
            QFile::copy(pdf, QDir(keep).filePath(QStringLiteral("%1-%2.pdf").arg(++pdfsGuardados).arg(doc.title)));
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, html});
        EXPECT_TRUE(p.waitForFinished(30000));
        QFile f(html);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QString s = QString::fromUtf8(f.readAll());
        std::vector<Palavra> out;
        int pagina = 0;
        static const QRegularExpression re(
            QStringLiteral(R"re(<page |<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="[0-9.]+" yMax="[0-9.]+">([^<]*)</word>)re"));
        auto it = re.globalMatch(s);
        constexpr double mm = 25.4 / 72.0;
        while (it.hasNext()) {
            const auto m = it.next();
            if (m.captured(0).startsWith(QLatin1String("<page"))) {
                ++pagina;
                continue;
            }
            out.push_back({pagina, m.captured(1).toDouble() * mm, m.captured(2).toDouble() * mm,
                           m.captured(3).replace(QLatin1String("&amp;"), QLatin1String("&"))});
        }
        return out;
    }
};

TEST_F(LayoutRelatorios, GoldenPageModels) {
    struct Caso {
        const char* arquivo;
        int portaria;
        bool demonstrativo;
    };
    for (const Caso& c : {Caso{"ppReport1.txt", 0, false}, Caso{"ppReport3.txt", 2, false}, Caso{"ppReport2.txt", 0, true}}) {
        SCOPED_TRACE(c.arquivo);
        portaria(c.portaria);
        ImpressaoLayout dados;
        RelatoriosLayout r(dados);
        const QString dump = rpt::dumpText(gera(r, c.demonstrativo));
        QFile f(QDir(goldenDir()).absoluteFilePath(QString::fromLatin1(c.arquivo)));
        if (qEnvironmentVariableIntValue("BA_REGENERATE_GOLDEN") == 1) {
            QDir().mkpath(goldenDir());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(dump.toUtf8());
            continue;
        }
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "missing golden file " << f.fileName().toStdString()
                                                  << " (run with BA_REGENERATE_GOLDEN=1)";
        const QStringList esperado = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        const QStringList obtido = dump.split(QLatin1Char('\n'));
        for (int i = 0; i < std::max(esperado.size(), obtido.size()); ++i) {
            const QString a = i < esperado.size() ? esperado[i] : QStringLiteral("<none>");
            const QString b = i < obtido.size() ? obtido[i] : QStringLiteral("<none>");
            ASSERT_EQ(a, b) << "first difference at line " << i + 1;
        }
    }
}

TEST_F(LayoutRelatorios, ChosenLayoutAndFiguresOnThePage) {
    ImpressaoLayout dados;
    RelatoriosLayout r(dados);
    EXPECT_EQ(&r.preparaBoletim(entrada()), &r.ppReport1);
    const QString completo = rpt::dumpText(r.ppReport1.generate());
    // A 20, B 16, C 36, slaughtered 14 + 6, D 24, E 12; the previous bulletin's number.
    for (const char* t : {"\"20\" [A]", "\"16\" [B]", "\"36\" [C]", "\"20\" [ABATES]", "\"24\" [D]", "\"12\" [E]",
                          "\"001/2026\" [NUMERO_BOLETIM_ANTERIOR]", "\"MORTE NO CURRAL\"", "\"14\" [TOTAL_QUANTIDADE]",
                          "\"33.000,00\" [TOTAL_VALOR_TOTAL]", "\"7.050,50\" [TOTAL_PESO]"})
        EXPECT_TRUE(completo.contains(QString::fromUtf8(t))) << t;
    portaria(2);
    EXPECT_EQ(&r.preparaBoletim(entrada()), &r.ppReport3);
    const QString port = rpt::dumpText(r.ppReport3.generate());
    EXPECT_TRUE(port.contains(QStringLiteral("\"12\" [E]")));
    EXPECT_EQ(r.movimento().e, 12);
    EXPECT_EQ(r.ppReport3.generate().pageCount(), 1);
}

// Each printout carries its bulletin, year, species group, kind and company
// in its title, the name its PDF is offered under: the second bulletin saved
// never takes the first's.
TEST_F(LayoutRelatorios, PdfNameNamesTheBulletin) {
    ImpressaoLayout dados;
    RelatoriosLayout r(dados);
    const rpt::Document boletim = gera(r, false), demonstrativo = gera(r, true);
    EXPECT_EQ(boletim.title, QStringLiteral("Boletim 002-2026 BOVINOS pr\u00f3prio empresa 01 - layout"));
    EXPECT_EQ(demonstrativo.title, QStringLiteral("Demonstrativo ICMS 002-2026 BOVINOS pr\u00f3prio empresa 01 - layout"));
    EXPECT_EQ(QFileInfo(printout::sugestaoArquivo(boletim.title)).fileName(),
              QStringLiteral("Boletim 002-2026 BOVINOS pr\u00f3prio empresa 01 - layout.pdf"));
}

// The boxes show the printed bulletin's own kind, whatever the list's choice.
TEST_F(LayoutRelatorios, KindOfSlaughterBoxes) {
    struct Caso {
        const char* tipoBoletim;
        boletim::Abate abate;
        bool proprio, terceiro;
    };
    for (const Caso& c : {Caso{"'P'", boletim::Abate::Proprio, true, false}, Caso{"'P'", boletim::Abate::Todos, true, false},
                          Caso{"NULL", boletim::Abate::Todos, true, false}, Caso{"'T'", boletim::Abate::Todos, false, true},
                          Caso{"'T'", boletim::Abate::Terceiro, false, true}}) {
        exec(QStringLiteral("UPDATE ZUVRA_PEC.BOLETIM_ABATE SET TIPO_ABATE = %1 WHERE ID_BOLETIM_ABATE = 7")
                 .arg(QString::fromLatin1(c.tipoBoletim)));
        for (int p : {0, 2}) {
            portaria(p);
            ImpressaoLayout dados;
            RelatoriosLayout r(dados);
            const QString dump = rpt::dumpText(gera(r, false, c.abate));
            const QString a = p ? QStringLiteral("myCheckBox3") : QStringLiteral("myCheckBox1");
            const QString b = p ? QStringLiteral("myCheckBox4") : QStringLiteral("myCheckBox2");
            EXPECT_TRUE(dump.contains(QStringLiteral(" %1 [%2]").arg(c.proprio ? "x" : "-", a))) << int(c.abate) << p;
            EXPECT_TRUE(dump.contains(QStringLiteral(" %1 [%2]").arg(c.terceiro ? "x" : "-", b))) << int(c.abate) << p;
        }
    }
}

// Captions of the header tables land in the PDF where the tables put them.
TEST_F(LayoutRelatorios, PdfTextPositionsFollowTheTables) {
    struct Caso {
        int portaria;
        bool demonstrativo;
        const tb::Banda* banda;
        const tb::Pagina* pagina;
    };
    const Caso casos[] = {{0, false, &tb::completo::cabecalho, &tb::completo::pagina},
                          {2, false, &tb::portaria::cabecalho, &tb::portaria::pagina},
                          {0, true, &tb::demonstrativo::cabecalho, &tb::demonstrativo::pagina}};
    for (const Caso& c : casos) {
        portaria(c.portaria);
        ImpressaoLayout dados;
        RelatoriosLayout r(dados);
        const auto ws = palavras(gera(r, c.demonstrativo));
        int conferidos = 0;
        for (const tb::Elemento& e : c.banda->elementos) {
            if (e.tipo != tb::Tipo::Rotulo || e.alinha != tb::Alinha::Esquerda)
                continue;
            const QString primeira = QString::fromUtf8(e.conteudo).split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0);
            if (primeira.isEmpty())
                continue;
            const double x = c.pagina->margemEsq + e.left, y = c.pagina->margemSup + e.top;
            bool achou = false;
            double melhor = 1e9;
            for (const auto& w : ws) {
                if (w.pagina != 1 || w.texto != primeira)
                    continue;
                const double d = std::max(std::abs(w.x - x), std::abs(w.y - y));
                melhor = std::min(melhor, d);
                achou = achou || d <= 0.3;
            }
            EXPECT_TRUE(achou) << e.conteudo << " expected at " << x << "," << y << " nearest off by " << melhor;
            ++conferidos;
        }
        EXPECT_GT(conferidos, 10);
    }
}

TEST_F(LayoutRelatorios, LinesBeyondTheAreaAreAllPrinted) {
    for (int i = 0; i < 40; ++i)
        linha(100 + i, "DE", QStringLiteral("ESPECIE %1").arg(i, 2, 10, QLatin1Char('0')).toLatin1().constData(), 1, 10,
              10, 1, 1);
    for (int p : {0, 2}) {
        portaria(p);
        ImpressaoLayout dados;
        RelatoriosLayout r(dados);
        const rpt::Document doc = gera(r, false);
        const QString dump = rpt::dumpText(doc);
        for (int i = 0; i < 40; ++i)
            EXPECT_TRUE(dump.contains(QStringLiteral("\"ESPECIE %1\"").arg(i, 2, 10, QLatin1Char('0')))) << i << p;
        // The totals row follows the last line: nothing printed over it.
        double ultimaLinha = 0, soma = 0;
        int paginaLinha = 0, paginaSoma = 0;
        for (const auto& page : doc.pages)
            for (const auto& prim : page.items)
                if (const auto* t = std::get_if<rpt::TextItem>(&prim)) {
                    if (t->text == QLatin1String("ESPECIE 39")) {
                        ultimaLinha = t->box.top;
                        paginaLinha = page.number;
                    }
                    if (t->text == QLatin1String("54") && t->source == QLatin1String("TOTAL_QUANTIDADE")) {
                        soma = t->box.top;
                        paginaSoma = page.number;
                    }
                }
        ASSERT_GT(paginaSoma, 0) << p;
        EXPECT_TRUE(paginaSoma > paginaLinha || soma > ultimaLinha + 2.0) << p;
    }
}

// Many other-state lines: every line prints clear of the rules and frames
// (none runs through a printed figure), and the block's closing rule and
// totals frame move down below the last line.
TEST_F(LayoutRelatorios, OtherStateLinesPrintClearOfRulesAndFrames) {
    for (int i = 0; i < 34; ++i)
        linha(200 + i, "FE", QStringLiteral("OUTRA %1").arg(i, 2, 10, QLatin1Char('0')).toLatin1().constData(), 1, 10,
              10, 1, 1);
    for (int p : {0, 2}) {
        SCOPED_TRACE(p ? "ordinance layout" : "full layout");
        portaria(p);
        ImpressaoLayout dados;
        RelatoriosLayout r(dados);
        const rpt::Document doc = gera(r, false);
        int linhas = 0;
        for (const auto& page : doc.pages) {
            double ultima = 0, soma = 0;
            std::vector<const rpt::TextItem*> textos;
            for (const auto& prim : page.items)
                if (const auto* t = std::get_if<rpt::TextItem>(&prim)) {
                    if (t->text.startsWith(QLatin1String("OUTRA "))) {
                        ultima = std::max(ultima, t->box.bottom());
                        ++linhas;
                    }
                    if (t->source == QLatin1String("TOTAL_QUANTIDADE") && t->text == QLatin1String("40"))
                        soma = t->box.top;
                    if (QStringList{"DESCRICAO_ESPECIE_GADO", "QUANTIDADE", "VALOR_TOTAL", "PESO", "VALOR_CREDITO"}
                            .contains(t->source))
                        textos.push_back(t);
                }
            if (soma > 0)
                EXPECT_GE(soma, ultima) << "totals over the lines, page " << page.number;
            // The body of each printed figure (from just above its capitals to
            // its baseline): no horizontal rule or frame edge through it.
            for (const rpt::TextItem* t : textos) {
                const double x1 = rpt::TextMetrics::originX(*t), x2 = x1 + rpt::TextMetrics::width(t->font, t->text);
                const double y1 = t->box.top + 0.4, y2 = t->box.top + rpt::TextMetrics::ascent(t->font);
                auto cruza = [&](double y, double meiaEspessura, double a, double b) {
                    return std::min(a, b) < x2 && std::max(a, b) > x1 && y + meiaEspessura > y1 && y - meiaEspessura < y2;
                };
                for (const auto& prim : page.items) {
                    if (const auto* l = std::get_if<rpt::LineItem>(&prim); l && l->y1 == l->y2)
                        EXPECT_FALSE(cruza(l->y1, l->widthPt * 25.4 / 72 / 2, l->x1, l->x2))
                            << "rule at " << l->y1 << " through \"" << t->text.toStdString() << "\" at " << t->box.top;
                    if (const auto* sh = std::get_if<rpt::ShapeItem>(&prim); sh && sh->penPt > 0)
                        for (double y : {sh->box.top, sh->box.bottom()})
                            EXPECT_FALSE(cruza(y, sh->penPt * 25.4 / 72 / 2, sh->box.left, sh->box.right()))
                                << "frame edge at " << y << " through \"" << t->text.toStdString() << "\" at "
                                << t->box.top;
                }
            }
        }
        EXPECT_EQ(linhas, 34);
    }
}

// The copy designations run along the picture whole: no ink at its ends
// (a designation cut by the picture's edge would reach them).
TEST(LayoutImagens, CopyDesignationsReadWhole) {
    bt::app();
    const QImage vias = imagemLayout(QStringLiteral("vias"));
    ASSERT_FALSE(vias.isNull());
    const int margem = vias.height() / 60;
    int tinta = 0;
    for (int y = 0; y < vias.height(); ++y)
        for (int x = 0; x < vias.width(); ++x) {
            const bool branco = vias.pixelColor(x, y).lightness() > 240;
            if (!branco && (y < margem || y >= vias.height() - margem))
                FAIL() << "ink at the picture's end, row " << y;
            tinta += !branco;
        }
    EXPECT_GT(tinta, 1000);
}

TEST_F(LayoutRelatorios, StatementWrapsLongDocumentNumbersAndMasksTheCnpj) {
    exec(QStringLiteral("UPDATE ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS SET DOCUMENTO_ICMS = "
                        "'12345678901234567890 22345678901234567890 32345678901234567890' WHERE ID_REL_DEMONSTRATIVO_ICMS = 2"));
    exec(QStringLiteral("UPDATE ZUVRA_FIS.EMPRESA SET CGC = '12345678000195' WHERE CODIGO_EMPRESA = 1"));
    ImpressaoLayout dados;
    RelatoriosLayout r(dados);
    const rpt::Document doc = gera(r, true);
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_TRUE(doc.landscape);
    double topoDoc = 1e9, fimDoc = 0, topoSeguinte = 0;
    int pedacos = 0;
    QString cnpj;
    for (const auto& prim : doc.pages[0].items)
        if (const auto* t = std::get_if<rpt::TextItem>(&prim)) {
            if (t->source == QLatin1String("DOCUMENTO_ICMS") && t->text != QLatin1String("101 a 103 e 107")) {
                topoDoc = std::min(topoDoc, t->box.top);
                fimDoc = std::max(fimDoc, t->box.bottom());
                ++pedacos;
            }
            if (t->source == QLatin1String("NUMERO_NFE") && t->text == QLatin1String("5002"))
                topoSeguinte = t->box.top;
            if (t->source == QLatin1String("CGC"))
                cnpj = t->text;
        }
    // Lines are ordered by state: GO (the long number) before MS.
    EXPECT_GE(pedacos, 3);
    EXPECT_NEAR(topoSeguinte, topoDoc, 0.01);
    double topoMS = 0;
    for (const auto& prim : doc.pages[0].items)
        if (const auto* t = std::get_if<rpt::TextItem>(&prim))
            if (t->text == QLatin1String("101 a 103 e 107"))
                topoMS = t->box.top;
    EXPECT_GE(topoMS, fimDoc - 0.01);
    EXPECT_EQ(cnpj, QStringLiteral("12.345.678/0001-95"));
}

}  // namespace
