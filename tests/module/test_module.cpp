// The library driven through dlopen as a host drives it.

#include "data/TestDb.h"

#include <dlfcn.h>

#include <QDateTime>
#include <QLoggingCategory>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QPointer>
#include <QProcess>
#include <QTest>

#include <gmock/gmock.h>

namespace {

// Loads the library with dlopen, calls its three exports as a host would, and judges the result
// mostly by the messages it logs. The fixture installs capture, which collects them here, before a
// Module is built, because loading already logs; destroying the Module unloads the library, and
// tests read the list after that too. ModalCloser ends the windows on which a modal call would
// otherwise wait. The last test runs a whole host life in separate processes, since it creates and
// deletes the application object itself.
QStringList g_log;

// Messages of other categories are dropped, so that warnings from Qt itself do not upset the
// comparisons of whole lists. The category pointer may be null and is tested first.
void capture(QtMsgType, const QMessageLogContext& ctx, const QString& msg)
{
    if (ctx.category && (QByteArray(ctx.category) == "boletimabate.lifecycle" || QByteArray(ctx.category) == "default"))
        g_log << msg;
}

struct Module {
    void* h = nullptr;
    void (*DBSync)(void*, void*, void*) = nullptr;
    void (*Ex_F_BoletimAbate)(void*, unsigned char) = nullptr;
    void (*LibExit)() = nullptr;
    // RTLD_NOW resolves the library's undefined functions at once, so a missing one fails here
    // with the text of dlerror and not at some later call. RTLD_LOCAL keeps its symbols from
    // serving libraries loaded afterwards. If this throws, the destructor does not run, and there
    // is no handle to close.
    Module()
    {
        h = dlopen(BA_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!h)
            throw std::runtime_error(dlerror());
        DBSync = reinterpret_cast<decltype(DBSync)>(dlsym(h, "DBSync"));
        Ex_F_BoletimAbate = reinterpret_cast<decltype(Ex_F_BoletimAbate)>(dlsym(h, "Ex_F_BoletimAbate"));
        LibExit = reinterpret_cast<decltype(LibExit)>(dlsym(h, "LibExit"));
    }
    // From here on the three pointers, and objects whose code lies in the library, must not be
    // used. Tests that look at the unload put the Module in an inner scope.
    ~Module() { dlclose(h); }
};

class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testApp();
        qputenv("BOLETIMABATE_CONFIG", "/nonexistent/boletimabate.ini");
        // Debug messages of this category have to be enabled before the library is loaded, or the
        // start-up list would be incomplete.
        QLoggingCategory::setFilterRules(QStringLiteral("boletimabate.lifecycle.debug=true"));
        g_log.clear();
        previous = qInstallMessageHandler(capture);
    }
    void TearDown() override { qInstallMessageHandler(previous); }
    QtMessageHandler previous = nullptr;
    TestDb db;
};

// For a defined symbol nm prints address, type and name, hence the three parts; T is code and W a
// weak symbol, while data symbols carry other letters and are passed over. The names are sorted
// because the lists are compared in order. One export too many fails the test just as a missing
// one does.
TEST(Exports, ExactlyTheThreeFunctions)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), QStringLiteral(BA_MODULE_PATH)});
    ASSERT_TRUE(nm.waitForFinished(30000));
    QStringList functions;
    for (const QString& line : QString::fromLocal8Bit(nm.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QStringList parts = line.simplified().split(QLatin1Char(' '));
        if (parts.size() == 3 && (parts[1] == QLatin1String("T") || parts[1] == QLatin1String("W")))
            functions << parts[2];
    }
    functions.sort();
    EXPECT_EQ(functions, (QStringList{QStringLiteral("DBSync"), QStringLiteral("Ex_F_BoletimAbate"),
                                      QStringLiteral("LibExit")}));
}

TEST_F(ModuleTest, StartUpAndLibExitInOrder)
{
    {
        Module m;
        EXPECT_EQ(g_log, (QStringList{QStringLiteral("initializeSuite"), QStringLiteral("create F_PesquisaGlobal"),
                                      QStringLiteral("create F_PesquisaGlobal2"), QStringLiteral("create F_PesquisaGlobal5"),
                                      QStringLiteral("create F_Erro"), QStringLiteral("create DataModule_Library"),
                                      QStringLiteral("short date format dd/mm/yyyy")}));
        // Goes null by itself when the window is destroyed, so it can be checked after LibExit
        // without touching a deleted object. The window is found by name because the library
        // shares the application object of the test.
        QPointer<QWidget> erro;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("F_Erro"))
                erro = w;
        ASSERT_TRUE(erro);
        EXPECT_FALSE(erro->isVisible()) << "creating the dialogs shows nothing";
        g_log.clear();
        m.LibExit();
        EXPECT_EQ(g_log, (QStringList{QStringLiteral("free F_PesquisaGlobal"), QStringLiteral("free F_PesquisaGlobal2"),
                                      QStringLiteral("free F_PesquisaGlobal5"), QStringLiteral("free F_Erro"),
                                      QStringLiteral("free DataModule_Library"), QStringLiteral("dxFinalize")}));
        EXPECT_TRUE(erro.isNull());
        // Emptied so that the check after the scope sees only what the unload logs.
        g_log.clear();
    }
    EXPECT_FALSE(g_log.contains(QStringLiteral("Need call dxFinalize before free library!")));
}

