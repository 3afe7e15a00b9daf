#pragma once
// Embedded driver entry points beyond the driver contract: what the host
// database needs to build its objects on a SQLite file.

#include "platform/db/Driver.h"

#include <QString>

#include <memory>
#include <optional>

struct sqlite3;

namespace db::sqlite {

// Creates (or resets) the sequence NAME ("ZUVRA_PEC.SEQ_BOLETIM_ABATE") so that
// its next NEXTVAL returns start. Creates "ORA_SEQUENCES" when missing.
// Throws db::DbError on failure.
void createSequence(sqlite3* db, const QString& name, qint64 start = 1);

// Installs the Oracle dialect functions and the catalog's routines on a handle
// (done by driver::attach/connect; exposed for tools that open SQLite directly).
void prepareHandle(sqlite3* db);

// Attaches to a handle someone else owns; closing the connection never closes it.
std::unique_ptr<Connection> attachHandle(void* nativeHandle);

// Why the file at path could not be opened (rc: SQLite's result, h: the
// handle that failed, may be null). Read from the file's state and the
// system error, never by opening the file.
struct OpenFailure {
    enum Kind { Missing, NotADatabase, Damaged, ReadOnly, Other } kind;
    QString cause;  // "arquivo não encontrado", "não há espaço livre no disco", ...
};
OpenFailure openFailure(const QString& path, sqlite3* h, int rc);

// The error of a read or a write that the file's disk refused: a full disk
// as ORA-01653, a failing one as ORA-01114 (a write) or ORA-01115 (a read),
// the explanation in the user's language after the first line. Empty for
// any other result. rc: SQLite's result code, extended or not; systemErrno:
// the system's error behind it (sqlite3_system_errno), when known: a write
// refused for want of space (or of quota) is a full disk whatever SQLite
// called it.
std::optional<DbError> diskError(int rc, const QString& statement, int systemErrno = 0);

// Opens a database file of its own (ORA-12154 naming the cause when it
// cannot be opened).
std::unique_ptr<Connection> connectFile(const QString& file);

}  // namespace db::sqlite
