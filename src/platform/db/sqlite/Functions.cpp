// The Oracle dialect's SQL functions on SQLite (ORA_*), the conversions they
// share, and sequences.

#include "platform/db/sqlite/Internal.h"
#include "platform/db/sqlite/SqliteDriver.h"
#include "platform/db/sqlite/Translator.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QMutex>
#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cstring>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace db::sqlite {

// ---------------------------------------------------------------------------
// Dates

namespace {
// Day number 0 is 30 December 1899. A date is a double throughout: the whole part counts days from
// here and the fraction is the time of day, so 1 January 1900 at noon is 2.5.
const qint64 kEpochJd = QDate(1899, 12, 30).toJulianDay();
}

// The date must exist in the calendar, as nothing is checked here. parseDate runs validYmd first,
// and the month arithmetic clips the day to the month's length before calling.
double dayFromYmd(int y, int m, int d)
{
    return double(QDate(y, m, d).toJulianDay() - kEpochJd);
}

// Limits years to what a four-digit year element can hold and leaves month lengths and leap years
// to QDate, so 29 February 2023 is refused.
bool validYmd(int y, int m, int d)
{
    return y >= 1 && y <= 9999 && QDate::isValid(y, m, d);
}

// Inverse of dayFromYmd, ignoring the time of day.
void ymdFromDay(double v, int& y, int& m, int& d)
{
    // floor, not a cast, so that values before the epoch fall on the right day: -0.25 is 18:00 on
    // day -1, while a cast would give day 0.
    const QDate dt = QDate::fromJulianDay(qint64(std::floor(v)) + kEpochJd);
    y = dt.year();
    m = dt.month();
    d = dt.day();
}

void hmsFromDay(double v, int& h, int& mi, int& s)
{
    // Measured from floor(v) as in ymdFromDay, so the fraction is not negative even for dates
    // before the epoch: -0.25 gives 0.75.
    double frac = v - std::floor(v);
    // Most times have no exact binary fraction, so the nearest second is taken; cutting could turn
    // 10:00:00 into 09:59:59.
    long long secs = std::llround(frac * 86400.0);
    // A fraction within half a second of midnight rounds up to 86400, which would print as
    // 24:00:00. The day was already fixed by floor(v), so the time stays at 23:59:59.
    if (secs >= 86400)
        secs = 86399;
    h = int(secs / 3600);
    mi = int((secs / 60) % 60);
    s = int(secs % 60);
}

// Local time in whole seconds; milliseconds are dropped.
double nowDay()
{
    // Date and time come from one reading of the clock. Two readings around midnight could pair
    // the old date with the new time.
    const QDateTime now = QDateTime::currentDateTime();
    const QTime t = now.time();
    return dayFromYmd(now.date().year(), now.date().month(), now.date().day())
        + (t.hour() * 3600 + t.minute() * 60 + t.second()) / 86400.0;
}

// ---------------------------------------------------------------------------
// Numbers

