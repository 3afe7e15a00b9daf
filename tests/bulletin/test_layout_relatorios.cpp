// The three report layouts on a small fixture: golden page-model dumps (set
// BA_REGENERATE_GOLDEN=1 to rewrite them; the diff shows what moved), text
// positions in the PDF against the layout tables, the kind-of-slaughter
// boxes, and line areas that overflow.

#include "BulletinFixture.h"

#include "bulletin/print/Imagens.h"
#include "framework/PrintOutput.h"
#include "bulletin/print/RelatoriosLayout.h"
#include "bulletin/print/TabelaLayout.h"
#include "platform/format/Format.h"
#include "platform/report/Render.h"
#include "platform/report/TextMetrics.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <map>

using namespace boletim::print;
namespace tb = boletim::print::tabela;

namespace {

// BA_GOLDEN_DIR has to be defined by the build as a string literal, since QStringLiteral takes
// nothing else.
QString goldenDir() {
    return QStringLiteral(BA_GOLDEN_DIR);
}

// Shared by the tests of the three layouts: SetUp stores bulletin 7 with its printed lines already
// in place, a test changes rows or the ordinance parameter, and gera turns the result into a page
// model. Data changes have to come before gera, which reads the database while it prepares the
// report.
class LayoutRelatorios : public bt::BulletinTest {
protected:
    // A fixed day and not one counted from today: the golden dumps and the expected texts such as
    // "001/2026" hold its date.
    const double dia = diaDe(QDate(2026, 3, 10));

    // Invoices and printed lines disagree on purpose. The entries count 10 + 6 = 16 head from the
    // invoices, while the slaughtered count 10 + 4 + 6 = 20 from the lines below, so a figure
    // taken from the wrong source shows up. Because bulletin 7 already has its lines, preparing it
    // prints these and does not stage new ones.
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
        // This balance is the opening figure A of bulletin 7, whose predecessor is number 1 of the
        // day before.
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
        // Figures agree within a row: 12 % of 15600 is 1872 of ICMS due, the paid 1684.80 is 90 %
        // of that, and the credit is the smaller of the two. In the next row 12 % of 4000 is 480,
        // with 456 paid.
        demonstrativo(1, "MS", "101 a 103 e 107", 15600, 12, 1684.8, 5001, 15600, 1872, 1684.8);
        demonstrativo(2, "GO", "2201", 4000, 12, 456, 5002, 4000, 480, 456);
    }

    // Adds one printed line to bulletin 7; uf is "DE" for this state or "FE" for another. Ids have
    // to be new, so tests use 100 and up. The texts are pasted between quotes and must hold no
    // apostrophe, and doubles are written with six significant digits, enough for 5400.5 but not
    // for 1234567.89.
    void linha(int id, const char* uf, const char* especie, double qt, double unit, double total, double peso,
               double credito) {
        exec(QStringLiteral("INSERT INTO ZUVRA_PEC.REL_BOLETIM_ABATE(ID_REL_BOLETIM_ABATE, ID_BOLETIM_ABATE, "
                            "LOCALIDADE_UF, DESCRICAO_ESPECIE_GRUPO, DESCRICAO_ESPECIE_GADO, QUANTIDADE, VALOR_UNITARIO, "
                            "VALOR_TOTAL, PESO, VALOR_CREDITO) VALUES (%1, 7, '%2', 'BOVINOS', '%3', %4, %5, %6, %7, %8)")
                 .arg(id).arg(QString::fromLatin1(uf), QString::fromLatin1(especie)).arg(qt).arg(unit).arg(total)
                 .arg(peso).arg(credito));
    }

    // Adds one statement row to bulletin 7, dated the day before it. The date travels as a bound
    // parameter, which spares the SQL a date format; the other values are pasted in under the same
    // limits as in linha.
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

    // The argument is the kind chosen in the list, which can differ from the kind stored in the
    // bulletin; KindOfSlaughterBoxes depends on that.
    EntradaLayout entrada(boletim::Abate a = boletim::Abate::Proprio) {
        EntradaLayout e;
        e.idBoletim = 7;
        e.codigoEmpresa = 1;
        e.abate = a;
        e.agrupado = 1;
        return e;
    }

    // Picks the layout of the next preparaBoletim: 0 gives ppReport1, 2 gives ppReport3. It is an
    // UPDATE, so company 1 needs its parameters row already. The statement has one layout and does
    // not depend on it.
    void portaria(int valor) {
        exec(QStringLiteral("UPDATE ZUVRA_PEC.PARAMETROS SET PORTARIA_BOLETIM_ABATE = %1 WHERE CODIGO_EMPRESA = 1")
                 .arg(valor));
    }

    // Prepares one of the reports held by r and generates it. The document is returned by value,
    // while the report stays with r and can be inspected afterwards.
    rpt::Document gera(RelatoriosLayout& r, bool demonstrativo, boletim::Abate a = boletim::Abate::Proprio) {
        rpt::Report& rel = demonstrativo ? r.preparaDemonstrativo(entrada(a)) : r.preparaBoletim(entrada(a));
        return rel.generate();
    }

    // Prefix of the kept files, which keeps apart several PDFs of one test that share a title. It
    // starts again at 0 in each test, since googletest builds a new fixture object for each.
    int pdfsGuardados = 0;

