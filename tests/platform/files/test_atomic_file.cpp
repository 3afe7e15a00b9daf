// Whole-or-absent file output: a failed write leaves the previous file and no
// stray temporary file; the open database's files are never written over.

#include "platform/files/AtomicFile.h"
#include "support/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/wait.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that cannot be opened gives a marker instead of empty bytes, so a before and after
// comparison also shows a file created where there was none.
QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

// Truncates and writes in place, so an existing file keeps its inode and permissions. The ASSERT
// leaves only this helper, and the bytes are flushed when f is destroyed.
void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Names in the folder other than the ones expected (temporary leftovers).
QStringList strays(const QTemporaryDir& dir, const QStringList& expected)
{
    // Hidden is needed because temporaries such as .site.db.k3x9.building start with a dot and
    // would otherwise be left out. The list comes back sorted by name, which the comparisons with
    // several names rely on.
    QStringList all = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& e : expected)
        all.removeAll(e);
    return all;
}

using testsupport::FullDisk;

TEST(AtomicFile, ReplacesTheFileOnlyWhenTheWholeNewVersionIsWritten)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("saida.pdf"));
    const QByteArray before("previous version, kept on failure");
    const QByteArray big(256 * 1024, 'x');

    struct Case {
        const char* what;
        std::function<void(const QString&)> write;
        bool succeeds;
        const char* message;  // part of the error text
    };
    const Case cases[] = {
        {"complete write", [&](const QString& t) { files::writeFile(t, "new version"); }, true, ""},
        {"disk full in the middle",
         [&](const QString& t) {
             // The size is a quarter of the 256 KiB in big, so the failure comes after part of the
             // data. The object ends with the lambda, before the checks read the folder.
             FullDisk full(64 * 1024);
             files::writeFile(t, big);
         },
         false, "saida.pdf"},
        {"writer stops with an error",
         [&](const QString& t) {
             // No commit is reached: the exception destroys f on its way out, and that has to drop
             // the temporary and leave the target alone.
             files::AtomicFile f(t);
             f.file().write(big.left(1000));
             throw std::runtime_error("writer failed");
         },
         false, "writer failed"},
        {"check refuses the result",
         [&](const QString& t) {
             // The start of a PDF with no end. The check has to run before the target is replaced,
             // so a refusal costs only the temporary.
             files::AtomicFile f(t);
             f.file().write("%PDF-1.4 cut short");
             f.commit(files::checkPdf);
         },
         false, "PDF incompleto"},
        {"no replacing an existing file",
         [&](const QString& t) {
             // The empty first argument means no check, and false forbids replacing, so commit
             // itself must refuse because saida.pdf exists.
             files::AtomicFile f(t);
             f.file().write("other");
             f.commit({}, false);
         },
         false, "já existe"},
        {"folder missing",
         [&](const QString&) { files::writeFile(dir.filePath(QStringLiteral("nao/existe.pdf")), "x"); }, false,
         "nao/existe.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Put back for each case, since the successful one replaces the content.
        put(target, before);
        std::string error;
        try {
            c.write(target);
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (c.succeeds) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(read(target), QByteArray("new version"));
        } else {
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
            EXPECT_EQ(read(target), before);
        }
        EXPECT_EQ(strays(dir, {QStringLiteral("saida.pdf")}), QStringList());
    }
}