// Rounds (or truncates) on the decimal digits of the value's shortest
// 15-digit form, so that 2.675 rounds to 2.68 as a decimal NUMBER would;
// halves go away from zero.
double roundDecimal(double x, int decimals, bool truncate)
{
    // NaN and the infinities have no decimal digits to cut, and zero is its own result.
    if (!std::isfinite(x) || x == 0)
        return x;
    // Keeps the digit arithmetic and the exponent text below small; 30 places either way go well
    // beyond the 15 digits used.
    decimals = std::clamp(decimals, -30, 30);
    // The value's 15 significant digits, as printf's "%.14e" writes them
    // (to_chars: same digits, without the locale and the cost).
    char buf[64];
    // One byte of the buffer is held back for the terminator that strchr and atoi rely on. At 15
    // digits the double nearest 2.675, which is slightly below it, reads 2.67500000000000e+00.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(x), std::chars_format::scientific, 14);
    if (ec != std::errc())
        return x;
    *end = '\0';
    // buf: d.dddddddddddddde[+-]xx
    char digits[16];
    // The point is skipped, so digits holds the 15 significant digits without their scale.
    int nd = 0;
    for (const char* p = buf; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits[nd++] = *p;
    // Power of ten of the first digit: 2 for 123.4, -3 for 0.004.
    const int exp10 = std::atoi(std::strchr(buf, 'e') + 1);
    // For 2.675 at 2 decimals: 0 + 1 + 2 = 3 digits, so v becomes 267, the next digit 5 lifts it
    // to 268, and "268e-2" is read back as 2.68.
    const int keep = exp10 + 1 + decimals;  // digits kept
    // Nothing lies beyond the wanted place, so the value goes back untouched, including whatever
    // it holds past 15 digits.
    if (keep >= nd)
        return x;
    long long v = 0;
    for (int k = 0; k < keep && k < nd; ++k)
        v = v * 10 + (digits[k] - '0');
    // The rounding place lies more than one position left of the first digit, so the result is
    // zero: 4 at -2 decimals. With keep equal to 0 the code goes on, as 60 at -2 decimals must
    // still become 100.
    if (keep < 0)
        return x < 0 ? -0.0 * 0 : 0.0;
    // Works on the absolute value, the sign being put back at the end. That is why halves go away
    // from zero and truncation goes toward it.
    if (!truncate && digits[keep] >= '5')
        ++v;
    // v * 10^-decimals, read back as the nearest double.
    char* q = std::to_chars(buf, buf + 32, v).ptr;
    *q++ = 'e';
    q = std::to_chars(q, buf + sizeof buf, -decimals).ptr;
    // Parsing the decimal text gives the double closest to the decimal result. Multiplying by a
    // power of ten could add a binary error of its own.
    double r = 0;
    std::from_chars(buf, q, r);
    return x < 0 ? -r : r;
}

// Follows Oracle's default number text: no zero before the point, an exponent of at least two
// digits, and "~" for infinity.
QString numberToText(double v)
{
    if (std::isnan(v))
        return QStringLiteral("Nan");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("~") : QStringLiteral("-~");
    // Whole numbers below 1e15 fit a qint64 and 15 digits, so they print exactly. Negative zero
    // also comes out here, as plain 0.
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        return QString::number(qint64(v));
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 prints as .3. This format changes to
    // an exponent below 1e-4 and when the number needs more than 15 integer digits.
    QString s = QString::number(v, 'g', 15);
    if (s.contains(QLatin1Char('e'))) {
        // Oracle's scientific form: 1.5E+20
        s = QString::number(v, 'E', 14);
        // 1.5e20 arrives as 1.50000000000000E+20. The mantissa loses its trailing zeros, and its
        // point if nothing follows it, giving 1.5E+20.
        const int e = int(s.indexOf(QLatin1Char('E')));
        QString mant = s.left(e);
        if (mant.contains(QLatin1Char('.'))) {
            while (mant.endsWith(QLatin1Char('0')))
                mant.chop(1);
            if (mant.endsWith(QLatin1Char('.')))
                mant.chop(1);
        }
        QString ex = s.mid(e + 1);
        // The sign is taken off before leading zeros are stripped, then written back, so that a
        // plus sign is shown too.
        const bool neg = ex.startsWith(QLatin1Char('-'));
        ex.remove(0, 1);
        while (ex.size() > 2 && ex.startsWith(QLatin1Char('0')))
            ex.remove(0, 1);
        return mant + (neg ? QStringLiteral("E-") : QStringLiteral("E+")) + ex;
    }
    // 0.5 is written .5 and -0.5 is written -.5.
    if (s.startsWith(QLatin1String("0.")))
        s.remove(0, 1);
    else if (s.startsWith(QLatin1String("-0.")))
        s.remove(1, 1);
    return s;
}

// TO_CHAR(number, model) for the elements 0 9 . D , G and the FM prefix.
// Without FM the text has one leading position for the sign (blank when
// positive): TO_CHAR(5, '000') = ' 005'. Overflow gives '#' signs.
QString formatNumber(double v, const QString& modelIn, QString* error)
{
    // Works in two passes: the first checks the model and counts its digit positions, the second
    // fills them from right to left. On failure *error is set and the result is empty, so callers
    // test the error text.
    QString model = modelIn;
    bool fm = false;
    if (model.startsWith(QLatin1String("FM"), Qt::CaseInsensitive)) {
        fm = true;
        model = model.mid(2);
    }
    int intDigits = 0, decDigits = 0;
    bool seenPoint = false;
    int firstZero = -1;  // index among integer digit positions of the leftmost '0'
    for (QChar c : model) {
        const char ch = char(c.toUpper().toLatin1());
        if (ch == '0' || ch == '9') {
            if (seenPoint) {
                ++decDigits;
            } else {
                if (ch == '0' && firstZero < 0)
                    firstZero = intDigits;
                ++intDigits;
            }
        } else if (ch == '.' || ch == 'D') {
            // A model has at most one decimal point. After it a group separator is refused as
            // well, which keeps the decimal digits and the decimal part of the model the same
            // length.
            if (seenPoint) {
                *error = QStringLiteral("ORA-01481: invalid number format model");
                return {};
            }
            seenPoint = true;
        } else if ((ch == ',' || ch == 'G') && !seenPoint) {
        } else {
            *error = QStringLiteral("ORA-01481: invalid number format model");
            return {};
        }
    }
    // A model such as "FM" or "." passes the loop but leaves no place for a digit.
    if (intDigits + decDigits == 0) {
        *error = QStringLiteral("ORA-01481: invalid number format model");
        return {};
    }
    // Rounding on decimal digits comes before printing: 2.675 in '9.99' gives 2.68, while printf
    // alone would give 2.67.
    const double r = roundDecimal(v, decDigits, false);
    // Taken after rounding, so -0.004 in '0.00' prints as zero without a minus sign.
    const bool neg = r < 0;
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", decDigits, std::fabs(r));
    QString digits = QString::fromLatin1(buf);
    QString ip = digits.section(QLatin1Char('.'), 0, 0);
    QString dp = decDigits > 0 ? digits.section(QLatin1Char('.'), 1, 1) : QString();
    if (ip == QLatin1String("0") && (intDigits > 0 || decDigits > 0))
        ip.clear();  // leading zero shown only by a '0' position (or for zero itself)
    // The '#' text is as wide as a normal result, so columns stay aligned: 1234 in '999' gives
    // four signs, one of them for the sign position. FM has already been cut from the model and
    // adds no width.
    if (ip.size() > intDigits || !std::isfinite(r))
        return QString(model.size() + (fm ? 0 : 1), QLatin1Char('#'));
    // Integer part, right to left over the model positions.
    QString out;
    int pos = intDigits - 1;       // digit position (0 = leftmost)
    int di = int(ip.size()) - 1;   // digit index in ip
    // Splits the model at its point. The integer part is walked leftwards from here and the
    // decimals start one character later.
    const int pointAt = seenPoint ? int(model.indexOf(QRegularExpression(QStringLiteral("[.Dd]")))) : int(model.size());
    const bool zeroValue = ip.isEmpty() && (dp.isEmpty() || dp.count(QLatin1Char('0')) == dp.size());
    // 1234.5 in '9,999.99' takes 4, 3, 2, the comma, then 1. With the decimals and the sign
    // position the text is ' 1,234.50'.
    for (int k = pointAt - 1; k >= 0; --k) {
        const QChar c = model[k].toUpper();
        if (c == QLatin1Char('0') || c == QLatin1Char('9')) {
            // Digits come first. Once they run out, positions from the leftmost '0' rightwards
            // print a zero and the others a blank: 5 in '9099' fills the positions as ' 005'.
            if (di >= 0)
                out.prepend(ip[di--]);
            else if (firstZero >= 0 && pos >= firstZero)
                out.prepend(QLatin1Char('0'));
            else if (zeroValue && pos == intDigits - 1 && decDigits == 0)
                out.prepend(QLatin1Char('0'));  // TO_CHAR(0, '999') = '   0'
            else
                out.prepend(QLatin1Char(' '));
            --pos;
        } else {  // group separator: shown between digits only
            // A separator with nothing to its left becomes a blank and keeps its width, so 5 in
            // '9,999' has no stray comma.
            const bool digitLeft = di >= 0 || (firstZero >= 0 && pos >= firstZero);
            out.prepend(digitLeft ? QLatin1Char(',') : QLatin1Char(' '));
        }
    }
    if (seenPoint) {
        QString dec = dp;
        if (fm) {
            // FM drops trailing zeros of '9' positions
            int last = int(dec.size());
            const QString decModel = model.mid(pointAt + 1);
            // Only zeros under a '9' go: 1.5 gives 1.5 in 'FM9.999' but 1.500 in 'FM9.990'. The
            // point itself stays, so 5 in 'FM999.99' gives '5.'.
            while (last > 0 && dec[last - 1] == QLatin1Char('0') && decModel[last - 1] == QLatin1Char('9'))
                --last;
            dec = dec.left(last);
        }
        out += QLatin1Char('.') + dec;
    }
    // Sign right before the first printed character.
    int first = 0;
    // The sign belongs next to the number, not at the edge of the field: -5 in '999' is '  -5'.
    while (first < out.size() && out[first] == QLatin1Char(' '))
        ++first;
    const QString sign = neg ? QStringLiteral("-") : (fm ? QString() : QStringLiteral(" "));
    out.insert(first, sign);
    if (fm)
        out = out.trimmed();
    return out;
}

// Reads the model from left to right and writes each element's value. An unknown element sets
// *error and discards the text built so far.
QString formatDate(double v, const QString& model, QString* error)
{
    int y, m, d, h, mi, s;
    ymdFromDay(v, y, m, d);
    hmsFromDay(v, h, mi, s);
    QString out;
    bool fm = false;
    // Elements are matched in this upper-case copy, while quoted text and punctuation are copied
    // from the original model and keep their case.
    const QString up = model.toUpper();
    // FM turns off zero padding for the elements that use pad, so 5 March in 'FMDD/MM' is 5/3.
    // Years keep their zeros either way.
    auto pad = [&](int n, int w) { return fm ? QString::number(n) : QStringLiteral("%1").arg(n, w, 10, QLatin1Char('0')); };
    static const char* months[] = {"JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY", "JUNE", "JULY",
                                   "AUGUST", "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
    int i = 0;
    const int n = int(up.size());
    auto at = [&](const char* t) { return up.mid(i, int(std::strlen(t))) == QLatin1String(t); };
    // Longer elements are tested before their own prefixes. If YY came before YYYY, or HH before
    // HH24, the rest of the element would be read as another one. FM toggles, so a second FM
    // brings the padding back.
    while (i < n) {
        const QChar c = up[i];
        if (c == QLatin1Char('"')) {
            // The text between the quotes is copied as it is, even if it spells an element: "DD"
            // in quotes prints DD.
            const int close = int(model.indexOf(QLatin1Char('"'), i + 1));
            if (close < 0) {
                *error = QStringLiteral("ORA-01821: date format not recognized");
                return {};
            }
            out += model.mid(i + 1, close - i - 1);
            i = close + 1;
        } else if (at("FM")) { fm = !fm; i += 2; }
        else if (at("YYYY") || at("RRRR")) { out += QStringLiteral("%1").arg(y, 4, 10, QLatin1Char('0')); i += 4; }
        else if (at("YY") || at("RR")) { out += QStringLiteral("%1").arg(y % 100, 2, 10, QLatin1Char('0')); i += 2; }
        else if (at("MONTH")) { QString t = QString::fromLatin1(months[m - 1]); out += fm ? t : t.leftJustified(9); i += 5; }
        else if (at("MON")) { out += QString::fromLatin1(months[m - 1]).left(3); i += 3; }
        else if (at("MM")) { out += pad(m, 2); i += 2; }
        else if (at("MI")) { out += pad(mi, 2); i += 2; }
        else if (at("DD")) { out += pad(d, 2); i += 2; }
        else if (at("HH24")) { out += pad(h, 2); i += 4; }
        else if (at("HH12")) { out += pad(h % 12 == 0 ? 12 : h % 12, 2); i += 4; }
        else if (at("HH")) { out += pad(h % 12 == 0 ? 12 : h % 12, 2); i += 2; }
        else if (at("SS")) { out += pad(s, 2); i += 2; }
        else if (at("AM") || at("PM")) { out += h < 12 ? QStringLiteral("AM") : QStringLiteral("PM"); i += 2; }
        else if (at("Q")) { out += QString::number((m - 1) / 3 + 1); i += 1; }
        else if (c.isLetterOrNumber()) {
            *error = QStringLiteral("ORA-01821: date format not recognized");
            return {};
        } else { out += model[i]; ++i; }
    }
    return out;
}

// Walks model and text together, one element at a time. out is written only on success, and each
// failing return sets error first.
bool parseDate(const QString& textIn, const QString& modelIn, double& out, QString& error)
{
    const QString text = textIn;
    const QString model = modelIn.toUpper();
    const QDate today = QDate::currentDate();
    // What the model leaves out comes from these defaults: this year, this month, day 1, midnight.
    // '10:30' in HH24:MI is therefore 10:30 on the first of the current month.
    int y = today.year(), m = today.month(), d = 1, h = 0, mi = 0, s = 0;
    bool pm = false, ampm = false;
    // ti is the position in the text and mi_ the one in the model; mi holds the minutes.
    int ti = 0, mi_ = 0;
    const int tn = int(text.size()), mn = int(model.size());
    auto at = [&](const char* t) { return model.mid(mi_, int(std::strlen(t))) == QLatin1String(t); };
    auto skipSpaces = [&]() {
        while (ti < tn && text[ti].isSpace())
            ++ti;
    };
    // Takes one to maxDigits digits after optional blanks. Fewer digits are accepted, so 5/3/2024
    // fits DD/MM/YYYY, and the upper limit lets 20240305 split correctly under YYYYMMDD.
    auto number = [&](int maxDigits, int& v) -> bool {
        skipSpaces();
        // The end of the text and a wrong character are reported with different errors.
        if (ti >= tn) {
            error = QStringLiteral("ORA-01840: input value not long enough for date format");
            return false;
        }
        int k = 0;
        v = 0;
        while (ti < tn && k < maxDigits && text[ti].isDigit()) {
            v = v * 10 + text[ti].digitValue();
            ++ti;
            ++k;
        }
        if (k == 0) {
            error = QStringLiteral("ORA-01858: a non-numeric character was found where a numeric was expected");
            return false;
        }
        return true;
    };
    while (mi_ < mn) {
        // Both modifiers are accepted and have no effect on the parsing.
        if (at("FM") || at("FX")) { mi_ += 2; continue; }
        // Tested before the two-digit forms, since YY would match the first half of YYYY.
        if (at("YYYY") || at("RRRR")) { if (!number(4, y)) return false; mi_ += 4; continue; }
        if (at("YY") || at("RR")) {
            const int start = ti;
            if (!number(2, y)) return false;
            // RR chooses the century by the value: 49 becomes 2049 and 50 becomes 1950. YY takes
            // the current century.
            if (ti - start <= 2 && at("RR"))
                y += y < 50 ? 2000 : 1900;
            else if (ti - start <= 2)
                y += today.year() / 100 * 100;
            mi_ += 2;
            continue;
        }
        if (at("MM")) { if (!number(2, m)) return false; if (m < 1 || m > 12) { error = QStringLiteral("ORA-01843: not a valid month"); return false; } mi_ += 2; continue; }
        if (at("MI")) { if (!number(2, mi)) return false; if (mi > 59) { error = QStringLiteral("ORA-01851: minutes must be between 0 and 59"); return false; } mi_ += 2; continue; }
        // Only a coarse check, because the month or year may still follow in the model. The
        // month's real length is checked after the loop.
        if (at("DD")) { if (!number(2, d)) return false; if (d < 1 || d > 31) { error = QStringLiteral("ORA-01847: day of month must be between 1 and last day of month"); return false; } mi_ += 2; continue; }
        if (at("HH24")) { if (!number(2, h)) return false; if (h > 23) { error = QStringLiteral("ORA-01850: hour must be between 0 and 23"); return false; } mi_ += 4; continue; }
        // A 12-hour value is stored as read and converted after the loop, as the AM/PM mark can
        // stand before or after it.
        if (at("HH12") || at("HH")) { if (!number(2, h)) return false; if (h < 1 || h > 12) { error = QStringLiteral("ORA-01849: hour must be between 1 and 12"); return false; } mi_ += at("HH12") ? 4 : 2; ampm = true; continue; }
        if (at("SS")) { if (!number(2, s)) return false; if (s > 59) { error = QStringLiteral("ORA-01852: seconds must be between 0 and 59"); return false; } mi_ += 2; continue; }
        // Either mark in the model accepts either one in the text, and the text decides. With HH24
        // the mark is read but leaves the hour alone.
        if (at("AM") || at("PM")) {
            skipSpaces();
            const QString t = text.mid(ti, 2).toUpper();
            if (t != QLatin1String("AM") && t != QLatin1String("PM")) { error = QStringLiteral("ORA-01855: AM/A.M. or PM/P.M. required"); return false; }
            pm = t == QLatin1String("PM");
            ti += 2; mi_ += 2; continue;
        }
        const QChar c = model[mi_];
        if (c == QLatin1Char('"')) {
            const int close = int(model.indexOf(QLatin1Char('"'), mi_ + 1));
            if (close < 0) { error = QStringLiteral("ORA-01821: date format not recognized"); return false; }
            // Cut from the model as given, though the comparison ignores case.
            const QString lit = modelIn.mid(mi_ + 1, close - mi_ - 1);
            if (text.mid(ti, lit.size()).compare(lit, Qt::CaseInsensitive) != 0) {
                error = QStringLiteral("ORA-01861: literal does not match format string");
                return false;
            }
            ti += int(lit.size());
            mi_ = close + 1;
            continue;
        }
        if (c.isLetterOrNumber()) { error = QStringLiteral("ORA-01821: date format not recognized"); return false; }
        // Punctuation in the model matches punctuation (or blanks) in the text.
        ++mi_;
        // A blank in the model matches any number of blanks, including none.
        if (c.isSpace()) { skipSpaces(); continue; }
        skipSpaces();
        // The mark need not be the same one: 05-03-2024 fits DD/MM/YYYY. A letter or digit in its
        // place is an error, so 05032024 does not.
        if (ti < tn && !text[ti].isLetterOrNumber()) { ++ti; continue; }
        if (ti >= tn) { error = QStringLiteral("ORA-01840: input value not long enough for date format"); return false; }
        error = QStringLiteral("ORA-01861: literal does not match format string");
        return false;
    }
    // Blanks at the end are ignored; anything else left over means the model did not cover the
    // text.
    skipSpaces();
    if (ti < tn) {
        error = QStringLiteral("ORA-01830: date format picture ends before converting entire input string");
        return false;
    }
    // 12 AM is hour 0, 12 PM stays 12 and 1 PM becomes 13. Without a mark the hour counts as AM.
    if (ampm) {
        if (pm && h < 12) h += 12;
        if (!pm && h == 12) h = 0;
    }
    if (y < 1 || y > 9999) { error = QStringLiteral("ORA-01841: (full) year must be between -4713 and +9999, and not be 0"); return false; }
    // Catches days that passed the 1 to 31 check but not the calendar, such as 31 April.
    if (!validYmd(y, m, d)) { error = QStringLiteral("ORA-01847: day of month must be between 1 and last day of month"); return false; }
    // Noon adds 43200 / 86400 = 0.5 to the day number.
    out = dayFromYmd(y, m, d) + (h * 3600 + mi * 60 + s) / 86400.0;
    return true;
}

// ---------------------------------------------------------------------------
// SQLite glue

Value fromSqlite(sqlite3_value* v)
{
    // Both SQLite number types become a double, so a catalog function sees one numeric type. A
    // date reaches it as a plain day number.
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return Value(double(sqlite3_value_int64(v)));
    case SQLITE_FLOAT: return Value(sqlite3_value_double(v));
    case SQLITE_TEXT:
        return Value(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v)));
    case SQLITE_BLOB:
        return Value(QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)));
    default: return Value();
    }
}

