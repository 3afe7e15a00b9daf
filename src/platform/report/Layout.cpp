// Layout: bands over pipeline rows, page breaks, subreport areas, page
// numbers and counts.
#include "platform/report/Layout.h"

#include "platform/format/Format.h"
#include "platform/report/TextMetrics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rpt {

namespace {
// Each Step raises this, so a lookup cached under an older number is stale. It is not put back
// when a nested pass ends, so the outer pass sees a new number afterwards and looks things up
// again.
unsigned generation = 0;
int running = 0;  // nesting depth of layout passes
// Counts by construction and destruction, so the depth comes right again when a pass ends in an
// exception. It is a count and not a flag because a report event may lay out another report inside
// the pass.
struct Running {
    Running() { ++running; }
    ~Running() { --running; }
};
}  // namespace

// 0 means that no pass is running. Inside a pass the number is already raised, so the first pass
// sees 1.
unsigned layoutGeneration()
{
    return running > 0 ? generation : 0;
}

namespace {

// Tolerance in millimetres for comparing positions. These are sums of many doubles, so edges meant
// to touch can differ by rounding.
constexpr double kEps = 0.01;
// Elements within this distance above a subreport area's foot count as below it.
constexpr double kAreaSlack = 0.5;

// The vertical span of a primitive, with top <= bottom even for a line drawn upwards.
struct Extent {
    double top, bottom;
};

Extent extentOf(const Primitive& p)
{
    return std::visit(
        [](const auto& it) -> Extent {
            using T = std::decay_t<decltype(it)>;
            if constexpr (std::is_same_v<T, LineItem>)
                return {std::min(it.y1, it.y2), std::max(it.y1, it.y2)};
            else
                return {it.box.top, it.box.bottom()};
        },
        p);
}

void moveBy(Primitive& p, double dx, double dy)
{
    std::visit(
        [dx, dy](auto& it) {
            using T = std::decay_t<decltype(it)>;
            if constexpr (std::is_same_v<T, LineItem>) {
                it.x1 += dx;
                it.x2 += dx;
                it.y1 += dy;
                it.y2 += dy;
            } else {
                it.box.left += dx;
                it.box.top += dy;
            }
        },
        p);
}

// Text, images and check boxes move to the next page whole. Lines and shapes are missing here
// because cutAt can divide them.
bool isUnbreakable(const Primitive& p)
{
    return std::holds_alternative<TextItem>(p) || std::holds_alternative<ImageItem>(p) ||
           std::holds_alternative<CheckBoxItem>(p);
}

// Shift of a y position by the growth of the subreport areas above it.
struct Growth {
    // With a foot at 30 and an excess of 12, y 40 becomes 52 and y 20 stays. 29.6 also moves, to
    // 41.6, as it lies within the slack. Several areas above y add up.
    std::vector<std::pair<double, double>> areas;  // area foot, excess
    double at(double y) const
    {
        double s = 0;
        for (const auto& [foot, excess] : areas)
            if (foot <= y + kAreaSlack)
                s += excess;
        return s;
    }
};

}  // namespace

// Moves b's items, runs and keeps into this block, shifted by dx and dy. The height is left alone:
// callers stack blocks in different ways and set it themselves.
void Block::append(Block b, double dx, double dy)
{
    for (Run& r : b.runs) {
        r.left += dx;
        r.top += dy;
        for (double& y : r.rowBottoms)
            y += dy;
        runs.push_back(std::move(r));
    }
    // sys runs parallel to items, one entry for each, so the two are always moved or extended
    // together.
    if (items.empty() && keeps.empty()) {
        // The first block appended: its items move over whole.
        items = std::move(b.items);
        sys = std::move(b.sys);
        for (Primitive& p : items)
            moveBy(p, dx, dy);
        for (const auto& [t, bt] : b.keeps)
            keeps.emplace_back(t + dy, bt + dy);
        return;
    }
    if (items.capacity() < items.size() + b.items.size()) {
        // Doubling at least: a subreport appends one row's block at a time.
        const size_t n = std::max(items.size() + b.items.size(), items.capacity() * 2);
        items.reserve(n);
        sys.reserve(n);
    }
    for (size_t i = 0; i < b.items.size(); ++i) {
        moveBy(b.items[i], dx, dy);
        add(std::move(b.items[i]), b.sys[i]);
    }
    for (const auto& [t, bt] : b.keeps)
        keeps.emplace_back(t + dy, bt + dy);
}

