#pragma once
// The dataset layer: Database, Query, in-memory tables, fields, parameters,
// states, cached updates through an update object, events and data sources.
// Screens and reports work only through this header; the driver underneath
// (Driver.h) is never named above it.

#include "platform/db/Driver.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace db {

// Error of the dataset layer itself (missing field, parameter without value,
// field set outside edit, ...). Database errors arrive as DbError.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// Silent abort: ends the current operation without any message. A
// before-event that throws it abandons the operation quietly.
class Abort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

class Database;
class Dataset;
class Query;
class DataSource;
class UpdateSQL;

enum class DataState { Inactive, Browse, Edit, Insert };

// What happened to a row since the cache was last committed.
enum class UpdateStatus { Unmodified, Modified, Inserted, Deleted };

// ---------------------------------------------------------------------------
class Database {
public:
    Database();
    ~Database();  // detaches (never closes a foreign handle) and unregisters
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The alias by which queries find this database ("Data_Base"); matched
    // without regard to case.
    void setAliasName(const QString& alias);
    const QString& aliasName() const;
    static Database* find(const QString& alias);

    // name=value lines. Lookup without regard to case, the first line of a
    // name wins. Replacing the list while connected is an error.
    void setParams(const QStringList& lines);
    const QStringList& params() const;
    QString paramValue(const QString& name) const;  // empty when missing
    bool hasParam(const QString& name) const;

    // Attach to a native handle that someone else owns; detach without closing it.
    void attach(void* nativeHandle);
    void detach();
    bool isAttached() const;

    // Connected when attached or connected by itself.
    bool connected() const;
    // Connects by itself from the parameter list when needed (then runs the
    // connection handler) and returns the live connection.
    Connection& connection();
    void close();  // closes the datasets, then detaches or disconnects

    // Runs before the database connects by itself (not before attach): an
    // exception stops the connection and reaches the query that caused it.
    std::function<void(Database&)> beforeConnect;
    // Runs after the database connected by itself (not after attach).
    std::function<void(Database&)> onConnect;

    void startTransaction();
    void commit();
    void rollback();
    bool inTransaction() const;

    // Datasets bound to this database, in creation order.
    const std::vector<Dataset*>& datasets() const;
    void closeDatasets();

    // Used by datasets to register themselves.
    void registerDataset(Dataset* ds);
    void unregisterDataset(Dataset* ds);

private:
    friend class Dataset;
    QString alias_;
    QStringList params_;
    std::unique_ptr<Connection> conn_;
    bool attached_ = false;
    std::vector<Dataset*> datasets_;
};

// The reads of one state of a database: while it lives, the statements of the
// database's connection run in a read-only transaction whose reads all see
// the database as it was at its first read, so figures read one after another
// (a printout's queries) never mix in a change another session commits
// meanwhile. Inside a transaction already active it adds nothing: the reads
// belong to that transaction. Ends (a read-only rollback) when destroyed,
// which must come before the database's connection closes.
class ReadSnapshot {
public:
    explicit ReadSnapshot(Database& database);
    // The database of an alias; none by that name: no snapshot (the
    // statements themselves report the missing database).
    explicit ReadSnapshot(const QString& alias);
    ~ReadSnapshot();
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;
    // Ends the snapshot before its scope does (once the last read is done).
    void end();

private:
    void begin(Database& database);
    Connection* conn_ = nullptr;  // set when this snapshot began the transaction
};

// ---------------------------------------------------------------------------
class Field {
public:
    enum class Role { Data, Lookup };

    Field(Dataset* owner, const QString& name, FieldKind kind, int size = 0);

    const QString& fieldName() const { return name_; }
    FieldKind kind() const { return kind_; }
    int size() const { return size_; }
    int index() const;  // position in the dataset's field list
    Dataset& dataset() const { return *owner_; }
    bool isBlob() const { return kind_ == FieldKind::Memo || kind_ == FieldKind::Blob; }

