#pragma once
// Text measurement in millimetres, independent of any screen: fonts are
// taken at a fixed reference pixel size without hinting and scaled, so a
// layout measures the same on every machine and every output device.
// "Arial" maps to Liberation Sans, "Courier New" to Liberation Mono.

#include "platform/report/PageModel.h"

#include <QFont>
#include <QString>
#include <QStringList>

namespace rpt {

class TextMetrics {
public:
    // Reference pixel size at which fonts are measured and drawn (then scaled).
    static constexpr int kRefPixels = 256;

    // Installed family for a layout's font name.
    static QString mapFamily(const QString& family);
    // The reference font (kRefPixels pixels, no hinting) for a layout font.
    static QFont qfont(const Font& f);
    // Millimetres per reference pixel for a point size.
    static double mmPerRefPixel(double pointSize) { return pointSize * 25.4 / 72.0 / kRefPixels; }

    static double width(const Font& f, const QString& text);  // advance width, mm
    static double ascent(const Font& f);                        // mm
    static double lineHeight(const Font& f);                    // ascent + descent + leading, mm

    // Breaks text into lines no wider than width: at blanks when it can, inside
    // a word when a word alone is wider; "\n" always breaks.
    static QStringList wrap(const Font& f, const QString& text, double width);

    // The part of a one-line text that fits width: the whole text when it
    // fits, else as many characters as fit from the side it is aligned to
    // (the start for left and centred text, the end for right-aligned text),
    // as a box that does not size itself cuts what it shows.
    static QString fit(const Font& f, const QString& text, double width, Align align);

    // Left edge of a text line drawn in its box with its alignment.
    static double originX(const TextItem& t);
};

}  // namespace rpt
