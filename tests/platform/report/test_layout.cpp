// Layout read back from the page model: pages, breaks, growth, totals,
// subreport areas and display formats.

#include "ReportFixture.h"

#include "platform/report/Layout.h"
#include "platform/report/Render.h"
#include "platform/report/TextMetrics.h"

#include <map>
#include <random>

using namespace rpttest;

namespace {

// These must match the names Listing gives its footer elements. bodyBottom leaves them out; a
// footer text missing here would count as body, and since the page number starts at 279 mm the
// checks against 277 mm would fail on correct pages.
const QStringList kFooter{QStringLiteral("pg"), QStringLiteral("pgOf")};

// A4 portrait, 10 mm margins: header 15, detail 10 per row, footer 10, so
// 25 rows fit on a page (252 mm of body).
struct Listing {
    // The order of these members matters: the pipeline is built from the table's address and the
    // report is given the pipeline's, so each is built before its user and destroyed after it.
    // Leave a Listing where it was built, as those addresses point into it.
    db::MemTable table;
    rpt::Pipeline pipe{QStringLiteral("BDE"), &table};
    rpt::Report r{QStringLiteral("R")};
    // Points at a band held by the report. Tests use it after adding further bands, so addBand has
    // to leave bands added earlier where they are.
    rpt::Band* detail = nullptr;

    // Builds a report that is ready to generate. Tests then add elements through detail or bands
    // through r, before they call generate.
    explicit Listing(const std::vector<Row>& rows)
    {
        fill(table, rows);
        r.page = rpt::PageSetup::a4();
        r.pipeline = &pipe;
        r.setPrintDateTime(fmt::encodeDate(2026, 3, 14) + fmt::encodeTime(8, 30, 0));
        r.addBand(rpt::BandKind::PageHeader, 15).label(QStringLiteral("Título"), {0, 0, 100, 6}, {"Arial", 14, true}).name =
            QStringLiteral("title");
        detail = &r.addBand(rpt::BandKind::Detail, 10);
        detail->field(&pipe, QStringLiteral("NOME"), {0, 0, 60, 5}).name = QStringLiteral("fNome");
        // The format has two sections split by a semicolon, the first for positive figures and the
        // second for negative ones.
        detail->field(&pipe, QStringLiteral("VALOR"), {60, 0, 30, 5}, {}, rpt::Align::Right, QStringLiteral("#,0.00;-#,0.00"))
            .name = QStringLiteral("fValor");
        rpt::Band& foot = r.addBand(rpt::BandKind::PageFooter, 10);
        foot.systemData(rpt::SystemDataKind::PageNumber, {150, 2, 40, 5}, {}, rpt::Align::Right).name = QStringLiteral("pg");
        // The display format takes the page number as %1 and the page count as %2, so the second
        // of three pages prints "Página 2 de 3". The count is only known once the last page is
        // laid out.
        auto& of = foot.systemData(rpt::SystemDataKind::PageNofM, {0, 2, 60, 5});
        of.name = QStringLiteral("pgOf");
        of.displayFormat = QStringLiteral("Página %1 de %2");
    }
};

// Keeps order and duplicates, so comparing its result with a list also checks how many items there
// are.
QStringList textOf(const std::vector<rpt::TextItem>& items)
{
    QStringList out;
    for (const auto& t : items)
        out << t.text;
    return out;
}

}  // namespace

// Sixty rows at 25 a page give pages of 25, 25 and 10 rows. The last page is partly empty, which
// shows that the footer keeps its place without a full body above it.
TEST(ReportLayout, PageNumbersCountsAndNoRowLostOrOverFooter)
{
    Listing l(numbered(60));
    const rpt::Document d = l.r.generate();
    ASSERT_EQ(d.pageCount(), 3);
    // Page height less the bottom margin less the footer band: 277 mm, the lowest point body
    // content may reach.
    const double footerTop = 297.0 - 10.0 - 10.0;
    for (int i = 0; i < 3; ++i) {
        const rpt::Page& p = d.pages[size_t(i)];
        EXPECT_EQ(p.number, i + 1);
        EXPECT_EQ(textOf(texts(p, "pg")), QStringList{QString::number(i + 1)});
        EXPECT_EQ(textOf(texts(p, "pgOf")), QStringList{QStringLiteral("Página %1 de 3").arg(i + 1)});
        EXPECT_EQ(textOf(texts(p, "title")), QStringList{QStringLiteral("Título")}) << "header on every page";
        EXPECT_LE(bodyBottom(p, kFooter), footerTop + 1e-6) << "page " << i + 1;
        // The page number sits 2 mm down in its band. On page 3 the rows end at 125 mm, yet the
        // footer must still start at 277 mm rather than follow them.
        EXPECT_NEAR(texts(p, "pg").front().box.top, footerTop + 2, 1e-9);
    }
    // The body runs from 25 to 277 mm. Its 252 mm hold 25 rows of 10 mm, and the 2 mm left over
    // stay blank instead of taking part of a row.
    EXPECT_EQ(texts(d.pages[0], "fNome").size(), 25u);
    EXPECT_EQ(texts(d.pages[2], "fNome").size(), 10u);
    // Every row once, in order; the first row of page 2 right under the header.
    QStringList expected;
    for (const Row& r : numbered(60))
        expected << r.nome;
    EXPECT_EQ(textOf(texts(d, "fNome")), expected);
    // 25 mm is the 10 mm top margin plus the 15 mm page header.
    EXPECT_NEAR(texts(d.pages[1], "fNome").front().box.top, 25.0, 1e-9);
}

// With no rows the detail band prints nothing, but the bands around it still do, so the result is
// one page and not an empty document.
TEST(ReportLayout, EmptyPipelineGivesOnePageWithHeaderFooterAndSummary)
{
    Listing l({});
    // Added after the detail and footer bands, yet it prints straight below the page header: a
    // band's kind decides its place, not the order of the addBand calls.
    l.r.addBand(rpt::BandKind::ColumnHeader, 8).label(QStringLiteral("Nome"), {0, 0, 60, 5}).name = QStringLiteral("cap");
    l.r.addBand(rpt::BandKind::Summary, 8).label(QStringLiteral("Fim"), {0, 0, 60, 5}).name = QStringLiteral("end");
    const rpt::Document d = l.r.generate();
    ASSERT_EQ(d.pageCount(), 1);
    EXPECT_TRUE(texts(d, "fNome").empty());
    EXPECT_EQ(textOf(texts(d, "cap")), QStringList{"Nome"});
    EXPECT_EQ(textOf(texts(d, "pgOf")), QStringList{"Página 1 de 1"});
    EXPECT_NEAR(texts(d, "end").front().box.top, 10 + 15 + 8, 1e-9) << "summary right after the column header";
}

