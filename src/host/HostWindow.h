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

private:
    void run(bool modal);
    HostSession session_;
    ModuleLoader& module_;
    QLabel* status_;
};
