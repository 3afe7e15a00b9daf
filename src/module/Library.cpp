// The library's start-up and tear-down and its three exports. Nothing else
// leaves the library: every other symbol is hidden.

#include "data/Rotinas.h"
#include "data/U_Datamodule_Library.h"
#include "errors/U_Erro.h"
#include "lookup/C_PesquisaGlobal.h"
#include "lookup/C_PesquisaGlobal2.h"
#include "lookup/C_PesquisaGlobal5.h"
#include "module/BoletimAbateScreen.h"
#include "platform/format/Format.h"
#include "platform/ui/Application.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QPointer>

#include <memory>
#include <stdexcept>

#define BA_EXPORT extern "C" __attribute__((visibility("default")))

Q_LOGGING_CATEGORY(lcLifecycle, "boletimabate.lifecycle", QtWarningMsg)

namespace {

int g_argc = 1;
char g_arg0[] = "boletimabate";
char* g_argv[] = {g_arg0, nullptr};
QApplication* g_ownApplication = nullptr;  // only when the host process had none
QString g_startupError;

template <typename T>
void freeObject(T*& ref, const char* name)
{
    T* obj = ref;
    ref = nullptr;  // the reference is null before the object goes
    delete obj;
    qCDebug(lcLifecycle, "free %s", name);
}

void startup()
{
    if (!QCoreApplication::instance())
        g_ownApplication = new QApplication(g_argc, g_argv);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw std::runtime_error("the host process runs a Qt application without widgets");
    ui::Application::instance().initializeSuite();
    qCDebug(lcLifecycle, "initializeSuite");
    // The caption of the module's message boxes that name none.
    ui::Application::instance().setTitle(QStringLiteral("Boletim Abate"));
    F_PesquisaGlobal = new TF_PesquisaGlobal();
    qCDebug(lcLifecycle, "create F_PesquisaGlobal");
    F_PesquisaGlobal2 = new TF_PesquisaGlobal2();
    qCDebug(lcLifecycle, "create F_PesquisaGlobal2");
    F_PesquisaGlobal5 = new TF_PesquisaGlobal5();
    qCDebug(lcLifecycle, "create F_PesquisaGlobal5");
    F_Erro = new TF_Erro();
    qCDebug(lcLifecycle, "create F_Erro");
    DataModule_Library = new TDataModule_Library();
    qCDebug(lcLifecycle, "create DataModule_Library");
    fmt::setShortDateFormat(QStringLiteral("dd/mm/yyyy"));
    qCDebug(lcLifecycle, "short date format dd/mm/yyyy");
}

void requireStarted()
{
    if (!g_startupError.isEmpty())
        throw std::runtime_error(("boletimabate: start-up failed: " + g_startupError).toStdString());
    if (!DataModule_Library)
        throw std::logic_error("boletimabate: LibExit was called; no export may be called after it");
}

// Shows a screen modally and returns when it closes.
void showModal(QWidget* screen)
{
    if (auto* dialog = qobject_cast<QDialog*>(screen)) {
        dialog->exec();
        return;
    }
    QPointer<QWidget> guardPtr(screen);
    QEventLoop loop;
    QObject::connect(screen, &QObject::destroyed, &loop, &QEventLoop::quit);
    screen->setWindowModality(Qt::ApplicationModal);
    screen->show();
    struct HideWatcher : QObject {
        QEventLoop* loop;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Hide)
                loop->quit();
            return false;
        }
    } watcher;
    watcher.loop = &loop;
    screen->installEventFilter(&watcher);
    loop.exec();
    if (guardPtr)
        screen->removeEventFilter(&watcher);
}

