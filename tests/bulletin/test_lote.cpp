// Printing a range of bulletins in one go: a batch is its printouts one by
// one, in order, page for page; its PDF names every bulletin and printout in
// its outline, read back from the file; a stopped batch shows and writes
// nothing; the list screen batches the rows it shows or the ones selected.

#include "BulletinFixture.h"
#include "DemoFixture.h"

#include "bulletin/U_ImprimeLote.h"
#include "bulletin/print/ImpressaoLote.h"
#include "bulletin/print/RelatoriosLayout.h"
#include "bulletin/print/U_ImprimeBoletim.h"
#include "bulletin/print/U_ImprimeDemonstrativo.h"
#include "framework/U_Preview.h"
#include "platform/charprint/Outputs.h"
#include "platform/files/AtomicFile.h"
#include "platform/report/PageViewer.h"
#include "platform/report/Render.h"

#include <QDir>
#include <QItemSelectionModel>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>

using namespace boletim::print;

namespace {

// The bulletins of a company, in the order a batch prints them, as the print
// tool loads them.
std::vector<BoletimDoLote> boletinsDaEmpresa(double empresa) {
    // The ORDER BY spells out the batch order independently of ordenaLote, so the tests can hold
    // the sort against it. TRUNC drops the time of day, so bulletins of one day are ranked by kind
    // first, and NVL ranks a bulletin without a kind as 'P'.
    db::Query q;
    q.setSql({QStringLiteral("SELECT ID_BOLETIM_ABATE FROM ZUVRA_PEC.BOLETIM_ABATE WHERE CODIGO_EMPRESA = :E"),
              QStringLiteral(" ORDER BY CODIGO_EMPRESA, TRUNC(DATA), NVL(TIPO_ABATE, 'P'), ID_GRUPO_ESPECIE, NUMERO")});
    q.paramByName(QStringLiteral("E")).setAsFloat(empresa);
    q.open();
    std::vector<BoletimDoLote> lote;
    for (q.first(); !q.eof(); q.next()) {
        BoletimDoLote b;
        // One load feeds both print routes: the formulario goes to the pre-printed forms, and the
        // keys copied from it into layout go to the report layouts. Taking the id and the grouping
        // from the loaded record keeps the two halves on the same bulletin.
        b.formulario = carregaEntrada(q.fieldByName(QStringLiteral("ID_BOLETIM_ABATE")).asFloat(), QVariant(empresa));
        b.layout.idBoletim = b.formulario.boletim.num(QStringLiteral("ID_BOLETIM_ABATE"));
        b.layout.codigoEmpresa = empresa;
        b.layout.agrupado = b.formulario.agrupado;
        lote.push_back(std::move(b));
    }
    return lote;
}

// The outline of a PDF as poppler reads it: "level|page|title" per entry.
QStringList outlineDe(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftohtml"), {QStringLiteral("-xml"), QStringLiteral("-stdout"), QStringLiteral("-i"),
                                          QStringLiteral("-q"), pdf});
    // Waits up to 60 seconds for the tool. If it does not start there is no output, the list comes
    // back empty, and the caller's comparison with the expected outline fails.
    p.waitForFinished(60000);
    const QString xml = QString::fromUtf8(p.readAllStandardOutput());
    QStringList out;
    // Starting at -1 makes the first opening tag level 0. For example, an outline holding item A
    // on page 1, with a nested outline holding item B on page 3, gives "0|1|A" and then "1|3|B".
    int nivel = -1;
    // The three alternatives are matched in document order, so the depth is already right when an
    // item is met. The title runs up to the next tag and is kept as it stands in the XML.
    static const QRegularExpression tag(QStringLiteral("<outline>|</outline>|<item page=\"(\\d+)\">([^<]*)</item>"));
    for (auto it = tag.globalMatch(xml); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0) == QLatin1String("<outline>"))
            ++nivel;
        else if (m.captured(0) == QLatin1String("</outline>"))
            --nivel;
        else
            out << QStringLiteral("%1|%2|%3").arg(nivel).arg(m.captured(1), m.captured(2));
    }
    return out;
}

