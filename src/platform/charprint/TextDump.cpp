/*
 * Writes a document as plain text: a header line for each sheet, its cells in stored order, and
 * the warnings at the end. Nothing is sorted, so the same cells placed in another order give
 * another text.
 */
#include "platform/charprint/Outputs.h"

namespace charprint {

namespace {
// Three digits at least, zero-padded ("007"), without QString::arg's parsing.
void num3(QString& out, int v) {
    // 7 passes both tests and becomes "007", 42 passes one and becomes "042", and 1234 or a
    // negative number is written without padding.
    if (v >= 0 && v < 100)
        out += QLatin1Char('0');
    if (v >= 0 && v < 10)
        out += QLatin1Char('0');
    out += QString::number(v);
}
}  // namespace

QString dump(const Document& d) {
    QString out;
    size_t cells = 0;
    for (const Sheet& s : d.sheets)
        cells += s.cells.size();
    // A size estimate that spares regrowth; longer texts simply make the string grow.
    out.reserve(qsizetype(cells * 40 + d.sheets.size() * 80));
    const int n = int(d.sheets.size());
    for (int i = 0; i < n; ++i) {
        const Sheet& s = d.sheets[size_t(i)];
        out += QStringLiteral("== sheet %1/%2: %3 lines x %4 columns, %5, %6\n")
                   .arg(i + 1).arg(n).arg(s.lines).arg(s.columns).arg(pitchName(s.pitch),
                        s.orientation == Orientation::Landscape ? QStringLiteral("landscape")
                                                                : QStringLiteral("portrait"));
        for (const Cell& c : s.cells) {
            num3(out, c.line);
            out += QLatin1Char(' ');
            num3(out, c.column);
            out += c.align == Align::Right ? QLatin1String(" R ") : QLatin1String(" L ");
            const QString estilo = styleName(c.style);
            out += estilo;
            // Pads the style name to six characters so that the start columns line up; a longer
            // name is not cut.
            for (qsizetype k = estilo.size(); k < 6; ++k)
                out += QLatin1Char(' ');
            out += QLatin1String(" @");
            num3(out, int(c.start));
            out += QLatin1String(" \"");
            out += c.text;
            out += QLatin1String("\"\n");
        }
    }
    for (const QString& w : d.warnings) {
        out += QLatin1String("!! ");
        out += w;
        out += QLatin1Char('\n');
    }
    return out;
}

}  // namespace charprint