namespace {

bool isNull(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; }
// Looks at the storage type, not the content: the text '12' is not numeric here and goes through
// the text conversion in numberOf.
bool isNumeric(sqlite3_value* v)
{
    const int t = sqlite3_value_type(v);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

// Text of a value as Oracle converts it implicitly (numbers in their TO_CHAR form).
QString textOf(sqlite3_value* v)
{
    // Integers take this path as well, so 10 and 10.0 give the same text '10'.
    if (isNumeric(v))
        return numberToText(sqlite3_value_double(v));
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

void resultText(sqlite3_context* ctx, const QString& s)
{
    // Text results go through here, so a function that trims or cuts everything away returns NULL
    // without a check of its own.
    if (s.isEmpty()) {  // '' is NULL
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray u = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since u is gone when this function returns.
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

void resultError(sqlite3_context* ctx, const QString& oraText)
{
    const QByteArray u = oraText.toUtf8();
    // SQLite copies the message here as well. The call also fails the running statement, so
    // callers return right after it.
    sqlite3_result_error(ctx, u.constData(), int(u.size()));
}

// Number of a value as Oracle converts it implicitly; false -> ORA-01722.
bool numberOf(sqlite3_value* v, double& out)
{
    if (isNumeric(v)) {
        out = sqlite3_value_double(v);
        return true;
    }
    // Blanks around the number are allowed.
    const QString t = textOf(v).trimmed();
    bool ok = false;
    out = t.toDouble(&ok);
    return ok && !t.isEmpty() && std::isfinite(out);
}

const char* kInvalidNumber = "ORA-01722: invalid number";

#define ARGS sqlite3_context *ctx, int argc, sqlite3_value **argv

void fnDiv(ARGS)
{
    (void)argc;
    // NULL is tested before the divisor, so NULL / 0 is NULL and not an error.
    if (isNull(argv[0]) || isNull(argv[1]))
        return sqlite3_result_null(ctx);
    double a, b;
    if (!numberOf(argv[0], a) || !numberOf(argv[1], b))
        return resultError(ctx, QString::fromLatin1(kInvalidNumber));
    if (b == 0)
        return resultError(ctx, QStringLiteral("ORA-01476: divisor is equal to zero"));
    // The result is a double even for two integers: 7 / 2 is 3.5, where SQLite's own operator
    // gives 3.
    sqlite3_result_double(ctx, a / b);
}

void fnConcat(ARGS)
{
    // NULL arguments add nothing, and if all are NULL the empty text becomes NULL in resultText.
    QString s;
    for (int i = 0; i < argc; ++i)
        if (!isNull(argv[i]))
            s += textOf(argv[i]);
    resultText(ctx, s);
}

// Oracle compares DECODE's expression and search values in the type of the
// first search value; NULL matches NULL.
bool decodeMatch(sqlite3_value* e, sqlite3_value* s, sqlite3_value* first, bool& bad)
{
    // Must come before the conversions, which have no meaning for a NULL. If only one side is NULL
    // there is no match.
    if (isNull(e) || isNull(s))
        return isNull(e) && isNull(s);
    // With a numeric first search value, the text '10' or '10.0' matches 10. With a text one, the
    // number 10 matches '10' but not '10.0'.
    if (isNumeric(first)) {
        double a, b;
        if (!numberOf(e, a) || !numberOf(s, b)) {
            // bad tells a failed conversion apart from a plain mismatch; fnDecode then stops with
            // an error instead of trying the next pair.
            bad = true;
            return false;
        }
        return a == b;
    }
    return textOf(e) == textOf(s);
}

void fnDecode(ARGS)
{
    bool bad = false;
    int i = 1;
    // Arguments after the expression are taken in pairs of search and result. The first match ends
    // the loop, so later search values are not converted and cannot raise an error.
    for (; i + 1 < argc; i += 2) {
        if (decodeMatch(argv[0], argv[i], argv[1], bad)) {
            // Passes the argument on with its storage type unchanged; the results of one DECODE
            // may differ in type.
            sqlite3_result_value(ctx, argv[i + 1]);
            return;
        }
        if (bad)
            return resultError(ctx, QString::fromLatin1(kInvalidNumber));
    }
    // One argument left over after the pairs is the default. With six arguments i stops at 5 and
    // takes argv[5]; with five nothing is left and the result is NULL.
    if (i < argc)
        sqlite3_result_value(ctx, argv[i]);
    else
        sqlite3_result_null(ctx);
}

void fnToChar(ARGS)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    if (argc == 1 || isNull(argv[1])) {
        if (argc > 1)  // a NULL model gives NULL
            return sqlite3_result_null(ctx);
        return resultText(ctx, textOf(argv[0]));
    }
    const QString model = textOf(argv[1]);
    const QString up = model.toUpper();
    // A model made of date elements formats a date.
    bool dateModel = false;
    // FM is removed before the test, as its M would make a number model such as FM990 look like a
    // date model.
    QString letters = up;
    letters.remove(QStringLiteral("FM"));
    for (QChar c : letters)
        if (QStringLiteral("YMDHSIRQA").contains(c))
            dateModel = true;
    QString err;
    double v;
    if (dateModel) {
        // A day number is used directly. Text that is not a number is tried as a full date and
        // time, and if that fails too the error is the one for an invalid number.
        if (!numberOf(argv[0], v)) {
            QString e2;
            if (!parseDate(textOf(argv[0]), QStringLiteral("DD/MM/YYYY HH24:MI:SS"), v, e2))
                return resultError(ctx, QString::fromLatin1(kInvalidNumber));
        }
        const QString s = formatDate(v, model, &err);
        if (!err.isEmpty())
            return resultError(ctx, err);
        return resultText(ctx, s);
    }
    if (!numberOf(argv[0], v))
        return resultError(ctx, QString::fromLatin1(kInvalidNumber));
    const QString s = formatNumber(v, model, &err);
    if (!err.isEmpty())
        return resultError(ctx, err);
    resultText(ctx, s);
}

// Unlike fnToChar, which prints a lone number as a number, this one takes its argument as a day
// number, so 2 gives 01/01/1900.
void fnToCharDate(ARGS)
{
    if (isNull(argv[0]) || (argc > 1 && isNull(argv[1])))
        return sqlite3_result_null(ctx);
    double v;
    if (!numberOf(argv[0], v))
        return resultError(ctx, QString::fromLatin1(kInvalidNumber));
    QString err;
    const QString s = formatDate(v, argc > 1 ? textOf(argv[1]) : QStringLiteral("DD/MM/YYYY"), &err);
    if (!err.isEmpty())
        return resultError(ctx, err);
    resultText(ctx, s);
}

void fnToDate(ARGS)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    // Comes before the test for a NULL model: a number is passed through whatever the model is.
    if (isNumeric(argv[0])) {  // already a date
        sqlite3_result_double(ctx, sqlite3_value_double(argv[0]));
        return;
    }
    const QString text = textOf(argv[0]);
    double out = 0;
    QString err;
    if (argc > 1 && isNull(argv[1]))
        return sqlite3_result_null(ctx);
    const QString model = argc > 1 ? textOf(argv[1]) : QStringLiteral("DD/MM/YYYY HH24:MI:SS");
    bool ok = parseDate(text, model, out, err);
    // '05/03/2024' fails the first parse with ORA-01840 at the hour, then succeeds here. If both
    // fail, the error of the first parse is reported, so err2 is dropped.
    if (!ok && argc == 1) {  // the default model also takes a date without time
        QString err2;
        ok = parseDate(text, QStringLiteral("DD/MM/YYYY"), out, err2);
    }
    if (!ok)
        return resultError(ctx, err);
    sqlite3_result_double(ctx, out);
}

void fnToNumber(ARGS)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    if (isNumeric(argv[0]))
        return sqlite3_result_double(ctx, sqlite3_value_double(argv[0]));
    QString t = textOf(argv[0]).trimmed();
    // The model only decides whether commas are removed from the text: '1,234' with '9,999' gives
    // 1234. Its digit positions are not compared with the value.
    if (argc > 1 && !isNull(argv[1])) {
        const QString model = textOf(argv[1]).toUpper();
        if (model.contains(QLatin1Char(',')) || model.contains(QLatin1Char('G')))
            t.remove(QLatin1Char(','));
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v) || t.isEmpty())
        return resultError(ctx, QString::fromLatin1(kInvalidNumber));
    sqlite3_result_double(ctx, v);
}

// Returns the start of the unit that holds v. For an unknown unit err is set and v comes back
// unchanged, so the caller has to test err.
double truncDate(double v, const QString& modelIn, QString& err)
{
    const QString model = modelIn.toUpper();
    int y, m, d;
    ymdFromDay(v, y, m, d);
    if (model == QLatin1String("DD") || model == QLatin1String("DDD") || model == QLatin1String("J"))
        return std::floor(v);
    if (model == QLatin1String("MM") || model == QLatin1String("MON") || model == QLatin1String("MONTH"))
        return dayFromYmd(y, m, 1);
    if (model == QLatin1String("YYYY") || model == QLatin1String("YEAR") || model == QLatin1String("YY")
        || model == QLatin1String("Y") || model == QLatin1String("RRRR"))
        return dayFromYmd(y, 1, 1);
    // Integer division finds the quarter's first month: May gives (5 - 1) / 3 * 3 + 1 = 4.
    if (model == QLatin1String("Q"))
        return dayFromYmd(y, (m - 1) / 3 * 3 + 1, 1);
    err = QStringLiteral("ORA-01899: bad precision specifier");
    return v;
}

void truncRound(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool truncate)
{
    if (isNull(argv[0]) || (argc > 1 && isNull(argv[1])))
        return sqlite3_result_null(ctx);
    double v;
    if (!numberOf(argv[0], v))
        return resultError(ctx, QString::fromLatin1(kInvalidNumber));
    // Dates and numbers are both doubles, so the type of the second argument decides: text names a
    // date unit, a number counts decimals.
    if (argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_TEXT) {
        QString err;
        double r = truncDate(v, textOf(argv[1]), err);
        if (!err.isEmpty())
            return resultError(ctx, err);
        if (!truncate) {  // ROUND(date, 'DD') rounds at noon
            // Half a day is added before the cut: 45000.5 becomes 45001, while 45000.4 stays at
            // 45000.
            if (textOf(argv[1]).toUpper() == QLatin1String("DD"))
                r = std::floor(v + 0.5);
        }
        return sqlite3_result_double(ctx, r);
    }
    // Without a second argument the place is 0, which also takes the time off a date: TRUNC of
    // 45000.75 is 45000.
    double n = 0;
    if (argc > 1 && !numberOf(argv[1], n))
        return resultError(ctx, QString::fromLatin1(kInvalidNumber));
    // Limited before the cast, because converting a double outside the range of int is undefined.
    // roundDecimal narrows it further.
    sqlite3_result_double(ctx, roundDecimal(v, int(std::trunc(std::clamp(n, -1000.0, 1000.0))), truncate));
}

void fnTrunc(ARGS) { truncRound(ctx, argc, argv, true); }
void fnRound(ARGS) { truncRound(ctx, argc, argv, false); }

// Bounds of the values v that TRUNC(v) (ORA_TRUNC with one argument) can
// map to a range of whole numbers, for "TRUNC(col) op X" on an index of col:
//   TRUNC(v) >= X (> X when strict)  implies  v >= ORA_TRUNC_FROM(X, strict)
//   TRUNC(v) <= X (< X when strict)  implies  v <  ORA_TRUNC_BELOW(X, strict)
// TRUNC cuts toward zero (a first whole number N > 0 starts at N itself, one
// of N <= 0 at N - 1) on the value's 15-digit form, so a value just below N
// that prints as N truncates to N: the lower bound keeps that margin. From
// 1e14 on TRUNC may keep the value as is, and a text or binary X compares by
// type or as text, not by its numeric value: no bound then (an infinity).
// NULL for a NULL X, where the comparison is NULL too.
enum class TruncBound { Null, None, Value };

// Sorts X into the three cases that the two bound functions share. x is meaningful only when Value
// is returned.
TruncBound truncBoundArg(sqlite3_value* v, double& x)
{
    const int t = sqlite3_value_type(v);
    if (t == SQLITE_NULL)
        return TruncBound::Null;
    if (t != SQLITE_INTEGER && t != SQLITE_FLOAT)
        return TruncBound::None;
    x = sqlite3_value_double(v);
    // Infinities fail this comparison and so give no bound.
    return std::fabs(x) < 1e14 ? TruncBound::Value : TruncBound::None;
}

void fnTruncFrom(ARGS)
{
    (void)argc;
    double x = 0;
    switch (truncBoundArg(argv[0], x)) {
    case TruncBound::Null: return sqlite3_result_null(ctx);
    // Minus infinity as a lower limit excludes no number, so the comparison itself does all the
    // filtering.
    case TruncBound::None: return sqlite3_result_double(ctx, -HUGE_VAL);
    case TruncBound::Value: break;
    }
    // n is the smallest whole number that satisfies the comparison: > 5 gives 6, >= 5 gives 5, and
    // both > 5.2 and >= 5.2 give 6.
    const double n = sqlite3_value_int(argv[1]) ? std::floor(x) + 1 : std::ceil(x);
    // For n = 6 the bound is just under 6. For n = 0 it is -1, since -0.9 truncates to 0. The
    // value -1 itself passes the bound but not the comparison, so the bound narrows the search and
    // does not replace the test.
    sqlite3_result_double(ctx, n > 0 ? n - n * 1e-14 : n - 1);
}

void fnTruncBelow(ARGS)
{
    (void)argc;
    double x = 0;
    switch (truncBoundArg(argv[0], x)) {
    case TruncBound::Null: return sqlite3_result_null(ctx);
    case TruncBound::None: return sqlite3_result_double(ctx, HUGE_VAL);
    case TruncBound::Value: break;
    }
    // m is the largest whole number that satisfies the comparison: < 5 gives 4, <= 5.7 gives 5. No
    // value from m + 1 upwards can truncate to m or less.
    const double m = sqlite3_value_int(argv[1]) ? std::ceil(x) - 1 : std::floor(x);
    sqlite3_result_double(ctx, m + 1);
}

void fnSubstr(ARGS)
{
    if (isNull(argv[0]) || isNull(argv[1]) || (argc > 2 && isNull(argv[2])))
        return sqlite3_result_null(ctx);
    // Counts in code points, so a character that takes two QChars is one position and is not cut
    // in half.
    const QList<uint> s = textOf(argv[0]).toUcs4();
    double p, l = 0;
    if (!numberOf(argv[1], p) || (argc > 2 && !numberOf(argv[2], l)))
        return resultError(ctx, QString::fromLatin1(kInvalidNumber));
    const long long n = s.size();
    // The limit comes before the cast, as an out-of-range double has no defined integer value.
    // Fractions are cut, so 2.9 means position 2.
    long long pos = (long long)std::trunc(std::clamp(p, -1e15, 1e15));
    if (pos == 0)
        pos = 1;
    // A negative position counts from the end: -2 in five characters is 5 - 2 + 1 = 4. If it goes
    // past the start, the result is NULL rather than the whole text.
    if (pos < 0)
        pos = n + pos + 1;
    if (pos < 1 || pos > n)
        return sqlite3_result_null(ctx);
    long long len = n - pos + 1;
    if (argc > 2) {
        const long long want = (long long)std::trunc(std::clamp(l, -1e15, 1e15));
        if (want < 1)
            return sqlite3_result_null(ctx);
        // A length beyond the end is cut to what remains.
        len = std::min(len, want);
    }
    QList<uint> part = s.mid(qsizetype(pos - 1), qsizetype(len));
    resultText(ctx, QString::fromUcs4(reinterpret_cast<const char32_t*>(part.constData()), part.size()));
}

// The second argument is a set of characters, not a word: trimming 'xyxa' on the left with 'xy'
// leaves 'a'.
void trimImpl(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool left, bool right)
{
    if (isNull(argv[0]) || (argc > 1 && isNull(argv[1])))
        return sqlite3_result_null(ctx);
    const QString s = textOf(argv[0]);
    const QString set = argc > 1 ? textOf(argv[1]) : QStringLiteral(" ");
    int a = 0, b = int(s.size());
    if (left)
        while (a < b && set.contains(s[a]))
            ++a;
    // b stops at a, so a text made only of trimmed characters ends as an empty range and returns
    // NULL.
    if (right)
        while (b > a && set.contains(s[b - 1]))
            --b;
    resultText(ctx, s.mid(a, b - a));
}

void fnTrim(ARGS) { trimImpl(ctx, argc, argv, true, true); }
void fnLTrim(ARGS) { trimImpl(ctx, argc, argv, true, false); }
void fnRTrim(ARGS) { trimImpl(ctx, argc, argv, false, true); }

void fnUpper(ARGS)
{
    (void)argc;
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    // Qt maps case for the whole of Unicode; SQLite's built-in upper() by default changes ASCII
    // letters only.
    resultText(ctx, textOf(argv[0]).toUpper());
}

void fnLower(ARGS)
{
    (void)argc;
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    resultText(ctx, textOf(argv[0]).toLower());
}

void fnInitcap(ARGS)
{
    (void)argc;
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    QString s = textOf(argv[0]).toLower();
    bool start = true;
    for (QChar& c : s) {
        // Digits belong to a word and use up its start, so '2nd' stays '2nd'. Any other character
        // ends the word: "o'neil" becomes "O'Neil".
        if (c.isLetterOrNumber()) {
            if (start)
                c = c.toUpper();
            start = false;
        } else {
            start = true;
        }
    }
    resultText(ctx, s);
}

void fnLength(ARGS)
{
    (void)argc;
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    const QString s = textOf(argv[0]);
    if (s.isEmpty())
        return sqlite3_result_null(ctx);
    // Code points again, so the length agrees with the positions fnSubstr uses.
    sqlite3_result_int64(ctx, s.toUcs4().size());
}

void padImpl(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool left)
{
    if (isNull(argv[0]) || isNull(argv[1]) || (argc > 2 && isNull(argv[2])))
        return sqlite3_result_null(ctx);
    double nd;
    if (!numberOf(argv[1], nd))
        return resultError(ctx, QString::fromLatin1(kInvalidNumber));
    // Brought into range before the cast; lengths above 32767 are treated as 32767.
    const int n = int(std::clamp(std::trunc(nd), -1.0, 32767.0));
    if (n < 1)
        return sqlite3_result_null(ctx);
    QString s = textOf(argv[0]);
    const QString pad = argc > 2 ? textOf(argv[2]) : QStringLiteral(" ");
    // A text that is too long loses its right end for both directions: LPAD('abcdef', 3) is 'abc'.
    if (s.size() >= n)
        return resultText(ctx, s.left(n));
    QString fill;
    while (fill.size() < n - s.size())
        fill += pad;
    // A pad of several characters may overshoot and is cut on the right: LPAD('7', 4, 'ab') is
    // 'aba7'.
    fill.truncate(n - s.size());
    resultText(ctx, left ? fill + s : s + fill);
}

void fnLPad(ARGS) { padImpl(ctx, argc, argv, true); }
void fnRPad(ARGS) { padImpl(ctx, argc, argv, false); }

void fnReplace(ARGS)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    QString s = textOf(argv[0]);
    // A NULL search text leaves the value as it is, while a NULL or absent replacement deletes the
    // matches.
    if (isNull(argv[1]))
        return resultText(ctx, s);
    const QString to = argc > 2 && !isNull(argv[2]) ? textOf(argv[2]) : QString();
    resultText(ctx, s.replace(textOf(argv[1]), to));
}

