/*
 * Guards file names, writes new versions under temporary names and renames them into place.
 * protect() fills a registry that the read and write guards consult by name and by inode; the
 * write guard then looks at the header and locks of a file that is not protected. An AtomicFile
 * passes the write guard when created and again just before its rename. Build temporaries are
 * marked twice, in liveBuilds() for this process and by flock for others, and
 * removeAbandonedBuilds() respects both marks. The remaining functions serve command-line tools
 * and check finished PDFs.
 */
#include "platform/files/AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>

#include <set>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace files {

namespace {

// The empty suffix stands for the database itself, so one loop covers the main file and its
// journals.
const char* const kCompanions[] = {"", "-wal", "-shm", "-journal"};

struct Protected {
    QString path;  // absolute, folder resolved
};

// One mutex guards both registry() and liveBuilds(). It is not recursive: protect() and
// isProtected() must not be called while it is held.
QMutex& mutex()
{
    static QMutex m;
    return m;
}

// Entries are not removed, which keeps a database protected after it is closed.
std::vector<Protected>& registry()
{
    static std::vector<Protected> r;
    return r;
}

// Temporaries of builds running in this process: never opened by the
// cleaner (its descriptor would drop the builder's locks).
std::set<QString>& liveBuilds()
{
    static std::set<QString> r;
    return r;
}

// Used both to name build temporaries and to recognise them in removeAbandonedBuilds(), so the two
// cannot drift apart.
const char* const kBuildSuffix = ".building";

// The path with its folder resolved (links, "..") and the name kept: a file
// that does not exist yet still gets the spelling that existing ones have.
QString resolved(const QString& path)
{
    const QFileInfo fi(path);
    if (fi.exists() && !fi.canonicalFilePath().isEmpty())
        return fi.canonicalFilePath();
    // Empty when the folder does not exist either; the plain absolute path is used then.
    const QString dir = QFileInfo(fi.absolutePath()).canonicalFilePath();
    return QDir(dir.isEmpty() ? fi.absolutePath() : dir).filePath(fi.fileName());
}

// Device and inode together identify a file, which also catches hard links that resolved() cannot
// bring to one spelling. A failed stat() counts as different.
bool sameFile(const QString& a, const QString& b)
{
    struct stat sa, sb;
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

QString errnoText(int e)
{
    return QString::fromLocal8Bit(std::strerror(e));
}

// The rename is a change to the folder, so the folder needs its own sync to survive a power cut.
// Failure is ignored, as the file already has its final name.
void syncFolder(const QString& dir)
{
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// rename() that never replaces an existing file.
int renameNew(const QByteArray& from, const QByteArray& to)
{
#ifdef RENAME_NOREPLACE
    // Test and rename are one step here, so no other process can create the name in between.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // These two codes mean the flag is not supported. Others, such as EEXIST, go back to commit()
    // through errno.
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
#endif
    // A file system without the flag: a hard link fails when the name is taken.
    if (::link(from.constData(), to.constData()) != 0)
        return -1;
    ::unlink(from.constData());
    return 0;
}

}  // namespace

void protect(const QString& databasePath)
{
    const QString p = resolved(databasePath);
    QMutexLocker lock(&mutex());
    for (const Protected& d : registry())
        if (d.path == p)
            return;
    registry().push_back({p});
}

// With "/d/a.db" registered, "/d/a.db-wal" matches by name even before that journal exists, and a
// hard link "/tmp/b" matches by inode.
bool isProtected(const QString& path)
{
    const QString p = resolved(path);
    const bool exists = QFileInfo::exists(path);
    QMutexLocker lock(&mutex());
    for (const Protected& d : registry())
        for (const char* suffix : kCompanions) {
            const QString companion = d.path + QLatin1String(suffix);
            if (p == companion || (exists && sameFile(path, companion)))
                return true;
        }
    return false;
}

void checkSource(const QString& path)
{
    if (isProtected(path))
        throw ReadError(QStringLiteral("\"%1\" é um arquivo do banco de dados aberto; ele não foi aberto. "
                                       "Escolha outro arquivo.")
                            .arg(path));
}

QByteArray readFile(const QString& path)
{
    // Must come before the open: merely opening and closing a protected file would drop this
    // process's locks on it.
    checkSource(path);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ReadError(QStringLiteral("Não foi possível abrir \"%1\": %2").arg(path, f.errorString()));
    QByteArray bytes = f.readAll();
    // readAll() returns what it got even when a read fails, so the error state has to tell a
    // partial result from a whole one.
    if (f.error() != QFileDevice::NoError)
        throw ReadError(QStringLiteral("Não foi possível ler \"%1\": %2").arg(path, f.errorString()));
    return bytes;
}

namespace {

// What an existing regular file of another program is, from its first bytes
// and its locks: a database, a database's journal, a file in use, or nothing
// to refuse (empty). Only called for files this process holds no database
// on, so that opening one drops no lock of ours.
QString foreignUse(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    // Pipes and devices are sorted out before open(), which could block or have effects on them.
    if (::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    // O_NONBLOCK and O_NOCTTY cover a file replaced by a pipe or terminal since the stat().
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return {};
    unsigned char head[16] = {};
    const ssize_t n = ::pread(fd, head, sizeof head, 0);
    // F_GETLK asks whether a write lock could be placed and takes none. A write lock conflicts
    // with shared and exclusive ones alike, so either kind held by another process is reported.
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;  // the whole file: SQLite locks bytes past its end
    const bool locked = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    static const unsigned char database[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', 0};
    static const unsigned char journal[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
    // The count of bytes read is tested before the content; a short or failed read matches no
    // header.
    if (n == 16 && std::memcmp(head, database, 16) == 0)
        return QStringLiteral("é um banco de dados");
    if (n >= 4 && head[0] == 0x37 && head[1] == 0x7f && head[2] == 0x06 && (head[3] == 0x82 || head[3] == 0x83))
        return QStringLiteral("é o diário (-wal) de um banco de dados");
    if (n >= 8 && std::memcmp(head, journal, 8) == 0)
        return QStringLiteral("é o diário (-journal) de um banco de dados");
    // Tested last, so that a database in use is reported as a database.
    if (locked)
        return QStringLiteral("está em uso (bloqueado) por outro programa");
    return {};
}

}  // namespace

void checkTarget(const QString& path)
{
    if (path.trimmed().isEmpty())
        throw WriteError(QStringLiteral("Nome de arquivo vazio: nada foi gravado."));
    // Has to precede foreignUse(), which opens and closes the file and would release our own locks
    // on a protected one.
    if (isProtected(path))
        throw WriteError(QStringLiteral("\"%1\" é um arquivo do banco de dados aberto; ele não foi alterado. "
                                        "Escolha outro nome para a saída.")
                             .arg(path));
    QString why = foreignUse(path);
    // A companion's name ("X.db-shm") of a database of another program.
    for (const char* suffix : kCompanions)
        if (why.isEmpty() && *suffix && path.endsWith(QLatin1String(suffix))) {
            // "X.db-shm" loses 4 characters and is judged by "X.db", so the name is refused when
            // that file is a database or in use. The base is tested for protection first because
            // foreignUse() opens it.
            const QString base = path.chopped(int(std::strlen(suffix)));
            if (!isProtected(base) && !foreignUse(base).isEmpty())
                why = QStringLiteral("é um arquivo do banco de dados \"%1\"").arg(base);
        }
    if (!why.isEmpty())
        throw WriteError(QStringLiteral("\"%1\" %2; ele não foi alterado. Escolha outro nome para a saída.").arg(path, why));
}

void removeAbandonedBuilds(const QString& folder)
{
    // The lone backslash ending the first literal escapes the dot that begins kBuildSuffix. A name
    // such as ".a.db.1z4k.building" matches; its "-wal" companion does not.
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.[0-9a-z]+\\") + QLatin1String(kBuildSuffix)
                                            + QLatin1Char('$'));
    const QDir dir(folder);
    // The temporaries begin with a dot, so they are not listed without QDir::Hidden.
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!pattern.match(entry).hasMatch())
            continue;
        const QString path = dir.filePath(entry);
        {
            // The inner scope releases the mutex before the file system work below.
            QMutexLocker lock(&mutex());
            if (liveBuilds().count(resolved(path)))
                continue;
        }
        const QByteArray name = QFile::encodeName(path);
        // O_NOFOLLOW leaves a symbolic link with a matching name alone.
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat held, now;
        // A live builder holds the lock; the name must still be the file locked.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && ::stat(name.constData(), &now) == 0
            && held.st_dev == now.st_dev && held.st_ino == now.st_ino) {
            // The journals go first. If the cleaning is interrupted, the main name is still there
            // for the next run to find, whereas a journal left alone would not match the pattern.
            for (const char* suffix : {"-wal", "-shm", "-journal"})
                ::unlink(QFile::encodeName(path + QLatin1String(suffix)).constData());
            ::unlink(name.constData());
        }
        ::close(fd);
    }
}

AtomicFile::AtomicFile(const QString& target, Temporary kind) : target_(target)
{
    checkTarget(target);
    const QFileInfo fi(target);
    // exists() follows the link, so a link to nothing is not resolved; the rename then replaces
    // the link itself.
    if (fi.isSymLink() && fi.exists())
        target_ = fi.canonicalFilePath();  // the link stays, its file is replaced
    const QFileInfo real(target_);
    if (real.isDir())
        throw WriteError(QStringLiteral("Não foi possível gravar \"%1\": é uma pasta.").arg(target));
    file_ = std::make_unique<QFile>();
    if (real.exists() && !real.isFile()) {
        // A device or a pipe (a printer port): nothing to rename, written in place.
        direct_ = true;
        // Opened under its real name, so bytes sent to the device cannot be taken back if a later
        // step fails.
        file_->setFileName(target_);
        if (!file_->open(QIODevice::WriteOnly))
            fail(file_->errorString());
        return;
    }
    // The same folder means the same file system, which rename() requires.
    const QString dir = real.absolutePath();
    const QString base = QStringLiteral(".%1.").arg(real.fileName());
    for (int attempt = 0;; ++attempt) {
        const QString name = QDir(dir).filePath(base + QString::number(QRandomGenerator::global()->generate(), 36)
                                                + QLatin1String(kind == Temporary::Build ? kBuildSuffix : ".tmp"));
        // O_EXCL fails on a name already taken, so another program's file is not adopted. Attempts
        // 0 to 15 draw a new number and the 17th collision is reported. The umask narrows 0666.
        const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST && attempt < 16)
                continue;
            fail(errnoText(errno));
        }
        if (kind == Temporary::Build) {
            // Locked for the build's whole life. A cleaner that took the
            // name for abandoned between the creation and the lock has
            // removed it: then another name.
            struct stat held, now;
            // Waits for the lock, since a cleaner may hold it for a moment. If the cleaner
            // unlinked the name meanwhile, stat() fails or finds another inode.
            if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &held) != 0
                || ::stat(QFile::encodeName(name).constData(), &now) != 0 || held.st_ino != now.st_ino
                || held.st_dev != now.st_dev) {
                ::close(fd);
                if (attempt < 16)
                    continue;
                fail(QStringLiteral("o arquivo temporário foi removido por outro programa"));
            }
            QMutexLocker lock(&mutex());
            // Kept so that the destructor erases the very key inserted here, even after the rename
            // has taken the temporary name away.
            heldName_ = resolved(name);
            liveBuilds().insert(heldName_);
            held_ = true;
        }
        struct stat old;
        // The mask strips the file type: 0100640 becomes 0640. Without an old file the mode from
        // open() stays.
        if (::stat(QFile::encodeName(target_).constData(), &old) == 0)
            ::fchmod(fd, old.st_mode & 07777);  // the new version keeps the old one's permissions
        temp_ = name;
        // From a successful open on, the QFile owns the descriptor and closes it.
        if (!file_->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            ::unlink(QFile::encodeName(name).constData());
            fail(file_->errorString());
        }
        return;
    }
}

