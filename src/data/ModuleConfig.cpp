/*
 * Locates the module's INI file and reads the connection settings from its [Database] group.
 * Problems are returned in error rather than thrown: load stops at the first one that concerns the
 * file itself, with path already filled in, while missing keys are gathered so that one message
 * names them all.
 */
#include "data/ModuleConfig.h"

#include "platform/files/AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

QString ModuleConfig::defaultPath()
{
    // The variable holds the full path of the file, not a directory; set but empty, it counts as
    // unset.
    const QByteArray env = qgetenv("BOLETIMABATE_CONFIG");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    QString base = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/boletimabate/boletimabate.ini");
}

ModuleConfig ModuleConfig::load()
{
    ModuleConfig c;
    c.path = defaultPath();
    QFileInfo fi(c.path);
    if (!fi.exists()) {
        c.error = QStringLiteral("Arquivo de configuração do módulo não encontrado: %1; a conexão própria do "
                                 "módulo precisa dele com a seção [Database] e as chaves ServerName, UserName, "
                                 "Password e RolePassword")
                      .arg(c.path);
        return c;
    }
    if (files::isProtected(c.path)) {  // read, it would drop the database's locks
        c.error = QStringLiteral("Arquivo de configuração do módulo é um arquivo do banco de dados aberto: %1").arg(c.path);
        return c;
    }
    if (!fi.isReadable()) {
        c.error = QStringLiteral("Arquivo de configuração do módulo sem permissão de leitura: %1").arg(c.path);
        return c;
    }
    QSettings s(c.path, QSettings::IniFormat);
    if (s.status() != QSettings::NoError) {
        c.error = QStringLiteral("Arquivo de configuração do módulo inválido: %1").arg(c.path);
        return c;
    }
    s.beginGroup(QStringLiteral("Database"));
    struct Key { const char* name; QString* target; };
    // The targets point into c, so the loop below fills the result directly.
    const Key keys[] = {{"ServerName", &c.serverName}, {"UserName", &c.userName},
                        {"Password", &c.password}, {"RolePassword", &c.rolePassword}};
    QStringList missing;
    for (const Key& k : keys) {
        const QString name = QString::fromLatin1(k.name);
        // A key with an empty value counts as missing. Without UserName and Password the message
        // ends in "[Database] UserName, [Database] Password", and serverName and rolePassword are
        // still filled in.
        if (!s.contains(name) || s.value(name).toString().isEmpty())
            missing << QStringLiteral("[Database] ") + name;
        else
            *k.target = s.value(name).toString();
    }
    if (!missing.isEmpty())
        c.error = QStringLiteral("Configuração do módulo incompleta em %1; falta: %2")
                      .arg(c.path, missing.join(QStringLiteral(", ")));
    return c;
}