namespace {

// Cuts a line or shape crossing y in two: the part above y stays in p, the
// part below is returned. False for other primitives.
bool cutAt(Primitive& p, double y, Primitive& below)
{
    // Callers come here only when the line reaches more than kEps past both sides of y, so y2 - y1
    // is not zero. From (0,0) to (10,40) cut at 10: t is 0.25, and both parts meet at (2.5,10).
    if (auto* l = std::get_if<LineItem>(&p)) {
        LineItem b = *l;
        // Decided before the ends change: which end lies below the cut depends on the drawing
        // direction, and each part keeps that direction.
        const bool downward = l->y2 >= l->y1;
        const double t = (y - l->y1) / (l->y2 - l->y1);
        const double xc = l->x1 + t * (l->x2 - l->x1);
        if (downward) {
            l->x2 = xc, l->y2 = y;
            b.x1 = xc, b.y1 = y;
        } else {
            l->x1 = xc, l->y1 = y;
            b.x2 = xc, b.y2 = y;
        }
        below = std::move(b);
        return true;
    }
    if (auto* s = std::get_if<ShapeItem>(&p)) {
        ShapeItem b = *s;
        b.box.top = y;
        // Must come before the next line, which shortens the original and would move its bottom.
        b.box.height = s->box.bottom() - y;
        s->box.height = y - s->box.top;
        below = std::move(b);
        return true;
    }
    return false;
}

// Cuts a frame without fill at y leaving the cut open: the part above keeps
// its top edge and sides, the part below its sides and bottom edge. False for
// anything else.
bool cutOpen(const Primitive& p, double y, std::vector<Primitive>& above, std::vector<Primitive>& below)
{
    const auto* s = std::get_if<ShapeItem>(&p);
    // A filled or non-rectangular shape, or one without a pen, cannot be replaced by four edges,
    // so it is left to cutAt.
    if (!s || s->kind != ShapeItem::Rectangle || s->fill.alpha() > 0 || s->penPt <= 0)
        return false;
    auto line = [s](double x1, double y1, double x2, double y2) {
        LineItem l;
        l.x1 = x1, l.y1 = y1, l.x2 = x2, l.y2 = y2;
        l.widthPt = s->penPt;
        l.color = s->pen;
        l.source = s->source;
        return Primitive(l);
    };
    const RectMM& b = s->box;
    // Nothing is drawn along y itself. The parts are lines from here on, so if the lower sides
    // cross a further page end, cutAt divides them there.
    above.push_back(line(b.left, b.top, b.right(), b.top));
    above.push_back(line(b.left, b.top, b.left, y));
    above.push_back(line(b.right(), b.top, b.right(), y));
    below.push_back(line(b.left, y, b.left, b.bottom()));
    below.push_back(line(b.right(), y, b.right(), b.bottom()));
    below.push_back(line(b.left, b.bottom(), b.right(), b.bottom()));
    return true;
}

}  // namespace

// The block's items keep their block coordinates; a page takes those above its
// cut. Sorted by top, each page looks only at its own items, so a subreport of
// many pages costs no more per page than a short one.
Remainder::Remainder(Block b) : b_(std::move(b)), done_(b_.items.size(), 0)
{
    const size_t n = b_.items.size();
    tops_.reserve(n);
    bottoms_.reserve(n);
    for (const Primitive& p : b_.items) {
        // Extents are stored once because take moves items out of the block, while later scans
        // still compare the positions of items already gone.
        const Extent e = extentOf(p);
        tops_.push_back(e.top);
        bottoms_.push_back(e.bottom);
    }
    order_.resize(n);
    for (size_t i = 0; i < n; ++i)
        order_[i] = i;
    // Only the indices are sorted. The items stay put, so one index serves items, sys, done_,
    // tops_ and bottoms_, and also restores the drawing order in assemble.
    std::stable_sort(order_.begin(), order_.end(), [this](size_t a, size_t c) { return tops_[a] < tops_[c]; });
}

// Returns a distance from top_, or 0 when nothing can be cut off. With top_ 0 and limit 100, a
// text from 98 to 103 lowers the cut to 98; a keep from 95 to 99 is now crossed and lowers it to
// 95.
double Remainder::findBreak(double limit, bool honourKeeps, double maxKeep) const
{
    // Lower the cut to the top of whatever would be split, until nothing is.
    double cut = top_ + limit;
    bool moved = true;
    // One lowering can put the cut through something already checked, so the scan repeats. Each
    // lowering is by more than kEps, which makes the loop end.
    while (moved && cut > top_ + kEps) {
        moved = false;
        for (size_t k = next_; k < order_.size(); ++k) {
            const size_t i = order_[k];
            if (tops_[i] >= cut - kEps)
                break;
            if (!done_[i] && isUnbreakable(b_.items[i]) && bottoms_[i] > cut + kEps) {
                cut = tops_[i];
                moved = true;
            }
        }
        // A keep taller than maxKeep is ignored, since no page could hold it. One that began above
        // top_ can only lower the cut to top_, which gives 0 and leaves the choice to the caller.
        if (honourKeeps)
            for (const auto& [t, bt] : b_.keeps)
                if (bt - t <= maxKeep + kEps && bt > top_ + kEps && std::max(t, top_) < cut - kEps &&
                    bt > cut + kEps) {
                    cut = std::max(t, top_);
                    moved = true;
                }
    }
    return std::max(cut - top_, 0.0);
}

