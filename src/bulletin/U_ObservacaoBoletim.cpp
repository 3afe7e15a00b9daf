#include "bulletin/U_ObservacaoBoletim.h"

#include "bulletin/BoletimAbateDados.h"

#include <QVBoxLayout>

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
    TF_Single_Form5::B_SairClick(Sender);
    db::Dataset* ds = source_ ? source_->dataSet() : nullptr;
    if (!ds)
        return;
    if (ds->state() == db::DataState::Edit || ds->state() == db::DataState::Insert) {
        DBMemo1->updateRecord();
        ds->post();
    }
    // A text whose earlier write failed stays pending: it is written now.
    if (!ds->updatesPending())
        return;
    ds->applyUpdates();
    ds->commitUpdates();
}
