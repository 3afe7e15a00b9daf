// Layout: bands over pipeline rows, page breaks, subreport areas, page
// numbers and counts.
#include "platform/report/Layout.h"

#include "platform/format/Format.h"
#include "platform/report/TextMetrics.h"

#include <algorithm>
#include <cmath>

namespace rpt {

namespace {
unsigned generation = 0;
int running = 0;  // nesting depth of layout passes
struct Running {
    Running() { ++running; }
    ~Running() { --running; }
};
}  // namespace

unsigned layoutGeneration()
{
    return running > 0 ? generation : 0;
}

namespace {

constexpr double kEps = 0.01;
// Elements within this distance above a subreport area's foot count as below it.
constexpr double kAreaSlack = 0.5;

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

bool isUnbreakable(const Primitive& p)
{
    return std::holds_alternative<TextItem>(p) || std::holds_alternative<ImageItem>(p) ||
           std::holds_alternative<CheckBoxItem>(p);
}

// Shift of a y position by the growth of the subreport areas above it.
struct Growth {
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

void Block::append(const Block& b, double dx, double dy)
{
    if (items.capacity() < items.size() + b.items.size()) {
        // Doubling at least: a subreport appends one row's block at a time.
        const size_t n = std::max(items.size() + b.items.size(), items.capacity() * 2);
        items.reserve(n);
        sys.reserve(n);
    }
    for (size_t i = 0; i < b.items.size(); ++i) {
        Primitive p = b.items[i];
        moveBy(p, dx, dy);
        add(std::move(p), b.sys[i]);
    }
    for (const auto& [t, bt] : b.keeps)
        keeps.emplace_back(t + dy, bt + dy);
}

double findBreak(const Block& b, double limit, bool honourKeeps)
{
    double cut = limit;
    bool moved = true;
    while (moved && cut > kEps) {
        moved = false;
        for (const Primitive& p : b.items) {
            if (!isUnbreakable(p))
                continue;
            const Extent e = extentOf(p);
            if (e.top < cut - kEps && e.bottom > cut + kEps) {
                cut = e.top;
                moved = true;
            }
        }
        for (const auto& [t, bt] : b.keeps)
            if (honourKeeps && t < cut - kEps && bt > cut + kEps) {
                cut = t;
                moved = true;
            }
    }
    return std::max(cut, 0.0);
}

Block splitBlock(Block& first, double y)
{
    Block rest;
    Block keep;
    for (size_t i = 0; i < first.items.size(); ++i) {
        Primitive& p = first.items[i];
        const Extent e = extentOf(p);
        // first is replaced by keep at the end: its items are moved, not copied.
        if (e.bottom <= y + kEps || (isUnbreakable(p) && e.top < y - kEps)) {
            keep.add(std::move(p), first.sys[i]);
        } else if (e.top >= y - kEps) {
            moveBy(p, 0, -y);
            rest.add(std::move(p), first.sys[i]);
        } else if (auto* l = std::get_if<LineItem>(&p)) {
            // A vertical or slanted line crossing the cut: two segments.
            LineItem a = *l, b = *l;
            const bool downward = l->y2 >= l->y1;
            const double t = (y - l->y1) / (l->y2 - l->y1);
            const double xc = l->x1 + t * (l->x2 - l->x1);
            if (downward) {
                a.x2 = xc, a.y2 = y;
                b.x1 = xc, b.y1 = 0, b.y2 -= y;
            } else {
                a.x1 = xc, a.y1 = y;
                b.x2 = xc, b.y2 = 0, b.y1 -= y;
            }
            keep.add(a, first.sys[i]);
            rest.add(b, first.sys[i]);
        } else if (auto* s = std::get_if<ShapeItem>(&p)) {
            ShapeItem a = *s, b = *s;
            a.box.height = y - s->box.top;
            b.box.top = 0;
            b.box.height = s->box.bottom() - y;
            keep.add(a, first.sys[i]);
            rest.add(b, first.sys[i]);
        }
    }
    for (const auto& [t, b] : first.keeps) {
        if (b <= y + kEps)
            keep.keeps.emplace_back(t, b);
        else
            rest.keeps.emplace_back(std::max(0.0, t - y), b - y);
    }
    rest.height = std::max(0.0, first.height - y);
    keep.height = y;
    first = std::move(keep);
    return rest;
}

// ---------------------------------------------------------------------------
Block Layout::measureBand(Band& band, double width)
{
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
        Block child = measureChild(sr.report(), sr.box.width);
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
            if (e.kind() == ElementKind::Variable) {
                auto& v = static_cast<Variable&>(e);
                if (v.onCalc)
                    v.onCalc(v);
            }
            const QString text = te.text();
            QStringList lines;
            if (te.wordWrap)
                lines = TextMetrics::wrap(te.font, text, box.width);
            else if (e.kind() == ElementKind::Memo)
                lines = text.split(QLatin1Char('\n'));
            else if (te.autoSize)
                lines << QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
            else
                lines << TextMetrics::fit(te.font, QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                                          box.width, te.align);
            const double pitch = TextMetrics::lineHeight(te.font);
            // Wrapped text without stretch is cut at its box; the given lines
            // of a fixed text always print.
            if (!te.stretch && te.wordWrap) {
                const int fit = std::max(1, int(std::floor((box.height + kEps) / pitch)));
                while (lines.size() > fit)
                    lines.removeLast();
            }
            const double needed = pitch * double(lines.size());
            if (te.stretch && needed > box.height)
                box.height = needed;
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
                if (lines.at(i).isEmpty() && !sys)
                    continue;
                TextItem t;
                t.box = {box.left, box.top + pitch * i, box.width, lines.size() == 1 ? box.height : std::min(pitch, box.height)};
                t.text = lines.at(i);
                t.font = te.font;
                t.align = te.align;
                t.color = te.color;
                t.source = e.name;
                out.add(t, sys);
            }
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
            const Block& child = it->second;
            out.append(child, box.left, top);
            const double area = std::max(child.height, e.box.height);
            if (static_cast<const SubReport&>(e).keepTogether)
                out.keeps.emplace_back(top, top + area);
            height = std::max(height, top + area);
            break;
        }
        }
    }
    // The band background covers the grown band.
    if (bgIndex == 1)
        std::get<ShapeItem>(out.items[0]).box.height = height;
    out.height = height;
    if (band.afterPrint)
        band.afterPrint(band);
    return out;
}

