#include "HostWindow.h"

#include "ModuleLoader.h"

#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QVBoxLayout>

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
    static const char* const languages[] = {"Português", "Español", "English"};
    auto* info = new QLabel(central);
    info->setObjectName(QStringLiteral("lblSessao"));
    info->setTextFormat(Qt::RichText);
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
    try {
        module_.exBoletimAbate(modal);
    } catch (const std::exception& e) {
        QMessageBox::critical(this, windowTitle(), QString::fromLocal8Bit(e.what()));
    }
}

void HostWindow::openModal() { run(true); }
void HostWindow::openModeless() { run(false); }