    // BA_LAYOUT_PDF_DIR keeps the PDFs for a look at the pages.
    void guarda(const rpt::Document& doc) {
        if (const QString keep = qEnvironmentVariable("BA_LAYOUT_PDF_DIR"); !keep.isEmpty())
            rpt::writePdf(doc, QDir(keep).filePath(QStringLiteral("%1-%2.pdf").arg(++pdfsGuardados).arg(doc.title)));
    }

    // Word boxes of a PDF, in millimetres: page (1-based), x, y (top), text.
    struct Palavra {
        int pagina;
        double x, y;
        QString texto;
    };
    // Gets the real positions by writing the PDF, running pdftotext -bbox on it and scanning the
    // resulting markup, so the test checks the written file and not the page model. pdftotext has
    // to be on the path.
    std::vector<Palavra> palavras(const rpt::Document& doc) {
        // The directory and both files vanish when the function returns, so the markup is read
        // whole into memory.
        QTemporaryDir tmp;
        const QString pdf = tmp.filePath(QStringLiteral("l.pdf")), html = tmp.filePath(QStringLiteral("l.html"));
        rpt::writePdf(doc, pdf);
        // BA_LAYOUT_PDF_DIR keeps the PDFs for a look at the pages.
        if (const QString keep = qEnvironmentVariable("BA_LAYOUT_PDF_DIR"); !keep.isEmpty())
            QFile::copy(pdf, QDir(keep).filePath(QStringLiteral("%1-%2.pdf").arg(++pdfsGuardados).arg(doc.title)));
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, html});
        // EXPECT and not ASSERT: the fatal macros return without a value and do not compile in a
        // function that returns a vector. After a failure the list simply comes back short or
        // empty.
        EXPECT_TRUE(p.waitForFinished(30000));
        QFile f(html);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QString s = QString::fromUtf8(f.readAll());
        std::vector<Palavra> out;
        int pagina = 0;
        // One expression for two things: the first alternative matches a page tag and captures
        // nothing, the second matches a word and captures its left edge, top and text. Scanning
        // both in document order is what ties a word to its page.
        static const QRegularExpression re(
            QStringLiteral(R"re(<page |<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="[0-9.]+" yMax="[0-9.]+">([^<]*)</word>)re"));
        auto it = re.globalMatch(s);
        // PDF units are points, 72 to the inch: 72 points become 25.4 mm, one point about 0.353
        // mm.
        constexpr double mm = 25.4 / 72.0;
        while (it.hasNext()) {
            const auto m = it.next();
            // The counter goes up before the page's words are read, so the first page is 1.
            if (m.captured(0).startsWith(QLatin1String("<page"))) {
                ++pagina;
                continue;
            }
            // Word texts come escaped; the ampersand is turned back so that a caption holding one
            // can equal the text in the layout table.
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
    // The ordinance value matters only to the two bulletin dumps; the statement's row carries 0 as
    // a filler.
    for (const Caso& c : {Caso{"ppReport1.txt", 0, false}, Caso{"ppReport3.txt", 2, false}, Caso{"ppReport2.txt", 0, true}}) {
        SCOPED_TRACE(c.arquivo);
        portaria(c.portaria);
        ImpressaoLayout dados;
        RelatoriosLayout r(dados);
        const QString dump = rpt::dumpText(gera(r, c.demonstrativo));
        QFile f(QDir(goldenDir()).absoluteFilePath(QString::fromLatin1(c.arquivo)));
        // Only the value 1 rewrites the files. In that mode nothing is compared, so a passing run
        // proves nothing until the diff has been read.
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
            // Fatal on purpose: after one inserted line all the following ones would differ. It
            // also ends the test, so the layouts later in the list are not compared in that run.
            ASSERT_EQ(a, b) << "first difference at line " << i + 1;
        }
    }
}

TEST_F(LayoutRelatorios, ChosenLayoutAndFiguresOnThePage) {
    ImpressaoLayout dados;
    RelatoriosLayout r(dados);
    // Comparing addresses proves which report was picked, since preparaBoletim returns a reference
    // to a member of r. The fixture's parameter is left untouched here, so the full layout is the
    // starting choice.
    EXPECT_EQ(&r.preparaBoletim(entrada()), &r.ppReport1);
    // In the dump a text stands in quotes with the name of its source in brackets. The totals are
    // those of the this-state lines only: 10 + 4 = 14 head, 25000 + 8000 = 33000 and 5400.5 + 1650
    // = 7050.5.
    const QString completo = rpt::dumpText(r.ppReport1.generate());
    // A 20, B 16, C 36, slaughtered 14 + 6, D 24, E 12; the previous bulletin's number.
    for (const char* t : {"\"20\" [A]", "\"16\" [B]", "\"36\" [C]", "\"20\" [ABATES]", "\"24\" [D]", "\"12\" [E]",
                          "\"001/2026\" [NUMERO_BOLETIM_ANTERIOR]", "\"MORTE NO CURRAL\"", "\"14\" [TOTAL_QUANTIDADE]",
                          "\"33.000,00\" [TOTAL_VALOR_TOTAL]", "\"7.050,50\" [TOTAL_PESO]"})
        EXPECT_TRUE(completo.contains(QString::fromUtf8(t))) << t;
    portaria(2);
    // The same r is used again after the parameter changed, so the choice has to be made anew at
    // every preparation and not remembered.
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
    // The year follows a hyphen here, not the slash of the printed number, because a slash would
    // split the file name.
    EXPECT_EQ(boletim.title, QStringLiteral("Boletim 002-2026 BOVINOS pr\u00f3prio empresa 01 - layout"));
    EXPECT_EQ(demonstrativo.title, QStringLiteral("Demonstrativo ICMS 002-2026 BOVINOS pr\u00f3prio empresa 01 - layout"));
    // The title has to pass through unchanged apart from the added extension; fileName drops the
    // folder, which depends on the machine.
    EXPECT_EQ(QFileInfo(printout::sugestaoArquivo(boletim.title)).fileName(),
              QStringLiteral("Boletim 002-2026 BOVINOS pr\u00f3prio empresa 01 - layout.pdf"));
}

