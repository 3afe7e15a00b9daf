/*
 * Turns variants and text into the forms the dataset works with: nullness, day-based doubles, time
 * fractions, kind captions and name lists. Dates are counted from kDayZero, with the time of day
 * as the fraction. The two parsers that can fail return false and leave their output untouched, so
 * callers must test the result before using it. The functions keep no state and can be called in
 * any order.
 */
#pragma once
// Value helpers shared by the dataset's units (fields, rows, navigation):
// not part of the layer's interface.

#include "platform/db/Dataset.h"

#include "platform/format/Format.h"
#include "platform/format/Messages.h"

#include <QDate>
#include <QDateTime>

#include <cmath>

namespace db::detail {


// An empty or even null QString in a valid variant counts as a value, so empty text stays distinct
// from null.
inline bool isNullValue(const Value& v)
{
    const int type = v.typeId();
    if (type == QMetaType::Double || type == QMetaType::QString)
        return false;  // stored values: null is an invalid variant
    return !v.isValid() || v.isNull();
}

inline const QDate kDayZero(1899, 12, 30);

inline QString kindName(FieldKind k)
{
    switch (k) {
    case FieldKind::Float: return msg::text(msg::Id::KindFloat);
    case FieldKind::Integer: return msg::text(msg::Id::KindInteger);
    case FieldKind::String: return msg::text(msg::Id::KindString);
    case FieldKind::DateTime: return msg::text(msg::Id::KindDateTime);
    case FieldKind::Memo: return msg::text(msg::Id::KindMemo);
    case FieldKind::Blob: return msg::text(msg::Id::KindBlob);
    // With no default label, compiler switch warnings can point out a kind added later; Unknown
    // falls through to the final text.
    case FieldKind::Unknown: break;
    }
    return msg::text(msg::Id::KindUnknown);
}

// Day-based value of a date, date-time or number variant; false when the
// variant holds something else.
inline bool toDayValue(const Value& v, double& out)
{
    const int type = v.typeId();
    if (type == QMetaType::Double) {
        out = *static_cast<const double*>(v.constData());
        return true;
    }
    switch (type) {
    case QMetaType::QDate:
        out = double(kDayZero.daysTo(v.toDate()));
        return true;
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // 1900-01-01 12:00 gives 2 days + 43200000 / 86400000 = 2.5.
        out = double(kDayZero.daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
        return true;
    }
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        out = v.toDouble();
        return true;
    // Bool ends here too, although isNumberType() accepts it.
    default:
        return false;
    }
}

inline bool isNumberType(const Value& v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// "hh:nn[:ss]" into a fraction of a day.
inline bool parseTime(const QString& text, double& out)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    // Seconds stay 0 when omitted: "7:30" becomes {7, 30, 0}. "24:00" is refused below.
    int v[3] = {0, 0, 0};
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        v[i] = parts[i].toInt(&ok);
        if (!ok || v[i] < 0)
            return false;
    }
    if (v[0] > 23 || v[1] > 59 || v[2] > 59)
        return false;
    out = fmt::encodeTime(v[0], v[1], v[2]);
    return true;
}

// Splits "A;B" into trimmed names.
inline QStringList splitNames(const QString& names)
{
    QStringList out;
    for (const QString& n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString t = n.trimmed();
        // SkipEmptyParts keeps parts made only of spaces, so "A; ;B" needs this second test to
        // give A and B.
        if (!t.isEmpty())
            out << t;
    }
    return out;
}


}  // namespace db::detail
