/*
 * Lays out a page header and footer in screen pixels and converts them, once, into an engine
 * report in millimetres. The constructor fills the two bands; elements, orientation, title and
 * DataSet have to be settled before the first report() call, because buildReport() takes their
 * values then and later changes do not reach the finished report. The logo is the exception: print
 * callbacks run CarregaLogotipo(), which puts the picture into both the layout element and its
 * engine counterpart. Preview() hands the same cached report to a modal window.
 */
#include "framework/U_Relatorio_Default5.h"

#include "data/Rotinas.h"
#include "framework/U_Preview.h"
#include "platform/report/Report.h"

#include <algorithm>

QRElement QRElement::at(const QString& name, Kind kind, int left, int top, int width, int height) {
    QRElement e;
    e.name = name;
    e.kind = kind;
    e.left = left;
    e.top = top;
    e.width = width;
    e.height = height;
    return e;
}

QRElement* QRBand::add(QRElement e) {
    // The element lives on the heap, so the returned pointer stays valid while the vector grows;
    // QRImage1 and the other named pointers depend on that.
    elements.push_back(std::make_unique<QRElement>(std::move(e)));
    return elements.back().get();
}

void QRBand::remove(const QRElement* e) {
    // Destroys the element, so pointers kept to it dangle. CarregaLogotipo() dereferences QRImage1
    // without a check; to hide the logo, clear its enabled flag and leave it in the band.
    std::erase_if(elements, [e](const std::unique_ptr<QRElement>& p) { return p.get() == e; });
}

QRElement* QRBand::find(const QString& n) const {
    for (const auto& e : elements)
        if (e->name == n)
            return e.get();
    return nullptr;
}

int QRBand::rightmost() const {
    // A disabled element still counts here, although buildReport() skips it. An element at left
    // 451 with width 150 gives 601.
    int r = 0;
    for (const auto& e : elements)
        r = std::max(r, e->right());
    return r;
}