AtomicFile::~AtomicFile()
{
    // Done after a commit too, as the name no longer belongs to a build.
    if (held_) {
        QMutexLocker lock(&mutex());
        liveBuilds().erase(heldName_);
    }
    if (committed_ || direct_)
        return;
    // The name goes before the descriptor (and the build's lock) does.
    ::unlink(QFile::encodeName(temp_).constData());
    file_->close();
}

QString AtomicFile::tempPath() const
{
    return direct_ ? target_ : temp_;
}

void AtomicFile::fail(const QString& cause)
{
    throw WriteError(QStringLiteral("Não foi possível gravar \"%1\": %2").arg(target_, cause));
}

void AtomicFile::commit(const Check& check, bool replace)
{
    // A second call does nothing.
    if (committed_)
        return;
    if (file_->isOpen()) {
        // error() also reveals earlier failed writes whose results the caller did not look at.
        if (!file_->flush() || file_->error() != QFileDevice::NoError)
            fail(file_->errorString());
        // The data must be on disk before the rename, or a crash could leave the target's name on
        // incomplete content.
        if (!direct_ && ::fsync(file_->handle()) != 0)
            fail(errnoText(errno));
        if (!held_) {  // a build keeps its lock until it has its name
            file_->close();
            if (file_->error() != QFileDevice::NoError)
                fail(file_->errorString());
        }
    } else if (!direct_) {
        // Closed by a writer of its own: sync what it left.
        const int fd = ::open(QFile::encodeName(tempPath()).constData(), O_RDONLY | O_CLOEXEC);
        // fsync() covers the file's data whichever descriptor wrote it, so a read-only one is
        // enough.
        if (fd < 0 || ::fsync(fd) != 0) {
            // Saved first, because close() may overwrite errno.
            const int e = errno;
            if (fd >= 0)
                ::close(fd);
            fail(errnoText(e));
        }
        ::close(fd);
    }
    // The bytes have already gone to the device, so there is no temporary to check or rename.
    if (direct_) {
        committed_ = true;
        return;
    }
    // A check refuses by throwing: committed_ is still false, so the destructor removes the
    // temporary and the target keeps its old content.
    if (check)
        check(tempPath());
    // Checked again because the target may have become a database or been locked during the
    // writing.
    checkTarget(target_);
    const QByteArray from = QFile::encodeName(tempPath());
    const QByteArray to = QFile::encodeName(target_);
    if (replace ? ::rename(from.constData(), to.constData()) != 0 : renameNew(from, to) != 0) {
        const int e = errno;
        if (e == EEXIST)
            throw WriteError(QStringLiteral("O arquivo \"%1\" já existe; ele não foi alterado.").arg(target_));
        fail(errnoText(e));
    }
    // Set directly after the rename, since from here on the destructor has nothing to remove.
    committed_ = true;
    // For a build this closes the locked descriptor and so releases the lock.
    file_->close();
    syncFolder(QFileInfo(target_).absolutePath());
}

