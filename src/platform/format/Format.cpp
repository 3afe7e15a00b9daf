// Number formatting and parsing. Digits are produced with std::to_chars and
// read with std::from_chars, which never consult the C or C++ locale.

#include "platform/format/Format.h"
#include "platform/format/Messages.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace fmt {

namespace {

// The static is built on the first call, so it is ready even when another unit formats during its
// own static initialisation. Every read and write of the current settings goes through this one
// object. C++ guards its construction against concurrent first calls, but not the later writes.
FormatSettings& settingsStore()
{
    static FormatSettings s;
    return s;
}

// A finite non-negative value as 0.DIGITS x 10^exp (DIGITS without trailing
// zeros; empty for zero), rounded to 15 significant digits.
struct Decimal {
    std::string digits;
    // Position of the decimal point counted from the left of the digits: 12.5 is "125" with exp 2,
    // and 0.05 is "5" with exp -1.
    int exp = 0;
    bool isZero() const { return digits.empty(); }
};

// Needs a finite, non-negative value: callers handle NaN and infinity first and pass std::fabs.
// The text of an infinity has no 'e' to split at, and a minus sign would be lost in the digit
// filter.
Decimal toDecimal(double magnitude)
{
    Decimal d;
    if (magnitude == 0)
        return d;
    // The longest text is 21 characters, as in d.dddddddddddddde-308, so the buffer cannot
    // overflow and the result code needs no check.
    char buf[64];
    // d.dddddddddddddde+XX: 15 significant digits, correctly rounded.
    auto r = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 14);
    const char* e = std::find(buf, r.ptr, 'e');
    for (const char* p = buf; p < e; ++p)
        if (*p >= '0' && *p <= '9')
            d.digits.push_back(*p);
    int exp10 = 0;
    // std::from_chars accepts '-' but not '+', so a plus sign has to be stepped over first.
    std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), r.ptr, exp10);
    // Scientific form has one digit before the point and this form has none, hence the extra one:
    // 1.25e+01 becomes "125" with exp 2.
    d.exp = exp10 + 1;
    // Later code takes digits.size() - exp as the number of significant decimals, which holds only
    // without trailing zeros.
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

// Rounds half away from zero, keeping `decimals` digits after the point
// (negative: to tens, hundreds...).
void roundDecimal(Decimal& d, long long decimals)
{
    if (d.isZero())
        return;
    // Number of leading stored digits that survive. 1.005 is "1005" with exp 1, so two decimals
    // keep 3; the digit at index 3 is '5' and "100" becomes "101", which is 1.01.
    const long long keep = d.exp + decimals;
    if (keep >= static_cast<long long>(d.digits.size()))
        return;
    // The first dropped position lies left of the stored digits and is therefore zero, so the
    // value rounds to zero. A keep of exactly 0 goes on, because the first digit can still round
    // up: 0.005 to two decimals gives 0.01.
    if (keep < 0) {
        d.digits.clear();
        d.exp = 0;
        return;
    }
    const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
    d.digits.resize(static_cast<size_t>(keep));
    if (up) {
        long long i = keep - 1;
        while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9') {
            d.digits[static_cast<size_t>(i)] = '0';
            --i;
        }
        // The carry ran past the first digit. 9.99 to one decimal turns "99" into "00", then "100"
        // with exp 2, which is 10 once the zeros are stripped.
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exp;
        } else {
            ++d.digits[static_cast<size_t>(i)];
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits.empty())
        d.exp = 0;
}

// Digit at weight 10^(exp-1-i) for index i; zero outside the stored digits.
char digitAt(const Decimal& d, long long i)
{
    // Both sides are needed: reading the decimals of 0.05 starts at index -1, and 1500 is stored
    // as "15", so its last two integer digits lie past the end.
    if (i < 0 || i >= static_cast<long long>(d.digits.size()))
        return '0';
    return d.digits[static_cast<size_t>(i)];
}

