// The layout in steps: the pages equal those of one run, a page once done
// changes only in its page count, a failed step fails the job, an abandoned
// job runs nothing more.

#include "ReportFixture.h"

#include "platform/report/Render.h"

#include <climits>

using namespace rpttest;

namespace {

// A listing with "Página n de m" in its page footer: 25 rows of 10 mm a page.
struct Listing {
    // Members die in reverse order: r goes first, then the pipe it points to, then the table the
    // pipe reads. The pipe holds the table's address and the handlers capture this, so a Listing
    // has to stay where it was built.
    db::MemTable table;
    rpt::Pipeline pipe{QStringLiteral("BDE"), &table};
    rpt::Report r{QStringLiteral("R")};
    // Points at the band held by r. Tests swap its beforePrint through it, and a swapped handler
    // has to count rows itself if rowsLaidOut is to move.
    rpt::Band* detail = nullptr;
    int rowsLaidOut = 0;
    int ends = 0;

    explicit Listing(int rows)
    {
        fill(table, numbered(rows));
        r.pipeline = &pipe;
        // A fixed print time keeps the clock out of the layout.
        r.setPrintDateTime(fmt::encodeDate(2026, 3, 14) + fmt::encodeTime(8, 30, 0));
        r.addBand(rpt::BandKind::PageHeader, 15).label(QStringLiteral("Título"), {0, 0, 100, 6}).name = QStringLiteral("title");
        detail = &r.addBand(rpt::BandKind::Detail, 10);
        detail->field(&pipe, QStringLiteral("NOME"), {0, 0, 60, 5}).name = QStringLiteral("fNome");
        detail->beforePrint = [this](rpt::Band&) { ++rowsLaidOut; };
        rpt::Band& foot = r.addBand(rpt::BandKind::PageFooter, 10);
        auto& of = foot.systemData(rpt::SystemDataKind::PageNofM, {0, 2, 60, 5});
        of.name = QStringLiteral("pgOf");
        of.displayFormat = QStringLiteral("Página %1 de %2");
        foot.systemData(rpt::SystemDataKind::PageCount, {150, 2, 40, 5}).name = QStringLiteral("count");
        r.afterPrint = [this](rpt::Report&) { ++ends; };
    }
};

// Wraps a copy of the page in a one-page document, since dumpText takes only documents. The
// returned text is a snapshot that later changes to the job's page can't reach.
QString dumpOf(const rpt::Page& p)
{
    rpt::Document d;
    d.pages.push_back(p);
    return rpt::dumpText(d);
}

}  // namespace

