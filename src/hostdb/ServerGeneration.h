#pragma once
// ZUVRA_PEC.PKG_BOLETIM_ABATE's generation of a day's bulletins and the
// removal of a bulletin's accounting postings, written for the PostgreSQL
// server: the same bulletins, numbers, carried balances, postings, reasons
// and errors as the program's routines of the same names (PackagesBoletim),
// under the same lock, run next to the data in one call.
//
// They run with the rights of the caller (SECURITY INVOKER): the login's
// grants, row policies and permission triggers apply to each row they read
// and write, as they do to the program's statements, and refuse with the
// same words. A failed posting's reasons cannot stay in the rolled-back
// database: the refusal carries them in its DETAIL, and the program keeps
// them with the session for grava_inconsistencia (serverReasons).

#include "hostdb/SessionState.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace hostdb {

// CREATE OR REPLACE statements of the functions, in order; running them
// again replaces the same definitions.
QStringList serverGenerationStatements();

// The reasons a refused generation's DETAIL carries; nothing when the
// detail is not such a list.
std::optional<std::vector<state::Inconsistencia>> serverReasons(const QString& detail);

}  // namespace hostdb
