// Report engine: a column listing of N rows (six columns, page header with
// column captions, footer with date and page number) laid out and written
// to PDF, against the floor of PDF writing: a bare QPdfWriter loop drawing
// the same texts and rules at the same places. Targets: listing within 1.5x
// of the floor; layout at 10x rows within 11x the time of 1x; the viewer
// showing the first page of the 10,000-row listing in under 300 ms.

#include "platform/db/Dataset.h"
#include "platform/format/Format.h"
#include "platform/report/PageViewer.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "platform/report/TextMetrics.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Fills an in-memory table and lays a page design over it, then times three things on the result:
// layout alone, layout followed by PDF output, and a bare replay of a finished layout. Each
// benchmark builds its listing before its timed loop, so filling the table is never counted. The
// replay takes its positions from the document that generate() returns, which keeps both PDF sides
// on identical pages. After the registered benchmarks, main calls summary(), which repeats the
// measurements with its own clock and prints the ratios.
struct Listing {
    db::MemTable table;
    // Holds the address of the table above, and the report is later given the address of this
    // pipe, so a Listing has to stay where it was built. The declaration order also destroys the
    // report first and the table last.
    rpt::Pipeline pipe{QStringLiteral("BDE"), &table};
    rpt::Report report{QStringLiteral("Listagem")};

    explicit Listing(int rows)
    {
        table.addField(QStringLiteral("CODIGO"), db::FieldKind::Float);
        table.addField(QStringLiteral("NOME"), db::FieldKind::String, 40);
        table.addField(QStringLiteral("DATA"), db::FieldKind::DateTime);
        table.addField(QStringLiteral("QUANTIDADE"), db::FieldKind::Float);
        table.addField(QStringLiteral("VALOR"), db::FieldKind::Float);
        table.addField(QStringLiteral("UF"), db::FieldKind::String, 2);
        table.open();
        const double day = fmt::encodeDate(2026, 1, 1);
        // Values cycle with different periods, so neighbouring rows differ while the content stays
        // the same from run to run: row 978 has the name of row 1 again, and rows 3, 6, 9 get MS.
        for (int i = 1; i <= rows; ++i) {
            table.append();
            table.field(0).setAsFloat(i);
            table.field(1).setAsString(QStringLiteral("Fornecedor de gado %1").arg(i % 977));
            table.field(2).setAsDateTime(day + i % 365);
            table.field(3).setAsFloat(i % 120);
            table.field(4).setAsFloat(i * 13.37);
            table.field(5).setAsString(i % 3 ? QStringLiteral("SP") : QStringLiteral("MS"));
            table.post();
        }
        report.page = rpt::PageSetup::a4();
        report.pipeline = &pipe;
        // A fixed stamp, the same day the row dates count from, in place of the current time.
        report.setPrintDateTime(day);
        const rpt::Font f10{"Arial", 10}, f10b{"Arial", 10, true}, f14{"Arial", 14};
        rpt::Band& head = report.addBand(rpt::BandKind::PageHeader, 17.5);
        head.label(QStringLiteral("Listagem de fornecedores"), {0, 10.6, 100, 5.6}, f14, rpt::Align::Right).bandAlign =
            rpt::BandAlign::Right;
        struct Col {
            const char* caption;
            const char* field;
            double left, width;
            rpt::Align align;
            const char* format;
        };
        // One row here places both the caption and the detail field, so they cannot drift apart:
        // Valor runs from 134 to 164 in both bands.
        const Col cols[] = {{"Código", "CODIGO", 0.3, 18, rpt::Align::Right, ""},
                            {"Nome", "NOME", 21, 60, rpt::Align::Left, ""},
                            {"Data", "DATA", 84, 22, rpt::Align::Left, "dd/mm/yyyy"},
                            {"Quantidade", "QUANTIDADE", 109, 22, rpt::Align::Right, "#,0"},
                            {"Valor", "VALOR", 134, 30, rpt::Align::Right, "#,0.00"},
                            {"UF", "UF", 167, 10, rpt::Align::Left, ""}};
        rpt::Band& caps = report.addBand(rpt::BandKind::ColumnHeader, 5.3);
        caps.background = QColor(192, 192, 192);
        rpt::Band& det = report.addBand(rpt::BandKind::Detail, 4.5);
        for (const Col& c : cols) {
            // Captions hold accented letters and need UTF-8 decoding; field names and formats are
            // plain ASCII, for which Latin-1 is enough.
            caps.label(QString::fromUtf8(c.caption), {c.left, 0.5, c.width, 4.2}, f10b, c.align);
            det.field(&pipe, QString::fromLatin1(c.field), {c.left, 0.2, c.width, 4.2}, f10, c.align,
                      QString::fromLatin1(c.format));
        }
        rpt::Band& foot = report.addBand(rpt::BandKind::PageFooter, 8.7);
        foot.hline(0, 0, 190);
        foot.label(QStringLiteral(" ZUVRA - Sistemas Corporativos"), {0, 1.5, 80, 4.2}, f10);
        foot.label(QStringLiteral("Emissão:"), {104, 1.5, 15, 4.2}, f10);
        foot.systemData(rpt::SystemDataKind::DateTime, {119.3, 1.5, 40, 4.2}, f10);
        foot.label(QStringLiteral("Página:"), {165, 1.5, 14, 4.2}, f10);
        foot.systemData(rpt::SystemDataKind::PageNumber, {175, 1.5, 15, 4.2}, f10, rpt::Align::Right);
    }
};

