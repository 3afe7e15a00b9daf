#pragma once
// TCF_BoletimAbateCertificado: the dialog in which one credit certificate is
// entered (number, federative unit, credit value). It saves through the
// detail template at once, in a transaction of its own.

#include "framework/C_DetailGrid5.h"

class QLabel;

class TCF_BoletimAbateCertificado : public TF_DetailGrid5 {
    Q_OBJECT
public:
    // source: the certificate rows of the dialog's section.
    TCF_BoletimAbateCertificado(db::DataSource* source, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;   // "Número Certificado"
    ui::DBEdit* DBEdit1 = nullptr;
    QLabel* Label2 = nullptr;   // "U.F."
    ui::DBComboBox* DBComboBox1 = nullptr;
    QLabel* Label3 = nullptr;   // "Valor do Crédito"
    ui::DBEdit* DBEdit2 = nullptr;

    void FormCreate(QObject* Sender) override;
    // A save refused because the bulletin was deleted meanwhile says so.
    void Grava() override;
};
