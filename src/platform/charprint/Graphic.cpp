/*
 * Paints sheets as graphics for the screen, a printer or a PDF, with paintSheet doing the drawing
 * for all of them. sheetSizeMm supplies the measures both for the page layout of a PDF and for the
 * scale of the painting. writePdf gives each sheet a page of its own size and replaces the target
 * file only at the end, while printGraphic fits each sheet to the printer's printable area.
 */
#include "platform/charprint/Outputs.h"

#include "platform/files/ArchivalPdf.h"
#include "platform/files/AtomicFile.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <stdexcept>

namespace charprint {

namespace {
constexpr double kMmPerInch = 25.4;

// Orientation comes from the measured size, not from s.orientation. At 10 cpi, 6 lines per inch
// and 10 mm margins, 66 lines by 132 columns measure 355.3 x 299.4 mm, so the page is given as
// 299.4 x 355.3 and turned.
QPageLayout layoutOf(const Document& d, const Sheet& s) {
    QSizeF mm = sheetSizeMm(d, s);
    // Page sizes are given upright; a landscape sheet is a rotated one.
    const bool paisagem = mm.width() > mm.height();
    if (paisagem)
        mm.transpose();
    return QPageLayout(QPageSize(mm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       paisagem ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}
}  // namespace

QSizeF sheetSizeMm(const Document& d, const Sheet& s) {
    const double w = s.columns / cpiOf(s.pitch) * kMmPerInch + 2 * d.marginMm;
    // The cast keeps the fraction: 50 lines at 8 per inch are 6.25 inches, not 6.
    const double h = double(s.lines) / d.linesPerInch * kMmPerInch + 2 * d.marginMm;
    return {w, h};
}

void paintSheet(QPainter& p, const Document& d, const Sheet& s, const QRectF& target, const QString& highlight) {
    const QSizeF mm = sheetSizeMm(d, s);
    // Device units per millimetre; the smaller ratio makes both sides fit, and origem centres what
    // is left over.
    const double escala = std::min(target.width() / mm.width(), target.height() / mm.height());
    const double colW = kMmPerInch / cpiOf(s.pitch) * escala;
    const double lineH = kMmPerInch / d.linesPerInch * escala;
    const QPointF origem(target.left() + (target.width() - mm.width() * escala) / 2 + d.marginMm * escala,
                         target.top() + (target.height() - mm.height() * escala) / 2 + d.marginMm * escala);

    QFont f(QStringLiteral("Liberation Mono"));
    f.setStyleHint(QFont::Monospace);
    // At least 1, since Qt refuses a pixel size of zero on a very small target.
    f.setPixelSize(std::max(1, int(lineH * 0.8)));
    const QFontMetricsF fm(f, p.device());
    const double avanco = fm.horizontalAdvance(QLatin1Char('M'));
    p.save();
    p.setFont(f);
    p.setPen(Qt::black);
    for (const Cell& c : s.cells) {
        const QString t = printedText(d, c);
        // Width of one character in device units; a 20 cpi style on a 10 cpi sheet takes half a
        // column.
        const double larg = colW * s.widthOf(c.style);
        const double x = origem.x() + (c.start - 1) * colW;
        const double topo = origem.y() + (c.line - 1) * lineH;
        if (!highlight.isEmpty() && t.contains(highlight, Qt::CaseInsensitive))
            p.fillRect(QRectF(x, topo, larg * t.size(), lineH), QColor(255, 230, 0));
        p.save();
        p.translate(x, topo + (lineH - fm.height()) / 2 + fm.ascent());
        // Stretches across only, so condensed letters keep their full height.
        p.scale(larg / avanco, 1.0);
        // One glyph per cell of the style: positions never drift along a line.
        for (qsizetype i = 0; i < t.size(); ++i)
            p.drawText(QPointF(i * avanco, 0), QString(t.at(i)));
        p.restore();
    }
    p.restore();
}

void writePdf(const Document& d, const QString& file, const Progress& progress) {
    if (d.sheets.empty())
        throw std::runtime_error("Nothing to print: the document has no sheet");
    files::AtomicFile out(file);
    {
        // Lives in an inner block so that the PDF is closed before out is committed.
        files::ArchivalPdf pdf(out.file(), {d.title, files::currentUserName()}, 600, layoutOf(d, d.sheets.front()));
        QPdfWriter& w = pdf.writer();
        const int n = int(d.sheets.size());
        for (int i = 0; i < n; ++i) {
            const Sheet& s = d.sheets[size_t(i)];
            if (i > 0) {
                // A layout applies to pages begun after it, so it must precede newPage; the target
                // below is then read from the new page.
                w.setPageLayout(layoutOf(d, s));
                w.newPage();
            }
            const QRectF alvo(QPointF(0, 0), QSizeF(w.width(), w.height()));
            paintSheet(pdf.painter(), d, s, alvo);
            if (progress && !progress(i + 1, n))
                return;  // cancelled: the previous file stays
        }
        pdf.setOutline(d.outline);
        pdf.finish();
    }
    out.commit(files::checkPdf);
}

void printGraphic(const Document& d, QPrinter& printer, const Progress& progress) {
    if (d.sheets.empty())
        return;
    printer.setCopyCount(std::max(1, d.copies));
    // Set before the painter begins, as the first page takes its layout then.
    printer.setPageOrientation(d.sheets.front().orientation == Orientation::Landscape ? QPageLayout::Landscape
                                                                                      : QPageLayout::Portrait);
    QPainter p;
    if (!p.begin(&printer))
        throw std::runtime_error(QStringLiteral("Cannot print on \"%1\"").arg(printer.printerName()).toStdString());
    const int n = int(d.sheets.size());
    for (int i = 0; i < n; ++i) {
        const Sheet& s = d.sheets[size_t(i)];
        if (i > 0) {
            printer.setPageOrientation(s.orientation == Orientation::Landscape ? QPageLayout::Landscape
                                                                               : QPageLayout::Portrait);
            printer.newPage();
        }
        const QRectF alvo = printer.pageLayout().paintRectPixels(printer.resolution());
        // Only the size is used: the painter's origin already lies at the corner of the printable
        // area.
        paintSheet(p, d, s, QRectF(QPointF(0, 0), alvo.size()));
        if (progress && !progress(i + 1, n))
            break;
    }
    p.end();
}

}  // namespace charprint
