#pragma once
// Server driver entry points beyond the driver contract: PostgreSQL 15 through
// libpq. An address is a URL ("postgresql://host/dbname", "postgres://...")
// or libpq's key=value form ("host=/run/postgresql dbname=plant"). A password
// never travels in the address: libpq takes it from PGPASSWORD or the
// password file, so it never shows in a process list, a log or an error.

#include "platform/db/Driver.h"

#include <QString>

#include <memory>

namespace db::postgresql {

// True when the text names a server rather than a database file.
bool isServerAddress(const QString& text);

// The address with everything but host, port, database and user left out:
// what an error or a log may show.
QString describeAddress(const QString& address);

// Opens a session on the server in the plant's time zone. Throws DbError
// (ORA-12154 for a bad address, ORA-01017 when the server refuses the login).
// A database without the dialect of this version is refused untouched: a
// connection never creates anything (the message names the first registered
// schema the database lacks, else asks for an upgrade).
std::unique_ptr<Connection> connect(const QString& address);

// The same session without the dialect's check: for the owner's tools that
// build or upgrade a database (installDialect).
std::unique_ptr<Connection> connectForSetup(const QString& address);

// A connection on the session of a handle that a connection of this process
// opened (the host's), sharing its session, prepared statements and
// transaction; closing it never closes the handle. Null when the handle is
// not such a session.
std::unique_ptr<Connection> attachHandle(void* nativeHandle);

// The dialect's functions and operators on the server; installDialect puts
// them in, or replaces an older version, in a transaction of its own unless
// one is open (needs the right to create a schema and the extension orafce).
extern const int kDialectVersion;
const char* dialectSql();
void installDialect(Connection& conn);

}  // namespace db::postgresql
