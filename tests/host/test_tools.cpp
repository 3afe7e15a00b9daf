// The command-line tools on bad input and failing disks: every output is
// written whole or not at all, the database's own files are never written
// over, and a failure never ends with status 0.

#include "host/Run.h"

#include "hostdb/Schema.h"
#include "platform/files/FileDialog.h"

#include <sqlite3.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QFileDialog>
#include <QTest>
#include <QFileInfo>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <gmock/gmock.h>

#include <csignal>
#include <unistd.h>
#include <cstdio>
#include <map>

using test::HostRun;
using test::runProgram;
using ::testing::HasSubstr;

namespace {

// A file that cannot be opened gives the marker "<absent>", which keeps a missing file apart from
// an empty one. Callers can compare the result or test its first bytes without checking first that
// the file exists.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

// The raw digest is enough for an equality check before and after a run. A file that has vanished
// hashes the "<absent>" marker, so its loss shows as a change too.
QByteArray hashOf(const QString& path)
{
    return QCryptographicHash::hash(contents(path), QCryptographicHash::Sha256);
}

// Replaces whatever the file held. The fatal assertion returns from this helper only, so the
// calling test goes on after a failed open, with the failure recorded. The bytes reach the disk
// when f goes out of scope.
void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The tools inherit this process's environment, changed only so that Qt draws off screen and they
// run on a machine without a display.
QProcessEnvironment toolEnv()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// A small demo database shared by the tests of this file.
class Tools : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, since building a database for each test would
    // be slow. The fixed end date matters: PrintRangeOfDays asks for 05/03/2024 to 06/03/2024 and
    // expects numbers of the year 2024.
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        hostdb::DemoOptions o;
        o.days = 2;
        o.endDate = QDate(2024, 3, 6);
        hostdb::create(dir_->filePath(QStringLiteral("site.db")), o);
    }
    // Deleting the object also removes the folder and the files in it. It runs after the last test
    // of the suite, so the tests must close their own connections before they end.
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }
    // Valid only between the suite's set-up and tear-down, because dir_ is null outside them.
    // Tests that write work on copies or on other targets, as the file is shared.
    static QString db() { return dir_->filePath(QStringLiteral("site.db")); }
    static QTemporaryDir* dir_;
};
QTemporaryDir* Tools::dir_ = nullptr;

#ifdef ZUVRA_PRINT_PATH

// Runs zuvra-print and waits for its result. A limit is a number of bytes, as text, that no file
// written by the tool may exceed; without one the tool is started directly, with no shell in
// between.
HostRun print(const QStringList& args, const QString& limit = {})
{
    if (limit.isEmpty())
        return runProgram(QStringLiteral(ZUVRA_PRINT_PATH), args, toolEnv());
    // A file size limit stands in for a full disk: the writes past it fail
    // (EFBIG) where a full disk fails with ENOSPC; SIGXFSZ is ignored so
    // that the write reports the error instead of ending the process.
    return runProgram(QStringLiteral("/bin/sh"),
                      QStringList{QStringLiteral("-c"),
                                  QStringLiteral("trap '' XFSZ; exec prlimit --fsize=%1 -- \"$0\" \"$@\"").arg(limit),
                                  QStringLiteral(ZUVRA_PRINT_PATH)}
                          + args,
                      toolEnv());
}

// Four names for the database's files are tried with three kinds of output, twelve runs in all.
// Each must end in an orderly way with status 1 and a message, and leave the main file's bytes as
// they were.
TEST_F(Tools, OutputOnTheDatabaseOrItsJournalsIsRefused)
{
    const QByteArray before = hashOf(db());
    // The same file spelled another way: a refusal that compared only the text of the two paths
    // would let this one through.
    const QString relative = QDir::current().relativeFilePath(db());
    for (const QString& target : {db(), db() + QStringLiteral("-wal"), db() + QStringLiteral("-shm"), relative}) {
        for (const char* output : {"--pdf", "--escp", "--rdp"}) {
            SCOPED_TRACE(target.toStdString() + " " + output);
            const HostRun r = print({db(), QStringLiteral("boletim"), QStringLiteral("--id"), QStringLiteral("1"),
                                     QString::fromLatin1(output), target});
            EXPECT_EQ(r.status, QProcess::NormalExit);
            EXPECT_EQ(r.code, 1) << r.err.toStdString();
            EXPECT_THAT(r.err.toStdString(), HasSubstr("banco de dados aberto"));
            // Compared after every run rather than once at the end, so that a change is reported
            // under the target and option that caused it.
            EXPECT_EQ(hashOf(db()), before);
            // A journal that does not exist reads as "<absent>" and passes. What must not be found
            // is the start of a PDF under any of these names.
            EXPECT_FALSE(contents(target).startsWith("%PDF"));
        }
    }
    sqlite3* h = hostdb::open(db());  // still a good database
    sqlite3_close(h);

    // A database this run has not opened (another program's) is refused by
    // its header, and so is a journal name of it.
    QTemporaryDir other;
    const QString copy = other.filePath(QStringLiteral("outro.db"));
    ASSERT_TRUE(QFile::copy(db(), copy));
    const QByteArray copyBefore = hashOf(copy);
    // The copy's -wal does not exist when the tool runs, so that refusal has to come from the name
    // and from the database lying beside it.
    for (const QString& target : {copy, copy + QStringLiteral("-wal")}) {
        SCOPED_TRACE(target.toStdString());
        const HostRun r = print({db(), QStringLiteral("boletim"), QStringLiteral("--id"), QStringLiteral("1"),
                                 QStringLiteral("--pdf"), target});
        EXPECT_EQ(r.code, 1) << r.err.toStdString();
        EXPECT_THAT(r.err.toStdString(), HasSubstr("banco de dados"));
        EXPECT_THAT(r.err.toStdString(), HasSubstr("não foi alterado"));
    }
    EXPECT_EQ(hashOf(copy), copyBefore);
    // The refused name must not have been created, not even as an empty file: SQLite would take it
    // for the copy's journal.
    EXPECT_FALSE(QFileInfo::exists(copy + QStringLiteral("-wal")));
}

// Runs a tool with its standard output on a full device.
HostRun toFullDevice(const QString& program, const QStringList& args)
{
    // Opening /dev/full succeeds and writing to it fails with ENOSPC, so the tool meets the error
    // only when its output is written out. Only standard error comes back to the test, since
    // standard output has been redirected.
    return runProgram(QStringLiteral("/bin/sh"),
                      QStringList{QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$@\" > /dev/full"), program} + args,
                      toolEnv());
}