// Takes everything down to y below top_ and moves top_ there. With open set, unfilled frames are
// cut without a closing edge. The index kept beside each primitive is its place in the original
// block.
Block Remainder::take(double y, bool open)
{
    const double cut = top_ + y;
    std::vector<std::pair<size_t, Primitive>> page;
    // Parts of lines and shapes left below earlier cuts.
    std::vector<std::pair<size_t, Primitive>> carried;
    for (auto& [i, p] : carried_) {
        const Extent e = extentOf(p);
        Primitive below;
        std::vector<Primitive> openAbove, openBelow;
        // This test comes before the one for the top, so a horizontal rule lying exactly on the
        // cut stays on the page above it.
        if (e.bottom <= cut + kEps) {
            page.emplace_back(i, std::move(p));
        } else if (e.top >= cut - kEps) {
            carried.emplace_back(i, std::move(p));
        } else if (open && cutOpen(p, cut, openAbove, openBelow)) {
            for (Primitive& a : openAbove)
                page.emplace_back(i, std::move(a));
            for (Primitive& b : openBelow)
                carried.emplace_back(i, std::move(b));
        } else if (cutAt(p, cut, below)) {
            page.emplace_back(i, std::move(p));
            carried.emplace_back(i, std::move(below));
        }
    }
    carried_ = std::move(carried);
    for (size_t k = next_; k < order_.size(); ++k) {
        const size_t i = order_[k];
        if (tops_[i] > cut + kEps)
            break;
        if (done_[i])
            continue;
        Primitive& p = b_.items[i];
        Primitive below;
        std::vector<Primitive> openAbove, openBelow;
        // An unbreakable item that starts above the cut goes along whole, even if it reaches past
        // it. This happens when the caller forces a cut that findBreak could not give, and it
        // means that text is never split.
        if (bottoms_[i] <= cut + kEps || (isUnbreakable(p) && tops_[i] < cut - kEps)) {
            page.emplace_back(i, std::move(p));
            done_[i] = 1;
        } else if (tops_[i] >= cut - kEps) {
            // Starts at the cut: the next page's.
        } else if (open && cutOpen(p, cut, openAbove, openBelow)) {
            for (Primitive& a : openAbove)
                page.emplace_back(i, std::move(a));
            // Goes straight into carried_, which was rebuilt before this loop, so the rest of the
            // frame is looked at again on the next page.
            for (Primitive& b : openBelow)
                carried_.emplace_back(i, std::move(b));
            done_[i] = 1;
        } else if (cutAt(p, cut, below)) {
            page.emplace_back(i, std::move(p));
            carried_.emplace_back(i, std::move(below));
            done_[i] = 1;
        }
    }
    // Skips the finished items at the front so that the next page does not scan them. A cut shape
    // counts as done too, as its rest lives in carried_.
    while (next_ < order_.size() && done_[order_[next_]])
        ++next_;
    // Has to run before top_ moves: assemble subtracts the old top_ to bring the page's items to
    // the top.
    Block out = assemble(std::move(page), y);
    top_ = cut;
    return out;
}

Block Remainder::assemble(std::vector<std::pair<size_t, Primitive>> page, double height) const
{
    // In the block's own order, as drawn, moved up to the top of what is left.
    std::stable_sort(page.begin(), page.end(), [](const auto& a, const auto& c) { return a.first < c.first; });
    Block out;
    out.items.reserve(page.size());
    out.sys.reserve(page.size());
    for (auto& [i, p] : page) {
        moveBy(p, 0, -top_);
        out.add(std::move(p), b_.sys[i]);
    }
    out.height = height;
    return out;
}

// Takes the carried parts and all items not yet done, without cutting. Afterwards top_ is at the
// foot of the block and nothing is left.
Block Remainder::takeAll()
{
    std::vector<std::pair<size_t, Primitive>> page = std::move(carried_);
    carried_.clear();
    for (size_t k = next_; k < order_.size(); ++k)
        if (!done_[order_[k]]) {
            page.emplace_back(order_[k], std::move(b_.items[order_[k]]));
            done_[order_[k]] = 1;
        }
    next_ = order_.size();
    Block out = assemble(std::move(page), height());
    top_ = b_.height;
    return out;
}