// Load and unload of the library.
struct ModuleLifetime {
    ModuleLifetime()
    {
        try {
            startup();
        } catch (const std::exception& e) {
            g_startupError = QString::fromLocal8Bit(e.what());
            qCritical("boletimabate: start-up failed: %s", e.what());
        }
    }
    ~ModuleLifetime()
    {
        if (ui::Application::instance().suiteInitialized())
            qCritical("Need call dxFinalize before free library!");
        if (!QCoreApplication::instance())
            return;  // the application is gone: nothing can be freed safely any more
        // No window of the module may outlive its code.
        if (DataModule_Library || F_Erro || F_PesquisaGlobal || F_PesquisaGlobal2 || F_PesquisaGlobal5) {
            freeObject(F_PesquisaGlobal, "F_PesquisaGlobal");
            freeObject(F_PesquisaGlobal2, "F_PesquisaGlobal2");
            freeObject(F_PesquisaGlobal5, "F_PesquisaGlobal5");
            freeObject(F_Erro, "F_Erro");
            freeObject(DataModule_Library, "DataModule_Library");
        }
        ui::Application& app = ui::Application::instance();
        app.setExceptionHook({});
        app.destroyMainWindow();  // the module's windows, modeless list screens included
        // Nothing of this code may stay hooked into the host's application object.
        app.removeApplicationHooks();
        if (g_ownApplication) {
            delete g_ownApplication;
            g_ownApplication = nullptr;
        }
    }
};

ModuleLifetime g_lifetime;

}  // namespace

// Argument 2: the host's open database handle (sqlite3* of the embedded database).
BA_EXPORT void DBSync(void* /*unused*/, void* hostHandle, void* /*unused*/)
{
    requireStarted();
    if (!hostHandle)
        throw std::invalid_argument("DBSync: the database handle is null");
    ui::Application& app = ui::Application::instance();
    app.mainWindow();
    app.setExceptionHook([](std::exception_ptr e) {
        if (F_Erro)
            F_Erro->Translate(nullptr, e);
        else
            std::rethrow_exception(e);
    });
    db::Database& database = DataModule_Library->Database1;
    database.closeDatasets();
    database.close();  // detaches: the host's connection is never closed
    database.attach(hostHandle);
    const QString text = DataModule_Library->ParametrosSessao();
    database.detach();
    database.setParams(text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts));
    database.attach(hostHandle);
    long long language = 1;
    if (!fmt::tryStrToInt(database.paramValue(QStringLiteral("LANGUAGE")), language))
        language = 1;
    DataModule_Library->siLangDispatcher_Main.setActiveLanguage(int(language));
    // Names only: values of the session parameters stay out of the log.
    QStringList names;
    for (const QString& line : database.params())
        names << line.section(QLatin1Char('='), 0, 0);
    qCDebug(lcLifecycle, "DBSync language %d parameters [%s]",
            DataModule_Library->siLangDispatcher_Main.activeLanguage(), qPrintable(names.join(QLatin1Char('|'))));
}

// Argument 2: modal flag, non-zero means modal.
BA_EXPORT void Ex_F_BoletimAbate(void* /*unused*/, unsigned char modal)
{
    requireStarted();
    QWidget* owner = ui::Application::instance().mainWindow();
    QWidget* screen = createBoletimAbateScreen(owner);
    if (!modal) {
        qCDebug(lcLifecycle, "Ex_F_BoletimAbate modeless");
        if (screen)
            screen->show();
        return;
    }
    // The modal screen is destroyed before returning, on every path.
    auto destroy = [](QWidget* w) {
        if (w) {
            forgetBoletimAbateScreen(w);
            delete w;
        }
    };
    std::unique_ptr<QWidget, decltype(destroy)> holder(screen, destroy);
    const double server = DataHoraServidor();
    const double local = fmt::now();
    if (RelogioDivergente(server, local)) {
        qCDebug(lcLifecycle, "Ex_F_BoletimAbate clock check failed");
        ui::showMessage(QStringLiteral("Data/hora do servidor é muito diferente do computador local."),
                        ui::DialogService::Icon::Warning);
        return;
    }
    qCDebug(lcLifecycle, "Ex_F_BoletimAbate modal");
    if (screen)
        showModal(screen);
}

BA_EXPORT void LibExit()
{
    freeObject(F_PesquisaGlobal, "F_PesquisaGlobal");
    freeObject(F_PesquisaGlobal2, "F_PesquisaGlobal2");
    freeObject(F_PesquisaGlobal5, "F_PesquisaGlobal5");
    freeObject(F_Erro, "F_Erro");
    freeObject(DataModule_Library, "DataModule_Library");
    ui::Application::instance().finalizeSuite();
    qCDebug(lcLifecycle, "dxFinalize");
}