// An output on standard output that did not arrive (a full disk, a closed
// pipe) fails the run with a message, as a file output does.
TEST_F(Tools, StandardOutputThatCannotBeWrittenFailsTheRun)
{
    struct Case {
        const char* program;
        QStringList args;
    };
    // Long and short outputs are both needed. A short one such as --help fits in a buffer, so its
    // failure may appear only when that buffer is flushed at the end of the run.
    const Case cases[] = {
        {ZUVRA_PRINT_PATH, {db(), QStringLiteral("boletim"), QStringLiteral("--id"), QStringLiteral("1"), QStringLiteral("--dump")}},
        {ZUVRA_PRINT_PATH, {QStringLiteral("--list")}},
#ifdef ZUVRA_DB_PATH
        {ZUVRA_DB_PATH, {QStringLiteral("sql"), db(), QStringLiteral("SELECT * FROM ZUVRA.ERRO_ORACLE")}},
        {ZUVRA_DB_PATH, {QStringLiteral("info"), db()}},
        {ZUVRA_DB_PATH, {QStringLiteral("--help")}},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const HostRun r = toFullDevice(QString::fromLatin1(c.program), c.args);
        // Checked before the code, because an exit code means nothing for a process that crashed.
        EXPECT_EQ(r.status, QProcess::NormalExit);
        EXPECT_EQ(r.code, 1) << r.err.toStdString();
        EXPECT_THAT(r.err.toStdString(), HasSubstr("the output could not be written: No space left on device"));
    }
}

// Each output, on a disk that fills half way through it: the previous file
// stays as it was, nothing else is left in the folder, the status is 1 and
// the message names the file.
TEST_F(Tools, FailedOutputLeavesThePreviousFileAndSaysWhy)
{
    // Layouts stage their lines on the first printing: done here, before
    // the disk is "full", so that the run below only writes its output.
    ASSERT_EQ(print({db(), QStringLiteral("boletim-layout"), QStringLiteral("--id"), QStringLiteral("1"),
                     QStringLiteral("--dump")}).code,
              0);
    // A connection held open keeps the database's shared memory file in
    // place, so that the limited runs need not grow it.
    sqlite3* keep = hostdb::open(db());
    // SQLite puts off reading the file until a statement needs it, so the count makes the
    // connection really attach; its result is not used. The dotted name is a single table name,
    // hence the double quotes: without them SQLite would look for a schema called ZUVRA_PEC.
    sqlite3_exec(keep, "SELECT COUNT(*) FROM \"ZUVRA_PEC.BOLETIM_ABATE\"", nullptr, nullptr, nullptr);

    struct Case {
        const char* printout;
        const char* option;
    };
    // The layouts appear with --pdf alone, because --escp is refused for them, as PrintRangeOfDays
    // checks.
    const Case cases[] = {
        {"boletim", "--pdf"}, {"boletim", "--escp"}, {"boletim", "--rdp"},
        {"demonstrativo", "--pdf"}, {"boletim-layout", "--pdf"}, {"demonstrativo-layout", "--pdf"},
    };
    QTemporaryDir out;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.printout) + " " + c.option);
        const QString whole = out.filePath(QStringLiteral("whole.out"));
        const QStringList args{db(), QString::fromLatin1(c.printout), QStringLiteral("--id"), QStringLiteral("1"),
                               QString::fromLatin1(c.option)};
        // A first run without a limit shows how long this output is, so that the second can be
        // stopped inside it. An output of 40000 bytes, for example, gets a limit of 20000.
        const HostRun full = print(args + QStringList{whole});
        ASSERT_EQ(full.code, 0) << full.err.toStdString();
        const qint64 size = QFileInfo(whole).size();
        // Keeps the halved limit meaningful: the smallest size let through, 17, still gives a
        // limit of 8 bytes and not 0.
        ASSERT_GT(size, 16);
        // Removed so that the folder listing at the end of the round can expect a single file.
        QFile::remove(whole);

        const QString target = out.filePath(QStringLiteral("saida.out"));
        // Written by the test itself, which has no size limit. The later comparison with this text
        // shows that the failed run neither truncated nor replaced the file.
        put(target, "previous printout");
        const HostRun r = print(args + QStringList{target}, QString::number(size / 2));
        EXPECT_EQ(r.status, QProcess::NormalExit);
        EXPECT_EQ(r.code, 1) << r.err.toStdString();
        EXPECT_THAT(r.err.toStdString(), HasSubstr("saida.out"));
        EXPECT_EQ(contents(target), QByteArray("previous printout"));
        // Hidden files are listed as well, so a half-written temporary left beside the target
        // fails the check even if its name begins with a dot.
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("saida.out")});
    }
    // Closed only after the last limited run. Closing the last connection earlier would remove the
    // shared memory file, and the next run would have to create it under its size limit.
    sqlite3_close(keep);
}