// Generating must leave the dataset as the caller had it, both its cursor and whether it is open.
TEST(ReportLayout, ClosedDatasetIsNeitherOpenedNorMoved)
{
    Listing l(numbered(3));
    // Puts the cursor on row 3 before the report runs. All three rows must still print, and the
    // cursor must be on row 3 afterwards.
    l.table.last();
    rpt::Document d = l.r.generate();
    EXPECT_EQ(texts(d, "fNome").size(), 3u);
    EXPECT_EQ(l.table.recNo(), 3) << "the report reads rows in place";
    // A closed dataset counts as one without rows: one page comes out, with no error and without
    // the table being opened.
    l.table.close();
    d = l.r.generate();
    EXPECT_FALSE(l.table.active());
    EXPECT_EQ(d.pageCount(), 1);
    EXPECT_TRUE(texts(d, "fNome").empty());
}

TEST(ReportLayout, WrappingMemoGrowsItsBandAndPushesTheNext)
{
    const QString longText = QStringLiteral("Animais recebidos de outro estabelecimento com guia de trânsito "
                                            "conferida na chegada ao curral de espera");
    // Row B leaves OBS unset and must produce no fObs text at all. Even an empty item would put a
    // trailing space in the joined words and break the comparison with longText.
    Listing l({{QStringLiteral("A"), 1, longText}, {QStringLiteral("B"), 2, {}}});
    auto& memo = l.detail->field(&l.pipe, QStringLiteral("OBS"), {95, 0, 30, 5});
    memo.name = QStringLiteral("fObs");
    memo.wrap();
    const rpt::Document d = l.r.generate();
    const auto obs = texts(d, "fObs");
    // At least four lines are asked for so that the text really outgrows the 10 mm band. With
    // fewer, the second row might not be pushed and the last check would prove nothing.
    ASSERT_GT(obs.size(), 3u);
    // The empty braces stand for the default font, the same one the memo prints in, so this is the
    // distance between its lines.
    const double pitch = rpt::TextMetrics::lineHeight({});
    QStringList words;
    for (size_t i = 0; i < obs.size(); ++i) {
        EXPECT_LE(rpt::TextMetrics::width({}, obs[i].text), 30.0 + 1e-6) << obs[i].text.toStdString();
        EXPECT_NEAR(obs[i].box.top, 25.0 + pitch * double(i), 1e-9);
        words << obs[i].text;
    }
    // Each line break swallows exactly one space, so joining with a space restores the text. A
    // word cut in two, or a space kept at a line's end, would show up as a difference.
    EXPECT_EQ(words.join(' '), longText) << "nothing of the text lost";
    const auto names = texts(d, "fNome");
    ASSERT_EQ(names.size(), 2u);
    // A grown band ends exactly at its last line, with no padding, so the next row's top is 25 mm
    // plus the number of lines times the pitch.
    EXPECT_NEAR(names[1].box.top, 25.0 + pitch * double(obs.size()), 1e-9) << "second row under the grown band";
}

TEST(ReportLayout, WithoutStretchAWrappingFieldIsCutAtItsBox)
{
    // Two hundred letters without a space can only be wrapped by breaking inside the word, and
    // they need far more lines than the box holds.
    Listing l({{QStringLiteral("A"), 1, QString(200, QLatin1Char('x'))}});
    auto& memo = l.detail->field(&l.pipe, QStringLiteral("OBS"), {95, 0, 30, 9});
    memo.name = QStringLiteral("fObs");
    // With false the field still wraps but does not grow, so lines beyond the box are dropped.
    memo.wrap(false);
    const rpt::Document d = l.r.generate();
    const double pitch = rpt::TextMetrics::lineHeight({});
    // The cast rounds down because only whole lines print: with a pitch of 4 mm, for example, a 9
    // mm box takes two lines and leaves 1 mm blank.
    EXPECT_EQ(texts(d, "fObs").size(), size_t(9.0 / pitch));

    // The given lines of a fixed text are never dropped.
    Listing fixed(numbered(1));
    // Three lines given by hand in a box 4 mm high. Unlike the lines a field wraps for itself,
    // these all print even where they run past the box.
    fixed.detail->text({QStringLiteral("Discrimina-"), QStringLiteral("ção do"), QStringLiteral("Gado")},
                       {0, 5, 28, 4}, {"Arial", 7, true}, rpt::Align::Center)
        .name = QStringLiteral("head");
    EXPECT_EQ(texts(fixed.r.generate(), "head").size(), 3u);
}

// A band taller than the rest of the page: kept together it moves whole to
// the next page; allowed to split it fills the page and goes on, lines whole.
TEST(ReportLayout, BandThatDoesNotFitMovesOrSplitsWithoutOverlappingFooter)
{
    // Trimmed so that the joined lines can equal it. Its length matters: it must need more than
    // the 52 mm left after 20 rows, but no more than the 252 mm body, or the kept band could not
    // move whole to page 2.
    const QString big = QString(QStringLiteral("palavra ")).repeated(400).trimmed();
    for (bool together : {true, false}) {
        SCOPED_TRACE(together ? "keep together" : "may split");
        std::vector<Row> rows = numbered(20);
        rows.push_back({QStringLiteral("Grande"), 1, big});
        Listing l(rows);
        l.detail->keepTogether = together;
        auto& memo = l.detail->field(&l.pipe, QStringLiteral("OBS"), {95, 0, 90, 5});
        memo.name = QStringLiteral("fObs");
        memo.wrap();
        const rpt::Document d = l.r.generate();
        ASSERT_GE(d.pageCount(), 2);
        QStringList all;
        for (const rpt::Page& p : d.pages) {
            EXPECT_LE(bodyBottom(p, kFooter), 277.0 + 1e-6) << "page " << p.number;
            for (const auto& t : texts(p, "fObs"))
                all << t.text;
        }
        // Joins the lines of all pages, so a line lost or printed twice at the page break is
        // caught as well as a bad wrap.
        EXPECT_EQ(all.join(' '), big);
        const auto first = texts(d.pages[0], "fObs");
        if (together) {
            EXPECT_TRUE(first.empty());
            // The NOME field moves along with the long text: the band goes over as a unit, and the
            // 20 short rows stay behind on page 1.
            EXPECT_EQ(textOf(texts(d.pages[1], "fNome")), QStringList{"Grande"});
            EXPECT_NEAR(texts(d.pages[1], "fObs").front().box.top, 25.0, 1e-9);
        } else {
            ASSERT_FALSE(first.empty());
            EXPECT_NEAR(first.front().box.top, 25.0 + 20 * 10.0, 1e-9) << "starts right after row 20";
        }
    }
}