void fnInstr(ARGS)
{
    for (int i = 0; i < argc; ++i)
        if (isNull(argv[i]))
            return sqlite3_result_null(ctx);
    const QString s = textOf(argv[0]);
    const QString sub = textOf(argv[1]);
    double p = 1, o = 1;
    if ((argc > 2 && !numberOf(argv[2], p)) || (argc > 3 && !numberOf(argv[3], o)))
        return resultError(ctx, QString::fromLatin1(kInvalidNumber));
    long long pos = (long long)std::clamp(p, -1e9, 1e9), occ = (long long)std::clamp(o, -1e9, 1e9);
    // Neither position 0 nor an occurrence below 1 can match, so the answer is 0, as for a text
    // that is not found.
    if (pos == 0 || occ < 1)
        return sqlite3_result_int64(ctx, 0);
    long long found = 0;
    if (pos > 0) {
        qsizetype from = qsizetype(pos - 1);
        while (from <= s.size()) {
            const qsizetype k = s.indexOf(sub, from);
            if (k < 0)
                break;
            if (++found == occ)
                return sqlite3_result_int64(ctx, k + 1);
            // Moves on by one character, not by the length of the match, so overlapping matches
            // count: the second 'aa' in 'aaa' is at 2.
            from = k + 1;
        }
    } else {
        // -1 starts at the last character. In 'banana' the first 'a' from the end is at 6 and the
        // second at 4.
        qsizetype from = s.size() + qsizetype(pos);
        // The search has to stop below zero: lastIndexOf reads a negative start as counted from
        // the end and would begin again there.
        while (from >= 0) {
            const qsizetype k = s.lastIndexOf(sub, from);
            if (k < 0)
                break;
            if (++found == occ)
                return sqlite3_result_int64(ctx, k + 1);
            from = k - 1;
        }
    }
    sqlite3_result_int64(ctx, 0);
}

