#pragma once
// TFilter5: template of the small modal OK/Cancel dialogs (405 x 187, key
// preview, white strip with SpeedButton2 "&OK" and SpeedButton1 "&Cancela").
// Both buttons first take the focus from the active control, so that a
// data-aware control writes its text into its field, then close the dialog
// with the OK or the cancel result.

#include "platform/ui/Form.h"
#include "platform/ui/Language.h"
#include "platform/ui/ToolBar.h"

class QKeyEvent;
#include <QVBoxLayout>

class TFilter5 : public ui::Form {
    Q_OBJECT
public:
    explicit TFilter5(QWidget* parent = nullptr);

    ui::ToolBarStrip* Panel_ToolBar = nullptr;
    ui::FlatButton* SpeedButton2 = nullptr;   // "&OK"
    ui::FlatButton* SpeedButton1 = nullptr;   // "&Cancela"

    QVBoxLayout* clientLayout() const { return client_; }

    virtual void SpeedButton2Click(QObject* Sender);
    virtual void SpeedButton1Click(QObject* Sender);
    // Enter: a control other than a data grid gives the focus to the next
    // control (the key is consumed); a data grid selects its next column,
    // wrapping to the first, and gets the key too; with no focused control
    // nothing happens.
    virtual void FormKeyPress(QKeyEvent* Key, bool& Handled);

protected:
    void previewKey(QKeyEvent* e, bool& handled) override { FormKeyPress(e, handled); }
    ui::LanguageTable siLang;

private:
    QVBoxLayout* client_ = nullptr;
};
