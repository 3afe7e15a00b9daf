#pragma once
// Settings of a standalone connection (used only when a screen queries the
// database before the host attached the module): database file, account and
// the role password. They live in an INI file of the module, never in code:
//
//   [Database]
//   ServerName=/var/lib/zuvra/site.db
//   UserName=...
//   Password=...
//   RolePassword=...
//
// Location: $BOLETIMABATE_CONFIG when set, otherwise
// $XDG_CONFIG_HOME/boletimabate/boletimabate.ini (~/.config when unset).

#include <QString>
#include <QStringList>

struct ModuleConfig {
    QString path;          // file the settings came from (or were looked for)
    QString serverName;
    QString userName;
    QString password;
    QString rolePassword;
    QString error;         // empty when every setting was found

    bool ok() const { return error.isEmpty(); }

    static QString defaultPath();
    // Reads the file; a missing file, an unreadable file or a missing key is
    // described in error (naming the file and the keys), never thrown here.
    static ModuleConfig load();
};
