/*
 * Shows the session's data and opens the module's screen, either from the menu or from a scripted
 * list of steps. Both ways end in run(), which calls the module through ModuleLoader and turns an
 * exception into a line on stderr and, for a user at the screen, a message box. A scripted run
 * sets scripted_ to suppress that box and, for a modal step, starts a timer that dismisses the
 * windows which would otherwise hold up the next step.
 */
#include "HostWindow.h"

#include "ModuleLoader.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QStatusBar>
#include <QVBoxLayout>

#include <cstdio>

// The session is copied but the module is held by reference, so the loader must outlive this
// window.
HostWindow::HostWindow(const HostSession& session, ModuleLoader& module, QWidget* parent)
    : QMainWindow(parent), session_(session), module_(module)
{
    setObjectName(QStringLiteral("HostWindow"));
    setWindowTitle(QStringLiteral("Zuvra ERP - %1 - %2").arg(session.user, session.databasePath));
    resize(720, 420);

    QMenu* modulo = menuBar()->addMenu(QStringLiteral("&Pecuária"));
    QAction* modal = modulo->addAction(QStringLiteral("Boletim Abate (&modal)"));
    modal->setObjectName(QStringLiteral("actBoletimModal"));
    modal->setShortcut(QKeySequence(QStringLiteral("Ctrl+B")));
    QAction* modeless = modulo->addAction(QStringLiteral("Boletim Abate (&não modal)"));
    modeless->setObjectName(QStringLiteral("actBoletimNaoModal"));
    modulo->addSeparator();
    QAction* sair = modulo->addAction(QStringLiteral("&Sair"));
    sair->setShortcut(QKeySequence::Quit);
    connect(modal, &QAction::triggered, this, &HostWindow::openModal);
    connect(modeless, &QAction::triggered, this, &HostWindow::openModeless);
    connect(sair, &QAction::triggered, this, &QWidget::close);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    // These are UTF-8 bytes, hence fromUtf8() below. The language number counts from 1 and is
    // clamped: 0 shows "Português" and 7 shows "English".
    static const char* const languages[] = {"Português", "Español", "English"};
    auto* info = new QLabel(central);
    info->setObjectName(QStringLiteral("lblSessao"));
    info->setTextFormat(Qt::RichText);
    // The label renders rich text, so the paths and the user name are escaped to keep a "<" or "&"
    // in them literal. Passing the values in a single arg() call also keeps a "%2" inside a path
    // from being replaced by a later value.
    info->setText(QStringLiteral("<h2>Zuvra ERP</h2>"
                                 "<p><b>Banco de dados:</b> %1</p>"
                                 "<p><b>Usuário da sessão:</b> %2</p>"
                                 "<p><b>Empresa atual:</b> %3</p>"
                                 "<p><b>Idioma:</b> %4</p>"
                                 "<p><b>Módulo:</b> %5</p>"
                                 "<p>Use o menu <i>Pecuária</i> para abrir o Boletim Abate.</p>")
                      .arg(session.databasePath.toHtmlEscaped(), session.user.toHtmlEscaped(),
                           QString::number(session.company),
                           QString::fromUtf8(languages[qBound(1, session.language, 3) - 1]),
                           session.libraryPath.toHtmlEscaped()));
    layout->addWidget(info);
    layout->addStretch();
    setCentralWidget(central);
    status_ = new QLabel(this);
    statusBar()->addWidget(status_);
    status_->setText(QStringLiteral("Módulo carregado e sincronizado com a sessão."));
}

void HostWindow::run(bool modal)
{
    // The message is taken inside the handler, while the module's code is loaded.
    QString error;
    try {
        module_.exBoletimAbate(modal);
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        error = QStringLiteral("Ex_F_BoletimAbate failed with an unknown error");
    }
    // Tests for null rather than empty, so that an exception with an empty text still counts as a
    // failure.
    if (error.isNull())
        return;
    std::fprintf(stderr, "zuvra-host: %s\n", qPrintable(error));
    if (!scripted_)
        QMessageBox::critical(this, windowTitle(), error);
}

void HostWindow::openModal() { run(true); }
void HostWindow::openModeless() { run(false); }

bool HostWindow::isScriptStep(const QString& step)
{
    // The match is exact and case-sensitive. runStep() silently ignores a step it does not know,
    // so names are to be checked here first, and a new step has to be added in both places.
    return step == QLatin1String("modal") || step == QLatin1String("modeless") || step == QLatin1String("close") ||
           step == QLatin1String("quit");
}

void HostWindow::runScript(const QStringList& steps)
{
    scripted_ = true;
    // Returns at once; the steps begin when the event loop runs. The list is captured by value
    // because the caller's may be gone by then, and passing this as context drops the call if the
    // window is destroyed first.
    QTimer::singleShot(0, this, [this, steps] {
        for (const QString& step : steps) {
            std::fprintf(stderr, "zuvra-host: step %s\n", qPrintable(step));
            runStep(step);
            QCoreApplication::processEvents();
        }
    });
}

void HostWindow::runStep(const QString& step)
{
    if (step == QLatin1String("modal")) {
        // Every modal window that comes up (the screen, a message box) is
        // left with Esc through the ordinary key path; one that ignores Esc
        // for two seconds is closed.
        QTimer leaver;
        int tries = 0;
        // A QPointer becomes null when its window is destroyed, so a new window that gets the same
        // address still starts with a fresh count.
        QPointer<QWidget> last;
        connect(&leaver, &QTimer::timeout, this, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w)
                return;
            if (w != last) {
                last = w;
                tries = 0;
            }
            // At one tick every 50 ms, 40 tries make the two seconds; the 41st tick on the same
            // window closes it.
            if (++tries > 40) {
                w->close();
                return;
            }
            QApplication::setActiveWindow(w);
            // The exit keys as the keyboard delivers them: first as a shortcut
            // of the window itself (Esc, then Alt+F4), else Esc pressed at the
            // focus (message boxes).
            QList<QWidget*> widgets = w->findChildren<QWidget*>();
            // The window goes first so that its own exit action is found before a child's.
            // Children include nested dialogs, which the window() test below leaves out.
            widgets.prepend(w);
            for (const QKeySequence key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_F4)})
                for (QWidget* holder : widgets)
                    if (holder->window() == w)
                        for (QAction* a : holder->actions())
                            if (a->isEnabled() && a->shortcuts().contains(key)) {
                                a->trigger();
                                // Leaves at once, because the action may have closed the window
                                // and destroyed the widgets in the list.
                                return;
                            }
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : w;
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(target, &esc);
        });
        // Must start before openModal(), which does not return while the modal screen is open.
        // Ticks arrive from the event loop running inside that call, and the timer ends with this
        // block.
        leaver.start(50);
        openModal();
    } else if (step == QLatin1String("modeless")) {
        openModeless();
    } else if (step == QLatin1String("close")) {
        closeModuleWindows();
    } else if (step == QLatin1String("quit")) {
        close();  // as "&Sair"
    }
}

void HostWindow::closeModuleWindows()
{
    // The host itself is left out so that a "close" step does not end the run. Each window gets an
    // ordinary close request, which it may refuse.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible())
            w->close();
}