// The outline a batch must carry, with pages from 1.
template <typename Lote, typename Paginas>
QStringList outlineEsperado(const Lote& l, Paginas paginas) {
    // Walks partes, boletins and nomes in step, since entry i of each belongs to printout i. If
    // bulletin A has printouts of 2 and 1 pages and B follows, the result is A at page 1, its
    // printouts at pages 1 and 3, then B at page 4. The page counter is a parameter because the
    // two document types count their pages differently.
    QStringList out;
    int pagina = 1;
    for (size_t i = 0; i < l.partes.size(); ++i) {
        // A bulletin gets its heading only where its name differs from the one before, so two
        // printouts share one heading. The test for i == 0 has to come first, because i - 1 would
        // wrap around on an unsigned index.
        if (i == 0 || l.boletins[i] != l.boletins[i - 1])
            out << QStringLiteral("0|%1|%2").arg(pagina).arg(l.boletins[i]);
        out << QStringLiteral("1|%1|%2").arg(pagina).arg(l.nomes[i]);
        pagina += paginas(l.partes[i]);
    }
    return out;
}

bool temPoppler() { return !QStandardPaths::findExecutable(QStringLiteral("pdftohtml")).isEmpty(); }

// ---------------------------------------------------------------------------
// A demo month.

class LoteDoMes : public bt::DemoTest {
protected:
    // A whole month at 400 head a day gives company 1 the 40 or more bulletins that the ordering
    // test asks for.
    hostdb::DemoOptions opcoes() const override {
        hostdb::DemoOptions o;
        o.days = 31;
        o.endDate = QDate(2026, 1, 31);
        o.headPerDay = 400;
        return o;
    }
};

