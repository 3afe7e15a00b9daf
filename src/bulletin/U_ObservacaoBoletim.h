#pragma once
// TF_ObservacaoBoletim: the observation of the current bulletin in a
// multi-line editor. "&Gravar" (and Esc, routed to it) posts the bulletin
// row, writes it at once and closes the window; a failed write keeps it
// open with the text. The frame's close button writes nothing (and asks
// before it drops a text whose write failed).

#include "framework/C_Form5.h"
#include "platform/ui/DataControls.h"

class TF_ObservacaoBoletim : public TF_Single_Form5 {
    Q_OBJECT
public:
    // source: the list screen's bulletin rows; the current row is in edit.
    explicit TF_ObservacaoBoletim(db::DataSource* source, QWidget* parent = nullptr);

    ui::DBMemo* DBMemo1 = nullptr;

    void B_SairClick(QObject* Sender) override;

protected:
    void onClose(bool& allow) override;

private:
    db::DataSource* source_;
    bool gravado_ = false;  // closing after a successful "&Gravar"
};
