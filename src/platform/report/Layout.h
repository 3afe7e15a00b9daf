#pragma once
// Internal: the layout pass behind Report::generate.

#include "platform/report/Report.h"

#include <utility>
#include <vector>

namespace rpt {

// A laid-out band: primitives relative to the band's top-left corner (x from
// the left margin), its final height, the ranges that must not be split, and
// per primitive the system data that produced it (texts fixed once the page,
// and at the end the page count, are known).
struct Block {
    std::vector<Primitive> items;
    std::vector<const SystemData*> sys;
    std::vector<std::pair<double, double>> keeps;
    double height = 0;
    void add(Primitive p, const SystemData* s = nullptr)
    {
        items.push_back(std::move(p));
        sys.push_back(s);
    }
    void append(const Block& b, double dx, double dy);
};

class Layout {
public:
    explicit Layout(Report& r) : root_(r) {}
    Document run();

    // Lays out one band over the current row of its pipelines; width is the
    // width that band alignment refers to.
    Block measureBand(Report& owner, Band& band, double width);
    // A whole (sub)report without pages: title, details, summary.
    Block measureChild(Report& child, double width);

private:
    struct Placed {
        int page;
        size_t item;
        const SystemData* sys;
    };
    void collectReports(Report& r);
    void setPageState(int page, int count);
    void startPage();
    void endPage(bool last);
    void place(Block b, bool keepTogether);
    void emitBlock(const Block& b, double y);
    double bodyBottom() const;
    double freshBodyTop() const;

    Report& root_;
    std::vector<Report*> reports_;
    Document doc_;
    std::vector<Placed> placed_;
    double y_ = 0;
    double bodyTop_ = 0;  // y after the page's header bands
};

// Splits a block at y: the part above stays in first, the rest (moved up by
// y) is returned. Lines and shapes crossing y are cut in two.
Block splitBlock(Block& first, double y);
// The lowest cut at or above limit that splits no text line, picture or
// check box, nor (honourKeeps) a kept-together range; 0 when none.
double findBreak(const Block& b, double limit, bool honourKeeps);

}  // namespace rpt
