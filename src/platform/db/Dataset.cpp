// Dataset core: fields, row buffer, states, navigation, editing, cached
// updates, events and data-source notifications. Query.cpp adds the SQL side,
// Database.cpp the database component.

#include "platform/db/Dataset.h"

#include "platform/format/Format.h"
#include "platform/format/Messages.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace db {

namespace {

bool isNullValue(const Value& v)
{
    const int type = v.typeId();
    if (type == QMetaType::Double || type == QMetaType::QString)
        return false;  // stored values: null is an invalid variant
    return !v.isValid() || v.isNull();
}

const QDate kDayZero(1899, 12, 30);

QString kindName(FieldKind k)
{
    switch (k) {
    case FieldKind::Float: return msg::text(msg::Id::KindFloat);
    case FieldKind::Integer: return msg::text(msg::Id::KindInteger);
    case FieldKind::String: return msg::text(msg::Id::KindString);
    case FieldKind::DateTime: return msg::text(msg::Id::KindDateTime);
    case FieldKind::Memo: return msg::text(msg::Id::KindMemo);
    case FieldKind::Blob: return msg::text(msg::Id::KindBlob);
    case FieldKind::Unknown: break;
    }
    return msg::text(msg::Id::KindUnknown);
}

// Day-based value of a date, date-time or number variant; false when the
// variant holds something else.
bool toDayValue(const Value& v, double& out)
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
    default:
        return false;
    }
}

