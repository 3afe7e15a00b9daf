#include "platform/db/postgresql/PgValues.h"

#include <QDate>
#include <QString>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace db::postgresql {

// The common forms are read in place, without a QString or Qt's date parser
// (a result of a thousand rows reads thousands of them); the rare forms this
// does not read whole ("NaN", "Infinity") go through Qt's number reader.
double numberOfText(const char* s, int length)
{
    const bool plain = length > 0 && ((s[0] >= '0' && s[0] <= '9') || (s[0] == '-' && length > 1 && s[1] >= '0' && s[1] <= '9'));
    double v = 0;
    if (!plain)
        return QByteArray::fromRawData(s, length).toDouble();
    const auto [end, ec] = std::from_chars(s, s + length, v);
    if (ec == std::errc() && end == s + length)
        return v;
    return QByteArray::fromRawData(s, length).toDouble();
}

double dayOfText(const char* s, int length)
{
    const char* p = s;
    const char* const e = s + length;
    if (length == 8 && std::memcmp(s, "infinity", 8) == 0)
        return std::numeric_limits<double>::infinity();
    if (length == 9 && std::memcmp(s, "-infinity", 9) == 0)
        return -std::numeric_limits<double>::infinity();
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // Digits (at least min, at most max) as a number, -1 if there are fewer.
    const auto number = [&](int min, int max) {
        qint64 v = 0;
        int n = 0;
        for (; p < e && n < max && isDigit(*p); ++p, ++n)
            v = v * 10 + (*p - '0');
        return n < min ? qint64(-1) : v;
    };
    const auto expect = [&](char c) { return p < e && *p++ == c; };
    const qint64 y = number(4, 9);
    const qint64 mo = expect('-') ? number(2, 2) : -1;
    const qint64 d = expect('-') ? number(2, 2) : -1;
    if (y < 0 || mo < 0 || d < 0)
        return std::numeric_limits<double>::quiet_NaN();
    double secs = 0;
    if (p + 1 < e && *p == ' ' && isDigit(p[1])) {
        ++p;
        const qint64 h = number(2, 2);
        const qint64 mi = expect(':') ? number(2, 2) : -1;
        const char* sec = expect(':') ? p : e;
        while (p < e && (isDigit(*p) || *p == '.'))
            ++p;
        double x = 0;
        const auto [end, ec] = std::from_chars(sec, p, x);
        if (h < 0 || mi < 0 || sec == e || ec != std::errc() || end != p)
            return std::numeric_limits<double>::quiet_NaN();
        secs = double(h * 3600 + mi * 60) + x;
    }
    if (p < e && (*p == '+' || *p == '-'))
        for (++p; p < e && (isDigit(*p) || *p == ':');)
            ++p;
    bool bc = false;
    if (e - p == 3 && std::memcmp(p, " BC", 3) == 0) {
        bc = true;
        p = e;
    }
    // Qt counts years as historians do: 1 BC is year -1.
    const QDate date(int(bc ? -y : y), int(mo), int(d));
    if (p != e || !date.isValid())
        return std::numeric_limits<double>::quiet_NaN();
    return double(date.toJulianDay() - kEpochJulian) + secs / 86400.0;
}

QByteArray textOfDay(double v, bool dateOnly)
{
    const double whole = std::floor(v);
    qint64 secs = dateOnly ? 0 : qint64(std::llround((v - whole) * 86400.0));
    qint64 day = qint64(whole);
    if (secs >= 86400) {
        ++day;
        secs -= 86400;
    }
    const QDate d = QDate::fromJulianDay(day + kEpochJulian);
    return QStringLiteral("%1 %2:%3:%4")
        .arg(d.toString(QStringLiteral("yyyy-MM-dd")))
        .arg(secs / 3600, 2, 10, QLatin1Char('0'))
        .arg((secs / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(secs % 60, 2, 10, QLatin1Char('0'))
        .toLatin1();
}

}  // namespace db::postgresql