TEST_F(ModuleTest, UnloadWithoutLibExitIsReported)
{
    {
        Module m;
        // Drops the start-up messages; the closing brace then unloads a library on which LibExit
        // was not called.
        g_log.clear();
    }
    EXPECT_TRUE(g_log.contains(QStringLiteral("Need call dxFinalize before free library!"))) << g_log.join('\n').toStdString();
}

// Closes every modal window that opens while it lives (the list screen the
// modal export shows, a message box), keeping their names and box texts.
struct ModalCloser {
    QTimer timer;
    QStringList names;
    QStringList boxTexts;
    ModalCloser()
    {
        // A modal call does not return until its window closes, but its event loop still serves
        // this timer, which closes the window from within. A window that outlasts one tick can be
        // named twice, so tests only ask whether a name is contained.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w)
                return;
            names << w->objectName();
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                boxTexts << box->text();
                box->accept();
            } else {
                w->close();
            }
        });
        timer.start(10);
    }
};

// Three calls: with two parameters, with a bad language, and with no rows. The rows are gone after
// the first call, so the second lists LANGUAGE alone and not DEFAULT COMPANY again. The language
// is 1 when its value is no integer or is absent.
TEST_F(ModuleTest, DBSyncTakesOverTheSessionParametersEachTime)
{
    Module m;
    auto rows = [&] { return db.scalar(QStringLiteral("SELECT count(*) FROM ZUVRA.ZUVRA_SESSION")).toInt(); };
    hostdb::writeSessionParameters(db.conn(), {{QStringLiteral("LANGUAGE"), QStringLiteral("2")},
                                                 {QStringLiteral("DEFAULT COMPANY"), QStringLiteral("5")}});
    g_log.clear();
    try {
        m.DBSync(nullptr, db.handle(), nullptr);
    } catch (const std::exception& e) {
        // The message is read while the library (and the exception's code) is loaded.
        FAIL() << "DBSync: " << e.what();
    }
    EXPECT_TRUE(g_log.contains(QStringLiteral("DBSync language 2 parameters [LANGUAGE|DEFAULT COMPANY]")))
        << g_log.join('\n').toStdString();
    EXPECT_EQ(rows(), 0) << "consumed";
    // The language also reaches the texts of Qt's own buttons: 2 gives Spanish, and 1 gives
    // Portuguese below.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Sí"));

    // Second call: only what the host wrote since; a language that is no integer gives 1.
    hostdb::writeSessionParameters(db.conn(), {{QStringLiteral("LANGUAGE"), QStringLiteral("x")}});
    g_log.clear();
    m.DBSync(nullptr, db.handle(), nullptr);
    EXPECT_TRUE(g_log.contains(QStringLiteral("DBSync language 1 parameters [LANGUAGE]"))) << g_log.join('\n').toStdString();
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Sim"));

    // No rows at all: an empty list, still attached (queries run: the clock check reads the server).
    g_log.clear();
    m.DBSync(nullptr, db.handle(), nullptr);
    EXPECT_TRUE(g_log.contains(QStringLiteral("DBSync language 1 parameters []"))) << g_log.join('\n').toStdString();
    {
        // Has to exist before the call, which blocks until the list screen is closed.
        ModalCloser closer;
        m.Ex_F_BoletimAbate(nullptr, 1);
        EXPECT_TRUE(closer.names.contains(QStringLiteral("F_BoletimAbate"))) << closer.names.join(',').toStdString();
    }
    EXPECT_TRUE(g_log.contains(QStringLiteral("Ex_F_BoletimAbate modal")));
    // A null handle is refused with an exception, which is caught and destroyed while m still
    // keeps the library loaded.
    EXPECT_THROW(m.DBSync(nullptr, nullptr, nullptr), std::exception);
    m.LibExit();
}

