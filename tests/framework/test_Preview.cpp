// The preview window driven as a user would: generation once per showing,
// the zoom list and its shortcut, the keys of the page-number box, saving
// the PDF, and printing on a machine without printers.

#include "Fixture.h"
#include "Drive.h"
#include "PrintScript.h"
#include "ReportModel.h"

#include "framework/U_Preview.h"
#include "platform/report/PageViewer.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QScrollBar>
#include <QSignalSpy>

namespace fwtest {
namespace {

// A report of numbered lines, 10 mm each: about 26 lines a page.
class PreviewTest : public ::testing::Test {
protected:
    // Builds a table of 100 numbered records, a pipeline over it and a report with a page header
    // and one detail band a record. At 26 lines a page that is 26 + 26 + 26 + 22, so 4 pages,
    // which many expected values below rest on.
    void SetUp() override {
        app();
        ui::setDialogService(&dialogs);
        // Errors that reach the application's hook are collected as text instead of being shown,
        // so a test can check both that one arrived and that none did.
        ui::Application::instance().setExceptionHook([this](std::exception_ptr e) {
            errors << ui::exceptionMessage(e);
        });
        linhas.addField(QStringLiteral("N"), db::FieldKind::Integer);
        linhas.open();
        for (int i = 1; i <= 100; ++i) {
            linhas.append();
            linhas.field(0).setValue(i);
            linhas.post();
        }
        linhas.first();
        report.title = QStringLiteral("Teste de Visualização");
        report.pipeline = &pipeline;
        rpt::Band& head = report.addBand(rpt::BandKind::PageHeader, 12);
        head.label(QStringLiteral("Linhas numeradas"), {20, 2, 80, 6}, {QStringLiteral("Arial"), 14}).name =
            QStringLiteral("Titulo");
        rpt::Band& det = report.addBand(rpt::BandKind::Detail, 10);
        det.field(&pipeline, QStringLiteral("N"), {5, 2, 20, 5}).name = QStringLiteral("Numero");
        // Runs once for a generation of the report, so the counter shows whether the window laid
        // it out again when it should not have. A test that replaces this handler has to count for
        // itself.
        report.beforePrint = [this](rpt::Report&) { ++generations; };
    }
    // Both registrations point into this fixture, the service at `dialogs` and the hook through
    // `this`. They must be cleared before the fixture goes, or the next dialog or error would use
    // a destroyed object.
    void TearDown() override {
        ui::setDialogService(nullptr);
        ui::Application::instance().setExceptionHook(nullptr);
    }
    // Shows the window on the report; fn runs once it is up with the focus
    // in the page-number box.
    void execute(TF_Preview& pv, std::function<void()> fn) {
        // Execute() does not return until the window closes, so the work is queued first and runs
        // inside its event loop. That is why the tests copy what they see into locals and check
        // them afterwards. An ASSERT inside fn leaves just the lambda, and the window is still
        // closed below.
        whenModal([&pv, fn](QWidget*) {
            QApplication::setActiveWindow(&pv);
            QApplication::processEvents();
            fn();
            // fn may have closed the window itself. Otherwise this click ends the event loop and
            // lets Execute() return.
            if (pv.isVisible())
                pv.B_Sair->click();
        });
        pv.Execute(&report);
    }

