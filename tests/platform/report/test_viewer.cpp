// The page viewer driven offscreen: generation, navigation, zoom, bars, signals.

#include "ReportFixture.h"

#include "platform/report/PageViewer.h"
#include "platform/report/Render.h"

#include <QScrollBar>
#include <QSignalSpy>

using namespace rpttest;

namespace {

// Drives a page viewer over a 60-row report and checks what a user would see: current page, status
// text, zoom, scroll bars and signals. SetUp links table, pipeline, report and viewer by pointer,
// and the tests then call generate(), which shows the first page and can leave the rest to steps
// run from the event loop. Tests that follow those steps therefore wait on a signal spy, which has
// to exist before the signal is sent. The viewer is declared last and so destroyed first, while
// the report it points to still exists.
struct ViewerFixture : ::testing::Test {
    db::MemTable table;
    rpt::Pipeline pipe{QStringLiteral("BDE"), &table};
    rpt::Report r{QStringLiteral("R")};
    rpt::PageViewer viewer;

    void SetUp() override
    {
        fill(table, numbered(60));
        r.pipeline = &pipe;
        r.addBand(rpt::BandKind::Detail, 10).field(&pipe, QStringLiteral("NOME"), {0, 0, 60, 5});
        viewer.resize(800, 600);
        viewer.setReport(&r);
    }
};

}  // namespace

TEST_F(ViewerFixture, GenerateNavigateAndSignal)
{
    QSignalSpy pages(&viewer, &rpt::PageViewer::pageChanged);
    QSignalSpy status(&viewer, &rpt::PageViewer::statusChanged);
    viewer.generate();
    // 60 rows at 27 a page fill two pages and leave 6 rows for the third.
    ASSERT_EQ(viewer.pageCount(), 3);  // 27 rows of 10 mm on an A4 page
    EXPECT_EQ(viewer.absolutePageNo(), 1);
    ASSERT_EQ(pages.count(), 1);
    // takeFirst also empties the spy, so this signal is not counted again.
    EXPECT_EQ(pages.takeFirst().at(0).toInt(), 1);
    EXPECT_EQ(viewer.status(), QStringLiteral("Página 1 de 3"));
    EXPECT_EQ(status.last().at(0).toString(), QStringLiteral("Página 1 de 3"));

    struct Step {
        std::function<void()> act;
        int page;
        bool signalled;
    };
    // The steps run in order and each starts from the page the one before it left. A move that
    // ends on the same page must send no signal: gotoPage(99) is clamped to 3, where the viewer
    // already is, while gotoPage(0) is clamped to 1 and does signal.
    const Step steps[] = {
        {[&] { viewer.nextPage(); }, 2, true},
        {[&] { viewer.lastPage(); }, 3, true},
        {[&] { viewer.nextPage(); }, 3, false},  // stays on the last page
        {[&] { viewer.priorPage(); }, 2, true},
        {[&] { viewer.firstPage(); }, 1, true},
        {[&] { viewer.priorPage(); }, 1, false},
        {[&] { viewer.gotoPage(3); }, 3, true},
        {[&] { viewer.gotoPage(99); }, 3, false},  // clamped
        {[&] { viewer.gotoPage(0); }, 1, true},
    };
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(i++);
        pages.clear();
        s.act();
        EXPECT_EQ(viewer.absolutePageNo(), s.page);
        EXPECT_EQ(pages.count(), s.signalled ? 1 : 0);
        if (s.signalled)
            EXPECT_EQ(pages.first().at(0).toInt(), s.page);
        EXPECT_EQ(viewer.status(), QStringLiteral("Página %1 de 3").arg(s.page));
    }
}

