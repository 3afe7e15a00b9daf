#pragma once
// The page model: what layout produces and renderers draw. A document is a
// list of pages; a page is a display list of primitives placed in millimetres
// from the paper's top-left corner. Text primitives are single lines: layout
// has already wrapped memos and resolved page numbers and counts, so every
// renderer (screen, printer, PDF, text dump) only draws.

#include "platform/files/PdfOutline.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <variant>
#include <vector>

namespace rpt {

// A box in millimetres (left, top, width, height).
struct RectMM {
    double left = 0, top = 0, width = 0, height = 0;
    double right() const { return left + width; }
    double bottom() const { return top + height; }
};

enum class Align { Left, Center, Right };

// Font by the name a layout gives ("Arial", "Courier New"); the text metrics
// map it to the installed metric twin (Liberation Sans, Liberation Mono).
struct Font {
    QString family = QStringLiteral("Arial");
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};
inline bool operator==(const Font& a, const Font& b)
{
    return a.family == b.family && a.pointSize == b.pointSize && a.bold == b.bold && a.italic == b.italic &&
           a.underline == b.underline;
}

// One line of text inside its box: drawn on the box's top edge, placed
// horizontally by align against the box (see TextMetrics::originX).
struct TextItem {
    RectMM box;
    QString text;
    Font font;
    Align align = Align::Left;
    QColor color = Qt::black;
    QColor background = Qt::transparent;  // filled behind the whole box when opaque
    QString source;                       // name of the element that produced it
};

// A straight line from (x1, y1) to (x2, y2); width in points.
struct LineItem {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double widthPt = 0.75;
    QColor color = Qt::black;
    QString source;
};

// Rectangle, rounded rectangle or ellipse; no pen when penPt is 0, no fill
// when fill is transparent.
struct ShapeItem {
    enum Kind { Rectangle, RoundRect, Ellipse };
    Kind kind = Rectangle;
    RectMM box;
    double penPt = 0.75;
    QColor pen = Qt::black;
    QColor fill = Qt::transparent;
    double radius = 2.0;  // corner radius in mm for RoundRect
    QString source;
};

struct ImageItem {
    RectMM box;
    QImage image;
    bool stretch = true;  // fill the box; else keep the aspect ratio, centred
    QString source;
};

// A square box with an X when checked.
struct CheckBoxItem {
    RectMM box;
    bool checked = false;
    double penPt = 0.75;
    QString source;
};

using Primitive = std::variant<TextItem, LineItem, ShapeItem, ImageItem, CheckBoxItem>;

struct Page {
    int number = 1;            // 1-based
    double widthMM = 210.0;    // paper as oriented
    double heightMM = 297.0;
    std::vector<Primitive> items;
};

struct Document {
    QString title;             // the report's caption
    std::vector<Page> pages;
    bool landscape = false;
    QString paperSource;       // printer tray hint
    // Bookmarks of a PDF made of several printouts (none for one report).
    std::vector<files::OutlineItem> outline;
    int pageCount() const { return int(pages.size()); }
};

}  // namespace rpt