void fnMod(ARGS)
{
    (void)argc;
    if (isNull(argv[0]) || isNull(argv[1]))
        return sqlite3_result_null(ctx);
    double a, b;
    if (!numberOf(argv[0], a) || !numberOf(argv[1], b))
        return resultError(ctx, QString::fromLatin1(kInvalidNumber));
    // A zero divisor returns the dividend, as Oracle does. fmod keeps the sign of the dividend, so
    // MOD(-7, 3) is -1.
    sqlite3_result_double(ctx, b == 0 ? a : std::fmod(a, b));
}

void fnAddMonths(ARGS)
{
    (void)argc;
    if (isNull(argv[0]) || isNull(argv[1]))
        return sqlite3_result_null(ctx);
    double v, n;
    if (!numberOf(argv[0], v) || !numberOf(argv[1], n))
        return resultError(ctx, QString::fromLatin1(kInvalidNumber));
    int y, m, d;
    ymdFromDay(v, y, m, d);
    // The last day of a month maps to the last day of the target month: 29 February 2024 plus one
    // month is 31 March.
    const bool lastDay = d == QDate(y, m, 1).daysInMonth();
    // Counts months from year 0. For 31 January 2024 plus one: 2024 * 12 + 0 + 1 = 24289, which
    // divides back to year 2024 and month 2; the day becomes 29.
    long long total = (long long)y * 12 + (m - 1) + (long long)std::trunc(std::clamp(n, -1e6, 1e6));
    const int ny = int(total / 12), nm = int(total % 12) + 1;
    // Tested before QDate is used with the new year; a negative total also ends here, since its
    // year is 0 or less.
    if (ny < 1 || ny > 9999)
        return resultError(ctx, QStringLiteral("ORA-01841: (full) year must be between -4713 and +9999, and not be 0"));
    const int dim = QDate(ny, nm, 1).daysInMonth();
    const int nd = lastDay ? dim : std::min(d, dim);
    // The time of day is carried over unchanged.
    sqlite3_result_double(ctx, dayFromYmd(ny, nm, nd) + (v - std::floor(v)));
}

