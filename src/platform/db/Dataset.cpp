// Dataset core: row buffer, states, navigation, editing, events and
// data-source notifications. Field.cpp holds the fields, CachedUpdates.cpp
// the record of pending changes, Query.cpp the SQL side, Database.cpp the
// database component.

#include "platform/db/DatasetValues.h"

#include <algorithm>

namespace db {

using namespace detail;

// ===========================================================================
// Dataset

Dataset::Dataset(const QString& name) : objectName(name), name_(name) {}

Dataset::~Dataset()
{
    if (registeredDb_)
        registeredDb_->unregisterDataset(this);
    // setDataSet(nullptr) takes the source out of sources_ through removeDataSource, so the loop
    // needs a copy. It also tells the links that they are inactive.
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
    // The plain dataset has no result of its own: its declared data fields become the columns and
    // it opens without rows. Lookup fields take no column.
    for (const auto& f : fields_)
        if (f->declared_ && f->role_ == Field::Role::Data)
            columns.push_back(ColumnInfo{f->name_, f->kind_, f->size_});
}

void Dataset::writeThrough(UpdateStatus kind, Row& row)
{
    // Without an update object nothing is written and the change stays in memory. An exception
    // from execute reaches post or remove before they alter the row.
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
    // The columns are remembered only after the binding succeeded, so a failed opening does not
    // count as bound.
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
    // Holds the result column of each declared data field, and -1 for the other fields. taken
    // keeps one column from serving two declared fields.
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

    // The field list is changed only from here on. A declared field missing from the result has
    // thrown by now, with the list still intact.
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
            // A declared kind or size wins over the result's. An unknown kind or a size of 0 is
            // filled in from the column, and then stays for later openings too.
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
            // Three result columns named "id" become "id", "id_1" and "id_2": the number rises
            // until findField, which ignores case, finds no such name.
            int n = 1;
            while (findField(name + QLatin1Char('_') + QString::number(n)))
                ++n;
            name += QLatin1Char('_') + QString::number(n);
        }
        std::unique_ptr<Field> f;
        // A field already reused has left a null pointer behind and is skipped. Old fields that no
        // column claims are destroyed when this method returns, so pointers to them end here.
        for (auto& p : previous)
            if (p && p->name_ == name) {
                f = std::move(p);
                break;
            }
        if (!f)
            f = std::make_unique<Field>(this, name, columns[i].kind, columns[i].size);
        // A reused field takes over the new column's kind, size and position, which may differ
        // from the previous opening.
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
    // Nothing has changed yet, so a handler that throws leaves the dataset closed.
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
        // The state is still Inactive here, so a failed opening leaves a closed dataset without
        // half-loaded rows.
        clearRows();
        throw;
    }
    // Row indexes count the rows of store_ first and those of rows_ after them. slot_ holds -1 for
    // a row still in store_, otherwise its place in rows_: three stored and two loose rows give
    // -1, -1, -1, 0, 1.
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
    // order_ lists the visible rows and all_ also keeps those marked deleted; at opening they are
    // equal.
    order_ = all_;
    dead_.assign(size_t(n), 0);
    // Sized again because bindFields may have changed columnCount_ since clearRows.
    cellCache_.assign(size_t(columnCount_), Value());
    cellCacheRow_.assign(size_t(columnCount_), -1);
    pending_.clear();
    applied_ = 0;
    // An empty result has no current row and both bof_ and eof_ set; otherwise the first row is
    // current and only bof_ is set.
    cur_ = n > 0 ? 0 : -1;
    bof_ = true;
    eof_ = n == 0;
    rowModified_ = false;
    blobTouched_.assign(size_t(columnCount_), false);
    if (Database* db = database()) {
        db->registerDataset(this);
        // Remembered so that close unregisters from this same database, whatever database()
        // answers by then.
        registeredDb_ = db;
    }
    // Set before the notifications, so that controls reading the dataset find it open.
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
    // Pending changes are dropped without being sent, and so is an edit in progress.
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
            // The state comes before the active flag here, the reverse of open.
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
    // Fields are separate heap objects and a growing list moves only their pointers, so the
    // returned reference lasts as long as the field itself.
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
    // -1 equals no row index, so a value cached from earlier rows cannot be returned for new ones.
    cellCacheRow_.assign(size_t(columnCount_), -1);
}

