#pragma once
// Number and date formatting with the platform's semantics, driven by explicit
// format settings (Brazilian by default). Nothing here reads the process locale.

#include <QChar>
#include <QString>

#include <array>
#include <stdexcept>

namespace fmt {

struct FormatSettings {
    QChar decimalSeparator = QLatin1Char(',');
    QChar thousandSeparator = QLatin1Char('.');
    QString shortDateFormat = QStringLiteral("dd/mm/yyyy");
    // Names for the "ddd"/"dddd" and "mmm"/"mmmm" date tokens (Sunday first).
    std::array<QString, 7> shortDayNames{
        QStringLiteral("dom"), QStringLiteral("seg"), QStringLiteral("ter"), QStringLiteral("qua"),
        QStringLiteral("qui"), QStringLiteral("sex"), QStringLiteral("s\u00e1b")};
    std::array<QString, 7> longDayNames{
        QStringLiteral("domingo"), QStringLiteral("segunda-feira"), QStringLiteral("ter\u00e7a-feira"),
        QStringLiteral("quarta-feira"), QStringLiteral("quinta-feira"), QStringLiteral("sexta-feira"),
        QStringLiteral("s\u00e1bado")};
    std::array<QString, 12> shortMonthNames{
        QStringLiteral("jan"), QStringLiteral("fev"), QStringLiteral("mar"), QStringLiteral("abr"),
        QStringLiteral("mai"), QStringLiteral("jun"), QStringLiteral("jul"), QStringLiteral("ago"),
        QStringLiteral("set"), QStringLiteral("out"), QStringLiteral("nov"), QStringLiteral("dez")};
    std::array<QString, 12> longMonthNames{
        QStringLiteral("janeiro"), QStringLiteral("fevereiro"), QStringLiteral("mar\u00e7o"),
        QStringLiteral("abril"), QStringLiteral("maio"), QStringLiteral("junho"), QStringLiteral("julho"),
        QStringLiteral("agosto"), QStringLiteral("setembro"), QStringLiteral("outubro"),
        QStringLiteral("novembro"), QStringLiteral("dezembro")};
};

// The module's current settings (Brazilian until changed). Not synchronised:
// change them on the GUI thread before other threads format.
const FormatSettings& currentSettings();
void setCurrentSettings(const FormatSettings& s);
void setShortDateFormat(const QString& f);

// Bad input to a conversion ("'abc' is not a valid date").
class ConvertError : public std::runtime_error {
public:
    explicit ConvertError(const QString& m) : std::runtime_error(m.toStdString()), message_(m) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// ---- numbers
// Format strings: digit placeholders 0 and #, ',' in the integer part turns
// grouping on, '.' marks the decimals, up to three ';' sections (positive;
// negative; zero), literals and quoted literals kept in place, rounding half
// away from zero to the shown decimals.
//  - A negative value without its own section gets a '-' before the whole text.
//  - A value that rounds to zero (either sign) takes the zero section when there
//    is one, else the positive section without a minus: -0.004 with
//    "#,0.00;(#,0.00)" gives "0,00".
//  - '%' is an ordinary literal: "0 %" of 12 gives "12 %" (no scaling by 100).
//  - A section without digit placeholders prints only its literals.
//  - An empty format gives floatToStr; NaN and infinities give "NAN", "INF",
//    "-INF"; magnitudes of 1E18 and above fall back to floatToStr as well.
//  - Digits come from the value's 15-significant-digit decimal form, so
//    1.005 with "0.00" is "1,01", as the user typed it.
QString formatFloat(const QString& format, double value, const FormatSettings& s = currentSettings());
// Shortest decimal form (general format): 12.5 -> "12,5", 15 -> "15".
// At most 15 significant digits; plain notation while the value has at most
// 15 integer digits and is at least 1E-5, else "1,5E20" / "1E-6".
QString floatToStr(double value, const FormatSettings& s = currentSettings());
// Fixed notation with exactly `decimals` places (0..18), optionally grouped:
// formatFixed(1234.5, 2, true) -> "1.234,50".
QString formatFixed(double value, int decimals, bool thousands, const FormatSettings& s = currentSettings());
QString intToStr(long long value);
// Text to number with the settings' decimal separator (thousand separators
// are not accepted); throws ConvertError naming the text.
double strToFloat(const QString& text, const FormatSettings& s = currentSettings());
bool tryStrToFloat(const QString& text, double& out, const FormatSettings& s = currentSettings());
long long strToInt(const QString& text);
bool tryStrToInt(const QString& text, long long& out);
// Rounds half away from zero to the given decimals.
double roundTo(double value, int decimals);

// ---- date-times: days since 1899-12-30, fraction = time of day
// Before 1899-12-30 the integer part is the (negative) day and the fraction,
// taken without its sign, is still the time of day: -1.25 is 29/12/1899 06:00.
// Valid days run from 01/01/0001 to 31/12/9999 (proleptic Gregorian); decoding
// or formatting a value outside them (or NaN) throws ConvertError.
using DateTime = double;

bool isLeapYear(int year);
// Joins a day and a time of day following the convention above.
DateTime composeDateTime(DateTime date, DateTime time);

DateTime encodeDate(int year, int month, int day);            // ConvertError when invalid
bool tryEncodeDate(int year, int month, int day, DateTime& out);
DateTime encodeTime(int hour, int minute, int second, int msec = 0);  // ConvertError when invalid
void decodeDate(DateTime v, int& year, int& month, int& day);
void decodeTime(DateTime v, int& hour, int& minute, int& second, int& msec);
int yearOf(DateTime v);
int monthOf(DateTime v);
int dayOf(DateTime v);
DateTime dateOf(DateTime v);   // the day, without time
DateTime timeOf(DateTime v);   // the fraction only
DateTime today();
DateTime now();

// Formats with "dd/mm/yyyy", "dd/mm", "yyyy", "hh:nn:ss", "d", "m", "yy" and
// combinations; "mm" right after "hh" means minutes; quoted text kept.
// Tokens (any case): d dd ddd dddd (day, names) ddddd (short date format),
// m mm mmm mmmm, yy yyyy, h hh, n nn, s ss, z zzz, c (short date plus
// hh:nn:ss when there is a time), t (hh:nn), tt (hh:nn:ss). Every other
// character, '/' and ':' included, is printed as written.
QString formatDateTime(const QString& format, DateTime v, const FormatSettings& s = currentSettings());
QString dateToStr(DateTime v, const FormatSettings& s = currentSettings());
QString dateTimeToStr(DateTime v, const FormatSettings& s = currentSettings());  // format "c"
// Parses a text in the short date format into a day; ConvertError
// ("'31/02/2026' is not a valid date") otherwise. Day and month take 1 or 2
// digits in the format's order, the year 2 or 4 (two digits: 00-49 -> 20xx,
// 50-99 -> 19xx); the separator is the format's first non-letter character;
// surrounding blanks are ignored.
DateTime strToDate(const QString& text, const FormatSettings& s = currentSettings());
bool tryStrToDate(const QString& text, DateTime& out, const FormatSettings& s = currentSettings());

}  // namespace fmt