void fnLastDay(ARGS)
{
    (void)argc;
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    double v;
    if (!numberOf(argv[0], v))
        return resultError(ctx, QString::fromLatin1(kInvalidNumber));
    int y, m, d;
    ymdFromDay(v, y, m, d);
    sqlite3_result_double(ctx, dayFromYmd(y, m, QDate(y, m, 1).daysInMonth()) + (v - std::floor(v)));
}

void fnMonthsBetween(ARGS)
{
    (void)argc;
    if (isNull(argv[0]) || isNull(argv[1]))
        return sqlite3_result_null(ctx);
    double a, b;
    if (!numberOf(argv[0], a) || !numberOf(argv[1], b))
        return resultError(ctx, QString::fromLatin1(kInvalidNumber));
    int y1, m1, d1, y2, m2, d2;
    ymdFromDay(a, y1, m1, d1);
    ymdFromDay(b, y2, m2, d2);
    const bool last1 = d1 == QDate(y1, m1, 1).daysInMonth(), last2 = d2 == QDate(y2, m2, 1).daysInMonth();
    double r = (y1 - y2) * 12 + (m1 - m2);
    // Equal days, or two month ends, give a whole number and the time is ignored: 31 March and 29
    // February 2024 are 1 apart. Otherwise the rest counts in 31sts of a month, so 15 March
    // against 1 February is 1 + 14/31.
    if (!(d1 == d2 || (last1 && last2)))
        r += ((d1 - d2) + ((a - std::floor(a)) - (b - std::floor(b)))) / 31.0;
    sqlite3_result_double(ctx, r);
}