    // Presentation settings, kept across reopenings for declared fields.
    QString displayLabel;   // grid title and name in messages; the field name when empty
    QString displayFormat;  // number or date format of the format layer
    int displayWidth = 0;   // characters
    bool visible = true;
    bool readOnly = false;
    bool required = false;

    // Lookup field: its value is resultField of the row of lookupDataset whose
    // lookupKeyFields equal this dataset's keyFields. Setting it stores the
    // matching key into keyFields.
    Role role() const { return role_; }
    void setLookup(Dataset* lookupDataset, const QString& keyFields, const QString& lookupKeyFields,
                   const QString& resultField);
    Dataset* lookupDataset() const { return lookupDataset_; }
    const QString& keyFields() const { return keyFields_; }
    const QString& lookupKeyFields() const { return lookupKeyFields_; }
    const QString& lookupResultField() const { return lookupResultField_; }

    // Current value (the edit buffer while editing).
    Value value() const;
    bool isNull() const;
    QString asString() const;      // numbers in shortest form, dates in the short date format
    double asFloat() const;        // null -> 0; text converted or a clear error
    qint64 asInteger() const;      // rounds half away from zero
    double asDateTime() const;     // day-based
    bool asBoolean() const;
    QString displayText() const;   // with displayFormat applied; empty for null

    // The label, else the field name: how messages name the field.
    QString caption() const;

    // Setting requires the dataset in edit or insert state (else db::Error).
    // Texts are read as the field displays them: a number may carry the
    // thousands separators of its display format.
    void setValue(const Value& v);
    void setAsString(const QString& s);   // converts to the field's kind
    void setAsFloat(double v);
    void setAsInteger(qint64 v);
    void setAsDateTime(double v);
    void clear();

    // Turns a typed text into the text setAsString converts (completes a
    // partial date, for instance); none by default.
    std::function<QString(const QString&)> textFilter;

    // Value before the current edit, and the edited value.
    Value oldValue() const;
    Value newValue() const;

    // For long-text and binary fields: set when written since the edit began.
    bool modified() const;

private:
    friend class Dataset;
    friend class UpdateSQL;
    Dataset* owner_;
    QString name_;
    FieldKind kind_;
    int size_;
    Role role_ = Role::Data;
    Dataset* lookupDataset_ = nullptr;
    QString keyFields_, lookupKeyFields_, lookupResultField_;
    int column_ = -1;  // column in the row buffer (-1 for lookup fields)
    bool declared_ = false;  // declared in code: survives reopenings
    Value lookupValue() const;
    Value lookupValueAt(int recNo) const;
    const StoredCell* storedCell() const;  // see Dataset::storedCell
    double asFloatSlow() const;
    double asDateTimeSlow() const;
    QString asStringSlow() const;
    QString textOf(const Value& v) const;         // asString of a value of this field
    QString displayTextOf(const Value& v) const;  // displayText of a value of this field
    void checkWritable() const;
    Value coerce(const Value& v) const;
};

// ---------------------------------------------------------------------------
class Param {
public:
    Param(const QString& name) : name_(name) {}
    const QString& name() const { return name_; }
    ParamType dataType() const { return type_; }
    void setDataType(ParamType t) { type_ = t; }

    const Value& value() const { return value_; }
    void setValue(const Value& v) { value_ = v; bound_ = true; }
    bool isNull() const { return !value_.isValid() || value_.isNull(); }
    bool bound() const { return bound_; }
    // Null by clearing; a cleared parameter counts as having a value.
    void clear() { value_ = Value(); bound_ = true; }

    void setAsFloat(double v) { type_ = ParamType::Float; setValue(v); }
    void setAsInteger(qint64 v) { type_ = ParamType::Integer; setValue(v); }
    void setAsString(const QString& v) { type_ = ParamType::String; setValue(v); }
    void setAsDate(double day);          // drops the fraction
    void setAsDateTime(double v) { type_ = ParamType::DateTime; setValue(v); }
    double asFloat() const;
    QString asString() const;

private:
    QString name_;
    ParamType type_ = ParamType::Unknown;
    Value value_;
    bool bound_ = false;
};