TEST_F(ViewerFixture, ZoomSettingsAndScrollBars)
{
    viewer.show();
    viewer.generate();
    // Measured before a zoom makes the scroll bars appear, since a visible bar takes its room from
    // the viewport.
    const int vw = viewer.viewport()->width();
    const int vh = viewer.viewport()->height();

    viewer.setZoomSetting(rpt::ZoomSetting::PageWidth);
    // The page width plus a margin on both sides fills the viewport exactly, so there is nothing
    // to scroll sideways.
    EXPECT_NEAR(viewer.pxPerMM() * 210.0, vw - 2 * rpt::PageViewer::kPageMargin, 1e-6);
    EXPECT_GT(viewer.verticalScrollBar()->maximum(), 0) << "a page at full width is taller than the view";
    EXPECT_EQ(viewer.horizontalScrollBar()->maximum(), 0);

    viewer.setZoomSetting(rpt::ZoomSetting::WholePage);
    // Both dimensions must fit; the tighter one sets the scale, and the 1e-6 absorbs rounding in
    // the other direction of the comparison.
    EXPECT_LE(viewer.pxPerMM() * 297.0, vh - 2 * rpt::PageViewer::kPageMargin + 1e-6);
    EXPECT_LE(viewer.pxPerMM() * 210.0, vw - 2 * rpt::PageViewer::kPageMargin + 1e-6);
    EXPECT_EQ(viewer.verticalScrollBar()->maximum(), 0);

    viewer.setZoomPercentage(100);
    EXPECT_EQ(viewer.zoomSetting(), rpt::ZoomSetting::Percentage);
    EXPECT_EQ(viewer.zoomPercentage(), 100);
    EXPECT_NEAR(viewer.pxPerMM(), 96.0 / 25.4, 1e-9) << "100 % is the paper's size at 96 dpi, whatever the screen";
    viewer.setZoomPercentage(150);
    EXPECT_EQ(viewer.zoomPercentage(), 150);
    EXPECT_GT(viewer.horizontalScrollBar()->maximum(), 0) << "150 % is wider than an 800-pixel view";
    const int bottom = viewer.verticalScrollBar()->maximum();
    // At 150 % the scale is 1.5 * 96 / 25.4 = 5.669 pixels per millimetre, so the page is 1683.8
    // pixels high, rounded up to 1684. The range is that plus both margins, less the height in
    // view.
    EXPECT_EQ(bottom, int(std::ceil(297.0 * viewer.pxPerMM())) + 2 * rpt::PageViewer::kPageMargin - vh);

    // Ranges follow the viewport once the bars are shown.
    QCoreApplication::processEvents();
    EXPECT_TRUE(viewer.verticalScrollBar()->isVisible());
    EXPECT_TRUE(viewer.horizontalScrollBar()->isVisible());
    // The horizontal bar now takes part of the height, so the viewport is read again instead of
    // using vh.
    EXPECT_EQ(viewer.verticalScrollBar()->maximum(),
              int(std::ceil(297.0 * viewer.pxPerMM())) + 2 * rpt::PageViewer::kPageMargin - viewer.viewport()->height());

    // The view paints the page offscreen without error.
    const QImage shot = viewer.grab().toImage();
    EXPECT_FALSE(shot.isNull());
}

TEST_F(ViewerFixture, GenerationErrorKeepsThePreviousPages)
{
    viewer.generate();
    // Leaving page 1 first makes the check below tell a kept position from one reset to the start.
    viewer.lastPage();
    r.band(rpt::BandKind::Detail)->field(&pipe, QStringLiteral("NAO_EXISTE"), {0, 5, 10, 4});
    EXPECT_THROW(viewer.generate(), rpt::ReportError);
    EXPECT_EQ(viewer.pageCount(), 3);
    EXPECT_EQ(viewer.absolutePageNo(), 3);
    EXPECT_THROW(rpt::PageViewer().generate(), rpt::ReportError) << "no report attached";
}