// The floor: the same texts and rules drawn straight with QPdfWriter.
void barePdf(const rpt::Document& doc, const QString& file)
{
    QPdfWriter w(file);
    w.setResolution(1200);
    w.setPageSize(QPageSize(QPageSize::A4));
    // Without margins the painter's origin is the paper corner, from which the document's
    // coordinates are scaled.
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&w);
    // Dots per millimetre, about 47.24, so 10 mm become some 472 dots. The 1200 must stay equal to
    // the resolution set above.
    const double k = 1200 / 25.4;
    // A size of -1 matches no real font, so the first text sets one; after that the font changes
    // only when an item's font differs from the last, also across pages.
    rpt::Font current{QString(), -1};
    for (size_t i = 0; i < doc.pages.size(); ++i) {
        // The writer starts with a page already open; calling newPage() for the first one too
        // would leave a blank sheet in front.
        if (i > 0)
            w.newPage();
        for (const auto& item : doc.pages[i].items) {
            if (const auto* t = std::get_if<rpt::TextItem>(&item)) {
                if (!(t->font == current)) {
                    QFont f(rpt::TextMetrics::mapFamily(t->font.family));
                    f.setPointSizeF(t->font.pointSize);
                    f.setBold(t->font.bold);
                    p.setFont(f);
                    current = t->font;
                }
                // drawText() at a point expects the baseline, hence the ascent added to the top of
                // the box.
                p.drawText(QPointF(rpt::TextMetrics::originX(*t) * k,
                                   (t->box.top + rpt::TextMetrics::ascent(t->font)) * k),
                           t->text);
            } else if (const auto* l = std::get_if<rpt::LineItem>(&item)) {
                p.drawLine(QPointF(l->x1 * k, l->y1 * k), QPointF(l->x2 * k, l->y2 * k));
            } else if (const auto* s = std::get_if<rpt::ShapeItem>(&item)) {
                p.fillRect(QRectF(s->box.left * k, s->box.top * k, s->box.width * k, s->box.height * k), s->fill);
            }
        }
    }
}

// One directory for all output files, created on first use and removed with its contents at
// program exit.
QTemporaryDir& tmp()
{
    static QTemporaryDir d;
    return d;
}

