#pragma once
// TF_Single_Form5: the simple window template. Adds to the frame the exit
// button B_Sair, the popup menu PopupMenu3 with Sair1 (Esc), key preview and
// the Enter rule (Enter moves to the next control; in a data grid it selects
// the next column, wrapping to the first; a multi-line editor keeps Enter).
//
// Descendants override the handlers below and call the template's version
// first.

#include "framework/C_Global_Form5.h"

#include "platform/ui/Menus.h"

class QKeyEvent;

class TF_Single_Form5 : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget* parent = nullptr);

    ui::FlatButton* B_Sair = nullptr;
    ui::PopupMenu* PopupMenu3 = nullptr;
    QAction* Sair1 = nullptr;

    // Creation: lets the application process the pending window messages.
    virtual void FormCreate(QObject* Sender);
    // Closes the window.
    virtual void B_SairClick(QObject* Sender);
    // Menu item Sair1 and Esc: clicks B_Sair, so a descendant's own B_Sair
    // handler (a save-and-close, say) runs on Esc too.
    virtual void Sair1Click(QObject* Sender);
    // Every key before the focused control: the Enter rule.
    virtual void FormKeyPress(QKeyEvent* Key, bool& Handled);

protected:
    void onCreate() override { FormCreate(this); }
    void previewKey(QKeyEvent* e, bool& handled) override { FormKeyPress(e, handled); }
};
