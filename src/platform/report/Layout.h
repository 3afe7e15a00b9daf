#pragma once
// Internal: the layout pass behind Report::generate.

#include "platform/report/Report.h"

#include <chrono>
#include <utility>
#include <vector>

namespace rpt {

// A laid-out band: primitives relative to the band's top-left corner (x from
// the left margin), its final height, the ranges that must not be split, and
// per primitive the system data that produced it (texts fixed once the page,
// and at the end the page count, are known).
// Rows of a subreport with continuation bands (a page header or footer of
// its own): where its area lies in the block and where each row ends, so that
// a page breaks between two rows with the bands around the break.
struct Run {
    SubReport* sub = nullptr;
    double left = 0, top = 0;           // the area's corner in the block
    std::vector<double> rowBottoms;     // per detail row (row n at n - 1), block coordinates
};

struct Block {
    std::vector<Primitive> items;
    std::vector<const SystemData*> sys;
    std::vector<std::pair<double, double>> keeps;
    std::vector<Run> runs;
    double height = 0;
    void add(Primitive p, const SystemData* s = nullptr)
    {
        items.push_back(std::move(p));
        sys.push_back(s);
    }
    // Adds b's items moved by (dx, dy).
    void append(Block b, double dx, double dy);
};

class Layout {
public:
    using Clock = std::chrono::steady_clock;

    explicit Layout(Report& r) : root_(r) {}
    Document run();

    // The same pass in steps (LayoutJob): begin() runs the report's
    // beforePrint and lays out the first page's top; advance() lays out rows
    // until `pages` pages are complete, the deadline passes (checked between
    // rows, at least one row a call) or the report ends, and says whether it
    // ended. Pipelines leave their traversal between steps, so nothing outside
    // sees a row of the layout.
    void begin();
    bool advance(int pages, Clock::time_point deadline = Clock::time_point::max());
    bool finished() const { return phase_ == Phase::Done; }
    // Pages no later row can change: all once finished, else all but the
    // page being filled. Their page count texts are final once finished.
    int pagesDone() const;
    const Document& document() const { return doc_; }
    Document takeDocument() { return std::move(doc_); }

    // Lays out one band over the current row of its pipelines; width is the
    // width that band alignment refers to.
    Block measureBand(Band& band, double width);
    // A whole (sub)report without pages: title, details, summary; rows, when
    // given, gets the bottom of each detail row.
    Block measureChild(Report& child, double width, std::vector<double>* rows = nullptr);

private:
    struct Placed {
        int page;
        size_t item;
        const SystemData* sys;
    };
    enum class Phase { Idle, Rows, Summary, Done };
    void finish();
    void collectReports(Report& r);
    void setPageState(int page, int count);
    void startPage();
    void endPage(bool last);
    void place(Block b, bool keepTogether);
    void emitBlock(Block b, double y);
    double bodyBottom() const;
    double freshBodyTop() const;
    // A continuation band of a run's subreport laid out over its rows 1..row.
    Block continuation(const Run& run, BandKind kind, int row);
    // Moves a cut into a run's rows to a row boundary leaving room for its
    // carried band; the run and its last row on the page, or no run.
    struct RunBreak {
        double cut;
        const Run* run = nullptr;
        int row = 0;
    };
    RunBreak breakRuns(const class Remainder& rest, double cut, double room);

    Report& root_;
    std::vector<Report*> reports_;
    Document doc_;
    std::vector<Placed> placed_;
    double y_ = 0;
    double bodyTop_ = 0;  // y after the page's header bands
    Phase phase_ = Phase::Idle;
    int row_ = 0;         // last detail row laid out
    int rows_ = 0;        // detail rows to lay out (1 without a pipeline)
};

// What is left of a block taller than the room on a page, as it is placed
// page by page.
class Remainder {
public:
    explicit Remainder(Block b);
    // Height of what is left.
    double height() const { return b_.height - top_; }
    // The lowest cut at or above limit (from the top of what is left) that
    // splits no text line, picture or check box, nor (honourKeeps) a
    // kept-together range; 0 when none.
    // Kept ranges taller than maxKeep (a whole page) are not kept.
    double findBreak(double limit, bool honourKeeps, double maxKeep = 1e9) const;
    // Takes the part above y, moved up to 0; lines and shapes crossing y are
    // cut in two, their lower part left. Open: a frame without fill cut at y
    // draws no edge at y (its rows go on past the cut).
    Block take(double y, bool open = false);
    // Where what is left begins, in the block's coordinates; the block's runs.
    double top() const { return top_; }
    const std::vector<Run>& runs() const { return b_.runs; }
    // Takes all that is left.
    Block takeAll();

private:
    Block assemble(std::vector<std::pair<size_t, Primitive>> page, double height) const;

    Block b_;
    std::vector<double> tops_, bottoms_;  // per item of b_
    std::vector<size_t> order_;           // items by top
    std::vector<char> done_;              // item taken
    size_t next_ = 0;                     // first item in order_ not taken
    std::vector<std::pair<size_t, Primitive>> carried_;  // lower parts of cut items
    double top_ = 0;                                     // where what is left begins
};

}  // namespace rpt
