#pragma once
// The host's functions that statements call per row, written for the
// PostgreSQL server: ZUVRA.PKG_ZUVRA.GET_EMPRESA, the permission flags
// GET_NO_INSERT / GET_NO_UPDATE / GET_NO_DELETE, ZUVRA.PERMISSAO_EMPRESA,
// zuvra.pkg_erro.mensagem_erro and
// ZUVRA_PEC.PKG_BOLETIM_ABATE.SALDO_PROXIMO_BOLETIM. They answer as the
// embedded database's routines of the same names do (NULLs and ORA-20xxx
// errors included), under the names the server's writer calls:
// "SCHEMA"."PKG.FUNCTION"(numeric, ..., text).
//
// Session state they read
// -----------------------
// The session's current company is the connection's session variable
// "EMPRESA" (db::Connection::session()), the same the C++ routines read. On
// the server the driver mirrors each such variable into the session setting
// "zuvra.<key>" (zuvra.empresa), which the functions read with
// current_setting(); it puts them back after a rollback, so they outlive one
// as the host's package state does. The session's user is the login
// (ZUVRA.USUARIO_SESSAO, see ServerRights.h): the setting zuvra.user counts
// for a session of the database's owner only.

#include "platform/db/Driver.h"

#include <QString>
#include <QStringList>

namespace hostdb {

// Blanks that QString::trimmed() takes off both ends, as a server literal.
extern const char* const kServerBlanks;
// The expression that reads the text argument arg as a number, NULL when it
// is not one (as the embedded routines read their arguments).
QString serverNumber(const char* arg);

// The FROM clause of a day's slaughter rows (aliases NE, ANF, AC, OC, AL,
// LTA, IT, ES, GR, LAP, PPD, CEP, CID), shared by generation and staging.
extern const char* const kServerAbateFrom;

// CREATE OR REPLACE statements of the functions, in order; running them
// again replaces the same definitions. Needs the host's schemas and tables.
QStringList serverFunctionStatements();

}  // namespace hostdb
