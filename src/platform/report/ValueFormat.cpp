// Texts of data fields, variables and system data through display formats.
#include "platform/report/Report.h"

#include "platform/format/Format.h"

namespace rpt {

namespace {

// Looks at the type the variant holds, not at whether its content converts: a string "12" is no
// number here, and neither is a bool.
bool isNumberVariant(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool isIntegerVariant(const QVariant& v)
{
    return isNumberVariant(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
}

// A given format always goes through double. Without one, integers take their own path, because a
// double holds whole numbers exactly only up to 2^53 and longer values would lose their last
// digits.
QString numberText(const QVariant& v, const QString& format)
{
    if (!format.isEmpty())
        return fmt::formatFloat(format, v.toDouble());
    if (isIntegerVariant(v))
        return fmt::intToStr(v.toLongLong());
    return fmt::floatToStr(v.toDouble());
}

// Without a format the time is printed only when there is one, so a value at exactly midnight
// shows as a bare date.
QString dateText(double d, const QString& format)
{
    if (!format.isEmpty())
        return fmt::formatDateTime(format, d);
    return fmt::timeOf(d) == 0 ? fmt::dateToStr(d) : fmt::dateTimeToStr(d);
}

bool isMaskPlaceholder(QChar c)
{
    switch (c.unicode()) {
    case '0': case '9': case '#': case 'L': case 'l': case 'A': case 'a': case 'C': case 'c':
        return true;
    default:
        return false;
    }
}

}  // namespace

// Lays the text into the mask's pattern one character per placeholder. Mask "000.000;0;_" with
// text "12345" gives "123.45_": three digits, the literal point, two digits, then the blank for
// the place left over. Empty text returns at once, so an empty value prints no skeleton of
// literals and blanks.
QString applyEditMask(const QString& mask, const QString& text)
{
    if (text.isEmpty())
        return text;
    const QStringList sections = mask.split(QLatin1Char(';'));
    const QString pattern = sections.value(0);
    // Literals stored with the data: the text already carries them.
    if (sections.size() > 1 && sections.at(1).trimmed() != QLatin1String("0"))
        return text;
    // A missing third section means "_", while one that is present but empty means a space.
    const QString blankSec = sections.size() > 2 ? sections.at(2) : QStringLiteral("_");
    const QChar blank = blankSec.isEmpty() ? QLatin1Char(' ') : blankSec.at(0);

    QString out;
    out.reserve(pattern.size());
    int ti = 0;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        // The escaped character is printed as it stands even if it is a placeholder, and takes
        // nothing from the text. A lone backslash at the end of the pattern falls through and is
        // printed as a literal.
        if (c == QLatin1Char('\\') && i + 1 < pattern.size()) {
            out += pattern.at(++i);
        } else if (c == QLatin1Char('>') || c == QLatin1Char('<') || c == QLatin1Char('!')) {
            continue;  // case and direction switches print nothing
        } else if (isMaskPlaceholder(c)) {
            // The kind of placeholder is not checked against the character, so "0" also accepts a
            // letter. Text beyond the last placeholder is dropped.
            out += ti < text.size() ? text.at(ti++) : blank;
        } else {
            out += c;
        }
    }
    return out;
}

// The kind decides how the format is read: as a number picture, a date picture or an edit mask.
// DateTime values must convert to double, since dateText works on the numeric form.
QString formatValue(const QVariant& v, db::FieldKind kind, const QString& format)
{
    // Tested before any conversion, because a null would otherwise convert to 0 and print as a
    // figure or a date.
    if (!v.isValid() || v.isNull())
        return QString();
    switch (kind) {
    case db::FieldKind::Float:
    case db::FieldKind::Integer:
        return numberText(v, format);
    case db::FieldKind::DateTime:
        return dateText(v.toDouble(), format);
    case db::FieldKind::String:
    case db::FieldKind::Memo:
        return format.isEmpty() ? v.toString() : applyEditMask(format, v.toString());
    case db::FieldKind::Blob:
        return QString();
    // With no declared kind the variant's own type decides below; Variable::text relies on this.
    case db::FieldKind::Unknown:
        break;
    }
    if (isNumberVariant(v))
        return numberText(v, format);
    return format.isEmpty() ? v.toString() : applyEditMask(format, v.toString());
}

QString DataField::text() const
{
    if (!pipeline || fieldName.isEmpty())
        return QString();
    const db::Dataset* ds = pipeline->dataset();
    // The field looked up by name is kept as a bare pointer, so it is reused only while dataset,
    // name and layout generation all match those it was resolved with. Generation 0 never counts
    // as a match: each call then looks the field up again.
    if (!field_ || fieldOf_ != ds || fieldName_ != fieldName || generation_ != layoutGeneration() || generation_ == 0) {
        field_ = &pipeline->field(fieldName);
        fieldOf_ = ds;
        fieldName_ = fieldName;
        generation_ = layoutGeneration();
    }
    const db::Field& f = *field_;
    // Rows count from 1. With no current record the first one stands in (recNo 0 of 5 records
    // gives row 1), and 0 is left to mean there are no records.
    const int row = pipeline->recNo() > 0 ? pipeline->recNo() : (pipeline->recordCount() > 0 ? 1 : 0);
    if (row == 0)
        return QString();
    if (displayFormat.isEmpty())
        return f.dataset().displayTextAt(row, f);
    return formatValue(f.dataset().valueAt(row, f), f.kind(), displayFormat);
}

bool DataField::isFigure() const
{
    if (!pipeline || fieldName.isEmpty())
        return false;
    // Called for its side effect on field_. The lookup comes before the check for rows, so the
    // kind is known even for an empty dataset.
    text();  // resolves the field
    return field_ && (field_->kind() == db::FieldKind::Float || field_->kind() == db::FieldKind::Integer);
}

bool Variable::isFigure() const
{
    return !isDate && isNumberVariant(value);
}

QString Variable::text() const
{
    if (!value.isValid() || value.isNull())
        return QString();
    // Must come before formatValue, which would see only a number in a date held as double and
    // print it as one.
    if (isDate)
        return dateText(value.toDouble(), displayFormat);
    return formatValue(value, db::FieldKind::Unknown, displayFormat);
}

QString SystemData::text() const
{
    // An item outside a report still gives a text: the current time, page 1 and a count of 1.
    const Report* r = band() ? band()->report() : nullptr;
    const double when = r ? r->printDateTime() : fmt::now();
    const int page = r ? r->currentPage() : 1;
    // The count is known once the layout ends; pages shown before then
    // print "..." in its place, and the end of the layout fills it in.
    const int count = r ? r->pageCount_ : 1;
    const QString total = count > 0 ? QString::number(count) : QStringLiteral("...");
    switch (what) {
    case SystemDataKind::DateTime:
        return displayFormat.isEmpty() ? fmt::formatDateTime(QStringLiteral("ddddd hh:nn:ss"), when)
                                       : fmt::formatDateTime(displayFormat, when);
    case SystemDataKind::Date:
        return fmt::formatDateTime(displayFormat.isEmpty() ? QStringLiteral("ddddd") : displayFormat, when);
    case SystemDataKind::Time:
        return fmt::formatDateTime(displayFormat.isEmpty() ? QStringLiteral("hh:nn:ss") : displayFormat, when);
    case SystemDataKind::PageNumber:
        return QString::number(page);
    case SystemDataKind::PageCount:
        return total;
    case SystemDataKind::PageNofM:
        // Chained arg() calls fill the lowest marker first, so %1 takes the page and %2 the total:
        // page 3 before the count is known prints "3 / ...". A custom displayFormat needs both
        // markers.
        return (displayFormat.isEmpty() ? QStringLiteral("%1 / %2") : displayFormat).arg(page).arg(total);
    }
    return QString();
}

}  // namespace rpt