// Parses the parameters of a statement: ":NAME" and ":1", not inside string
// literals, quoted identifiers or comments; one entry per name (first
// spelling kept), in order of first appearance. "::" and ":=" are not
// parameters.
QStringList parseParamNames(const QString& sql);

// ---------------------------------------------------------------------------
// Observer of a data source: controls and report pipelines implement it.
class DataLink {
public:
    virtual ~DataLink();
    virtual void activeChanged(bool /*active*/) {}
    virtual void dataSetChanged() {}             // opened, reopened, rows changed
    virtual void scrolled() {}                   // current row moved
    virtual void stateChanged(DataState) {}
    virtual void fieldChanged(Field* /*field*/) {}  // nullptr: the whole row
    // Asked before a post so that editors write pending text into fields.
    virtual void updateData() {}

    DataSource* dataSource() const { return source_; }
    void setDataSource(DataSource* ds);

private:
    friend class DataSource;
    DataSource* source_ = nullptr;
};

class DataSource {
public:
    DataSource() = default;
    explicit DataSource(Dataset* ds) { setDataSet(ds); }
    ~DataSource();
    void setDataSet(Dataset* ds);
    Dataset* dataSet() const { return dataset_; }
    void addLink(DataLink* l);
    void removeLink(DataLink* l);
    const std::vector<DataLink*>& links() const { return links_; }

    // Called by the dataset.
    void notifyActive(bool active);
    void notifyDataSetChanged();
    void notifyScrolled();
    void notifyState(DataState s);
    void notifyField(Field* f);
    void notifyUpdateData();

private:
    friend class Dataset;
    Dataset* dataset_ = nullptr;
    std::vector<DataLink*> links_;
};

// ---------------------------------------------------------------------------
// Update object: insert, modify and delete statements whose parameters are
// field names (new values) and "OLD_" plus a field name (values before the
// change). Used when a dataset's changes are applied.
class UpdateSQL {
public:
    QStringList insertSQL, modifySQL, deleteSQL;
    QString databaseName = QStringLiteral("Data_Base");
    // Runs the statement of the given kind for the dataset's current cached row.
    void apply(Dataset& ds, UpdateStatus kind);
    // Runs the statement of the given kind with the given new and old values
    // (one per column of the dataset's row buffer). A statement made only of
    // blanks and comments is skipped. An update or delete is refused ("changed
    // or deleted by another user") when the row is gone or another session
    // changed what the dataset read of it.
    void execute(Dataset& ds, UpdateStatus kind, const std::vector<Value>& values,
                 const std::vector<Value>& oldValues) const;

private:
    void checkUnchanged(Connection& conn, const Dataset& ds, const QString& sql, const std::vector<BoundParam>& params,
                        const std::vector<Value>& oldValues) const;
};

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;
};

// ---------------------------------------------------------------------------
class Dataset {
public:
    using Event = std::function<void(Dataset&)>;

    explicit Dataset(const QString& name = {});
    virtual ~Dataset();
    Dataset(const Dataset&) = delete;
    Dataset& operator=(const Dataset&) = delete;

    QString objectName;

    // --- opening
    void open();
    void close();
    bool active() const { return state_ != DataState::Inactive; }
    void setActive(bool a) { a ? open() : close(); }
    DataState state() const { return state_; }

    // --- fields
    // Declares a persistent field before opening: its presentation settings
    // survive reopenings; for an in-memory table it defines the columns. A
    // declared data field missing from a query's result fails the opening.
    Field& addField(const QString& name, FieldKind kind, int size = 0);
    Field& addLookupField(const QString& name, int size, Dataset* lookupDataset, const QString& keyFields,
                          const QString& lookupKeyFields, const QString& resultField);
    int fieldCount() const { return int(fields_.size()); }
    Field& field(int i) const;
    Field& fieldByName(const QString& name) const;  // clear error naming a missing field
    Field* findField(const QString& name) const;
    const std::vector<std::unique_ptr<Field>>& fields() const { return fields_; }
    QStringList fieldNames() const;