QString nonFinite(double v)
{
    // NaN has to be tested first, since it compares false with everything and would come out as
    // "INF".
    if (std::isnan(v))
        return QStringLiteral("NAN");
    return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// ---- format sections

// The text of one ';'-separated section, quotes kept.
struct Section {
    // A view into the caller's format string, which must outlive the section.
    QStringView text;
    bool present = false;
};

// Splits at ';' outside quotes; at most three sections, the rest is ignored.
std::array<Section, 3> splitSections(QStringView format)
{
    std::array<Section, 3> out;
    int n = 0;
    qsizetype start = 0;
    QChar quote;
    // The index runs one past the last character so that the final section is closed too. "0;;-"
    // gives "0", an empty but present section, and "-". A quote left open hides every later ';'.
    for (qsizetype i = 0; i <= format.size() && n < 3; ++i) {
        if (i == format.size()) {
            out[n++] = {format.mid(start, i - start), true};
            break;
        }
        const QChar c = format[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u';') {
            out[n++] = {format.mid(start, i - start), true};
            start = i + 1;
        }
    }
    return out;
}

struct SectionInfo {
    int intPlaceholders = 0;   // '0'/'#' before the decimal point
    int minInt = 0;            // from the first integer '0' on
    long long decPlaceholders = 0;
    long long minDec = 0;      // up to the last decimal '0'
    bool grouping = false;
    bool hasPoint = false;
};

// Counts what render needs to know before writing its first digit. "#,#00.0#" gives 4 integer
// placeholders, minInt 2, 2 decimal placeholders, minDec 1 and grouping on. Quotes must be read
// here exactly as in render, or the counts would not match the placeholders it meets.
SectionInfo scan(QStringView sec)
{
    SectionInfo info;
    int firstZero = -1;
    QChar quote;
    for (const QChar c : sec) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'0' || c == u'#') {
            if (info.hasPoint) {
                ++info.decPlaceholders;
                if (c == u'0')
                    info.minDec = info.decPlaceholders;
            } else {
                if (c == u'0' && firstZero < 0)
                    firstZero = info.intPlaceholders;
                ++info.intPlaceholders;
            }
        } else if (c == u'.') {
            info.hasPoint = true;
        } else if (c == u',' && !info.hasPoint) {
            info.grouping = true;
        }
    }
    if (firstZero >= 0)
        info.minInt = info.intPlaceholders - firstZero;
    return info;
}

