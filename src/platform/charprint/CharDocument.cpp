/*
 * Supports documents made of text cells placed on sheets: character widths by pitch and style,
 * reduction of text to ASCII, detection of cells that collide, and storage as JSON. Stored text
 * keeps its accents; printedText reduces it on request, according to the document's flag.
 * conflicts reports cells by their index in the sheet, so describe must get the same sheet with
 * its cells unchanged. The names given by pitchName and styleName are also the stored form that
 * fromJson looks up, so changing one makes existing files unreadable.
 */
#include "platform/charprint/CharDocument.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

namespace charprint {

double cpiOf(Pitch p) {
    switch (p) {
    case Pitch::Cpi10: return 10;
    case Pitch::Cpi12: return 12;
    case Pitch::Cpi17: return 17;
    case Pitch::Cpi20: return 20;
    }
    // Reached only by a value outside the enumeration; 10 is the fallback.
    return 10;
}

QString pitchName(Pitch p) {
    switch (p) {
    case Pitch::Cpi10: return QStringLiteral("S10cpp");
    case Pitch::Cpi12: return QStringLiteral("S12cpp");
    case Pitch::Cpi17: return QStringLiteral("S17cpp");
    case Pitch::Cpi20: return QStringLiteral("S20cpp");
    }
    return {};
}

// Searches by calling pitchName for each pitch, so the two directions cannot drift apart. The
// match is exact, and out keeps its value when none fits.
static bool pitchFromName(const QString& n, Pitch& out) {
    for (Pitch p : {Pitch::Cpi10, Pitch::Cpi12, Pitch::Cpi17, Pitch::Cpi20})
        if (pitchName(p) == n) {
            out = p;
            return true;
        }
    return false;
}

QString styleName(Style s) {
    switch (s) {
    case Style::Padrao: return QStringLiteral("padrao");
    case Style::Normal: return QStringLiteral("normal");
    case Style::Comp17: return QStringLiteral("comp17");
    case Style::Comp20: return QStringLiteral("comp20");
    }
    return {};
}

bool styleFromName(const QString& name, Style& out) {
    // Unlike pitch names, style names match in either case: "COMP17" gives Comp17. A new style
    // must be added to this list too, or it could be saved but not loaded.
    for (Style s : {Style::Padrao, Style::Normal, Style::Comp17, Style::Comp20})
        if (styleName(s).compare(name, Qt::CaseInsensitive) == 0) {
            out = s;
            return true;
        }
    return false;
}

// Only Padrao follows the sheet's pitch; the other styles keep their own width. On a 12 cpi sheet,
// Padrao gives 12 and Normal still gives 10.
double Sheet::cpiOf(Style s) const {
    switch (s) {
    case Style::Padrao: return charprint::cpiOf(pitch);
    case Style::Normal: return 10;
    case Style::Comp17: return 17;
    case Style::Comp20: return 20;
    }
    return charprint::cpiOf(pitch);
}

QString transliterate(const QString& text) {
    static const QString from = QStringLiteral(
        "\u00c0\u00c1\u00c2\u00c3\u00c4\u00c5\u00c7\u00c8\u00c9\u00ca\u00cb\u00cc\u00cd\u00ce\u00cf\u00d1"
        "\u00d2\u00d3\u00d4\u00d5\u00d6\u00d9\u00da\u00db\u00dc\u00dd"
        "\u00e0\u00e1\u00e2\u00e3\u00e4\u00e5\u00e7\u00e8\u00e9\u00ea\u00eb\u00ec\u00ed\u00ee\u00ef\u00f1"
        "\u00f2\u00f3\u00f4\u00f5\u00f6\u00f9\u00fa\u00fb\u00fc\u00fd\u00ff\u00ba\u00aa\u00b0");
    // Parallel to from: the character at a given position replaces the one at the same position
    // there. Both strings must stay equally long, and an insertion in one needs its partner at the
    // same place in the other.
    static const QString to = QStringLiteral(
        "AAAAAACEEEEIIIIN"
        "OOOOOUUUUY"
        "aaaaaaceeeeiiiin"
        "ooooouuuuyyoao");
    QString r;
    r.reserve(text.size());
    for (QChar c : text) {
        if (c.unicode() < 128) {
            r += c;
            continue;
        }
        const qsizetype i = from.indexOf(c);
        r += i >= 0 ? to.at(i) : QLatin1Char('?');
    }
    return r;
}

QString printedText(const Document& d, const Cell& c) {
    return d.transliterate ? transliterate(c.text) : c.text;
}

// Lists each cell that leaves the sheet sideways, with second set to -1, and each overlapping pair
// once, with first less than second. A cell may appear in several entries.
std::vector<Conflict> conflicts(const Sheet& s) {
    // A hair of tolerance for the fractions of the condensed pitches.
    constexpr double eps = 1e-6;
    std::vector<Conflict> out;
    const int n = int(s.cells.size());
    for (int i = 0; i < n; ++i) {
        const Cell& a = s.cells[size_t(i)];
        // Columns count from 1 and endOf is the position just after the cell. On 80 columns, a
        // cell from 71 to 81 still fits, because 81 is the right edge.
        if (a.start < 1 - eps || s.endOf(a) > s.columns + 1 + eps)
            out.push_back({a.line, i, -1});
        for (int j = i + 1; j < n; ++j) {
            const Cell& b = s.cells[size_t(j)];
            // Two spans overlap when each starts before the other ends. Cells from 1 to 11 and
            // from 11 to 15 only touch, so they are no conflict.
            if (b.line == a.line && a.start < s.endOf(b) - eps && b.start < s.endOf(a) - eps)
                out.push_back({a.line, i, j});
        }
    }
    return out;
}

QString describe(const Sheet& s, const Conflict& c) {
    const auto celula = [&](int i) {
        const Cell& x = s.cells[size_t(i)];
        return QStringLiteral("\"%1\" (coluna %2, %3 a %4)")
            .arg(x.text).arg(x.column).arg(x.start, 0, 'f', 2).arg(s.endOf(x), 0, 'f', 2);
    };
    // An edge conflict has no second cell, so it must be handled before celula is called with that
    // index.
    if (c.second < 0)
        return QStringLiteral("linha %1: %2 passa da borda da folha de %3 colunas")
            .arg(c.line).arg(celula(c.first)).arg(s.columns);
    return QStringLiteral("linha %1: %2 sobrep\u00f5e %3").arg(c.line).arg(celula(c.first), celula(c.second));
}

// ---------------------------------------------------------------------------
QByteArray toJson(const Document& d) {
    QJsonObject o;
    o[QStringLiteral("kind")] = QStringLiteral("charprint-document");
    o[QStringLiteral("version")] = 1;
    o[QStringLiteral("title")] = d.title;
    o[QStringLiteral("linesPerInch")] = d.linesPerInch;
    o[QStringLiteral("marginMm")] = d.marginMm;
    o[QStringLiteral("transliterate")] = d.transliterate;
    o[QStringLiteral("copies")] = d.copies;
    // Left out when empty; fromJson reads a missing list as no warnings.
    if (!d.warnings.isEmpty())
        o[QStringLiteral("warnings")] = QJsonArray::fromStringList(d.warnings);
    QJsonArray sheets;
    for (const Sheet& s : d.sheets) {
        QJsonObject so;
        so[QStringLiteral("lines")] = s.lines;
        so[QStringLiteral("columns")] = s.columns;
        so[QStringLiteral("pitch")] = pitchName(s.pitch);
        so[QStringLiteral("landscape")] = s.orientation == Orientation::Landscape;
        QJsonArray cells;
        // A cell is stored by position, not by key: line, column, start, text, style, alignment.
        // fromJson relies on this order and on the count of six, so both functions must change
        // together.
        for (const Cell& c : s.cells)
            cells.append(QJsonArray{c.line, c.column, c.start, c.text, styleName(c.style),
                                    c.align == Align::Right ? QStringLiteral("R") : QStringLiteral("L")});
        so[QStringLiteral("cells")] = cells;
        sheets.append(so);
    }
    o[QStringLiteral("sheets")] = sheets;
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Any rejected part throws a runtime_error, so the caller gets a whole document or none.
Document fromJson(const QByteArray& data) {
    QJsonParseError err{};
    const QJsonDocument j = QJsonDocument::fromJson(data, &err);
    const auto invalido = [](const QString& why) {
        return std::runtime_error(QStringLiteral("Arquivo de impress\u00e3o inv\u00e1lido: %1").arg(why).toStdString());
    };
    if (err.error != QJsonParseError::NoError)
        throw invalido(err.errorString());
    // If the top level is an array, this gives an empty object, which the kind test then rejects.
    const QJsonObject o = j.object();
    if (o.value(QStringLiteral("kind")).toString() != QStringLiteral("charprint-document"))
        throw invalido(QStringLiteral("not a document of this program"));
    Document d;
    d.title = o.value(QStringLiteral("title")).toString();
    // The arguments are defaults for values that are missing or of the wrong type: 6 lines per
    // inch, a margin of 10 mm, transliteration on, one copy.
    d.linesPerInch = o.value(QStringLiteral("linesPerInch")).toInt(6);
    d.marginMm = o.value(QStringLiteral("marginMm")).toDouble(10);
    d.transliterate = o.value(QStringLiteral("transliterate")).toBool(true);
    d.copies = o.value(QStringLiteral("copies")).toInt(1);
    for (const QJsonValue& w : o.value(QStringLiteral("warnings")).toArray())
        d.warnings << w.toString();
    for (const QJsonValue& sv : o.value(QStringLiteral("sheets")).toArray()) {
        const QJsonObject so = sv.toObject();
        Sheet s;
        s.lines = so.value(QStringLiteral("lines")).toInt();
        s.columns = so.value(QStringLiteral("columns")).toInt();
        // A missing or non-numeric size reads as 0 and is refused here, as is anything above 1000.
        if (s.lines < 1 || s.columns < 1 || s.lines > 1000 || s.columns > 1000)
            throw invalido(QStringLiteral("sheet size"));
        if (!pitchFromName(so.value(QStringLiteral("pitch")).toString(), s.pitch))
            throw invalido(QStringLiteral("pitch"));
        s.orientation = so.value(QStringLiteral("landscape")).toBool() ? Orientation::Landscape : Orientation::Portrait;
        for (const QJsonValue& cv : so.value(QStringLiteral("cells")).toArray()) {
            const QJsonArray a = cv.toArray();
            if (a.size() != 6)
                throw invalido(QStringLiteral("cell"));
            Cell c;
            c.line = a[0].toInt();
            c.column = a[1].toInt();
            c.start = a[2].toDouble();
            c.text = a[3].toString();
            if (!styleFromName(a[4].toString(), c.style))
                throw invalido(QStringLiteral("style"));
            // Anything other than "R" loads as left aligned, whereas an unknown style is an error.
            c.align = a[5].toString() == QStringLiteral("R") ? Align::Right : Align::Left;
            s.cells.push_back(std::move(c));
        }
        d.sheets.push_back(std::move(s));
    }
    return d;
}

}  // namespace charprint
