/*
 * Binds the memo straight to the caller's data source, so accepting needs no copying here and
 * cancelling has to undo the dataset instead. Escape clicks the cancel button, which runs the base
 * handler and then cancelUpdates(); the read-only flag skips that last step.
 */
#include "bulletin/U_DocumentoICMS.h"

#include <QKeyEvent>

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

// Sets the flag as well as the memo, because SpeedButton1Click tests the flag to leave the pending
// updates of the lines alone.
void TF_DocumentoICMS::SomenteLeitura() {
    somenteLeitura_ = true;
    DBMemo1->setReadOnly(true);
}

void TF_DocumentoICMS::SpeedButton1Click(QObject* Sender) {
    TFilter5::SpeedButton1Click(Sender);
    // Only shown: there is nothing of the lines to drop.
    if (somenteLeitura_)
        return;
    if (db::Dataset* ds = source_ ? source_->dataSet() : nullptr)
        ds->cancelUpdates();
}

void TF_DocumentoICMS::FormKeyPress(QKeyEvent* Key, bool& Handled) {
    // Esc is "&Cancela".
    if (Key->key() == Qt::Key_Escape && Key->modifiers() == Qt::NoModifier) {
        Handled = true;
        SpeedButton1->click();
        return;
    }
    TFilter5::FormKeyPress(Key, Handled);
}
