#pragma once
// TF_BoletimAbateCertificadoIV: a certificate of the section "Crédito a
// Utilizar na Conta Gráfica (IV)"; offers the 26 federative units other than
// "SP" and proposes none.

#include "bulletin/C_BoletimAbateCertificado.h"

class TF_BoletimAbateCertificadoIV : public TCF_BoletimAbateCertificado {
    Q_OBJECT
public:
    TF_BoletimAbateCertificadoIV(db::DataSource* source, QWidget* parent = nullptr);
};

// The units offered by section IV, in order.
QStringList UnidadesSecaoIV();