    // --- navigation
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance);  // returns how far it moved
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    int recordCount() const;
    int recNo() const;         // 1-based; 0 when empty
    void setRecNo(int n);
    bool isEmpty() const;
    // Locate by one or more fields ("A;B") and values; moves there when found.
    bool locate(const QString& fields, const std::vector<Value>& values, LocateOptions opt = {});
    std::optional<Value> lookup(const QString& keyFields, const std::vector<Value>& keys,
                                const QString& resultField) const;

    // --- reading any row without moving to it (grids, lists, pipelines)
    // recNo is 1-based as recNo(). The current row reads the edit buffer while
    // editing; lookup fields are resolved. No event fires and no control is
    // told anything. Out of range or closed: null (empty text). A field of
    // another dataset is an error.
    Value valueAt(int recNo, const Field& f) const;
    QString asStringAt(int recNo, const Field& f) const;     // as Field::asString
    QString displayTextAt(int recNo, const Field& f) const;  // as Field::displayText

    // --- editing
    void insert();
    void append();
    void edit();     // on an empty dataset starts an insert
    void post();
    void cancel();
    void remove();   // Delete
    // Posts a pending edit that holds changes, cancels one that holds none
    // (what navigation does before it moves). Controls write pending text first.
    void checkBrowseMode();
    // Asks the controls to write their pending text into the fields (a typed
    // cell puts its row into edit). Every move, insert, delete, post and write
    // of cached updates asks first; a control's refusal propagates and
    // stops the operation. A control that, while writing, makes the dataset
    // ask again is not asked a second time.
    void updateRecord();
    // True when a field was written since the current edit or insert began.
    bool modified() const { return rowModified_; }
    bool canModify() const { return !readOnly_; }
    void setReadOnly(bool r) { readOnly_ = r; }

    // --- cached updates
    bool cachedUpdates() const { return cachedUpdates_; }
    void setCachedUpdates(bool on);
    UpdateSQL* updateObject() const { return updateObject_; }
    void setUpdateObject(UpdateSQL* u) { updateObject_ = u; }
    // Runs the pending changes in order on the database, in one transaction
    // of its own when the caller has none open. On failure the error
    // propagates, that transaction is rolled back whole and every pending
    // change stays pending and intact. An update or delete that changes no
    // row is such a failure.
    void applyUpdates();
    // Clears the applied changes from the cache (changes made after
    // applyUpdates stay pending).
    void commitUpdates();
    // Reverts every pending change: deleted rows return, inserted rows go,
    // modified rows get their old values. Also cancels a pending edit.
    void cancelUpdates();
    bool updatesPending() const;
    UpdateStatus updateStatus() const;  // of the current row

    // --- events (a db::Abort thrown by a before-event abandons the operation)
    Event beforeOpen, afterOpen, afterScroll, beforePost, afterPost, beforeDelete, afterInsert,
        afterDelete, beforeInsert, beforeEdit, afterEdit, afterCancel, afterClose;

    // The database the dataset reads from (null for in-memory tables).
    virtual Database* database() const { return nullptr; }

    // --- data sources
    void addDataSource(DataSource* ds);
    void removeDataSource(DataSource* ds);
    // Disable/enable notification of controls (batch work).
    void disableControls() { ++controlsDisabled_; }
    void enableControls();

    // --- row buffer access for fields and update objects
    Value rowValue(int column) const;       // current row (edit buffer while editing)
    const Value& cell(int column) const;    // the same without a copy (valid until the row changes)
    Value oldRowValue(int column) const;    // before the edit / since last commit
    void setRowValue(Field& f, const Value& v);
    bool blobModified(int column) const;
    // Name used in error messages: objectName, else the constructor's name.
    QString displayName() const;