// Prints each bulletin singly, keeps the text dumps, then prints the same bulletins as a batch and
// compares part by part. This is done once for the report layouts and once for the pre-printed
// forms.
TEST_F(LoteDoMes, BatchIsItsPrintoutsOneByOneInOrder) {
    std::vector<BoletimDoLote> lote = boletinsDaEmpresa(1);
    ASSERT_GE(lote.size(), 40u);

    // Given in any order, the batch takes company, day, kind, group, number.
    std::vector<BoletimDoLote> embaralhado(lote.rbegin(), lote.rend());
    // The input is the exact reverse of the expected order, so a sort that did nothing would fail
    // at the first element.
    ordenaLote(embaralhado);
    for (size_t i = 0; i < lote.size(); ++i)
        ASSERT_EQ(embaralhado[i].layout.idBoletim, lote[i].layout.idBoletim) << i;

    // Report layouts: the single printouts first (they stage), then the batch.
    QStringList umAUm;
    {
        // The single printouts have their own ImpressoesLayout, which is gone at the end of this
        // block, so the batch starts with fresh report objects.
        ImpressoesLayout sozinhos;
        for (const BoletimDoLote& b : lote) {
            umAUm << rpt::dumpText(geraBoletim(sozinhos.relatorios, b.layout));
            umAUm << rpt::dumpText(geraDemonstrativo(sozinhos.relatorios, b.layout));
        }
    }
    ImpressoesLayout impressoes;
    // The sorted copy is passed here while umAUm was filled from lote. The comparison by index
    // holds because the two orders were just shown to be equal.
    const auto layout = geraLoteLayout(impressoes.relatorios, embaralhado, ImpressosLote::Ambos);
    ASSERT_TRUE(layout);
    // With both printouts asked for, bulletin i owns parts 2i and 2i + 1: the bulletin first, then
    // its statement. The single run filled umAUm in the same pattern.
    ASSERT_EQ(layout->partes.size(), 2 * lote.size());
    for (size_t i = 0; i < layout->partes.size(); ++i)
        EXPECT_EQ(rpt::dumpText(layout->partes[i]), umAUm[qsizetype(i)]) << layout->nomes[i].toStdString();
    const rpt::Document junto = junta(*layout, QStringLiteral("mês"));
    int paginas = 0;
    for (const rpt::Document& d : layout->partes)
        paginas += d.pageCount();
    // Joining neither adds separator pages nor drops any: the joined document has exactly the sum
    // of its parts' pages.
    EXPECT_EQ(junto.pageCount(), paginas);
    EXPECT_EQ(layout->nomes[0], nomeDoBoletim(lote[0].formulario.boletim) + QStringLiteral(" - Boletim"));
    EXPECT_EQ(layout->nomes[1], nomeDoBoletim(lote[0].formulario.boletim) + QStringLiteral(" - Demonstrativo"));

    // Pre-printed forms, one state carried from printout to printout in both
    // runs; the raw job is the single jobs one after another.
    QStringList formUmAUm;
    QByteArray jobs;
    {
        // This run gets its own printouts and its own EstadoFormulario. The batch below starts
        // with new ones too, so both runs carry the state forward from the same starting point.
        ImpressaoBoletim boletim;
        ImpressaoDemonstrativo demonstrativo;
        EstadoFormulario estado;
        charprint::Document d;
        // With onFechar set, the finished document is handed to the test. Both hooks write to the
        // same d, so each result has to be dumped and added to the jobs before the next Imprime
        // replaces it.
        boletim.RDprint1.onFechar = [&](const charprint::Document& x) { d = x; };
        demonstrativo.RDprint2.onFechar = [&](const charprint::Document& x) { d = x; };
        for (const BoletimDoLote& b : lote) {
            ASSERT_TRUE(boletim.Imprime(b.formulario, estado));
            formUmAUm << charprint::dump(d);
            jobs += charprint::escp(d);
            ASSERT_TRUE(demonstrativo.Imprime(b.formulario, estado));
            formUmAUm << charprint::dump(d);
            jobs += charprint::escp(d);
        }
    }
    ImpressaoBoletim boletim;
    ImpressaoDemonstrativo demonstrativo;
    EstadoFormulario estado;
    // The bulletins go in already sorted, and the state is handed over by reference together with
    // both printouts, as one run over the whole batch.
    const auto forms = geraLoteFormulario(boletim, demonstrativo, estado, lote, ImpressosLote::Ambos);
    ASSERT_TRUE(forms);
    ASSERT_EQ(forms->partes.size(), 2 * lote.size());
    for (size_t i = 0; i < forms->partes.size(); ++i)
        EXPECT_EQ(charprint::dump(forms->partes[i]), formUmAUm[qsizetype(i)]) << forms->nomes[i].toStdString();
    // Byte equality also covers what lies between jobs: the batch may add no header, reset or form
    // feed of its own.
    EXPECT_EQ(escpLote(*forms), jobs);
    // The dump: each printout under its header line.
    const QString dump = dumpLote(*forms);
    EXPECT_TRUE(dump.startsWith(QStringLiteral("=== ") + forms->nomes[0] + QLatin1Char('\n') + formUmAUm[0]));
    // The first header stands at the start of the text with no line break before it, so a dump of
    // N printouts holds N - 1 matches, and one is added.
    EXPECT_EQ(dump.count(QStringLiteral("\n=== ")) + 1, qsizetype(forms->partes.size()));
    // The printouts' own preview is back once the batch is done.
    EXPECT_FALSE(boletim.RDprint1.onFechar);
}