// Writes a non-negative rounded magnitude through one section.
QString render(QStringView sec, const SectionInfo& info, const Decimal& d, const FormatSettings& s)
{
    // Integer digits, most significant first, padded to the required count.
    std::string intDigits;
    // Nothing is added when exp is zero or negative, so 0.5 with "#.##" prints ",5"; a '0'
    // placeholder is what forces a leading zero.
    for (long long i = 0; i < d.exp; ++i)
        intDigits.push_back(digitAt(d, i));
    if (static_cast<int>(intDigits.size()) < info.minInt)
        intDigits.insert(0, static_cast<size_t>(info.minInt) - intDigits.size(), '0');
    // Decimals the value really has; the next line raises them to the required count and caps them
    // at the placeholders. With "0.0##", 12.5 has one and prints "12,5", while 12 has none and
    // prints "12,0".
    const long long sigDec = std::max<long long>(0, static_cast<long long>(d.digits.size()) - d.exp);
    const long long showDec = std::min(std::max(info.minDec, sigDec), info.decPlaceholders);

    QString out;
    out.reserve(sec.size() + static_cast<qsizetype>(intDigits.size()) * 2 + 8);
    const long long n = static_cast<long long>(intDigits.size());
    auto emitInt = [&](long long from, long long to) {  // indexes into intDigits
        for (long long i = from; i < to; ++i) {
            out += QLatin1Char(intDigits[static_cast<size_t>(i)]);
            // Grouping follows the digit's power of ten, not the place of the comma in the format:
            // 1234567 gets separators after the digits of power 6 and 3.
            const long long pos = n - 1 - i;  // power of ten of this digit
            if (info.grouping && pos > 0 && pos % 3 == 0)
                out += s.thousandSeparator;
        }
    };

    int intSeen = 0;          // integer placeholders passed
    long long decSeen = 0;    // decimal placeholders passed
    bool pointSeen = false;
    QChar quote;
    for (const QChar c : sec) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
        } else if ((c == u'0' || c == u'#') && !pointSeen) {
            // Placeholder k stands for the digit of power (p-1-k); the first
            // one also takes every digit the format has no room for.
            const long long power = info.intPlaceholders - 1 - intSeen;
            // Negative when the number is shorter than the format, and the placeholder then prints
            // nothing. For 1234 with "0-00" the first index is 1, so that placeholder writes "12"
            // and the result is "12-34".
            const long long idx = n - 1 - power;  // index of that digit
            if (intSeen == 0)
                emitInt(0, std::max<long long>(idx + 1, 0));
            else if (idx >= 0)
                emitInt(idx, idx + 1);
            ++intSeen;
        } else if (c == u'0' || c == u'#') {
            if (decSeen < showDec)
                out += QLatin1Char(digitAt(d, d.exp + decSeen));
            ++decSeen;
        } else if (c == u'.') {
            // Only the first point counts and later ones are dropped. With no decimals to show the
            // separator is left out too, so "0.##" of 12 gives "12".
            if (!pointSeen) {
                pointSeen = true;
                if (info.intPlaceholders == 0)
                    emitInt(0, n);  // ".00" still shows the integer part
                if (showDec > 0)
                    out += s.decimalSeparator;
            }
        } else if (c == u',') {
            // grouping flag only
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

// Hands out the store itself rather than a copy, so a reference kept by a caller sees later
// changes.
const FormatSettings& currentSettings() { return settingsStore(); }
void setCurrentSettings(const FormatSettings& s) { settingsStore() = s; }
void setShortDateFormat(const QString& f) { settingsStore().shortDateFormat = f; }

// ---- numbers

QString floatToStr(double value, const FormatSettings& s)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    const Decimal d = toDecimal(std::fabs(value));
    // Also catches negative zero, which therefore prints without a minus.
    if (d.isZero())
        return QStringLiteral("0");
    QString out;
    if (value < 0)
        out += u'-';
    const int e = d.exp - 1;  // scientific exponent
    // 0.00001 has exponent -5 and prints as "0,00001"; 1E15 has exponent 15 and is the first power
    // of ten to switch to "1E15".
    if (e >= -5 && e < 15) {
        if (d.exp <= 0) {
            out += u'0';
            out += s.decimalSeparator;
            out += QString(-d.exp, u'0');
            out += QLatin1String(d.digits.data(), static_cast<qsizetype>(d.digits.size()));
        } else {
            for (long long i = 0; i < d.exp; ++i)
                out += QLatin1Char(digitAt(d, i));
            if (static_cast<int>(d.digits.size()) > d.exp) {
                out += s.decimalSeparator;
                out += QLatin1String(d.digits.data() + d.exp, static_cast<qsizetype>(d.digits.size()) - d.exp);
            }
        }
    } else {
        out += QLatin1Char(d.digits[0]);
        if (d.digits.size() > 1) {
            out += s.decimalSeparator;
            out += QLatin1String(d.digits.data() + 1, static_cast<qsizetype>(d.digits.size()) - 1);
        }
        out += u'E';
        out += QString::number(e);
    }
    return out;
}

QString formatFloat(const QString& format, double value, const FormatSettings& s)
{
    if (format.isEmpty())
        return floatToStr(value, s);
    if (!std::isfinite(value))
        return nonFinite(value);
    if (std::fabs(value) >= 1e18)
        return floatToStr(value, s);

    const auto sections = splitSections(format);
    // An empty section counts as missing, so the first section stands in for it.
    auto usable = [&](int i) { return sections[i].present && !sections[i].text.isEmpty(); };

    const bool negative = value < 0;
    int index = (negative && usable(1)) ? 1 : 0;
    SectionInfo info = scan(sections[index].text);
    Decimal d = toDecimal(std::fabs(value));
    // Rounds to the decimals of the section chosen by sign, and must come before the zero test,
    // since only the rounded value tells whether the zero section applies.
    roundDecimal(d, info.decPlaceholders);

    if (d.isZero()) {
        // Zero, or rounded to zero: the zero section, else a plain positive zero.
        index = usable(2) ? 2 : 0;
        info = scan(sections[index].text);
        return render(sections[index].text, info, Decimal{}, s);
    }
    QString out = render(sections[index].text, info, d, s);
    // A negative section carries its own sign marks: "0;(0)" of -5 gives "(5)", while "0" alone
    // gives "-5".
    if (negative && index == 0)
        out.prepend(u'-');
    return out;
}