TEST(LayoutJob, StepsGiveThePagesOfOneRunAndDonePagesChangeOnlyInTheirCount)
{
    struct Case {
        const char* name;
        int rows;
        bool summary;     // a summary band that grows over the page foot
    };
    const Case cases[] = {{"three pages", 60, false}, {"empty", 0, false}, {"summary split over pages", 30, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Listing l(c.rows);
        if (c.summary) {
            rpt::Band& sum = l.r.addBand(rpt::BandKind::Summary, 8);
            sum.keepTogether = false;
            // 400 repeats of 16 characters give 6400 characters in a 60 mm column. With
            // keepTogether off the band may break across pages.
            sum.label(QString(QStringLiteral("linha de resumo ")).repeated(400), {0, 0, 60, 5}).wrap();
        }
        const QString whole = rpt::dumpText(l.r.generate());

        // One row a step, each done page read as it comes.
        rpt::LayoutJob job(l.r);
        std::vector<QString> firstSeen;
        int steps = 0;
        // INT_MAX is a page target no case reaches, so the zero time budget alone ends each call.
        // The loop terminates only because a call still makes progress with no time left.
        while (!job.runUntil(INT_MAX, std::chrono::milliseconds(0))) {
            ++steps;
            for (int i = int(firstSeen.size()); i < job.pagesDone(); ++i)
                firstSeen.push_back(dumpOf(job.page(i)));
        }
        // The call that finishes returns true and isn't counted, hence rows - 1. For the empty
        // case the bound is -1 and holds trivially.
        EXPECT_GE(steps, c.rows - 1) << "one row a step";
        const rpt::Document d = job.takeDocument();
        EXPECT_EQ(rpt::dumpText(d), whole);
        // Pages completed by the finishing call never enter firstSeen, so it may be shorter than
        // the document. ASSERT stops here because the loop below indexes d.pages by firstSeen's
        // positions.
        ASSERT_LE(firstSeen.size(), d.pages.size());
        for (size_t i = 0; i < firstSeen.size(); ++i) {
            // Before the end the count reads "...", after it the count.
            QString expected = firstSeen[i];
            // Two fields carry the count. With 3 pages this turns the end of "Página 1 de ..."
            // into "de 3", and the next replace turns the field that is nothing but "..." into
            // "3". The closing quote in the pattern ties the match to the end of a text.
            expected.replace(QStringLiteral("de ...\""), QStringLiteral("de %1\"").arg(d.pageCount()));
            expected.replace(QStringLiteral("\"...\""), QStringLiteral("\"%1\"").arg(d.pageCount()));
            EXPECT_TRUE(firstSeen[i].contains(QStringLiteral("de ...\""))) << "page " << i + 1;
            EXPECT_EQ(expected, dumpOf(d.pages[i])) << "page " << i + 1;
        }
    }
}

TEST(LayoutJob, UntilAPageStopsThere)
{
    Listing l(100);
    rpt::LayoutJob job(l.r);
    EXPECT_FALSE(job.runUntil(1));
    EXPECT_EQ(job.pagesDone(), 1);
    EXPECT_EQ(l.rowsLaidOut, 26) << "the rows of page 1 and the one that opened page 2";
    EXPECT_EQ(l.pipe.recNo(), 0) << "between steps the pipeline is out of its traversal";
    EXPECT_FALSE(job.runUntil(3));
    EXPECT_EQ(job.pagesDone(), 3);
    // 100 rows at 25 a page fill exactly 4 pages, and the end closes the last one.
    EXPECT_TRUE(job.runToEnd());
    EXPECT_EQ(job.pagesDone(), 4);
    EXPECT_EQ(l.ends, 1);
}

TEST(LayoutJob, AFailedStepFailsTheJobAndAnAbandonedOneRunsNothingMore)
{
    Listing l(100);
    // Row 40 falls on page 2 (rows 26 to 50). The first runUntil(1) stops after row 26 and passes,
    // so the throw comes in runToEnd.
    l.detail->beforePrint = [&l](rpt::Band&) {
        if (++l.rowsLaidOut == 40)
            throw std::runtime_error("ORA-01013: user requested cancel of current operation");
    };
    {
        rpt::LayoutJob job(l.r);
        job.runUntil(1);
        EXPECT_THROW(job.runToEnd(), std::runtime_error);
        EXPECT_TRUE(job.failed());
        EXPECT_FALSE(job.finished());
        const int rows = l.rowsLaidOut;
        EXPECT_THROW(job.runUntil(2), std::runtime_error) << "the same error again";
        EXPECT_THROW(job.takeDocument(), std::runtime_error);
        EXPECT_EQ(l.rowsLaidOut, rows) << "nothing laid out after the failure";
        EXPECT_EQ(l.pipe.recNo(), 0);
    }
    EXPECT_EQ(l.ends, 0);

    // The same report is laid out again after the failed job, so this part also needs that failure
    // to leave the report usable.
    l.rowsLaidOut = 0;
    l.detail->beforePrint = [&l](rpt::Band&) { ++l.rowsLaidOut; };
    {
        rpt::LayoutJob job(l.r);
        job.runUntil(2);
    }
    // Two full pages of 25 rows plus the row that opened page 3.
    EXPECT_EQ(l.rowsLaidOut, 51);
    EXPECT_EQ(l.ends, 0) << "an abandoned layout never ends";
    EXPECT_EQ(l.pipe.recNo(), 0);
}

TEST(LayoutJob, ALayoutEnteredFromItsOwnEventIsRefused)
{
    Listing l(60);
    // Null until the job exists, as the handler is installed before the job is built.
    rpt::LayoutJob* running = nullptr;
    bool refused = false;
    l.detail->beforePrint = [&](rpt::Band&) {
        // Re-enters at a single record, in the middle of page 2. The error is caught inside the
        // handler, otherwise it would leave through the outer run and fail that job.
        if (running && l.pipe.recNo() == 30) {
            try {
                running->runToEnd();
            } catch (const rpt::ReportError&) {
                refused = true;
            }
        }
    };
    rpt::LayoutJob job(l.r);
    running = &job;
    EXPECT_TRUE(job.runToEnd());
    EXPECT_TRUE(refused);
    // 25 + 25 + 10 rows: the refused call neither ended the outer layout early nor added pages.
    EXPECT_EQ(job.takeDocument().pageCount(), 3);
}