// Writes both kinds of batch to real files and compares the outline that an outside reader finds
// there with one computed from the parts.
TEST_F(LoteDoMes, PdfOutlineNamesEveryBulletinAndPrintout) {
    if (!temPoppler())
        GTEST_SKIP() << "pdftohtml (poppler-utils) is not installed";
    std::vector<BoletimDoLote> lote = boletinsDaEmpresa(2);
    // Keeps the first five in batch order, which is enough for several headings and keeps the
    // files small.
    lote.resize(5);
    QTemporaryDir pasta;

    ImpressoesLayout impressoes;
    const auto layout = geraLoteLayout(impressoes.relatorios, lote, ImpressosLote::Ambos);
    ASSERT_TRUE(layout);
    const QString pdf = pasta.filePath(QStringLiteral("layout.pdf"));
    rpt::writePdf(junta(*layout, QStringLiteral("Boletins")), pdf);
    // The expected pages come from the page counts of the separate parts and not from the joined
    // document's own outline, so a wrong offset made while joining shows up.
    const QStringList esperado = outlineEsperado(*layout, [](const rpt::Document& d) { return d.pageCount(); });
    EXPECT_EQ(outlineDe(pdf), esperado);
    // The comparison above takes its names from the batch itself. These two literal titles pin the
    // wording and the first page, which a shared mistake in the names would otherwise hide.
    EXPECT_TRUE(esperado.contains(QStringLiteral("0|1|001/2026 BOVINOS Próprio")));
    EXPECT_TRUE(esperado.contains(QStringLiteral("1|1|001/2026 BOVINOS Próprio - Boletim")));

    // The forms, bulletin only: one entry under each bulletin.
    ImpressaoBoletim boletim;
    ImpressaoDemonstrativo demonstrativo;
    EstadoFormulario estado;
    const auto forms = geraLoteFormulario(boletim, demonstrativo, estado, lote, ImpressosLote::Boletim);
    ASSERT_TRUE(forms);
    const QString pdfForm = pasta.filePath(QStringLiteral("formulario.pdf"));
    charprint::writePdf(junta(*forms, QStringLiteral("Boletins")), pdfForm);
    // A character document has one page per sheet, so sheets.size() takes the place of
    // pageCount().
    const QStringList esperadoForm =
        outlineEsperado(*forms, [](const charprint::Document& d) { return int(d.sheets.size()); });
    // Five bulletins with one printout each make ten entries: five headings and five printouts.
    EXPECT_EQ(esperadoForm.size(), 2 * qsizetype(lote.size()));
    EXPECT_EQ(outlineDe(pdfForm), esperadoForm);

    // An outline that names a page the file lacks, or skips a level, is refused.
    QFile f(pdfForm);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Each item is a title, a page and a level. Page 10000 is far past the end of this file, and
    // the second item starts at level 1 with no level 0 entry above it.
    EXPECT_THROW(files::outlineUpdate(bytes, {{QStringLiteral("x"), 10000, 0}}), files::WriteError);
    EXPECT_THROW(files::outlineUpdate(bytes, {{QStringLiteral("x"), 0, 1}}), files::WriteError);
}

// Stops a batch at two moments, while the printouts are generated and while the PDF is written,
// for both document types.
TEST_F(LoteDoMes, StoppedBatchGivesNothingAndLeavesNoFile) {
    std::vector<BoletimDoLote> lote = boletinsDaEmpresa(1);
    lote.resize(4);
    std::vector<int> vistos;
    ImpressoesLayout impressoes;
    // The callback gets the bulletin's number from 1 and the number of bulletins, so the total is
    // 4 even though both printouts make 8 parts. Returning false at 3 ends the run: 4 is not
    // reported, and the two bulletins already done are not returned.
    const auto parado = geraLoteLayout(impressoes.relatorios, lote, ImpressosLote::Ambos, [&](int n, int total) {
        vistos.push_back(n);
        EXPECT_EQ(total, 4);
        return n < 3;
    });
    EXPECT_FALSE(parado);
    EXPECT_EQ(vistos, (std::vector<int>{1, 2, 3}));

    // Stopped while the PDF is written: the previous file stays, and no
    // temporary is left beside it.
    const auto layout = geraLoteLayout(impressoes.relatorios, lote, ImpressosLote::Ambos);
    ASSERT_TRUE(layout);
    ImpressaoBoletim boletim;
    ImpressaoDemonstrativo demonstrativo;
    EstadoFormulario estado;
    const auto forms = geraLoteFormulario(boletim, demonstrativo, estado, lote, ImpressosLote::Ambos);
    ASSERT_TRUE(forms);
    QTemporaryDir pasta;
    const QString alvo = pasta.filePath(QStringLiteral("lote.pdf"));
    // Lets the first step pass and stops once two are done, so the writer has already started its
    // work when it is told to stop.
    const auto paraNaSegunda = [](int feitas, int) { return feitas < 2; };
    rpt::writePdf(junta(*layout, QStringLiteral("x")), alvo, paraNaSegunda);
    charprint::writePdf(junta(*forms, QStringLiteral("x")), alvo, paraNaSegunda);
    // No file existed before these two writes, so the folder has to be empty still. Hidden files
    // are listed too, because a temporary may have a name starting with a dot.
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
    files::writeFile(alvo, "anterior");
    rpt::writePdf(junta(*layout, QStringLiteral("x")), alvo, paraNaSegunda);
    charprint::writePdf(junta(*forms, QStringLiteral("x")), alvo, paraNaSegunda);
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("lote.pdf")});
    // Finding lote.pdf in the folder is not enough, since a partly written file would have the
    // same name. The old content has to be intact.
    EXPECT_EQ(files::readFile(alvo), QByteArray("anterior"));
}

