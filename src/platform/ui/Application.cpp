/*
 * Shows the module's message boxes, handles exceptions that escape its handlers and manages the
 * event filters it places in Qt's application object. showMessage and ask pack their arguments
 * into a Call for the current DialogService, which is a real QMessageBox unless setDialogService
 * put another in place. handleException drops db::Abort, tries the bound hook and otherwise ends
 * in showMessage with the text from exceptionMessage, so errors take the same dialog route.
 * Filters are owned by the single Application instance but registered with Qt, so they are
 * unregistered before being destroyed.
 */
#include "platform/ui/Application.h"

#include "platform/db/Dataset.h"
#include "platform/format/Format.h"
#include "platform/format/Messages.h"

#include <QApplication>

namespace ui {

namespace {

class MessageBoxDialogs : public DialogService {
public:
    QMessageBox::StandardButton show(const Call& call) override {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        switch (call.icon) {
        case Icon::None: break;
        case Icon::Information: icon = QMessageBox::Information; break;
        case Icon::Warning: icon = QMessageBox::Warning; break;
        case Icon::Error: icon = QMessageBox::Critical; break;
        case Icon::Question: icon = QMessageBox::Question; break;
        }
        // The modal widget comes first so that the box opens above the dialog now blocking input.
        // Both lookups may give null, and the box then has no parent.
        QWidget* parent = QApplication::activeModalWidget();
        if (!parent)
            parent = QApplication::activeWindow();
        // A box without a caption of its own carries the module's title, or
        // else the title of the window it belongs to.
        QString caption = call.caption;
        if (caption.isEmpty())
            caption = Application::instance().title();
        if (caption.isEmpty() && parent)
            caption = parent->window()->windowTitle();
        // An empty button set becomes Ok.
        QMessageBox box(icon, caption, call.text, call.buttons ? call.buttons : QMessageBox::Ok, parent);
        if (call.defaultButton != QMessageBox::NoButton)
            box.setDefaultButton(call.defaultButton);
        // exec() runs a nested event loop: timers and other events are still delivered before this
        // returns, so callers must expect state to change meanwhile.
        return QMessageBox::StandardButton(box.exec());
    }
};

MessageBoxDialogs& defaultDialogs() {
    static MessageBoxDialogs d;
    return d;
}

// Not owned: whoever installs a service keeps it alive until another, or nullptr, replaces it.
DialogService* g_service = nullptr;

}  // namespace

// The call is recorded before an answer is picked, so boxes beyond the script are logged too. With
// answers {Yes, No} and fallback Ok, the third box returns Ok.
QMessageBox::StandardButton ScriptedDialogs::show(const Call& call) {
    calls.push_back(call);
    if (answers.empty())
        return fallback;
    QMessageBox::StandardButton a = answers.front();
    answers.erase(answers.begin());
    return a;
}

void setDialogService(DialogService* service) { g_service = service; }

// Resolved anew for each box, so a replaced service takes effect from the next one.
DialogService& dialogs() { return g_service ? *g_service : defaultDialogs(); }

void showMessage(const QString& text, DialogService::Icon icon, const QString& caption) {
    dialogs().show({text, caption, icon, QMessageBox::Ok, QMessageBox::NoButton});
}

QMessageBox::StandardButton ask(const QString& text, QMessageBox::StandardButtons buttons, DialogService::Icon icon,
                                const QString& caption, QMessageBox::StandardButton defaultButton) {
    return dialogs().show({text, caption, icon, buttons, defaultButton});
}

// ---------------------------------------------------------------------------
Application& Application::instance() {
    static Application app;
    return app;
}

// Created on first use, which needs a QApplication to exist already; hasMainWindow() tells whether
// it exists without creating it.
QWidget* Application::mainWindow() {
    if (!window_) {
        window_ = new QWidget(nullptr, Qt::Window);
        window_->setObjectName(QStringLiteral("Application"));
        // Lets Qt treat the window as shown while nothing appears on the screen.
        window_->setAttribute(Qt::WA_DontShowOnScreen, true);
    }
    return window_;
}

// Deleting the window also deletes its child widgets. The pointer is reset so that a later
// mainWindow() builds a new one.
void Application::destroyMainWindow() {
    delete window_;
    window_ = nullptr;
}

void Application::handleException(std::exception_ptr e) {
    if (!e)
        return;
    // Rethrowing is how the type behind an exception_ptr can be tested. Anything but Abort is
    // swallowed here without loss, as e still holds it for the hook or the box.
    try {
        std::rethrow_exception(e);
    } catch (const db::Abort&) {
        return;  // silent abort
    } catch (...) {
    }
    if (hook_) {
        try {
            hook_(e);
            return;
        } catch (...) {
            // A hook that fails must not leave through the event loop: fall
            // back to the plain box with the hook's own error.
            e = std::current_exception();
        }
    }
    showMessage(exceptionMessage(e), DialogService::Icon::Error);
}

void Application::initializeSuite() { suiteInit_ = true; }

void Application::finalizeSuite() {
    removeApplicationHooks();
    suiteInit_ = false;
}

// Takes ownership in every case: a filter that is refused, or whose name is already present, is
// destroyed on return, so callers must go on with the returned pointer. The object name has to be
// set before the call, since it is the key for finding duplicates.
QObject* Application::installApplicationFilter(std::unique_ptr<QObject> filter) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!filter || !app)
        return nullptr;
    if (hookedApp_ != app) {
        // A new application object: the old one, and its filter list, is gone.
        filters_.clear();
        hookedApp_ = app;
    }
    if (QObject* present = applicationFilter(filter->objectName()))
        return present;
    // Qt gets a raw pointer. Growth of the vector moves only the unique_ptrs, not the filters, so
    // this pointer and those returned earlier stay valid until the hooks are removed.
    app->installEventFilter(filter.get());
    filters_.push_back(std::move(filter));
    return filters_.back().get();
}

QObject* Application::applicationFilter(const QString& name) const {
    if (hookedApp_.isNull())
        return nullptr;
    for (const auto& f : filters_)
        if (f->objectName() == name)
            return f.get();
    return nullptr;
}

// Unregisters first and destroys after. If the application object is already gone, the filters are
// just destroyed. A repeated call finds an empty list, so the destructor may follow
// finalizeSuite().
void Application::removeApplicationHooks() {
    if (QCoreApplication* app = hookedApp_.data())
        for (const auto& f : filters_)
            app->removeEventFilter(f.get());
    filters_.clear();
    hookedApp_.clear();
}

Application::~Application() { removeApplicationHooks(); }

// Handlers are tried from top to bottom, so a type derived from another one listed here must stay
// above it, and std::exception after the more specific ones.
QString exceptionMessage(std::exception_ptr e) {
    if (!e)
        return {};
    try {
        std::rethrow_exception(e);
    } catch (const db::DbError& x) {
        return x.message();
    } catch (const db::Error& x) {
        return x.message();
    } catch (const fmt::ConvertError& x) {
        return x.message();
    } catch (const std::exception& x) {
        return QString::fromLocal8Bit(x.what());
    } catch (...) {
        return msg::text(msg::Id::UnknownError);
    }
}

// The cast fails without an application or with a console-only one, where there is no cursor to
// change. Override cursors form a stack, so nested objects each push one and pop one.
WaitCursor::WaitCursor() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        set_ = true;
    }
}

// Restores only what this object pushed, and checks the application again because it may have
// ended in the meantime.
WaitCursor::~WaitCursor() {
    if (set_ && QCoreApplication::instance())
        QGuiApplication::restoreOverrideCursor();
}

}  // namespace ui