protected:
    // Subclasses fill the rows.
    struct Row {
        std::vector<Value> values;
        std::vector<Value> original;  // values when cached (for OLD_ and cancel)
        UpdateStatus status = UpdateStatus::Unmodified;
    };
    // Produces columns and rows for open(); the default is an empty in-memory
    // table. Rows go into rowStore() (fetched results: compact) or into rows;
    // the store's rows come first.
    virtual void doOpen(std::vector<ColumnInfo>& columns, std::vector<Row>& rows);
    RowStore& rowStore() { return store_; }
    virtual void doClose() {}
    // Writes one change at once when not in cached-updates mode (update object).
    virtual void writeThrough(UpdateStatus kind, Row& row);
    void setStateAndNotify(DataState s);
    // Drops every row and pending change, keeping the dataset open.
    void resetRows();
    void notifyDataSetChanged();
    void notifyScrolled();
    void notifyField(Field* f);

private:
    friend class Field;
    friend class UpdateSQL;
    friend class Database;
    void checkActive() const;
    void checkEditing(const Field& f) const;
    void bindFields(const std::vector<ColumnInfo>& columns);
    void bindFieldsSlow(const std::vector<ColumnInfo>& columns);
    void startInsert(bool atEnd);
    void doScroll(int newIndex);
    void rebuildOrder();
    void dropRow(int rowIndex);
    void finishEdit();
    void addPending(int rowIndex);
    std::vector<Value> oldValuesOf(const Row& r) const;
    // Value of a column at a position of order_ (edit buffer for the current
    // row while editing); null out of range.
    Value valueAtPos(int pos, int column) const;
    void checkOwnField(const Field& f) const;
    void fire(const Event& e);

    // Rows by index: a fetched row lives in store_ until it changes; then it,
    // like every added row, is a Row in rows_ (slot_ says where).
    int currentIndex() const;                  // row index of the current row, -1 when none
    Row* changedRow(int rowIndex) { return slot_[size_t(rowIndex)] >= 0 ? &rows_[size_t(slot_[size_t(rowIndex)])] : nullptr; }
    const Row* changedRow(int rowIndex) const
    {
        return slot_[size_t(rowIndex)] >= 0 ? &rows_[size_t(slot_[size_t(rowIndex)])] : nullptr;
    }
    Row& materialize(int rowIndex);            // the row as a Row in rows_
    Value valueOf(int rowIndex, int column) const;
    std::vector<Value> valuesOf(int rowIndex) const;
    std::vector<Value> oldValuesAt(int rowIndex) const;
    UpdateStatus statusOf(int rowIndex) const;
    // The stored cell of a column of the current row when it is read from
    // store_ (browsing a fetched, unchanged row), else null.
    const StoredCell* storedCell(int column) const
    {
        if (state_ != DataState::Browse || cur_ < 0 || cur_ >= int(order_.size()) || column < 0)
            return nullptr;
        const int r = order_[size_t(cur_)];
        return slot_[size_t(r)] < 0 ? &store_.at(r, column) : nullptr;
    }
    void clearRows();

    QString name_;
    std::vector<std::unique_ptr<Field>> fields_;
    int columnCount_ = 0;
    RowStore store_;                     // fetched rows (row indexes below store_.rows())
    std::vector<int> slot_;              // per row index: its Row in rows_, -1 while as fetched
    std::vector<Row> rows_;              // changed and added rows; dead rows are skipped
    mutable std::vector<Value> cellCache_;   // cell(): values decoded from store_, per column
    mutable std::vector<int> cellCacheRow_;  // row index each cached value belongs to
    std::vector<int> all_;               // placed rows in order, hidden (cached deleted) included
    std::vector<int> order_;             // visible rows in order
    std::vector<char> dead_;             // per row: dropped (cancelled insert, deleted at once)
    int cur_ = -1;                       // index into order_
    Row editBuffer_;
    std::vector<bool> blobTouched_;
    bool rowModified_ = false;
    DataState state_ = DataState::Inactive;
    bool eof_ = true, bof_ = true;
    bool readOnly_ = false;
    bool cachedUpdates_ = false;
    UpdateSQL* updateObject_ = nullptr;
    std::vector<DataSource*> sources_;
    int controlsDisabled_ = 0;
    bool updatingRecord_ = false;        // updateRecord is asking the controls
    std::vector<int> pending_;           // rows with pending changes, in order of first change
    size_t applied_ = 0;                 // leading entries of pending_ sent by applyUpdates
    Database* registeredDb_ = nullptr;   // database whose dataset list holds this one
    std::vector<ColumnInfo> boundColumns_;  // result columns the fields were bound to
    size_t boundFieldCount_ = size_t(-1);   // field count after that binding
};