// ---------------------------------------------------------------------------
Block Layout::measureBand(Band& band, double width)
{
    // Runs before anything is read, so the event can still change visibility, texts and sizes for
    // this record.
    if (band.beforePrint)
        band.beforePrint(band);

    Block out;
    // Subreports first: their growth moves what lies below them.
    Growth growth;
    std::vector<std::pair<const SubReport*, Block>> subs;
    for (const auto& e : band.elements()) {
        if (!e->visible || e->kind() != ElementKind::SubReport)
            continue;
        auto& sr = static_cast<SubReport&>(*e);
        std::vector<double> rows;
        Block child = measureChild(sr.report(), sr.box.width, &rows);
        const Report& cr = sr.report();
        // Only a child with a page header or footer needs its row feet later, to repeat those
        // bands where a page break falls between its rows.
        if (!rows.empty() && (cr.band(BandKind::PageHeader) || cr.band(BandKind::PageFooter))) {
            Run run;
            run.sub = &sr;
            run.rowBottoms = std::move(rows);
            // In front of the runs of deeper subreports: the SubReport case below expects this
            // area's own run first, and breakRuns then tries the outer run before the nested ones.
            child.runs.insert(child.runs.begin(), std::move(run));
        } else if (!rows.empty() && sr.headingAbove > 0) {
            Run run;  // kept with its heading only
            run.rowBottoms = {rows.front()};
            child.runs.insert(child.runs.begin(), std::move(run));
        }
        // Only growth counts. A child of 45 in an area of 10 pushes what lies below down by 35,
        // while a child of 6 pulls nothing up.
        const double excess = child.height - sr.box.height;
        if (excess > kEps)
            growth.areas.emplace_back(sr.box.bottom(), excess);
        subs.emplace_back(&sr, std::move(child));
    }
    auto mapY = [&growth](double y) { return y + growth.at(y); };

    double height = mapY(band.height);
    if (band.background.alpha() > 0) {
        ShapeItem bg;
        bg.box = {0, 0, width, band.height};
        bg.penPt = 0;
        bg.fill = band.background;
        bg.source = band.name;
        out.add(bg);
    }
    // 1 when the background was added as the first item, otherwise 0. Its final height is known
    // only after all elements are placed.
    size_t bgIndex = out.items.size();

    for (const auto& ep : band.elements()) {
        Element& e = *ep;
        if (!e.visible)
            continue;
        RectMM box = e.box;
        switch (e.bandAlign) {
        case BandAlign::None: break;
        case BandAlign::Left: box.left = 0; break;
        case BandAlign::Right: box.left = width - box.width; break;
        case BandAlign::Center: box.left = (width - box.width) / 2; break;
        }
        // Top and bottom are mapped separately, so an element beside a growing area stretches with
        // it. A frame from 0 to 40 around an area ending at 30 with excess 12 then reaches from 0
        // to 52.
        const double top = mapY(box.top);
        const double bottom = mapY(box.bottom());
        box.top = top;
        box.height = bottom - top;

        switch (e.kind()) {
        case ElementKind::Label:
        case ElementKind::Field:
        case ElementKind::Memo:
        case ElementKind::Variable:
        case ElementKind::SystemData: {
            auto& te = static_cast<TextElement&>(e);
            // Called each time the band is measured, before the text is read. A band measured
            // again for another page or another row calculates its variables again.
            if (e.kind() == ElementKind::Variable) {
                auto& v = static_cast<Variable&>(e);
                if (v.onCalc)
                    v.onCalc(v);
            }
            const QString text = te.text();
            QStringList lines;
            Font font = te.font;
            double lift = 0;  // a shrunk figure keeps its baseline
            if (te.wordWrap)
                lines = TextMetrics::wrap(te.font, text, box.width);
            else if (e.kind() == ElementKind::Memo)
                lines = text.split(QLatin1Char('\n'));
            else if (te.autoSize)
                lines << QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
            else {
                const QString one = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
                const double w = TextMetrics::width(te.font, one);
                // An 11 point figure 27 wide in a box of 20 gives 81.48 tenths, cut down to 8.1
                // points. Other text goes through TextMetrics::fit instead.
                if (w > box.width + kEps && te.isFigure()) {
                    // Never cut a figure: the largest tenth of a point that fits.
                    font.pointSize = std::max(kMinFigurePoints,
                                              std::floor(te.font.pointSize * box.width / w * 10) / 10);
                    // The minimum size may be larger than the element's own font. Shrinking must
                    // not enlarge it, and the lift is then 0.
                    if (font.pointSize >= te.font.pointSize)
                        font.pointSize = te.font.pointSize;
                    lift = TextMetrics::ascent(te.font) - TextMetrics::ascent(font);
                    lines << one;
                } else {
                    lines << TextMetrics::fit(te.font, one, box.width, te.align);
                }
            }
            const double pitch = TextMetrics::lineHeight(te.font);
            // Wrapped text without stretch is cut at its box; the given lines
            // of a fixed text always print.
            if (!te.stretch && te.wordWrap) {
                // A box of 10 with a pitch of 4 holds 2 lines. At least one line remains even in a
                // box lower than a line, and kEps keeps the last line when the box is an exact
                // multiple of the pitch.
                const int fit = std::max(1, int(std::floor((box.height + kEps) / pitch)));
                while (lines.size() > fit)
                    lines.removeLast();
            }
            const double needed = pitch * double(lines.size());
            if (te.stretch && needed > box.height)
                box.height = needed;
            // Added after stretching, so it covers the whole text, and before the lines, so it
            // lies under them.
            if (te.background.alpha() > 0) {
                ShapeItem bg;
                bg.box = box;
                bg.penPt = 0;
                bg.fill = te.background;
                bg.source = e.name;
                out.add(bg);
            }
            const SystemData* sys = e.kind() == ElementKind::SystemData ? static_cast<SystemData*>(&e) : nullptr;
            for (int i = 0; i < lines.size(); ++i) {
                // Empty lines need no item, but a system text keeps its place: its text is read
                // again when it is put on a page and when the page count is known.
                if (lines.at(i).isEmpty() && !sys)
                    continue;
                TextItem t;
                // A single line gets the full box height, while several lines get one pitch each
                // so that they stack without overlap.
                t.box = {box.left, box.top + pitch * i, box.width, lines.size() == 1 ? box.height : std::min(pitch, box.height)};
                if (lift > 0) {
                    t.box.top += lift;
                    t.box.height = std::max(0.0, t.box.height - lift);
                }
                t.text = lines.at(i);
                t.font = font;
                t.align = te.align;
                t.color = te.color;
                t.source = e.name;
                out.add(t, sys);
            }
            // Text that reaches below the band's foot makes the band higher. Lines, shapes, images
            // and check boxes do not.
            height = std::max(height, box.bottom());
            break;
        }
        case ElementKind::Line: {
            auto& l = static_cast<Line&>(e);
            LineItem li;
            li.x1 = box.left;
            li.y1 = box.top;
            li.x2 = box.right();
            li.y2 = box.bottom();
            li.widthPt = l.widthPt;
            li.color = l.color;
            li.source = e.name;
            out.add(li);
            break;
        }
        case ElementKind::Shape: {
            auto& s = static_cast<Shape&>(e);
            ShapeItem si;
            si.kind = s.shape;
            si.box = box;
            si.penPt = s.penPt;
            si.pen = s.pen;
            si.fill = s.fill;
            si.radius = s.radius;
            si.source = e.name;
            out.add(si);
            break;
        }
        case ElementKind::Image: {
            auto& im = static_cast<Image&>(e);
            if (im.picture.isNull())
                break;
            ImageItem ii;
            ii.box = box;
            ii.image = im.picture;
            ii.stretch = im.stretch;
            ii.source = e.name;
            out.add(ii);
            break;
        }
        case ElementKind::CheckBox: {
            CheckBoxItem ci;
            ci.box = box;
            ci.checked = static_cast<CheckBox&>(e).checked;
            ci.source = e.name;
            out.add(ci);
            break;
        }
        case ElementKind::SubReport: {
            auto it = std::find_if(subs.begin(), subs.end(), [&e](const auto& s) { return s.first == &e; });
            if (it == subs.end())
                break;
            // The area keeps at least its designed height when the child is shorter or empty.
            const double area = std::max(it->second.height, e.box.height);
            const auto& sr = static_cast<const SubReport&>(e);
            const size_t firstRun = out.runs.size();
            out.append(std::move(it->second), box.left, top);
            // The heading stays with the first row; a kept area takes its heading along.
            const double head = std::max(0.0, top - sr.headingAbove);
            if (sr.keepTogether)
                out.keeps.emplace_back(head, top + area);
            // Equal tops mark the run put in for this area itself. With the area at 20, a heading
            // of 6 above it and the first row ending at 25, the keep goes from 14 to 25, so a cut
            // at 23 moves up to 14.
            if (out.runs.size() > firstRun && out.runs[firstRun].top == top && sr.headingAbove > 0)
                out.keeps.emplace_back(head, out.runs[firstRun].rowBottoms.front());
            // A run without continuation bands only served the heading.
            if (out.runs.size() > firstRun && !out.runs[firstRun].sub)
                out.runs.erase(out.runs.begin() + std::ptrdiff_t(firstRun));
            height = std::max(height, top + area);
            break;
        }
        }
    }
    // The band background covers the grown band.
    if (bgIndex == 1)
        std::get<ShapeItem>(out.items[0]).box.height = height;
    out.height = height;
    // The texts are already copied into the block, so what this event changes in the elements
    // shows from the next measurement on.
    if (band.afterPrint)
        band.afterPrint(band);
    return out;
}

