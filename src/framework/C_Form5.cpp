/*
 * Extends the common frame with an exit button and a popup menu whose Esc item clicks that same
 * button. Both paths therefore meet in the virtual B_SairClick, which closes the window. Form
 * creation and previewed keys reach the virtual FormCreate and FormKeyPress through the overrides
 * in the class.
 */
#include "framework/C_Form5.h"

#include "platform/ui/Application.h"

#include <QApplication>
#include <QKeyEvent>

TF_Single_Form5::TF_Single_Form5(QWidget* parent) : TF_Global_Form5(parent) {
    setObjectName(QStringLiteral("F_Single_Form5"));
    // Sizeable, with the system menu and a minimise button only.
    setBorder(Border::Sizeable);
    setMaximizeButton(false);
    setKeyPreview(true);

    B_Sair = Panel_ToolBar->addButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), ui::Picture::Exit,
                                      QStringLiteral("Fechar a tela"), QSize(65, 26));
    siLang.caption(B_Sair, ui::Tr(QStringLiteral("&Sair")));
    siLang.hint(B_Sair, ui::Tr(QStringLiteral("Fechar a tela")));
    connect(B_Sair, &QAbstractButton::clicked, this, [this] { ui::guard([this] { B_SairClick(B_Sair); }); });

    PopupMenu3 = new ui::PopupMenu(this, QStringLiteral("PopupMenu3"));
    PopupMenu3->attachTo(this);
    Sair1 = PopupMenu3->addItem(QStringLiteral("Sair1"), QStringLiteral("&Sair"), ui::keys::esc(),
                                [this] { Sair1Click(Sair1); });
    siLang.caption(Sair1, ui::Tr(QStringLiteral("&Sair")));
    siLang.apply();
}

void TF_Single_Form5::FormCreate(QObject*) { QApplication::processEvents(); }

void TF_Single_Form5::B_SairClick(QObject*) { close(); }

void TF_Single_Form5::Sair1Click(QObject*) {
    // While B_Sair is disabled, Esc and the menu item do nothing.
    if (B_Sair->isEnabled())
        B_Sair->click();
}

void TF_Single_Form5::FormKeyPress(QKeyEvent* Key, bool& Handled) {
    // The key is consumed only when enterMovesOn returns true; otherwise it goes on to the focused
    // control.
    if (ui::enterMovesOn(activeControl(), Key))
        Handled = true;
}
