#pragma once
// Logins and rights of the host database on the server. The application
// user of a session is its login (session_user, matched to ZUVRA.USUARIO
// without regard to case), never a setting the client writes; only a session
// of the database's owner (or a superuser), which holds every right anyway,
// may act as the user the client names. Logins hold nothing themselves: the
// role zuvra_user (no login) holds the module's rights on the tables,
// sequences and functions, and each clerk's login is a member of it. The
// server itself enforces what the module shows: a login sees and changes the
// rows of the companies it is granted only (row-level security by
// ZUVRA.USUARIO_EMPRESA), and a bulletin or certificate is added, changed or
// removed only by a login whose permission row allows it.

#include "platform/db/Driver.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace hostdb {

// The server role that stands for the module's role ZUVRA_USER.
extern const char* const kServerUserRole;

// The role, grants, policies and triggers, each statement able to run again
// (create and upgrade run them as the owner, after the tables and functions).
QStringList serverRightsStatements();

// Makes a login, member of zuvra_user, for every user of ZUVRA.USUARIO that
// has none (its name in lower case): the demo plant's users.
QString serverDemoLoginsStatement();

// A clerk: its login, name and rights for the bulletin program.
struct ServerUser {
    QString login;               // letters, digits and _; the login is its lower case
    QString nome;                // ZUVRA.USUARIO.NOME; kept when empty
    QList<double> empresas;      // companies granted (added to those it has)
    bool noInsert = false, noUpdate = false, noDelete = false;
};
// Adds (or updates) a clerk on the server database at address, in one
// transaction: the login (without a password) as a member of zuvra_user, its
// row in ZUVRA.USUARIO, its permission row and company grants. Needs the
// owner's session. Throws std::runtime_error for a bad name or company,
// db::DbError for the server's errors.
void addServerUser(const QString& address, const ServerUser& user);

// True when the connection is a session on the server.
bool isServerSession(db::Connection& c);
// The application user the server answers for the session (upper case as in
// ZUVRA.USUARIO); empty when the login is no user of the module.
QString serverSessionUser(db::Connection& c);
// "SET ROLE role" on the server: accepted when the login is a member of the
// role (the server's own check; the password plays no part), else ORA-01924.
void checkServerRole(db::Connection& c, const QString& role);

}  // namespace hostdb