// Lays the child out as one strip without pages: title, one detail per record, summary. Its page
// header and footer are not part of the strip; continuation prints them at page breaks. rows
// receives the foot of each record's detail, measured from the strip's top.
Block Layout::measureChild(Report& child, double width, std::vector<double>* rows)
{
    Block out;
    auto stack = [&out](Block b) {
        // append does not change the height, so the old height serves as the offset and grows only
        // afterwards.
        const double h = b.height;
        out.append(std::move(b), 0, out.height);
        out.height += h;
    };
    if (child.beforePrint)
        child.beforePrint(child);
    if (Band* t = child.band(BandKind::Title); t && t->visible)
        stack(measureBand(*t, width));
    if (Band* d = child.band(BandKind::Detail); d && d->visible) {
        // Without a pipeline the detail prints once and rows stays empty, so no run is made for
        // this child.
        if (!child.pipeline) {
            stack(measureBand(*d, width));
        } else {
            const int n = child.pipeline->recordCount();
            for (int i = 1; i <= n; ++i) {
                child.pipeline->setRecNo(i);
                stack(measureBand(*d, width));
                if (rows)
                    rows->push_back(out.height);
            }
            child.pipeline->setRecNo(0);
        }
    }
    if (Band* s = child.band(BandKind::Summary); s && s->visible)
        stack(measureBand(*s, width));
    if (child.afterPrint)
        child.afterPrint(child);
    return out;
}

// ---------------------------------------------------------------------------
void Layout::collectReports(Report& r)
{
    // The report itself and its subreports at every depth, visible or not, since an event may show
    // one later.
    reports_.push_back(&r);
    for (Band* b : r.bands())
        for (const auto& e : b->elements())
            if (e->kind() == ElementKind::SubReport)
                collectReports(static_cast<SubReport&>(*e).report());
}

// A count of 0 stands for not known yet; finish sets the real one.
void Layout::setPageState(int page, int count)
{
    for (Report* r : reports_) {
        r->currentPage_ = page;
        r->pageCount_ = count;
    }
}

