// Field: a column of a dataset, its value conversions, display text and
// lookup resolution.

#include "platform/db/DatasetValues.h"

#include <algorithm>

namespace db {

using namespace detail;

// ===========================================================================
// Field

namespace {

// A number as a display format shows it, with thousands separators
// ("1.234,56", "-12.345"), without them; any other text as it is. A
// separator counts only between groups of three digits of the integer part.
QString withoutGroupSeparators(const QString& text)
{
    // With '.' as thousands and ',' as decimal separator, "-12.345,6" has its sign set aside,
    // splits into "12" and "345", and comes back as "-12345,6". "1.23" is returned unchanged
    // because its last group has two digits, so a misplaced separator is not silently dropped.
    const QChar sep = fmt::currentSettings().thousandSeparator;
    const QChar dec = fmt::currentSettings().decimalSeparator;
    if (sep.isNull() || sep == dec || !text.contains(sep))
        return text;
    qsizetype end = text.indexOf(dec);
    if (end < 0)
        end = text.size();
    qsizetype start = text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')) ? 1 : 0;
    const QStringList groups = text.mid(start, end - start).split(sep);
    for (int i = 0; i < groups.size(); ++i) {
        const QString& g = groups[i];
        const bool digits = std::all_of(g.begin(), g.end(), [](QChar c) { return c.isDigit(); });
        // The first group may have one to three digits, the later ones exactly three. An empty
        // group, as in "1..234", also leaves the text as it was.
        if (!digits || g.isEmpty() || (i == 0 ? g.size() > 3 : g.size() != 3))
            return text;
    }
    return text.left(start) + groups.join(QString()) + text.mid(end);
}

}  // namespace

QString Field::caption() const { return displayLabel.isEmpty() ? name_ : displayLabel; }

Field::Field(Dataset* owner, const QString& name, FieldKind kind, int size)
    : owner_(owner), name_(name), kind_(kind), size_(size)
{
}

// Searches the owner's list by identity, so the position follows the current field order; -1 means
// the owner does not hold this field.
int Field::index() const
{
    const auto& fs = owner_->fields_;
    for (size_t i = 0; i < fs.size(); ++i)
        if (fs[i].get() == this)
            return int(i);
    return -1;
}

void Field::setLookup(Dataset* lookupDataset, const QString& keyFields, const QString& lookupKeyFields,
                      const QString& resultField)
{
    role_ = Role::Lookup;
    // A lookup field has no cell of its own. The -1 makes oldValue() and modified() skip the row
    // buffer, and the value is worked out from the key fields at each read.
    column_ = -1;
    lookupDataset_ = lookupDataset;
    keyFields_ = keyFields;
    lookupKeyFields_ = lookupKeyFields;
    lookupResultField_ = resultField;
}

Value Field::value() const
{
    if (role_ == Role::Data)
        return column_ < 0 ? Value() : owner_->cell(column_);
    return lookupValue();
}

// Reads the value without copying it where the row buffer holds it.
#define BA_FIELD_VALUE(name)                                                  \
    Value name##Holder;                                                       \
    const Value& name = role_ == Role::Data ? (column_ < 0 ? name##Holder : owner_->cell(column_)) \
                                            : (name##Holder = lookupValue());

// Collects the key values from the owner's current row and asks the lookup dataset for the result
// column. The result is null when either dataset is closed, when a key is null or when no row
// matches; none of these is an error.
Value Field::lookupValue() const
{
    if (!lookupDataset_ || !lookupDataset_->active() || !owner_->active())
        return {};
    std::vector<Value> keys;
    for (const QString& k : splitNames(keyFields_)) {
        const Value v = owner_->fieldByName(k).value();
        // One null key part is enough to give null: a partly filled composite key is never
        // searched for.
        if (isNullValue(v))
            return {};
        keys.push_back(v);
    }
    auto r = lookupDataset_->lookup(lookupKeyFields_, keys, lookupResultField_);
    return r ? *r : Value();
}

// The same at another row, read without moving the dataset.
Value Field::lookupValueAt(int recNo) const
{
    if (!lookupDataset_ || !lookupDataset_->active() || !owner_->active())
        return {};
    std::vector<Value> keys;
    for (const QString& k : splitNames(keyFields_)) {
        // Keys come from valueAt() with the given record, because value() would read the row the
        // dataset stands on.
        const Value v = owner_->valueAt(recNo, owner_->fieldByName(k));
        if (isNullValue(v))
            return {};
        keys.push_back(v);
    }
    auto r = lookupDataset_->lookup(lookupKeyFields_, keys, lookupResultField_);
    return r ? *r : Value();
}

// The number a stored cell holds (0 for null); false when the cell holds
// something else or there is none.
static bool storedNumber(const StoredCell* c, double& out)
{
    // False sends the callers on to the variant path, which also handles text, other cell kinds
    // and rows that are not read from the store.
    if (!c)
        return false;
    switch (c->tag) {
    case StoredCell::Null: out = 0; return true;
    case StoredCell::Double: out = c->d; return true;
    case StoredCell::Int: out = double(c->i); return true;
    default: return false;
    }
}

// The stored cell behind the field on the current row when the row is read
// straight from the row store: the common reads take it without a variant.
#define BA_STORED_CELL(name) \
    const StoredCell* name = role_ == Role::Data ? owner_->storedCell(column_) : nullptr;

bool Field::isNull() const
{
    // The tag alone settles null for every cell except Other, whose content has to be examined as
    // a variant.
    BA_STORED_CELL(c)
    if (c && c->tag != StoredCell::Other)
        return c->tag == StoredCell::Null;
    BA_FIELD_VALUE(v)
    return isNullValue(v);
}

// Answers from the stored cell where its tag fits the field kind, and otherwise falls through to
// textOf(). Both paths must format alike, or the same value would read differently depending on
// where the row is held.
QString Field::asStringSlow() const
{
    BA_STORED_CELL(c)
    if (c) {
        switch (c->tag) {
        case StoredCell::Null:
            return QString();
        case StoredCell::Text:
            // Text stored under a numeric or date field leaves the short path here, so that
            // textOf() applies the rules of the kind.
            if (kind_ != FieldKind::Float && kind_ != FieldKind::Integer && kind_ != FieldKind::DateTime)
                return owner_->store_.text(*c);
            break;
        case StoredCell::Double:
            if (kind_ == FieldKind::Float)
                return fmt::floatToStr(c->d);
            // A day value without a fraction shows the date only: 45000.0 gives a date, 45000.5 a
            // date with its time. A timestamp at exactly midnight therefore shows no time.
            if (kind_ == FieldKind::DateTime)
                return c->d == std::floor(c->d) ? fmt::dateToStr(c->d) : fmt::dateTimeToStr(c->d);
            break;
        default:
            break;
        }
    }
    BA_FIELD_VALUE(v)
    return textOf(v);
}

QString Field::textOf(const Value& v) const
{
    if (v.typeId() == QMetaType::QString && kind_ != FieldKind::Float && kind_ != FieldKind::Integer &&
        kind_ != FieldKind::DateTime)
        return *static_cast<const QString*>(v.constData());  // plain copy, no conversion
    if (isNullValue(v))
        return QString();
    switch (kind_) {
    case FieldKind::Float:
        // A value that is not a number is shown as its own text instead of being forced to 0.
        return isNumberType(v) ? fmt::floatToStr(v.toDouble()) : v.toString();
    case FieldKind::Integer:
        return isNumberType(v) ? fmt::intToStr(v.toLongLong()) : v.toString();
    case FieldKind::DateTime: {
        double d = 0;
        if (!toDayValue(v, d))
            return v.toString();
        return d == std::floor(d) ? fmt::dateToStr(d) : fmt::dateTimeToStr(d);
    }
    case FieldKind::Blob:
        return QString::fromLatin1(v.toByteArray());
    default:
        if (isNumberType(v))
            return fmt::floatToStr(v.toDouble());
        return v.toString();
    }
}

// Tries the cheapest source first: the stored number, then the variant as a number or day value,
// then a boolean as 1 or 0, and last its text. Null reads as 0, so callers that must tell the two
// apart need isNull(). Text that no form accepts throws.
double Field::asFloatSlow() const
{
    BA_STORED_CELL(c)
    if (double d = 0; storedNumber(c, d))
        return d;
    BA_FIELD_VALUE(v)
    if (isNullValue(v))
        return 0;
    double d = 0;
    if (toDayValue(v, d))
        return d;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    const QString text = v.toString().trimmed();
    // The format settings in force are tried before the C form, so text valid in both is read by
    // the settings.
    if (fmt::tryStrToFloat(text, d))
        return d;
    bool ok = false;
    d = text.toDouble(&ok);  // also accept the C form the database may give
    if (ok)
        return d;
    throw Error(msg::text(msg::Id::FieldInvalidFloat, {text, name_}));
}

qint64 Field::asInteger() const
{
    // 2.5 becomes 3 and -2.5 becomes -3. Null gives 0, as in asFloat().
    const double d = asFloat();
    return qint64(std::llround(d));  // half away from zero
}

double Field::asDateTimeSlow() const
{
    BA_STORED_CELL(c)
    if (double d = 0; storedNumber(c, d))
        return d;
    BA_FIELD_VALUE(v)
    if (isNullValue(v))
        return 0;
    double d = 0;
    if (toDayValue(v, d))
        return d;
    const QString text = v.toString().trimmed();
    // The first blank separates date from time. Without one the whole text must be a date and the
    // time stays 0; with one, both parts must parse or the read fails.
    const int sp = text.indexOf(QLatin1Char(' '));
    double day = 0, time = 0;
    if (fmt::tryStrToDate(sp < 0 ? text : text.left(sp), day) &&
        (sp < 0 || parseTime(text.mid(sp + 1).trimmed(), time)))
        return day + time;
    throw Error(msg::text(msg::Id::FieldInvalidDate, {text, name_}));
}

bool Field::asBoolean() const
{
    const Value v = value();
    if (isNullValue(v))
        return false;
    if (isNumberType(v))
        return v.toDouble() != 0;
    // Compared after trimming and upper-casing, so " s " counts as true. Any other text is false
    // and raises no error, unlike the numeric and date reads.
    const QString t = v.toString().trimmed().toUpper();
    return t == QLatin1String("T") || t == QLatin1String("TRUE") || t == QLatin1String("S") ||
           t == QLatin1String("Y") || t == QLatin1String("1");
}

QString Field::displayText() const
{
    BA_STORED_CELL(c)
    if (c) {
        if (c->tag == StoredCell::Null)
            return QString();
        if (displayFormat.isEmpty())
            return asString();
        // Only Double cells are formatted directly. Int cells go on to displayTextOf(), which
        // applies the same format after converting them to double.
        if (c->tag == StoredCell::Double && (kind_ == FieldKind::Float || kind_ == FieldKind::Integer))
            return fmt::formatFloat(displayFormat, c->d);
        if (c->tag == StoredCell::Double && kind_ == FieldKind::DateTime)
            return fmt::formatDateTime(displayFormat, c->d);
    }
    BA_FIELD_VALUE(v)
    return displayTextOf(v);
}

QString Field::displayTextOf(const Value& v) const
{
    if (isNullValue(v))
        return QString();
    if (!displayFormat.isEmpty()) {
        double d = 0;
        // When the value does not fit the field kind, the format is ignored and the plain text is
        // shown.
        if ((kind_ == FieldKind::Float || kind_ == FieldKind::Integer) && isNumberType(v))
            return fmt::formatFloat(displayFormat, v.toDouble());
        if (kind_ == FieldKind::DateTime && toDayValue(v, d))
            return fmt::formatDateTime(displayFormat, d);
    }
    return textOf(v);
}

void Field::checkWritable() const
{
    // The dataset's own check comes first, so its refusal is reported before the field's read-only
    // state is looked at.
    owner_->checkEditing(*this);
    if (readOnly)
        throw Error(msg::text(msg::Id::FieldReadOnly, {name_, owner_->displayName()}));
}

// Converts a value to what the field stores: numbers as double, date-times as
// day-based doubles, texts as QString (empty text = null), binary as QByteArray.
Value Field::coerce(const Value& v) const
{
    if (isNullValue(v))
        return {};
    switch (kind_) {
    case FieldKind::Float:
    case FieldKind::DateTime: {
        double d = 0;
        if (toDayValue(v, d))
            return d;
        if (v.typeId() == QMetaType::Bool)
            return v.toBool() ? 1.0 : 0.0;
        // A null here would erase the value if text reached this line; setValue() prevents that by
        // sending strings for numeric and date fields to setAsString() first.
        if (v.typeId() == QMetaType::QString)
            return {};  // handled by the caller through setAsString
        throw Error(msg::text(msg::Id::FieldWrongType, {QString::fromLatin1(v.typeName()), kindName(kind_), name_}));
    }
    case FieldKind::Integer:
        if (isNumberType(v))
            return qlonglong(std::llround(v.toDouble()));
        throw Error(msg::text(msg::Id::FieldWrongType, {QString::fromLatin1(v.typeName()), kindName(kind_), name_}));
    case FieldKind::Blob:
        return v.toByteArray();
    case FieldKind::String:
    case FieldKind::Memo:
    case FieldKind::Unknown:
        if (v.typeId() == QMetaType::QString) {
            if (v.toString().isEmpty())
                return {};
            return v;
        }
        // A number put into a text field is stored as its formatted text, while an Unknown field
        // keeps the value with its own type.
        if (isNumberType(v) && kind_ != FieldKind::Unknown)
            return fmt::floatToStr(v.toDouble());
        return v;
    }
    return v;
}

// For a data field this checks, converts and stores. For a lookup field it works backwards, from
// the shown result to the key fields, and each of those then goes through its own setValue() with
// its own checks.
void Field::setValue(const Value& v)
{
    if (role_ == Role::Lookup) {
        checkWritable();
        // Store the key of the lookup row whose result equals v.
        const QStringList keys = splitNames(keyFields_);
        const QStringList lkeys = splitNames(lookupKeyFields_);
        // Without a usable lookup dataset the key cannot be found, so the keys are cleared, just
        // as for a null value.
        if (isNullValue(v) || !lookupDataset_ || !lookupDataset_->active()) {
            for (const QString& k : keys)
                owner_->fieldByName(k).clear();
            return;
        }
        // All key parts are found before the first is written, so a value missing from the lookup
        // throws with the row's keys unchanged.
        std::vector<Value> found;
        for (const QString& lk : lkeys) {
            auto r = lookupDataset_->lookup(lookupResultField_, {v}, lk);
            if (!r)
                throw Error(msg::text(msg::Id::FieldNotInLookup, {v.toString(), name_}));
            found.push_back(*r);
        }
        for (int i = 0; i < keys.size() && i < int(found.size()); ++i)
            owner_->fieldByName(keys[i]).setValue(found[size_t(i)]);
        // The key fields were written through their own fields; this reports the change for the
        // lookup field itself, which has no cell to store.
        owner_->notifyField(const_cast<Field*>(this));
        return;
    }
    if ((kind_ == FieldKind::Float || kind_ == FieldKind::DateTime || kind_ == FieldKind::Integer) &&
        v.typeId() == QMetaType::QString) {
        // setAsString() parses the text and calls back with a number or null, so the two methods
        // do not call each other endlessly.
        setAsString(v.toString());
        return;
    }
    checkWritable();
    owner_->setRowValue(*this, coerce(v));
}

void Field::setAsString(const QString& typed)
{
    // The filter runs before parsing and before the empty check, so it can turn typed text into
    // null. Numbers and dates use the trimmed copy, while text and binary fields keep their outer
    // blanks.
    const QString s = textFilter ? textFilter(typed) : typed;
    const QString t = s.trimmed();
    switch (kind_) {
    case FieldKind::Float: {
        if (t.isEmpty()) {
            setValue(Value());
            return;
        }
        double d = 0;
        // The text is tried as typed first; only if that fails are grouping separators removed, so
        // "1.234,56" is accepted where '.' groups thousands.
        if (!fmt::tryStrToFloat(t, d) && !fmt::tryStrToFloat(withoutGroupSeparators(t), d))
            throw Error(msg::text(msg::Id::FieldInvalidFloat, {s, caption()}));
        setValue(d);
        return;
    }
    case FieldKind::Integer: {
        if (t.isEmpty()) {
            setValue(Value());
            return;
        }
        long long n = 0;
        if (!fmt::tryStrToInt(t, n))
            throw Error(msg::text(msg::Id::FieldInvalidInteger, {s, caption()}));
        setValue(qlonglong(n));
        return;
    }
    case FieldKind::DateTime: {
        if (t.isEmpty()) {
            setValue(Value());
            return;
        }
        const int sp = t.indexOf(QLatin1Char(' '));
        double day = 0, time = 0;
        if (!fmt::tryStrToDate(sp < 0 ? t : t.left(sp), day) ||
            (sp >= 0 && !parseTime(t.mid(sp + 1).trimmed(), time)))
            throw Error(msg::text(msg::Id::FieldInvalidDate, {s, caption()}));
        setValue(day + time);
        return;
    }
    case FieldKind::Blob:
        setValue(s.toLatin1());
        return;
    default:
        // Empty text becomes null in coerce() for text fields; blanks alone are kept.
        setValue(s);
        return;
    }
}

void Field::setAsFloat(double v) { setValue(v); }
// Passes through double, and coerce() turns it back into a whole number for an Integer field.
void Field::setAsInteger(qint64 v) { setValue(double(v)); }
void Field::setAsDateTime(double v) { setValue(v); }
void Field::clear() { setValue(Value()); }

Value Field::oldValue() const
{
    // Fields without a cell have no old value kept for them, so a lookup answers with its present
    // result.
    if (role_ == Role::Lookup || column_ < 0)
        return value();
    return owner_->oldRowValue(column_);
}

Value Field::newValue() const { return value(); }

bool Field::modified() const { return column_ >= 0 && owner_->blobModified(column_); }

}  // namespace db