// The common reads of a fetched row take its stored cell directly.
inline const StoredCell* Field::storedCell() const
{
    return role_ == Role::Data ? owner_->storedCell(column_) : nullptr;
}

inline double Field::asFloat() const
{
    if (const StoredCell* c = storedCell()) {
        if (c->tag == StoredCell::Double)
            return c->d;
        if (c->tag == StoredCell::Null)
            return 0;
    }
    return asFloatSlow();
}

inline double Field::asDateTime() const
{
    if (const StoredCell* c = storedCell()) {
        if (c->tag == StoredCell::Double)
            return c->d;
        if (c->tag == StoredCell::Null)
            return 0;
    }
    return asDateTimeSlow();
}

inline QString Field::asString() const
{
    if (const StoredCell* c = storedCell()) {
        if (c->tag == StoredCell::Text && kind_ != FieldKind::Float && kind_ != FieldKind::Integer &&
            kind_ != FieldKind::DateTime)
            return owner_->store_.text(*c);
        if (c->tag == StoredCell::Null)
            return QString();
    }
    return asStringSlow();
}

// In-memory table: fields declared with addField, no database.
class MemTable : public Dataset {
public:
    using Dataset::Dataset;
    void emptyTable();
};

// ---------------------------------------------------------------------------
class Query : public Dataset {
public:
    explicit Query(const QString& name = {});
    ~Query() override;

    // The database by its alias ("Data_Base").
    void setDatabaseName(const QString& alias);
    const QString& databaseName() const { return databaseName_; }
    Database* database() const override;

    // The statement as lines; any change closes the query and re-parses the
    // parameters, keeping existing ones (and their values) by name.
    QStringList sql() const { return sql_; }
    void setSql(const QStringList& lines);
    QString sqlText() const { return sqlText_; }
    void setSqlText(const QString& text);
    int sqlCount() const { return int(sql_.size()); }
    QString sqlLine(int i) const;
    void addSql(const QString& line);
    void insertSql(int i, const QString& line);
    void deleteSql(int i);
    void clearSql();

    // Parameters, in order of first appearance.
    int paramCount() const { return int(params_.size()); }
    Param& param(int i);
    Param& paramByName(const QString& name);  // clear error naming a missing parameter
    Param* findParam(const QString& name);
    std::vector<Param>& params() { return params_; }

    // Runs a statement that returns no rows (DML, blocks, SET ROLE).
    long long execSQL();
    long long rowsAffected() const { return rowsAffected_; }

protected:
    void doOpen(std::vector<ColumnInfo>& columns, std::vector<Row>& rows) override;
    void writeThrough(UpdateStatus kind, Row& row) override;

private:
    friend void openTogether(const std::vector<Query*>& queries);
    std::vector<BoundParam> boundParams() const;
    void reparse();

    std::unique_ptr<Cursor> ready_;  // the result of the statement, already run (openTogether)
    QString databaseName_ = QStringLiteral("Data_Base");
    QStringList sql_;
    QString sqlText_;  // the lines joined, kept with them
    std::vector<Param> params_;
    long long rowsAffected_ = 0;
};

// Opens the queries as open() would, one after another (one already open
// stays as it is); their statements reach the database together, on the
// server in one round trip whatever their number: the lookups a printout
// makes for each of its rows. All must be of one database. The queries'
// beforeOpen handlers run after the statements went. When one fails, its
// error is thrown and none is opened.
void openTogether(const std::vector<Query*>& queries);

}  // namespace db
