// Why a database file could not be opened, in the user's words: from the
// file's own state (stat, access: nothing is opened) and the system error
// SQLite met; and the errors of a disk that refuses a read or a write.

#include "platform/db/sqlite/SqliteDriver.h"

#include "platform/format/Messages.h"

#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace db::sqlite {

namespace {

// Takes an errno value, not an SQLite result code. A value without a case of its own gets the
// system's wording, decoded from the local 8-bit encoding.
QString systemCause(int e)
{
    switch (e) {
    case ENOENT:
        return QStringLiteral("arquivo não encontrado");
    case ELOOP:
        return QStringLiteral("laço de links simbólicos (um link aponta, direta ou indiretamente, para si mesmo)");
    case ENOTDIR:
        return QStringLiteral("uma parte do caminho não é uma pasta");
    case EACCES:
    case EPERM:
        return QStringLiteral("sem permissão de acesso ao arquivo ou à sua pasta");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("não há espaço livre no disco");
    case EROFS:
        return QStringLiteral("disco montado só para leitura");
    case EIO:
        return QStringLiteral("erro de leitura ou gravação no disco");
    case ENAMETOOLONG:
        return QStringLiteral("nome de arquivo longo demais");
    default:
        return QString::fromLocal8Bit(std::strerror(e));
    }
}

// The folder is tested as well as the file because SQLite creates its journal beside the database:
// a writable file in a read-only folder counts as not writable.
bool writable(const QString& path)
{
    const QFileInfo fi(path);
    return ::access(QFile::encodeName(fi.absoluteFilePath()).constData(), W_OK) == 0
        && ::access(QFile::encodeName(fi.absolutePath()).constData(), W_OK) == 0;
}

}  // namespace

// The order of the tests decides the answer: the state of the path comes first, then a full disk,
// then SQLite's verdict on the content, then the read-only case, and the generic texts last. h may
// be null, and then only rc and the path are used.
OpenFailure openFailure(const QString& path, sqlite3* h, int rc)
{
    const QByteArray name = QFile::encodeName(path);
    const int primary = rc & 0xff;
    const int system = h ? sqlite3_system_errno(h) : 0;
    struct stat st;
    if (::stat(name.constData(), &st) != 0) {
        // Saved at once, since the lstat below may overwrite errno. stat follows links and lstat
        // does not, so ENOENT from the first and success from the second mean that the link exists
        // and its target does not.
        const int e = errno;
        if (e == ENOENT && ::lstat(name.constData(), &st) == 0)
            return {OpenFailure::Missing, QStringLiteral("link simbólico para um arquivo que não existe")};
        return {e == ENOENT ? OpenFailure::Missing : OpenFailure::Other, systemCause(e)};
    }
    if (S_ISDIR(st.st_mode))
        return {OpenFailure::Other, QStringLiteral("é uma pasta, não um banco de dados")};
    if (::access(name.constData(), R_OK) != 0)
        return {OpenFailure::Other, QStringLiteral("sem permissão de leitura do arquivo")};
    if (primary == SQLITE_FULL || system == ENOSPC || system == EDQUOT)
        return {OpenFailure::Other, systemCause(ENOSPC)};
    if (primary == SQLITE_NOTADB)
        return {OpenFailure::NotADatabase, QString::fromUtf8(sqlite3_errstr(rc))};
    if (primary == SQLITE_CORRUPT)
        return {OpenFailure::Damaged, QString::fromUtf8(sqlite3_errstr(rc))};
    // SQLITE_CANTOPEN and SQLITE_IOERR count as read-only only when access() also denies writing;
    // otherwise they go on to the system error.
    if (primary == SQLITE_READONLY || system == EROFS
        || ((primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR) && !writable(path)))
        return {OpenFailure::ReadOnly, QStringLiteral("somente para leitura (arquivo ou pasta sem permissão de gravação, "
                                                      "ou disco montado só para leitura)")};
    if (system != 0)
        return {OpenFailure::Other, systemCause(system)};
    return {OpenFailure::Other, QString::fromUtf8(h ? sqlite3_errmsg(h) : sqlite3_errstr(rc))};
}

// Returns nothing when rc is no disk failure, so the caller can go on to its other mappings. Reads
// and writes are told apart by the extended code; a plain SQLITE_IOERR is reported as a failed
// write.
std::optional<DbError> diskError(int rc, const QString& statement, int systemErrno)
{
    // The first line as the server words it; the dialog shows the second.
    auto error = [&](int code, const char* oracle, msg::Id explanation) {
        // The code is padded to five digits: 1653 becomes ORA-01653.
        return DbError(code, QStringLiteral("ORA-%1: %2 (%3)\n%4")
                                 .arg(code, 5, 10, QLatin1Char('0'))
                                 .arg(QLatin1String(oracle), QString::fromUtf8(sqlite3_errstr(rc)), msg::text(explanation)),
                       statement);
    };
    const bool noSpace = systemErrno == ENOSPC || systemErrno == EDQUOT;
    // An I/O error for lack of space is handled as a full disk: SQLITE_IOERR_WRITE is 778, 778 &
    // 0xff is 10 (SQLITE_IOERR), and with ENOSPC the answer is 1653 instead of 1114.
    switch (noSpace && (rc & 0xff) == SQLITE_IOERR ? SQLITE_FULL : rc & 0xff) {
    case SQLITE_FULL:
        return error(1653, "unable to extend table in tablespace", msg::Id::DatabaseDiskFull);
    case SQLITE_IOERR:
        // Running out of memory is no fault of the disk, although SQLite files it under I/O
        // errors.
        if (rc == SQLITE_IOERR_NOMEM)
            return std::nullopt;
        if (rc == SQLITE_IOERR_READ || rc == SQLITE_IOERR_SHORT_READ)
            return error(1115, "IO error reading block from file", msg::Id::DatabaseDiskError);
        return error(1114, "IO error writing block to file", msg::Id::DatabaseDiskError);
    default:
        return std::nullopt;
    }
}

}  // namespace db::sqlite
