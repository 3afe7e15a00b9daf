#pragma once
// The embedded host database: one SQLite file holding the host's Oracle
// objects as "SCHEMA.TABLE" tables, its sequences and a schema version.

#include <QDate>
#include <QString>

#include <cstdint>
#include <vector>

struct sqlite3;

namespace hostdb {

// Version of the schema this code builds and accepts. A file of another
// version (or a file that is not a host database) is refused, untouched.
// Version 2: bulletin numbers run per company, year, kind and species group.
constexpr int kSchemaVersion = 2;
// PRAGMA application_id of a host database file ("ZVRA").
constexpr std::int32_t kApplicationId = 0x5A565241;

struct DemoOptions {
    int days = 60;               // days of plant activity; 0 = schema and reference data only
    quint32 seed = 20180101;     // same seed, same data
    QDate endDate;               // last day of the demo (invalid = today)
    double headPerDay = 1000;    // head slaughtered per day over all companies
    // Password of the role ZUVRA_USER kept (hashed) in the new file. Empty:
    // environment ZUVRA_ROLE_PASSWORD, else kDemoRolePassword.
    QString rolePassword;
};

// Demo-only default of the role password; a site sets its own through
// --role-password or ZUVRA_ROLE_PASSWORD when creating the file.
inline constexpr const char* kDemoRolePassword = "ZUVRADEMOROLE2018";

// Builds a new database file at path: schema, sequences, reference data
// (error texts, role), then the demo plant when options.days > 0. The file
// is built under a temporary name beside path and put in place when complete,
// never over an existing file: an interrupted creation leaves nothing under
// the name. Throws db::DbError / std::runtime_error.
void create(const QString& path, const DemoOptions& options);

// Opens an existing host database file: checks its schema version and refuses
// (std::runtime_error naming the cause: missing, a folder, not a database,
// damaged or cut short, read-only, another kind or version; file untouched)
// what it cannot use; turns foreign keys on, creates the connection's private
// session parameter table and registers the routines. The caller closes the
// handle with sqlite3_close.
sqlite3* open(const QString& path);

// Schema version stored in an open file, -1 when it is not a host database.
int schemaVersion(sqlite3* h);

// The schema's tables and indexes as the embedded database declares them, and
// its sequences ("ZUVRA_PEC.SQ_BOLETIM_ABATE"); the server's schema is made
// from the same text.
struct SchemaText {
    std::vector<const char*> tables, indexes, sequences;
};
SchemaText schemaText();

// Builds the schema into an empty open database (used by create()).
void createSchema(sqlite3* h);

// Stores the role password as a salted SHA-256 hash.
void setRolePassword(sqlite3* h, const QString& role, const QString& password);

}  // namespace hostdb
