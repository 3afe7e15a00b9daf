// Report objects: page setup, pipelines, bands and their builders.
#include "platform/report/Report.h"

#include <algorithm>
#include <cmath>

namespace rpt {

// ---------------------------------------------------------------------------
PageSetup PageSetup::a4(Orientation o)
{
    // The size is stored as the sheet stands in portrait whatever the orientation; pageWidth and
    // pageHeight do the turning. Margins keep their 10 mm defaults until setMargins is called.
    PageSetup s;
    s.paper = PaperSize::A4;
    s.paperWidth = 210.0;
    s.paperHeight = 297.0;
    s.orientation = o;
    return s;
}

PageSetup PageSetup::legal(Orientation o)
{
    PageSetup s;
    s.paper = PaperSize::Legal;
    s.paperWidth = 215.9;
    s.paperHeight = 355.6;
    s.orientation = o;
    return s;
}

void PageSetup::setMargins(double left, double top, double right, double bottom)
{
    marginLeft = left;
    marginTop = top;
    marginRight = right;
    marginBottom = bottom;
}

// Landscape swaps the stored sides rather than changing them: a legal sheet reports 215.9 wide in
// portrait and 355.6 in landscape.
double PageSetup::pageWidth() const
{
    return orientation == Orientation::Portrait ? paperWidth : paperHeight;
}

double PageSetup::pageHeight() const
{
    return orientation == Orientation::Portrait ? paperHeight : paperWidth;
}

// ---------------------------------------------------------------------------
Pipeline::Pipeline(const QString& name, db::Dataset* ds) : userName(name), dataset_(ds) {}
Pipeline::Pipeline(const QString& name, db::DataSource* src) : userName(name), source_(src) {}

// The source is asked on each call, so the dataset is whatever the source returns at that moment.
// The setters clear the other pointer, so at most one of the two is in use.
db::Dataset* Pipeline::dataset() const
{
    return source_ ? source_->dataSet() : dataset_;
}

int Pipeline::recordCount() const
{
    const db::Dataset* ds = dataset();
    return ds && ds->active() ? ds->recordCount() : 0;
}

// Row 0 means there is nothing to read, and callers must test for it. A row set by setRecNo is
// returned as it is, without a check against the record count.
int Pipeline::rowForRead() const
{
    if (recNo_ > 0)
        return recNo_;
    return recordCount() > 0 ? 1 : 0;
}

// The declared list is checked before the dataset, so a field that exists there but was left out
// of a non-empty list still raises. That check ignores case.
db::Field& Pipeline::field(const QString& name) const
{
    db::Dataset* ds = dataset();
    if (!ds)
        throw ReportError(QStringLiteral("Pipeline %1 has no dataset").arg(userName));
    if (!declaredFields.isEmpty() && !declaredFields.contains(name, Qt::CaseInsensitive))
        throw ReportError(QStringLiteral("Field %1 is not declared in pipeline %2").arg(name, userName));
    db::Field* f = ds->findField(name);
    if (!f)
        throw ReportError(QStringLiteral("Field %1 not found in pipeline %2").arg(name, userName));
    return *f;
}

db::Value Pipeline::value(const QString& name) const
{
    // The field is resolved before the row, so a wrong name raises even when the pipeline is
    // empty.
    db::Field& f = field(name);
    const int r = rowForRead();
    return r > 0 ? f.dataset().valueAt(r, f) : db::Value();
}

QString Pipeline::asString(const QString& name) const
{
    db::Field& f = field(name);
    const int r = rowForRead();
    return r > 0 ? f.dataset().asStringAt(r, f) : QString();
}

double Pipeline::asFloat(const QString& name) const
{
    const db::Value v = value(name);
    // Null and missing rows become 0 here, before the conversion, so only a real value that does
    // not convert raises.
    if (!v.isValid() || v.isNull())
        return 0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        throw ReportError(QStringLiteral("Field %1 of pipeline %2 is not a number: '%3'")
                              .arg(name, userName, v.toString()));
    return d;
}

qint64 Pipeline::asInteger(const QString& name) const
{
    const double d = asFloat(name);
    // Halves round away from zero on both sides: 2.5 gives floor(3.0) = 3, and -2.5 gives
    // -floor(3.0) = -3. A bare floor(d + 0.5) would turn -2.5 into -2.
    return qint64(d < 0 ? -std::floor(-d + 0.5) : std::floor(d + 0.5));
}

double Pipeline::sumTo(const QString& name, int lastRow) const
{
    db::Field& f = field(name);
    // A lastRow past the end is cut to the record count, and zero or less sums nothing. The
    // current row is neither used nor changed, so this can be called in the middle of a traversal.
    const int n = std::min(lastRow, recordCount());
    double s = 0;
    for (int r = 1; r <= n; ++r) {
        const db::Value v = f.dataset().valueAt(r, f);
        if (v.isValid() && !v.isNull())
            s += v.toDouble();
    }
    return s;
}

// ---------------------------------------------------------------------------
void Band::remove(Element* e)
{
    // The match is by address, and an element of another band is ignored. Erasing destroys the
    // element, so pointers and references to it end here.
    auto it = std::find_if(elements_.begin(), elements_.end(), [e](const auto& p) { return p.get() == e; });
    if (it != elements_.end())
        elements_.erase(it);
}

Element* Band::find(const QString& n) const
{
    for (const auto& e : elements_) {
        if (e->name == n)
            return e.get();
        // A subreport's own name is tested first, then its bands are searched before the next
        // sibling, so with duplicate names the first in this depth-first order wins.
        if (e->kind() == ElementKind::SubReport)
            if (Element* inner = static_cast<SubReport&>(*e).report().findElement(n))
                return inner;
    }
    return nullptr;
}

namespace {
// Shared start of the text builders. The band takes ownership in add, and the returned reference
// stays valid until the element is removed or the band destroyed.
template <class T>
T& textElement(Band& b, RectMM box, const Font& f, Align a)
{
    auto e = std::make_unique<T>();
    e->box = box;
    e->font = f;
    e->align = a;
    return b.add(std::move(e));
}
}  // namespace

Label& Band::label(const QString& caption, RectMM box, Font f, Align a)
{
    Label& l = textElement<Label>(*this, box, f, a);
    l.caption = caption;
    return l;
}

Memo& Band::text(const QStringList& lines, RectMM box, Font f, Align a)
{
    Memo& m = textElement<Memo>(*this, box, f, a);
    m.lines = lines;
    return m;
}

DataField& Band::field(Pipeline* p, const QString& fieldName, RectMM box, Font f, Align a,
                       const QString& displayFormat)
{
    DataField& d = textElement<DataField>(*this, box, f, a);
    d.pipeline = p;
    d.fieldName = fieldName;
    d.displayFormat = displayFormat;
    return d;
}

Variable& Band::variable(const QString& n, RectMM box, Font f, Align a)
{
    Variable& v = textElement<Variable>(*this, box, f, a);
    v.name = n;
    return v;
}

SystemData& Band::systemData(SystemDataKind what, RectMM box, Font f, Align a)
{
    SystemData& s = textElement<SystemData>(*this, box, f, a);
    s.what = what;
    return s;
}

Line& Band::hline(double top, double fromLeft, double toLeft, double widthPt)
{
    auto l = std::make_unique<Line>();
    // The arguments are end positions while the box holds a size: hline(5, 10, 60) gives left 10,
    // top 5, width 50, height 0.
    l->box = {fromLeft, top, toLeft - fromLeft, 0};
    l->widthPt = widthPt;
    return add(std::move(l));
}

Line& Band::vline(double left, double fromTop, double toTop, double widthPt)
{
    auto l = std::make_unique<Line>();
    l->box = {left, fromTop, 0, toTop - fromTop};
    l->widthPt = widthPt;
    return add(std::move(l));
}

Shape& Band::shape(RectMM box, ShapeItem::Kind k, double penPt)
{
    auto s = std::make_unique<Shape>();
    s->box = box;
    s->shape = k;
    s->penPt = penPt;
    return add(std::move(s));
}

Image& Band::image(RectMM box, const QImage& picture)
{
    auto i = std::make_unique<Image>();
    i->box = box;
    i->picture = picture;
    return add(std::move(i));
}

CheckBox& Band::checkBox(RectMM box)
{
    auto c = std::make_unique<CheckBox>();
    c->box = box;
    return add(std::move(c));
}

SubReport& Band::subReport(RectMM area, Pipeline* p)
{
    auto s = std::make_unique<SubReport>();
    s->box = area;
    s->report().pipeline = p;
    // The page setup is copied now, so a later change to the parent's page does not reach the
    // subreport. A band not created by addBand has no report and gives the defaults.
    s->report().page = report_ ? report_->page : PageSetup{};
    return add(std::move(s));
}

// ---------------------------------------------------------------------------
Report::Report(const QString& n) : name(n) {}
Report::~Report() = default;

namespace {
// A separate rank is needed because BandKind declares Title before PageHeader, while the page
// header prints first.
int printOrder(BandKind k)
{
    switch (k) {
    case BandKind::PageHeader: return 0;
    case BandKind::Title: return 1;
    case BandKind::ColumnHeader: return 2;
    case BandKind::Detail: return 3;
    case BandKind::Summary: return 4;
    case BandKind::PageFooter: return 5;
    }
    return 6;
}
}  // namespace

Band& Report::addBand(BandKind kind, double height)
{
    auto b = std::make_unique<Band>(kind, height);
    b->report_ = this;
    // Taken before the move below; the band itself stays at the same heap address, so the
    // reference remains good after the sort.
    Band& ref = *b;
    auto it = std::find_if(bands_.begin(), bands_.end(), [kind](const auto& x) { return x->kind() == kind; });
    // Replacing destroys the old band with its elements, so references to them must not be kept.
    // The new band has the same rank in the same slot, so no sort is needed.
    if (it != bands_.end())
        *it = std::move(b);
    else {
        bands_.push_back(std::move(b));
        std::stable_sort(bands_.begin(), bands_.end(),
                         [](const auto& a, const auto& c) { return printOrder(a->kind()) < printOrder(c->kind()); });
    }
    return ref;
}

Band* Report::band(BandKind kind) const
{
    for (const auto& b : bands_)
        if (b->kind() == kind)
            return b.get();
    return nullptr;
}

std::vector<Band*> Report::bands() const
{
    // The pointers are borrowed: the report still owns the bands, and replacing one through
    // addBand leaves its old pointer dangling.
    std::vector<Band*> out;
    for (const auto& b : bands_)
        out.push_back(b.get());
    return out;
}

Element* Report::findElement(const QString& n) const
{
    // Bands are searched in printing order, so a name used twice resolves to the page header's
    // element before the detail's.
    for (const auto& b : bands_)
        if (Element* e = b->find(n))
            return e;
    return nullptr;
}

}  // namespace rpt
