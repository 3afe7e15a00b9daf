#pragma once
// The document of the character-grid kit: sheets of lines x columns, each
// holding the texts placed on it. Lines and columns count from 1 at the
// top-left cell; the column grid is that of the sheet's default pitch.

#include "platform/files/PdfOutline.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace charprint {

// Characters per inch of a pitch.
enum class Pitch { Cpi10, Cpi12, Cpi17, Cpi20 };
double cpiOf(Pitch p);
QString pitchName(Pitch p);  // "S10cpp", "S12cpp", "S17cpp", "S20cpp"

// Text styles: the sheet's default pitch, "normal" (10 cpi) or "comp17".
enum class Style { Padrao, Normal, Comp17, Comp20 };
QString styleName(Style s);  // "padrao", "normal", "comp17", "comp20"
bool styleFromName(const QString& name, Style& out);

enum class Align { Left, Right };

enum class Orientation { Portrait, Landscape };

struct Cell {
    int line = 1;
    int column = 1;       // the column given by the caller
    double start = 1;     // column (in the sheet's grid) where the text begins
    QString text;
    Style style = Style::Padrao;
    Align align = Align::Left;
};

struct Sheet {
    int lines = 66;
    int columns = 80;
    Pitch pitch = Pitch::Cpi10;
    Orientation orientation = Orientation::Portrait;
    std::vector<Cell> cells;  // in the order they were placed

    // Characters per inch of a style on this sheet.
    double cpiOf(Style s) const;
    // Width of one character of the style, in columns of the sheet's grid.
    double widthOf(Style s) const { return charprint::cpiOf(pitch) / cpiOf(s); }
    // The column just past a placed text: its start plus its length in its style.
    double endOf(const Cell& c) const { return c.start + double(c.text.size()) * widthOf(c.style); }
};

struct Document {
    std::vector<Sheet> sheets;
    int linesPerInch = 6;
    double marginMm = 10;   // on every side (graphic outputs)
    bool transliterate = true;
    int copies = 1;
    QString title;
    // What the clerk must check before handing the sheets over (a figure
    // printed whole over its neighbour, say), shown with the document.
    QStringList warnings;
    // Bookmarks of a PDF made of several printouts (none for one printout).
    std::vector<files::OutlineItem> outline;
};

// A fault of a sheet's placement: two texts of a line that overlap
// (second >= 0), or a text that passes the sheet's edge (second == -1).
struct Conflict {
    int line = 0;
    int first = 0;    // index of a cell in the sheet
    int second = -1;
};
// Every conflict of a sheet, line by line in the order of the cells.
std::vector<Conflict> conflicts(const Sheet& s);
// A conflict in words, naming the texts and their columns.
QString describe(const Sheet& s, const Conflict& c);

// Accented letters to their plain ASCII letters (Ç -> C, ã -> a, º -> o);
// any other character outside ASCII becomes '?'.
QString transliterate(const QString& text);
// The text as the outputs print it (transliterated when the document says so).
QString printedText(const Document& d, const Cell& c);

// Save and load of a document (JSON). load throws std::runtime_error with a
// clear message on a file that is not a kit document.
QByteArray toJson(const Document& d);
Document fromJson(const QByteArray& data);

}  // namespace charprint
