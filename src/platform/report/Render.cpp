// Renderers of the page model: painter (screen, printer, PDF) and text dump.
#include "platform/report/Render.h"

#include "platform/files/ArchivalPdf.h"
#include "platform/files/AtomicFile.h"

#include "platform/report/Report.h"
#include "platform/report/TextMetrics.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextStream>

namespace rpt {

// Both bounds are 0-based and inclusive; a negative or too large last means the last page. With 5
// pages, (2, -1) renders 2, 3 and 4. An empty document makes last -1, so no page is rendered, but
// begin and end are still called.
void Renderer::renderAll(const Document& doc, int first, int last)
{
    if (last < 0 || last >= doc.pageCount())
        last = doc.pageCount() - 1;
    begin(doc);
    for (int i = std::max(0, first); i <= last; ++i)
        render(doc, i);
    end();
}

namespace {

double penPixels(double pt, double pxPerMM)
{
    // A point is 1/72 inch, or 25.4/72 mm: 0.75 pt is about 0.26 mm, which is 1 pixel at 96 dpi.
    return pt * 25.4 / 72.0 * pxPerMM;
}

QPen makePen(const QColor& c, double pt, double pxPerMM)
{
    // Qt draws a pen of width 0 as a one-pixel line, so "no pen" has to be asked for explicitly.
    if (pt <= 0)
        return Qt::NoPen;
    QPen pen(c, penPixels(pt, pxPerMM));
    // Flat caps end a line exactly at its end points, and mitre joins keep rectangle corners
    // sharp.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

QRectF toPx(const RectMM& r, double k, QPointF o)
{
    // The box is in millimetres, but the offset o is already in pixels and is not scaled.
    return QRectF(o.x() + r.left * k, o.y() + r.top * k, r.width * k, r.height * k);
}

}  // namespace

void paintPage(QPainter& p, const Page& page, double k, QPointF o)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The caller's own transform; the text scale is put on top of it and everything else is drawn
    // under it alone.
    const QTransform base = p.worldTransform();
    // Texts are drawn with the reference font under a scale: the transform
    // and font change only when the font does, as they would in a plain loop.
    const Font* current = nullptr;
    double scale = 1;
    // The colour last set for text; an invalid colour means that the next text must set its pen.
    QColor pen;
    // Has to run before anything but text is drawn, since those coordinates are in unscaled
    // pixels. Calling it again when no text scale is active does nothing.
    auto leaveText = [&] {
        if (current) {
            p.setWorldTransform(base);
            current = nullptr;
        }
    };
    for (const Primitive& prim : page.items) {
        if (const auto* t = std::get_if<TextItem>(&prim)) {
            // An empty text draws nothing at all, not even its background.
            if (t->text.isEmpty())
                continue;
            if (t->background.alpha() > 0) {
                // The background box is in plain pixels, so the text scale is taken off first; the
                // test below then finds no current font and sets it again.
                leaveText();
                p.fillRect(toPx(t->box, k, o), t->background);
            }
            if (!current || !(*current == t->font)) {
                // Pixels on the target per pixel of the reference font, so glyphs keep the
                // proportions of the reference metrics at every zoom and resolution.
                scale = k * TextMetrics::mmPerRefPixel(t->font.pointSize);
                // The scale stands on the left so that it applies before base does.
                p.setWorldTransform(QTransform(scale, 0, 0, scale, 0, 0) * base);
                p.setFont(TextMetrics::qfont(t->font));
                current = &t->font;
            }
            if (t->color != pen || p.pen().style() == Qt::NoPen) {
                pen = t->color;
                p.setPen(pen);
            }
            const double x = o.x() + TextMetrics::originX(*t) * k;
            // drawText places the baseline, while the box gives the top edge, so the font's ascent
            // is added.
            const double y = o.y() + (t->box.top + TextMetrics::ascent(t->font)) * k;
            // The transform multiplies the position by scale again, so it is divided out first:
            // 100 pixels under a scale of 0.5 are passed as 200.
            p.drawText(QPointF(x / scale, y / scale), t->text);
            continue;
        }
        leaveText();
        // The branches below set pens of their own; forgetting the text colour makes the next text
        // set its pen again.
        pen = QColor();
        if (const auto* l = std::get_if<LineItem>(&prim)) {
            p.setPen(makePen(l->color, l->widthPt, k));
            p.drawLine(QPointF(o.x() + l->x1 * k, o.y() + l->y1 * k), QPointF(o.x() + l->x2 * k, o.y() + l->y2 * k));
        } else if (const auto* sh = std::get_if<ShapeItem>(&prim)) {
            p.setPen(makePen(sh->pen, sh->penPt, k));
            p.setBrush(sh->fill.alpha() > 0 ? QBrush(sh->fill) : Qt::NoBrush);
            const QRectF r = toPx(sh->box, k, o);
            switch (sh->kind) {
            case ShapeItem::Rectangle: p.drawRect(r); break;
            case ShapeItem::RoundRect: p.drawRoundedRect(r, sh->radius * k, sh->radius * k); break;
            case ShapeItem::Ellipse: p.drawEllipse(r); break;
            }
            p.setBrush(Qt::NoBrush);
        } else if (const auto* im = std::get_if<ImageItem>(&prim)) {
            QRectF r = toPx(im->box, k, o);
            // The largest size of the image's ratio that fits, centred: 400 x 200 in a box of 100
            // x 100 gives 100 x 50, starting 25 below the top. An image without a size has no
            // ratio to keep and skips this.
            if (!im->stretch && im->image.width() > 0 && im->image.height() > 0) {
                const QSizeF fit = QSizeF(im->image.size()).scaled(r.size(), Qt::KeepAspectRatio);
                r = QRectF(r.center() - QPointF(fit.width() / 2, fit.height() / 2), fit);
            }
            p.drawImage(r, im->image);
        } else if (const auto* cb = std::get_if<CheckBoxItem>(&prim)) {
            const QRectF r = toPx(cb->box, k, o);
            p.setPen(makePen(Qt::black, cb->penPt, k));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r);
            if (cb->checked) {
                // The X is inset by 18 % of the shorter side, 3.6 pixels in a box of 20, and drawn
                // with twice the frame's pen.
                const double in = std::min(r.width(), r.height()) * 0.18;
                const QRectF x = r.adjusted(in, in, -in, -in);
                p.setPen(makePen(Qt::black, cb->penPt * 2, k));
                p.drawLine(x.topLeft(), x.bottomRight());
                p.drawLine(x.topRight(), x.bottomLeft());
            }
        }
    }
    p.restore();
}