namespace {
// Zero means no failure so far; later errors do not replace the first.
int firstOutputError = 0;
}

void writeOut(const QByteArray& bytes)
{
    // Cleared so that an old value is not recorded as the cause. Output is buffered, so a failure
    // may show up as late as the flush in finishOutput().
    errno = 0;
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()) && !firstOutputError)
        firstOutputError = errno;
}

int finishOutput(const char* program, int status)
{
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    // The first recorded cause wins over that of the flush, which may be a mere consequence.
    const int e = firstOutputError ? firstOutputError : errno;
    // The stream's error mark persists, so an earlier failed write is noticed even when this flush
    // succeeds.
    if (flushed && !std::ferror(stdout))
        return status;
    std::fprintf(stderr, "%s: the output could not be written: %s\n", program,
                 e ? std::strerror(e) : "write error");
    return 1;
}

void writeFile(const QString& target, const QByteArray& bytes)
{
    AtomicFile f(target);
    // A short write counts as failure; the exception destroys f, which drops the temporary.
    if (f.file().write(bytes) != bytes.size())
        throw WriteError(QStringLiteral("Não foi possível gravar \"%1\": %2").arg(target, f.file().errorString()));
    f.commit();
}

void checkPdf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw WriteError(QStringLiteral("PDF incompleto: %1").arg(f.errorString()));
    const QByteArray head = f.read(5);
    const qint64 size = f.size();
    // Looks at the last 32 bytes, which leaves room for line ends after the marker. A 1000-byte
    // file is read from 968, a 10-byte file from 0.
    f.seek(std::max<qint64>(0, size - 32));
    const QByteArray tail = f.readAll();
    if (head != "%PDF-" || !tail.contains("%%EOF"))
        throw WriteError(QStringLiteral("PDF incompleto (%1 bytes gravados).").arg(size));
}

QStringList decodeArguments(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i) {
        const QByteArray raw(argv[i]);
        const QString arg = QFile::decodeName(raw);
        // Decoding replaces invalid bytes, so encoding back gives other bytes. Under UTF-8 a lone
        // 0xE9 comes back as the three bytes EF BF BD and is refused.
        if (QFile::encodeName(arg) != raw)
            throw std::invalid_argument(
                QStringLiteral("argument %1 (\"%2\") is not valid UTF-8; file names must be UTF-8").arg(i).arg(arg).toStdString());
        args << arg;
    }
    return args;
}

}  // namespace files