void fnSysdate(ARGS)
{
    (void)argc;
    (void)argv;
    sqlite3_result_double(ctx, nowDay());
}

void fnUser(ARGS)
{
    (void)argc;
    (void)argv;
    auto st = handleState(sqlite3_context_db_handle(ctx));
    // The name is read from the state of the connection that runs the statement; an empty one
    // gives NULL.
    resultText(ctx, st->vars.value(QStringLiteral("USER")).toString().toUpper());
}

// ---- sequences

QMutex& seqMutex()
{
    // Guards highWater, which is shared by all connections in the process. A function-local static
    // is created on first use, and C++ makes that thread-safe.
    static QMutex m;
    return m;
}

// Highest value handed out per database file and sequence: a value drawn in
// a transaction that rolled back is still never handed out again.
std::map<QString, qint64>& highWater()
{
    // Hold seqMutex for the lookup and the change together. The map lives in memory only; after a
    // restart counting goes on from the table.
    static std::map<QString, qint64> hw;
    return hw;
}

// Connections to one file share a key and so a counter. A database without a file name is told
// apart by its handle, otherwise separate in-memory databases would share their sequences.
QString seqKey(sqlite3* db, const QString& name)
{
    const char* f = sqlite3_db_filename(db, "main");
    const QString file = f && *f ? QString::fromUtf8(f) : QStringLiteral("memory:%1").arg(quintptr(db));
    return file + QLatin1Char('|') + name;
}

