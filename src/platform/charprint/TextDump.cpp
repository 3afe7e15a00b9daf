#include "platform/charprint/Outputs.h"

namespace charprint {

QString dump(const Document& d) {
    QString out;
    const int n = int(d.sheets.size());
    for (int i = 0; i < n; ++i) {
        const Sheet& s = d.sheets[size_t(i)];
        out += QStringLiteral("== sheet %1/%2: %3 lines x %4 columns, %5, %6\n")
                   .arg(i + 1).arg(n).arg(s.lines).arg(s.columns).arg(pitchName(s.pitch),
                        s.orientation == Orientation::Landscape ? QStringLiteral("landscape")
                                                                : QStringLiteral("portrait"));
        for (const Cell& c : s.cells)
            out += QStringLiteral("%1 %2 %3 %4 @%5 \"%6\"\n")
                       .arg(c.line, 3, 10, QLatin1Char('0'))
                       .arg(c.column, 3, 10, QLatin1Char('0'))
                       .arg(c.align == Align::Right ? QLatin1Char('R') : QLatin1Char('L'))
                       .arg(styleName(c.style), -6)
                       .arg(int(c.start), 3, 10, QLatin1Char('0'))
                       .arg(c.text);
    }
    return out;
}

}  // namespace charprint
