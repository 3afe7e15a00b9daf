#pragma once
// The host's main window: says which database, user and company the session
// is, and opens the bulletin screen modal or modeless from its menu.

#include <QMainWindow>

class ModuleLoader;
class QLabel;

struct HostSession {
    QString databasePath;
    QString user;
    double company = 1;
    int language = 1;
    QString libraryPath;
};

class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    HostWindow(const HostSession& session, ModuleLoader& module, QWidget* parent = nullptr);

    void openModal();
    void openModeless();

    // Scripted run (--automate): the steps modal, modeless, close and quit,
    // one after another from the event loop.
    static bool isScriptStep(const QString& step);
    void runScript(const QStringList& steps);

private:
    void run(bool modal);
    void runStep(const QString& step);
    void closeModuleWindows();
    HostSession session_;
    ModuleLoader& module_;
    QLabel* status_;
    bool scripted_ = false;  // no message box waits for a user
};