// A good database the user may not write (a read-only mount, a file of
// someone else) is named read-only, not "unknown", and stays as it was.
TEST_F(Tools, ReadOnlyDatabaseIsNamedAsSuch)
{
    // A private folder, since the test takes away permissions on both the file and its folder,
    // which the shared database could not bear.
    QTemporaryDir ro;
    const QString file = ro.filePath(QStringLiteral("site.db"));
    ASSERT_TRUE(QFile::copy(db(), file));
    const QByteArray before = hashOf(file);
    const QStringList args{file, QStringLiteral("boletim"), QStringLiteral("--id"), QStringLiteral("1"), QStringLiteral("--dump")};
    HostRun r;
    if (::geteuid() == 0) {
        // Permissions do not bind root: the tool runs as nobody, who may read
        // the file and its folder but write neither.
        ASSERT_TRUE(QFile::setPermissions(ro.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                         | QFileDevice::ReadOther | QFileDevice::ExeOther));
        ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
        QProcessEnvironment env = toolEnv();
        // The inherited home belongs to the user running the test; the tool gets a folder that its
        // reduced user can enter and read.
        env.insert(QStringLiteral("HOME"), ro.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString());
        // Changing the user id alone would not do: the group id and the supplementary groups could
        // still grant access, so all three are dropped before the tool starts.
        r = runProgram(QStringLiteral("setpriv"),
                       QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                   QStringLiteral("--clear-groups"), QStringLiteral(ZUVRA_PRINT_PATH)}
                           + args,
                       env);
    } else {
        ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner));
        // The folder has to refuse writing too, because SQLite creates its -wal and -shm files
        // beside the database.
        ASSERT_TRUE(QFile::setPermissions(ro.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        r = print(args);
    }
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    EXPECT_THAT(r.err.toStdString(), HasSubstr("somente para leitura"));
    // A lack of write permission must not be reported as a file that is no database, which would
    // send the user looking for damage.
    EXPECT_THAT(r.err.toStdString(), ::testing::Not(HasSubstr("não é um banco")));
    // Done before the temporary folder is destroyed: an ordinary owner needs write permission on a
    // folder to delete what is in it.
    QFile::setPermissions(ro.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(hashOf(file), before);
}

// The statuses tell three outcomes apart: 0 for help asked for, 2 for arguments refused with a
// message on standard error, and 1 for well-formed arguments whose run failed, such as a printer
// that does not exist.
TEST_F(Tools, PrintRefusesBadArgumentsWithItsUsage)
{
    struct Case {
        QStringList args;
        int code;
        const char* message;  // in stderr, or stdout for status 0
    };
    const QString id = QStringLiteral("--id");
    // Some cases look alike but guard different rules. In "--pdf --dump" the second option must
    // not be taken as the file name, a leading "--dump" must not be taken as the database, and
    // "1.5" and "0" are both refused as an id although one is a number with a fraction and the
    // other is whole.
    const Case cases[] = {
        {{QStringLiteral("--help")}, 0, "usage: zuvra-print"},
        {{db(), QStringLiteral("boletim"), QStringLiteral("--help")}, 0, "usage: zuvra-print"},
        {{db(), QStringLiteral("boletim"), id, QStringLiteral("1.5"), QStringLiteral("--dump")}, 2,
         "--id takes a whole number"},
        {{db(), QStringLiteral("boletim"), id, QStringLiteral("0"), QStringLiteral("--dump")}, 2, "--id takes a whole number"},
        {{db(), QStringLiteral("boletim"), id, QStringLiteral("1"), QStringLiteral("--session-company"),
          QStringLiteral("abc"), QStringLiteral("--dump")},
         2, "--session-company takes a whole number"},
        {{db(), QStringLiteral("boletim"), QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--number"),
          QStringLiteral("1"), QStringLiteral("--year"), QStringLiteral("2024"), QStringLiteral("--group"),
          QStringLiteral("abc"), QStringLiteral("--dump")},
         2, "--group takes a whole number"},
        {{db(), QStringLiteral("boletim"), id, QStringLiteral("1"), QStringLiteral("--pdf"), QStringLiteral("--dump")}, 2,
         "--pdf needs a value"},
        {{QStringLiteral("--dump"), QStringLiteral("boletim"), id, QStringLiteral("1")}, 2, "not the option --dump"},
        {{db(), QStringLiteral("boletim"), id, QStringLiteral("1"), QStringLiteral("--printer"),
          QStringLiteral("fila-que-nao-existe"), QStringLiteral("--graphic")},
         1, "fila-que-nao-existe"},
        {{db(), QStringLiteral("boletim"), id, QStringLiteral("1"), id, QStringLiteral("2"), QStringLiteral("--dump")}, 2,
         "--id given twice"},
        {{db(), QStringLiteral("boletim"), id, QStringLiteral("1"), QStringLiteral("--dump"), QStringLiteral("--dump")}, 2,
         "--dump given twice"},
        {{db(), QStringLiteral("boletim"), id, QStringLiteral("1"), QStringLiteral("--company"), QStringLiteral("1"),
          QStringLiteral("--dump")},
         2, "--id chooses the bulletin alone"},
        {{db(), QStringLiteral("boletim"), id, QStringLiteral("1"), QStringLiteral("--graphic"), QStringLiteral("--dump")}, 2,
         "--graphic prints on the printer of --printer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const HostRun r = print(c.args);
        EXPECT_EQ(r.status, QProcess::NormalExit);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        // The stream is chosen by the expected status, not the one returned, so a wrong status
        // does not also change where the message is looked for.
        EXPECT_THAT((c.code == 0 ? r.out : r.err).toStdString(), HasSubstr(c.message));
    }
}

// A range of days: every bulletin's printouts in order, each as its own
// printout, under a header line; the range's refusals.
TEST_F(Tools, PrintRangeOfDays)
{
    const QString de = QStringLiteral("--from"), ate = QStringLiteral("--to");
    const QString d5 = QStringLiteral("05/03/2024"), d6 = QStringLiteral("06/03/2024");
    // The "all" printout gives both the boletim and the demonstrativo of every bulletin in the
    // range, here for company 1 alone. Its dump is rebuilt below from single runs and compared.
    const HostRun lote = print({db(), QStringLiteral("all"), de, d5, ate, d6, QStringLiteral("--company"),
                                QStringLiteral("1"), QStringLiteral("--dump")});
    ASSERT_EQ(lote.code, 0) << lote.err.toStdString();

    // The same bulletins one by one, in order of day, kind, group and number.
    sqlite3* h = nullptr;
    // Opened read-only through the plain SQLite API, so that the expected list does not depend on
    // the tool's own choice of bulletins.
    ASSERT_EQ(sqlite3_open_v2(db().toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    // The order must match that of the range printout, with a missing kind sorted as 'P'. There is
    // no condition on the day, so the comparison holds only while the demo's bulletins of company
    // 1 all fall within the range; a longer demo would need the days added here.
    ASSERT_EQ(sqlite3_prepare_v2(h,
                                 "SELECT ID_BOLETIM_ABATE FROM \"ZUVRA_PEC.BOLETIM_ABATE\" WHERE CODIGO_EMPRESA = 1 "
                                 "ORDER BY DATA, COALESCE(TIPO_ABATE, 'P'), ID_GRUPO_ESPECIE, NUMERO",
                                 -1, &st, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(h);
    QString umAUm;
    int boletins = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++boletins;
        // For each bulletin the boletim comes before the demonstrativo, as in the range. Swapping
        // the two would change the joined text and fail the comparison.
        for (const char* impresso : {"boletim", "demonstrativo"}) {
            const HostRun r = print({db(), QString::fromLatin1(impresso), QStringLiteral("--id"),
                                     QString::number(sqlite3_column_int(st, 0)), QStringLiteral("--dump")});
            ASSERT_EQ(r.code, 0) << r.err.toStdString();
            umAUm += r.out;
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
    // With fewer bulletins the order between them would hardly be tested.
    ASSERT_GE(boletins, 3);
    QStringList cabecalhos, corpo;
    // Header lines go to one list and the rest to the other. Splitting and joining at line ends
    // are inverse steps, so taking out whole header lines leaves the rest exact: "=== A\\nx\\n===
    // B\\ny\\n" gives the body "x\\ny\\n".
    for (const QString& linha : lote.out.split(QLatin1Char('\n')))
        (linha.startsWith(QLatin1String("=== ")) ? cabecalhos : corpo) << linha;
    // One header for each printout, and two printouts for each bulletin: three bulletins give six
    // headers.
    EXPECT_EQ(cabecalhos.size(), 2 * boletins);
    // value(0) gives an empty string for an empty list, so a dump without headers fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(cabecalhos.value(0), QStringLiteral("=== 001/2024 BOVINOS Próprio - Boletim"));
    EXPECT_EQ(corpo.join(QLatin1Char('\n')), umAUm);

    // Layouts to one PDF.
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("lote.pdf"));
    // No company is given here, unlike in the dump above, so the PDF takes the bulletins of the
    // range whatever their company.
    const HostRun r = print({db(), QStringLiteral("all-layout"), de, d5, ate, d6, QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(contents(pdf).startsWith("%PDF-"));

    struct Case {
        QStringList args;
        int code;
        const char* message;
    };
    // The two bad days differ: 31/02/2024 has the right form but is no day of the calendar, while
    // 2024-03-06 is a real day in the wrong form. The last two cases end with 1 rather than 2,
    // since each option is readable by itself and the request as a whole cannot be met.
    const Case cases[] = {
        {{db(), QStringLiteral("all"), de, d5, ate, d6, QStringLiteral("--id"), QStringLiteral("1"), QStringLiteral("--dump")},
         2, "leave out --id"},
        {{db(), QStringLiteral("boletim"), de, d5, ate, d6, QStringLiteral("--number"), QStringLiteral("1"),
          QStringLiteral("--dump")},
         2, "leave out --id, --number and --year"},
        {{db(), QStringLiteral("all"), de, d5, QStringLiteral("--dump")}, 2, "takes both --from and --to"},
        {{db(), QStringLiteral("all"), de, QStringLiteral("31/02/2024"), ate, d6, QStringLiteral("--dump")}, 2,
         "--from takes a day as dd/mm/yyyy"},
        {{db(), QStringLiteral("all"), de, d5, ate, QStringLiteral("2024-03-06"), QStringLiteral("--dump")}, 2,
         "--to takes a day as dd/mm/yyyy"},
        {{db(), QStringLiteral("all"), de, d6, ate, d5, QStringLiteral("--dump")}, 2, "--from 06/03/2024 is after --to 05/03/2024"},
        {{db(), QStringLiteral("all"), de, d5, de, d5, ate, d6, QStringLiteral("--dump")}, 2, "--from given twice"},
        {{db(), QStringLiteral("all"), QStringLiteral("--id"), QStringLiteral("1"), QStringLiteral("--dump")}, 2,
         "all and all-layout print a range of days"},
        {{db(), QStringLiteral("all"), de, d5, ate, d6, QStringLiteral("--kind"), QStringLiteral("X"), QStringLiteral("--dump")},
         2, "--kind is P or T"},
        {{db(), QStringLiteral("all-layout"), de, d5, ate, d6, QStringLiteral("--escp"), out.filePath(QStringLiteral("x"))},
         1, "apply to the pre-printed printouts only"},
        {{db(), QStringLiteral("all"), de, QStringLiteral("01/01/2020"), ate, QStringLiteral("31/01/2020"),
          QStringLiteral("--dump")},
         1, "no bulletin from 01/01/2020 a 31/01/2020"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const HostRun x = print(c.args);
        EXPECT_EQ(x.code, c.code) << x.err.toStdString();
        EXPECT_THAT(x.err.toStdString(), HasSubstr(c.message));
        // Nothing may have been printed before the refusal, or a script could take the start of an
        // output for the whole.
        EXPECT_TRUE(x.out.isEmpty());
    }
    // The --escp case named this file; its refusal has to come before the output is created.
    EXPECT_FALSE(QFile::exists(out.filePath(QStringLiteral("x"))));
}

#endif  // ZUVRA_PRINT_PATH

#ifdef ZUVRA_DB_PATH

// Runs zuvra-db in the given folder. Relative names such as a.db then land in the calling test's
// temporary folder, where a file made by mistake can be seen.
HostRun zuvraDb(const QStringList& args, const QString& cwd)
{
    return runProgram(QStringLiteral(ZUVRA_DB_PATH), args, toolEnv(), 180000, cwd);
}

// The cases share one folder that starts empty and must still be empty after all of them, which
// shows that no refused command, and no request for help, created a file on the way.
TEST(ZuvraDb, RefusesBadArgumentsAndNeverTakesAnOptionForAFile)
{
    QTemporaryDir dir;
    struct Case {
        QStringList args;
        int code;
        const char* message;
    };
    // The values "inf" and "1e300" can be read as floating-point numbers, so a check of the syntax
    // alone would accept them. A=1 and a=2 clash because parameter names are compared without
    // regard to case. A missing file for upgrade ends with 1, since the command itself is well
    // formed, and it must not be created.
    const Case cases[] = {
        {{QStringLiteral("--help")}, 0, "usage: zuvra-db"},
        {{QStringLiteral("create"), QStringLiteral("--help")}, 0, "zuvra-db create DATABASE"},
        {{QStringLiteral("create"), QStringLiteral("")}, 2, "expects a database file name"},
        {{QStringLiteral("create"), QStringLiteral("--days"), QStringLiteral("5")}, 2, "not the option --days"},
        {{QStringLiteral("create"), QStringLiteral("a.db"), QStringLiteral("--head-per-day"), QStringLiteral("inf")}, 2,
         "invalid value for --head-per-day"},
        {{QStringLiteral("create"), QStringLiteral("a.db"), QStringLiteral("--head-per-day"), QStringLiteral("1e300")}, 2,
         "invalid value for --head-per-day"},
        {{QStringLiteral("create"), QStringLiteral("a.db"), QStringLiteral("--days"), QStringLiteral("99999999")}, 2,
         "invalid value for --days"},
        {{QStringLiteral("info"), QStringLiteral("-x")}, 2, "not the option -x"},
        {{QStringLiteral("upgrade"), QStringLiteral("-x")}, 2, "not the option -x"},
        {{QStringLiteral("upgrade"), QStringLiteral("missing.db")}, 1, "não encontrado"},
        {{QStringLiteral("sql"), QStringLiteral("--help")}, 0, "usage: zuvra-db sql"},
        {{QStringLiteral("plan"), QStringLiteral("-h")}, 0, "usage: zuvra-db sql"},
        {{QStringLiteral("frobnicate"), QStringLiteral("a.db")}, 2, "unknown command \"frobnicate\""},
        {{QStringLiteral("sql"), QStringLiteral("a.db"), QStringLiteral("SELECT :A FROM DUAL"), QStringLiteral("A=1"),
          QStringLiteral("a=2")},
         2, "parameter a given twice"},
        {{QStringLiteral("sql"), QStringLiteral("a.db"), QStringLiteral("SELECT 1 FROM DUAL"), QStringLiteral("=1")}, 2,
         "parameter without a name: =1"},
        {{QStringLiteral("create"), QStringLiteral("a.db"), QStringLiteral("--days"), QStringLiteral("1"),
          QStringLiteral("--days"), QStringLiteral("2")},
         2, "--days given twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const HostRun r = zuvraDb(c.args, dir.path());
        EXPECT_EQ(r.status, QProcess::NormalExit);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_THAT((c.code == 0 ? r.out : r.err).toStdString(), HasSubstr(c.message));
        // Applied to the help cases too, so the usage text on standard output must not contain the
        // word "created" either.
        EXPECT_THAT(r.out.toStdString(), ::testing::Not(HasSubstr("created")));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList()) << "no file was created";

    // A name that is not UTF-8 would be created under another name.
    const HostRun r = runProgram(QStringLiteral("/bin/sh"),
                                 {QStringLiteral("-c"), QStringLiteral("exec \"$0\" create \"$(printf 'x\\377.db')\" --days 0"),
                                  QStringLiteral(ZUVRA_DB_PATH)},
                                 toolEnv(), 60000, dir.path());
    // Octal 377 is the byte 0xFF, which occurs in no valid UTF-8 text. The shell's printf makes it
    // because an argument held in a QString could not carry it.
    EXPECT_EQ(r.code, 2) << r.err.toStdString();
    EXPECT_THAT(r.err.toStdString(), HasSubstr("not valid UTF-8"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// A creation killed half way leaves no file under the name (the next create
// works), and of two creations of one name at once exactly one succeeds.
TEST(ZuvraDb, CreateIsWholeOrAbsent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("site.db"));
    {
        // Driven directly instead of through zuvraDb, which waits for the end of the run, because
        // this process must be killed while it works.
        QProcess p;
        p.setProcessEnvironment(toolEnv());
        // So many days make the build long enough to be still running when the kill comes. A
        // faster build could need a larger number.
        p.start(QStringLiteral(ZUVRA_DB_PATH), {QStringLiteral("create"), path, QStringLiteral("--days"), QStringLiteral("3000")});
        ASSERT_TRUE(p.waitForStarted(30000));
        // Serves as the delay before the kill as well as a check: a true result means that the
        // build finished within 1.5 seconds and the rest would show nothing.
        ASSERT_FALSE(p.waitForFinished(1500)) << "the creation ended before it could be interrupted";
        ASSERT_GT(p.processId(), 0);
        ::kill(pid_t(p.processId()), SIGKILL);
        // Waits until the killed process is really gone, so that the folder no longer changes
        // while it is being examined.
        p.waitForFinished(30000);
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    // This leftover is a precondition: without it, the later check that the next creation clears
    // the folder would pass for nothing.
    EXPECT_FALSE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "the killed build left its temporary";
    const HostRun again = zuvraDb({QStringLiteral("create"), path, QStringLiteral("--days"), QStringLiteral("0")}, dir.path());
    EXPECT_EQ(again.code, 0) << again.err.toStdString();
    // The next creation in the folder removed the killed one's temporary.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("site.db")});
    // Creation returning 0 is not taken as proof; a second process has to be able to open the file
    // and read it.
    EXPECT_EQ(zuvraDb({QStringLiteral("info"), path}, dir.path()).code, 0);
    const HostRun upgraded = zuvraDb({QStringLiteral("upgrade"), path}, dir.path());
    EXPECT_EQ(upgraded.code, 0) << upgraded.err.toStdString();
    // A database just created must already carry the current schema version, so the upgrade finds
    // nothing to do. The expected number has to follow the schema when its version is raised.
    EXPECT_THAT(upgraded.out.toStdString(), HasSubstr("up to date (schema version 2)"));

    const QString twice = dir.filePath(QStringLiteral("twice.db"));
    QProcess a, b;
    // Both are started before either is waited for, so that their builds overlap and compete for
    // the same name.
    for (QProcess* p : {&a, &b}) {
        p->setProcessEnvironment(toolEnv());
        p->start(QStringLiteral(ZUVRA_DB_PATH), {QStringLiteral("create"), twice, QStringLiteral("--days"), QStringLiteral("20")});
    }
    ASSERT_TRUE(a.waitForFinished(120000));
    ASSERT_TRUE(b.waitForFinished(120000));
    // Each comparison counts as 1 or 0. A sum of 0 would mean that both were refused, and 2 that
    // one silently replaced the other's file.
    EXPECT_EQ((a.exitCode() == 0) + (b.exitCode() == 0), 1);
    // Takes the message of whichever process lost, since the race may go either way.
    const QString refused = QString::fromLocal8Bit((a.exitCode() == 0 ? b : a).readAllStandardError());
    EXPECT_THAT(refused.toStdString(), HasSubstr("já existe"));
    EXPECT_EQ(zuvraDb({QStringLiteral("info"), twice}, dir.path()).code, 0);
}

// A new database never takes a journal left by an earlier file of its name
// (nor is it made under the name of another database's journal): the
// creation is refused, names the leftovers and leaves them as they were.
TEST(ZuvraDb, CreateRefusesLeftoverJournals)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QStringList present;  // files put in the folder first
        const char* message;
    };
    // The first three cases have journals left under the new database's name; the last two ask for
    // a new database under a name that is a journal of an existing one. The comma after "c.db-wal"
    // shows that the message goes on to name a second leftover.
    const Case cases[] = {
        {"a.db", {QStringLiteral("a.db-wal")}, "a.db-wal"},
        {"b.db", {QStringLiteral("b.db-journal")}, "b.db-journal"},
        {"c.db", {QStringLiteral("c.db-shm"), QStringLiteral("c.db-wal")}, "c.db-wal, "},
        {"x.db-wal", {QStringLiteral("x.db")}, "é um arquivo do banco de dados"},
        {"y.db-shm", {QStringLiteral("y.db")}, "é um arquivo do banco de dados"},
    };
    // The cases share a folder and nothing is removed between them, so each uses its own letter;
    // reusing one would let one case's files decide another's result.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& f : c.present)
            put(dir.filePath(f), "pages of an earlier database");
        const QString target = dir.filePath(QString::fromLatin1(c.name));
        const HostRun r = zuvraDb({QStringLiteral("create"), target, QStringLiteral("--days"), QStringLiteral("0")}, dir.path());
        EXPECT_EQ(r.code, 1) << r.err.toStdString();
        EXPECT_THAT(r.err.toStdString(), HasSubstr(c.message));
        EXPECT_THAT(r.out.toStdString(), ::testing::Not(HasSubstr("created")));
        EXPECT_FALSE(QFileInfo::exists(target));
        // The content is compared, not just the presence: an earlier journal may hold the only
        // copy of somebody's data, so a refusal must not empty it.
        for (const QString& f : c.present)
            EXPECT_EQ(contents(dir.filePath(f)), QByteArray("pages of an earlier database"));
    }
    // The leftovers removed as the message says, the name is free again.
    QFile::remove(dir.filePath(QStringLiteral("a.db-wal")));
    // Files of the other cases are still in the folder, which also shows that only leftovers of
    // the name itself stand in the way.
    const HostRun r = zuvraDb({QStringLiteral("create"), dir.filePath(QStringLiteral("a.db")), QStringLiteral("--days"),
                               QStringLiteral("0")},
                              dir.path());
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
}

// A tiny file system that is full: a database on it cannot get its shared
// memory file. Needs root (mount); absent otherwise.
class FullFileSystem {
public:
    // Mounts a small tmpfs, copies the database onto it and fills the rest. Without root, or if
    // the mount fails, path() stays empty and the caller leaves the case out instead of failing.
    explicit FullFileSystem(const QString& database)
    {
        if (::geteuid() != 0 || !QDir().mkpath(mount_.filePath(QStringLiteral("fs"))))
            return;
        const QString fs = mount_.filePath(QStringLiteral("fs"));
        // Room for the database plus 64 KiB, so that the copy fits and little is left to fill. A
        // database of 200000 bytes gives size=265536.
        const qint64 size = QFileInfo(database).size() + 64 * 1024;
        if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                        QStringLiteral("size=%1").arg(size), QStringLiteral("tmpfs"), fs})
            != 0)
            return;
        // Set only once the mount has succeeded, so the destructor does not try to unmount a
        // folder that was never mounted.
        mounted_ = fs;
        path_ = QDir(fs).filePath(QStringLiteral("site.db"));
        if (!QFile::copy(database, path_))
            return;
        QFile filler(QDir(fs).filePath(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly))
            return;
        const QByteArray block(4096, 'x');
        // Stops at the first write that does not go through. The flush is needed because QFile
        // buffers: write alone could report success for bytes that the file system has no room
        // for. At 4096 bytes a block, the spare 64 KiB holds at most about 16.
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    // The body of a destructor runs before the members are destroyed, so the file system is
    // unmounted before mount_ deletes the folder it was mounted in.
    ~FullFileSystem()
    {
        if (!mounted_.isEmpty())
            QProcess::execute(QStringLiteral("umount"), {mounted_});
    }
    // Empty means that no full file system could be made, and callers must check for that before
    // using it.
    QString path() const { return path_; }

private:
    QTemporaryDir mount_;
    QString mounted_, path_;
};

// A file that cannot be opened is refused with its cause: a missing file,
// a folder, a link loop, a file the user may not read, a full disk.
TEST(ZuvraDb, OpenErrorsNameTheCause)
{
    QTemporaryDir dir;
    // Readable by the tools run as nobody below.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadOther | QFileDevice::ExeOther);
    const QString good = dir.filePath(QStringLiteral("good.db"));
    hostdb::DemoOptions o;
    o.days = 0;
    hostdb::create(good, o);
    const QString unreadable = dir.filePath(QStringLiteral("unreadable.db"));
    ASSERT_TRUE(QFile::copy(good, unreadable));
    QFile::setPermissions(unreadable, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QDir(dir.path()).mkdir(QStringLiteral("folder.db"));
    ::symlink("loop-b.db", QFile::encodeName(dir.filePath(QStringLiteral("loop-a.db"))).constData());
    ::symlink("loop-a.db", QFile::encodeName(dir.filePath(QStringLiteral("loop-b.db"))).constData());
    // Made after good.db exists, as its size decides the size of the mount. It stays mounted until
    // the test ends, so the runs below can use it.
    const FullFileSystem full(good);

    // Each case names the cause expected in the message and a second text for the cause it could
    // most easily be mistaken for. Both are checked, since a message naming two causes would not
    // help the user.
    struct Case {
        QString file;
        const char* cause;
        const char* notCause;
    };
    // A vector rather than an array, because the full disk case is added only when the mount was
    // possible.
    std::vector<Case> cases = {
        {dir.filePath(QStringLiteral("missing.db")), "não encontrado", "pasta"},
        {dir.filePath(QStringLiteral("folder.db")), "é uma pasta", "não encontrado"},
        {dir.filePath(QStringLiteral("loop-a.db")), "laço de links simbólicos", "não encontrado"},
        {unreadable, "sem permissão de leitura", "somente para leitura"},
    };
    if (!full.path().isEmpty())
        cases.push_back({full.path(), "não há espaço livre no disco", "Unknown error"});
    else
        std::fprintf(stderr, "full disk case left out: mounting a small file system needs root\n");
    // Both commands are tried on each file, as each must report the cause itself: eight runs, or
    // ten with the full disk.
    for (const Case& c : cases)
        for (const QString& command : {QStringLiteral("sql"), QStringLiteral("info")}) {
            SCOPED_TRACE((command + QLatin1Char(' ') + c.file).toStdString());
            QStringList args{command, c.file};
            if (command == QLatin1String("sql"))
                args << QStringLiteral("SELECT COUNT(*) FROM ZUVRA.ERRO_ORACLE");
            HostRun r;
            if (c.file == unreadable && ::geteuid() == 0)  // permissions do not bind root: run as nobody
                r = runProgram(QStringLiteral("setpriv"),
                               QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                           QStringLiteral("--clear-groups"), QStringLiteral(ZUVRA_DB_PATH)}
                                   + args,
                               toolEnv(), 60000, dir.path());
            else
                r = zuvraDb(args, dir.path());
            EXPECT_EQ(r.status, QProcess::NormalExit);
            EXPECT_EQ(r.code, 1) << r.err.toStdString();
            EXPECT_THAT(r.err.toStdString(), HasSubstr(c.cause));
            EXPECT_THAT(r.err.toStdString(), ::testing::Not(HasSubstr(c.notCause)));
        }
}

// Runs SQL whose rows do not matter. A failure is recorded and the test goes on. SQLite allocates
// the message only on an error, and sqlite3_free accepts the null pointer left otherwise.
void run(sqlite3* h, const char* sql)
{
    char* err = nullptr;
    const int rc = sqlite3_exec(h, sql, nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "") << " in " << sql;
    sqlite3_free(err);
}

// The save and open dialogs shown on the database's own folder list its
// files without opening them: the program's locks stand, so another process
// that opens and closes the database leaves the journal alone, and a save
// made afterwards reaches the database that others read.
TEST(FileDialogs, ListingTheDatabaseFolderKeepsTheProgramsLocks)
{
    // QApplication keeps references to argc and argv, so they must live as long as it does; locals
    // of the test would be gone while the application still uses them.
    static int argc = 1;
    static char name[] = "test_host";
    static char* argv[] = {name, nullptr};
    if (!qApp)
        new QApplication(argc, argv);  // lives for the rest of the process
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("site.db"));
    hostdb::DemoOptions o;
    o.days = 0;
    hostdb::create(path, o);
    // Held open through both dialogs, since the locks of this connection are what the test is
    // about.
    sqlite3* h = hostdb::open(path);
    // Without automatic checkpoints the inserted row stays in the journal, so there is something
    // to lose if another process removes it.
    run(h, "PRAGMA wal_autocheckpoint=0");
    run(h, R"(INSERT INTO "ZUVRA.ERRO_ORACLE" VALUES (99001, 'antes do diálogo'))");
    ASSERT_GT(QFileInfo(path + QStringLiteral("-wal")).size(), 0);

    // On POSIX systems, closing any descriptor of a file drops all the record locks the process
    // holds on it. A dialog that opened and closed the database merely to show its type would
    // therefore undo SQLite's locks without any error.
    for (bool save : {true, false}) {
        // Closes the dialog once its folder has been listed and typed.
        QTimer::singleShot(2500, [] {
            // Runs inside the dialog's own event loop, while the call below is still waiting. The
            // test has no pointer to the dialog, so it is looked up among the top-level windows.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
                    d->reject();
        });
        // Does not return until the dialog closes, which is why the timer has to be started first.
        const QString chosen = save ? files::getSaveFileName(nullptr, QStringLiteral("Salvar"), dir.path(), QStringLiteral("Todos (*)"))
                                    : files::getOpenFileName(nullptr, QStringLiteral("Abrir"), dir.path(), QStringLiteral("Todos (*)"));
        EXPECT_TRUE(chosen.isEmpty());
    }

    // The last connection to close a database in WAL mode copies the journal back and deletes it.
    // This process does so only if it sees no other locks, so its run shows whether ours still
    // stand.
    const HostRun other = zuvraDb({QStringLiteral("sql"), path, QStringLiteral("SELECT COUNT(*) N FROM ZUVRA.ERRO_ORACLE")},
                                  dir.path());
    ASSERT_EQ(other.code, 0) << other.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("-wal")))
        << "another process took the program's locks for gone and removed the journal";
    // If the journal had been deleted, this insert would go to a file that no longer has a name.
    // It would succeed here and be unseen by others, which is why the row is read back through
    // another process.
    run(h, R"(INSERT INTO "ZUVRA.ERRO_ORACLE" VALUES (99002, 'depois do diálogo'))");
    const HostRun seen = zuvraDb(
        {QStringLiteral("sql"), path, QStringLiteral("SELECT MENSAGEM FROM ZUVRA.ERRO_ORACLE WHERE CODIGO = 99002")}, dir.path());
    EXPECT_THAT(seen.out.toStdString(), HasSubstr("depois do diálogo")) << seen.err.toStdString();
    sqlite3_close(h);
}


// A file of the open database chosen in a save or open dialog is refused
// there: the dialog says why and stays open, and the program never gets the
// name to open or write.
TEST(FileDialogs, AFileOfTheOpenDatabaseCannotBeChosen)
{
    // Static for the same reason as in the test above. Either test may run first or alone, so both
    // are ready to create the application, and the one that finds it already there leaves it.
    static int argc = 1;
    static char name[] = "test_host";
    static char* argv[] = {name, nullptr};
    if (!qApp)
        new QApplication(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("site.db"));
    hostdb::DemoOptions o;
    o.days = 0;
    hostdb::create(path, o);
    sqlite3* h = hostdb::open(path);
    // Two dialogs with two names each, the main file and its shared memory file, so that the
    // refusal is not limited to the database's own name.
    for (bool save : {true, false})
        for (const QString& chosen : {path, path + QStringLiteral("-shm")}) {
            SCOPED_TRACE(chosen.toStdString() + (save ? " save" : " open"));
            // Collects the text of every message box closed in this round. Exactly one is
            // expected: none would be a silent refusal, and several a repeated one.
            QStringList told;
            bool stayed = false;
            // The box is modal and holds up whoever opened it, so a separate repeating timer has
            // to close it. Otherwise the key press below would not return.
            QTimer boxes;
            QObject::connect(&boxes, &QTimer::timeout, [&] {
                // While only the file dialog is up, the cast gives null and the tick does nothing.
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    told << box->text();
                    box->accept();
                }
            });
            boxes.start(20);
            // Fires once the dialog is showing. The lambda uses locals by reference, which is
            // possible because the dialog call below keeps them alive until it returns.
            QTimer::singleShot(300, [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) {
                        // The user types the name and presses Enter.
                        if (auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
                            name->setText(QFileInfo(chosen).fileName());
                            // Enter is handled before this call returns, including the message box
                            // that opens and is closed by the other timer. The state of the dialog
                            // can therefore be read straight afterwards.
                            QTest::keyClick(name, Qt::Key_Return);
                        }
                        // Read before the reject: a dialog still visible after Enter did not
                        // accept the name. The reject is then needed to let the blocked call end.
                        stayed = d->isVisible();
                        d->reject();
                    }
            });
            const QString got = save ? files::getSaveFileName(nullptr, QStringLiteral("Salvar"), dir.path(), QStringLiteral("Todos (*)"))
                                     : files::getOpenFileName(nullptr, QStringLiteral("Abrir"), dir.path(), QStringLiteral("Todos (*)"));
            EXPECT_TRUE(got.isEmpty()) << got.toStdString();
            EXPECT_TRUE(stayed);
            // Fatal, because the next line reads the first element.
            ASSERT_EQ(told.size(), 1);
            EXPECT_TRUE(told[0].contains(QStringLiteral("banco de dados aberto"))) << told[0].toStdString();
        }
    sqlite3_close(h);
}

// Rows of a statement as tab-separated lines (sqlite3 C API, no driver).
QStringList linhas(sqlite3* h, const char* sql)
{
    QStringList out;
    sqlite3_stmt* st = nullptr;
    // If the statement cannot be prepared, st stays null: the failure is recorded, the loop is
    // skipped and an empty list comes back.
    EXPECT_EQ(sqlite3_prepare_v2(h, sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        QStringList cells;
        // Values are read as text whatever their type. For a NULL SQLite returns a null pointer,
        // which fromUtf8 turns into an empty cell, so the columns keep their places.
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            cells << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
        out << cells.join(QLatin1Char('\t'));
    }
    sqlite3_finalize(st);
    return out;
}

// Bulletins of a file: key (company, day, group, kind) -> number and the
// count of its staged lines.
std::map<QString, QString> boletins(sqlite3* h)
{
    std::map<QString, QString> r;
    for (const QString& l : linhas(h, R"(SELECT B.CODIGO_EMPRESA || '/' || CAST(B.DATA AS INTEGER) || '/' || B.ID_GRUPO_ESPECIE
                                                || '/' || B.TIPO_ABATE,
                                            B.NUMERO || ' lines ' || (SELECT COUNT(*) FROM "ZUVRA_PEC.REL_BOLETIM_ABATE" R
                                                                      WHERE R.ID_BOLETIM_ABATE = B.ID_BOLETIM_ABATE)
                                       FROM "ZUVRA_PEC.BOLETIM_ABATE" B)"))
        r[l.section(QLatin1Char('\t'), 0, 0)] = l.section(QLatin1Char('\t'), 1);
    return r;
}

// A month of bulletins generated and staged in one process, killed at
// random moments: every file reopened passes its integrity checks and holds
// only whole days of whole bulletins, each staged whole or not at all.
TEST(ZuvraDb, KilledWhileGeneratingAndStagingAMonthLeavesOnlyWholeBulletins)
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("base.db"));
    hostdb::DemoOptions o;
    o.days = 31;
    o.endDate = QDate(2024, 3, 31);
    hostdb::create(base, o);
    // The demo's bulletins are generated again by the host package, day by
    // day, each day committed, then each bulletin's lines staged and committed.
    QString bloco = QStringLiteral("BEGIN\n");
    {
        sqlite3* h = hostdb::open(base);
        // Companies 1 and 2 (the demo's company 3 posts to an accounting
        // plan left incomplete on purpose).
        const QStringList dias = linhas(h, R"(SELECT DISTINCT CAST(DATA AS INTEGER), CODIGO_EMPRESA, TIPO_ABATE
                                              FROM "ZUVRA_PEC.BOLETIM_ABATE" WHERE CODIGO_EMPRESA IN (1, 2) ORDER BY 1, 2, 3)");
        // The first three columns and their order are those of dias, with the group added, so that
        // each group can be matched to its day below.
        const QStringList grupos = linhas(h, R"(SELECT DISTINCT CAST(DATA AS INTEGER), CODIGO_EMPRESA, TIPO_ABATE, ID_GRUPO_ESPECIE
                                                FROM "ZUVRA_PEC.BOLETIM_ABATE" WHERE CODIGO_EMPRESA IN (1, 2) ORDER BY 1, 2, 3, 4)");
        ASSERT_GT(dias.size(), 40);
        for (const QString& d : dias) {
            const QStringList f = d.split(QLatin1Char('\t'));
            // Days are stored as a count from 30/12/1899, so 45352 stands for 01/03/2024. The
            // expression turns the count back into a date that the package accepts.
            const QString dia = QStringLiteral("TRUNC(TO_DATE('30/12/1899', 'DD/MM/YYYY') + %1)").arg(f[0]);
            bloco += QStringLiteral("  ZUVRA_PEC.PKG_BOLETIM_ABATE.GERAR_BOLETIM_ABATE(%1, %2, 1, '%3');\n  COMMIT;\n")
                         .arg(dia, f[1], f[2]);
            // The staging calls follow the commit of their own day, so a kill between the two
            // leaves bulletins with no lines yet, a state the checks below allow.
            for (const QString& g : grupos) {
                const QStringList k = g.split(QLatin1Char('\t'));
                // Compares day, company and kind; groups of other days are passed over.
                if (k.mid(0, 3) != f)
                    continue;
                // The id is looked up when the block runs, because generating the bulletins again
                // gives them ids that are not known while this text is being put together.
                bloco += QStringLiteral("  ZUVRA_PEC.PKG_BOLETIM_ABATE.RELATORIO_BOLETIM_ABATE((SELECT MIN(ID_BOLETIM_ABATE) "
                                        "FROM ZUVRA_PEC.BOLETIM_ABATE WHERE CODIGO_EMPRESA = %2 AND DATA = %1 AND "
                                        "ID_GRUPO_ESPECIE = %4 AND TIPO_ABATE = '%3'), %1, %2, %4, 1, '%3');\n  COMMIT;\n")
                             .arg(dia, f[1], f[2], k[3]);
            }
        }
        // With the demo's own bulletins removed, whatever a later check finds was generated by the
        // block.
        run(h, R"(DELETE FROM "ZUVRA_PEC.BOLETIM_ABATE_CERTIFICADO")");
        run(h, R"(DELETE FROM "ZUVRA_PEC.BOLETIM_ABATE")");
        // Brings the journal's content into the main file and empties the journal. The copies
        // below take base.db alone, so changes still in the journal would be missing from them.
        run(h, "PRAGMA wal_checkpoint(TRUNCATE)");
        sqlite3_close(h);
    }
    bloco += QStringLiteral("END;");
    // Gives each run its own copy to work on. QFile::copy does not overwrite, so every call needs
    // a new name.
    const auto copia = [&](const QString& nome) {
        const QString c = dir.filePath(nome);
        EXPECT_TRUE(QFile::copy(base, c));
        return c;
    };

    // The whole month without interruption: what every bulletin looks like.
    const QString completo = copia(QStringLiteral("completo.db"));
    // The length of the complete run sets the span from which the kill moments are drawn, which
    // fits them to a slow or a fast machine.
    QElapsedTimer relogio;
    relogio.start();
    const HostRun inteiro = zuvraDb({QStringLiteral("sql"), completo, bloco}, dir.path());
    const qint64 duracao = relogio.elapsed();
    ASSERT_EQ(inteiro.code, 0) << inteiro.err.toStdString();
    sqlite3* h = hostdb::open(completo);
    const std::map<QString, QString> esperados = boletins(h);
    sqlite3_close(h);
    ASSERT_GT(esperados.size(), 40u);

    // The fixed seed repeats the same draws from run to run, but the moments still vary with the
    // measured duration.
    QRandomGenerator acaso(20240331);
    int mortosNoMeio = 0;  // rounds killed with part of the month written
    for (int rodada = 0; rodada < 5; ++rodada) {
        // The upper bound is excluded, so a run of 12000 ms gives a moment from 10 to 11999. The
        // max keeps the bounds in order even when the whole run took less than 10 ms.
        const int ms = int(acaso.bounded(qint64(10), std::max<qint64>(20, duracao)));
        SCOPED_TRACE(QStringLiteral("killed after %1 ms of %2").arg(ms).arg(duracao).toStdString());
        const QString arquivo = copia(QStringLiteral("morto%1.db").arg(rodada));
        QProcess p;
        p.setProcessEnvironment(toolEnv());
        p.start(QStringLiteral(ZUVRA_DB_PATH), {QStringLiteral("sql"), arquivo, bloco});
        ASSERT_TRUE(p.waitForStarted(30000));
        // Killed at that moment, unless it ended before (a pid of 0 would
        // signal this test's own process group).
        bool morto = false;
        if (!p.waitForFinished(ms) && p.processId() > 0)
            morto = ::kill(pid_t(p.processId()), SIGKILL) == 0;
        p.waitForFinished(30000);
        // The process may have ended by itself just before the signal, so only an exit reported as
        // a crash counts as a kill.
        morto = morto && p.exitStatus() == QProcess::CrashExit;

        // Opening the file is part of the test: SQLite recovers from the journal the killed
        // process left, keeping committed transactions and dropping the unfinished one.
        sqlite3* k = hostdb::open(arquivo);
        EXPECT_EQ(linhas(k, "PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});
        // This check returns a row for each broken reference, so an empty list is the good result;
        // integrity_check answers with the single row "ok" instead.
        EXPECT_EQ(linhas(k, "PRAGMA foreign_key_check"), QStringList());
        const std::map<QString, QString> achados = boletins(k);
        // Bulletins counted by company, day and kind, the unit that one generating call commits.
        // The group is left out of the key: "1/45352/3/P" counts under "1/45352P".
        std::map<QString, int> porDia, esperadoPorDia;
        for (const auto& [chave, valor] : esperados)
            ++esperadoPorDia[chave.section(QLatin1Char('/'), 0, 1) + chave.section(QLatin1Char('/'), 3)];
        for (const auto& [chave, valor] : achados) {
            ++porDia[chave.section(QLatin1Char('/'), 0, 1) + chave.section(QLatin1Char('/'), 3)];
            // Fatal, because at() below would throw for a key the whole run does not have.
            ASSERT_TRUE(esperados.count(chave)) << chave.toStdString();
            // Its number as in the whole run; its lines all there or none yet.
            const QString semLinhas = valor.section(QStringLiteral(" lines "), 0, 0) + QStringLiteral(" lines 0");
            EXPECT_TRUE(valor == esperados.at(chave) || valor == semLinhas)
                << chave.toStdString() << ": " << valor.toStdString() << " / " << esperados.at(chave).toStdString();
        }
        // Only days that were found are compared, as a day not yet reached may be missing
        // altogether. One that is there must have all its bulletins.
        for (const auto& [dia, n] : porDia)
            EXPECT_EQ(n, esperadoPorDia[dia]) << "a day generated in part: " << dia.toStdString();
        std::printf("[ killed   ] after %d of %lld ms: %zu of %zu bulletins\n", ms, duracao, achados.size(),
                    esperados.size());
        // A round counts only if it was really killed with some but not all of the bulletins
        // written. Kills before the first commit or after the last day's bulletins prove nothing
        // about the middle.
        mortosNoMeio += morto && !achados.empty() && achados.size() < esperados.size();
        sqlite3_close(k);
    }
    EXPECT_GE(mortosNoMeio, 1) << "no round was killed in the middle of the month: nothing was shown";
}

#endif  // ZUVRA_DB_PATH

}  // namespace
