// libFuzzer target for the formats layer. Input layout:
//   bytes 0-7   a double as raw bits (NaN, infinities, huge and tiny values)
//   bytes 8-15  a second double, used as a date-time (raw and folded into range)
//   byte 16     picks separators
//   the rest    "format\ntext": a format string, then text to parse
// Every call must return or throw fmt::ConvertError; nothing else.

#include "platform/format/Format.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

double readDouble(const uint8_t* p)
{
    double v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename F>
void tolerateConvertError(F&& f)
{
    try {
        f();
    } catch (const fmt::ConvertError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 17)
        return 0;
    const double number = readDouble(data);
    const double rawDate = readDouble(data + 8);
    const uint8_t mode = data[16];
    const char* rest = reinterpret_cast<const char*>(data + 17);
    const size_t restSize = size - 17;
    const char* nl = static_cast<const char*>(std::memchr(rest, '\n', restSize));
    const size_t formatSize = nl ? static_cast<size_t>(nl - rest) : restSize;
    const QString format = QString::fromUtf8(rest, static_cast<qsizetype>(formatSize));
    const QString text = nl ? QString::fromUtf8(nl + 1, static_cast<qsizetype>(restSize - formatSize - 1)) : format;

    fmt::FormatSettings s;
    if (mode & 1) {
        s.decimalSeparator = QLatin1Char('.');
        s.thousandSeparator = QLatin1Char(',');
    }
    // Formats that name themselves ("c", "ddddd"). The short date format is a
    // setting of a few characters; each "c"/"ddddd" inserts its text, so the
    // output grows as format length x setting length.
    if (mode & 2)
        s.shortDateFormat = format.left(64);

    // Numbers: the raw value, and a value of ordinary size with the same bits.
    (void)fmt::formatFloat(format, number, s);
    (void)fmt::floatToStr(number, s);
    (void)fmt::roundTo(number, static_cast<int>(static_cast<int8_t>(mode)));
    const double ordinary = std::isfinite(number) ? std::fmod(number, 1e12) : 0.5;
    (void)fmt::formatFloat(format, ordinary, s);
    (void)fmt::formatFixed(ordinary, mode % 24, mode & 4, s);
    double parsed = 0;
    if (fmt::tryStrToFloat(text, parsed, s))
        (void)fmt::formatFloat(format, parsed, s);
    long long integer = 0;
    (void)fmt::tryStrToInt(text, integer);

    // Dates: the raw value (mostly out of range: must throw, not crash) and
    // the value folded into 0001..9999.
    tolerateConvertError([&] { (void)fmt::formatDateTime(format, rawDate, s); });
    // Fold into [-693593, 2958465): 01/01/0001 up to the last day's end.
    constexpr double span = 2958465.0 + 693593.0;
    double folded = std::isfinite(rawDate) ? std::fmod(rawDate, span) : 0.0;
    if (folded < 0)
        folded += span;
    folded = folded >= span ? 0.0 : folded - 693593.0;
    (void)fmt::formatDateTime(format, folded, s);
    (void)fmt::dateTimeToStr(folded, s);
    int y, m, d, h, n, sec, ms;
    fmt::decodeDate(folded, y, m, d);
    fmt::decodeTime(folded, h, n, sec, ms);
    fmt::DateTime back = 0;
    if (!fmt::tryEncodeDate(y, m, d, back) || back != fmt::dateOf(folded))
        __builtin_trap();  // decode and encode disagree
    fmt::DateTime date = 0;
    if (fmt::tryStrToDate(text, date, s))
        (void)fmt::dateToStr(date, s);
    tolerateConvertError([&] { (void)fmt::strToDate(text, s); });
    return 0;
}