bool isNumberType(const Value& v)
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
bool parseTime(const QString& text, double& out)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3)
        return false;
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
QStringList splitNames(const QString& names)
{
    QStringList out;
    for (const QString& n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString t = n.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

}  // namespace

// ===========================================================================
// Field

Field::Field(Dataset* owner, const QString& name, FieldKind kind, int size)
    : owner_(owner), name_(name), kind_(kind), size_(size)
{
}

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

Value Field::lookupValue() const
{
    if (!lookupDataset_ || !lookupDataset_->active() || !owner_->active())
        return {};
    std::vector<Value> keys;
    for (const QString& k : splitNames(keyFields_)) {
        const Value v = owner_->fieldByName(k).value();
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
        const Value v = owner_->valueAt(recNo, owner_->fieldByName(k));
        if (isNullValue(v))
            return {};
        keys.push_back(v);
    }
    auto r = lookupDataset_->lookup(lookupKeyFields_, keys, lookupResultField_);
    return r ? *r : Value();
}

// The stored cell behind the field on the current row when the row is read
// straight from the row store: the common reads take it without a variant.
#define BA_STORED_CELL(name) \
    const StoredCell* name = role_ == Role::Data ? owner_->storedCell(column_) : nullptr;

bool Field::isNull() const
{
    BA_STORED_CELL(c)
    if (c && c->tag != StoredCell::Other)
        return c->tag == StoredCell::Null;
    BA_FIELD_VALUE(v)
    return isNullValue(v);
}

QString Field::asStringSlow() const
{
    BA_STORED_CELL(c)
    if (c) {
        switch (c->tag) {
        case StoredCell::Null:
            return QString();
        case StoredCell::Text:
            if (kind_ != FieldKind::Float && kind_ != FieldKind::Integer && kind_ != FieldKind::DateTime)
                return owner_->store_.text(*c);
            break;
        case StoredCell::Double:
            if (kind_ == FieldKind::Float)
                return fmt::floatToStr(c->d);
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

double Field::asFloatSlow() const
{
    BA_STORED_CELL(c)
    if (c) {
        switch (c->tag) {
        case StoredCell::Null: return 0;
        case StoredCell::Double: return c->d;
        case StoredCell::Int: return double(c->i);
        default: break;
        }
    }
    BA_FIELD_VALUE(v)
    if (isNullValue(v))
        return 0;
    double d = 0;
    if (toDayValue(v, d))
        return d;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    const QString text = v.toString().trimmed();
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
    const double d = asFloat();
    return qint64(std::llround(d));  // half away from zero
}

double Field::asDateTimeSlow() const
{
    BA_STORED_CELL(c)
    if (c) {
        switch (c->tag) {
        case StoredCell::Null: return 0;
        case StoredCell::Double: return c->d;
        case StoredCell::Int: return double(c->i);
        default: break;
        }
    }
    BA_FIELD_VALUE(v)
    if (isNullValue(v))
        return 0;
    double d = 0;
    if (toDayValue(v, d))
        return d;
    const QString text = v.toString().trimmed();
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
        if ((kind_ == FieldKind::Float || kind_ == FieldKind::Integer) && isNumberType(v))
            return fmt::formatFloat(displayFormat, v.toDouble());
        if (kind_ == FieldKind::DateTime && toDayValue(v, d))
            return fmt::formatDateTime(displayFormat, d);
    }
    return textOf(v);
}

void Field::checkWritable() const
{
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
        if (isNumberType(v) && kind_ != FieldKind::Unknown)
            return fmt::floatToStr(v.toDouble());
        return v;
    }
    return v;
}

void Field::setValue(const Value& v)
{
    if (role_ == Role::Lookup) {
        checkWritable();
        // Store the key of the lookup row whose result equals v.
        const QStringList keys = splitNames(keyFields_);
        const QStringList lkeys = splitNames(lookupKeyFields_);
        if (isNullValue(v) || !lookupDataset_ || !lookupDataset_->active()) {
            for (const QString& k : keys)
                owner_->fieldByName(k).clear();
            return;
        }
        std::vector<Value> found;
        for (const QString& lk : lkeys) {
            auto r = lookupDataset_->lookup(lookupResultField_, {v}, lk);
            if (!r)
                throw Error(msg::text(msg::Id::FieldNotInLookup, {v.toString(), name_}));
            found.push_back(*r);
        }
        for (int i = 0; i < keys.size() && i < int(found.size()); ++i)
            owner_->fieldByName(keys[i]).setValue(found[size_t(i)]);
        owner_->notifyField(const_cast<Field*>(this));
        return;
    }
    if ((kind_ == FieldKind::Float || kind_ == FieldKind::DateTime || kind_ == FieldKind::Integer) &&
        v.typeId() == QMetaType::QString) {
        setAsString(v.toString());
        return;
    }
    checkWritable();
    owner_->setRowValue(*this, coerce(v));
}

void Field::setAsString(const QString& s)
{
    const QString t = s.trimmed();
    switch (kind_) {
    case FieldKind::Float: {
        if (t.isEmpty()) {
            setValue(Value());
            return;
        }
        double d = 0;
        if (!fmt::tryStrToFloat(t, d))
            throw Error(msg::text(msg::Id::FieldInvalidFloat, {s, name_}));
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
            throw Error(msg::text(msg::Id::FieldInvalidInteger, {s, name_}));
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
            throw Error(msg::text(msg::Id::FieldInvalidDate, {s, name_}));
        setValue(day + time);
        return;
    }
    case FieldKind::Blob:
        setValue(s.toLatin1());
        return;
    default:
        setValue(s);
        return;
    }
}

void Field::setAsFloat(double v) { setValue(v); }
void Field::setAsInteger(qint64 v) { setValue(double(v)); }
void Field::setAsDateTime(double v) { setValue(v); }
void Field::clear() { setValue(Value()); }

Value Field::oldValue() const
{
    if (role_ == Role::Lookup || column_ < 0)
        return value();
    return owner_->oldRowValue(column_);
}

Value Field::newValue() const { return value(); }

bool Field::modified() const { return column_ >= 0 && owner_->blobModified(column_); }

// ===========================================================================
// DataLink / DataSource

DataLink::~DataLink()
{
    if (source_)
        source_->removeLink(this);
}

void DataLink::setDataSource(DataSource* ds)
{
    if (source_ == ds)
        return;
    if (source_)
        source_->removeLink(this);
    if (ds)
        ds->addLink(this);
}

DataSource::~DataSource()
{
    for (DataLink* l : links_)
        l->source_ = nullptr;
    links_.clear();
    if (dataset_)
        dataset_->removeDataSource(this);
}

void DataSource::setDataSet(Dataset* ds)
{
    if (dataset_ == ds)
        return;
    if (dataset_)
        dataset_->removeDataSource(this);
    dataset_ = nullptr;
    if (ds)
        ds->addDataSource(this);  // sets dataset_
    notifyActive(dataset_ && dataset_->active());
    notifyDataSetChanged();
}

void DataSource::addLink(DataLink* l)
{
    if (!l || std::find(links_.begin(), links_.end(), l) != links_.end())
        return;
    if (l->source_ && l->source_ != this)
        l->source_->removeLink(l);
    links_.push_back(l);
    l->source_ = this;
    l->activeChanged(dataset_ && dataset_->active());
    l->dataSetChanged();
}

void DataSource::removeLink(DataLink* l)
{
    auto it = std::find(links_.begin(), links_.end(), l);
    if (it != links_.end()) {
        links_.erase(it);
        l->source_ = nullptr;
    }
}

// Links may detach themselves while being told; iterate over a copy.
#define BA_FOR_LINKS(call)                                                 \
    do {                                                                   \
        const std::vector<DataLink*> copy = links_;                        \
        for (DataLink* l : copy)                                           \
            if (std::find(links_.begin(), links_.end(), l) != links_.end()) \
                l->call;                                                   \
    } while (0)

void DataSource::notifyActive(bool active) { BA_FOR_LINKS(activeChanged(active)); }
void DataSource::notifyDataSetChanged() { BA_FOR_LINKS(dataSetChanged()); }
void DataSource::notifyScrolled() { BA_FOR_LINKS(scrolled()); }
void DataSource::notifyState(DataState s) { BA_FOR_LINKS(stateChanged(s)); }
void DataSource::notifyField(Field* f) { BA_FOR_LINKS(fieldChanged(f)); }
void DataSource::notifyUpdateData() { BA_FOR_LINKS(updateData()); }

#undef BA_FOR_LINKS

// ===========================================================================
// Dataset

Dataset::Dataset(const QString& name) : objectName(name), name_(name) {}

Dataset::~Dataset()
{
    if (registeredDb_)
        registeredDb_->unregisterDataset(this);
    const std::vector<DataSource*> copy = sources_;
    for (DataSource* s : copy)
        s->setDataSet(nullptr);
}

QString Dataset::displayName() const
{
    if (!objectName.isEmpty())
        return objectName;
    return name_.isEmpty() ? QStringLiteral("(unnamed)") : name_;
}

void Dataset::fire(const Event& e)
{
    if (e)
        e(*this);
}

void Dataset::checkActive() const
{
    if (state_ == DataState::Inactive)
        throw Error(msg::text(msg::Id::DatasetClosed, {displayName()}));
}

void Dataset::checkEditing(const Field& f) const
{
    if (state_ != DataState::Edit && state_ != DataState::Insert)
        throw Error(msg::text(msg::Id::DatasetNotEditingField, {displayName(), f.fieldName()}));
}

// --- opening ---------------------------------------------------------------

void Dataset::doOpen(std::vector<ColumnInfo>& columns, std::vector<Row>&)
{
    for (const auto& f : fields_)
        if (f->declared_ && f->role_ == Field::Role::Data)
            columns.push_back(ColumnInfo{f->name_, f->kind_, f->size_});
}

void Dataset::writeThrough(UpdateStatus kind, Row& row)
{
    if (updateObject_)
        updateObject_->execute(*this, kind, row.values, row.original);
}

void Dataset::bindFields(const std::vector<ColumnInfo>& columns)
{
    // Reopening with the same result columns and field list: nothing to do.
    if (boundFieldCount_ == fields_.size() && columns.size() == boundColumns_.size() &&
        std::equal(columns.begin(), columns.end(), boundColumns_.begin(), [](const ColumnInfo& a, const ColumnInfo& b) {
            return a.kind == b.kind && a.size == b.size && a.name == b.name;
        }))
        return;
    bindFieldsSlow(columns);
    boundColumns_ = columns;
    boundFieldCount_ = fields_.size();
}

void Dataset::bindFieldsSlow(const std::vector<ColumnInfo>& columns)
{
    // Declared fields first, in declaration order; then a field for every
    // other result column, in result order. Field objects of the previous
    // opening are reused by name so that links keep valid pointers.
    std::vector<char> taken(columns.size(), 0);
    std::vector<int> declaredColumn(fields_.size(), -1);
    for (size_t k = 0; k < fields_.size(); ++k) {
        const Field& f = *fields_[k];
        if (!f.declared_ || f.role_ != Field::Role::Data)
            continue;
        for (size_t i = 0; i < columns.size(); ++i)
            if (!taken[i] && columns[i].name.compare(f.name_, Qt::CaseInsensitive) == 0) {
                taken[i] = 1;
                declaredColumn[k] = int(i);
                break;
            }
        if (declaredColumn[k] < 0)
            throw Error(msg::text(msg::Id::FieldNotInResult, {f.name_, displayName()}));
    }

    std::vector<std::unique_ptr<Field>> previous;
    std::vector<std::unique_ptr<Field>> next;
    for (size_t k = 0; k < fields_.size(); ++k) {
        auto& f = fields_[k];
        if (!f->declared_) {
            previous.push_back(std::move(f));
            continue;
        }
        if (f->role_ == Field::Role::Data) {
            const ColumnInfo& c = columns[size_t(declaredColumn[k])];
            f->column_ = declaredColumn[k];
            if (f->kind_ == FieldKind::Unknown)
                f->kind_ = c.kind;
            if (f->size_ == 0)
                f->size_ = c.size;
        }
        next.push_back(std::move(f));
    }
    fields_ = std::move(next);
    for (size_t i = 0; i < columns.size(); ++i) {
        if (taken[i])
            continue;
        QString name = columns[i].name;
        // Duplicate column names get a suffix: field names are unique.
        if (findField(name)) {
            int n = 1;
            while (findField(name + QLatin1Char('_') + QString::number(n)))
                ++n;
            name += QLatin1Char('_') + QString::number(n);
        }
        std::unique_ptr<Field> f;
        for (auto& p : previous)
            if (p && p->name_ == name) {
                f = std::move(p);
                break;
            }
        if (!f)
            f = std::make_unique<Field>(this, name, columns[i].kind, columns[i].size);
        f->kind_ = columns[i].kind;
        f->size_ = columns[i].size;
        f->column_ = int(i);
        fields_.push_back(std::move(f));
    }
    columnCount_ = int(columns.size());
}

void Dataset::open()
{
    if (active())
        return;
    fire(beforeOpen);
    std::vector<ColumnInfo> columns;
    // The row store, the row lists and the text arena keep their memory from
    // the previous opening: reopening a large result does not map and fault
    // in fresh memory each time.
    clearRows();
    try {
        doOpen(columns, rows_);
        bindFields(columns);
    } catch (...) {
        clearRows();
        throw;
    }
    const int stored = store_.rows();
    const int n = stored + int(rows_.size());
    slot_.resize(size_t(n));
    std::fill(slot_.begin(), slot_.begin() + stored, -1);
    all_.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        all_[size_t(i)] = i;
        if (i >= stored)
            slot_[size_t(i)] = i - stored;
    }
    order_ = all_;
    dead_.assign(size_t(n), 0);
    cellCache_.assign(size_t(columnCount_), Value());
    cellCacheRow_.assign(size_t(columnCount_), -1);
    pending_.clear();
    applied_ = 0;
    cur_ = n > 0 ? 0 : -1;
    bof_ = true;
    eof_ = n == 0;
    rowModified_ = false;
    blobTouched_.assign(size_t(columnCount_), false);
    if (Database* db = database()) {
        db->registerDataset(this);
        registeredDb_ = db;
    }
    state_ = DataState::Browse;
    if (controlsDisabled_ == 0)
        for (DataSource* s : sources_) {
            s->notifyActive(true);
            s->notifyState(state_);
            s->notifyDataSetChanged();
        }
    fire(afterOpen);
    fire(afterScroll);
}

void Dataset::close()
{
    if (!active())
        return;
    doClose();
    clearRows();
    pending_.clear();
    applied_ = 0;
    editBuffer_ = Row();
    cur_ = -1;
    bof_ = eof_ = true;
    rowModified_ = false;
    if (registeredDb_) {
        registeredDb_->unregisterDataset(this);
        registeredDb_ = nullptr;
    }
    state_ = DataState::Inactive;
    if (controlsDisabled_ == 0)
        for (DataSource* s : sources_) {
            s->notifyState(state_);
            s->notifyActive(false);
        }
    fire(afterClose);
}

// --- fields ----------------------------------------------------------------

Field& Dataset::addField(const QString& name, FieldKind kind, int size)
{
    if (active())
        throw Error(msg::text(msg::Id::FieldAddToOpen, {name, displayName()}));
    if (Field* f = findField(name)) {
        if (f->declared_)
            throw Error(msg::text(msg::Id::FieldDuplicate, {displayName(), name}));
        // A field left from an earlier opening gives way to the declared one.
        fields_.erase(fields_.begin() + f->index());
    }
    auto f = std::make_unique<Field>(this, name, kind, size);
    f->declared_ = true;
    boundFieldCount_ = size_t(-1);  // bind again at the next opening
    // Declared fields stay ahead of fields created from a result.
    auto pos = std::find_if(fields_.begin(), fields_.end(), [](const auto& p) { return !p->declared_; });
    Field& ref = **fields_.insert(pos, std::move(f));
    return ref;
}

Field& Dataset::addLookupField(const QString& name, int size, Dataset* lookupDataset, const QString& keyFields,
                               const QString& lookupKeyFields, const QString& resultField)
{
    Field& f = addField(name, FieldKind::String, size);
    f.setLookup(lookupDataset, keyFields, lookupKeyFields, resultField);
    return f;
}

Field& Dataset::field(int i) const
{
    if (i < 0 || i >= int(fields_.size()))
        throw Error(msg::text(msg::Id::FieldIndexOutOfRange, {QString::number(i), displayName()}));
    return *fields_[size_t(i)];
}

Field* Dataset::findField(const QString& name) const
{
    const QString n = name.trimmed();
    // Names are nearly always written as the columns are: the exact match
    // first, which is cheap, then without regard to case.
    for (const auto& f : fields_)
        if (f->name_ == n)
            return f.get();
    for (const auto& f : fields_)
        if (f->name_.compare(n, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

Field& Dataset::fieldByName(const QString& name) const
{
    if (Field* f = findField(name))
        return *f;
    throw Error(msg::text(msg::Id::FieldNotFound, {name, displayName()}));
}

QStringList Dataset::fieldNames() const
{
    QStringList out;
    out.reserve(int(fields_.size()));
    for (const auto& f : fields_)
        out << f->name_;
    return out;
}

// --- row buffer ------------------------------------------------------------

void Dataset::clearRows()
{
    store_.reset(0);
    rows_.clear();
    slot_.clear();
    all_.clear();
    order_.clear();
    dead_.clear();
    cellCache_.assign(size_t(columnCount_), Value());
    cellCacheRow_.assign(size_t(columnCount_), -1);
}

int Dataset::currentIndex() const
{
    if (cur_ < 0 || cur_ >= int(order_.size()))
        return -1;
    return order_[size_t(cur_)];
}

Dataset::Row& Dataset::materialize(int rowIndex)
{
    if (Row* r = changedRow(rowIndex))
        return *r;
    Row r;
    r.values = valuesOf(rowIndex);
    slot_[size_t(rowIndex)] = int(rows_.size());
    rows_.push_back(std::move(r));
    return rows_.back();
}

Value Dataset::valueOf(int rowIndex, int column) const
{
    if (const Row* r = changedRow(rowIndex))
        return column < int(r->values.size()) ? r->values[size_t(column)] : Value();
    return column < store_.columns() ? store_.value(store_.at(rowIndex, column)) : Value();
}

std::vector<Value> Dataset::valuesOf(int rowIndex) const
{
    if (const Row* r = changedRow(rowIndex))
        return r->values;
    std::vector<Value> out;
    out.reserve(size_t(store_.columns()));
    for (int c = 0; c < store_.columns(); ++c)
        out.push_back(store_.value(store_.at(rowIndex, c)));
    return out;
}

std::vector<Value> Dataset::oldValuesAt(int rowIndex) const
{
    if (const Row* r = changedRow(rowIndex))
        return oldValuesOf(*r);
    return valuesOf(rowIndex);
}

UpdateStatus Dataset::statusOf(int rowIndex) const
{
    const Row* r = changedRow(rowIndex);
    return r ? r->status : UpdateStatus::Unmodified;
}

Value Dataset::rowValue(int column) const { return cell(column); }

const Value& Dataset::cell(int column) const
{
    static const Value null;
    if (state_ == DataState::Edit || state_ == DataState::Insert) {
        if (column >= 0 && column < int(editBuffer_.values.size()))
            return editBuffer_.values[size_t(column)];
        return null;
    }
    const int ri = currentIndex();
    if (ri < 0 || column < 0 || column >= columnCount_)
        return null;
    if (const Row* r = changedRow(ri))
        return column < int(r->values.size()) ? r->values[size_t(column)] : null;
    // Decoded from the store once per row and column.
    if (cellCacheRow_[size_t(column)] != ri) {
        cellCache_[size_t(column)] = store_.value(store_.at(ri, column));
        cellCacheRow_[size_t(column)] = ri;
    }
    return cellCache_[size_t(column)];
}

Value Dataset::oldRowValue(int column) const
{
    const int ri = currentIndex();
    if (ri < 0 || column < 0)
        return {};
    if (state_ == DataState::Insert)
        return {};
    const Row* r = changedRow(ri);
    if (!r)
        return valueOf(ri, column);
    if (r->status == UpdateStatus::Inserted && r->original.empty())
        return {};
    const auto& src = r->original.empty() ? r->values : r->original;
    return column < int(src.size()) ? src[size_t(column)] : Value();
}

Value Dataset::valueAtPos(int pos, int column) const
{
    if (!active() || pos < 0 || pos >= int(order_.size()) || column < 0 || column >= columnCount_)
        return {};
    if ((state_ == DataState::Edit || state_ == DataState::Insert) && pos == cur_)
        return column < int(editBuffer_.values.size()) ? editBuffer_.values[size_t(column)] : Value();
    return valueOf(order_[size_t(pos)], column);
}

void Dataset::checkOwnField(const Field& f) const
{
    if (f.owner_ != this)
        throw Error(msg::text(msg::Id::FieldNotOfDataset, {f.name_, displayName()}));
}

Value Dataset::valueAt(int recNo, const Field& f) const
{
    checkOwnField(f);
    if (f.role_ == Field::Role::Lookup)
        return recNo >= 1 && recNo <= recordCount() ? f.lookupValueAt(recNo) : Value();
    return valueAtPos(recNo - 1, f.column_);
}

QString Dataset::asStringAt(int recNo, const Field& f) const
{
    return f.textOf(valueAt(recNo, f));
}

QString Dataset::displayTextAt(int recNo, const Field& f) const
{
    return f.displayTextOf(valueAt(recNo, f));
}

std::vector<Value> Dataset::oldValuesOf(const Row& r) const
{
    if (r.status == UpdateStatus::Inserted)
        return std::vector<Value>(size_t(columnCount_));
    return r.original.empty() ? r.values : r.original;
}

void Dataset::setRowValue(Field& f, const Value& v)
{
    if (f.column_ < 0 || f.column_ >= int(editBuffer_.values.size()))
        return;
    editBuffer_.values[size_t(f.column_)] = v;
    rowModified_ = true;
    if (f.isBlob())
        blobTouched_[size_t(f.column_)] = true;
    notifyField(&f);
    // Lookup fields that read this key change with it.
    for (const auto& lf : fields_)
        if (lf->role_ == Field::Role::Lookup &&
            splitNames(lf->keyFields_).contains(f.name_, Qt::CaseInsensitive))
            notifyField(lf.get());
}

bool Dataset::blobModified(int column) const
{
    return column >= 0 && column < int(blobTouched_.size()) && blobTouched_[size_t(column)];
}

// --- navigation ------------------------------------------------------------

int Dataset::recordCount() const { return active() ? int(order_.size()) : 0; }

int Dataset::recNo() const { return active() && cur_ >= 0 ? cur_ + 1 : 0; }

bool Dataset::isEmpty() const { return order_.empty(); }

void Dataset::doScroll(int newIndex)
{
    checkBrowseMode();
    cur_ = newIndex;
    std::fill(blobTouched_.begin(), blobTouched_.end(), false);
    notifyScrolled();
    fire(afterScroll);
}

void Dataset::first()
{
    checkActive();
    checkBrowseMode();
    bof_ = true;
    eof_ = order_.empty();
    doScroll(order_.empty() ? -1 : 0);
}

void Dataset::last()
{
    checkActive();
    checkBrowseMode();
    eof_ = true;
    bof_ = order_.empty();
    doScroll(int(order_.size()) - 1);
}

int Dataset::moveBy(int distance)
{
    checkActive();
    checkBrowseMode();
    const int n = int(order_.size());
    if (n == 0 || distance == 0) {
        if (n == 0)
            bof_ = eof_ = true;
        return 0;
    }
    if ((distance > 0 && eof_) || (distance < 0 && bof_))
        return 0;
    const int target = std::clamp(cur_ + distance, 0, n - 1);
    const int moved = target - cur_;
    bof_ = distance < 0 && cur_ + distance < 0;
    eof_ = distance > 0 && cur_ + distance > n - 1;
    if (moved != 0 || distance != 0)
        doScroll(target);
    return moved;
}

void Dataset::next() { moveBy(1); }
void Dataset::prior() { moveBy(-1); }

void Dataset::setRecNo(int n)
{
    checkActive();
    checkBrowseMode();
    if (order_.empty())
        return;
    const int target = std::clamp(n, 1, int(order_.size())) - 1;
    bof_ = eof_ = false;
    doScroll(target);
}

namespace {

bool keyMatches(const Field& f, const Value& fieldValue, const Value& key, const LocateOptions& opt)
{
    const bool fNull = isNullValue(fieldValue), kNull = isNullValue(key);
    if (fNull || kNull) {
        if (fNull && kNull)
            return true;
        // An empty text key matches a null text, as a typed search would.
        return fNull && key.typeId() == QMetaType::QString && key.toString().isEmpty();
    }
    const bool numeric = f.kind() == FieldKind::Float || f.kind() == FieldKind::Integer ||
                         f.kind() == FieldKind::DateTime;
    if (numeric) {
        double a = 0, b = 0;
        if (!toDayValue(fieldValue, a))
            return false;
        if (!toDayValue(key, b)) {
            const QString t = key.toString().trimmed();
            if (f.kind() == FieldKind::DateTime) {
                if (!fmt::tryStrToDate(t, b))
                    return false;
            } else if (!fmt::tryStrToFloat(t, b)) {
                bool ok = false;
                b = t.toDouble(&ok);
                if (!ok)
                    return false;
            }
        }
        return a == b;
    }
    const QString a = fieldValue.toString(), b = key.toString();
    const Qt::CaseSensitivity cs = opt.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    return opt.partialKey ? a.startsWith(b, cs) : a.compare(b, cs) == 0;
}

}  // namespace

bool Dataset::locate(const QString& fieldList, const std::vector<Value>& values, LocateOptions opt)
{
    checkActive();
    checkBrowseMode();
    const QStringList names = splitNames(fieldList);
    if (names.size() != int(values.size()))
        throw Error(msg::text(msg::Id::LocateArity, {displayName(), QString::number(names.size()), QString::number(values.size())}));
    std::vector<Field*> fs;
    for (const QString& n : names)
        fs.push_back(&fieldByName(n));
    const int saved = cur_;
    for (int i = 0; i < int(order_.size()); ++i) {
        cur_ = i;  // field values read the row at cur_
        bool all = true;
        for (size_t k = 0; k < fs.size() && all; ++k)
            all = keyMatches(*fs[k], fs[k]->value(), values[k], opt);
        if (all) {
            cur_ = saved;
            bof_ = eof_ = false;
            doScroll(i);
            return true;
        }
    }
    cur_ = saved;
    return false;
}

std::optional<Value> Dataset::lookup(const QString& keyFields, const std::vector<Value>& keys,
                                     const QString& resultField) const
{
    if (!active())
        return std::nullopt;
    const QStringList names = splitNames(keyFields);
    if (names.size() != int(keys.size()))
        throw Error(msg::text(msg::Id::LookupArity, {displayName(), QString::number(names.size()), QString::number(keys.size())}));
    std::vector<const Field*> fs;
    for (const QString& n : names) {
        const Field& f = fieldByName(n);
        if (f.role_ != Field::Role::Data)
            throw Error(msg::text(msg::Id::LookupNeedsDataField, {displayName(), n}));
        fs.push_back(&f);
    }
    const Field& result = fieldByName(resultField);
    const bool editing = state_ == DataState::Edit || state_ == DataState::Insert;
    for (int i = 0; i < int(order_.size()); ++i) {
        const bool useBuffer = editing && i == cur_;
        auto valueIn = [&](int column) {
            return useBuffer ? editBuffer_.values[size_t(column)] : valueOf(order_[size_t(i)], column);
        };
        bool all = true;
        for (size_t k = 0; k < fs.size() && all; ++k)
            all = keyMatches(*fs[k], valueIn(fs[k]->column_), keys[k], {});
        if (all) {
            if (result.role_ == Field::Role::Data)
                return valueIn(result.column_);
            return std::nullopt;  // lookup of a lookup: not supported
        }
    }
    return std::nullopt;
}

// --- editing ---------------------------------------------------------------

void Dataset::checkBrowseMode()
{
    if (state_ == DataState::Edit || state_ == DataState::Insert) {
        if (controlsDisabled_ == 0)
            for (DataSource* s : sources_)
                s->notifyUpdateData();
        if (rowModified_)
            post();
        else
            cancel();
    }
}

void Dataset::startInsert(bool atEnd)
{
    checkActive();
    if (readOnly_)
        throw Error(msg::text(msg::Id::DatasetReadOnly, {displayName()}));
    checkBrowseMode();
    fire(beforeInsert);
    // The new row takes its place in the row list at once, so that grids show it.
    const int rowIndex = int(slot_.size());
    Row r;
    r.values.assign(size_t(columnCount_), Value());
    r.status = UpdateStatus::Inserted;
    slot_.push_back(int(rows_.size()));
    rows_.push_back(r);
    dead_.push_back(0);
    int pos;  // in order_
    if (atEnd || order_.empty()) {
        pos = atEnd ? int(order_.size()) : 0;
        if (atEnd)
            all_.push_back(rowIndex);
        else
            all_.insert(all_.begin(), rowIndex);
    } else {
        pos = std::max(cur_, 0);
        const int before = order_[size_t(pos)];
        all_.insert(std::find(all_.begin(), all_.end(), before), rowIndex);
    }
    order_.insert(order_.begin() + pos, rowIndex);
    cur_ = pos;
    bof_ = eof_ = false;
    editBuffer_ = r;
    rowModified_ = false;
    std::fill(blobTouched_.begin(), blobTouched_.end(), false);
    setStateAndNotify(DataState::Insert);
    notifyDataSetChanged();
    fire(afterInsert);
}

void Dataset::insert() { startInsert(false); }
void Dataset::append() { startInsert(true); }

void Dataset::edit()
{
    checkActive();
    if (state_ == DataState::Edit || state_ == DataState::Insert)
        return;
    if (order_.empty()) {
        insert();
        return;
    }
    if (readOnly_)
        throw Error(msg::text(msg::Id::DatasetReadOnly, {displayName()}));
    fire(beforeEdit);
    editBuffer_.values = valuesOf(currentIndex());
    rowModified_ = false;
    std::fill(blobTouched_.begin(), blobTouched_.end(), false);
    setStateAndNotify(DataState::Edit);
    fire(afterEdit);
}

void Dataset::post()
{
    if (state_ != DataState::Edit && state_ != DataState::Insert)
        throw Error(msg::text(msg::Id::DatasetNotEditing, {displayName()}));
    if (controlsDisabled_ == 0)
        for (DataSource* s : sources_)
            s->notifyUpdateData();
    fire(beforePost);
    for (const auto& f : fields_)
        if (f->required && f->role_ == Field::Role::Data && f->isNull())
            throw Error(msg::text(msg::Id::FieldRequired, {f->displayLabel.isEmpty() ? f->name_ : f->displayLabel}));
    const int rowIndex = order_[size_t(cur_)];
    const bool inserting = state_ == DataState::Insert;
    if (!cachedUpdates_) {
        // Written at once; on failure nothing changes here and the row stays in edit.
        Row change;
        change.values = editBuffer_.values;
        change.original = inserting ? std::vector<Value>(size_t(columnCount_)) : valuesOf(rowIndex);
        writeThrough(inserting ? UpdateStatus::Inserted : UpdateStatus::Modified, change);
        Row& row = materialize(rowIndex);
        row.values = std::move(editBuffer_.values);
        row.status = UpdateStatus::Unmodified;
    } else {
        Row& row = materialize(rowIndex);
        if (inserting) {
            row.status = UpdateStatus::Inserted;
        } else if (row.status == UpdateStatus::Unmodified) {
            row.original = row.values;
            row.status = UpdateStatus::Modified;
        }
        row.values = std::move(editBuffer_.values);
        addPending(rowIndex);
    }
    editBuffer_ = Row();
    rowModified_ = false;
    setStateAndNotify(DataState::Browse);
    notifyDataSetChanged();
    fire(afterPost);
}

void Dataset::cancel()
{
    if (state_ != DataState::Edit && state_ != DataState::Insert)
        return;
    const bool inserting = state_ == DataState::Insert;
    editBuffer_ = Row();
    rowModified_ = false;
    std::fill(blobTouched_.begin(), blobTouched_.end(), false);
    if (inserting && cur_ >= 0) {
        const int rowIndex = order_[size_t(cur_)];
        dropRow(rowIndex);
        if (cur_ >= int(order_.size()))
            cur_ = int(order_.size()) - 1;
    }
    bof_ = order_.empty() || cur_ == 0;
    eof_ = order_.empty();
    setStateAndNotify(DataState::Browse);
    notifyDataSetChanged();
    fire(afterCancel);
}

// Takes a row out of the dataset for good.
void Dataset::dropRow(int rowIndex)
{
    dead_[size_t(rowIndex)] = 1;
    all_.erase(std::remove(all_.begin(), all_.end(), rowIndex), all_.end());
    order_.erase(std::remove(order_.begin(), order_.end(), rowIndex), order_.end());
    pending_.erase(std::remove(pending_.begin(), pending_.end(), rowIndex), pending_.end());
    applied_ = std::min(applied_, pending_.size());
    if (Row* r = changedRow(rowIndex)) {
        r->values.clear();
        r->original.clear();
    }
}

void Dataset::rebuildOrder()
{
    order_.clear();
    order_.reserve(all_.size());
    for (int r : all_)
        if (statusOf(r) != UpdateStatus::Deleted)
            order_.push_back(r);
}

void Dataset::addPending(int rowIndex)
{
    if (std::find(pending_.begin(), pending_.end(), rowIndex) == pending_.end())
        pending_.push_back(rowIndex);
}

void Dataset::remove()
{
    checkActive();
    if (state_ == DataState::Insert) {
        cancel();
        return;
    }
    if (order_.empty())
        throw Error(msg::text(msg::Id::DatasetEmptyDelete, {displayName()}));
    if (readOnly_)
        throw Error(msg::text(msg::Id::DatasetReadOnly, {displayName()}));
    fire(beforeDelete);
    const int rowIndex = order_[size_t(cur_)];
    if (!cachedUpdates_) {
        Row change;
        change.values = valuesOf(rowIndex);
        change.original = change.values;
        writeThrough(UpdateStatus::Deleted, change);
        dropRow(rowIndex);
    } else if (statusOf(rowIndex) == UpdateStatus::Inserted) {
        dropRow(rowIndex);  // never reached the database
    } else {
        materialize(rowIndex).status = UpdateStatus::Deleted;
        addPending(rowIndex);
        rebuildOrder();
    }
    // A pending edit of the deleted row is dropped with it.
    editBuffer_ = Row();
    rowModified_ = false;
    if (cur_ >= int(order_.size()))
        cur_ = int(order_.size()) - 1;
    bof_ = order_.empty() || cur_ == 0;
    eof_ = order_.empty();
    std::fill(blobTouched_.begin(), blobTouched_.end(), false);
    setStateAndNotify(DataState::Browse);
    notifyDataSetChanged();
    fire(afterDelete);
    fire(afterScroll);
}

// --- cached updates ----------------------------------------------------------

void Dataset::setCachedUpdates(bool on)
{
    if (on == cachedUpdates_)
        return;
    if (!on && updatesPending())
        throw Error(msg::text(msg::Id::DatasetPendingUpdates, {displayName()}));
    cachedUpdates_ = on;
}

void Dataset::applyUpdates()
{
    checkActive();
    if (state_ == DataState::Edit || state_ == DataState::Insert)
        post();
    if (pending_.empty()) {
        applied_ = 0;
        return;
    }
    if (!updateObject_) {
        if (database())
            throw Error(msg::text(msg::Id::DatasetNoUpdateObject, {displayName()}));
        applied_ = pending_.size();  // in-memory table: nothing to send
        return;
    }
    // Nothing is marked before every change went through: a failure leaves
    // the whole cache pending and intact for a retry after rollback.
    for (int rowIndex : pending_) {
        const Row& r = *changedRow(rowIndex);
        updateObject_->execute(*this, r.status, r.values, oldValuesOf(r));
    }
    applied_ = pending_.size();
}

void Dataset::commitUpdates()
{
    if (applied_ == 0)
        return;
    bool removedRows = false;
    for (size_t i = 0; i < applied_; ++i) {
        const int rowIndex = pending_[i];
        Row& r = *changedRow(rowIndex);
        if (r.status == UpdateStatus::Deleted) {
            dead_[size_t(rowIndex)] = 1;
            r.values.clear();
            all_.erase(std::remove(all_.begin(), all_.end(), rowIndex), all_.end());
            removedRows = true;
        }
        r.status = UpdateStatus::Unmodified;
        r.original.clear();
    }
    pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(applied_));
    applied_ = 0;
    if (removedRows) {
        // Keep the current row across the rebuild.
        const int current = cur_ >= 0 && cur_ < int(order_.size()) ? order_[size_t(cur_)] : -1;
        rebuildOrder();
        if (current >= 0)
            cur_ = int(std::find(order_.begin(), order_.end(), current) - order_.begin());
    }
}

void Dataset::cancelUpdates()
{
    if (!active())
        return;
    cancel();
    if (pending_.empty())
        return;
    const int current = cur_ >= 0 && cur_ < int(order_.size()) ? order_[size_t(cur_)] : -1;
    const std::vector<int> pending = pending_;
    for (int rowIndex : pending) {
        Row& r = *changedRow(rowIndex);
        if (r.status == UpdateStatus::Inserted) {
            dropRow(rowIndex);
            continue;
        }
        if (!r.original.empty())
            r.values = std::move(r.original);
        r.original.clear();
        r.status = UpdateStatus::Unmodified;
    }
    pending_.clear();
    applied_ = 0;
    rebuildOrder();
    auto it = std::find(order_.begin(), order_.end(), current);
    cur_ = it != order_.end() ? int(it - order_.begin()) : (order_.empty() ? -1 : 0);
    bof_ = order_.empty() || cur_ == 0;
    eof_ = order_.empty();
    notifyDataSetChanged();
}

bool Dataset::updatesPending() const
{
    return !pending_.empty();
}

UpdateStatus Dataset::updateStatus() const
{
    const int ri = currentIndex();
    if (ri < 0)
        return UpdateStatus::Unmodified;
    if (state_ == DataState::Insert)
        return UpdateStatus::Inserted;
    return statusOf(ri);
}

// --- data sources --------------------------------------------------------

void Dataset::addDataSource(DataSource* ds)
{
    if (!ds || std::find(sources_.begin(), sources_.end(), ds) != sources_.end())
        return;
    if (ds->dataset_ && ds->dataset_ != this)
        ds->dataset_->removeDataSource(ds);
    sources_.push_back(ds);
    ds->dataset_ = this;
}

void Dataset::removeDataSource(DataSource* ds)
{
    auto it = std::find(sources_.begin(), sources_.end(), ds);
    if (it != sources_.end()) {
        sources_.erase(it);
        if (ds->dataset_ == this)
            ds->dataset_ = nullptr;
    }
}

void Dataset::enableControls()
{
    if (controlsDisabled_ > 0 && --controlsDisabled_ == 0) {
        for (DataSource* s : sources_) {
            s->notifyActive(active());
            s->notifyState(state_);
        }
        notifyDataSetChanged();
    }
}

void Dataset::setStateAndNotify(DataState s)
{
    if (state_ == s)
        return;
    state_ = s;
    if (controlsDisabled_ == 0)
        for (DataSource* src : sources_)
            src->notifyState(s);
}

void Dataset::notifyDataSetChanged()
{
    if (controlsDisabled_ == 0)
        for (DataSource* s : sources_)
            s->notifyDataSetChanged();
}

void Dataset::notifyScrolled()
{
    if (controlsDisabled_ == 0)
        for (DataSource* s : sources_)
            s->notifyScrolled();
}

void Dataset::notifyField(Field* f)
{
    if (controlsDisabled_ == 0)
        for (DataSource* s : sources_)
            s->notifyField(f);
}

void Dataset::resetRows()
{
    editBuffer_ = Row();
    rowModified_ = false;
    clearRows();
    pending_.clear();
    applied_ = 0;
    cur_ = -1;
    bof_ = eof_ = true;
    setStateAndNotify(DataState::Browse);
    notifyDataSetChanged();
}

// ===========================================================================
// MemTable

void MemTable::emptyTable()
{
    if (!active())
        return;
    resetRows();
}

}  // namespace db