// Long texts in boxes that do not size themselves: a one-line field or
// variable is cut at its box (keeping its start, or its end when aligned to
// the right), a wrapping field wraps inside it; a caption prints whole.
TEST(ReportLayout, TextsStayInsideTheirBoxes)
{
    const QString longo = QStringLiteral("AGROPECUÁRIA SANTA MARIA DO RIO PARDO E FILHOS LTDA - FAZENDA BOA ESPERANÇA");
    struct Caso {
        const char* nome;
        rpt::Align align;
        bool variavel, quebra;
    };
    // Centre alignment is expected to keep the start of the text, like left alignment; only right
    // alignment keeps the end.
    const Caso casos[] = {
        {"esquerda", rpt::Align::Left, false, false}, {"direita", rpt::Align::Right, false, false},
        {"centro", rpt::Align::Center, false, false}, {"variavel", rpt::Align::Left, true, false},
        {"quebra", rpt::Align::Left, false, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Listing l({{longo, 1, longo}});
        const rpt::RectMM box{95, 0, 30, 9};
        // Fields and variables are both handled through their common TextElement base, so naming,
        // wrapping and the checks below are the same for either.
        rpt::TextElement* e = nullptr;
        if (c.variavel) {
            auto& v = l.detail->variable(QStringLiteral("v"), box, {}, c.align);
            v.setValue(longo);
            e = &v;
        } else {
            e = &l.detail->field(&l.pipe, QStringLiteral("NOME"), box, {}, c.align);
        }
        e->name = QStringLiteral("t");
        // Wraps inside the fixed box. With growth on, the box would stretch and the bottom edge
        // check would no longer hold.
        if (c.quebra)
            e->wrap(false);
        const auto itens = texts(l.r.generate(), "t");
        ASSERT_FALSE(itens.empty());
        for (const rpt::TextItem& t : itens) {
            // The x where the glyphs start once alignment is applied. The box's own left edge
            // would not reveal a right-aligned or centred text that sticks out on the left.
            const double x = rpt::TextMetrics::originX(t);
            EXPECT_GE(x, box.left + 10 - 1e-6) << t.text.toStdString();  // 10 mm left margin
            EXPECT_LE(x + rpt::TextMetrics::width(t.font, t.text), box.left + 10 + box.width + 1e-6) << t.text.toStdString();
            // The box ends 9 mm down in a band that starts at 25 mm, so no line may reach below 34
            // mm.
            EXPECT_LE(t.box.bottom(), 25 + box.bottom() + 1e-6) << t.text.toStdString();
        }
        if (!c.quebra) {
            ASSERT_EQ(itens.size(), 1u);
            EXPECT_FALSE(itens[0].text.isEmpty());
            if (c.align == rpt::Align::Right)
                EXPECT_TRUE(longo.endsWith(itens[0].text)) << itens[0].text.toStdString();
            else
                EXPECT_TRUE(longo.startsWith(itens[0].text)) << itens[0].text.toStdString();
            // As many characters as fit: one more would not.
            const QString mais = c.align == rpt::Align::Right ? longo.right(itens[0].text.size() + 1)
                                                               : longo.left(itens[0].text.size() + 1);
            // mais adds back one character on the side that was cut. If nothing had been cut, it
            // would be the same string again and this check would fail, so it also proves that the
            // cut took place.
            EXPECT_GT(rpt::TextMetrics::width(itens[0].font, mais), box.width);
        }
    }
    // A caption sizes itself and prints whole.
    Listing l(numbered(1));
    l.detail->label(longo, {95, 0, 30, 5}).name = QStringLiteral("cap");
    EXPECT_EQ(texts(l.r.generate(), "cap").front().text, longo);
}

// The edges of page breaking: a band exactly as tall as the rest of the page
// prints there; a kept-together band taller than a whole page cannot be
// kept together anywhere, so it starts where it is instead of leaving the
// rest of the page blank.
TEST(ReportLayout, BandFittingTheRestExactlyStaysAndAnOverTallKeptBandStartsWhereItIs)
{
    {
        Listing l(numbered(24));  // 24 rows of 10 mm leave 12 mm on page 1
        // The 12 mm band is exactly what remains: 25 + 240 + 12 = 277. A strict comparison, or a
        // rounding error without tolerance, would push it to a second page.
        l.r.addBand(rpt::BandKind::Summary, 12).label(QStringLiteral("Fim"), {0, 0, 40, 5}).name = QStringLiteral("fim");
        const rpt::Document d = l.r.generate();
        EXPECT_EQ(d.pageCount(), 1);
        ASSERT_EQ(texts(d.pages[0], "fim").size(), 1u);
        EXPECT_NEAR(texts(d.pages[0], "fim").front().box.top, 25 + 240.0, 1e-9);
    }
    {
        // Long enough to need more than a whole page body, so that moving to a fresh page could
        // not keep the band in one piece.
        const QString big = QString(QStringLiteral("palavra ")).repeated(1500).trimmed();
        std::vector<Row> rows = numbered(3);
        rows.push_back({QStringLiteral("Grande"), 1, big});
        Listing l(rows);
        l.detail->keepTogether = true;
        auto& memo = l.detail->field(&l.pipe, QStringLiteral("OBS"), {95, 0, 90, 5});
        memo.name = QStringLiteral("fObs");
        memo.wrap();
        const rpt::Document d = l.r.generate();
        ASSERT_GE(d.pageCount(), 2);
        const auto first = texts(d.pages[0], "fObs");
        ASSERT_FALSE(first.empty()) << "moved to a new page first";
        // Straight after the three short rows, at 55 mm, although the band is marked to stay
        // together.
        EXPECT_NEAR(first.front().box.top, 25 + 3 * 10.0, 1e-9);
        QStringList all;
        for (const rpt::Page& p : d.pages) {
            EXPECT_LE(bodyBottom(p, kFooter), 277.0 + 1e-6) << "page " << p.number;
            for (const auto& t : texts(p, "fObs"))
                all << t.text;
        }
        EXPECT_EQ(all.join(' '), big);
    }
}

// Totals from band events: each row counted once even when its band moves
// to the next page, and the summary prints the full sum.
TEST(ReportLayout, TotalFromBandEventsIsRightAcrossPageBreaks)
{
    Listing l(numbered(40, 1.5));
    // Nothing resets this sum, so a second generate on the same Listing would go on adding to it.
    double total = 0;
    int calls = 0;
    auto& running = l.detail->variable(QStringLiteral("vRun"), {100, 0, 40, 5}, {}, rpt::Align::Right);
    running.displayFormat = QStringLiteral("#,0.00");
    // Runs before the band's texts are taken, so the running total printed on a row already
    // includes that row. The order inside matters too: add first, then set the variable.
    l.detail->beforePrint = [&](rpt::Band&) {
        ++calls;
        total += l.pipe.asFloat(QStringLiteral("VALOR"));
        running.setValue(total);
    };
    auto& sum = l.r.addBand(rpt::BandKind::Summary, 8).variable(QStringLiteral("vTotal"), {100, 0, 40, 5}, {}, rpt::Align::Right);
    sum.displayFormat = QStringLiteral("#,0.00");
    // Calculated when the summary prints, after the last row. A value set while the report is
    // being built would have been 0.
    sum.onCalc = [&](rpt::Variable& v) { v.setValue(total); };
    const rpt::Document d = l.r.generate();
    ASSERT_EQ(d.pageCount(), 2);
    // Row 26 is the one that does not fit on page 1. If the event ran again when its band moved,
    // there would be 41 calls and page 2 would open with 565,50 instead of 526,50.
    EXPECT_EQ(calls, 40);
    // 1.5 * (1 + ... + 40) = 1230
    EXPECT_EQ(textOf(texts(d, "vTotal")), QStringList{"1.230,00"});
    EXPECT_EQ(texts(d.pages[0], "vRun").back().text, QStringLiteral("487,50"));  // rows 1..25
    // Rows 1 to 26: 1.5 * 351 = 526.5.
    EXPECT_EQ(texts(d.pages[1], "vRun").front().text, QStringLiteral("526,50"));
}

// Subreport in a fixed area of a band printed once: short output leaves the
// band as laid out; longer output grows the area, moves what lies below and
// lengthens rules crossing the area's foot; very long output goes on over
// pages without losing a row.
TEST(ReportLayout, SubreportAreaOverflow)
{
    struct Case {
        int rows;
        double belowTop;     // top of the label under the area
        double ruleBottom;   // foot of the rule crossing the area's foot
        int pages;
    };
    // Area at top 10, 20 high (foot 30); rows of 5 mm.
    const Case cases[] = {{3, 25 + 32, 25 + 31, 1}, {4, 25 + 32, 25 + 31, 1}, {8, 25 + 52, 25 + 51, 1}, {120, -1, -1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        db::MemTable table;
        fill(table, numbered(c.rows));
        rpt::Pipeline lines(QStringLiteral("BDE_Linhas"), &table);
        Listing l({});
        l.r.pipeline = nullptr;  // the detail band prints once
        l.detail->field(nullptr, {}, {0, 0, 1, 1});
        auto& sub = l.detail->subReport({5, 10, 100, 20}, &lines);
        sub.report().addBand(rpt::BandKind::Detail, 5).field(&lines, QStringLiteral("NOME"), {0, 0, 50, 4}).name =
            QStringLiteral("sNome");
        l.detail->label(QStringLiteral("SOMAS"), {5, 32, 20, 4}).name = QStringLiteral("below");
        // Starts above the area and ends 1 mm past its foot at 30, so it has to lengthen with the
        // area. The next rule stops at 20, above the foot, and must keep its length.
        l.detail->vline(2, 5, 31).name = QStringLiteral("rule");
        l.detail->vline(3, 5, 20).name = QStringLiteral("short");
        const rpt::Document d = l.r.generate();
        EXPECT_EQ(d.pageCount(), c.pages);
        const auto names = texts(d, "sNome");
        ASSERT_EQ(int(names.size()), c.rows);
        EXPECT_EQ(names.back().text, QStringLiteral("Linha %1").arg(c.rows));
        // Positions in a subreport count from its area: 10 mm margin plus 5 across, and 25 plus 10
        // down.
        EXPECT_NEAR(names.front().box.left, 10 + 5, 1e-9);
        EXPECT_NEAR(names.front().box.top, 25 + 10, 1e-9);
        for (const rpt::Page& p : d.pages)
            EXPECT_LE(bodyBottom(p, kFooter), 277.0 + 1e-6);
        if (c.belowTop > 0) {
            EXPECT_NEAR(texts(d, "below").front().box.top, c.belowTop, 1e-9);
            // The namespace is spelled out because the local pipeline called lines hides the
            // helper function of that name.
            EXPECT_NEAR(rpttest::lines(d.pages[0], "rule").front().y2, c.ruleBottom, 1e-9);
            EXPECT_NEAR(rpttest::lines(d.pages[0], "short").front().y2, 25 + 20, 1e-9) << "rules above the foot stay";
        } else {
            // Spread over pages: the label under the area ends up after the last row.
            const auto below = texts(d, "below");
            ASSERT_EQ(below.size(), 1u);
            // Comparing within the last page is enough, because the label is also required to be
            // on that page.
            EXPECT_GE(below.front().box.top, texts(d.pages.back(), "sNome").back().box.bottom() - 1e-9);
            EXPECT_TRUE(texts(d.pages.back(), "below").size() == 1u);
            // The rule crossing the area's foot runs on over every page, in one
            // segment a page, from the body's top on the pages after the first.
            double length = 0;
            for (const rpt::Page& p : d.pages) {
                const auto seg = rpttest::lines(p, "rule");
                ASSERT_EQ(seg.size(), 1u) << "page " << p.number;
                EXPECT_NEAR(seg.front().y1, p.number == 1 ? 25 + 5 : 25, 1e-9) << "page " << p.number;
                EXPECT_LE(seg.front().y2, 277.0 + 1e-6);
                length += seg.front().y2 - seg.front().y1;
            }
            // From 5 down to 1 above the label: 26 mm grown by the rows' excess over the area.
            EXPECT_NEAR(length, 26 + (c.rows * 5.0 - 20), 1e-6);
        }
    }
}

// Ten rows of 5 mm outgrow the 10 mm area and need 50 mm, while page 1 has 12 left. Two rows would
// fit there, so an empty page 1 shows that the subreport was really kept whole.
TEST(ReportLayout, KeptTogetherSubreportStartsOnTheNextPageWhole)
{
    db::MemTable table;
    fill(table, numbered(10));
    rpt::Pipeline lines(QStringLiteral("BDE_Linhas"), &table);
    Listing l(numbered(24));  // 24 rows of 10 mm leave 12 mm on page 1
    rpt::Report& host = l.r;
    rpt::Band& sum = host.addBand(rpt::BandKind::Summary, 30);
    // The band itself may split, which leaves the subreport's own keepTogether as the setting
    // under test.
    sum.keepTogether = false;
    auto& sub = sum.subReport({0, 0, 100, 10}, &lines);
    sub.keepTogether = true;
    sub.report().addBand(rpt::BandKind::Detail, 5).field(&lines, QStringLiteral("NOME"), {0, 0, 50, 4}).name =
        QStringLiteral("sNome");
    const rpt::Document d = host.generate();
    ASSERT_EQ(d.pageCount(), 2);
    EXPECT_TRUE(texts(d.pages[0], "sNome").empty());
    EXPECT_EQ(texts(d.pages[1], "sNome").size(), 10u);
}

// A figure wider than its box shrinks on its baseline down to the legible
// minimum and past it prints whole; a text is cut; a figure that fits keeps
// its type.
TEST(ReportLayout, FiguresShrinkToTheirBoxTextsAreCut)
{
    // The name is all digits on purpose: it looks like a number but comes from a text field, so it
    // must be cut and not shrunk.
    Listing l({{QStringLiteral("12345678901234567890"), 98765432109.87, {}}});
    rpt::Band& b = *l.detail;
    b.field(&l.pipe, QStringLiteral("VALOR"), {100, 0, 18, 5}, {"Arial", 8}, rpt::Align::Right,
            QStringLiteral("#,0.00;-#,0.00")).name = QStringLiteral("narrow");
    // Far too narrow even for the smallest legible type, so the figure prints whole at that size
    // and runs past its box instead of losing digits.
    b.field(&l.pipe, QStringLiteral("VALOR"), {100, 6, 6, 5}, {"Arial", 8}, rpt::Align::Right,
            QStringLiteral("#,0.00;-#,0.00")).name = QStringLiteral("tiny");
    b.field(&l.pipe, QStringLiteral("NOME"), {130, 0, 10, 5}, {"Arial", 8}, rpt::Align::Right).name = QStringLiteral("text");
    rpt::Variable& v = b.variable(QStringLiteral("var"), {150, 0, 6, 5}, {"Arial", 8}, rpt::Align::Right);
    // A variable has no field kind to go by; the whole number it holds is enough for it to be
    // shrunk as a figure.
    v.setValue(QVariant::fromValue(qint64(1234567)));
    const rpt::Document d = l.r.generate();
    const rpt::TextItem whole = texts(d, QStringLiteral("fValor")).at(0);
    const rpt::TextItem narrow = texts(d, QStringLiteral("narrow")).at(0), tiny = texts(d, QStringLiteral("tiny")).at(0);
    // The same amount in Listing's 30 mm column fits at the default 10 points and must not be
    // touched.
    EXPECT_EQ(whole.font.pointSize, 10);
    EXPECT_EQ(narrow.text, QStringLiteral("98.765.432.109,87"));
    EXPECT_LT(narrow.font.pointSize, 8);
    EXPECT_GT(narrow.font.pointSize, rpt::kMinFigurePoints);
    EXPECT_LE(rpt::TextMetrics::width(narrow.font, narrow.text), 18.0 + 1e-6);
    // A tenth of a point more would no longer fit, so the type is reduced no further than it has
    // to be.
    EXPECT_GT(rpt::TextMetrics::width({"Arial", narrow.font.pointSize + 0.1}, narrow.text), 18.0);
    // The same baseline as at its own size.
    EXPECT_NEAR(narrow.box.top + rpt::TextMetrics::ascent(narrow.font),
                l.r.page.marginTop + 15 + rpt::TextMetrics::ascent({"Arial", 8}), 1e-6);
    EXPECT_EQ(tiny.text, QStringLiteral("98.765.432.109,87"));
    EXPECT_EQ(tiny.font.pointSize, rpt::kMinFigurePoints);
    const rpt::TextItem text = texts(d, QStringLiteral("text")).at(0);
    EXPECT_EQ(text.font.pointSize, 8);
    EXPECT_TRUE(QStringLiteral("12345678901234567890").endsWith(text.text));
    EXPECT_LT(text.text.size(), 20);
    EXPECT_EQ(texts(d, QStringLiteral("var")).at(0).text, QStringLiteral("1234567"));
    EXPECT_LT(texts(d, QStringLiteral("var")).at(0).font.pointSize, 8);
}

// Rows of a subreport with continuation bands run over pages: each page the
// rows break on ends with the carried band right under its last row, each
// next page starts with the brought-forward band, both over the rows printed
// before the break; a frame around the rows stays open at the cut; the
// heading above the area never stays behind without a row.
TEST(ReportLayout, SubreportRowsCarryTheirSumsAcrossPages)
{
    db::MemTable table;
    // VALOR equals the row number here, so a printed row tells both which row it is and what it
    // adds to the sum.
    fill(table, numbered(70));
    rpt::Pipeline rows(QStringLiteral("BDE_Linhas"), &table);
    Listing l(numbered(24));  // 24 rows of 10 mm leave 12 mm on page 1
    rpt::Report& host = l.r;
    rpt::Band& sum = host.addBand(rpt::BandKind::Summary, 40);
    // Lets the block break between rows; the continuation bands are only used when it does.
    sum.keepTogether = false;
    sum.label(QStringLiteral("Cabeçalho do bloco"), {0, 0, 60, 5}).name = QStringLiteral("heading");
    sum.shape({0, 6, 100, 30}).name = QStringLiteral("frame");
    auto& sub = sum.subReport({0, 8, 100, 26}, &rows);
    sub.report().pipeline = &rows;
    // Ties the 8 mm above the area to the first row. Heading and row need 13 mm and page 1 has 12,
    // so both start on page 2.
    sub.headingAbove = 8;
    sub.report().addBand(rpt::BandKind::Detail, 5).field(&rows, QStringLiteral("VALOR"), {10, 0, 30, 5}, {},
                                                          rpt::Align::Right, QStringLiteral("0")).name = QStringLiteral("row");
    // Gives a band a sum that is worked out when the band prints. It reads recNo at that moment,
    // so on both sides of a break the pipeline must still stand on the last row printed: after row
    // 40 both bands say 820, while standing on row 41 would give 861.
    auto runningSum = [&rows](rpt::Band& b, const QString& name, double top) {
        rpt::Variable& v = b.variable(name, {50, top, 30, 5}, {}, rpt::Align::Right);
        v.onCalc = [&rows](rpt::Variable& var) { var.setValue(rows.sumTo(QStringLiteral("VALOR"), rows.recNo())); };
    };
    // Inside a subreport the page header and footer are the continuation bands: they belong to the
    // places where the rows break, not to the top and foot of the paper.
    rpt::Band& broughtForward = sub.report().addBand(rpt::BandKind::PageHeader, 7);
    broughtForward.label(QStringLiteral("Cabeçalho do bloco"), {0, 0, 60, 5}).name = QStringLiteral("again");
    runningSum(broughtForward, QStringLiteral("brought"), 1);
    runningSum(sub.report().addBand(rpt::BandKind::PageFooter, 6), QStringLiteral("carried"), 0.5);
    const rpt::Document d = host.generate();
    ASSERT_GE(d.pageCount(), 3);
    // Page 1 has room for the heading but for no row under it: both start page 2.
    EXPECT_TRUE(texts(d.pages[0], QStringLiteral("heading")).empty());
    EXPECT_TRUE(texts(d.pages[0], QStringLiteral("carried")).empty());
    int before = 0, seen = 0;  // rows on the pages before: 1 + 2 + ... + before
    for (const rpt::Page& p : d.pages) {
        SCOPED_TRACE(p.number);
        const auto r = texts(p, QStringLiteral("row"));
        if (r.empty())
            continue;
        const int last = r.back().text.toInt();
        const auto carried = texts(p, QStringLiteral("carried")), brought = texts(p, QStringLiteral("brought"));
        // True once an earlier page held rows. The brought-forward sum is compared before seen and
        // before are updated, because it covers the earlier pages and not this one.
        if (seen > 0) {
            ASSERT_EQ(brought.size(), 1u);
            EXPECT_EQ(brought[0].text, QString::number(before * (before + 1) / 2));
            EXPECT_LT(brought[0].box.bottom(), r.front().box.top + 2.0 + 1e-6);
            EXPECT_EQ(texts(p, QStringLiteral("again")).size(), 1u);
        }
        seen += int(r.size());
        before = last;
        if (last < 70) {
            ASSERT_EQ(carried.size(), 1u);
            EXPECT_EQ(carried[0].text, QString::number(last * (last + 1) / 2));
            // The last row's top, plus its 5 mm height, plus the variable's 0.5 mm offset: the
            // band follows the rows directly instead of sitting at the page's foot.
            EXPECT_NEAR(carried[0].box.top, r.back().box.top + 5 + 0.5, 1e-6);
            EXPECT_LE(carried[0].box.bottom(), 297.0 - 10 - 10 + 1e-6);
        } else {
            // The page with row 70 has nothing left to carry, so the band must not print there.
            EXPECT_TRUE(carried.empty());
        }
        // The frame: no edge drawn across the rows.
        for (const auto& li : lines(p, QStringLiteral("frame")))
            if (li.y1 == li.y2)
                for (const auto& t : r)
                    EXPECT_FALSE(li.y1 > t.box.top - 1e-6 && li.y1 < t.box.bottom() + 1e-6) << "edge at " << li.y1;
    }
    EXPECT_EQ(seen, 70);
}

TEST(ReportLayout, DisplayFormatsOfFieldsAndVariables)
{
    struct Case {
        db::FieldKind kind;
        QVariant value;
        const char* format;
        const char* text;
    };
    // A negative figure uses the second section, which may replace the sign with brackets. "0 %"
    // adds the sign without multiplying by 100. In the masks, 0 in the middle part means the value
    // holds no punctuation and gets it from the mask, and 1 means it already has it; a short value
    // leaves blanks in the unused places. A null value prints as empty, not as zero.
    const Case cases[] = {
        {db::FieldKind::Float, 1234.5, "#,0.00;-#,0.00", "1.234,50"},
        {db::FieldKind::Float, -3.0, "#,0.00;-#,0.00", "-3,00"},
        {db::FieldKind::Float, -5.0, "#,0.00;(#,0.00)", "(5,00)"},
        {db::FieldKind::Float, 12345.0, "#,0;-#,0", "12.345"},
        {db::FieldKind::Float, 12.0, "0 %", "12 %"},
        {db::FieldKind::Float, 7.25, "", "7,25"},
        {db::FieldKind::DateTime, fmt::encodeDate(2026, 3, 5), "dd/mm/yyyy", "05/03/2026"},
        {db::FieldKind::DateTime, fmt::encodeDate(2026, 3, 5), "", "05/03/2026"},
        {db::FieldKind::String, QStringLiteral("12345678000195"), "00.000.000/0000-00;0;", "12.345.678/0001-95"},
        {db::FieldKind::String, QStringLiteral("1234"), "00.000.000/0000-00;0;", "12.34 .   /    -  "},
        {db::FieldKind::String, QStringLiteral("12.345.678/0001-95"), "00.000.000/0000-00;1;_", "12.345.678/0001-95"},
        {db::FieldKind::Float, QVariant(), "#,0.00", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(rpt::formatValue(c.value, c.kind, QString::fromLatin1(c.format)), QString::fromUtf8(c.text));
    }

    // Through a pipeline: a right-aligned field ends at its box's right edge.
    Listing l({{QStringLiteral("A"), -1234.567, {}}});
    const rpt::Document d = l.r.generate();
    const auto v = texts(d, "fValor");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v.front().text, QStringLiteral("-1.234,57"));
    // Right edge of the column on paper: margin 10, box left 60, width 30.
    EXPECT_NEAR(rpt::TextMetrics::originX(v.front()) + rpt::TextMetrics::width(v.front().font, v.front().text),
                10 + 60 + 30, 1e-9);
    // A figure without format prints a whole number without separators.
    rpt::Variable fig;
    fig.setValue(qlonglong(12345));
    EXPECT_EQ(fig.text(), QStringLiteral("12345"));
}

TEST(ReportLayout, UnknownFieldIsAClearError)
{
    Listing l(numbered(1));
    // Adding the field is outside the try block: an unknown name must be accepted here and
    // reported only by generate.
    l.detail->field(&l.pipe, QStringLiteral("NAO_EXISTE"), {0, 5, 10, 4});
    try {
        l.r.generate();
        FAIL() << "no error";
    } catch (const rpt::ReportError& e) {
        // The message has to name both the field and the pipeline, so that the faulty element can
        // be found in a report with several of them.
        EXPECT_TRUE(e.message().contains("NAO_EXISTE")) << e.what();
        EXPECT_TRUE(e.message().contains("BDE")) << e.what();
    }
    // 0 means that no traversal is under way. An error halfway through must reset it too, or later
    // reads would still come from the row where it stopped.
    EXPECT_EQ(l.pipe.recNo(), 0) << "the pipeline leaves its traversal";
}

TEST(ReportLayout, ErrorOfABandEventInASubreportPropagatesAndEndsEveryTraversal)
{
    db::MemTable table;
    fill(table, numbered(5));
    rpt::Pipeline lines(QStringLiteral("BDE_Linhas"), &table);
    Listing l(numbered(2));
    auto& sub = l.detail->subReport({0, 6, 100, 4}, &lines);
    rpt::Band& line = sub.report().addBand(rpt::BandKind::Detail, 4);
    // Throws on the third inner row while the first outer row is still printing, so both pipelines
    // are in the middle of their rows when the exception passes through.
    line.beforePrint = [&](rpt::Band&) {
        if (lines.recNo() == 3)
            throw std::runtime_error("falha no evento");
    };
    EXPECT_THROW(l.r.generate(), std::runtime_error);
    EXPECT_EQ(l.pipe.recNo(), 0);
    EXPECT_EQ(lines.recNo(), 0);
    EXPECT_EQ(lines.asString(QStringLiteral("NOME")), QStringLiteral("Linha 1")) << "outside traversal: the first row";
}

// Page bands that leave no body (fixed or grown) are an error, not endless pages.
TEST(ReportLayout, PageBandsWithoutRoomForTheBodyAreAnError)
{
    Listing fixed(numbered(3));
    // 10 + 270 puts the header's foot at 280 mm, below the footer's top at 277, so no body height
    // is left.
    fixed.r.band(rpt::BandKind::PageHeader)->height = 270;
    EXPECT_THROW(fixed.r.generate(), rpt::ReportError);

    Listing grown(numbered(3));
    // The header's set height is fine here; only the wrapped text makes it fill the page. The
    // check therefore has to use the grown height, not the one set on the band.
    grown.r.band(rpt::BandKind::PageHeader)->label(QString(QStringLiteral("texto ")).repeated(3000), {0, 8, 30, 4}).wrap();
    EXPECT_THROW(grown.r.generate(), rpt::ReportError);
}

TEST(ReportLayout, LandscapeTurnMovesBandAlignedElementsAndPageSize)
{
    Listing l(numbered(1));
    auto& right = l.r.band(rpt::BandKind::PageHeader)->label(QStringLiteral("R"), {0, 0, 40, 5}, {}, rpt::Align::Right);
    right.name = QStringLiteral("right");
    // Takes the place of the box's left position, 0 here, and puts the right edge on the margin:
    // 210 - 10 = 200 mm, and 287 once the page is turned.
    right.bandAlign = rpt::BandAlign::Right;
    rpt::Document d = l.r.generate();
    EXPECT_NEAR(texts(d, "right").front().box.right(), 200.0, 1e-9);
    // Only the orientation changes between the two runs, so page size and aligned positions must
    // be worked out afresh by each generate.
    l.r.page.orientation = rpt::Orientation::Landscape;
    d = l.r.generate();
    EXPECT_DOUBLE_EQ(d.pages[0].widthMM, 297.0);
    EXPECT_DOUBLE_EQ(d.pages[0].heightMM, 210.0);
    EXPECT_NEAR(texts(d, "right").front().box.right(), 287.0, 1e-9);
    EXPECT_TRUE(d.landscape);
    const auto legal = rpt::PageSetup::legal();
    EXPECT_DOUBLE_EQ(legal.pageWidth(), 215.9);
    EXPECT_DOUBLE_EQ(legal.pageHeight(), 355.6);
}

TEST(ReportLayout, TextDumpListsEveryPrimitive)
{
    rpt::Report r(QStringLiteral("R"));
    r.page = rpt::PageSetup::legal();
    // Left comes first, then top: the label at 152.1, 6.9 is dumped at 153.60, 8.10.
    r.page.setMargins(1.5, 1.2, 1.3, 0.8);
    rpt::Band& b = r.addBand(rpt::BandKind::Detail, 20);
    b.label(QStringLiteral("N.º"), {152.1, 6.9, 4.8, 4.2}, {"Arial", 10, true}).name = QStringLiteral("ppLabel1");
    b.hline(12.7, 14.8, 200.3).name = QStringLiteral("ppLine1");
    b.shape({14.8, 3.4, 185.5, 10}, rpt::ShapeItem::RoundRect).name = QStringLiteral("ppShape1");
    b.checkBox({66.7, 5, 6.6, 6.3}).checked = true;
    const QString dump = rpt::dumpText(r.generate());
    // Elements come out in the order they were added, in page coordinates with the margins
    // included. The tag in brackets is the element's name, so the unnamed check box has none.
    EXPECT_EQ(dump, QStringLiteral("page 1 215.90x355.60\n"
                                   "text 153.60 8.10 4.80 4.20 \"Arial\" 10 b left \"N.º\" [ppLabel1]\n"
                                   "line 16.30 13.90 201.80 13.90 w0.75 [ppLine1]\n"
                                   "round 16.30 4.60 185.50 10.00 w0.75 [ppShape1]\n"
                                   "check 68.20 6.20 6.60 6.30 x\n"));
}

// A block taller than a page, cut page by page: every text line lands whole on
// exactly one page at its own place, lines and shapes keep their whole length,
// a page cut never splits a text line nor, when it can be kept, a kept range.
TEST(ReportLayout, PageCutsLoseMoveAndSplitNothing)
{
    // A fixed seed repeats the same blocks on each run, so a round that fails can be run again by
    // its number.
    std::mt19937 rng(20261215);
    std::uniform_real_distribution<double> u(0, 1);
    // Quarters are exact in binary, and rounding to them makes edges often meet exactly, which is
    // where an error in comparing a cut with an edge would show.
    auto quarter = [](double v) { return std::round(v * 4) / 4; };
    for (int round = 0; round < 1500; ++round) {
        SCOPED_TRACE(round);
        rpt::Block b;
        std::map<QString, std::pair<double, double>> texts, others;  // source: top and height / extent
        const int n = 1 + int(rng() % 50);
        for (int i = 0; i < n; ++i) {
            // One item in five may be up to 80 mm tall. As a page may have as little as 30 mm of
            // room, some texts fit on no page and force a cut.
            const double top = quarter(u(rng) * 400), h = quarter(u(rng) < 0.2 ? u(rng) * 80 : u(rng) * 8);
            const QString src = QString::number(i);
            switch (rng() % 3) {
            case 0: {
                rpt::TextItem t;
                t.box = {u(rng) * 100, top, 20, h};
                t.source = src;
                texts[src] = {top, h};
                b.add(t);
                break;
            }
            case 1: {
                rpt::LineItem l;
                l.x1 = u(rng) * 100;
                l.x2 = u(rng) * 100;
                // Lines are drawn both downwards and upwards, so code that takes y1 for the top
                // end would fail.
                const bool down = u(rng) < 0.5;
                l.y1 = down ? top : top + h;
                l.y2 = down ? top + h : top;
                l.source = src;
                others[src] = {top, h};
                b.add(l);
                break;
            }
            default: {
                rpt::ShapeItem sh;
                sh.box = {u(rng) * 100, top, 10, h};
                sh.source = src;
                others[src] = {top, h};
                b.add(sh);
            }
            }
            b.height = std::max(b.height, top + h);
        }
        // Up to two kept ranges, which may overlap, be longer than a page or reach past the end of
        // the block.
        for (int k = int(rng() % 3); k > 0; --k) {
            const double t = quarter(u(rng) * 400);
            b.keeps.emplace_back(t, t + quarter(u(rng) * 50));
        }
        // Copied before the block is moved into the Remainder, since b must not be read after
        // that.
        const auto keeps = b.keeps;
        const double room = 30 + quarter(u(rng) * 150);

        rpt::Remainder rest(std::move(b));
        std::map<QString, int> seen;
        std::map<QString, double> lengths;
        double offset = 0;  // block y of the current page's top
        // The bound stops the loop if a cut made no progress; the counts after it would then show
        // the missing items.
        for (int page = 0; page < 10000; ++page) {
            const bool last = rest.height() <= room;
            // First asks for a cut that respects the kept ranges. A result near 0 means there is
            // none, and the search is repeated without them. If that finds nothing either, a text
            // is taller than the page, and the cut is forced at the full room.
            double cut = last ? rest.height() : rest.findBreak(room, true);
            const bool keptWhole = cut > 0.01;
            if (!last && !keptWhole)
                cut = rest.findBreak(room, false);
            const bool forced = !last && cut <= 0.01;
            if (forced)
                cut = room;
            const rpt::Block pg = last ? rest.takeAll() : rest.take(cut);
            for (const rpt::Primitive& p : pg.items) {
                if (const auto* t = std::get_if<rpt::TextItem>(&p)) {
                    ++seen[t->source];
                    // Adding the heights already taken turns the page position back into the
                    // block's, so any shift of a text is noticed.
                    EXPECT_NEAR(t->box.top + offset, texts[t->source].first, 1e-6) << "text " << qPrintable(t->source);
                    EXPECT_NEAR(t->box.height, texts[t->source].second, 1e-9);
                    EXPECT_GE(t->box.top, -0.01) << "text " << qPrintable(t->source) << " above its page's part";
                    // On a forced cut a text may hang past the page's end, but it must still be
                    // whole and appear once. The last part has no cut to cross.
                    if (!forced && !last)
                        EXPECT_LE(t->box.top + t->box.height, cut + 0.01 + 1e-9)
                            << "text " << qPrintable(t->source) << " crosses the cut";
                } else if (const auto* l = std::get_if<rpt::LineItem>(&p)) {
                    // Only the vertical extent is added up: a line cut into parts must give back
                    // its original height, with no gap or overlap at the cuts.
                    lengths[l->source] += std::abs(l->y2 - l->y1);
                    EXPECT_GE(std::min(l->y1, l->y2), -0.01) << "line " << qPrintable(l->source);
                } else if (const auto* sh = std::get_if<rpt::ShapeItem>(&p)) {
                    lengths[sh->source] += sh->box.height;
                    EXPECT_GE(sh->box.top, -0.01) << "shape " << qPrintable(sh->source);
                }
            }
            // Checked only where the first search succeeded. For a range begun on an earlier page,
            // the part on this page counts from the page's top. For example, a range from 90 to
            // 130 is reported when the first page is cut at 100.
            if (!last && keptWhole)
                for (const auto& [t, bt] : keeps)
                    EXPECT_FALSE(std::max(t, offset) < offset + cut - 0.01 && bt > offset + cut + 0.01)
                        << "kept range " << t << "-" << bt << " cut at " << offset + cut;
            if (last)
                break;
            offset += cut;
        }
        // Goes through the texts put in, not those found, so one that vanished is looked up as 0
        // and fails.
        for (const auto& [src, th] : texts)
            EXPECT_EQ(seen[src], 1) << "text " << qPrintable(src);
        for (const auto& [src, th] : others)
            EXPECT_NEAR(lengths[src], th.second, 1e-6) << "line or shape " << qPrintable(src);
        // Stops after the first bad round, as the rest would only bury its messages.
        if (HasFailure())
            break;
    }
}