QFont TF_Relatorio_Default5::arial(int points, bool bold) {
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

namespace {

QRElement texto(const QString& name, QRElement::Kind kind, int left, int top, int width, int height,
                const QString& caption, const QFont& font, Qt::Alignment alignment = Qt::AlignLeft) {
    QRElement e = QRElement::at(name, kind, left, top, width, height);
    e.caption = caption;
    e.font = font;
    e.alignment = alignment;
    return e;
}

}  // namespace

TF_Relatorio_Default5::TF_Relatorio_Default5(QObject* parent) : QObject(parent), Logotipo(LogotipoEmpresa) {
    setObjectName(QStringLiteral("F_Relatorio_Default5"));
    using K = QRElement::Kind;
    const QFont f10 = arial(10);

    QRBand2.name = QStringLiteral("QRBand2");
    QRBand2.type = QRBand::Type::PageHeader;
    QRImage1 = QRBand2.add(QRElement::at(QStringLiteral("QRImage1"), K::Image, 4, 2, 145, 47));
    QRLabel1 = QRBand2.add(texto(QStringLiteral("QRLabel1"), K::Label, 0, 26, PortraitWidth, 23,
                                 QStringLiteral("Título do Relatório"), arial(14), Qt::AlignRight));
    QRLabel1->alignToBand = true;
    QRShape2 = QRBand2.add(QRElement::at(QStringLiteral("QRShape2"), K::Rule, 0, 49, 0, 1));
    // Has to follow the add() calls, since it writes through QRLabel1, QRImage1 and QRShape2. The
    // logo starts at 2 and is 47 high, so it ends at 49, where the rule runs.
    setHeaderHeight(56, 26, 47, 49);

    QRBand4.name = QStringLiteral("QRBand4");
    QRBand4.type = QRBand::Type::PageFooter;
    QRBand4.height = 33;
    QRBand4.frameTop = true;
    QRLabel4 = QRBand4.add(texto(QStringLiteral("QRLabel4"), K::Label, 0, 8, 230, 16,
                                 QStringLiteral(" ZUVRA - Sistemas Corporativos"), f10));
    QRLabel5 = QRBand4.add(texto(QStringLiteral("QRLabel5"), K::Label, 393, 8, 56, 16, QStringLiteral("Emissão:"), f10));
    QRSysData1 = QRBand4.add(texto(QStringLiteral("QRSysData1"), K::SysDateTime, 451, 8, 150, 16, {}, f10));
    QRLabel6 = QRBand4.add(texto(QStringLiteral("QRLabel6"), K::Label, 624, 8, 52, 16, QStringLiteral("Página:"), f10));
    QRSysData2 = QRBand4.add(texto(QStringLiteral("QRSysData2"), K::SysPageNumber, 678, 8, 40, 16, {}, f10,
                                   Qt::AlignRight));
    // In portrait the box already ends at 678 + 40 = 718, the band's width; the flag makes
    // buildReport() anchor it to the right for the wider landscape band as well.
    QRSysData2->alignToBand = true;
    ShapeRodape = QRBand4.add(QRElement::at(QStringLiteral("ShapeRodape"), K::Rule, 0, 30, 0, 1));
}

TF_Relatorio_Default5::~TF_Relatorio_Default5() = default;

void TF_Relatorio_Default5::setHeaderHeight(int height, int titleTop, int logoHeight, int ruleTop) {
    QRBand2.height = height;
    QRLabel1->top = titleTop;
    QRImage1->height = logoHeight;
    QRShape2->top = ruleTop;
}

int TF_Relatorio_Default5::bandWidth() const {
    // Gives 718 or 718 + 328 = 1046 pixels, which mm() turns into about 190 and 276.8 mm.
    return orientation_ == Orientation::Portrait ? PortraitWidth : PortraitWidth + LandscapeExtra;
}

// buildReport() adds the bands in this order and dereferences each pointer, so an override must
// return non-null bands that are still alive when the report is built.
std::vector<QRBand*> TF_Relatorio_Default5::bands() { return {&QRBand2, &QRBand4}; }

void TF_Relatorio_Default5::CarregaLogotipo() {
    // A disabled image leaves the flag unset, so the logo can still be loaded if the element is
    // enabled later.
    if (!QRImage1->enabled || logoLoaded_)
        return;
    // Set before the call, so that a logo that is missing or throws is not asked for again at each
    // page header.
    logoLoaded_ = true;
    try {
        std::optional<QImage> logo = Logotipo ? Logotipo() : std::nullopt;
        QRImage1->picture = logo ? *logo : QImage();
    } catch (...) {
        // A logo that cannot be read leaves the picture empty.
        QRImage1->picture = QImage();
    }
    // logo_ stays null until buildReport() has met an enabled QRImage1. If the logo was loaded
    // before that, the build takes the picture from the element instead.
    if (logo_)
        logo_->picture = QRImage1->picture;
}

// ---------------------------------------------------------------------------
namespace {

rpt::Font fonte(const QFont& f) {
    rpt::Font r;
    r.family = f.family().isEmpty() ? QStringLiteral("Arial") : f.family();
    // Qt reports a point size of -1 for a font sized in pixels; such a font becomes 10 points.
    r.pointSize = f.pointSizeF() > 0 ? f.pointSizeF() : 10;
    r.bold = f.bold();
    r.italic = f.italic();
    r.underline = f.underline();
    return r;
}

rpt::Align alinhamento(Qt::Alignment a) {
    if (a & Qt::AlignRight)
        return rpt::Align::Right;
    if (a & Qt::AlignHCenter)
        return rpt::Align::Center;
    return rpt::Align::Left;
}

rpt::BandKind tipo(QRBand::Type t) {
    switch (t) {
    case QRBand::Type::PageHeader: return rpt::BandKind::PageHeader;
    case QRBand::Type::ColumnHeader: return rpt::BandKind::ColumnHeader;
    case QRBand::Type::PageFooter: return rpt::BandKind::PageFooter;
    default: return rpt::BandKind::Detail;
    }
}

}  // namespace

rpt::Report& TF_Relatorio_Default5::report() {
    if (!report_)
        buildReport();
    return *report_;
}

void TF_Relatorio_Default5::buildReport() {
    using mmf = double (*)(double);
    const mmf px = &TF_Relatorio_Default5::mm;
    report_ = std::make_unique<rpt::Report>(objectName());
    rpt::Report& r = *report_;
    r.title = ReportTitle;
    r.page = rpt::PageSetup::a4(orientation_ == Orientation::Portrait ? rpt::Orientation::Portrait
                                                                      : rpt::Orientation::Landscape);
    r.page.setMargins(10, 10, 10, 10);
    // Made before the bands because DBText elements bind to it. The report holds a raw pointer to
    // it, and pipeline_ is declared before report_ so that it is destroyed after the report.
    pipeline_ = std::make_unique<rpt::Pipeline>(QStringLiteral("QRPipeline"), DataSet);
    r.pipeline = pipeline_.get();
    const double width = r.page.printableWidth();

    for (QRBand* qb : bands()) {
        rpt::Band& b = r.addBand(tipo(qb->type), px(qb->height));
        b.name = qb->name;
        b.printOnFirstPage = true;
        b.printOnLastPage = true;
        b.background = qb->color;
        if (qb->frameTop)
            b.hline(0, 0, width).name = qb->name + QStringLiteral("_Frame");
        for (const auto& up : qb->elements) {
            const QRElement& e = *up;
            if (!e.enabled)
                continue;
            const rpt::RectMM box{px(e.left), px(e.top), px(e.width), px(e.height)};
            rpt::Element* made = nullptr;
            rpt::TextElement* text = nullptr;
            switch (e.kind) {
            case QRElement::Kind::Label:
                text = &b.label(e.caption, box, fonte(e.font), alinhamento(e.alignment));
                break;
            case QRElement::Kind::DBText:
                text = &b.field(pipeline_.get(), e.dataField, box, fonte(e.font), alinhamento(e.alignment));
                break;
            case QRElement::Kind::SysDateTime:
                text = &b.systemData(rpt::SystemDataKind::DateTime, box, fonte(e.font), alinhamento(e.alignment));
                break;
            case QRElement::Kind::SysPageNumber:
                text = &b.systemData(rpt::SystemDataKind::PageNumber, box, fonte(e.font), alinhamento(e.alignment));
                break;
            case QRElement::Kind::Image: {
                rpt::Image& img = b.image(box, e.picture);
                img.stretch = true;
                // Matched by address, not by name, so a renamed logo element still receives its
                // picture when CarregaLogotipo() runs.
                if (&e == QRImage1)
                    logo_ = &img;
                made = &img;
                break;
            }
            case QRElement::Kind::Rule:
                // A rule starts at the band's left edge whatever its left value is. Width 0, as in
                // QRShape2, means the full printable width; left 0 with width 96 ends at 25.4 mm.
                made = &b.hline(box.top, 0, e.width > 0 ? box.right() : width);
                break;
            }
            if (text) {
                text->background = e.background;
                made = text;
            }
            made->name = e.name;
            if (e.alignToBand)
                made->bandAlign = rpt::BandAlign::Right;
        }
    }
    // The logo is read once, before the report prints or a page header does.
    r.beforePrint = [this](rpt::Report&) { CarregaLogotipo(); };
    if (rpt::Band* header = r.band(rpt::BandKind::PageHeader))
        header->beforePrint = [this](rpt::Band&) { CarregaLogotipo(); };
}

void TF_Relatorio_Default5::Preview(QWidget* parent) {
    // The window can live on the stack because Execute() blocks until it is closed. The report
    // outlives it, so a second preview reuses the built layout and any logo already loaded.
    TF_Preview preview(parent);
    preview.ZoomInicial = 1;   // whole page
    preview.Execute(&report());
}