double Layout::bodyBottom() const
{
    const PageSetup& ps = root_.page;
    // The footer's height is set aside on every page, also where endPage leaves the footer out, so
    // the body ends at the same height throughout.
    double b = ps.pageHeight() - ps.marginBottom;
    if (Band* f = root_.band(BandKind::PageFooter); f && f->visible)
        b -= f->height;
    return b;
}

double Layout::freshBodyTop() const
{
    // Where the body starts on a page after the first: the title is not counted, and the header is
    // counted even if it skips the first page. These are designed heights; startPage goes by the
    // measured ones.
    double t = root_.page.marginTop;
    if (Band* h = root_.band(BandKind::PageHeader); h && h->visible)
        t += h->height;
    if (Band* c = root_.band(BandKind::ColumnHeader); c && c->visible)
        t += c->height;
    return t;
}

void Layout::emitBlock(Block b, double y)
{
    Page& page = doc_.pages.back();
    const double dx = root_.page.marginLeft;
    for (size_t i = 0; i < b.items.size(); ++i) {
        Primitive& p = b.items[i];
        moveBy(p, dx, y);
        // The text is set now with the current page number. The place is noted so that finish can
        // set it again with the count; the item's index is the list's size before it is added. The
        // elements must live until then.
        if (b.sys[i]) {
            if (auto* t = std::get_if<TextItem>(&p))
                t->text = b.sys[i]->text();
            placed_.push_back({int(doc_.pages.size()) - 1, page.items.size(), b.sys[i]});
        }
        page.items.push_back(std::move(p));
    }
}

void Layout::startPage()
{
    Page p;
    p.number = int(doc_.pages.size()) + 1;
    p.widthMM = root_.page.pageWidth();
    p.heightMM = root_.page.pageHeight();
    doc_.pages.push_back(std::move(p));
    // Set before the bands are measured, as their texts may read the page number.
    setPageState(int(doc_.pages.size()), 0);
    y_ = root_.page.marginTop;
    const double width = root_.page.printableWidth();
    const bool first = doc_.pages.size() == 1;
    if (Band* h = root_.band(BandKind::PageHeader); h && h->visible && (!first || h->printOnFirstPage)) {
        Block b = measureBand(*h, width);
        const double bh = b.height;
        emitBlock(std::move(b), y_);
        y_ += bh;
    }
    if (first)
        if (Band* t = root_.band(BandKind::Title); t && t->visible) {
            Block b = measureBand(*t, width);
            const double bh = b.height;
            emitBlock(std::move(b), y_);
            y_ += bh;
        }
    if (Band* c = root_.band(BandKind::ColumnHeader); c && c->visible) {
        Block b = measureBand(*c, width);
        const double bh = b.height;
        emitBlock(std::move(b), y_);
        y_ += bh;
    }
    // Everything above this is repeated bands or the title. place compares y_ with it to tell
    // whether the page holds any body yet.
    bodyTop_ = y_;
}

void Layout::endPage(bool last)
{
    Band* f = root_.band(BandKind::PageFooter);
    if (!f || !f->visible || (last && !f->printOnLastPage))
        return;
    // On a report of one page the first page is also the last, and then only printOnLastPage
    // decides.
    if (doc_.pages.size() == 1 && !f->printOnFirstPage && !last)
        return;
    emitBlock(measureBand(*f, root_.page.printableWidth()), root_.page.pageHeight() - root_.page.marginBottom - f->height);
}

Block Layout::continuation(const Run& run, BandKind kind, int row)
{
    Report& child = run.sub->report();
    Band* band = child.band(kind);
    if (!band || !band->visible)
        return {};
    // The band is measured with the pipeline on the last row printed above the break, for the band
    // carried down as well as for the one brought forward.
    if (child.pipeline)
        child.pipeline->setRecNo(row);
    Block b = measureBand(*band, run.sub->box.width);
    if (child.pipeline)
        child.pipeline->setRecNo(0);
    const double h = b.height;
    Block out;
    // Only the left shift is applied: the caller chooses the height on the page. As append leaves
    // the height alone, it is set here.
    out.append(std::move(b), run.left, 0);
    out.height = h;
    return out;
}

Layout::RunBreak Layout::breakRuns(const Remainder& rest, double cut, double room)
{
    // Run positions are in block coordinates, while cut and room count from the top of what is
    // left.
    const double at = rest.top() + cut;
    for (const Run& run : rest.runs()) {
        const std::vector<double>& rows = run.rowBottoms;
        if (at <= run.top + kEps || at >= rows.back() - kEps)
            continue;  // the cut is not among this run's rows
        // The last row on the page, with room under it for the carried band.
        int k = int(std::upper_bound(rows.begin(), rows.end(), at + kEps) - rows.begin());
        while (k > 0) {
            const double below = continuation(run, BandKind::PageFooter, k).height;
            if (rows[size_t(k) - 1] + below <= rest.top() + room + kEps)
                break;
            --k;
        }
        // The second test catches a row that already went to an earlier page: cutting at its foot
        // would take nothing.
        if (k == 0 || rows[size_t(k) - 1] <= rest.top() + kEps) {
            // No row of the block fits here: it starts on the next page, heading and all.
            const double head = std::max(run.top - run.sub->headingAbove, rest.top());
            return {head - rest.top()};
        }
        // When something else crosses the row's foot, the cut moves above it. It then no longer
        // falls at a row's end, so no run is returned and no continuation bands print.
        const double c = rows[size_t(k) - 1] - rest.top();
        // Whatever else the cut crosses must allow it (no text split).
        if (rest.findBreak(c, false) < c - kEps)
            return {rest.findBreak(c, false)};
        return {c, &run, k};
    }
    return {cut};
}

