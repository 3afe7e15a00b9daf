#include "bulletin/U_DocumentoICMS.h"

TF_DocumentoICMS::TF_DocumentoICMS(db::DataSource* source, QWidget* parent) : TFilter5(parent), source_(source) {
    setObjectName(QStringLiteral("F_DocumentoICMS"));
    setWindowTitle(QStringLiteral("Número"));
    DBMemo1 = create<ui::DBMemo>(QStringLiteral("DBMemo1"), this);
    DBMemo1->setFixedSize(319, 257);
    DBMemo1->setDataSource(source_);
    DBMemo1->setDataField(QStringLiteral("DOCUMENTO_ICMS"));
    clientLayout()->addWidget(DBMemo1, 0, Qt::AlignLeft | Qt::AlignTop);
    clientLayout()->addStretch(1);
    setClientSize(328, 340);
}

TF_DocumentoICMS::~TF_DocumentoICMS() {
    // The editor lets go of the lines before the window goes.
    delete DBMemo1;
    DBMemo1 = nullptr;
}

void TF_DocumentoICMS::SpeedButton1Click(QObject* Sender) {
    TFilter5::SpeedButton1Click(Sender);
    if (db::Dataset* ds = source_ ? source_->dataSet() : nullptr)
        ds->cancelUpdates();
}