// The boxes show the printed bulletin's own kind, whatever the list's choice.
TEST_F(LayoutRelatorios, KindOfSlaughterBoxes) {
    struct Caso {
        // An SQL literal with its own quotes, so that NULL can be put in as well; a bulletin
        // without a kind prints as an own slaughter.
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
            // The boxes have different names in the two layouts: 1 and 2 in the full one, 3 and 4
            // in the ordinance one.
            const QString a = p ? QStringLiteral("myCheckBox3") : QStringLiteral("myCheckBox1");
            const QString b = p ? QStringLiteral("myCheckBox4") : QStringLiteral("myCheckBox2");
            // Both boxes are checked each time, the ticked one for "x" and the other for "-", so a
            // layout that ticks both fails too.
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
    // Each row pairs the settings that produce a layout with the tables that layout is drawn from:
    // the header band and the page with its margins.
    const Caso casos[] = {{0, false, &tb::completo::cabecalho, &tb::completo::pagina},
                          {2, false, &tb::portaria::cabecalho, &tb::portaria::pagina},
                          {0, true, &tb::demonstrativo::cabecalho, &tb::demonstrativo::pagina}};
    for (const Caso& c : casos) {
        portaria(c.portaria);
        ImpressaoLayout dados;
        RelatoriosLayout r(dados);
        const auto ws = palavras(gera(r, c.demonstrativo));
        int conferidos = 0;
        // Only left-aligned captions are compared: their first word begins at the element's left
        // edge, while a centred or right-aligned one starts where its width puts it.
        for (const tb::Elemento& e : c.banda->elementos) {
            if (e.tipo != tb::Tipo::Rotulo || e.alinha != tb::Alinha::Esquerda)
                continue;
            // pdftotext reports single words, so a caption is looked for by its first one; blank
            // captions are passed over.
            const QString primeira = QString::fromUtf8(e.conteudo).split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0);
            if (primeira.isEmpty())
                continue;
            // Positions in the table count from the margins, those in the PDF from the corner of
            // the sheet.
            const double x = c.pagina->margemEsq + e.left, y = c.pagina->margemSup + e.top;
            bool achou = false;
            double melhor = 1e9;
            // The same word can occur several times on the page, so one occurrence in the right
            // place is enough. The distance is the larger of the two offsets: 0.1 mm across and
            // 0.25 mm down count as 0.25 and pass. melhor serves the message only and stays at 1e9
            // when the word is not on the page.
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
        // Keeps the test from passing on nothing, should the filters above leave hardly any
        // caption to compare.
        EXPECT_GT(conferidos, 10);
    }
}

TEST_F(LayoutRelatorios, LinesBeyondTheAreaAreAllPrinted) {
    // Forty lines of one head each, on top of the fixture's 10 + 4, make the total of 54 looked
    // for below. The temporary Latin-1 text lives until the call ends, long enough because linha
    // copies it.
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
                    // Species 39 is the last of the added lines; its top and page are what the
                    // total is measured against.
                    if (t->text == QLatin1String("ESPECIE 39")) {
                        ultimaLinha = t->box.top;
                        paginaLinha = page.number;
                    }
                    // The other-state block has a total from the same source, so the value 54 is
                    // needed to pick the right one.
                    if (t->text == QLatin1String("54") && t->source == QLatin1String("TOTAL_QUANTIDADE")) {
                        soma = t->box.top;
                        paginaSoma = page.number;
                    }
                }
        // Page 0 means that the total was never found, in which case the comparison below would
        // say nothing.
        ASSERT_GT(paginaSoma, 0) << p;
        // On one page the total has to start more than 2 mm below the top of the last line; on a
        // later page its height does not matter.
        EXPECT_TRUE(paginaSoma > paginaLinha || soma > ultimaLinha + 2.0) << p;
    }
}

