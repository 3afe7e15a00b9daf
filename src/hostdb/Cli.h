#pragma once
// zuvra-db commands of the host database:
//   zuvra-db create DBFILE [--days N] [--seed S] [--end-date dd/mm/yyyy]
//                          [--head-per-day H] [--role-password P]
//   zuvra-db info DBFILE
// The role password of a new file comes from --role-password, else the
// environment variable ZUVRA_ROLE_PASSWORD, else the demo default.

#include "hostdb/Packages.h"

#include <QStringList>

namespace hostdb {

// Usage text of the host database commands.
extern const char* const kUsage;

// args without the program name, starting with the command ("create"/"info").
// Returns the process exit code; messages go to stdout/stderr.
int cliMain(const QStringList& args);

}  // namespace hostdb
