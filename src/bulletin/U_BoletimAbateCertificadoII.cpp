/*
 * Builds a certificate dialog with a single unit to choose, and at each showing fills the bound
 * unit field of the row when it is still null.
 */
#include "bulletin/U_BoletimAbateCertificadoII.h"

#include "bulletin/BoletimAbateDados.h"

TF_BoletimAbateCertificadoII::TF_BoletimAbateCertificadoII(db::DataSource* source, QWidget* parent)
    : TCF_BoletimAbateCertificado(source, parent) {
    setObjectName(QStringLiteral("F_BoletimAbateCertificadoII"));
    setWindowTitle(QStringLiteral("Crédito a Utilizar (II)"));
    DBComboBox1->setItems({QStringLiteral("SP")});
}

void TF_BoletimAbateCertificadoII::FormShow(QObject* Sender) {
    TCF_BoletimAbateCertificado::FormShow(Sender);
    DBComboBox1->setCurrentIndex(0);
    // The proposal is the certificate's unit unless it already has one.
    db::Field* uf = DBComboBox1->field();
    if (!uf || !MainTable)
        return;
    const db::DataState st = MainTable->state();
    // Only a row in insert or edit takes the write, and the null test keeps it from replacing a
    // unit already stored.
    if ((st == db::DataState::Insert || st == db::DataState::Edit) && uf->isNull())
        uf->setAsString(DBComboBox1->itemText(0));
}