// ---------------------------------------------------------------------------
// The list screen.

class LoteTela : public bt::BulletinTest {
protected:
    // The three days end on 6 March 2024, which matches the range of 4 to 6 March that
    // listaDosDias filters by.
    hostdb::DemoOptions opcoesBanco() const override {
        hostdb::DemoOptions o;
        o.days = 3;
        o.endDate = QDate(2024, 3, 6);
        return o;
    }
    // The list of company 1 over the demo's days, every kind.
    TF_BoletimAbate* listaDosDias() {
        TF_BoletimAbate* t = abreLista();
        // The dates and the kind have to be set before the click on B_Localiza, which runs the
        // search with them.
        t->AdrockDateTimeEdit1->setDate(QDate(2024, 3, 4));
        t->AdrockDateTimeEdit2->setDate(QDate(2024, 3, 6));
        t->RadioGroup1->setItemIndex(2);
        t->B_Localiza->click();
        return t;
    }
    // "&Imprime", the choice given in the batch dialog; returns the bookmark
    // names of the preview's document (empty when none opened).
    QStringList imprime(TF_BoletimAbate* t, const std::function<void(TF_ImprimeLote*)>& escolhe) {
        // The names are read as soon as the click on B_Print returns, so the dialog and the
        // preview must both open and close within it. The preview's handler is armed before
        // escolhe presses a button, or the preview could open with nobody to close it. The shared
        // pointers keep the list and the inner timer reachable from both handlers.
        auto nomes = std::make_shared<QStringList>();
        auto preview = std::make_shared<QPointer<QTimer>>();
        auto dialogo = bt::quandoAbrir<TF_ImprimeLote>([&, nomes, preview](TF_ImprimeLote* d) {
            *preview = bt::quandoAbrir<TF_Preview>([nomes](TF_Preview* p) {
                // Level 0 holds the bulletins' headings; only the printouts at level 1 are
                // collected, in page order.
                for (const files::OutlineItem& o : p->ppViewer1->document().outline)
                    if (o.level == 1)
                        *nomes << o.title;
                p->B_Sair->click();
            });
            escolhe(d);
        });
        t->B_Print->click();
        // Gives up whichever handlers did not fire, so that none is left to catch a window opened
        // later in the test.
        bt::desiste(dialogo);
        bt::desiste(*preview);
        return *nomes;
    }
};