// Turns the position cur_ into a row index, or -1 without a current row. Positions shift as rows
// come and go, but a row keeps its index until the rows are cleared.
int Dataset::currentIndex() const
{
    if (cur_ < 0 || cur_ >= int(order_.size()))
        return -1;
    return order_[size_t(cur_)];
}

// Gives a row that can be changed, copying it out of store_ on first use and pointing slot_ at the
// copy. The reference holds until the next row is added to rows_, since the vector may move.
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
    // The values of a dropped row are cleared, so a column past their end reads as null.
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
    // The method returns a reference, so null needs an object that outlives the call.
    static const Value null;
    // During an edit the buffer answers, not the stored row.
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
    // This refers to the cache entry, which is overwritten when the same column is read on another
    // row; copy the value to keep it.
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
    // A row without a changed copy is still as it was read, so its current value is the old one.
    if (!r)
        return valueOf(ri, column);
    if (r->status == UpdateStatus::Inserted && r->original.empty())
        return {};
    // original is filled only by cached updates; without it the stored values are the old ones.
    // The edit buffer is not consulted, so during an edit this gives the value before it.
    const auto& src = r->original.empty() ? r->values : r->original;
    return column < int(src.size()) ? src[size_t(column)] : Value();
}

Value Dataset::valueAtPos(int pos, int column) const
{
    if (!active() || pos < 0 || pos >= int(order_.size()) || column < 0 || column >= columnCount_)
        return {};
    // Only the row being edited is read from the buffer; its neighbours come from storage.
    if ((state_ == DataState::Edit || state_ == DataState::Insert) && pos == cur_)
        return column < int(editBuffer_.values.size()) ? editBuffer_.values[size_t(column)] : Value();
    return valueOf(order_[size_t(pos)], column);
}

void Dataset::checkOwnField(const Field& f) const
{
    // A field of another dataset carries that dataset's column number and would read the wrong
    // column here.
    if (f.owner_ != this)
        throw Error(msg::text(msg::Id::FieldNotOfDataset, {f.name_, displayName()}));
}

Value Dataset::valueAt(int recNo, const Field& f) const
{
    checkOwnField(f);
    // Record numbers start at 1 and positions at 0. A lookup field has no column of its own, so
    // its value is worked out by the field.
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
    // A new row has no old values: one null for each column.
    if (r.status == UpdateStatus::Inserted)
        return std::vector<Value>(size_t(columnCount_));
    // A row deleted without an earlier change has no original, but its values are still those that
    // were read.
    return r.original.empty() ? r.values : r.original;
}

