#pragma once
// Number and date formatting with the platform's semantics, driven by explicit
// format settings (Brazilian by default). Nothing here reads the process locale.

#include <QChar>
#include <QString>

#include <stdexcept>

namespace fmt {

struct FormatSettings {
    QChar decimalSeparator = QLatin1Char(',');
    QChar thousandSeparator = QLatin1Char('.');
    QString shortDateFormat = QStringLiteral("dd/mm/yyyy");
};

// The module's current settings (Brazilian until changed).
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
QString formatFloat(const QString& format, double value, const FormatSettings& s = currentSettings());
// Shortest decimal form (general format): 12.5 -> "12,5", 15 -> "15".
QString floatToStr(double value, const FormatSettings& s = currentSettings());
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
using DateTime = double;

DateTime encodeDate(int year, int month, int day);            // ConvertError when invalid
bool tryEncodeDate(int year, int month, int day, DateTime& out);
DateTime encodeTime(int hour, int minute, int second, int msec = 0);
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
QString formatDateTime(const QString& format, DateTime v, const FormatSettings& s = currentSettings());
QString dateToStr(DateTime v, const FormatSettings& s = currentSettings());
QString dateTimeToStr(DateTime v, const FormatSettings& s = currentSettings());
// Parses a text in the short date format into a day; ConvertError
// ("'31/02/2026' is not a valid date") otherwise.
DateTime strToDate(const QString& text, const FormatSettings& s = currentSettings());
bool tryStrToDate(const QString& text, DateTime& out, const FormatSettings& s = currentSettings());

}  // namespace fmt