TEST_F(ModuleTest, ClockCheckWarnsBeyondThreeHours)
{
    TESTDB_FILE_ONLY("the clock is shifted through the file's SYSDATE function; a server's clock is its own");
    Module m;
    try {
        m.DBSync(nullptr, db.handle(), nullptr);
    } catch (const std::exception& e) {
        FAIL() << "DBSync: " << e.what();
    }
    struct Case { double offsetSeconds; bool warns; };
    // Three hours are 10800 seconds. The cases lie 2 seconds inside and 5 seconds outside that
    // limit, with the server behind as well as ahead, which leaves some room for the time between
    // reading the two clocks.
    const Case cases[] = {{3 * 3600 - 2, false}, {-(3 * 3600 - 2), false}, {3 * 3600 + 5, true}, {-(3 * 3600 + 5), true}};
    for (const Case& c : cases) {
        // Static, because the function given to SQLite must be a plain function pointer: a lambda
        // that captures cannot become one, but it may use a static variable.
        static double offset;
        // Seconds become a fraction of a day, the unit of the value returned below: 10805 seconds
        // are about 0.12506.
        offset = c.offsetSeconds / 86400.0;
        // The server's clock, shifted (the driver's SYSDATE function on this handle).
        sqlite3_create_function_v2(
            db.file(), "ORA_SYSDATE", 0, SQLITE_UTF8, nullptr,
            [](sqlite3_context* ctx, int, sqlite3_value**) {
                const QDateTime now = QDateTime::currentDateTime();
                // Days since 30 December 1899, with the time as a fraction: noon on 1 January 1900
                // gives 2.5.
                const double day = QDate(1899, 12, 30).daysTo(now.date()) + now.time().msecsSinceStartOfDay() / 86400000.0;
                sqlite3_result_double(ctx, day + offset);
            },
            nullptr, nullptr, nullptr);
        ModalCloser closer;
        g_log.clear();
        m.Ex_F_BoletimAbate(nullptr, 1);
        QCoreApplication::processEvents();
        const QString warning = QStringLiteral("Data/hora do servidor é muito diferente do computador local.");
        EXPECT_EQ(closer.boxTexts.contains(warning), c.warns) << c.offsetSeconds;
        // The list screen is shown exactly when the clocks agree.
        EXPECT_EQ(closer.names.contains(QStringLiteral("F_BoletimAbate")), !c.warns) << c.offsetSeconds;
        EXPECT_EQ(g_log.contains(QStringLiteral("Ex_F_BoletimAbate modal")), !c.warns);
    }
    g_log.clear();
    m.Ex_F_BoletimAbate(nullptr, 0);  // modeless: no clock check
    EXPECT_TRUE(g_log.contains(QStringLiteral("Ex_F_BoletimAbate modeless")));
    m.LibExit();
}

// A host's life around the library: its own application object, the three
// exports, the unload (with or without LibExit), then more events (keys and
// clicks pass the application-wide filters) and the end of the application
// object. Exits with 0 when all of it went through.
[[noreturn]] void hostLivesOnAfterTheUnload(bool libExit)
{
    qputenv("BOLETIMABATE_CONFIG", "/nonexistent/boletimabate.ini");
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so both are
    // static.
    static int argc = 1;
    static char name[] = "host";
    static char* argv[] = {name, nullptr};
    auto* app = new QApplication(argc, argv);
    {
        TestDb db;
        // Declared after db, so the library is unloaded before the database goes.
        Module m;
        m.DBSync(nullptr, db.handle(), nullptr);
        {
            ModalCloser closer;
            m.Ex_F_BoletimAbate(nullptr, 1);
        }
        m.Ex_F_BoletimAbate(nullptr, 0);
        QCoreApplication::processEvents();
        if (libExit)
            m.LibExit();
    }  // unloaded
    bool typed = false;
    {
        // A filter the library had left on the application would now be called in unloaded code
        // and crash the process. The scope ends before app is deleted, since widgets must be
        // destroyed before their application object.
        QWidget window;
        auto* edit = new QLineEdit(&window);
        window.show();
        QApplication::setActiveWindow(&window);
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("abc"));
        QTest::keyClick(edit, Qt::Key_Escape);
        QTest::mouseClick(edit, Qt::LeftButton);
        QCoreApplication::processEvents();
        // Shows that the keys arrived and that Escape left the text alone; otherwise the exit code
        // is 3 and the test fails.
        typed = edit->text() == QLatin1String("abc");
    }
    delete app;
    std::exit(typed ? 0 : 3);
}

// The host's application object outlives the library. Each case runs in a
// process of its own, whose application object it creates and destroys.
TEST(Unload, HostApplicationLivesOnAfterTheUnload)
{
    // In this style the test program is started again for the child and not merely forked, so the
    // child does not inherit an application object made by an earlier test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostLivesOnAfterTheUnload(true), ::testing::ExitedWithCode(0), "") << "after LibExit";
    EXPECT_EXIT(hostLivesOnAfterTheUnload(false), ::testing::ExitedWithCode(0), "") << "without LibExit";
}

}  // namespace