TEST(AtomicFile, NewVersionKeepsThePermissionsOfTheOldFile)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("job.prn"));
    put(target, "old");
    // 0640 is neither the usual 0644 of a new file under umask 022 nor the 0600 of a private
    // temporary, so finding it again shows that the mode was carried over.
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    files::writeFile(target, "new");
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(AtomicFile, TheOpenDatabaseAndItsJournalsAreNeverWrittenOver)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("site.db"));
    for (const char* name : {"site.db", "site.db-wal", "site.db-shm"})
        put(dir.filePath(QString::fromLatin1(name)), "database bytes");
    ASSERT_EQ(::symlink("site.db", QFile::encodeName(dir.filePath(QStringLiteral("atalho.db"))).constData()), 0);
    // A hard link resolves to its own path and shares only the inode with site.db, so comparing
    // resolved paths would miss it.
    ASSERT_EQ(::link(QFile::encodeName(db).constData(), QFile::encodeName(dir.filePath(QStringLiteral("outro-nome.db"))).constData()), 0);
    files::protect(db);

    const QString refused[] = {
        db,
        db + QStringLiteral("-wal"),
        db + QStringLiteral("-shm"),
        db + QStringLiteral("-journal"),  // not there yet: still the database's
        dir.path() + QStringLiteral("/./sub/../site.db"),
        dir.filePath(QStringLiteral("atalho.db")),
        dir.filePath(QStringLiteral("outro-nome.db")),
    };
    // The system enters sub before it follows the .. after it, so without this folder that
    // spelling would name nothing.
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    for (const QString& target : refused) {
        SCOPED_TRACE(target.toStdString());
        std::string error;
        try {
            files::writeFile(target, "%PDF-");
        } catch (const files::WriteError& e) {
            error = e.what();
        }
        EXPECT_NE(error.find("banco de dados aberto"), std::string::npos) << error;
    }
    for (const char* name : {"site.db", "site.db-wal", "site.db-shm"})
        EXPECT_EQ(read(dir.filePath(QString::fromLatin1(name))), QByteArray("database bytes")) << name;
    // The refusal must come before anything is created under the target's name.
    EXPECT_FALSE(QFile::exists(db + QStringLiteral("-journal")));

    // Anything else in the folder is written as usual.
    files::writeFile(dir.filePath(QStringLiteral("site.pdf")), "pdf");
    EXPECT_EQ(read(dir.filePath(QStringLiteral("site.pdf"))), QByteArray("pdf"));
}

// Another program's files are never written over either: an SQLite
// database or journal (told by its header), a name that is a journal of
// another program's database, a file another process holds a lock on.
TEST(AtomicFile, OtherProgramsDatabasesAndLockedFilesAreNeverWrittenOver)
{
    QTemporaryDir dir;
    // The explicit length 16 takes in the string's closing zero byte, which is part of the SQLite
    // header; with 4080 filler bytes the file is 4096 long.
    const QByteArray database = QByteArray("SQLite format 3", 16) + QByteArray(4080, '\1');
    put(dir.filePath(QStringLiteral("other.db")), database);
    put(dir.filePath(QStringLiteral("copy.pdf")), database);  // the name does not matter, the header does
    put(dir.filePath(QStringLiteral("other.db-wal")), QByteArray::fromHex("377f0682002de218") + QByteArray(24, '\0'));
    put(dir.filePath(QStringLiteral("old.db-journal")), QByteArray::fromHex("d9d505f920a163d7") + QByteArray(24, '\0'));
    put(dir.filePath(QStringLiteral("locked.txt")), "in use");

    // A process of its own holds a POSIX lock on locked.txt until told to end.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const QByteArray lockedName = QFile::encodeName(dir.filePath(QStringLiteral("locked.txt")));
    // A process never conflicts with its own POSIX locks, so another one has to hold the lock. The
    // file name is encoded before the fork, which leaves the child only system calls.
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const int fd = ::open(lockedName.constData(), O_RDWR);
        // Start and length stay zero, and a length of zero means to the end of the file, so the
        // whole file is locked. The descriptor is left open because closing it would release the
        // lock.
        struct flock l = {};
        l.l_type = F_WRLCK;
        l.l_whence = SEEK_SET;
        const char ok = fd >= 0 && ::fcntl(fd, F_SETLK, &l) == 0 ? '1' : '0';
        (void)!::write(ready[1], &ok, 1);
        ::pause();
        ::_exit(0);
    }
    char ok = 0;
    // Blocks until the child has reported, so the cases cannot run ahead of the lock.
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, '1');

    struct Case {
        const char* name;
        const char* why;
    };
    const Case cases[] = {
        {"other.db", "é um banco de dados"},
        {"copy.pdf", "é um banco de dados"},
        {"other.db-wal", "é o diário (-wal)"},
        {"old.db-journal", "é o diário (-journal)"},
        {"other.db-shm", "é um arquivo do banco de dados"},  // not there: still the database's
        {"locked.txt", "bloqueado"},
    };
    for (const Case& c : cases) {
        const QString target = dir.filePath(QString::fromLatin1(c.name));
        SCOPED_TRACE(c.name);
        // For other.db-shm this is the absent marker, so the last check also proves that no file
        // was made.
        const QByteArray before = read(target);
        std::string error;
        try {
            files::writeFile(target, "%PDF-");
        } catch (const files::WriteError& e) {
            error = e.what();
        }
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        EXPECT_NE(error.find("não foi alterado"), std::string::npos) << error;
        EXPECT_EQ(read(target), before);
    }
    ::kill(holder, SIGTERM);
    ::waitpid(holder, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    // Its lock gone, the file is an ordinary output again.
    files::writeFile(dir.filePath(QStringLiteral("locked.txt")), "new");
    EXPECT_EQ(read(dir.filePath(QStringLiteral("locked.txt"))), QByteArray("new"));
}

