// Text measurement at a fixed reference size (see TextMetrics.h).
#include "platform/report/TextMetrics.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>

#include <memory>

namespace rpt {

namespace {

struct FontKey {
    QString family;
    bool bold, italic, underline;
    bool operator==(const FontKey& o) const
    {
        return family == o.family && bold == o.bold && italic == o.italic && underline == o.underline;
    }
};
size_t qHash(const FontKey& k, size_t seed = 0)
{
    return ::qHash(k.family, seed) ^ (size_t(k.bold) | size_t(k.italic) << 1 | size_t(k.underline) << 2);
}

struct Measured {
    QFont font;
    QFontMetricsF metrics;
    explicit Measured(const QFont& f) : font(f), metrics(f) {}

    // Shaping a text is the costly part of laying out a listing whose rows
    // repeat the same values: widths are kept per text, up to a bound.
    qreal advance(const QString& text) const
    {
        auto it = widths.constFind(text);
        if (it != widths.constEnd())
            return *it;
        if (widths.size() >= kMaxWidths)
            widths.clear();
        const qreal w = metrics.horizontalAdvance(text);
        widths.insert(text, w);
        return w;
    }
    static constexpr qsizetype kMaxWidths = 20000;
    mutable QHash<QString, qreal> widths;
};

// Metrics per family and style; the GUI thread only, as every font use.
const Measured& measured(const Font& f)
{
    static QHash<FontKey, std::shared_ptr<Measured>> cache;
    const FontKey key{f.family, f.bold, f.italic, f.underline};
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return **it;
    QFont q(TextMetrics::mapFamily(f.family));
    q.setPixelSize(TextMetrics::kRefPixels);
    q.setBold(f.bold);
    q.setItalic(f.italic);
    q.setUnderline(f.underline);
    q.setHintingPreference(QFont::PreferNoHinting);
    q.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::NoSubpixelAntialias));
    // A missing font would silently change every measure: say so once per font.
    const QString got = QFontInfo(q).family();
    if (got.compare(TextMetrics::mapFamily(f.family), Qt::CaseInsensitive) != 0)
        qWarning("Report font %s is not installed (using %s): text positions will differ",
                 qPrintable(TextMetrics::mapFamily(f.family)), qPrintable(got));
    auto m = std::make_shared<Measured>(q);
    cache.insert(key, m);
    return *m;
}

}  // namespace

QString TextMetrics::mapFamily(const QString& family)
{
    const QString f = family.trimmed();
    if (f.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0 ||
        f.compare(QLatin1String("Helvetica"), Qt::CaseInsensitive) == 0 || f.isEmpty())
        return QStringLiteral("Liberation Sans");
    if (f.compare(QLatin1String("Courier New"), Qt::CaseInsensitive) == 0 ||
        f.compare(QLatin1String("Courier"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Mono");
    if (f.compare(QLatin1String("Times New Roman"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Serif");
    return f;
}

QFont TextMetrics::qfont(const Font& f)
{
    return measured(f).font;
}

double TextMetrics::width(const Font& f, const QString& text)
{
    if (text.isEmpty())
        return 0;
    return measured(f).advance(text) * mmPerRefPixel(f.pointSize);
}

double TextMetrics::ascent(const Font& f)
{
    return measured(f).metrics.ascent() * mmPerRefPixel(f.pointSize);
}

double TextMetrics::lineHeight(const Font& f)
{
    return measured(f).metrics.lineSpacing() * mmPerRefPixel(f.pointSize);
}

QStringList TextMetrics::wrap(const Font& f, const QString& text, double width)
{
    QStringList out;
    // Not through the width cache: the growing candidates of a paragraph repeat nowhere.
    const QFontMetricsF& m = measured(f).metrics;
    const double limit = width / mmPerRefPixel(f.pointSize) + 1e-6;
    const QStringList paragraphs = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n'));
    for (const QString& para : paragraphs) {
        QString line;
        int i = 0;
        const int n = int(para.size());
        if (n == 0) {
            out << QString();
            continue;
        }
        while (i < n) {
            // Next word with the blanks before it.
            int j = i;
            while (j < n && para.at(j) == QLatin1Char(' '))
                ++j;
            int k = j;
            while (k < n && para.at(k) != QLatin1Char(' '))
                ++k;
            const QString candidate = line + para.mid(i, k - i);
            if (m.horizontalAdvance(candidate) <= limit) {
                line = candidate;
                i = k;
                continue;
            }
            if (!line.trimmed().isEmpty()) {
                // The word goes to the next line.
                out << line.trimmed();
                line.clear();
                i = j;
                continue;
            }
            // A word wider than the line: break inside it, at least one character a line.
            QString piece;
            int c = j;
            while (c < k && m.horizontalAdvance(piece + para.at(c)) <= limit)
                piece += para.at(c++);
            if (piece.isEmpty())
                piece = para.at(c++);
            out << piece;
            i = c;
        }
        const QString rest = line.trimmed();
        if (!rest.isEmpty() || out.isEmpty())
            out << rest;
    }
    return out;
}

QString TextMetrics::fit(const Font& f, const QString& text, double width, Align align)
{
    const Measured& m = measured(f);
    const double limit = width / mmPerRefPixel(f.pointSize) + 1e-6;
    if (m.advance(text) <= limit)
        return text;
    const bool fim = align == Align::Right;
    auto parte = [&](qsizetype n) { return fim ? text.right(n) : text.left(n); };
    // Longest part that fits: widths grow with the count of characters.
    qsizetype lo = 0, hi = text.size();
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (m.advance(parte(mid)) <= limit)
            lo = mid;
        else
            hi = mid - 1;
    }
    return parte(lo);
}

double TextMetrics::originX(const TextItem& t)
{
    switch (t.align) {
    case Align::Left:
        return t.box.left;
    case Align::Right:
        return t.box.right() - width(t.font, t.text);
    case Align::Center:
        return t.box.left + (t.box.width - width(t.font, t.text)) / 2;
    }
    return t.box.left;
}

}  // namespace rpt