// Where a rule, a frame's edge or a check box's edge runs through the body of
// a printed text (from just above its capitals to its baseline, across its
// ink): one message per crossing on the page.
std::vector<std::string> cruzamentos(const rpt::Page& page) {
    // A drawn stroke in millimetres, with x1 <= x2 and y1 <= y2, which the overlap tests below
    // rely on; meia is half the pen's width.
    struct Traco {
        double x1, y1, x2, y2, meia;
    };
    std::vector<Traco> tracos;
    constexpr double pt = 25.4 / 72;
    // Breaks a box into its four edges, so text inside a frame is fine and only text across an
    // edge counts.
    auto caixa = [&](const rpt::RectMM& b, double caneta) {
        tracos.push_back({b.left, b.top, b.right(), b.top, caneta / 2});
        tracos.push_back({b.left, b.bottom(), b.right(), b.bottom(), caneta / 2});
        tracos.push_back({b.left, b.top, b.left, b.bottom(), caneta / 2});
        tracos.push_back({b.right(), b.top, b.right(), b.bottom(), caneta / 2});
    };
    // Line ends are sorted because a line may be drawn from right to left or upwards. A shape with
    // no pen draws no edge and is left out.
    for (const auto& prim : page.items) {
        if (const auto* l = std::get_if<rpt::LineItem>(&prim))
            tracos.push_back({std::min(l->x1, l->x2), std::min(l->y1, l->y2), std::max(l->x1, l->x2),
                              std::max(l->y1, l->y2), l->widthPt * pt / 2});
        else if (const auto* sh = std::get_if<rpt::ShapeItem>(&prim); sh && sh->penPt > 0)
            caixa(sh->box, sh->penPt * pt);
        else if (const auto* c = std::get_if<rpt::CheckBoxItem>(&prim))
            caixa(c->box, c->penPt * pt);
    }
    std::vector<std::string> out;
    for (const auto& prim : page.items) {
        const auto* t = std::get_if<rpt::TextItem>(&prim);
        if (!t || t->text.trimmed().isEmpty())
            continue;
        // Ink from the first to the last visible character.
        const QString texto = t->text;
        // ini counts the leading blanks by the length lost when they are removed. For "  12 " it
        // is 2 and fim is "  12", so the ink runs from the width of two blanks to the width of "
        // 12", and a rule that passes over padding is no crossing.
        const int ini = int(texto.size() - QString(texto).remove(QRegularExpression(QStringLiteral("^\\s+"))).size());
        const QString fim = QString(texto).remove(QRegularExpression(QStringLiteral("\\s+$")));
        const double x0 = rpt::TextMetrics::originX(*t);
        const double x1 = x0 + rpt::TextMetrics::width(t->font, texto.left(ini)),
                     x2 = x0 + rpt::TextMetrics::width(t->font, fim);
        // The body starts 0.4 mm below the top of the box and ends at the baseline, so an
        // underline just below the baseline does not count.
        const double y1 = t->box.top + 0.4, y2 = t->box.top + rpt::TextMetrics::ascent(t->font);
        for (const Traco& r : tracos) {
            // A level stroke is widened by half its pen up and down, an upright one left and
            // right. With a body from 9.5 to 12, a rule at 11.95 with half width 0.1 crosses it,
            // while one at 12.2 reaches up only to 12.1 and is clear. The comparisons are strict,
            // so touching is allowed.
            const bool cruza = r.y1 == r.y2 ? (r.x1 < x2 && r.x2 > x1 && r.y1 + r.meia > y1 && r.y1 - r.meia < y2)
                                            : (r.x1 + r.meia > x1 && r.x1 - r.meia < x2 && r.y1 < y2 && r.y2 > y1);
            if (cruza)
                out.push_back(QStringLiteral("page %1: %2 (%3,%4)-(%5,%6) through \"%7\" [%8] at %9,%10")
                                  .arg(page.number)
                                  .arg(QLatin1String(r.y1 == r.y2 ? "rule" : "upright"))
                                  .arg(r.x1, 0, 'f', 2).arg(r.y1, 0, 'f', 2).arg(r.x2, 0, 'f', 2).arg(r.y2, 0, 'f', 2)
                                  .arg(t->text, t->source)
                                  .arg(t->box.left, 0, 'f', 2).arg(t->box.top, 0, 'f', 2)
                                  .toStdString());
        }
    }
    return out;
}

