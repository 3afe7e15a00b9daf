#pragma once
// Message catalog of the platform layers (formats, dataset layer, Qt layer):
// every message they show or raise, in Portuguese, Spanish and English. The
// current language (1 Portuguese, the default, 2 Spanish, 3 English) is set
// by whoever drives the interface language (the language dispatcher of the
// Qt layer follows the module's language setting). Errors worded by the
// database server are not in here: they stay as the server words them.

#include <QString>
#include <QStringList>

namespace msg {

enum class Id {
    // conversions
    InvalidFloat,            // %1 text
    InvalidInteger,          // %1 text
    InvalidDate,             // %1 text
    InvalidDateTimeValue,    // %1 number
    InvalidDateParts,        // %1 day, %2 month, %3 year
    InvalidTime,             // %1 h, %2 min, %3 s, %4 ms
    // fields
    FieldInvalidFloat,       // %1 text, %2 field
    FieldInvalidInteger,     // %1 text, %2 field
    FieldInvalidDate,        // %1 text, %2 field
    FieldReadOnly,           // %1 field, %2 dataset
    FieldWrongType,          // %1 value type, %2 field kind, %3 field
    FieldNotInLookup,        // %1 value, %2 field
    FieldRequired,           // %1 field
    FieldNotFound,           // %1 field, %2 dataset
    FieldNotInResult,        // %1 field, %2 dataset
    FieldNotOfDataset,       // %1 field, %2 dataset
    FieldIndexOutOfRange,    // %1 index, %2 dataset
    FieldAddToOpen,          // %1 field, %2 dataset
    FieldDuplicate,          // %1 dataset, %2 field
    // datasets
    DatasetClosed,           // %1 dataset
    DatasetNotEditingField,  // %1 dataset, %2 field
    DatasetNotEditing,       // %1 dataset
    DatasetReadOnly,         // %1 dataset
    DatasetEmptyDelete,      // %1 dataset
    DatasetPendingUpdates,   // %1 dataset
    DatasetNoUpdateObject,   // %1 dataset
    DatasetNoCurrentRow,     // %1 dataset
    LocateArity,             // %1 dataset, %2 fields, %3 values
    LookupArity,             // %1 dataset, %2 fields, %3 values
    LookupNeedsDataField,    // %1 dataset, %2 field
    // queries and databases
    ParamInvalidFloat,       // %1 text, %2 parameter
    ParamIndexOutOfRange,    // %1 index, %2 query
    ParamNotFound,           // %1 parameter, %2 query
    ParamNoValue,            // %1 parameter, %2 query
    UpdateParamNoField,      // %1 parameter, %2 dataset
    SqlLineOutOfRange,       // %1 line, %2 query
    DatabaseNotFound,        // %1 alias, %2 query
    UpdateDatabaseNotFound,  // %1 alias, %2 dataset
    DatabaseConnectedParams, // %1 alias
    DatabaseNoParams,        // %1 alias
    DatabaseNotConnected,    // %1 alias
    UpdateRowChanged,        // an update or delete of a cached row changed no row
    DatabaseBusy,            // another workstation holds the database's write lock
    DatabaseDiskFull,        // the database's disk has no room left for a write
    DatabaseDiskError,       // the database's disk failed a read or a write
    // field kinds (for FieldWrongType)
    KindFloat, KindInteger, KindString, KindDateTime, KindMemo, KindBlob, KindUnknown,
    // Qt layer
    UnknownError,
    DeleteRecordQuestion,
    DiscardUnwrittenQuestion,  // closing a window whose changes cannot be written
    Count_
};

// The current language: 1 Portuguese, 2 Spanish, 3 English.
int language();
// Out-of-range values fall back to 1 (Portuguese).
void setLanguage(int language);

// The message in the current language (or in the given one), with %1 to %9
// replaced by args in one pass: an argument that itself holds "%2" stays as
// it is.
QString text(Id id, const QStringList& args = {});
QString textIn(int language, Id id, const QStringList& args = {});

}  // namespace msg
