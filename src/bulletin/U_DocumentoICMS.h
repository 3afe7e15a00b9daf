#pragma once
// TF_DocumentoICMS: the whole document text of the current ICMS statement
// line in a multi-line editor. "&OK" keeps the edited text in the line (still
// to be posted); "&Cancela" drops every change of the statement lines that
// was not written yet, the current line's edit included; Esc is "&Cancela".
// Read-only (a user without the update right) it only shows the text.

#include "framework/C_Filter5.h"
#include "platform/ui/DataControls.h"

class TF_DocumentoICMS : public TFilter5 {
    Q_OBJECT
public:
    // source: the statement lines; the editor follows its DOCUMENTO_ICMS.
    explicit TF_DocumentoICMS(db::DataSource* source, QWidget* parent = nullptr);
    ~TF_DocumentoICMS() override;

    ui::DBMemo* DBMemo1 = nullptr;

    // Shows the text without letting it change.
    void SomenteLeitura();

    void SpeedButton1Click(QObject* Sender) override;
    void FormKeyPress(QKeyEvent* Key, bool& Handled) override;

private:
    db::DataSource* source_;
    bool somenteLeitura_ = false;
};