// Reads the stored value, picks the next one under the lock, writes it back to the table and then
// records it for CURRVAL.
void fnNextval(ARGS)
{
    (void)argc;
    sqlite3* db = sqlite3_context_db_handle(ctx);
    const QString name = textOf(argv[0]).toUpper();
    const QByteArray n = name.toUtf8();
    sqlite3_stmt* st = nullptr;
    // Only a missing sequence is reported as one: a database held by another
    // process says so.
    const auto missing = [&](int rc) {
        // Finalizing is harmless when the prepare failed, as st is then null.
        sqlite3_finalize(st);
        return resultError(ctx, isBusy(rc) ? busyText() : QStringLiteral("ORA-02289: sequence does not exist"));
    };
    int rc = sqlite3_prepare_v2(db, "SELECT LAST_VALUE, INCREMENT_BY FROM ORA_SEQUENCES WHERE NAME = ?1", -1, &st,
                                nullptr);
    if (rc != SQLITE_OK)
        return missing(rc);
    sqlite3_bind_text(st, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
    rc = sqlite3_step(st);
    if (rc != SQLITE_ROW)
        return missing(rc);
    const qint64 last = sqlite3_column_int64(st, 0);
    qint64 inc = sqlite3_column_int64(st, 1);
    sqlite3_finalize(st);
    // An increment of 0 would return the same number on each call.
    if (inc == 0)
        inc = 1;
    qint64 next;
    {
        // The lock spans reading and raising the mark. Two threads that read the same table value
        // would otherwise be given the same number.
        QMutexLocker lock(&seqMutex());
        const QString key = seqKey(db, name);
        auto it = highWater().find(key);
        qint64 base = last;
        // With 10 in the table and 12 already drawn but rolled back, the next value is 13. A
        // descending sequence needs the lower of the two instead.
        if (it != highWater().end())
            base = inc > 0 ? std::max(base, it->second) : std::min(base, it->second);
        next = base + inc;
        // Raised before the table is updated: if the update fails the number is lost, which leaves
        // a gap but not a duplicate.
        highWater()[key] = next;
    }
    if (sqlite3_prepare_v2(db, "UPDATE ORA_SEQUENCES SET LAST_VALUE = ?1 WHERE NAME = ?2", -1, &st, nullptr) != SQLITE_OK
        || (sqlite3_bind_int64(st, 1, next), sqlite3_bind_text(st, 2, n.constData(), int(n.size()), SQLITE_TRANSIENT),
            sqlite3_step(st) != SQLITE_DONE)) {
        // Message and codes are read before sqlite3_finalize, which can replace them.
        const QString err = QString::fromUtf8(sqlite3_errmsg(db));
        const int rc = sqlite3_extended_errcode(db);
        sqlite3_finalize(st);
        // The more specific causes come first: a busy database, then what diskError recognizes,
        // and only then the general ORA-00604.
        if (isBusy(rc))
            return resultError(ctx, busyText());
        if (const auto disk = diskError(rc, QString(), sqlite3_system_errno(db)))
            return resultError(ctx, disk->message());
        return resultError(ctx, QStringLiteral("ORA-00604: error occurred at recursive SQL level 1 (%1)").arg(err));
    }
    sqlite3_finalize(st);
    // Set only after the update succeeded, so CURRVAL does not report a number that NEXTVAL failed
    // to return.
    handleState(db)->currval[name] = next;
    sqlite3_result_int64(ctx, next);
}

void fnCurrval(ARGS)
{
    (void)argc;
    sqlite3* db = sqlite3_context_db_handle(ctx);
    const QString name = textOf(argv[0]).toUpper();
    auto st = handleState(db);
    // Looks at this connection's state and not at the table, so it is unaffected by draws on other
    // connections and fails until NEXTVAL has run here.
    auto it = st->currval.find(name);
    if (it == st->currval.end())
        return resultError(ctx, QStringLiteral("ORA-08002: sequence %1.CURRVAL is not yet defined in this session").arg(name));
    sqlite3_result_int64(ctx, it->second);
}

// ---- catalog functions

void fnCatalog(ARGS)
{
    // The pointer given at registration by installCatalog. The definition has to stay alive as
    // long as the function can be called on this connection.
    const auto* def = static_cast<const FunctionDef*>(sqlite3_user_data(ctx));
    sqlite3* db = sqlite3_context_db_handle(ctx);
    // SQLite calls this from C code, which an exception must not pass through, so each one is
    // turned into an SQL error.
    try {
        RoutineArgs a;
        a.reserve(size_t(argc));
        for (int i = 0; i < argc; ++i)
            a.push_back(fromSqlite(argv[i]));
        // The routine works on the connection that is running the statement, so its own queries
        // belong to the same transaction.
        SessionImpl session(db, handleState(db));
        const Value r = def->fn(session, a);
        if (!r.isValid() || r.isNull())
            return sqlite3_result_null(ctx);
        // The result's type picks the SQLite storage class. A bool becomes 0 or 1, a QDate its day
        // number, and types not listed go out as text, where an empty string is NULL.
        switch (r.typeId()) {
        case QMetaType::Double: case QMetaType::Float:
            return sqlite3_result_double(ctx, r.toDouble());
        case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong:
        case QMetaType::Bool:
            return sqlite3_result_int64(ctx, r.toLongLong());
        case QMetaType::QByteArray: {
            const QByteArray b = r.toByteArray();
            return sqlite3_result_blob(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        }
        case QMetaType::QDate:
            return sqlite3_result_double(ctx, dayFromYmd(r.toDate().year(), r.toDate().month(), r.toDate().day()));
        default:
            return resultText(ctx, r.toString());
        }
    } catch (const DbError& e) {
        // A DbError's message is passed on as it is; the other exceptions get the ORA-06512 prefix
        // and the function's name.
        resultError(ctx, e.message());
    } catch (const std::exception& e) {
        resultError(ctx, QStringLiteral("ORA-06512: %1: %2").arg(def->name, QString::fromUtf8(e.what())));
    } catch (...) {
        resultError(ctx, QStringLiteral("ORA-06512: %1").arg(def->name));
    }
}

#undef ARGS

struct Builtin {
    const char* name;
    // Exact number of arguments, or -1 for any number. With an exact number SQLite refuses a wrong
    // call when it prepares the statement.
    int nArg;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
    // Tells SQLite that equal arguments give equal results, so it may reuse a result and allow the
    // function in an index. It must be false for NEXTVAL, which has to run for each row.
    bool deterministic;
};

// A name with an optional argument has either one row for each count or a single row with -1; the
// function then looks at argc.
const Builtin kBuiltins[] = {
    {"ORA_DIV", 2, fnDiv, true},
    {"ORA_CONCAT", -1, fnConcat, true},
    {"ORA_DECODE", -1, fnDecode, true},
    {"ORA_TO_CHAR", 1, fnToChar, true},
    {"ORA_TO_CHAR", 2, fnToChar, true},
    {"ORA_TO_CHAR_DATE", 1, fnToCharDate, true},
    {"ORA_TO_CHAR_DATE", 2, fnToCharDate, true},
    {"ORA_TO_DATE", 1, fnToDate, true},
    {"ORA_TO_DATE", 2, fnToDate, true},
    {"ORA_TO_NUMBER", 1, fnToNumber, true},
    {"ORA_TO_NUMBER", 2, fnToNumber, true},
    {"ORA_TRUNC", 1, fnTrunc, true},
    {"ORA_TRUNC", 2, fnTrunc, true},
    {"ORA_TRUNC_FROM", 2, fnTruncFrom, true},
    {"ORA_TRUNC_BELOW", 2, fnTruncBelow, true},
    {"ORA_ROUND", 1, fnRound, true},
    {"ORA_ROUND", 2, fnRound, true},
    {"ORA_SUBSTR", 2, fnSubstr, true},
    {"ORA_SUBSTR", 3, fnSubstr, true},
    {"ORA_TRIM", 1, fnTrim, true},
    {"ORA_LTRIM", -1, fnLTrim, true},
    {"ORA_RTRIM", -1, fnRTrim, true},
    {"ORA_UPPER", 1, fnUpper, true},
    {"ORA_LOWER", 1, fnLower, true},
    {"ORA_INITCAP", 1, fnInitcap, true},
    {"ORA_LENGTH", 1, fnLength, true},
    {"ORA_LPAD", -1, fnLPad, true},
    {"ORA_RPAD", -1, fnRPad, true},
    {"ORA_REPLACE", -1, fnReplace, true},
    {"ORA_INSTR", -1, fnInstr, true},
    {"ORA_MOD", 2, fnMod, true},
    {"ORA_ADD_MONTHS", 2, fnAddMonths, true},
    {"ORA_LAST_DAY", 1, fnLastDay, true},
    {"ORA_MONTHS_BETWEEN", 2, fnMonthsBetween, true},
    {"ORA_SYSDATE", 0, fnSysdate, false},
    {"ORA_USER", 0, fnUser, false},
    {"ORA_NEXTVAL", 1, fnNextval, false},
    {"ORA_CURRVAL", 1, fnCurrval, false},
};

}  // namespace

void installBuiltins(sqlite3* db)
{
    for (const Builtin& b : kBuiltins) {
        const int flags = SQLITE_UTF8 | (b.deterministic ? SQLITE_DETERMINISTIC : 0);
        sqlite3_create_function_v2(db, b.name, b.nArg, flags, nullptr, b.fn, nullptr, nullptr, nullptr);
    }
}

// Cheap to call again: while the catalog's version is the one already installed, nothing is
// registered.
void installCatalog(sqlite3* db, HandleState& st)
{
    const Catalog& cat = Catalog::instance();
    if (st.catalogVersion == cat.version())
        return;
    for (const FunctionDef* f : cat.functions()) {
        const QByteArray name = mangledFunctionName(f->name).toUtf8();
        // The definition travels as user data, so fnCatalog serves all catalog functions. The
        // const_cast only suits the C signature, as fnCatalog reads it back as const. Without the
        // deterministic flag SQLite does not assume that results repeat.
        sqlite3_create_function_v2(db, name.constData(), -1, SQLITE_UTF8, const_cast<FunctionDef*>(f), fnCatalog,
                                   nullptr, nullptr, nullptr);
        st.installed.insert(f->name);
    }
    // Stored after the loop, so if an exception cuts the loop short the next call starts over.
    st.catalogVersion = cat.version();
}

// Can be called repeatedly, since an existing table and its rows are left alone.
void ensureSequenceTable(sqlite3* db)
{
    char* err = nullptr;
    if (sqlite3_exec(db,
                     "CREATE TABLE IF NOT EXISTS ORA_SEQUENCES (NAME VARCHAR2(100) PRIMARY KEY, "
                     "LAST_VALUE NUMBER NOT NULL, INCREMENT_BY NUMBER NOT NULL DEFAULT 1)",
                     nullptr, nullptr, &err)
        != SQLITE_OK) {
        const QString m = QString::fromUtf8(err ? err : "unknown error");
        // The message belongs to the caller and must go back through sqlite3_free; m already holds
        // a copy for the exception.
        sqlite3_free(err);
        throw DbError(604, QStringLiteral("ORA-00604: error occurred at recursive SQL level 1 (%1)").arg(m));
    }
}

// Creates the sequence or replaces one of the same name, with an increment of 1. start is the
// first value NEXTVAL will return.
void createSequence(sqlite3* db, const QString& name, qint64 start)
{
    ensureSequenceTable(db);
    sqlite3_stmt* st = nullptr;
    // Stored in upper case because fnNextval looks names up that way.
    const QByteArray n = name.trimmed().toUpper().toUtf8();
    if (sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO ORA_SEQUENCES (NAME, LAST_VALUE, INCREMENT_BY) VALUES (?1, ?2, 1)",
                           -1, &st, nullptr)
        != SQLITE_OK) {
        sqlite3_finalize(st);
        throw DbError(604, QStringLiteral("ORA-00604: error occurred at recursive SQL level 1 (%1)")
                               .arg(QString::fromUtf8(sqlite3_errmsg(db))));
    }
    sqlite3_bind_text(st, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
    // The table holds the last value drawn, and NEXTVAL adds the increment before returning: start
    // 1 is stored as 0.
    sqlite3_bind_int64(st, 2, start - 1);
    const int rc = sqlite3_step(st);
    // Done before the result is tested, so the statement is released when the exception is thrown
    // as well.
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        throw DbError(604, QStringLiteral("ORA-00604: error occurred at recursive SQL level 1 (%1)")
                               .arg(QString::fromUtf8(sqlite3_errmsg(db))));
    // A recreated sequence starts afresh.
    QMutexLocker lock(&seqMutex());
    // If the old sequence had reached 50, its mark would make one recreated at 1 continue with 51.
    // The key has to use the same upper-case name as fnNextval, or the mark would not be found.
    highWater().erase(seqKey(db, QString::fromUtf8(n)));
}

}  // namespace db::sqlite
