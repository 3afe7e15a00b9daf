// The page viewer driven offscreen: generation, navigation, zoom, bars, signals.

#include "ReportFixture.h"

#include "platform/report/PageViewer.h"

#include <QScrollBar>
#include <QSignalSpy>

using namespace rpttest;

namespace {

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
    ASSERT_EQ(viewer.pageCount(), 3);  // 27 rows of 10 mm on an A4 page
    EXPECT_EQ(viewer.absolutePageNo(), 1);
    ASSERT_EQ(pages.count(), 1);
    EXPECT_EQ(pages.takeFirst().at(0).toInt(), 1);
    EXPECT_EQ(viewer.status(), QStringLiteral("Página 1 de 3"));
    EXPECT_EQ(status.last().at(0).toString(), QStringLiteral("Página 1 de 3"));

    struct Step {
        std::function<void()> act;
        int page;
        bool signalled;
    };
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
    const int vw = viewer.viewport()->width();
    const int vh = viewer.viewport()->height();

    viewer.setZoomSetting(rpt::ZoomSetting::PageWidth);
    EXPECT_NEAR(viewer.pxPerMM() * 210.0, vw - 2 * rpt::PageViewer::kPageMargin, 1e-6);
    EXPECT_GT(viewer.verticalScrollBar()->maximum(), 0) << "a page at full width is taller than the view";
    EXPECT_EQ(viewer.horizontalScrollBar()->maximum(), 0);

    viewer.setZoomSetting(rpt::ZoomSetting::WholePage);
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
    EXPECT_EQ(bottom, int(std::ceil(297.0 * viewer.pxPerMM())) + 2 * rpt::PageViewer::kPageMargin - vh);

    // The view paints the page offscreen without error.
    const QImage shot = viewer.grab().toImage();
    EXPECT_FALSE(shot.isNull());
}

TEST_F(ViewerFixture, GenerationErrorKeepsThePreviousPages)
{
    viewer.generate();
    viewer.lastPage();
    r.band(rpt::BandKind::Detail)->field(&pipe, QStringLiteral("NAO_EXISTE"), {0, 5, 10, 4});
    EXPECT_THROW(viewer.generate(), rpt::ReportError);
    EXPECT_EQ(viewer.pageCount(), 3);
    EXPECT_EQ(viewer.absolutePageNo(), 3);
    EXPECT_THROW(rpt::PageViewer().generate(), rpt::ReportError) << "no report attached";
}