// Many lines in every block, a two-line observation: every text of every
// layout (lines, headings, captions, figures) prints clear of the rules,
// frames and boxes, and each block's closing rule and totals frame move down
// below its last line.
TEST_F(LayoutRelatorios, TextsPrintClearOfRulesAndFrames) {
    // With the fixture's lines the totals become 14 + 28 = 42 head for this state and 6 + 34 = 40
    // for the others. The two have to differ, since the totals are told apart by their value
    // further down.
    for (int i = 0; i < 28; ++i)
        linha(100 + i, "DE", QStringLiteral("ESPECIE %1").arg(i, 2, 10, QLatin1Char('0')).toLatin1().constData(), 1,
              10, 10, 1, 1);
    for (int i = 0; i < 34; ++i)
        linha(200 + i, "FE", QStringLiteral("OUTRA %1").arg(i, 2, 10, QLatin1Char('0')).toLatin1().constData(), 1, 10,
              10, 1, 1);
    exec(QStringLiteral("UPDATE ZUVRA_PEC.BOLETIM_ABATE SET OBSERVACAO = 'Abate acompanhado pelo SIF. Lote com "
                        "animais de duas propriedades vizinhas, pesagem conferida na balança da plataforma, "
                        "sem ocorrências sanitárias; documentos arquivados.' WHERE ID_BOLETIM_ABATE = 7"));
    struct Caso {
        const char* nome;
        int portaria;
        bool demonstrativo;
    };
    for (const Caso& c : {Caso{"full layout", 0, false}, Caso{"ordinance layout", 2, false},
                          Caso{"statement", 0, true}}) {
        SCOPED_TRACE(c.nome);
        portaria(c.portaria);
        ImpressaoLayout dados;
        RelatoriosLayout r(dados);
        const rpt::Document doc = gera(r, c.demonstrativo);
        guarda(doc);
        int linhas = 0, observacao = 0;
        for (const auto& page : doc.pages) {
            // Each crossing is a failure of its own and does not stop the test, so one run lists
            // them all.
            for (const std::string& m : cruzamentos(page))
                ADD_FAILURE() << m;
            // Both maps are keyed by the prefix of the block's species names and start anew on
            // each page, since heights on different pages cannot be compared.
            std::map<QString, double> ultima, soma;
            for (const auto& prim : page.items)
                if (const auto* t = std::get_if<rpt::TextItem>(&prim)) {
                    for (const char* bloco : {"ESPECIE ", "OUTRA "})
                        if (t->text.startsWith(QLatin1String(bloco))) {
                            // Keeps the lowest bottom edge of the block; a missing entry starts at
                            // 0, above any line.
                            ultima[QLatin1String(bloco)] = std::max(ultima[QLatin1String(bloco)], t->box.bottom());
                            ++linhas;
                        }
                    if (t->source == QLatin1String("TOTAL_QUANTIDADE") && t->text == QLatin1String("42"))
                        soma[QStringLiteral("ESPECIE ")] = t->box.top;
                    if (t->source == QLatin1String("TOTAL_QUANTIDADE") && t->text == QLatin1String("40"))
                        soma[QStringLiteral("OUTRA ")] = t->box.top;
                    observacao += t->source == QLatin1String("OBSERVACAO");
                }
            // A total on a page without lines of its block has nothing to run over and is skipped.
            for (const auto& [bloco, y] : soma)
                if (ultima.count(bloco))
                    EXPECT_GE(y, ultima[bloco]) << "totals over the lines, page " << page.number;
        }
        // The statement prints neither species lines nor the observation. In the bulletin layouts
        // 28 + 34 = 62 lines are due, none lost or printed twice, and the observation has to come
        // as at least two pieces, which proves that it wrapped.
        if (!c.demonstrativo) {
            EXPECT_EQ(linhas, 62);
            EXPECT_GE(observacao, 2);
        }
    }
}

// Figures at the largest values their columns hold print whole, in type no
// smaller than the legible minimum; only past that minimum do they leave
// their boxes.
TEST_F(LayoutRelatorios, FiguresAtTheirLargestPrintWhole) {
    // NUMBER(15,2) columns at 9.999.999.999.999,99; counts and invoice
    // numbers (NUMBER) at nine digits; one line a block, so the totals are
    // the same figures.
    const QString maior = QStringLiteral("9999999999999.99");
    // Without VACA GORDA each block keeps a single line, so its totals equal that line and stay
    // within the largest figure.
    exec(QStringLiteral("DELETE FROM ZUVRA_PEC.REL_BOLETIM_ABATE WHERE ID_REL_BOLETIM_ABATE = 2"));
    // maior is a text because a double pasted through arg would be cut to six significant digits.
    // One arg call fills every %1 in the statement.
    exec(QStringLiteral("UPDATE ZUVRA_PEC.REL_BOLETIM_ABATE SET QUANTIDADE = 999999999, VALOR_UNITARIO = %1, "
                        "VALOR_TOTAL = %1, PESO = %1, VALOR_CREDITO = %1")
             .arg(maior));
    exec(QStringLiteral("DELETE FROM ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS WHERE ID_REL_DEMONSTRATIVO_ICMS = 2"));
    exec(QStringLiteral("UPDATE ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS SET BASE_CALCULO = %1, ALIQUOTA_ICMS = 999.99, "
                        "ICMS_PAGO = %1, NUMERO_NFE = 999999999, VALOR_OPERACAO = %1, ICMS_INCIDENTE = %1, "
                        "CONTA_GRAFICA = %1")
             .arg(maior));
    // Feeds figure A through the preceding bulletin, here with ten digits.
    exec(QStringLiteral("UPDATE ZUVRA_PEC.BOLETIM_ABATE SET SALDO_PROXIMO_BOLETIM = 9999999999 WHERE ID_BOLETIM_ABATE = 6"));
    const QString valor = QStringLiteral("9.999.999.999.999,99");
    // Expected text by source name; sources not listed are ignored below. Counts take thousands
    // separators, while the invoice number and A print as bare digits.
    const std::map<QString, QString> esperado = {
        {QStringLiteral("QUANTIDADE"), QStringLiteral("999.999.999")},
        {QStringLiteral("TOTAL_QUANTIDADE"), QStringLiteral("999.999.999")},
        {QStringLiteral("VALOR_UNITARIO"), valor}, {QStringLiteral("VALOR_TOTAL"), valor},
        {QStringLiteral("PESO"), valor}, {QStringLiteral("VALOR_CREDITO"), valor},
        {QStringLiteral("TOTAL_VALOR_TOTAL"), valor}, {QStringLiteral("TOTAL_PESO"), valor},
        {QStringLiteral("TOTAL_VALOR_CREDITO"), valor}, {QStringLiteral("BASE_CALCULO"), valor},
        {QStringLiteral("ICMS_PAGO"), valor}, {QStringLiteral("VALOR_OPERACAO"), valor},
        {QStringLiteral("ICMS_INCIDENTE"), valor}, {QStringLiteral("CONTA_GRAFICA"), valor},
        {QStringLiteral("TOTAL_CONTA_GRAFICA"), valor}, {QStringLiteral("NUMERO_NFE"), QStringLiteral("999999999")},
        {QStringLiteral("A"), QStringLiteral("9999999999")},
    };
    struct Caso {
        const char* nome;
        int portaria;
        bool demonstrativo;
    };
    for (const Caso& c : {Caso{"full layout", 0, false}, Caso{"ordinance layout", 2, false},
                          Caso{"statement", 0, true}}) {
        SCOPED_TRACE(c.nome);
        portaria(c.portaria);
        ImpressaoLayout dados;
        RelatoriosLayout r(dados);
        const rpt::Document doc = gera(r, c.demonstrativo);
        int vistos = 0, encolhidos = 0;
        for (const auto& page : doc.pages)
            for (const auto& prim : page.items)
                if (const auto* t = std::get_if<rpt::TextItem>(&prim)) {
                    const auto it = esperado.find(t->source);
                    if (it == esperado.end())
                        continue;
                    ++vistos;
                    EXPECT_EQ(t->text, it->second) << qPrintable(t->source);
                    EXPECT_GE(t->font.pointSize, rpt::kMinFigurePoints) << qPrintable(t->source);
                    const double largura = rpt::TextMetrics::width(t->font, t->text);
                    // Above the minimum size the text could still shrink, so it has to fit its
                    // box, give or take 0.01 mm. At the minimum it may stick out, as a whole
                    // figure matters more than the box.
                    if (t->font.pointSize > rpt::kMinFigurePoints)
                        EXPECT_LE(largura, t->box.width + 0.01) << qPrintable(t->source) << " left its box";
                    // Counts the texts below 7 points: at least one is required, or the shrinking
                    // would not have been exercised at all.
                    encolhidos += t->font.pointSize < 7;
                }
        // The statement has seven of the listed sources: five amounts, the invoice number and the
        // credit total. A layout that lost its figures would otherwise pass unnoticed.
        EXPECT_GE(vistos, c.demonstrativo ? 7 : 9);
        EXPECT_GT(encolhidos, 0);
    }
}

