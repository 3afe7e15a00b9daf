// Day-based date-times: encoding, decoding, formatting and parsing.

#include "platform/format/Format.h"
#include "platform/format/Messages.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace fmt {

namespace {

constexpr long long kMsPerDay = 86400000LL;
constexpr long long kMinDay = -693593;  // 01/01/0001
constexpr long long kMaxDay = 2958465;  // 31/12/9999

// Proleptic Gregorian day number counted from 1899-12-30.
long long daysFromCivil(long long y, int m, int d)
{
    // Years are counted from March, which puts the leap day at the very end and makes January and
    // February belong to the year before.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    // 153 days make up each run of five months from March, so this gives the days before the month
    // without a table.
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 moves the origin from 0000-03-01 to 1970-01-01, and 25569 from there to 1899-12-30.
    // For 2000-01-01, era 4 and doe 146037 give 584388 + 146037 - 719468 + 25569 = 36526.
    return era * 146097 + doe - 719468 + 25569;
}

// The inverse of daysFromCivil, through the same March-based years and 400-year eras of 146097
// days.
void civilFromDays(long long day, int& y, int& m, int& d)
{
    const long long z = day - 25569 + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    // The corrections take out the leap days before dividing by 365. For day 36526, doe is 146037
    // and (146037 - 100 + 3 - 0) / 365 gives 399, the last year of the era.
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// m must be 1 to 12, as it indexes the table; tryEncodeDate checks the month before it calls this.
int daysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeapYear(y) ? 29 : days[m - 1];
}

// A value as (day, milliseconds of the day). The whole value is rounded to the
// millisecond first, so 0.99999999999 is the next day at 00:00.
struct Split {
    long long day = 0;
    long long ms = 0;
};

// Below zero only the day carries the sign, while the fraction still counts forward from midnight:
// -1.25 is day -1 at 06:00, and -0.25 reads the same as 0.25.
bool trySplit(DateTime v, Split& out)
{
    // Turns away NaN and infinity, and bounds the value so that the product below fits a long
    // long.
    if (!std::isfinite(v) || std::fabs(v) > 3.0e6)
        return false;
    const long long total = std::llround(std::fabs(v) * static_cast<double>(kMsPerDay));
    out.day = total / kMsPerDay;
    out.ms = total % kMsPerDay;
    if (v < 0)
        out.day = -out.day;
    // Tested after rounding, because a value just below the end of 31/12/9999 can round up to a
    // day past the range. By then out is already filled, so callers must heed the result.
    return out.day >= kMinDay && out.day <= kMaxDay;
}

// The throwing form, which the decoding functions and formatDateTime go through, so they agree on
// rounding and range.
Split split(DateTime v)
{
    Split s;
    if (!trySplit(v, s))
        throw ConvertError(msg::text(msg::Id::InvalidDateTimeValue, {QString::number(v)}));
    return s;
}

QString pad(long long n, int width) { return QString::number(n).rightJustified(width, u'0'); }

struct Parts {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    int dayOfWeek = 0;  // 0 = Sunday
    bool hasTime = false;
};

Parts partsOf(DateTime v)
{
    const Split sp = split(v);
    Parts p;
    civilFromDays(sp.day, p.year, p.month, p.day);
    p.hour = static_cast<int>(sp.ms / 3600000);
    p.minute = static_cast<int>(sp.ms / 60000 % 60);
    p.second = static_cast<int>(sp.ms / 1000 % 60);
    p.msec = static_cast<int>(sp.ms % 1000);
    // The remainder of a negative day lies between -6 and 0, and adding 13 keeps the sum positive:
    // day 0 gives 6, Saturday, and day -1 gives 5, Friday.
    p.dayOfWeek = static_cast<int>(((sp.day % 7) + 13) % 7);  // day 0 was a Saturday
    p.hasTime = sp.ms != 0;
    return p;
}

QString timeText(const Parts& p, bool seconds)
{
    QString t = pad(p.hour, 2) + u':' + pad(p.minute, 2);
    if (seconds)
        t += u':' + pad(p.second, 2);
    return t;
}

// Holds references, so the parts and settings must outlive it; formatDateTime keeps it within one
// call.
struct Context {
    const Parts& p;
    const FormatSettings& s;
    QString shortDate;  // the short date format's text, made on first use
    bool shortDateMade = false;
};

void formatInto(QString& out, QStringView format, Context& ctx, int depth);

// "ddddd" and "c" insert the short date format's text. It is made once per
// call, and inside it those tokens print no date, so a short date format
// that names itself neither recurses nor multiplies the work.
void appendShortDate(QString& out, Context& ctx, int depth)
{
    if (depth > 0)
        return;
    if (!ctx.shortDateMade) {
        ctx.shortDateMade = true;
        formatInto(ctx.shortDate, ctx.s.shortDateFormat, ctx, depth + 1);
    }
    out += ctx.shortDate;
}

void formatInto(QString& out, QStringView format, Context& ctx, int depth)
{
    const Parts& p = ctx.p;
    const FormatSettings& s = ctx.s;
    // Literals and quoted text leave it unchanged, so in "hh:mm" the colon does not hide the hour
    // and mm prints minutes, while in "dd/mm" it prints the month.
    QChar last;  // the previous token letter, for "h...m" meaning minutes
    const qsizetype size = format.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar ch = format[i];
        const QChar up = ch.toUpper();
        if (ch == u'\'' || ch == u'"') {
            qsizetype j = i + 1;
            // The other kind of quote may stand inside the text. Without a closing quote, the rest
            // of the format is copied as it is.
            while (j < size && format[j] != ch)
                out += format[j++];
            i = j + 1;
            continue;
        }
        // A run ignores case, so "dD" counts as two.
        qsizetype n = 1;
        while (i + n < size && format[i + n].toUpper() == up)
            ++n;
        switch (up.unicode()) {
        case 'D':
            if (n == 1)
                out += QString::number(p.day);
            else if (n == 2)
                out += pad(p.day, 2);
            else if (n == 3)
                out += s.shortDayNames[static_cast<size_t>(p.dayOfWeek)];
            else if (n == 4)
                out += s.longDayNames[static_cast<size_t>(p.dayOfWeek)];
            else
                appendShortDate(out, ctx, depth);
            break;
        case 'M':
            // Only one or two letters can mean minutes; "mmm" after an hour is still a month name.
            if (n <= 2 && last == u'H')
                out += n == 1 ? QString::number(p.minute) : pad(p.minute, 2);
            else if (n == 1)
                out += QString::number(p.month);
            else if (n == 2)
                out += pad(p.month, 2);
            else if (n == 3)
                out += s.shortMonthNames[static_cast<size_t>(p.month - 1)];
            else
                out += s.longMonthNames[static_cast<size_t>(p.month - 1)];
            break;
        case 'Y':
            // For the year 2005, "y" and "yy" give 05, and three letters or more give 2005.
            out += n <= 2 ? pad(p.year % 100, 2) : pad(p.year, 4);
            break;
        case 'H':
            out += n == 1 ? QString::number(p.hour) : pad(p.hour, 2);
            break;
        case 'N':
            out += n == 1 ? QString::number(p.minute) : pad(p.minute, 2);
            break;
        case 'S':
            out += n == 1 ? QString::number(p.second) : pad(p.second, 2);
            break;
        case 'Z':
            out += n < 3 ? QString::number(p.msec) : pad(p.msec, 3);
            break;
        case 'C':
            // Takes one letter at a time, so "cc" prints the value twice.
            n = 1;
            appendShortDate(out, ctx, depth);
            if (p.hasTime)
                out += u' ' + timeText(p, true);
            break;
        case 'T':
            // At most two letters form a token: "t" prints hours and minutes, "tt" adds seconds,
            // and "ttt" is read as "tt" followed by "t".
            n = n >= 2 ? 2 : 1;
            out += timeText(p, n == 2);
            break;
        default:
            // Separators come out as written in the format. The continue skips the update of last,
            // which the minutes rule depends on.
            out += format.mid(i, n);
            i += n;
            continue;
        }
        last = up;
        i += n;
    }
}

