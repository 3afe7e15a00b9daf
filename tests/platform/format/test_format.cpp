// Number and date formatting: tables of cases per behaviour, Brazilian
// settings unless a case says otherwise.

#include "platform/format/Format.h"

#include <QDateTime>
#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <string>
#include <vector>

// Readable failure messages.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace fmt;

namespace {

const FormatSettings br;  // defaults: ',' '.' "dd/mm/yyyy"

struct NumCase {
    const char* format;
    double value;
    const char* expected;
};

// EXPECT, not ASSERT: a wrong case does not hide the ones after it, and the message names its
// format and value.
void checkFormats(const std::vector<NumCase>& cases, const FormatSettings& s = br)
{
    for (const auto& c : cases)
        EXPECT_EQ(formatFloat(QString::fromUtf8(c.format), c.value, s), QString::fromUtf8(c.expected))
            << "format \"" << c.format << "\" value " << c.value;
}

// The parts are joined by composeDateTime and not by a plain sum, because on days before
// 1899-12-30 the time is subtracted.
DateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return composeDateTime(encodeDate(y, mo, d), encodeTime(h, mi, s, ms));
}

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

// ---------------------------------------------------------------- numbers

TEST(FormatFloat, FormatsOfTheModule)
{
    // In a format ',' and '.' mean grouping and decimals, and the settings choose the characters
    // written. Commas before the decimals switch on groups of three wherever they stand:
    // "##,###,##0.00" turns 12345678.9 into 12.345.678,90. Digits beyond the placeholders are
    // kept, so "000" shows 1234 whole. A negative section replaces the automatic minus, hence
    // (1.234,50).
    checkFormats({
        {"0", 0, "0"},
        {"0", 5, "5"},
        {"0", -5, "-5"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0", 1234567, "1234567"},
        {"000", 5, "005"},
        {"000", 1234, "1234"},
        {"000", -7, "-007"},
        {"000", 0, "000"},
        {"##0.00", 0, "0,00"},
        {"##0.00", 1234.5, "1234,50"},
        {"##0.00", -3.14159, "-3,14"},
        {"###,##0.00", 1234567.891, "1.234.567,89"},
        {"###,##0.00", 100, "100,00"},
        {"###,##0.00", -1234.5, "-1.234,50"},
        {"###,##0.00", 0, "0,00"},
        {"##,###,##0.00", 12345678.9, "12.345.678,90"},
        {"##,###,##0.00", 1234567890123.45, "1.234.567.890.123,45"},
        {"###,###,##0.0", 1234.56, "1.234,6"},
        {"###,###,##0.0", 0.05, "0,1"},
        {"###,###,##0.00", 987654321.5, "987.654.321,50"},
        {"###,###,##0.00", -12.3, "-12,30"},
        {"#,0;-#,0", 1234, "1.234"},
        {"#,0;-#,0", -1234, "-1.234"},
        {"#,0;-#,0", 0, "0"},
        {"#,0;-#,0", 1234567.5, "1.234.568"},
        {"#,0;-#,0", 999, "999"},
        {"#,0.00;-#,0.00", -1234.567, "-1.234,57"},
        {"#,0.00;-#,0.00", 1000000, "1.000.000,00"},
        {"#,0.00;(#,0.00)", 1234.5, "1.234,50"},
        {"#,0.00;(#,0.00)", -1234.5, "(1.234,50)"},
        {"#,0.00;(#,0.00)", 0, "0,00"},
        // '%' is a literal: no scaling by 100.
        {"0 %", 12, "12 %"},
        {"0 %", 12.5, "13 %"},
        {"0 %", 0.18, "0 %"},
        {"0 %", -7, "-7 %"},
    });
}

// 1.005 is stored as about 1.00499999999999989, so rounding the binary value would give 1,00;
// rounding its short decimal form gives 1,01. 1.0049 must still give 1,00, which rules out
// rounding in two steps. 0.125 is an exact half, and 0,13 shows that it goes away from zero and
// not to the even digit. 999.995 carries into a new digit, so grouping has to follow rounding.
TEST(FormatFloat, RoundsHalfAwayFromZeroOnTheDecimalForm)
{
    // Doubles such as 1.005 sit just below the half; the typed value decides.
    checkFormats({
        {"##0.00", 1.005, "1,01"},
        {"##0.00", 2.675, "2,68"},
        {"##0.00", 0.125, "0,13"},
        {"##0.00", -0.125, "-0,13"},
        {"##0.00", 1.0049, "1,00"},
        {"##0.00", -1.005, "-1,01"},
        {"###,##0.00", 999.995, "1.000,00"},
        {"###,###,##0.00", 987654321.005, "987.654.321,01"},
        {"###,###,##0.0", 99999.95, "100.000,0"},
        {"0", 0.5, "1"},
        {"0", 0.49999, "0"},
        {"0", 9.5, "10"},
        {"#,0", 999999.5, "1.000.000"},
    });
}

// The rounded value chooses the section. -0.004 at two decimals is 0, so it takes the zero section
// or, without one, the first section and no minus; -0.005 rounds to -0.01 and stays negative. With
// "0.00;-0" the value -0.3 rounds to 0 at the negative section's no decimals and is then shown as
// zero by the first one, 0,00 and not 0,30.
TEST(FormatFloat, ValuesThatRoundToZero)
{
    // No minus on a zero; a zero section wins for anything that shows as zero.
    checkFormats({
        {"##0.00", -0.004, "0,00"},
        {"##0.00", -0.005, "-0,01"},
        {"#,0;-#,0", -0.4, "0"},
        {"#,0.00;-#,0.00", -0.001, "0,00"},
        {"#,0.00;(#,0.00)", -0.004, "0,00"},
        {"###,###,##0.0", -0.04, "0,0"},
        {"0", -0.0, "0"},
        {"#,0.00;(#,0.00);'zero'", 0, "zero"},
        {"#,0.00;(#,0.00);'zero'", -0.004, "zero"},
        {"#,0.00;(#,0.00);'zero'", 0.004, "zero"},
        {"#,0.00;(#,0.00);'zero'", 5, "5,00"},
        {"#,0.00;(#,0.00);'zero'", -5, "(5,00)"},
        // The negative section's own decimals decide whether it is zero.
        {"0.00;-0", -0.3, "0,00"},
        {"0.00;-0", -0.6, "-1"},
    });
}

// With one section, or an empty negative one, a negative value uses the first section with a minus
// in front, even if that holds only literals, so 'none' gives -none. A negative section of its own
// gets no automatic minus: "[0]" shows -3 as [3].
TEST(FormatFloat, Sections)
{
    checkFormats({
        {"0.00;;'nil'", -5, "-5,00"},   // empty negative section: positive with '-'
        {"0.00;;'nil'", 0, "nil"},
        {"0.00;-0.00;", 0, "0,00"},     // empty zero section: positive
        {"0;[0];z;ignored", -3, "[3]"},  // a fourth section is ignored
        {"0;[0];z;ignored", 0, "z"},
        {"0';'0;x", 12, "1;2"},         // quoted ';' does not split
        {"'none'", 5, "none"},           // no placeholders: literals only
        {"'none'", -5, "-none"},
        {"0;'neg'", -5, "neg"},
    });
}

// Digits fill the placeholders from the right and a surplus goes before the first one, so literals
// keep their place: "00-00" shows 123456 as 1234-56. '#' drops a zero that '0' would show, so
// "#.##" gives ,5 for 0.5, a bare 1 for 1 and nothing for 0. Padding is grouped too: "0,000" makes
// 5 into 0.005. Eighteen decimals of 0.1 end in zeros, not in the binary remainder of the double.
TEST(FormatFloat, PlaceholdersLiteralsAndQuotes)
{
    checkFormats({
        {"'R$ '#,0.00", 1234.5, "R$ 1.234,50"},
        {"'R$ '#,0.00", -1234.5, "-R$ 1.234,50"},
        {"\"#\"0", 5, "#5"},
        {"\"it's \"0", 5, "it's 5"},
        {"00-00", 1234, "12-34"},
        {"00-00", 123456, "1234-56"},
        {"00-00", 5, "00-05"},
        {"#.##", 0.5, ",5"},
        {"#.##", 1, "1"},
        {"#", 0, ""},
        {"#.##", 0, ""},
        {"0.0#", 1.5, "1,5"},
        {"0.0#", 1.25, "1,25"},
        {"0.0#", 1.256, "1,26"},
        {"0.0#", 1, "1,0"},
        {".00", 12.5, "12,50"},
        {"#,##0", 1e15, "1.000.000.000.000.000"},
        {"#,##0", 1e17, "100.000.000.000.000.000"},
        {"0,000", 5, "0.005"},
        {"#,0 'kg'", 1500.4, "1.500 kg"},
        {"0 'unterminated", 3, "3 unterminated"},
        {"0.000000000000000000", 0.1, "0,100000000000000000"},
    });
}

// An empty format means the general form of floatToStr. The format is also dropped, sections
// included, at 1e18, while 1e17 in the test above still follows it; so -1.5e20 gets a minus and
// not parentheses.
TEST(FormatFloat, EmptyFormatHugeAndNonFiniteValues)
{
    checkFormats({
        {"", 12.5, "12,5"},
        {"", -15, "-15"},
        {"#,0.00", 1e18, "1E18"},
        {"#,0;(#,0)", -1.5e20, "-1,5E20"},
        {"#,0.00", kNaN, "NAN"},
        {"#,0.00", kInf, "INF"},
        {"#,0.00", -kInf, "-INF"},
        {"0.00", 1e-300, "0,00"},
    });
}

// The format text keeps its own ',' and '.' whatever the settings are; only the characters written
// swap.
TEST(FormatFloat, OtherSeparators)
{
    FormatSettings us;
    us.decimalSeparator = QLatin1Char('.');
    us.thousandSeparator = QLatin1Char(',');
    checkFormats({
        {"#,0.00;(#,0.00)", -1234567.5, "(1,234,567.50)"},
        {"0.0", 2.25, "2.3"},
        {"", 0.5, "0.5"},
    },
                 us);
}

// The 5000 '#' have no digit to show and write nothing, so the result is 12, the separator and
// 5000 decimals.
TEST(FormatFloat, ManyPlaceholdersStayLinear)
{
    const QString format = QString(5000, u'#') + u'0' + u'.' + QString(5000, u'0');
    const QString out = formatFloat(format, 12.5, br);
    EXPECT_EQ(out.size(), 2 + 1 + 5000);
    EXPECT_TRUE(out.startsWith(QStringLiteral("12,5000")));
}

// At most fifteen significant digits are written, without trailing zeros, so 0.1 + 0.2 shows as
// 0,3 and 9999999999999999 rounds up to 1E16. Plain notation holds up to fifteen integer digits:
// 999999999999999 is written out, 1e15 is not. On the small side 0.00001 is still plain and
// 0.000001 becomes 1E-6.
TEST(FloatToStr, GeneralForm)
{
    const struct {
        double value;
        const char* expected;
    } cases[] = {
        {12.5, "12,5"},
        {15, "15"},
        {0, "0"},
        {-0.0, "0"},
        {-2.75, "-2,75"},
        {0.1, "0,1"},
        {0.1 + 0.2, "0,3"},
        {1.0 / 3, "0,333333333333333"},
        {2.0 / 3, "0,666666666666667"},
        {1234567.125, "1234567,125"},
        {123456789012345, "123456789012345"},
        {999999999999999, "999999999999999"},
        {9999999999999999.0, "1E16"},
        {1e15, "1E15"},
        {1.5e20, "1,5E20"},
        {-1.5e20, "-1,5E20"},
        {12345678901234567890.0, "1,23456789012346E19"},
        {0.00001, "0,00001"},
        {0.000012345, "0,000012345"},
        {0.000001, "1E-6"},
        {1.23e-7, "1,23E-7"},
        {5e-324, "4,94065645841247E-324"},
        {std::numeric_limits<double>::max(), "1,79769313486232E308"},
        {kNaN, "NAN"},
        {kInf, "INF"},
        {-kInf, "-INF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(floatToStr(c.value, br), QString::fromUtf8(c.expected)) << c.value;
}

TEST(FormatFixed, DecimalsAndGrouping)
{
    EXPECT_EQ(formatFixed(1234.5, 2, true, br), QStringLiteral("1.234,50"));
    EXPECT_EQ(formatFixed(1234.5, 2, false, br), QStringLiteral("1234,50"));
    EXPECT_EQ(formatFixed(1234.5, 0, false, br), QStringLiteral("1235"));
    // A minus stays only if something other than zero is left after rounding: -0.5 becomes -1,
    // while -0.001 at two decimals becomes 0,00.
    EXPECT_EQ(formatFixed(-0.5, 0, true, br), QStringLiteral("-1"));
    EXPECT_EQ(formatFixed(-0.001, 2, true, br), QStringLiteral("0,00"));
    // The number of decimals is capped at 18, so asking for 40 gives eighteen zeros.
    EXPECT_EQ(formatFixed(1, 40, false, br), QStringLiteral("1,") + QString(18, u'0'));
}

TEST(RoundTo, HalfAwayFromZero)
{
    // Negative decimals round to the left of the separator: 1234.5 to -1 gives 1230, and the half
    // 1250 to -2 gives 1300. The comparison is exact, so each result has to be the very double
    // that the expected literal gives, not merely one close to it.
    const struct {
        double value;
        int decimals;
        double expected;
    } cases[] = {
        {1.005, 2, 1.01}, {2.675, 2, 2.68}, {-2.5, 0, -3}, {2.5, 0, 3}, {0.125, 2, 0.13},
        {-0.125, 2, -0.13}, {1.0049, 2, 1.0}, {1234.5, -1, 1230}, {1250, -2, 1300},
        {1e-20, 2, 0}, {123.456, 10, 123.456}, {99.995, 2, 100}, {1e300, 2, 1e300},
    };
    for (const auto& c : cases)
        EXPECT_EQ(roundTo(c.value, c.decimals), c.expected) << c.value << " to " << c.decimals;
    EXPECT_TRUE(std::isnan(roundTo(kNaN, 2)));
    EXPECT_EQ(roundTo(kInf, 2), kInf);
}

TEST(StrToFloat, AcceptsTheSettingsDecimalSeparatorOnly)
{
    const struct {
        const char* text;
        double expected;
    } good[] = {
        {"12,5", 12.5}, {" -3,25 ", -3.25}, {"+2", 2}, {"1E3", 1000}, {"1,5e-3", 0.0015},
        {",5", 0.5}, {"5,", 5}, {"0", 0}, {"007", 7}, {"1e+2", 100},
    };
    for (const auto& c : good) {
        double v = -1;
        EXPECT_TRUE(tryStrToFloat(QString::fromUtf8(c.text), v, br)) << c.text;
        EXPECT_EQ(v, c.expected) << c.text;
        EXPECT_EQ(strToFloat(QString::fromUtf8(c.text), br), c.expected) << c.text;
    }
    // The thousand separator is refused too, so 1.234,5 does not read back although formatFloat
    // can write such text. A sign or separator with no digit, an exponent with no digits and a
    // value too large for a double (1e999) are errors, not zero or infinity.
    const char* bad[] = {"12.5", "1.234,5", "abc", "", " ", "-", ",", "1e", "1e+", "1,2,3",
                         "inf", "nan", "1e999", "--1", "+-1", "1 2", "12,5x", "\xef\xbc\x91"};
    for (const char* t : bad) {
        // A start value that must survive: a failed parse leaves the output argument as it was.
        double v = 42;
        EXPECT_FALSE(tryStrToFloat(QString::fromUtf8(t), v, br)) << t;
        EXPECT_EQ(v, 42) << "output touched for " << t;
        EXPECT_THROW(strToFloat(QString::fromUtf8(t), br), ConvertError) << t;
    }
    try {
        strToFloat(QStringLiteral("abc"), br);
        FAIL() << "no error";
    } catch (const ConvertError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'abc' não é um valor numérico válido"));
    }
    FormatSettings us;
    us.decimalSeparator = QLatin1Char('.');
    EXPECT_EQ(strToFloat(QStringLiteral("12.5"), us), 12.5);
    EXPECT_THROW(strToFloat(QStringLiteral("12,5"), us), ConvertError);
}

TEST(StrToInt, DigitsWithOptionalSign)
{
    // Both ends of the 64-bit range are accepted. The lowest has no positive counterpart, so
    // reading its digits as a positive long long and then negating would overflow.
    const struct {
        const char* text;
        long long expected;
    } good[] = {{"42", 42}, {" -7 ", -7}, {"+8", 8}, {"0", 0},
                {"9223372036854775807", 9223372036854775807LL},
                {"-9223372036854775808", std::numeric_limits<long long>::min()}};
    for (const auto& c : good) {
        long long v = -1;
        EXPECT_TRUE(tryStrToInt(QString::fromUtf8(c.text), v)) << c.text;
        EXPECT_EQ(v, c.expected) << c.text;
    }
    const char* bad[] = {"", "-", "+", "+-5", "-+5", "1.0", "1,0", "9223372036854775808", "12a", "0x10", "1 2"};
    for (const char* t : bad) {
        long long v = 42;
        EXPECT_FALSE(tryStrToInt(QString::fromUtf8(t), v)) << t;
        EXPECT_EQ(v, 42) << t;
    }
    EXPECT_EQ(strToInt(QStringLiteral("-15")), -15);
    try {
        strToInt(QStringLiteral("12a"));
        FAIL() << "no error";
    } catch (const ConvertError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'12a' não é um número inteiro válido"));
    }
    EXPECT_EQ(intToStr(-1234567890123LL), QStringLiteral("-1234567890123"));
}

// ---------------------------------------------------------------- dates

TEST(DateEncoding, KnownDays)
{
    // Day 0 is 1899-12-30. 1900-02-28 is 60 and 1900-03-01 is 61, as 1900 has no 29 February.
    // -693593 and 2958465 are the two ends of the calendar that the later tests rely on.
    const struct {
        int y, m, d;
        double serial;
    } cases[] = {
        {1899, 12, 30, 0}, {1899, 12, 31, 1}, {1899, 12, 29, -1}, {1900, 1, 1, 2},
        {1900, 2, 28, 60}, {1900, 3, 1, 61}, {1970, 1, 1, 25569}, {2000, 1, 1, 36526},
        {2000, 2, 29, 36585}, {2000, 3, 1, 36586}, {2026, 1, 1, 46023}, {2024, 2, 29, 45351},
        {9999, 12, 31, 2958465}, {1, 1, 1, -693593}, {1600, 2, 29, -109512},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encodeDate(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
        int y = 0, m = 0, d = 0;
        decodeDate(c.serial, y, m, d);
        EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d) << c.serial;
    }
}

TEST(DateEncoding, EveryDayRoundTripsAndFollowsTheCalendar)
{
    // Each serial decodes to the day after the previous one and encodes back.
    int py = 1, pm = 1, pd = 1;
    decodeDate(-693593, py, pm, pd);
    ASSERT_EQ(py * 10000 + pm * 100 + pd, 10101);
    // Visits 3652058 days, the rest of the years 1 to 9999. ASSERT stops at the first wrong day,
    // where EXPECT could print millions of failures.
    for (long long day = -693592; day <= 2958465; ++day) {
        int y, m, d;
        decodeDate(static_cast<double>(day), y, m, d);
        // A step is right if the day grows by one within the month, or becomes 1 in the next month
        // after the last day of the previous one. This is worked out from isLeapYear and the month
        // lengths, so it does not lean on encodeDate.
        const bool nextInMonth = y == py && m == pm && d == pd + 1;
        const bool nextMonth = d == 1 && ((y == py && m == pm + 1) || (y == py + 1 && m == 1 && pm == 12));
        const int lastDay = pm == 2 ? (isLeapYear(py) ? 29 : 28) : (pm == 4 || pm == 6 || pm == 9 || pm == 11) ? 30 : 31;
        ASSERT_TRUE(nextInMonth || (nextMonth && pd == lastDay)) << day << ": " << y << "-" << m << "-" << d;
        ASSERT_EQ(encodeDate(y, m, d), static_cast<double>(day));
        py = y, pm = m, pd = d;
    }
    EXPECT_EQ(py * 10000 + pm * 100 + pd, 99991231);
}

TEST(DateEncoding, InvalidDatesAndTimes)
{
    // 1900 and 2100 divide by 100 but not by 400, so they have no 29 February; years run from 1 to
    // 9999.
    const int bad[][3] = {{2026, 2, 29}, {1900, 2, 29}, {2100, 2, 29}, {2026, 13, 1}, {2026, 0, 1},
                          {0, 1, 1}, {10000, 1, 1}, {2026, 4, 31}, {2026, 1, 0}, {2026, 1, 32}};
    for (const auto& b : bad) {
        DateTime v = 7;
        EXPECT_FALSE(tryEncodeDate(b[0], b[1], b[2], v)) << b[0] << "-" << b[1] << "-" << b[2];
        EXPECT_EQ(v, 7);
        EXPECT_THROW(encodeDate(b[0], b[1], b[2]), ConvertError);
    }
    EXPECT_TRUE(isLeapYear(2000));
    EXPECT_FALSE(isLeapYear(1900));
    EXPECT_TRUE(isLeapYear(2024));
    // Hour 24 and second 60 are refused, so neither a 24:00 midnight nor a leap second can be
    // encoded.
    EXPECT_THROW(encodeTime(24, 0, 0), ConvertError);
    EXPECT_THROW(encodeTime(0, 60, 0), ConvertError);
    EXPECT_THROW(encodeTime(0, 0, 60), ConvertError);
    EXPECT_THROW(encodeTime(0, 0, 0, 1000), ConvertError);
    EXPECT_THROW(encodeTime(-1, 0, 0), ConvertError);
}

TEST(DateEncoding, TimeOfDayAndNegativeValues)
{
    // The whole part is cut toward zero and the time is the size of the fraction: -1.25 is day -1
    // at 06:00, not day -2 at 18:00 as rounding down would have it. So -0.5 is the same moment as
    // 0.5. 0.99999999999 is under a microsecond short of midnight; its time rounds to 00:00, and
    // the date has to move on with it.
    const struct {
        double value;
        int y, m, d, h, mi, s, ms;
    } cases[] = {
        {0.25, 1899, 12, 30, 6, 0, 0, 0},
        {-1.25, 1899, 12, 29, 6, 0, 0, 0},   // fraction is the time, whatever the sign
        {-0.5, 1899, 12, 30, 12, 0, 0, 0},
        {-2.75, 1899, 12, 28, 18, 0, 0, 0},
        {36526.75, 2000, 1, 1, 18, 0, 0, 0},
        {0.99999999999, 1899, 12, 31, 0, 0, 0, 0},  // rounds to the next midnight
        {2958465.5, 9999, 12, 31, 12, 0, 0, 0},
    };
    for (const auto& c : cases) {
        int y, m, d, h, mi, s, ms;
        decodeDate(c.value, y, m, d);
        decodeTime(c.value, h, mi, s, ms);
        EXPECT_EQ(QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d.%03d", y, m, d, h, mi, s, ms),
                  QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d.%03d", c.y, c.m, c.d, c.h, c.mi, c.s, c.ms))
            << c.value;
    }
    // For a negative day the time is subtracted: -1 and 0.25 make -1.25, the inverse of the split
    // above.
    EXPECT_EQ(composeDateTime(encodeDate(1899, 12, 29), encodeTime(6, 0, 0)), -1.25);
    EXPECT_EQ(composeDateTime(encodeDate(2000, 1, 1), encodeTime(18, 0, 0)), 36526.75);
    EXPECT_EQ(dateOf(-1.25), -1);
    EXPECT_EQ(timeOf(-1.25), 0.25);
    EXPECT_EQ(dateOf(36526.75), 36526);
    EXPECT_EQ(timeOf(36526.75), 0.75);

    // Every millisecond value of a day survives encode/decode.
    const DateTime day = encodeDate(2024, 2, 29);
    // The step of 997 ms takes 86660 samples of the day; having no factor in common with 1000, it
    // passes through every millisecond part from 0 to 999.
    for (int ms = 0; ms < 86400000; ms += 997) {
        const int h = ms / 3600000, mi = ms / 60000 % 60, s = ms / 1000 % 60, z = ms % 1000;
        int h2, mi2, s2, z2;
        decodeTime(composeDateTime(day, encodeTime(h, mi, s, z)), h2, mi2, s2, z2);
        ASSERT_EQ((((h2 * 60 + mi2) * 60) + s2) * 1000 + z2, ms);
    }
    // Rounding this last millisecond up would give day 2958466, which is outside the calendar and
    // throws.
    const DateTime last = at(9999, 12, 31, 23, 59, 59, 999);
    EXPECT_EQ(yearOf(last), 9999);
    EXPECT_EQ(monthOf(last), 12);
    EXPECT_EQ(dayOf(last), 31);
}

TEST(DateEncoding, ValuesOutsideTheCalendarThrow)
{
    // 2958466 and -693594 are one day past each end. NaN, infinities and huge values have to be
    // refused before a conversion to an integer, which is undefined for them in C++. decodeTime
    // refuses them as well, although it returns no date.
    const double bad[] = {kNaN, kInf, -kInf, 2958466, -693594, 1e300, -1e300, 3e6 + 1};
    for (double v : bad) {
        int a, b, c, d;
        EXPECT_THROW(decodeDate(v, a, b, c), ConvertError) << v;
        EXPECT_THROW(decodeTime(v, a, b, c, d), ConvertError) << v;
        EXPECT_THROW(formatDateTime(QStringLiteral("dd/mm/yyyy"), v, br), ConvertError) << v;
    }
}

TEST(FormatDateTime, Tokens)
{
    const DateTime v = at(2026, 3, 7, 14, 5, 9, 45);  // a Saturday
    // mm means minutes when the token before it was an hour, otherwise the month: "mm/yyyy hh:mm"
    // gives 03 first and 05 last. Token letters work in either case. Quoted text is copied, and an
    // open quote runs to the end. ddddd takes the short date format, and c adds the time to it.
    const struct {
        const char* format;
        const char* expected;
    } cases[] = {
        {"dd/mm/yyyy", "07/03/2026"},
        {"d/m/yy", "7/3/26"},
        {"dd/mm", "07/03"},
        {"yyyy", "2026"},
        {"hh:nn:ss", "14:05:09"},
        {"h:n:s", "14:5:9"},
        {"hh:mm", "14:05"},        // minutes after hours
        {"h:m:ss", "14:5:09"},
        {"hh dd/mm", "14 07/03"},  // a day token in between: month again
        {"mm/yyyy hh:mm", "03/2026 14:05"},
        {"dd/mm/yyyy hh:nn:ss.zzz", "07/03/2026 14:05:09.045"},
        {"z", "45"},
        {"DD/MM/YYYY HH:NN", "07/03/2026 14:05"},
        {"'Dia' dd", "Dia 07"},
        {"\"hh\" hh", "hh 14"},
        {"'unterminated dd", "unterminated dd"},
        {"ddd dddd", "s\u00e1b s\u00e1bado"},
        {"mmm mmmm", "mar mar\u00e7o"},
        {"ddddd", "07/03/2026"},
        {"c", "07/03/2026 14:05:09"},
        {"t", "14:05"},
        {"tt", "14:05:09"},
        {"dd-mm-yyyy", "07-03-2026"},
        {"dd.mm.yyyy", "07.03.2026"},
        {"yyyymmdd", "20260307"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatDateTime(QString::fromUtf8(c.format), v, br), QString::fromUtf8(c.expected)) << c.format;
}

TEST(FormatDateTime, DaysAndYearsAtTheEdges)
{
    // c leaves the time out only when it is zero: one millisecond past midnight already adds
    // 00:00:00, though the seconds shown are the same.
    const struct {
        DateTime value;
        const char* format;
        const char* expected;
    } cases[] = {
        {0, "dd/mm/yyyy hh:nn", "30/12/1899 00:00"},
        {-1.25, "dd/mm/yyyy hh:nn", "29/12/1899 06:00"},
        {encodeDate(2000, 2, 29), "dd/mm/yyyy dddd", "29/02/2000 ter\u00e7a-feira"},
        {encodeDate(9999, 12, 31), "dd/mm/yyyy yy", "31/12/9999 99"},
        {encodeDate(1, 1, 1), "dd/mm/yyyy yy ddd", "01/01/0001 01 seg"},
        {encodeDate(2005, 6, 1), "yy", "05"},
        {encodeDate(2026, 1, 1), "c", "01/01/2026"},  // no time part: date only
        {at(2026, 1, 1, 0, 0, 0, 1), "c", "01/01/2026 00:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatDateTime(QString::fromUtf8(c.format), c.value, br), QString::fromUtf8(c.expected))
            << c.value << " " << c.format;
}

TEST(FormatDateTime, ShortDateFormatDrivesDateTexts)
{
    const DateTime v = at(2026, 3, 7, 8, 30);
    EXPECT_EQ(dateToStr(v, br), QStringLiteral("07/03/2026"));
    EXPECT_EQ(dateTimeToStr(v, br), QStringLiteral("07/03/2026 08:30:00"));
    FormatSettings iso;
    iso.shortDateFormat = QStringLiteral("yyyy-mm-dd");
    EXPECT_EQ(dateToStr(v, iso), QStringLiteral("2026-03-07"));
    EXPECT_EQ(formatDateTime(QStringLiteral("ddddd"), v, iso), QStringLiteral("2026-03-07"));
    // A short date format that names itself expands one level only: 400
    // self-references give 400 copies of the format, not 400 x 400 of them.
    FormatSettings loop;
    QString self;
    for (int i = 0; i < 400; ++i)
        self += QStringLiteral("ddddd ");
    loop.shortDateFormat = self;
    // Each of the 400 outer tokens becomes the format once more, in which the inner tokens write
    // nothing and leave 400 spaces; with the outer space that is 401 each, 160400 in all.
    EXPECT_EQ(dateToStr(v, loop), QString(400 * 401, u' '));
    loop.shortDateFormat = QStringLiteral("dd c");
    // c is the short date, a space and the time. After the outer 07 comes the inner 07 with a c
    // whose date is empty, which leaves two spaces before 08:30:00, and then the outer time.
    EXPECT_EQ(dateToStr(v, loop), QStringLiteral("07 07  08:30:00 08:30:00"));
}

TEST(StrToDate, ParsesTheShortDateFormat)
{
    // Two-digit years up to 49 fall in 20xx and from 50 on in 19xx. Day and month may have one
    // digit although the format says dd and mm, and spaces around the text are ignored.
    const struct {
        const char* text;
        int y, m, d;
    } good[] = {
        {"07/03/2026", 2026, 3, 7}, {"7/3/2026", 2026, 3, 7}, {"7/03/26", 2026, 3, 7},
        {"31/12/99", 1999, 12, 31}, {"1/1/49", 2049, 1, 1},   {"1/1/50", 1950, 1, 1},
        {"1/1/00", 2000, 1, 1},     {"29/02/2000", 2000, 2, 29}, {" 01/01/0001 ", 1, 1, 1},
        {"31/12/9999", 9999, 12, 31}, {"30/12/1899", 1899, 12, 30},
    };
    for (const auto& c : good) {
        DateTime v = -1;
        ASSERT_TRUE(tryStrToDate(QString::fromUtf8(c.text), v, br)) << c.text;
        EXPECT_EQ(v, encodeDate(c.y, c.m, c.d)) << c.text;
        EXPECT_EQ(strToDate(QString::fromUtf8(c.text), br), v) << c.text;
    }
}

TEST(StrToDate, RejectsInvalidDatesWithAClearMessage)
{
    // A year has two or four digits and a day at most two, so 1/1/202 and 001/1/2026 fail. The
    // whole text has to be used up, which refuses an added time or a fourth part.
    const char* bad[] = {"31/02/2026", "1/13/2026", "abc",         "",           "29/02/2026",
                         "29/02/1900", "00/01/2026", "1/1/202",    "1/1/20260",  "001/1/2026",
                         "1/1",        "1/1/2026/1", "1-1-2026",   "01/01/2026 10:00", "1/1/-26",
                         "+1/1/2026",  "\xef\xbc\x91/1/2026", "1//2026", "//", "0/0/0000"};
    for (const char* t : bad) {
        const QString text = QString::fromUtf8(t);
        DateTime v = 7;
        EXPECT_FALSE(tryStrToDate(text, v, br)) << t;
        EXPECT_EQ(v, 7) << t;
        try {
            strToDate(text, br);
            ADD_FAILURE() << "accepted " << t;
        } catch (const ConvertError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("'%1' não é uma data válida").arg(text));
        }
    }
    try {
        strToDate(QStringLiteral("31/02/2026"), br);
    } catch (const ConvertError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'31/02/2026' não é uma data válida"));
    }
}

TEST(StrToDate, FollowsTheOrderAndSeparatorOfTheFormat)
{
    FormatSettings us;
    us.shortDateFormat = QStringLiteral("mm/dd/yyyy");
    EXPECT_EQ(strToDate(QStringLiteral("12/31/2026"), us), encodeDate(2026, 12, 31));
    // Read as month 31 this is an error; the parser does not try the other order.
    EXPECT_THROW(strToDate(QStringLiteral("31/12/2026"), us), ConvertError);
    FormatSettings iso;
    iso.shortDateFormat = QStringLiteral("yyyy-mm-dd");
    EXPECT_EQ(strToDate(QStringLiteral("2026-03-07"), iso), encodeDate(2026, 3, 7));
    EXPECT_THROW(strToDate(QStringLiteral("2026/03/07"), iso), ConvertError);
    FormatSettings dots;
    dots.shortDateFormat = QStringLiteral("dd.mm.yy");
    EXPECT_EQ(strToDate(QStringLiteral("7.3.26"), dots), encodeDate(2026, 3, 7));
}

TEST(DateClock, TodayAndNowFollowTheLocalClock)
{
    // The clock is read on both sides of the calls, so now() has a lower and an upper bound
    // however slow the run is.
    const QDateTime before = QDateTime::currentDateTime();
    const DateTime n = now();
    const DateTime t = today();
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_EQ(t, dateOf(t));
    const auto encode = [](const QDateTime& q) {
        return at(q.date().year(), q.date().month(), q.date().day(), q.time().hour(), q.time().minute(),
                  q.time().second(), q.time().msec());
    };
    EXPECT_GE(n, encode(before));
    EXPECT_LE(n, encode(after));
    EXPECT_TRUE(dateOf(n) == t || dateOf(n) + 1 == t);  // midnight may pass in between
}

// ---------------------------------------------------------------- settings

TEST(Settings, CurrentSettingsDriveTheDefaultArguments)
{
    // The current settings are shared by later tests, so they are saved here and put back. The
    // checks are EXPECT, so a failed one does not return before that.
    const FormatSettings saved = currentSettings();
    EXPECT_EQ(currentSettings().decimalSeparator, QLatin1Char(','));
    EXPECT_EQ(currentSettings().shortDateFormat, QStringLiteral("dd/mm/yyyy"));
    FormatSettings us;
    us.decimalSeparator = QLatin1Char('.');
    us.thousandSeparator = QLatin1Char(',');
    setCurrentSettings(us);
    // Changes one field only: the separators set just before must stay, as the next two results
    // show.
    setShortDateFormat(QStringLiteral("mm/dd/yyyy"));
    EXPECT_EQ(formatFloat(QStringLiteral("#,0.00"), 1234.5), QStringLiteral("1,234.50"));
    EXPECT_EQ(floatToStr(0.5), QStringLiteral("0.5"));
    EXPECT_EQ(strToFloat(QStringLiteral("0.5")), 0.5);
    EXPECT_EQ(dateToStr(encodeDate(2026, 12, 31)), QStringLiteral("12/31/2026"));
    EXPECT_EQ(strToDate(QStringLiteral("12/31/2026")), encodeDate(2026, 12, 31));
    setCurrentSettings(saved);
    EXPECT_EQ(formatFloat(QStringLiteral("#,0.00"), 1234.5), QStringLiteral("1.234,50"));
}

namespace {
// A C++ locale that writes numbers the German way.
struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // A char of value 3, not the digit '3', which asks for groups of three.
    std::string do_grouping() const override { return "\3"; }
};
}  // namespace

TEST(Settings, ProcessLocaleChangesNothing)
{
    const auto sample = [] {
        FormatSettings us;
        us.decimalSeparator = QLatin1Char('.');
        us.thousandSeparator = QLatin1Char(',');
        return QStringList{
            formatFloat(QStringLiteral("#,0.00;(#,0.00)"), -1234567.125, us),
            floatToStr(1.5e20, us),
            floatToStr(0.1, us),
            QString::number(strToFloat(QStringLiteral("1.5"), us)),
            formatDateTime(QStringLiteral("dddd dd/mmm/yyyy hh:nn"), 46088.5, us),
            QString::number(roundTo(2.675, 2), 'g', 17),
        };
    };
    // 46088.5 is noon of 2026-03-07. Seventeen digits are enough to tell any double from its
    // neighbours, so the last text shows exactly which one roundTo returned.
    const QStringList expected{QStringLiteral("(1,234,567.13)"), QStringLiteral("1.5E20"), QStringLiteral("0.1"),
                               QStringLiteral("1.5"), QStringLiteral("s\u00e1bado 07/mar/2026 12:00"),
                               QStringLiteral("2.6800000000000002")};
    ASSERT_EQ(sample(), expected);

    // A locale built from a facet has no name, so this call leaves the C locale alone and that one
    // is set separately below. The locale object owns the facet and deletes it.
    const std::locale savedCpp = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    const QLocale savedQt;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Copied, because a later setlocale call may overwrite the text this pointer leads to.
    std::string savedC = std::setlocale(LC_ALL, nullptr);
    // Takes the first of these locales that is installed. With none of them the C locale stays as
    // it was, but the C++ and Qt defaults still write numbers the German way.
    for (const char* name : {"de_DE.UTF-8", "pt_BR.UTF-8", "de_DE", "pt_BR", "fr_FR.UTF-8"})
        if (std::setlocale(LC_ALL, name))
            break;
    EXPECT_EQ(sample(), expected) << "C locale in use: " << std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, savedC.c_str());
    QLocale::setDefault(savedQt);
    std::locale::global(savedCpp);
}
