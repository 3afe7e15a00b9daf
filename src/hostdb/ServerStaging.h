#pragma once
// The staging routines of ZUVRA_PEC.PKG_BOLETIM_ABATE written for the
// PostgreSQL server: RELATORIO_BOLETIM_ABATE (the bulletin lines "DE"/"FE")
// and RELATORIO_DEMONST_ICMS (the ICMS statement lines). They stage the same
// rows as the embedded database's routines (PackagesBoletim.cpp) on the same
// data: the same queries, the same arithmetic in double precision with the
// same rounding (half away from zero, per entry and again per line), the
// same ORA-200xx errors and the same transaction lock of the bulletin. One
// call each runs the whole staging next to the data:
//   SELECT "ZUVRA_PEC"."PKG_BOLETIM_ABATE.RELATORIO_BOLETIM_ABATE"(
//            id, data, empresa, grupo, agrupado, tipo)
// with every argument as text, as the server's writer passes arguments to
// the host's functions (numbers as Oracle writes them, the day as
// "DD/MM/YYYY", an ISO date-time or a day number).
//
// Rights
// ------
// A printout stages its lines for any login that may see the bulletin, also
// one that may not change lines, so both functions run with the rights of
// their owner (SECURITY DEFINER, a fixed search_path) and check the caller
// themselves: a company the session's user (active) is not granted is
// refused as not registered (ORA-20001) and a bulletin of such a company as
// not found (ORA-20004), what the row policies give a login on a direct read.
// The lines' tables refuse a login's own writes without the permission flag
// (ServerRights.cpp); writes made inside these functions pass.

#include <QStringList>

namespace hostdb {

// CREATE OR REPLACE statements of the two routines and their helpers, in
// order; running them again replaces the same definitions. Needs the host's
// tables, sequences and the functions of serverFunctionStatements().
QStringList serverStagingStatements();

}  // namespace hostdb