// Order of day, month and year in a short date format, and its separator.
struct DateLayout {
    char order[3] = {'D', 'M', 'Y'};
    QChar separator = u'/';
};

// Reads the order from the first appearance of each letter and the separator from the first other
// character that is neither quoted nor a space: "yyyy-mm-dd" gives Y, M, D and "-".
DateLayout layoutOf(const QString& format)
{
    DateLayout l;
    char found[3];
    int n = 0;
    bool sepFound = false;
    QChar quote;
    for (const QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            continue;
        }
        // Characters beyond ASCII become 0, so the narrowing cannot turn one of them into D, M or
        // Y.
        const char u = static_cast<char>(c.toUpper().unicode() < 128 ? c.toUpper().unicode() : 0);
        if (u == 'D' || u == 'M' || u == 'Y') {
            if (n < 3 && std::find(found, found + n, u) == found + n)
                found[n++] = u;
        } else if (!sepFound && !c.isSpace()) {
            l.separator = c;
            sepFound = true;
        }
    }
    // With fewer than three distinct letters the default order stays, though a separator found is
    // kept: "dd.mm" gives D, M, Y and ".".
    if (n == 3)
        std::copy(found, found + 3, l.order);
    return l;
}

// Stricter than toInt, which would take a sign; empty text is refused too.
bool allDigits(QStringView t)
{
    for (const QChar c : t)
        if (c < u'0' || c > u'9')
            return false;
    return !t.isEmpty();
}

}  // namespace

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Leaves out untouched on failure. The year limits match kMinDay and kMaxDay, so a date made here
// can be decoded again.
bool tryEncodeDate(int year, int month, int day, DateTime& out)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return false;
    out = static_cast<DateTime>(daysFromCivil(year, month, day));
    return true;
}

