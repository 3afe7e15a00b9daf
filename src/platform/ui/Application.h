#pragma once
// The module application object: owns the module's hidden top-level window,
// its exception hook, the dialog service and the deferred init/finalize pair
// of the widget suite. Every event handler of the module runs behind guard():
// an exception that leaves a handler goes to the hook, never through Qt's
// event loop; db::Abort ends the operation silently.

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace ui {

// Message and confirmation boxes. The default shows QMessageBox; tests install
// a scripted one that records texts and answers.
class DialogService {
public:
    enum class Icon { None, Information, Warning, Error, Question };
    struct Call {
        QString text;
        QString caption;
        Icon icon;
        QMessageBox::StandardButtons buttons;
        // The button Enter presses; NoButton leaves the choice to the box.
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    };
    virtual ~DialogService() = default;
    // Shows a box and returns the button pressed.
    virtual QMessageBox::StandardButton show(const Call& call) = 0;
};

class ScriptedDialogs : public DialogService {
public:
    std::vector<Call> calls;                         // every box shown, in order
    std::vector<QMessageBox::StandardButton> answers;  // consumed front to back
    QMessageBox::StandardButton fallback = QMessageBox::Ok;
    QMessageBox::StandardButton show(const Call& call) override;
};

void setDialogService(DialogService* service);  // nullptr restores the default
DialogService& dialogs();

// Shortcuts used by screens.
void showMessage(const QString& text, DialogService::Icon icon = DialogService::Icon::Information,
                 const QString& caption = {});
QMessageBox::StandardButton ask(const QString& text, QMessageBox::StandardButtons buttons,
                                DialogService::Icon icon = DialogService::Icon::Question,
                                const QString& caption = {},
                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

class Application {
public:
    using ExceptionHook = std::function<void(std::exception_ptr)>;

    static Application& instance();

    // The hidden top-level window that owns every window of the module.
    QWidget* mainWindow();
    bool hasMainWindow() const { return window_ != nullptr; }
    void destroyMainWindow();

    // The module's title: the caption of a message box that names none. The
    // host's or the executable's name never stands in for it.
    void setTitle(const QString& title) { title_ = title; }
    const QString& title() const { return title_; }

    void setExceptionHook(ExceptionHook hook) { hook_ = std::move(hook); }
    const ExceptionHook& exceptionHook() const { return hook_; }
    // Default handling of an escaping exception: db::Abort is dropped, the
    // rest goes to the hook (or a plain error box when none is bound).
    void handleException(std::exception_ptr e);

    // Deferred init/finalize of the widget suite: unloading without finalize
    // is reported as an error. Finalizing also takes every hook out of the
    // host's application object.
    void initializeSuite();
    void finalizeSuite();
    bool suiteInitialized() const { return suiteInit_; }

    // Application-wide event filters live in the host's application object,
    // whose life is longer than this code's: each is installed through here,
    // owned here, and removed again by removeApplicationHooks(), which
    // finalizeSuite() and the unloading of the code call.
    // installApplicationFilter does nothing when a filter of that object name
    // is already in place; returns the filter in place.
    QObject* installApplicationFilter(std::unique_ptr<QObject> filter);
    QObject* applicationFilter(const QString& name) const;
    void removeApplicationHooks();

    // Runs when the code is unloaded: removes the hooks if the host's
    // application object is still there.
    ~Application();

private:
    Application() = default;
    QWidget* window_ = nullptr;
    QString title_;
    ExceptionHook hook_;
    bool suiteInit_ = false;
    QPointer<QCoreApplication> hookedApp_;  // where the filters are installed
    std::vector<std::unique_ptr<QObject>> filters_;
};

// Message text of any exception (db::DbError, db::Error, std::exception).
QString exceptionMessage(std::exception_ptr e);

// Runs fn; any exception goes to Application::handleException.
template <typename Fn>
void guard(Fn&& fn) {
    try {
        fn();
    } catch (...) {
        Application::instance().handleException(std::current_exception());
    }
}

// Hourglass cursor for the lifetime of the object (restored on every exit path).
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool set_ = false;
};

}  // namespace ui