namespace {

// The size is given upright and the orientation apart from it, so a page of 297 x 210 becomes 210
// x 297 turned to landscape. Margins are zero because the page model measures from the paper's
// corner.
QPageLayout layoutOf(const Page& page)
{
    const double w = std::min(page.widthMM, page.heightMM);
    const double h = std::max(page.widthMM, page.heightMM);
    const QPageSize size(QSizeF(w, h), QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    return QPageLayout(size, page.widthMM > page.heightMM ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// Word stems are matched in any letter case, so both "Superior" and "upper" find the upper tray.
// The first match wins: "manual superior" gives Upper. An unknown hint leaves the choice to the
// printer.
QPrinter::PaperSource paperSourceOf(const QString& hint)
{
    const QString h = hint.toLower();
    if (h.contains(QLatin1String("superi")) || h.contains(QLatin1String("upper")))
        return QPrinter::Upper;
    if (h.contains(QLatin1String("inferi")) || h.contains(QLatin1String("lower")))
        return QPrinter::Lower;
    if (h.contains(QLatin1String("manual")))
        return QPrinter::Manual;
    return QPrinter::Auto;
}

}  // namespace

void writePdf(const Document& doc, const QString& fileName, const Progress& progress)
{
    if (doc.pages.empty())
        throw ReportError(QStringLiteral("Nothing to write to %1: the report has no pages").arg(fileName));
    try {
        files::AtomicFile out(fileName);
        {
            // The inner scope destroys the PDF object before commit, so nothing still holds the
            // file when it is checked and put in place.
            constexpr int kDpi = 1200;
            files::ArchivalPdf pdf(out.file(), {doc.title, files::currentUserName()}, kDpi, layoutOf(doc.pages.front()));
            const double k = kDpi / 25.4;
            for (size_t i = 0; i < doc.pages.size(); ++i) {
                if (i > 0) {
                    // A new layout applies from the next page on, so it is set before newPage; the
                    // first page got its layout through the constructor.
                    pdf.writer().setPageLayout(layoutOf(doc.pages[i]));
                    pdf.writer().newPage();
                }
                paintPage(pdf.painter(), doc.pages[i], k);
                if (progress && !progress(int(i) + 1, doc.pageCount()))
                    return;  // stopped: the temporary goes, the old file stays
            }
            pdf.setOutline(doc.outline);
            pdf.finish();
        }
        // Reached only when all pages are drawn and the PDF is finished; an exception or a stop
        // before this leaves the target untouched.
        out.commit(files::checkPdf);
    } catch (const files::WriteError& e) {
        // Write errors are turned into the report's own error type, so callers have one type to
        // handle for them.
        throw ReportError(e.message());
    }
}

void printDocument(const Document& doc, QPrinter& printer, int from, int to)
{
    if (doc.pages.empty())
        return;
    // Both bounds at 0 leave the choice to the printer's settings; explicit bounds take precedence
    // over them.
    if (from == 0 && to == 0 && printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    }
    if (from <= 0)
        from = 1;
    // With 5 pages, from 3 and to 0 prints 3 to 5, while from 8 exceeds the clamped end and
    // returns before a job is started.
    if (to <= 0 || to > doc.pageCount())
        to = doc.pageCount();
    if (from > to)
        return;
    // Puts the origin at the paper's corner instead of the printable area's, as the primitives are
    // measured from the paper.
    printer.setFullPage(true);
    printer.setDocName(doc.title);
    // The first page's layout must be in place before the painter begins, since that opens the
    // first page.
    printer.setPageLayout(layoutOf(doc.pages[size_t(from - 1)]));
    if (!doc.paperSource.isEmpty())
        printer.setPaperSource(paperSourceOf(doc.paperSource));
    QPainter p;
    if (!p.begin(&printer))
        throw ReportError(QStringLiteral("The printer %1 could not start the job").arg(printer.printerName()));
    const double k = printer.resolution() / 25.4;
    for (int i = from; i <= to; ++i) {
        if (i > from) {
            // Set before newPage, so that this page, and not the one after it, gets the paper and
            // orientation.
            printer.setPageLayout(layoutOf(doc.pages[size_t(i - 1)]));
            printer.newPage();
        }
        paintPage(p, doc.pages[size_t(i - 1)], k);
    }
    p.end();
}

bool printersAvailable()
{
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

bool printWithDialog(const Document& doc, QWidget* parent)
{
    // Nothing to print is an ordinary false, like a cancelled dialog, while a missing printer is
    // raised as an error.
    if (doc.pages.empty())
        return false;
    if (!printersAvailable())
        throw ReportError(QStringLiteral("Nenhuma impressora instalada."));
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(doc.title);
    QPrintDialog dlg(&printer, parent);
    dlg.setMinMax(1, doc.pageCount());
    dlg.setFromTo(1, doc.pageCount());
    dlg.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // No bounds are passed, so printDocument reads the page range that the dialog stored in the
    // printer.
    printDocument(doc, printer);
    return true;
}

// ---------------------------------------------------------------------------
namespace {

QString n2(double v)
{
    // Values that would round to zero lose their sign, so -0.004 prints as 0.00 and not as -0.00.
    if (std::abs(v) < 0.005)
        v = 0;
    return QString::number(v, 'f', 2);
}

QString boxText(const RectMM& r)
{
    return n2(r.left) + QLatin1Char(' ') + n2(r.top) + QLatin1Char(' ') + n2(r.width) + QLatin1Char(' ') +
           n2(r.height);
}

QString quoted(const QString& s)
{
    QString q = s;
    // Backslashes are doubled first; the other way round, those added before the quotes would be
    // doubled too.
    q.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString sourceText(const QString& s)
{
    return s.isEmpty() ? QString() : QStringLiteral(" [%1]").arg(s);
}

const char* alignName(Align a)
{
    switch (a) {
    case Align::Left: return "left";
    case Align::Center: return "center";
    case Align::Right: return "right";
    }
    return "left";
}

}  // namespace

// Writes a heading per page and then one line per primitive in drawing order, with lengths to two
// decimals. Text and line colours, text backgrounds and image contents are left out, so documents
// that differ only in these give the same dump.
QString dumpText(const Document& doc)
{
    QString out;
    QTextStream ts(&out);
    for (const Page& page : doc.pages) {
        ts << "page " << page.number << ' ' << n2(page.widthMM) << 'x' << n2(page.heightMM) << '\n';
        for (const Primitive& prim : page.items) {
            if (const auto* t = std::get_if<TextItem>(&prim)) {
                QString style;
                if (t->font.bold)
                    style += QLatin1Char('b');
                if (t->font.italic)
                    style += QLatin1Char('i');
                if (t->font.underline)
                    style += QLatin1Char('u');
                ts << "text " << boxText(t->box) << ' ' << quoted(t->font.family) << ' '
                   << QString::number(t->font.pointSize) << (style.isEmpty() ? QString() : QLatin1Char(' ') + style)
                   << ' ' << alignName(t->align) << ' ' << quoted(t->text) << sourceText(t->source) << '\n';
            } else if (const auto* l = std::get_if<LineItem>(&prim)) {
                ts << "line " << n2(l->x1) << ' ' << n2(l->y1) << ' ' << n2(l->x2) << ' ' << n2(l->y2) << " w"
                   << QString::number(l->widthPt) << sourceText(l->source) << '\n';
            } else if (const auto* s = std::get_if<ShapeItem>(&prim)) {
                const char* kind = s->kind == ShapeItem::RoundRect ? "round" : s->kind == ShapeItem::Ellipse ? "ellipse" : "rect";
                ts << kind << ' ' << boxText(s->box) << " w" << QString::number(s->penPt);
                // A fill is written only when it is visible, by the same alpha test that paintPage
                // uses.
                if (s->fill.alpha() > 0)
                    ts << " fill " << s->fill.name();
                ts << sourceText(s->source) << '\n';
            } else if (const auto* im = std::get_if<ImageItem>(&prim)) {
                ts << "image " << boxText(im->box) << ' ' << im->image.width() << 'x' << im->image.height()
                   << sourceText(im->source) << '\n';
            } else if (const auto* c = std::get_if<CheckBoxItem>(&prim)) {
                ts << "check " << boxText(c->box) << (c->checked ? " x" : " -") << sourceText(c->source) << '\n';
            }
        }
    }
    return out;
}

}  // namespace rpt