void Layout::place(Block b, bool keepTogether)
{
    // The common case: the block fits below what is already there, and no Remainder is built.
    if (b.height <= bodyBottom() - y_ + kEps) {
        const double h = b.height;
        emitBlock(std::move(b), y_);
        y_ += h;
        return;
    }
    const double freshRoom = bodyBottom() - freshBodyTop();
    Remainder rest(std::move(b));
    for (int guard = 0; guard < 100000; ++guard) {
        const double room = bodyBottom() - y_;
        if (rest.height() <= room + kEps) {
            const double h = rest.height();
            emitBlock(rest.takeAll(), y_);
            y_ += h;
            return;
        }
        const bool pageHasBody = y_ > bodyTop_ + kEps;
        // Moving on pays only if the rest fits a fresh page. With 20 left and 200 on a fresh page,
        // a kept block of 30 moves, while one of 300 starts right here and is split.
        if (pageHasBody && (keepTogether || room <= kEps) && rest.height() <= freshRoom + kEps) {
            endPage(false);
            startPage();
            continue;
        }
        if (!pageHasBody && room <= kEps)
            throw ReportError(
                QStringLiteral("Report %1: the page bands leave no room for the body").arg(root_.name));
        // Keeps higher than a fresh page are dropped through freshRoom, since they would send the
        // block from page to page.
        double cut = room > kEps ? rest.findBreak(room, true, freshRoom) : 0;
        RunBreak rb{cut};
        if (cut > kEps)
            rb = breakRuns(rest, cut, room);
        cut = rb.cut;
        // Something kept starts at the very top of the rest. If the page already has body, a fresh
        // one gives it more room before anything is split.
        if (cut <= kEps) {
            if (pageHasBody) {
                endPage(false);
                startPage();
                continue;
            }
            // Nothing kept fits on a whole page: break between text lines.
            cut = room > kEps ? rest.findBreak(room, false) : 0;
            // Even a text higher than the page must go somewhere. A cut of at least 1 makes the
            // rest shrink, and take hands such an item over whole.
            if (cut <= kEps)
                cut = std::max(room, 1.0);
            rb = RunBreak{cut};
        }
        // The run's bands are laid out before the rows move out of the block.
        Run run;
        Block carried, brought;
        if (rb.run) {
            run = *rb.run;
            carried = continuation(run, BandKind::PageFooter, rb.row);
            brought = continuation(run, BandKind::PageHeader, rb.row);
        }
        // Frames are left open only where a run continues, as a sign that the rows go on over the
        // page.
        emitBlock(rest.take(cut, rb.run != nullptr), y_);
        if (rb.run)
            emitBlock(std::move(carried), y_ + cut);
        endPage(false);
        startPage();
        if (rb.run && !brought.items.empty()) {
            // The headings brought forward are the top of the page: what
            // follows never leaves them alone.
            const double h = brought.height;
            emitBlock(std::move(brought), y_);
            y_ += h;
            bodyTop_ = y_;
        }
    }
    throw ReportError(QStringLiteral("Report %1: a band does not fit on the page").arg(root_.name));
}

namespace {

// One step of a pass: its own generation for cached lookups (a dataset may be
// reopened between steps), and whatever happens (a band event may throw),
// every pipeline leaves its traversal at its end.
struct Step {
    const std::vector<Report*>& reports;
    Running pass;
    // Keeps a reference to the list, so the list must outlive the step and should not change
    // during it.
    explicit Step(const std::vector<Report*>& r) : reports(r) { ++generation; }
    ~Step()
    {
        // Runs before the member pass is destroyed, so the pipelines are reset while the pass
        // still counts as running.
        for (Report* r : reports)
            if (r->pipeline)
                r->pipeline->setRecNo(0);
    }
};

}  // namespace

void Layout::begin()
{
    const PageSetup& ps = root_.page;
    if (ps.printableWidth() <= 0 || ps.printableHeight() <= 0)
        throw ReportError(QStringLiteral("Report %1: the margins leave no printable area").arg(root_.name));
    // Before the step, whose end resets the pipelines of the reports in this list.
    collectReports(root_);
    const Step step(reports_);
    // Read once and given to every report, so all pages and subreports show the same time however
    // long the layout takes. 0 in fixedDateTime_ means that no fixed time is set.
    const double when = root_.fixedDateTime_ != 0 ? root_.fixedDateTime_ : fmt::now();
    for (Report* r : reports_)
        r->printDateTime_ = when;

    doc_ = Document();
    doc_.title = root_.title;
    doc_.landscape = ps.orientation == Orientation::Landscape;
    doc_.paperSource = ps.paperSource;
    if (bodyBottom() - freshBodyTop() <= 1.0)
        throw ReportError(QStringLiteral("Report %1: the page bands leave no room for the body").arg(root_.name));

    // Before the first page and before the records are counted below, so an event that opens or
    // filters a dataset is taken into account.
    if (root_.beforePrint)
        root_.beforePrint(root_);
    startPage();
    row_ = 0;
    rows_ = 0;
    // A detail without a pipeline prints once; a hidden or absent one gives no rows, and the
    // summary follows at once.
    if (Band* d = root_.band(BandKind::Detail); d && d->visible)
        rows_ = root_.pipeline ? root_.pipeline->recordCount() : 1;
    phase_ = Phase::Rows;
}

