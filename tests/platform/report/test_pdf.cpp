// A real PDF read back with pdftotext -bbox: every word where the page model put it.

#include "ReportFixture.h"

#include "platform/report/Render.h"
#include "platform/report/TextMetrics.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace rpttest;

namespace {

// Writes a two-page report to PDF, has the pdftotext program extract the words with their bounding
// boxes, and compares those boxes with the places worked out from the laid-out document. pdfWords
// turns the bbox markup into one list of Word per page, in millimetres like the page model. The
// expected side is the text items of the generated document, measured with rpt::TextMetrics, so a
// mismatch lies between the page model and the PDF.
struct Word {
    QString text;
    double xMin, yMin, xMax, yMax;  // mm
};

// Words of every page, from pdftotext's bbox output (points -> mm).
std::vector<std::vector<Word>> pdfWords(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        throw std::runtime_error("pdftotext failed");
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    std::vector<std::vector<Word>> pages;
    // One pattern matches either a page's opening tag or a whole word element, so a single scan
    // meets both in document order. Groups 1 to 4 are the word's box and group 5 its text.
    static const QRegularExpression rx(QStringLiteral(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    const double k = 25.4 / 72.0;
    for (auto it = rx.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            // Words go to the last list, so a page tag has to come before its words. A page
            // without words still gets an empty list, which keeps list index and page index equal.
            pages.emplace_back();
            continue;
        }
        QString t = m.captured(5);
        t.replace(QLatin1String("&amp;"), QLatin1String("&")).replace(QLatin1String("&quot;"), QLatin1String("\""));
        pages.back().push_back({t, m.captured(1).toDouble() * k, m.captured(2).toDouble() * k,
                                m.captured(3).toDouble() * k, m.captured(4).toDouble() * k});
    }
    return pages;
}

}  // namespace

TEST(ReportPdf, WordsAtTheirPlacesWithinAThirdOfAMillimetre)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    rpt::Report r(QStringLiteral("R"));
    r.page = rpt::PageSetup::legal(rpt::Orientation::Landscape);
    r.page.setMargins(0.4, 1.3, 0.4, 6.35);
    rpt::Band& b = r.addBand(rpt::BandKind::Detail, 150);
    struct Spec {
        const char* text;
        rpt::RectMM box;
        rpt::Font font;
        rpt::Align align;
    };
    // No text has a space, because pdftotext splits at blanks and the check looks for one word
    // equal to the whole item.
    const Spec specs[] = {
        {"COMPROVANTE", {46.8, 13.2, 89.4, 3.7}, {"Arial", 8}, rpt::Align::Left},
        {"CRÉDITO", {273.1, 14.3, 27.0, 3.7}, {"Arial", 8}, rpt::Align::Center},
        {"1.234.567,89", {270.4, 40.0, 29.4, 3.7}, {"Arial", 8}, rpt::Align::Right},
        {"BOLETIM", {49.5, 60.0, 54.5, 6.3}, {"Arial", 16, true}, rpt::Align::Left},
        {"Observação", {25.1, 80.0, 172.8, 4.0}, {"Arial", 7, false, true}, rpt::Align::Left},
        {"0001234", {150.0, 100.0, 40.0, 4.0}, {"Courier New", 9}, rpt::Align::Right},
        {"GOVERNO", {19.3, 120.7, 35.5, 1.9}, {"Arial", 5}, rpt::Align::Center},
    };
    for (const Spec& s : specs)
        b.label(QString::fromUtf8(s.text), s.box, s.font, s.align);
    // A second page, so that page geometry holds past the first.
    r.addBand(rpt::BandKind::Summary, 150).label(QStringLiteral("SEGUNDA"), {100, 10, 40, 4}, {"Arial", 10});

    const rpt::Document d = r.generate();
    // 150 mm of detail and 150 mm of summary exceed the 215.9 mm height of landscape legal paper,
    // hence two pages.
    ASSERT_EQ(d.pageCount(), 2);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("r.pdf"));
    rpt::writePdf(d, file);
    const auto pages = pdfWords(file);
    ASSERT_EQ(pages.size(), 2u);

    auto check = [](const std::vector<Word>& words, const rpt::TextItem& t) {
        SCOPED_TRACE(t.text.toStdString());
        const auto it = std::find_if(words.begin(), words.end(), [&](const Word& w) { return w.text == t.text; });
        // A failed ASSERT leaves just this lambda: the end iterator is not dereferenced and the
        // remaining items are still checked.
        ASSERT_NE(it, words.end());
        const double x = rpt::TextMetrics::originX(t);
        const double w = rpt::TextMetrics::width(t.font, t.text);
        const double baseline = t.box.top + rpt::TextMetrics::ascent(t.font);
        // The word's box runs from the font's ascent above the baseline to its descent below.
        const double ptMM = t.font.pointSize * 25.4 / 72.0;
        EXPECT_NEAR(it->xMin, x, 0.3);
        EXPECT_NEAR(it->xMax, x + w, 0.3);
        EXPECT_LT(it->yMin, baseline);
        EXPECT_GT(it->yMax, baseline);
        // The tolerance grows with the font: at 16 pt, ptMM is 5.64 and the limit 0.3 + 0.28 =
        // 0.58 mm; at 5 pt it is 0.39 mm.
        EXPECT_NEAR(it->yMin, t.box.top, 0.3 + 0.05 * ptMM);
        EXPECT_NEAR(it->yMax - it->yMin, rpt::TextMetrics::lineHeight(t.font), 0.3);
    };
    for (const auto& t : texts(d.pages[0]))
        check(pages[0], t);
    for (const auto& t : texts(d.pages[1]))
        check(pages[1], t);
}