void Dataset::setRowValue(Field& f, const Value& v)
{
    // Outside an edit the buffer is empty, so the call is ignored without an error.
    if (f.column_ < 0 || f.column_ >= int(editBuffer_.values.size()))
        return;
    editBuffer_.values[size_t(f.column_)] = v;
    // Set even when the new value equals the old one; checkBrowseMode then posts the row instead
    // of cancelling it.
    rowModified_ = true;
    // The mark stays until a later edit, insert, cancel, delete or scroll clears it, so it still
    // stands while post writes the row.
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

// Callers leave the edit first (checkBrowseMode).
void Dataset::doScroll(int newIndex)
{
    // Also runs when the index stays the same: first() on the first row still notifies the
    // controls and fires afterScroll.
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
    // With no rows this passes -1, the value for no current row.
    doScroll(int(order_.size()) - 1);
}

int Dataset::moveBy(int distance)
{
    checkActive();
    checkBrowseMode();
    // Read after checkBrowseMode, which can drop an untouched inserted row and so shorten order_.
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
    // The flags turn only when the move would go past an end. With five rows and cur_ at 3, next()
    // reaches 4 with eof_ false; another next() stays at 4 and sets eof_. A loop that runs until
    // eof_ therefore handles the last row once.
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
    // Out-of-range numbers are clamped, not refused: with five rows, 0 goes to the first and 99 to
    // the last.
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
        // A value that cannot be read as a number counts as no match, not as an error.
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
        // Numbers and dates compare exactly; the partial and case options apply only to the other
        // kinds.
        return a == b;
    }
    const QString a = fieldValue.toString(), b = key.toString();
    const Qt::CaseSensitivity cs = opt.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // A partial key must begin the field's text: "SIL" finds "SILVA" but not the reverse, and an
    // empty key matches any text that is not null.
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
    // The search moves cur_ without telling anyone, because Field::value reads the current row. It
    // starts at the first row, so repeating a search finds the same row again.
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
    // On a miss the position, bof_ and eof_ are as they were after checkBrowseMode, which may have
    // posted or cancelled an edit.
    cur_ = saved;
    return false;
}