int Layout::pagesDone() const
{
    // The last page is still being filled until the layout ends: with 3 pages begun, 2 are done.
    const int n = int(doc_.pages.size());
    return phase_ == Phase::Done ? n : std::max(0, n - 1);
}

bool Layout::advance(int pages, Clock::time_point deadline)
{
    if (phase_ == Phase::Done)
        return true;
    const Step step(reports_);
    const double width = root_.page.printableWidth();
    bool first = true;
    while (phase_ == Phase::Rows && row_ < rows_) {
        // The first row of a call is laid out even if the deadline has passed, so repeated calls
        // always get further. The limits are checked between rows only: one long row, or the
        // summary, may run past both.
        if (!first && (pagesDone() >= pages || Clock::now() >= deadline))
            return false;
        first = false;
        Band& d = *root_.band(BandKind::Detail);
        ++row_;
        // Set anew for each row, because the end of the previous step took the pipeline out of its
        // traversal.
        if (root_.pipeline)
            root_.pipeline->setRecNo(row_);
        place(measureBand(d, width), d.keepTogether);
    }
    if (root_.pipeline)
        root_.pipeline->setRecNo(0);
    phase_ = Phase::Summary;
    if (Band* s = root_.band(BandKind::Summary); s && s->visible)
        place(measureBand(*s, width), s->keepTogether);
    finish();
    return true;
}

void Layout::finish()
{
    endPage(true);
    // Page numbers and counts, now that the count is known.
    const int count = int(doc_.pages.size());
    // Only the text changes here. Boxes and page breaks stay as they were laid out with the count
    // still 0.
    for (const Placed& p : placed_) {
        setPageState(p.page + 1, count);
        if (auto* t = std::get_if<TextItem>(&doc_.pages[size_t(p.page)].items[p.item]))
            t->text = p.sys->text();
    }
    setPageState(0, count);
    // Set before the event, so afterPrint already finds the layout finished and its pages counted.
    phase_ = Phase::Done;
    if (root_.afterPrint)
        root_.afterPrint(root_);
}

Document Layout::run()
{
    begin();
    advance(std::numeric_limits<int>::max());
    return takeDocument();
}

Document Report::generate()
{
    Layout layout(*this);
    return layout.run();
}

// ---------------------------------------------------------------------------
LayoutJob::LayoutJob(Report& r) : layout_(std::make_unique<Layout>(r))
{
    // Checks the page setup and prints the first page's top bands, so a report that cannot be laid
    // out throws from the constructor.
    layout_->begin();
}

LayoutJob::~LayoutJob() = default;

bool LayoutJob::runUntil(int pages, std::chrono::milliseconds budget)
{
    // After a failure the layout stays half done, so each later call raises the same error instead
    // of going on from there.
    if (error_)
        std::rethrow_exception(error_);
    // Comes before the check for re-entry, so an event may ask for pages already done.
    if (layout_->finished() || layout_->pagesDone() >= pages)
        return layout_->finished();
    if (running_)
        throw ReportError(QStringLiteral("Report layout entered again from one of its own events"));
    running_ = true;
    // Clears the flag on every way out, including an exception.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{running_};
    const auto now = Layout::Clock::now();
    // Adding a very large budget to the current time would overflow, so such a budget becomes the
    // latest time point, which means no deadline.
    const auto deadline = budget >= std::chrono::duration_cast<std::chrono::milliseconds>(
                                        Layout::Clock::time_point::max() - now)
                              ? Layout::Clock::time_point::max()
                              : now + budget;
    try {
        return layout_->advance(pages, deadline);
    } catch (...) {
        error_ = std::current_exception();
        throw;
    }
}

bool LayoutJob::runToEnd()
{
    return runUntil(std::numeric_limits<int>::max());
}

bool LayoutJob::finished() const
{
    // An error outweighs the layout's own state: if the report's afterPrint throws, the layout
    // counts as done but the job does not.
    return !error_ && layout_->finished();
}

int LayoutJob::pagesDone() const
{
    return layout_->pagesDone();
}

const Page& LayoutJob::page(int index) const
{
    // An index out of range throws. A page at or past pagesDone() may still gain items, and texts
    // with the page count are final only once the job is finished.
    return layout_->document().pages.at(size_t(index));
}

Document LayoutJob::takeDocument()
{
    // Finishes whatever is left, or raises the stored error, so a partial document is not handed
    // out.
    runToEnd();
    return layout_->takeDocument();
}

}  // namespace rpt
