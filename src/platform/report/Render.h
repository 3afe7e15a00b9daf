#pragma once
// Renderers of the page model: one painter routine draws a page on any
// QPainter (screen, printer, PDF); the text dump lists every primitive with
// its position for golden files and tests.

#include "platform/report/PageModel.h"

#include <QPointF>
#include <QString>

#include <functional>

class QPainter;
class QPrinter;
class QWidget;

namespace rpt {

// Each output is a renderer with one method per page.
class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void begin(const Document&) {}
    virtual void render(const Document& doc, int pageIndex) = 0;
    virtual void end() {}
    // Renders every page from first to last (0-based, inclusive; -1: to the end).
    void renderAll(const Document& doc, int first = 0, int last = -1);
};

// Draws one page with its top-left paper corner at origin (device pixels),
// pxPerMM device pixels per millimetre. The painter's state is restored.
void paintPage(QPainter& p, const Page& page, double pxPerMM, QPointF origin = {});

// Progress of a long output: pages done, pages in all; returns false to stop.
using Progress = std::function<bool(int done, int total)>;

// Writes the document as a PDF file (one PDF page per page, paper size and
// orientation of each page, the document's outline as bookmarks). Raises
// ReportError naming the file on failure. Stopped by progress, it leaves
// the file as it was (and no temporary).
void writePdf(const Document& doc, const QString& fileName, const Progress& progress = {});

// Prints pages on a set-up printer (CUPS through Qt). from/to are 1-based,
// 0 for every page; also honours the printer's own page range. Raises
// ReportError when the printer cannot start.
void printDocument(const Document& doc, QPrinter& printer, int from = 0, int to = 0);
// Shows the print dialog and prints; false when the user cancels. Raises
// ReportError when no printer is installed.
bool printWithDialog(const Document& doc, QWidget* parent);
// True when at least one system printer exists.
bool printersAvailable();

// One line per page and per primitive, numbers with two decimals:
//   page 1 210.00x297.00
//   text 10.00 20.00 30.00 4.23 "Arial" 10 b left "Total" [QRLabel1]
QString dumpText(const Document& doc);

}  // namespace rpt