TEST_F(ViewerFixture, ShowsTheFirstPageAndLaysOutTheRestBetweenEvents)
{
    viewer.sliceMs = 0;  // one row a step
    QSignalSpy finished(&viewer, &rpt::PageViewer::generationFinished);
    viewer.generate();
    EXPECT_EQ(viewer.pagesReady(), 1);
    EXPECT_TRUE(viewer.isGenerating());
    EXPECT_EQ(viewer.status(), QStringLiteral("Página 1 de ..."));
    // wait() runs the event loop, and the remaining layout steps run inside it.
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(finished.first().at(0).toInt(), 3);
    EXPECT_FALSE(viewer.isGenerating());
    EXPECT_EQ(viewer.status(), QStringLiteral("Página 1 de 3"));
    EXPECT_EQ(viewer.absolutePageNo(), 1);

    // Going to a page not yet laid out lays out up to it: the page asked
    // for, never the last one ready.
    const rpt::Document whole = r.generate();
    struct Jump {
        const char* name;
        std::function<void()> act;
        int page;
    };
    // The last page cannot be known until the rows run out, so "last" and "go to 99" have to lay
    // out everything, whereas the first two need just page 2.
    const Jump jumps[] = {
        {"next", [&] { viewer.nextPage(); }, 2},
        {"go to 2", [&] { viewer.gotoPage(2); }, 2},
        {"last", [&] { viewer.lastPage(); }, 3},
        {"go to 99", [&] { viewer.gotoPage(99); }, 3},
    };
    for (const Jump& j : jumps) {
        SCOPED_TRACE(j.name);
        // Starts over for each jump, so that every one begins with a single page ready.
        viewer.generate();
        ASSERT_EQ(viewer.pagesReady(), 1);
        j.act();
        EXPECT_EQ(viewer.absolutePageNo(), j.page);
        EXPECT_GE(viewer.pagesReady(), j.page);
        // After a jump to page 2 the layout may still be running, and then the total is shown as
        // dots.
        EXPECT_EQ(viewer.status(), viewer.isGenerating() ? QStringLiteral("Página %1 de ...").arg(j.page)
                                                         : QStringLiteral("Página %1 de 3").arg(j.page));
        EXPECT_EQ(rpt::dumpText(viewer.document()), rpt::dumpText(whole)) << "the document is the whole layout";
    }

    // A report of one page ends in the first step: its count at once, and no
    // status of a page before it is shown.
    db::MemTable small;
    fill(small, numbered(10));
    rpt::Pipeline smallPipe{QStringLiteral("BDE2"), &small};
    rpt::Report one{QStringLiteral("R2")};
    one.pipeline = &smallPipe;
    one.addBand(rpt::BandKind::Detail, 10).field(&smallPipe, QStringLiteral("NOME"), {0, 0, 60, 5});
    viewer.setReport(&one);
    // Created after setReport so that the list holds just the statuses of generate().
    QSignalSpy status(&viewer, &rpt::PageViewer::statusChanged);
    viewer.generate();
    EXPECT_FALSE(viewer.isGenerating());
    QStringList seen;
    for (const QList<QVariant>& s : status)
        seen << s.at(0).toString();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Gerando o relatório..."), QStringLiteral("Página 1 de 1")}));
}

TEST_F(ViewerFixture, AFailedStepKeepsThePagesDoneAndStoppingEmptiesTheViewer)
{
    int rows = 0, ends = 0;
    // Row 40 falls on page 2, which holds rows 28 to 54, so page 1 is complete when the step
    // fails.
    r.band(rpt::BandKind::Detail)->beforePrint = [&rows](rpt::Band&) {
        if (++rows == 40)
            throw rpt::ReportError(QStringLiteral("falha na linha 40"));
    };
    r.afterPrint = [&ends](rpt::Report&) { ++ends; };
    QSignalSpy failed(&viewer, &rpt::PageViewer::generationFailed);
    viewer.generate();
    ASSERT_TRUE(failed.wait(5000));
    try {
        // The signal carries the exception as a std::exception_ptr; rethrowing it gives back the
        // original type and message.
        std::rethrow_exception(failed.first().at(0).value<std::exception_ptr>());
    } catch (const rpt::ReportError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("falha na linha 40"));
    }
    EXPECT_EQ(viewer.pagesReady(), 1);
    EXPECT_EQ(viewer.status(), QStringLiteral("Página 1 de ... (erro ao gerar o relatório)"));
    viewer.lastPage();
    EXPECT_EQ(viewer.absolutePageNo(), 1) << "the pages done stay on view";
    EXPECT_THROW(viewer.document(), rpt::ReportError) << "no partial document to print";

    // Closing while the layout runs: no more rows, no end, an empty viewer.
    rows = 100;
    viewer.generate();
    const int atStop = rows;
    viewer.stopGeneration();
    QSignalSpy finished(&viewer, &rpt::PageViewer::generationFinished);
    // Gives the event loop 200 ms in which a step left in the queue would show up, either as a
    // finished signal or as a higher row count.
    EXPECT_FALSE(finished.wait(200));
    EXPECT_EQ(rows, atStop);
    // The counter spans both runs: neither the failed nor the stopped one may call afterPrint.
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(pipe.recNo(), 0);
    EXPECT_EQ(viewer.pagesReady(), 0);
    EXPECT_EQ(viewer.status(), QStringLiteral("Nenhuma página"));
}
