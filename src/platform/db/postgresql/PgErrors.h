#pragma once
// The server's errors in the Oracle words the module and its error dialog
// react to: SQLSTATEs mapped to the ORA codes the embedded driver raises.

#include "platform/db/Driver.h"
#include "platform/db/postgresql/PgTranslator.h"

#include <libpq-fe.h>

#include <QString>

namespace db::postgresql {

// An error under an Oracle code: "ORA-nnnnn: text".
DbError oraError(int code, const QString& text, const QString& statement = {});

// The server's error of result r (null when there is none, fallback then
// being libpq's connection text) as Oracle words it; tr names the statement.
DbError mapError(const PGresult* r, const QString& fallback, const Translation* tr);

}  // namespace db::postgresql
