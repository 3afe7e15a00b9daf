#pragma once
// Embedded driver entry points beyond the driver contract: what the host
// database needs to build its objects on a SQLite file.

#include <QString>

struct sqlite3;

namespace db::sqlite {

// Creates (or resets) the sequence NAME ("ZUVRA_PEC.SEQ_BOLETIM_ABATE") so that
// its next NEXTVAL returns start. Creates "ORA_SEQUENCES" when missing.
// Throws db::DbError on failure.
void createSequence(sqlite3* db, const QString& name, qint64 start = 1);

// Installs the Oracle dialect functions and the catalog's routines on a handle
// (done by driver::attach/connect; exposed for tools that open SQLite directly).
void prepareHandle(sqlite3* db);

}  // namespace db::sqlite