void BM_Layout(benchmark::State& state)
{
    Listing l(int(state.range(0)));
    int pages = 0;
    for (auto _ : state)
        pages = l.report.generate().pageCount();
    state.counters["pages"] = pages;
    // Total pages over all iterations, which the library divides by the measured time: 200 pages
    // in 3 iterations over 1.5 s give 400 per second.
    state.counters["pages/s"] = benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Layout)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ListingToPdf(benchmark::State& state)
{
    Listing l(int(state.range(0)));
    int pages = 0;
    const QString file = tmp().filePath(QStringLiteral("listing.pdf"));
    for (auto _ : state) {
        const rpt::Document d = l.report.generate();
        rpt::writePdf(d, file);
        pages = d.pageCount();
    }
    state.counters["pages/s"] = benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ListingToPdf)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_BarePdfFloor(benchmark::State& state)
{
    Listing l(int(state.range(0)));
    // Laid out once outside the loop, so the floor holds drawing and file output but no layout.
    const rpt::Document d = l.report.generate();
    const QString file = tmp().filePath(QStringLiteral("bare.pdf"));
    for (auto _ : state)
        barePdf(d, file);
    state.counters["pages/s"] = benchmark::Counter(double(d.pageCount()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BarePdfFloor)->Arg(10000)->Unit(benchmark::kMillisecond);

// Wall time in milliseconds. With an even number of runs the upper of the two middle values is
// returned; runs must be at least 1, since an empty list has no middle.
template <class F>
double medianMs(int runs, F f)
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        f();
        t.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// Ratios measured in one run, interleaved, on medians.
void summary()
{
    Listing small(1000), big(10000);
    const QString a = tmp().filePath(QStringLiteral("a.pdf")), b = tmp().filePath(QStringLiteral("b.pdf"));
    const rpt::Document doc = big.report.generate();
    rpt::writePdf(doc, a);  // warm-up
    barePdf(doc, b);
    std::vector<double> ours, floor, l1, l10;
    // Each round takes one sample of all four, so a slow spell of the machine touches both sides
    // of a ratio. The first sample includes layout, the second reuses the finished document.
    for (int i = 0; i < 5; ++i) {
        ours.push_back(medianMs(1, [&] { rpt::writePdf(big.report.generate(), a); }));
        floor.push_back(medianMs(1, [&] { barePdf(doc, b); }));
        l1.push_back(medianMs(1, [&] { small.report.generate(); }));
        l10.push_back(medianMs(1, [&] { big.report.generate(); }));
    }
    // Takes its vector by value, so sorting leaves the samples in order; of five it picks the
    // third smallest.
    auto med = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double o = med(ours), f = med(floor), s1 = med(l1), s10 = med(l10);

    rpt::PageViewer viewer;
    viewer.resize(1000, 700);
    viewer.setReport(&big.report);
    // grab() renders the widget into a pixmap, so painting is timed although the viewer is never
    // shown.
    const double preview = medianMs(3, [&] {
        viewer.generate();
        viewer.grab();
    });
    std::printf("\nlisting of 10000 rows: %d pages\n", doc.pageCount());
    std::printf("layout + PDF: %.1f ms (%.0f pages/s); bare QPdfWriter floor: %.1f ms; ratio %.2fx (target <= 1.5x)\n", o,
                doc.pageCount() / o * 1000, f, o / f);
    std::printf("layout 1000 rows: %.1f ms; 10000 rows: %.1f ms; ratio %.2fx (target <= 11x)\n", s1, s10, s10 / s1);
    std::printf("viewer, generate and show the first page: %.1f ms (target < 300 ms)\n", preview);
}

}  // namespace

int main(int argc, char** argv)
{
    // Has to be settled before QApplication is constructed, which picks the platform plugin; a
    // value already set in the environment wins.
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Runs whatever benchmark filter was given, as it builds its own listings and uses none of the
    // results above.
    summary();
    return 0;
}