DateTime encodeDate(int year, int month, int day)
{
    DateTime v = 0;
    if (!tryEncodeDate(year, month, day, v))
        throw ConvertError(msg::text(msg::Id::InvalidDateParts, {QString::number(day), QString::number(month), QString::number(year)}));
    return v;
}

DateTime encodeTime(int hour, int minute, int second, int msec)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        throw ConvertError(msg::text(msg::Id::InvalidTime, {QString::number(hour), QString::number(minute), QString::number(second), QString::number(msec)}));
    // Summed in whole milliseconds and divided once, giving a fraction from 0 to below 1: 18:00 is
    // 64800000 / 86400000 = 0.75.
    return static_cast<double>(((hour * 60LL + minute) * 60 + second) * 1000 + msec) / kMsPerDay;
}

DateTime composeDateTime(DateTime date, DateTime time)
{
    // Moves away from zero, as trySplit expects. Day -1 at 06:00 is -1.25; adding instead would
    // give -0.75, which reads as day 0 at 18:00.
    return date < 0 ? date - std::fabs(time) : date + std::fabs(time);
}

void decodeDate(DateTime v, int& year, int& month, int& day)
{
    civilFromDays(split(v).day, year, month, day);
}

void decodeTime(DateTime v, int& hour, int& minute, int& second, int& msec)
{
    const long long ms = split(v).ms;
    hour = static_cast<int>(ms / 3600000);
    minute = static_cast<int>(ms / 60000 % 60);
    second = static_cast<int>(ms / 1000 % 60);
    msec = static_cast<int>(ms % 1000);
}

int yearOf(DateTime v)
{
    int y, m, d;
    decodeDate(v, y, m, d);
    return y;
}

int monthOf(DateTime v)
{
    int y, m, d;
    decodeDate(v, y, m, d);
    return m;
}

int dayOf(DateTime v)
{
    int y, m, d;
    decodeDate(v, y, m, d);
    return d;
}

// Can be the day after the plain integer part, since rounding comes first: 1.99999999999 gives 2
// here and 0 from timeOf.
DateTime dateOf(DateTime v) { return static_cast<DateTime>(split(v).day); }

// Not negative even for a negative value: -1.25 gives 0.25, which composeDateTime accepts with the
// date -1.
DateTime timeOf(DateTime v) { return static_cast<DateTime>(split(v).ms) / kMsPerDay; }

DateTime today()
{
    const QDate d = QDate::currentDate();
    return encodeDate(d.year(), d.month(), d.day());
}

DateTime now()
{
    // The clock is read once, so the date and the time cannot fall on different sides of midnight.
    const QDateTime dt = QDateTime::currentDateTime();
    const QDate d = dt.date();
    const QTime t = dt.time();
    return composeDateTime(encodeDate(d.year(), d.month(), d.day()),
                           encodeTime(t.hour(), t.minute(), t.second(), t.msec()));
}

QString formatDateTime(const QString& format, DateTime v, const FormatSettings& s)
{
    QString out;
    // Returns before the value is split, so an empty format gives empty text even for a value out
    // of range.
    if (format.isEmpty())
        return out;
    const Parts p = partsOf(v);
    out.reserve(format.size() + 8);
    Context ctx{p, s, {}, false};
    formatInto(out, format, ctx, 0);
    return out;
}

QString dateToStr(DateTime v, const FormatSettings& s) { return formatDateTime(s.shortDateFormat, v, s); }

// At exactly midnight "c" leaves the time out, so the text is then the date alone.
QString dateTimeToStr(DateTime v, const FormatSettings& s) { return formatDateTime(QStringLiteral("c"), v, s); }

bool tryStrToDate(const QString& text, DateTime& out, const FormatSettings& s)
{
    const DateLayout l = layoutOf(s.shortDateFormat);
    const QString t = text.trimmed();
    // The parts are views into t, which therefore has to stay a named variable. Only the ends were
    // trimmed, so spaces around a separator make allDigits fail.
    const auto parts = QStringView(t).split(l.separator);
    if (parts.size() != 3)
        return false;
    int day = 0, month = 0, year = 0;
    for (int i = 0; i < 3; ++i) {
        const QStringView part = parts[i];
        if (!allDigits(part))
            return false;
        const int value = part.toInt();
        switch (l.order[i]) {
        case 'D':
            if (part.size() > 2)
                return false;
            day = value;
            break;
        case 'M':
            if (part.size() > 2)
                return false;
            month = value;
            break;
        default:
            // Two digits are placed between 1950 and 2049: "49" is 2049 and "50" is 1950. Any
            // length other than two or four is refused.
            if (part.size() == 2)
                year = value < 50 ? 2000 + value : 1900 + value;
            else if (part.size() == 4)
                year = value;
            else
                return false;
        }
    }
    // Refuses days the calendar lacks, such as 31/02, and the year 0000.
    return tryEncodeDate(year, month, day, out);
}

DateTime strToDate(const QString& text, const FormatSettings& s)
{
    DateTime v = 0;
    if (!tryStrToDate(text, v, s))
        throw ConvertError(msg::text(msg::Id::InvalidDate, {text}));
    return v;
}

}  // namespace fmt
