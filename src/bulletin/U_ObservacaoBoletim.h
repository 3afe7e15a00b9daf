#pragma once
// TF_ObservacaoBoletim: the observation of the current bulletin in a
// multi-line editor. "&Gravar" (and Esc, routed to it) closes the window,
// posts the bulletin row and writes it at once; the frame's close button
// writes nothing.

#include "framework/C_Form5.h"
#include "platform/ui/DataControls.h"

class TF_ObservacaoBoletim : public TF_Single_Form5 {
    Q_OBJECT
public:
    // source: the list screen's bulletin rows; the current row is in edit.
    explicit TF_ObservacaoBoletim(db::DataSource* source, QWidget* parent = nullptr);

    ui::DBMemo* DBMemo1 = nullptr;

    void B_SairClick(QObject* Sender) override;

private:
    db::DataSource* source_;
};