// Searches without moving the current row or firing events. No match, or a closed dataset, gives
// nullopt, while a matching row with a null result gives an optional that holds a null value.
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
        // Keys are read by column, which a lookup field does not have.
        if (f.role_ != Field::Role::Data)
            throw Error(msg::text(msg::Id::LookupNeedsDataField, {displayName(), n}));
        fs.push_back(&f);
    }
    const Field& result = fieldByName(resultField);
    const bool editing = state_ == DataState::Edit || state_ == DataState::Insert;
    for (int i = 0; i < int(order_.size()); ++i) {
        // The row being edited takes part with its unposted values.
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

void Dataset::updateRecord()
{
    // A control handing over its text can lead back here; updatingRecord_ stops that second round.
    if (controlsDisabled_ != 0 || updatingRecord_ || !active())
        return;
    updatingRecord_ = true;
    try {
        for (DataSource* s : std::vector<DataSource*>(sources_))
            s->notifyUpdateData();
    } catch (...) {
        // Left set, the flag would silently skip every later update.
        updatingRecord_ = false;
        throw;
    }
    updatingRecord_ = false;
}

void Dataset::checkBrowseMode()
{
    // Controls hand over their text first, since it may set rowModified_ and so decide between
    // post and cancel.
    updateRecord();
    if (state_ == DataState::Edit || state_ == DataState::Insert) {
        // An untouched edit is cancelled, which also removes an untouched new row. If post throws,
        // the caller stops before it moves or changes anything.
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
    // slot_ and dead_ each grow by one entry for the new row index and must stay the same length.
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
        // all_ also holds deleted rows, so a position in order_ does not fit it; the current row
        // is searched by index instead. With order_ 4, 7, 9 and cur_ at 1, the new row goes before
        // 7 in both lists.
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
        // Editing an empty dataset starts a new row; insert makes its own read-only check.
        insert();
        return;
    }
    if (readOnly_)
        throw Error(msg::text(msg::Id::DatasetReadOnly, {displayName()}));
    fire(beforeEdit);
    // Only the buffer changes during the edit, so cancel can discard it and leave the row
    // untouched.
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
    updateRecord();
    if (state_ != DataState::Edit && state_ != DataState::Insert)
        return;  // a control's text ended the edit
    // Fires before the required fields are checked, so the handler can still fill them in. If it
    // or the check throws, the row stays in edit.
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
        // The database already has the row, so even a new one no longer counts as inserted.
        row.status = UpdateStatus::Unmodified;
    } else {
        Row& row = materialize(rowIndex);
        if (inserting) {
            row.status = UpdateStatus::Inserted;
        } else if (row.status == UpdateStatus::Unmodified) {
            // Kept from the first change only. A value edited from 10 to 20 and then to 30 keeps
            // 10 as the original and is sent as one change to 30. A row that is still Inserted
            // stays so however often it is edited.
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
    // The new row was already in the lists, so cancelling has to take it out again.
    if (inserting && cur_ >= 0) {
        const int rowIndex = order_[size_t(cur_)];
        dropRow(rowIndex);
        // After a cancelled append the position lies past the end and steps back to the last row,
        // or to -1 when none is left.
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
    // The index stays occupied and is only marked, because removing its entry would shift the
    // indexes of the rows after it.
    dead_[size_t(rowIndex)] = 1;
    all_.erase(std::remove(all_.begin(), all_.end(), rowIndex), all_.end());
    order_.erase(std::remove(order_.begin(), order_.end(), rowIndex), order_.end());
    pending_.erase(std::remove(pending_.begin(), pending_.end(), rowIndex), pending_.end());
    // applied_ counts entries from the front of pending_; the cap keeps commitUpdates from reading
    // past its end.
    applied_ = std::min(applied_, pending_.size());
    if (Row* r = changedRow(rowIndex)) {
        r->values.clear();
        r->original.clear();
    }
}

// Leaves out deleted rows, which stay in all_ so that cancelUpdates can bring them back at their
// old place. The caller must set cur_ again afterwards.
void Dataset::rebuildOrder()
{
    order_.clear();
    order_.reserve(all_.size());
    for (int r : all_)
        if (statusOf(r) != UpdateStatus::Deleted)
            order_.push_back(r);
}

// A row is listed once, at the place of its first change, and applyUpdates sends the changes in
// this order.
void Dataset::addPending(int rowIndex)
{
    if (std::find(pending_.begin(), pending_.end(), rowIndex) == pending_.end())
        pending_.push_back(rowIndex);
}

void Dataset::remove()
{
    checkActive();
    updateRecord();
    // A row not yet posted is simply cancelled, without the delete events.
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
        // Taken from the stored row, so unposted edits do not enter the delete.
        change.values = valuesOf(rowIndex);
        change.original = change.values;
        // Written before the row is dropped; if the write throws, the row stays.
        writeThrough(UpdateStatus::Deleted, change);
        dropRow(rowIndex);
    } else if (statusOf(rowIndex) == UpdateStatus::Inserted) {
        dropRow(rowIndex);  // never reached the database
    } else {
        // An original kept from an earlier change is left in place, so the delete is sent with the
        // values first read.
        materialize(rowIndex).status = UpdateStatus::Deleted;
        addPending(rowIndex);
        rebuildOrder();
    }
    // A pending edit of the deleted row is dropped with it.
    editBuffer_ = Row();
    rowModified_ = false;
    // The following row moves up into the position; after deleting the last row the position steps
    // back, to -1 when none is left.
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


// --- data sources --------------------------------------------------------

void Dataset::addDataSource(DataSource* ds)
{
    if (!ds || std::find(sources_.begin(), sources_.end(), ds) != sources_.end())
        return;
    // A source follows one dataset at a time, so it leaves the other one first.
    if (ds->dataset_ && ds->dataset_ != this)
        ds->dataset_->removeDataSource(ds);
    sources_.push_back(ds);
    // No notification is sent here; DataSource::setDataSet informs its links after this returns.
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
    // Disabling is counted, so only the last matching call refreshes the controls, and a surplus
    // call does nothing.
    if (controlsDisabled_ > 0 && --controlsDisabled_ == 0) {
        for (DataSource* s : sources_) {
            // Notifications were dropped, not queued, while the controls were disabled, so the
            // sources now get the present state in full.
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
    // Changed before the sources are told, so that a control asking back sees the new state.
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

// Empties the dataset but keeps it open with its columns; pending changes and an edit in progress
// are dropped without being sent.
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
