// Whole-or-absent file output: a failed write leaves the previous file and no
// stray temporary file; the open database's files are never written over.

#include "platform/files/AtomicFile.h"
#include "support/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Names in the folder other than the ones expected (temporary leftovers).
QStringList strays(const QTemporaryDir& dir, const QStringList& expected)
{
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
             FullDisk full(64 * 1024);
             files::writeFile(t, big);
         },
         false, "saida.pdf"},
        {"writer stops with an error",
         [&](const QString& t) {
             files::AtomicFile f(t);
             f.file().write(big.left(1000));
             throw std::runtime_error("writer failed");
         },
         false, "writer failed"},
        {"check refuses the result",
         [&](const QString& t) {
             files::AtomicFile f(t);
             f.file().write("%PDF-1.4 cut short");
             f.commit(files::checkPdf);
         },
         false, "PDF incompleto"},
        {"no replacing an existing file",
         [&](const QString& t) {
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
    EXPECT_FALSE(QFile::exists(db + QStringLiteral("-journal")));

    // Anything else in the folder is written as usual.
    files::writeFile(dir.filePath(QStringLiteral("site.pdf")), "pdf");
    EXPECT_EQ(read(dir.filePath(QStringLiteral("site.pdf"))), QByteArray("pdf"));
}

}  // namespace