// The temporaries of a killed build are removed by the next cleaning of the
// folder with their journals; a live build's, and ordinary outputs'
// temporaries, stay.
TEST(AtomicFile, AbandonedBuildsAreRemovedLiveOnesKept)
{
    QTemporaryDir dir;
    // A build whose process was killed: its name, no lock.
    const QString dead = dir.filePath(QStringLiteral(".site.db.k3x9.building"));
    // The empty suffix is the build itself; its two journals must go with it.
    for (const char* suffix : {"", "-wal", "-shm"})
        put(dead + QLatin1String(suffix), "half a database");
    put(dir.filePath(QStringLiteral(".report.pdf.a1b2.tmp")), "another program's output in progress");
    // The ending matches a build's temporary, but the leading dot is lacking, so this file must
    // stay.
    put(dir.filePath(QStringLiteral("site.db.building")), "a file of the user");

    // A live build in another process.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const QByteArray liveName = QFile::encodeName(dir.filePath(QStringLiteral(".other.db.z0.building")));
    const pid_t builder = ::fork();
    ASSERT_GE(builder, 0);
    if (builder == 0) {
        // The child opens the file after the fork, so it alone holds the flock, and its death
        // releases it.
        const int fd = ::open(liveName.constData(), O_RDWR | O_CREAT, 0644);
        const char ok = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? '1' : '0';
        (void)!::write(ready[1], &ok, 1);
        ::pause();
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, '1');
    {
        // A live build of this process.
        files::AtomicFile mine(dir.filePath(QStringLiteral("mine.db")), files::AtomicFile::Temporary::Build);
        // mine is never committed: its temporary survives the cleaning while the object lives and
        // goes when the block ends, which is why the list below does not have it.
        files::removeAbandonedBuilds(dir.path());
        EXPECT_TRUE(QFile::exists(mine.tempPath()));
        EXPECT_TRUE(QFileInfo(mine.tempPath()).fileName().endsWith(QStringLiteral(".building")));
    }
    ::kill(builder, SIGTERM);
    ::waitpid(builder, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    // The builder has ended by now but no cleaning has run since, so its file is still here; the
    // dead build and both its journals are gone.
    EXPECT_EQ(strays(dir, {}), (QStringList{QStringLiteral(".other.db.z0.building"), QStringLiteral(".report.pdf.a1b2.tmp"),
                                            QStringLiteral("site.db.building")}));
    // Its builder gone, the other build goes too.
    files::removeAbandonedBuilds(dir.path());
    // The same file as before, now without a lock, counts as abandoned.
    EXPECT_EQ(strays(dir, {}), (QStringList{QStringLiteral(".report.pdf.a1b2.tmp"), QStringLiteral("site.db.building")}));
}

}  // namespace