    // Shows the window on the report, one row laid out a step; fn runs as
    // soon as the window shows its first page, before the layout goes on.
    void executeAtFirstPage(TF_Preview& pv, std::function<void()> fn) {
        // With no time allowance a step ends after one row, so most of the report is still to be
        // laid out when fn runs.
        pv.ppViewer1->sliceMs = 0;
        // The slot has to disconnect itself, but its connection exists just after connect()
        // returns. The shared holder is captured first and filled afterwards, and it stays alive
        // as long as the lambda needs it.
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = QObject::connect(pv.ppViewer1, &rpt::PageViewer::pageChanged, &pv, [&pv, fn, once] {
            // Without this, later page changes, including those fn causes, would run fn again.
            QObject::disconnect(*once);
            // Leaves the viewer's signal before running fn, so that clicking, saving or closing
            // does not happen in the middle of the viewer's own code.
            QTimer::singleShot(0, &pv, [&pv, fn] {
                fn();
                if (pv.isVisible())
                    pv.B_Sair->click();
            });
        });
        // The offscreen platform activates no window by itself.
        QTimer::singleShot(0, &pv, [&pv] { QApplication::setActiveWindow(&pv); });
        // If the first page does not come, this closes the window after 20 seconds, so the test
        // fails on its checks instead of hanging. With `pv` as context the timer is dropped when
        // the window is destroyed first.
        QTimer::singleShot(20000, &pv, [&pv] { pv.close(); });
        pv.Execute(&report);
    }
    // "Página n de m" in the page footer: 25 lines a page, 4 pages.
    void rodapeComTotal() {
        // The 8 mm footer takes the room of one line, so 100 rows fill exactly 4 pages of 25. The
        // total in its text is not known until the last row is laid out, which makes page 1 depend
        // on the end of the report.
        rpt::Band& foot = report.addBand(rpt::BandKind::PageFooter, 8);
        auto& of = foot.systemData(rpt::SystemDataKind::PageNofM, {5, 1, 60, 5});
        of.name = QStringLiteral("Paginas");
        of.displayFormat = QStringLiteral("Página %1 de %2");
    }
    // Keeps the event loop turning for the whole time given. A single processEvents() call returns
    // as soon as nothing is pending, which would be too early for a timer that is still to fire.
    static void processaPor(int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    // The order of these members matters: the pipeline is built on the table's address and the
    // report points at the pipeline. Destruction runs in reverse, so the report goes first and the
    // table after both.
    db::MemTable linhas{QStringLiteral("linhas")};
    rpt::Pipeline pipeline{QStringLiteral("BDE_Linhas"), &linhas};
    rpt::Report report{QStringLiteral("ppReport1")};
    int generations = 0;
    ui::ScriptedDialogs dialogs;
    QStringList errors;
};

// Opens the window and walks through the zoom list and the two shortcuts, with the generation
// counter showing that none of it lays the report out again. The same window object is then shown
// a second time, which has to generate anew.
TEST_F(PreviewTest, OpeningGeneratesOnceAndZoomReturnsTheFocus) {
    TF_Preview pv;
    bool focused = false, focusBack = false, comboByCtrlZ = false, boxByCtrlG = false;
    int pages = 0, afterRefocus = -1, zoom50 = 0, zoomNormal = 0, zoom100 = 0;
    rpt::ZoomSetting initial = rpt::ZoomSetting::Percentage;
    QString firstItem, status;
    execute(pv, [&] {
        focused = pv.NumEdit1->hasFocus();
        pages = pv.ppViewer1->pageCount();
        firstItem = pv.AdrockComboBox1->currentText();
        initial = pv.ppViewer1->zoomSetting();
        status = pv.L_Status->text();
        // Leaving the box and coming back does not generate again.
        pv.AdrockComboBox1->setFocus();
        pv.NumEdit1->setFocus();
        QApplication::processEvents();
        // Read at this point, not at the end, so that a second generation caused by the focus
        // alone can be told from one caused by the zoom.
        afterRefocus = generations;
        pv.AdrockComboBox1->setFocus();
        choose(pv.AdrockComboBox1, QStringLiteral("50%"));
        zoom50 = pv.ppViewer1->zoomPercentage();
        // Picking a zoom hands the focus back to the page-number box, so the user can go on with
        // its keys.
        focusBack = pv.NumEdit1->hasFocus();
        choose(pv.AdrockComboBox1, QStringLiteral("Tamanho Normal"));
        zoomNormal = pv.ppViewer1->zoomPercentage();
        choose(pv.AdrockComboBox1, QStringLiteral("100%"));
        zoom100 = pv.ppViewer1->zoomPercentage();
        // Ctrl+Z in the box reaches the window's "Zoom", Ctrl+G comes back.
        keyClick(pv.NumEdit1, Qt::Key_Z, Qt::ControlModifier);
        comboByCtrlZ = pv.AdrockComboBox1->hasFocus();
        keyClick(pv.AdrockComboBox1, Qt::Key_G, Qt::ControlModifier);
        boxByCtrlG = pv.NumEdit1->hasFocus();
    });
    EXPECT_TRUE(focused) << "the page-number box takes the focus as the window opens";
    EXPECT_EQ(pages, 4);
    EXPECT_EQ(afterRefocus, 1);
    EXPECT_EQ(firstItem, QStringLiteral("Largura da Página"));
    EXPECT_EQ(initial, rpt::ZoomSetting::PageWidth);
    EXPECT_NE(status, QStringLiteral("...")) << "the viewer's status reached the status line";
    EXPECT_EQ(zoom50, 50);
    EXPECT_TRUE(focusBack);
    EXPECT_EQ(zoomNormal, 100);
    EXPECT_EQ(zoom100, 100);
    EXPECT_TRUE(comboByCtrlZ);
    EXPECT_TRUE(boxByCtrlG);
    EXPECT_EQ(generations, 1);

    // A second showing generates once more, and starts again at the first zoom item.
    execute(pv, [&] { firstItem = pv.AdrockComboBox1->currentText(); });
    EXPECT_EQ(generations, 2);
    EXPECT_EQ(firstItem, QStringLiteral("Largura da Página"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(PreviewTest, FailedGenerationReachesTheErrorDialogAndTheWindowStays) {
    // Replaces the counting handler of SetUp, so it counts before it throws. A second attempt
    // would show in the counter as well as in a second error.
    report.beforePrint = [this](rpt::Report&) {
        ++generations;
        throw std::runtime_error("ORA-01013: user requested cancel of current operation");
    };
    TF_Preview pv;
    bool open = false;
    execute(pv, [&] {
        // Coming back to the box, or to the window, tries no second time.
        pv.AdrockComboBox1->setFocus();
        pv.NumEdit1->setFocus();
        QApplication::processEvents();
        open = pv.isVisible();
    });
    EXPECT_TRUE(open);
    EXPECT_EQ(generations, 1);
    // Exactly one message: the failure is reported once, and neither moving the focus nor closing
    // the window reports it again.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("ORA-01013")));
}

// Each step sets a page and a scroll position, sends one key to the box and compares the page, the
// vertical position and the number in the box. Mismatches are gathered as text, so one run names
// all the failing keys.
TEST_F(PreviewTest, KeysOfThePageNumberBox) {
    TF_Preview pv;
    struct Step {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int startPage;
        enum { Top, Middle, Bottom } start;
        int page;      // page after the key
        int vAfter;    // -1 top, -2 bottom, -3 start + 10 steps, -4 start - 10 steps, -5 start + 1 step, -6 start - 1 step
    };
    const std::vector<Step> steps = {
        {"PgDn at the bottom turns to the next page's top", Qt::Key_PageDown, {}, 2, Step::Bottom, 3, -1},
        {"PgDn elsewhere scrolls ten steps", Qt::Key_PageDown, {}, 2, Step::Top, 2, -3},
        {"PgUp at the top turns to the previous page's bottom", Qt::Key_PageUp, {}, 2, Step::Top, 1, -2},
        {"PgUp elsewhere scrolls ten steps back", Qt::Key_PageUp, {}, 2, Step::Bottom, 2, -4},
        {"Ctrl+Home goes to the first page", Qt::Key_Home, Qt::ControlModifier, 3, Step::Middle, 1, -7},
        {"Ctrl+End goes to the last page", Qt::Key_End, Qt::ControlModifier, 2, Step::Middle, 4, -7},
        {"Home scrolls to the top", Qt::Key_Home, {}, 3, Step::Middle, 3, -1},
        {"Ctrl+Shift+Home only scrolls", Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier, 3, Step::Middle, 3, -1},
        {"End scrolls to the bottom", Qt::Key_End, {}, 3, Step::Middle, 3, -2},
        {"Shift+End only scrolls", Qt::Key_End, Qt::ShiftModifier, 2, Step::Top, 2, -2},
        {"Down scrolls one step", Qt::Key_Down, {}, 2, Step::Middle, 2, -5},
        {"Up scrolls one step back", Qt::Key_Up, {}, 2, Step::Middle, 2, -6},
    };
    QStringList failures;
    bool keptFocus = false;
    int typedPage = 0, hStep = -1;
    execute(pv, [&] {
        choose(pv.AdrockComboBox1, QStringLiteral("150%"));
        QScrollBar* v = pv.ppViewer1->verticalScrollBar();
        QScrollBar* h = pv.ppViewer1->horizontalScrollBar();
        // With more than 20 steps of travel, ten steps down from the top or up from the bottom
        // stay inside the bar's range. On a shorter range the bar would stop at its end and the
        // wanted positions would not hold.
        ASSERT_GT(v->maximum(), 20 * v->singleStep()) << "the page is taller than the window at 150%";
        for (const Step& s : steps) {
            // The page comes before the scroll position, so whatever a page change does to the
            // bar, the key still starts from the position set here. The maximum is also read after
            // the change, for the page now shown.
            pv.ppViewer1->gotoPage(s.startPage);
            const int start = s.start == Step::Top ? 0 : s.start == Step::Bottom ? v->maximum() : v->maximum() / 2;
            v->setValue(start);
            keyClick(pv.NumEdit1, s.key, s.mods);
            // Turns the code in vAfter into a position. Ctrl+Home and Ctrl+End carry -7, which
            // falls through to the current value, so for them just the page and the box are
            // checked. The maximum is read after the key, because the key may have changed the
            // page.
            const int want = s.vAfter == -1   ? 0
                             : s.vAfter == -2 ? v->maximum()
                             : s.vAfter == -3 ? start + 10 * v->singleStep()
                             : s.vAfter == -4 ? start - 10 * v->singleStep()
                             : s.vAfter == -5 ? start + v->singleStep()
                             : s.vAfter == -6 ? start - v->singleStep()
                                              : v->value();
            const int page = pv.ppViewer1->absolutePageNo();
            // The box has to follow the viewer too, also when a scroll key turned the page.
            if (page != s.page || v->value() != want || pv.NumEdit1->Value() != page)
                failures << QStringLiteral("%1: page %2 (box %3), position %4 of %5, wanted page %6 position %7")
                                .arg(QString::fromLatin1(s.name))
                                .arg(page)
                                .arg(pv.NumEdit1->Value())
                                .arg(v->value())
                                .arg(v->maximum())
                                .arg(s.page)
                                .arg(want);
        }
        // Right and Left move the horizontal bar by one step.
        h->setValue(0);
        // Starting from 0, the position after Right is the step itself. The size of the step is
        // left to the bar, so the test asks for more than 0 and for Left to undo it.
        keyClick(pv.NumEdit1, Qt::Key_Right);
        hStep = h->value() - 0;
        keyClick(pv.NumEdit1, Qt::Key_Left);
        if (h->value() != 0)
            failures << QStringLiteral("Left did not scroll back");
        // A page typed into the box and Enter: the viewer goes there and the box keeps the focus.
        pv.ppViewer1->gotoPage(1);
        pv.NumEdit1->selectAll();
        keyClicks(pv.NumEdit1, QStringLiteral("3"));
        // Enter makes the viewer go to the number. Until then the typed 3 is just text in the box.
        keyClick(pv.NumEdit1, Qt::Key_Return);
        typedPage = pv.ppViewer1->absolutePageNo();
        keptFocus = pv.NumEdit1->hasFocus();
    });
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
    EXPECT_GT(hStep, 0);
    EXPECT_EQ(typedPage, 3);
    EXPECT_TRUE(keptFocus);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(PreviewTest, PaginationButtonsAndLeavingTheBox) {
    TF_Preview pv;
    std::vector<int> seen;
    execute(pv, [&] {
        // The order gives the presses different results: from page 1 to the last (4), back one
        // (3), to the first (1) and on one (2). A button that did nothing would repeat the number
        // before it.
        for (ui::FlatButton* b : {pv.SpeedButton6, pv.SpeedButton4, pv.SpeedButton3, pv.SpeedButton5}) {
            b->click();
            seen.push_back(int(pv.NumEdit1->Value()));
        }
        // A number typed and the box left: the viewer goes there.
        pv.NumEdit1->selectAll();
        keyClicks(pv.NumEdit1, QStringLiteral("4"));
        // No Enter here: losing the focus is what sends the viewer to the page. The viewer's own
        // page is read, since the box would show 4 either way.
        pv.AdrockComboBox1->setFocus();
        seen.push_back(pv.ppViewer1->absolutePageNo());
    });
    EXPECT_EQ(seen, (std::vector<int>{4, 3, 1, 2, 4}));
}

TEST_F(PreviewTest, SavesThePagesShownAsPdf) {
    QTemporaryDir dir;
    printtest::ScriptedPrinting printing;
    const QString file = dir.filePath(QStringLiteral("linhas"));
    // Saved; then cancelled; then a folder that does not exist.
    printing.saveAnswers = {file, QString(), QStringLiteral("/nonexistent/folder/x.pdf")};
    TF_Preview pv;
    QString saved, cancelled, failed;
    size_t boxesAfterSave = 0;
    execute(pv, [&] {
        mouseClick(pv.B_SalvarPDF);
        saved = pv.L_Status->text();
        // Counted right after the first save, so the checks can tell its message from one that the
        // cancel or the failure might add.
        boxesAfterSave = dialogs.calls.size();
        keyClick(pv.NumEdit1, Qt::Key_S, Qt::ControlModifier);   // Ctrl+S: the dialog again, cancelled
        cancelled = pv.L_Status->text();
        mouseClick(pv.B_SalvarPDF);
        failed = pv.L_Status->text();
    });
    // All three openings of the dialog are recorded, the cancelled one included. The suggested
    // name comes from the report's title.
    ASSERT_EQ(printing.suggested.size(), 3);
    EXPECT_TRUE(printing.suggested[0].endsWith(QStringLiteral("Teste de Visualização.pdf")));
    // The next dialog opens in the folder the PDF went to.
    EXPECT_EQ(printing.suggested[1], dir.filePath(QStringLiteral("Teste de Visualização.pdf")));
    const QString pdf = file + QStringLiteral(".pdf");
    ASSERT_TRUE(QFileInfo::exists(pdf));
    EXPECT_TRUE(saved.contains(QStringLiteral("linhas.pdf")));
    // The user is told where the file went, once; a cancel or a failure says
    // that nothing was saved and adds no success message.
    ASSERT_EQ(boxesAfterSave, 1u);
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].text, QStringLiteral("PDF salvo em \"%1\".").arg(pdf));
    EXPECT_EQ(cancelled, QStringLiteral("PDF não salvo."));
    EXPECT_EQ(failed, QStringLiteral("PDF não salvo."));
    // The cancel leaves no error behind; the one entry is the folder that could not be written to,
    // and its message names the file.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("x.pdf"))) << errors[0].toStdString();
    EXPECT_EQ(generations, 1) << "the shown pages are saved, not generated again";

    // The words where the layout put them: the title at 10 + 20 mm, the
    // numbers at 10 + 5 mm, 10 mm apart, 26 lines a page.
    const auto words = printtest::pdfWords(pdf);
    int numbers = 0, titles = 0;
    for (const printtest::Word& w : words) {
        // The title stands in the page header, so its first word is found once a page, 4 times in
        // all.
        if (w.text == QStringLiteral("Linhas")) {
            ++titles;
            EXPECT_NEAR(w.xMin, 30.0, 0.3);
        } else if (w.text == QStringLiteral("27")) {
            EXPECT_EQ(w.page, 2);
            EXPECT_NEAR(w.xMin, 15.0, 0.3);
        }
        // Words that read as integers are counted. This report has no page footer, so the numbers
        // are the 100 rows and nothing else.
        bool isNumber = false;
        w.text.toInt(&isNumber);
        numbers += isNumber;
    }
    EXPECT_EQ(titles, 4);
    EXPECT_EQ(numbers, 100);
}

TEST_F(PreviewTest, PrintWithoutPrinterOffersThePdf) {
    QTemporaryDir dir;
    printtest::ScriptedPrinting printing;   // no printer
    printing.saveAnswers = {dir.filePath(QStringLiteral("impresso.pdf"))};
    // Taken in order: Yes accepts the offer to save a PDF instead, Ok closes the message saying
    // where it went, and No declines the offer at the second click. That makes three boxes but one
    // save dialog.
    dialogs.answers = {QMessageBox::Yes, QMessageBox::Ok, QMessageBox::No};
    TF_Preview pv;
    bool openAfter = false;
    execute(pv, [&] {
        keyClick(pv.NumEdit1, Qt::Key_P, Qt::ControlModifier);   // Ctrl+P clicks "&Imprime"
        mouseClick(pv.B_Imprime);                                // declined the second time
        openAfter = pv.isVisible();
    });
    EXPECT_TRUE(openAfter);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("impresso.pdf"))));
    ASSERT_EQ(dialogs.calls.size(), 3u);
    EXPECT_TRUE(dialogs.calls[0].text.contains(QStringLiteral("Nenhuma impressora")));
    EXPECT_TRUE(dialogs.calls[1].text.contains(QStringLiteral("impresso.pdf")));
    EXPECT_EQ(printing.suggested.size(), 1) << "declining asks for no file";
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// Counts the paints of the viewer that show a page and what was laid out then.
class PaintSpy : public QObject {
public:
    // The filter sits on the viewport because that is where a scroll area gets its paint events.
    // The row counter is held by reference, so its value is read at the moment of the paint; it
    // has to outlive the spy.
    PaintSpy(rpt::PageViewer* v, const int& rows) : viewer_(v), rows_(rows) { v->viewport()->installEventFilter(this); }
    int rowsAtFirstPaint = -1;
    int pageAtFirstPaint = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        // Paints before a page is ready show no page and are skipped. The -1 marks that nothing is
        // recorded yet, so later paints leave the first values alone.
        if (e->type() == QEvent::Paint && viewer_->pagesReady() > 0 && rowsAtFirstPaint < 0) {
            rowsAtFirstPaint = rows_;
            pageAtFirstPaint = viewer_->absolutePageNo();
        }
        // Lets the event through, so the viewer paints as usual.
        return false;
    }

private:
    rpt::PageViewer* viewer_;
    const int& rows_;
};

TEST_F(PreviewTest, ShowsPageOneBeforeTheLastIsLaidOutAndThenItsCount) {
    rodapeComTotal();
    int rows = 0;
    // Counts the rows as they are laid out. This is the progress the spy compares with the paint.
    report.band(rpt::BandKind::Detail)->beforePrint = [&rows](rpt::Band&) { ++rows; };
    TF_Preview pv;
    pv.ppViewer1->sliceMs = 0;
    PaintSpy paints(pv.ppViewer1, rows);
    QStringList statuses;
    // Records the text of the status line itself, so the list holds what the user could read at
    // each change.
    QObject::connect(pv.ppViewer1, &rpt::PageViewer::statusChanged, &pv, [&] { statuses << pv.L_Status->text(); });
    QStringList countOnPageOne;
    execute(pv, [&] {
        QSignalSpy finished(pv.ppViewer1, &rpt::PageViewer::generationFinished);
        // Waits just while the layout is running. If it had already ended, the signal would not
        // come again and wait() would sit out its 5 seconds.
        if (pv.ppViewer1->isGenerating())
            finished.wait(5000);
        // Read from page 1 after the end of the layout: the total has to be filled in on a page
        // that was shown before the total was known.
        countOnPageOne = textsOf(pv.ppViewer1->document().pages[0], QStringLiteral("Paginas"));
    });
    EXPECT_EQ(paints.pageAtFirstPaint, 1);
    EXPECT_GT(paints.rowsAtFirstPaint, 0);
    EXPECT_LT(paints.rowsAtFirstPaint, 100) << "page 1 painted before the last row was laid out";
    EXPECT_EQ(rows, 100);
    ASSERT_GE(statuses.size(), 2);
    // While the layout runs the total is shown as "..."; the last status has to carry the real
    // count.
    EXPECT_TRUE(statuses.contains(QStringLiteral("Página 1 de ..."))) << statuses.join(" | ").toStdString();
    EXPECT_EQ(statuses.last(), QStringLiteral("Página 1 de 4"));
    EXPECT_EQ(countOnPageOne, QStringList{QStringLiteral("Página 1 de 4")});
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// Each jump asks for a page while the layout has not reached it. The viewer has to lay out as far
// as that page before the call returns, because the page, the box and the status are read right
// after it.
TEST_F(PreviewTest, GoingEarlyToAPageNotYetLaidOutShowsThatPage) {
    rodapeComTotal();
    // A fixed print time, so that the run made here for comparison and the runs in the preview do
    // not differ by the clock.
    report.setPrintDateTime(day(2026, 3, 14));
    const rpt::Document whole = report.generate();
    ASSERT_EQ(whole.pageCount(), 4);
    struct Jump {
        const char* name;
        std::function<void(TF_Preview&)> act;
        int page;
    };
    const Jump jumps[] = {
        {"Última página", [](TF_Preview& pv) { pv.SpeedButton6->click(); }, 4},
        {"Ctrl+End in the box", [](TF_Preview& pv) { keyClick(pv.NumEdit1, Qt::Key_End, Qt::ControlModifier); }, 4},
        {"3 typed and Enter",
         [](TF_Preview& pv) {
             pv.NumEdit1->selectAll();
             keyClicks(pv.NumEdit1, QStringLiteral("3"));
             keyClick(pv.NumEdit1, Qt::Key_Return);
         },
         3},
        {"Próxima página", [](TF_Preview& pv) { pv.SpeedButton5->click(); }, 2},
    };
    // A new window a jump, so the layout starts over and the wanted page is missing again.
    for (const Jump& j : jumps) {
        SCOPED_TRACE(j.name);
        TF_Preview pv;
        bool early = false;
        int page = 0, box = 0;
        QString status;
        QString shown, expected;
        executeAtFirstPage(pv, [&] {
            // Guards the test itself: if the page were already there, the jump would prove
            // nothing.
            early = pv.ppViewer1->isGenerating() && pv.ppViewer1->pagesReady() < j.page;
            j.act(pv);
            page = pv.ppViewer1->absolutePageNo();
            box = int(pv.NumEdit1->Value());
            status = pv.L_Status->text();
            // The wanted status depends on how far the layout got. A jump to page 2 or 3 may leave
            // it running, with the total still open, so both wordings are allowed for.
            const bool done = !pv.ppViewer1->isGenerating();
            expected = done ? QStringLiteral("Página %1 de 4").arg(j.page) : QStringLiteral("Página %1 de ...").arg(j.page);
            rpt::Document one;
            // Page numbers start at 1 and the list at 0. The page is copied into a document of its
            // own, so that dumpText() can be compared with the same single page of the complete
            // run.
            one.pages.push_back(pv.ppViewer1->document().pages[size_t(page - 1)]);
            shown = rpt::dumpText(one);
        });
        EXPECT_TRUE(early) << "the page was not laid out yet";
        EXPECT_EQ(page, j.page);
        EXPECT_EQ(box, j.page);
        EXPECT_EQ(status, expected);
        rpt::Document one;
        one.pages.push_back(whole.pages[size_t(j.page - 1)]);
        EXPECT_EQ(shown, rpt::dumpText(one));
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// Closes the window in the middle of the layout and then lets events run, to show that no more
// rows are laid out. A new window on the same report must still get all of it.
TEST_F(PreviewTest, ClosingWhileTheLayoutRunsStopsIt) {
    int rows = 0, ends = 0;
    report.band(rpt::BandKind::Detail)->beforePrint = [&rows](rpt::Band&) { ++rows; };
    // Called at the end of a complete run, so it stays at 0 for the stopped one and reaches 1 with
    // the second opening.
    report.afterPrint = [&ends](rpt::Report&) { ++ends; };
    int atClose = -1;
    bool generating = false;
    {
        TF_Preview pv;
        executeAtFirstPage(pv, [&] {
            generating = pv.ppViewer1->isGenerating();
            // Taken just before the click, so a row laid out during or after the closing would
            // make `rows` larger than this.
            atClose = rows;
            pv.B_Sair->click();
        });
        // Gives a layout step that was still queued time to run while the window object exists.
        // The shorter wait after the block does the same once the object is destroyed.
        processaPor(150);
        EXPECT_FALSE(pv.ppViewer1->isGenerating());
    }
    processaPor(50);
    EXPECT_TRUE(generating);
    EXPECT_LT(atClose, 100);
    EXPECT_EQ(rows, atClose) << "no row laid out after the window closed";
    EXPECT_EQ(ends, 0);
    // The stopped run must not leave the pipeline standing on the row it had reached, since the
    // next run uses the same pipeline.
    EXPECT_EQ(pipeline.recNo(), 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    // The next opening lays the report out whole.
    TF_Preview pv;
    int pages = 0;
    execute(pv, [&] { pages = pv.ppViewer1->pageCount(); });
    EXPECT_EQ(pages, 4);
    EXPECT_EQ(ends, 1);
}

// Saves while just the first page or so is laid out and compares the file with one written from a
// complete run. Both ways of getting a PDF have to finish the layout first.
TEST_F(PreviewTest, SavingOrPrintingWhileTheLayoutRunsTakesEveryPage) {
    rodapeComTotal();
    report.setPrintDateTime(day(2026, 3, 14));
    QTemporaryDir dir;
    const QString whole = dir.filePath(QStringLiteral("inteiro.pdf"));
    rpt::writePdf(report.generate(), whole);
    // Turns a PDF into lines of page, position and text. Positions are rounded to one decimal, so
    // the comparison covers the placing of the words without failing on tiny differences.
    auto words = [](const QString& file) {
        QStringList out;
        for (const printtest::Word& w : printtest::pdfWords(file))
            out << QStringLiteral("%1 %2 %3 %4").arg(w.page).arg(w.xMin, 0, 'f', 1).arg(w.yMin, 0, 'f', 1).arg(w.text);
        return out;
    };
    const QStringList expected = words(whole);
    // Makes sure the file compared against is complete. Two equally short files would otherwise
    // match.
    ASSERT_EQ(printtest::pdfPages(printtest::pdfWords(whole)), 4);
    struct Way {
        const char* name;
        std::function<void(TF_Preview&)> act;
    };
    const Way ways[] = {
        {"P&DF", [](TF_Preview& pv) { mouseClick(pv.B_SalvarPDF); }},
        {"&Imprime without a printer", [](TF_Preview& pv) { mouseClick(pv.B_Imprime); }},
    };
    int i = 0;
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        printtest::ScriptedPrinting printing;   // no printer
        // A name of its own for each way, saida1.pdf and saida2.pdf, so the second cannot pass on
        // the file the first one left.
        const QString file = dir.filePath(QStringLiteral("saida%1.pdf").arg(++i));
        printing.saveAnswers = {file};
        // One list serves both ways. For "&Imprime" the Yes accepts the PDF in place of the
        // printer and the Ok closes the message after it; for "P&DF" the first answer closes that
        // message.
        dialogs.answers = {QMessageBox::Yes, QMessageBox::Ok, QMessageBox::Ok};
        TF_Preview pv;
        bool early = false;
        executeAtFirstPage(pv, [&] {
            early = pv.ppViewer1->isGenerating();
            w.act(pv);
        });
        EXPECT_TRUE(early);
        ASSERT_TRUE(QFileInfo::exists(file));
        EXPECT_EQ(words(file), expected);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(PreviewTest, AnErrorAfterTheFirstPageReachesTheErrorDialog) {
    int rows = 0;
    // Row 60 falls on page 3, as the first two pages hold rows 1 to 52. Page 1 can be shown before
    // the error, and page 3 is not finished, which is why 2 pages are ready at the end.
    report.band(rpt::BandKind::Detail)->beforePrint = [&rows](rpt::Band&) {
        if (++rows == 60)
            throw std::runtime_error("ORA-01013: user requested cancel of current operation");
    };
    TF_Preview pv;
    bool open = false;
    QString status;
    int ready = 0;
    executeAtFirstPage(pv, [&] {
        // The spy has to exist before the error comes. With one row laid out a step, fn starts
        // soon after page 1, well ahead of row 60.
        QSignalSpy failed(pv.ppViewer1, &rpt::PageViewer::generationFailed);
        failed.wait(5000);
        open = pv.isVisible();
        status = pv.L_Status->text();
        ready = pv.ppViewer1->pagesReady();
    });
    EXPECT_TRUE(open);
    EXPECT_EQ(ready, 2);
    // The total stays open because the layout did not reach the end, and the status says so while
    // page 1 remains on show.
    EXPECT_EQ(status, QStringLiteral("Página 1 de ... (erro ao gerar o relatório)"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("ORA-01013")));
}

}  // namespace
}  // namespace fwtest