// Rows of the statement run over pages: every page repeats the column
// headings, every page the rows break on carries the sum of the rows so far
// in "TOTAL OU TRANSPORTE", the next page brings it forward, and every row
// prints inside the frame. Sums computed from the fixture's rows.
TEST_F(LayoutRelatorios, LongStatementCarriesItsSubtotal) {
    exec(QStringLiteral("DELETE FROM ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS"));
    std::map<int, double> conta;  // by invoice number
    for (int i = 0; i < 40; ++i) {
        // Each row has its own amount, from 100.00 up to 629.23, so a lost, doubled or misplaced
        // row changes the sums. After two rows the subtotal is 213.57, after all forty 14584.60.
        const double v = 100 + i * 13.57;
        conta[6000 + i] = v;
        // Two document numbers a row, wrapped on two lines: the rows run over two pages.
        demonstrativo(10 + i, "MS", QStringLiteral("%1 %2").arg(70000000000LL + i).arg(80000000000LL + i).toLatin1().constData(),
                      1000, 12, 120, 6000 + i, 1000, v, v);
    }
    ImpressaoLayout dados;
    RelatoriosLayout r(dados);
    const rpt::Document doc = gera(r, true);
    guarda(doc);
    ASSERT_GE(doc.pageCount(), 2);
    const double margem = tb::demonstrativo::pagina.margemEsq;
    // Running sum of the credit over the pages already read. It is compared with the amount
    // brought forward before this page's rows are added, and with the amount carried or the total
    // after, so the order of those steps matters.
    double anteriores = 0;  // rows on the pages before
    int vistas = 0, paginasComLinhas = 0;
    for (const auto& page : doc.pages) {
        SCOPED_TRACE(page.number);
        double nestaPagina = 0, primeiraLinha = 1e9;
        int linhas = 0;
        QString cabecalho, transporte, aTransportar, total;
        double yTransporte = 0;
        for (const auto& prim : page.items)
            if (const auto* t = std::get_if<rpt::TextItem>(&prim)) {
                if (t->source == QLatin1String("NUMERO_NFE")) {
                    // The printed invoice number leads back to the row's amount; at throws on a
                    // number the test did not insert.
                    nestaPagina += conta.at(t->text.toInt());
                    primeiraLinha = std::min(primeiraLinha, t->box.top);
                    ++linhas;
                    // Inside the frame: its sides run beside the row.
                    bool dentro = false;
                    // The frame's left side lies 5.8 mm inside the margin. It may be drawn as an
                    // upright line or as a box, and either has to span the row's full height.
                    for (const auto& q : page.items) {
                        if (const auto* l = std::get_if<rpt::LineItem>(&q))
                            dentro = dentro || (std::abs(l->x1 - (margem + 5.8)) < 0.01 && l->x1 == l->x2 &&
                                                std::min(l->y1, l->y2) <= t->box.top && std::max(l->y1, l->y2) >= t->box.bottom());
                        if (const auto* sh = std::get_if<rpt::ShapeItem>(&q))
                            dentro = dentro || (std::abs(sh->box.left - (margem + 5.8)) < 0.01 &&
                                                sh->box.top < t->box.top && sh->box.bottom() > t->box.bottom());
                    }
                    EXPECT_TRUE(dentro) << "row " << t->text.toStdString() << " outside the frame";
                }
                if (t->text == QLatin1String("ICMS PAGO - R$"))
                    cabecalho = t->text;
                // The amount brought forward and the one to carry share a source name, so height
                // tells them apart: above 60 mm it is the one at the head of the page, below that
                // the one at the foot.
                if (t->source == QLatin1String("TRANSPORTE_CONTA_GRAFICA")) {
                    if (t->box.top < 60)
                        transporte = t->text, yTransporte = t->box.top;
                    else
                        aTransportar = t->text;
                }
                if (t->source == QLatin1String("TOTAL_CONTA_GRAFICA"))
                    total = t->text;
            }
        if (linhas == 0)
            continue;  // the summary's page
        vistas += linhas;
        paginasComLinhas += 1;
        EXPECT_FALSE(cabecalho.isEmpty()) << "no column headings";
        for (const std::string& m : cruzamentos(page))
            ADD_FAILURE() << m;
        // The first page has nothing before it and must not print an amount brought forward; on
        // later pages it has to stand above the first row.
        if (anteriores > 0) {
            EXPECT_EQ(transporte, fmt::formatFloat(QStringLiteral("#,0.00;-#,0.00"), anteriores));
            EXPECT_LT(yTransporte, primeiraLinha);
        } else {
            EXPECT_TRUE(transporte.isEmpty());
        }
        anteriores += nestaPagina;
        // While rows are still to come the page ends with the amount to carry; the page that holds
        // the fortieth ends with the total.
        if (vistas < 40)
            EXPECT_EQ(aTransportar, fmt::formatFloat(QStringLiteral("#,0.00;-#,0.00"), anteriores));
        else
            EXPECT_EQ(total, fmt::formatFloat(QStringLiteral("#,0.00;-#,0.00"), anteriores));
    }
    EXPECT_EQ(vistas, 40);
    EXPECT_GE(paginasComLinhas, 2);
}