QString formatFixed(double value, int decimals, bool thousands, const FormatSettings& s)
{
    decimals = std::clamp(decimals, 0, 18);
    // The '0' keeps one integer digit, so 0.5 with two decimals gives "0,50"; the comma only turns
    // grouping on.
    QString f = thousands ? QStringLiteral("#,0") : QStringLiteral("0");
    if (decimals > 0)
        f += u'.' + QString(decimals, u'0');
    return formatFloat(f, value, s);
}

QString intToStr(long long value) { return QString::number(value); }

// Rounds the decimal form rather than scaling the binary value, so results agree with formatFloat:
// 1.005 to 2 decimals is 1.01. Negative decimals round to tens and hundreds: 1250 with -2 gives
// 1300.
double roundTo(double value, int decimals)
{
    if (!std::isfinite(value) || value == 0)
        return value;
    Decimal d = toDecimal(std::fabs(value));
    roundDecimal(d, decimals);
    if (d.isZero())
        return 0.0;
    std::string text = "0." + d.digits + "e" + std::to_string(d.exp);
    double out = 0;
    std::from_chars(text.data(), text.data() + text.size(), out);
    return value < 0 ? -out : out;
}

// Checks the grammar while building a plain copy with '.' as separator for std::from_chars. A
// leading '+' is dropped because from_chars rejects it. On failure `out` keeps its old value.
bool tryStrToFloat(const QString& text, double& out, const FormatSettings& s)
{
    const QString t = text.trimmed();
    // [sign] digits [sep digits] [E [sign] digits], at least one mantissa digit.
    std::string c;
    c.reserve(static_cast<size_t>(t.size()));
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
        if (t[i] == u'-')
            c.push_back('-');
        ++i;
    }
    int mantissaDigits = 0;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') {
        c.push_back(static_cast<char>(t[i++].unicode()));
        ++mantissaDigits;
    }
    if (i < t.size() && t[i] == s.decimalSeparator) {
        c.push_back('.');
        ++i;
        while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') {
            c.push_back(static_cast<char>(t[i++].unicode()));
            ++mantissaDigits;
        }
    }
    // ",5" and "5," both pass, but a lone separator or sign does not.
    if (mantissaDigits == 0)
        return false;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        c.push_back('e');
        ++i;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
            c.push_back(static_cast<char>(t[i++].unicode()));
        int expDigits = 0;
        while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') {
            c.push_back(static_cast<char>(t[i++].unicode()));
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    // Leftover characters reject the text: with ',' as decimal separator, "1.234,5" stops at the
    // '.'.
    if (i != t.size())
        return false;
    double v = 0;
    const auto r = std::from_chars(c.data(), c.data() + c.size(), v);
    if (r.ec != std::errc() || r.ptr != c.data() + c.size())
        return false;  // out of range included
    out = v;
    return true;
}

double strToFloat(const QString& text, const FormatSettings& s)
{
    double v = 0;
    if (!tryStrToFloat(text, v, s))
        throw ConvertError(msg::text(msg::Id::InvalidFloat, {text}));
    return v;
}

bool tryStrToInt(const QString& text, long long& out)
{
    const QByteArray t = text.trimmed().toLatin1();
    const char* b = t.constData();
    const char* e = b + t.size();
    // Requires a digit right after the optional sign. Without this, "+-5" would lose its '+' and
    // be read as -5.
    const char* digits = (b != e && (*b == '+' || *b == '-')) ? b + 1 : b;
    if (digits == e || *digits < '0' || *digits > '9')
        return false;
    if (*b == '+')
        ++b;
    long long v = 0;
    // Fails on values beyond long long as well as on trailing characters, and `out` is left
    // untouched in both cases.
    const auto r = std::from_chars(b, e, v);
    if (r.ec != std::errc() || r.ptr != e)
        return false;
    out = v;
    return true;
}

long long strToInt(const QString& text)
{
    long long v = 0;
    if (!tryStrToInt(text, v))
        throw ConvertError(msg::text(msg::Id::InvalidInteger, {text}));
    return v;
}

}  // namespace fmt
