// The painter renderer draws lines, frames, fills, pictures and check boxes
// where the page model puts them (read back from a raster image).

#include "ReportFixture.h"

#include "platform/report/Render.h"

#include <QPainter>

using namespace rpttest;

namespace {

// 10 pixels per millimetre on a white A4 page.
QImage paint(const rpt::Page& page)
{
    // A4 is 210 x 297 mm, so 10 pixels per millimetre give exactly this size; dark() relies on the
    // same factor.
    QImage img(2100, 2970, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    rpt::paintPage(p, page, 10.0);
    return img;
}

bool dark(const QImage& img, double xMM, double yMM)
{
    return qGray(img.pixel(int(xMM * 10), int(yMM * 10))) < 100;
}

}  // namespace

TEST(ReportRender, PrimitivesLandWhereThePageModelPutsThem)
{
    rpt::Report r(QStringLiteral("R"));
    r.page = rpt::PageSetup::a4();
    // Without margins, band coordinates equal page coordinates, so the probes below can reuse the
    // numbers given to the band.
    r.page.setMargins(0, 0, 0, 0);
    rpt::Band& b = r.addBand(rpt::BandKind::Detail, 200);
    b.hline(20, 10, 100, 6);                        // heavy rule, 2.1 mm thick
    b.vline(150, 10, 60);                           // thin rule
    b.shape({20, 40, 30, 20}).fill = QColor(128, 128, 128);
    b.shape({60, 40, 30, 20}, rpt::ShapeItem::RoundRect);
    // A 4 x 4 picture in a 20 x 10 mm box has to be stretched; the probe at (119.5, 109.5) lies
    // near the corner opposite its origin.
    QImage pic(4, 4, QImage::Format_RGB32);
    pic.fill(Qt::black);
    b.image({100, 100, 20, 10}, pic);
    b.checkBox({20, 80, 6.35, 6.35}).checked = true;
    b.checkBox({40, 80, 6.35, 6.35});
    const rpt::Document d = r.generate();
    const QImage img = paint(d.pages[0]);

    struct Probe {
        const char* what;
        double x, y;
        bool isDark;
    };
    // Probes sit just inside and just outside the edges. The heavy rule is centred on y = 20 and
    // 2.1 mm thick, so it ends at 21.05: 20.9 is dark and 21.5 is white.
    const Probe probes[] = {
        {"heavy rule centre", 50, 20, true},
        {"heavy rule edge", 50, 20.9, true},
        {"past the heavy rule", 50, 21.5, false},
        {"past its end", 101, 20, false},
        {"thin rule", 150, 30, true},
        {"beside the thin rule", 150.5, 30, false},
        {"frame border", 60, 50, true},
        {"inside the frame", 75, 50, false},
        {"picture stretched to its box", 119.5, 109.5, true},
        {"past the picture", 120.5, 105, false},
        {"checked box centre", 20 + 3.175, 80 + 3.175, true},
        {"empty box centre", 40 + 3.175, 80 + 3.175, false},
        {"empty box border", 40, 83, true},
    };
    for (const Probe& pr : probes)
        EXPECT_EQ(dark(img, pr.x, pr.y), pr.isDark) << pr.what;
    // The fill's grey of 128 is above the limit of 100 in dark(), so it gets its own range. Pixel
    // (350, 500) is the point (35, 50) mm, the middle of the shape.
    EXPECT_LT(qGray(img.pixel(350, 500)), 200) << "fill is grey";
    EXPECT_GT(qGray(img.pixel(350, 500)), 60) << "fill is grey, not black";
}
