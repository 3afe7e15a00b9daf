#pragma once
// TF_BoletimAbateCertificadoII: a certificate of the section "Crédito
// Utilizado (II)"; the only federative unit offered, and proposed, is "SP".

#include "bulletin/C_BoletimAbateCertificado.h"

class TF_BoletimAbateCertificadoII : public TCF_BoletimAbateCertificado {
    Q_OBJECT
public:
    TF_BoletimAbateCertificadoII(db::DataSource* source, QWidget* parent = nullptr);
    void FormShow(QObject* Sender) override;
};