// 120 other-state lines on the ordinance layout: block III starts on the
// first page with lines under its headings, every page it continues on
// repeats its headings and brings the sums of the lines before forward, every
// page it breaks on carries them, and the totals close the last page.
TEST_F(LayoutRelatorios, LongOtherStateBlockCarriesItsSubtotals) {
    // Heads by species serve both to recognise a line of the block and to add it up. The
    // this-state species are absent, so their lines are not counted.
    std::map<QString, int> cabecas{{QStringLiteral("NOVILHO PRECOCE"), 6}};  // by species, the fixture's line first
    for (int i = 0; i < 120; ++i) {
        const QString especie = QStringLiteral("OUTRA %1").arg(i, 3, 10, QLatin1Char('0'));
        // Quantities run from 1 to 7 and start again, so subtotals differ with the place of the
        // page break. The 120 lines hold 477 head, 483 with the fixture's 6.
        cabecas[especie] = 1 + i % 7;
        linha(300 + i, "FE", especie.toLatin1().constData(), 1 + i % 7, 10, 10 * (1 + i % 7), 1, 1);
    }
    portaria(2);
    ImpressaoLayout dados;
    RelatoriosLayout r(dados);
    const rpt::Document doc = gera(r, false);
    guarda(doc);
    ASSERT_GE(doc.pageCount(), 2);
    const double margem = tb::portaria::pagina.margemEsq;
    int anteriores = 0, vistas = 0;
    for (const auto& page : doc.pages) {
        SCOPED_TRACE(page.number);
        int nestaPagina = 0, linhas = 0;
        double primeiraLinha = 1e9, cabecalho = 1e9, transporteY = 0;
        QString transporte, aTransportar, total;
        for (const auto& prim : page.items)
            if (const auto* t = std::get_if<rpt::TextItem>(&prim)) {
                // A line is recognised by its whole species name, three digits with leading zeros,
                // so one name cannot stand for another.
                if (cabecas.count(t->text)) {
                    nestaPagina += cabecas.at(t->text);
                    primeiraLinha = std::min(primeiraLinha, t->box.top);
                    ++linhas;
                    bool dentro = false;
                    // The block's left side lies 14.6 mm inside the margin; 0.01 mm of slack lets
                    // a side end exactly at the row's edge.
                    for (const auto& q : page.items)
                        if (const auto* l = std::get_if<rpt::LineItem>(&q))
                            dentro = dentro || (std::abs(l->x1 - (margem + 14.6)) < 0.01 && l->x1 == l->x2 &&
                                                std::min(l->y1, l->y2) <= t->box.top + 0.01 &&
                                                std::max(l->y1, l->y2) >= t->box.bottom() - 0.01);
                    EXPECT_TRUE(dentro) << "line " << t->text.toStdString() << " outside its block";
                }
                // The highest of these captions on the page is kept; 1e9 means that the page has
                // none.
                if (t->text == QLatin1String("Valor Total"))
                    cabecalho = std::min(cabecalho, t->box.top);
                // This depends on the order in which items come. Until a line has been read
                // primeiraLinha is 1e9, so the first such figure met ahead of the lines is the sum
                // brought forward, and one below them is the sum to carry.
                if (t->source == QLatin1String("TRANSPORTE_QUANTIDADE")) {
                    if (transporte.isEmpty() && t->box.top < primeiraLinha)
                        transporte = t->text, transporteY = t->box.top;
                    else
                        aTransportar = t->text;
                }
                // Being below the headings of block III keeps out the this-state total, which
                // comes from the same source.
                if (t->source == QLatin1String("TOTAL_QUANTIDADE") && t->box.top > cabecalho)
                    total = t->text;
            }
        for (const std::string& m : cruzamentos(page))
            ADD_FAILURE() << m;
        // Headings left alone at the foot of a page, with their first line on the next, would be
        // caught here.
        if (linhas == 0) {
            EXPECT_EQ(cabecalho, 1e9) << "headings of block III without lines";
            continue;
        }
        vistas += linhas;
        EXPECT_LT(cabecalho, primeiraLinha) << "no headings above the lines";
        if (anteriores > 0) {
            EXPECT_EQ(transporte, QString::number(anteriores));
            EXPECT_LT(transporteY, primeiraLinha);
        }
        anteriores += nestaPagina;
        // 121 is the 120 added lines plus NOVILHO PRECOCE; until all have been seen each page has
        // to carry its sum on.
        if (vistas < 121)
            EXPECT_EQ(aTransportar, QString::number(anteriores));
        else
            EXPECT_EQ(total, QString::number(anteriores));
    }
    EXPECT_EQ(vistas, 121);
    // Block III starts on the first page.
    bool primeira = false;
    // Asks for one of the added lines, since a heading alone would not show that the block really
    // starts here.
    for (const auto& prim : doc.pages[0].items)
        if (const auto* t = std::get_if<rpt::TextItem>(&prim))
            primeira = primeira || t->text.startsWith(QLatin1String("OUTRA "));
    EXPECT_TRUE(primeira);
}