Block Layout::measureChild(Report& child, double width)
{
    Block out;
    auto stack = [&out](const Block& b) {
        out.append(b, 0, out.height);
        out.height += b.height;
    };
    if (child.beforePrint)
        child.beforePrint(child);
    if (Band* t = child.band(BandKind::Title); t && t->visible)
        stack(measureBand(*t, width));
    if (Band* d = child.band(BandKind::Detail); d && d->visible) {
        if (!child.pipeline) {
            stack(measureBand(*d, width));
        } else {
            const int n = child.pipeline->recordCount();
            for (int i = 1; i <= n; ++i) {
                child.pipeline->setRecNo(i);
                stack(measureBand(*d, width));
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
    reports_.push_back(&r);
    for (Band* b : r.bands())
        for (const auto& e : b->elements())
            if (e->kind() == ElementKind::SubReport)
                collectReports(static_cast<SubReport&>(*e).report());
}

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
    double b = ps.pageHeight() - ps.marginBottom;
    if (Band* f = root_.band(BandKind::PageFooter); f && f->visible)
        b -= f->height;
    return b;
}

double Layout::freshBodyTop() const
{
    double t = root_.page.marginTop;
    if (Band* h = root_.band(BandKind::PageHeader); h && h->visible)
        t += h->height;
    if (Band* c = root_.band(BandKind::ColumnHeader); c && c->visible)
        t += c->height;
    return t;
}

void Layout::emitBlock(const Block& b, double y)
{
    Page& page = doc_.pages.back();
    const double dx = root_.page.marginLeft;
    for (size_t i = 0; i < b.items.size(); ++i) {
        Primitive p = b.items[i];
        moveBy(p, dx, y);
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
    setPageState(int(doc_.pages.size()), 0);
    y_ = root_.page.marginTop;
    const double width = root_.page.printableWidth();
    const bool first = doc_.pages.size() == 1;
    if (Band* h = root_.band(BandKind::PageHeader); h && h->visible && (!first || h->printOnFirstPage)) {
        Block b = measureBand(*h, width);
        emitBlock(b, y_);
        y_ += b.height;
    }
    if (first)
        if (Band* t = root_.band(BandKind::Title); t && t->visible) {
            Block b = measureBand(*t, width);
            emitBlock(b, y_);
            y_ += b.height;
        }
    if (Band* c = root_.band(BandKind::ColumnHeader); c && c->visible) {
        Block b = measureBand(*c, width);
        emitBlock(b, y_);
        y_ += b.height;
    }
    bodyTop_ = y_;
}

void Layout::endPage(bool last)
{
    Band* f = root_.band(BandKind::PageFooter);
    if (!f || !f->visible || (last && !f->printOnLastPage))
        return;
    if (doc_.pages.size() == 1 && !f->printOnFirstPage && !last)
        return;
    Block b = measureBand(*f, root_.page.printableWidth());
    emitBlock(b, root_.page.pageHeight() - root_.page.marginBottom - f->height);
}

void Layout::place(Block b, bool keepTogether)
{
    const double freshRoom = bodyBottom() - freshBodyTop();
    for (int guard = 0; guard < 100000; ++guard) {
        const double room = bodyBottom() - y_;
        if (b.height <= room + kEps) {
            emitBlock(b, y_);
            y_ += b.height;
            return;
        }
        const bool pageHasBody = y_ > bodyTop_ + kEps;
        if (pageHasBody && (keepTogether || room <= kEps) && b.height <= freshRoom + kEps) {
            endPage(false);
            startPage();
            continue;
        }
        if (!pageHasBody && room <= kEps)
            throw ReportError(
                QStringLiteral("Report %1: the page bands leave no room for the body").arg(root_.name));
        double cut = room > kEps ? findBreak(b, room, true) : 0;
        if (cut <= kEps) {
            if (pageHasBody) {
                endPage(false);
                startPage();
                continue;
            }
            // Nothing kept fits on a whole page: break between text lines.
            cut = room > kEps ? findBreak(b, room, false) : 0;
            if (cut <= kEps)
                cut = std::max(room, 1.0);
        }
        Block rest = splitBlock(b, cut);
        emitBlock(b, y_);
        endPage(false);
        startPage();
        b = std::move(rest);
    }
    throw ReportError(QStringLiteral("Report %1: a band does not fit on the page").arg(root_.name));
}

Document Layout::run()
{
    const PageSetup& ps = root_.page;
    if (ps.printableWidth() <= 0 || ps.printableHeight() <= 0)
        throw ReportError(QStringLiteral("Report %1: the margins leave no printable area").arg(root_.name));
    const Running pass;
    ++generation;
    collectReports(root_);
    // Whatever happens (a band event may throw), every pipeline leaves its traversal.
    struct ResetPipelines {
        std::vector<Report*>& reports;
        ~ResetPipelines()
        {
            for (Report* r : reports)
                if (r->pipeline)
                    r->pipeline->setRecNo(0);
        }
    } reset{reports_};
    const double when = root_.fixedDateTime_ != 0 ? root_.fixedDateTime_ : fmt::now();
    for (Report* r : reports_)
        r->printDateTime_ = when;

    doc_ = Document();
    doc_.title = root_.title;
    doc_.landscape = ps.orientation == Orientation::Landscape;
    doc_.paperSource = ps.paperSource;
    if (bodyBottom() - freshBodyTop() <= 1.0)
        throw ReportError(QStringLiteral("Report %1: the page bands leave no room for the body").arg(root_.name));

    if (root_.beforePrint)
        root_.beforePrint(root_);
    startPage();
    const double width = ps.printableWidth();
    if (Band* d = root_.band(BandKind::Detail); d && d->visible) {
        if (!root_.pipeline) {
            place(measureBand(*d, width), d->keepTogether);
        } else {
            const int n = root_.pipeline->recordCount();
            for (int i = 1; i <= n; ++i) {
                root_.pipeline->setRecNo(i);
                place(measureBand(*d, width), d->keepTogether);
            }
            root_.pipeline->setRecNo(0);
        }
    }
    if (Band* s = root_.band(BandKind::Summary); s && s->visible)
        place(measureBand(*s, width), s->keepTogether);
    endPage(true);

    // Page numbers and counts, now that the count is known.
    const int count = int(doc_.pages.size());
    for (const Placed& p : placed_) {
        setPageState(p.page + 1, count);
        if (auto* t = std::get_if<TextItem>(&doc_.pages[size_t(p.page)].items[p.item]))
            t->text = p.sys->text();
    }
    setPageState(0, count);
    if (root_.afterPrint)
        root_.afterPrint(root_);
    return std::move(doc_);
}

Document Report::generate()
{
    Layout layout(*this);
    return layout.run();
}

}  // namespace rpt
