#include "bulletin/U_ObservacaoBoletim.h"

#include "bulletin/BoletimAbateDados.h"
#include "framework/C_EntryGrid5.h"

#include <QVBoxLayout>

#include <utility>

TF_ObservacaoBoletim::TF_ObservacaoBoletim(db::DataSource* source, QWidget* parent)
    : TF_Single_Form5(parent), source_(source) {
    setObjectName(QStringLiteral("F_ObservacaoBoletim"));
    setWindowTitle(QStringLiteral("Observação Boletim"));
    B_Sair->setText(QStringLiteral("&Gravar"));
    B_Sair->setPicture(ui::Picture::Save);
    siLang.caption(B_Sair, ui::Tr(QStringLiteral("&Gravar")));
    siLang.apply();

    DBMemo1 = create<ui::DBMemo>(QStringLiteral("DBMemo1"), this);
    DBMemo1->setDataSource(source_);
    DBMemo1->setDataField(boletim::col::OBSERVACAO);
    clientLayout()->addWidget(DBMemo1, 1);
    setClientSize(520, 300);
}

void TF_ObservacaoBoletim::B_SairClick(QObject* Sender) {
    // The text is written before the window closes: a failed write leaves
    // the window open with the text, and "&Gravar" again writes it once.
    if (db::Dataset* ds = source_ ? source_->dataSet() : nullptr) {
        if (ds->state() == db::DataState::Edit || ds->state() == db::DataState::Insert) {
            DBMemo1->updateRecord();
            ds->post();
        }
        if (ds->updatesPending()) {
            ds->applyUpdates();
            ds->commitUpdates();
        }
    }
    gravado_ = true;
    TF_Single_Form5::B_SairClick(Sender);
}

void TF_ObservacaoBoletim::onClose(bool& allow) {
    // Closed by the frame after a write that failed: the text waiting to be
    // written is dropped only when the user says so.
    db::Dataset* ds = source_ ? source_->dataSet() : nullptr;
    if (std::exchange(gravado_, false) || !ds || !ds->updatesPending())
        return;
    if (!ConfirmaDescarte()) {
        allow = false;
        return;
    }
    if (ds->state() == db::DataState::Edit || ds->state() == db::DataState::Insert)
        ds->cancel();
    ds->cancelUpdates();
}
