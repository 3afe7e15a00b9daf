#pragma once
// The host database on a PostgreSQL server: the same schemas, tables, keys,
// indexes, sequences and version table as the embedded file, and the same
// demo plant.

#include "hostdb/Schema.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace hostdb {

// A table or index statement of the embedded schema written for the server:
// "SCHEMA.TABLE" as schema and table, NUMBER(p,s) as numeric, DATE as
// timestamp(0), VARCHAR2(n) as varchar(n), CLOB as text, BLOB as bytea; a
// column's reference to another table is left to serverForeignKeys().
QString serverStatement(const QString& embedded);

// The references of a table's columns to other tables, as statements that
// add them once every table exists. They are checked per statement, unless a
// session defers them to its commit (the demo's copy does).
QStringList serverForeignKeys(const QString& embedded);

// Builds the host database on the server at address: the demo plant is made
// in a temporary file with the same options and copied, table by table, in
// one transaction. Refuses (std::runtime_error, nothing changed) a database
// that already holds the host's schemas. Throws db::DbError for the server's
// errors.
void createOnServer(const QString& address, const DemoOptions& options);

// Brings a host database on the server made by an earlier build of this
// schema version up to date: the functions queries call per row, the session
// table and the server's own indexes are created where missing or replaced,
// in one transaction, and the planner's statistics refreshed. Tables and rows
// are left as they are. Refuses (std::runtime_error, nothing changed) a
// database without the host's schemas or of another schema version.
void upgradeOnServer(const QString& address);
// The schema version and the rows of every table of the host database on the
// server at address, tables in name order.
std::vector<std::pair<QString, qint64>> serverInfo(const QString& address, int& version);

}  // namespace hostdb