// The copy designations run along the picture whole: no ink at its ends
// (a designation cut by the picture's edge would reach them).
TEST(LayoutImagens, CopyDesignationsReadWhole) {
    bt::app();
    const QImage vias = imagemLayout(QStringLiteral("vias"));
    ASSERT_FALSE(vias.isNull());
    // The strip checked at each end is a sixtieth of the height: 20 rows for a picture 1200 high.
    // The text runs along the height, so only the top and bottom rows are looked at.
    const int margem = vias.height() / 60;
    int tinta = 0;
    for (int y = 0; y < vias.height(); ++y)
        for (int x = 0; x < vias.width(); ++x) {
            // Near-white counts as paper, so the faint edge of smoothed letters is not taken for
            // ink.
            const bool branco = vias.pixelColor(x, y).lightness() > 240;
            if (!branco && (y < margem || y >= vias.height() - margem))
                FAIL() << "ink at the picture's end, row " << y;
            tinta += !branco;
        }
    // A blank picture would pass the check of the ends; this asks for real text.
    EXPECT_GT(tinta, 1000);
}

TEST_F(LayoutRelatorios, StatementWrapsLongDocumentNumbersAndMasksTheCnpj) {
    // Three numbers of twenty digits, parted by blanks where the text can break, go to the GO row,
    // the one with invoice 5002.
    exec(QStringLiteral("UPDATE ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS SET DOCUMENTO_ICMS = "
                        "'12345678901234567890 22345678901234567890 32345678901234567890' WHERE ID_REL_DEMONSTRATIVO_ICMS = 2"));
    // Fourteen bare digits are stored, so the dots, slash and hyphen expected at the end can only
    // come from printing.
    exec(QStringLiteral("UPDATE ZUVRA_FIS.EMPRESA SET CGC = '12345678000195' WHERE CODIGO_EMPRESA = 1"));
    ImpressaoLayout dados;
    RelatoriosLayout r(dados);
    const rpt::Document doc = gera(r, true);
    // Only the first page is searched below, so the statement has to fit on it.
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_TRUE(doc.landscape);
    double topoDoc = 1e9, fimDoc = 0, topoSeguinte = 0;
    int pedacos = 0;
    QString cnpj;
    for (const auto& prim : doc.pages[0].items)
        if (const auto* t = std::get_if<rpt::TextItem>(&prim)) {
            // Leaving out the MS row's document makes the remaining pieces those of the wrapped
            // number, whose outer top and bottom are kept.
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
    // Despite its name, topoSeguinte is the top of invoice 5002 in the same row: the short cells
    // line up with the first of the wrapped lines.
    EXPECT_NEAR(topoSeguinte, topoDoc, 0.01);
    double topoMS = 0;
    for (const auto& prim : doc.pages[0].items)
        if (const auto* t = std::get_if<rpt::TextItem>(&prim))
            if (t->text == QLatin1String("101 a 103 e 107"))
                topoMS = t->box.top;
    // The MS row has to start below the last wrapped piece, so the row above grew with its text.
    // If the MS text were not found, topoMS would stay at 0 and fail here.
    EXPECT_GE(topoMS, fimDoc - 0.01);
    EXPECT_EQ(cnpj, QStringLiteral("12.345.678/0001-95"));
}

}  // namespace