TEST_F(LoteTela, PrintAsksAndBatchesTheListOrTheSelectedRows) {
    TF_BoletimAbate* t = listaDosDias();
    const int linhas = t->MainTable.recordCount();
    ASSERT_GE(linhas, 4);

    // Every row of the list, both printouts, in order.
    const QStringList todos = imprime(t, [&](TF_ImprimeLote* d) {
        // Nothing has been selected in the grid yet, so the dialog starts on the whole list, with
        // the row count in its text.
        EXPECT_TRUE(d->RB_Todos->isChecked());
        EXPECT_EQ(d->RB_Todos->text(), QStringLiteral("Todos os %1 boletins da lista").arg(linhas));
        d->B_Imprimir->click();
    });
    ASSERT_EQ(todos.size(), 2 * linhas);
    EXPECT_TRUE(todos[0].endsWith(QStringLiteral(" - Boletim")));
    EXPECT_TRUE(todos[1].endsWith(QStringLiteral(" - Demonstrativo")));

    // Two rows selected in the grid: the dialog offers them first; the
    // statement only. The current row stays where it was.
    QStringList esperado;
    for (int r : {4, 2}) {
        // Visiting record 4 and then record 2 leaves record 2 current, which is what the check
        // after printing relies on.
        t->MainTable.setRecNo(r);
        const QString nome = nomeDoBoletim(Registro::deDataset(t->MainTable)) + QStringLiteral(" - Demonstrativo");
        ASSERT_TRUE(todos.contains(nome));
        esperado << nome;
    }
    // The names were gathered as 4, 2, but the batch prints in its own order. Their positions in
    // the full printout give that order without repeating the sort rule here.
    std::sort(esperado.begin(), esperado.end(),
              [&](const QString& a, const QString& b) { return todos.indexOf(a) < todos.indexOf(b); });
    // Moving the current record may leave events queued for the grid. They run now, before the
    // selection is made, so they cannot alter it.
    QApplication::processEvents();
    QItemSelectionModel* sel = t->DBGrid1->selectionModel();
    sel->clearSelection();
    // Grid rows count from 0 and records from 1, so rows 3 and 1 are records 4 and 2. Selecting
    // through the model without setting a current index leaves the current record alone.
    for (int r : {3, 1})
        sel->select(t->DBGrid1->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The record numbers come back in ascending order, whatever order the rows were picked in.
    EXPECT_EQ(t->LinhasSelecionadas(), (std::vector<int>{2, 4}));
    const QStringList dois = imprime(t, [](TF_ImprimeLote* d) {
        EXPECT_TRUE(d->RB_Selecionados->isChecked());
        EXPECT_EQ(d->RB_Selecionados->text(), QStringLiteral("Os 2 boletins selecionados"));
        d->RB_Demonstrativo->setChecked(true);
        d->B_Imprimir->click();
    });
    EXPECT_EQ(dois, esperado);
    EXPECT_EQ(t->MainTable.recNo(), 2);

    // "Cancelar" in the dialog prints nothing.
    bool previewAbriu = false;
    // Armed before the click, so that a preview opening by mistake is both noticed and closed.
    auto preview = bt::quandoAbrir<TF_Preview>([&](TF_Preview* p) {
        previewAbriu = true;
        p->B_Sair->click();
    });
    auto dialogo = bt::quandoAbrir<TF_ImprimeLote>([](TF_ImprimeLote* d) { d->B_Cancelar->click(); });
    t->B_Print->click();
    bt::desiste(dialogo);
    // A preview could also open slightly after the click has returned; the short wait gives it
    // time to be seen.
    QTest::qWait(50);
    bt::desiste(preview);
    EXPECT_FALSE(previewAbriu);
}

TEST_F(LoteTela, CancelInTheProgressDialogShowsNothing) {
    TF_BoletimAbate* t = listaDosDias();
    // The bulletins are gathered through the screen's own method, and ImprimeLote is then called
    // with them directly, so the choice dialog plays no part here.
    std::vector<BoletimDoLote> lote = t->BoletinsDoLote(EscopoLote::Todos);
    ASSERT_GE(lote.size(), 4u);
    QString rotulo;
    // The label is read before cancelling, while the dialog still shows the bulletin it was
    // working on.
    auto progresso = bt::quandoAbrir<QProgressDialog>([&](QProgressDialog* p) {
        rotulo = p->labelText();
        p->cancel();
    });
    bool previewAbriu = false;
    auto preview = bt::quandoAbrir<TF_Preview>([&](TF_Preview* p) {
        previewAbriu = true;
        p->B_Sair->click();
    });
    t->ImprimeLote(lote, ImpressosLote::Ambos);
    bt::desiste(progresso);
    bt::desiste(preview);
    EXPECT_FALSE(previewAbriu);
    EXPECT_TRUE(rotulo.startsWith(QStringLiteral("Boletim "))) << rotulo.toStdString();
    // The text has the form "Boletim n de total". Only its start and its total are checked,
    // because n depends on how far the batch had come when the dialog appeared.
    EXPECT_TRUE(rotulo.endsWith(QStringLiteral(" de %1").arg(lote.size()))) << rotulo.toStdString();
}

}  // namespace
