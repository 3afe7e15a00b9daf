/*
 * Sets up the certificate dialog by filling its unit box from a fixed list; everything else,
 * showing included, comes from the base class.
 */
#include "bulletin/U_BoletimAbateCertificadoIV.h"

// The codes are in alphabetical order, and the box receives them exactly in this order.
QStringList UnidadesSecaoIV() {
    return {QStringLiteral("AC"), QStringLiteral("AL"), QStringLiteral("AM"), QStringLiteral("AP"),
            QStringLiteral("BA"), QStringLiteral("CE"), QStringLiteral("DF"), QStringLiteral("ES"),
            QStringLiteral("GO"), QStringLiteral("MA"), QStringLiteral("MG"), QStringLiteral("MS"),
            QStringLiteral("MT"), QStringLiteral("PA"), QStringLiteral("PB"), QStringLiteral("PE"),
            QStringLiteral("PI"), QStringLiteral("PR"), QStringLiteral("RJ"), QStringLiteral("RN"),
            QStringLiteral("RO"), QStringLiteral("RR"), QStringLiteral("RS"), QStringLiteral("SC"),
            QStringLiteral("SE"), QStringLiteral("TO")};
}

TF_BoletimAbateCertificadoIV::TF_BoletimAbateCertificadoIV(db::DataSource* source, QWidget* parent)
    : TCF_BoletimAbateCertificado(source, parent) {
    setObjectName(QStringLiteral("F_BoletimAbateCertificadoIV"));
    setWindowTitle(QStringLiteral("Crédito a Utilizar na Conta Gráfica (IV)"));
    // No index is chosen and no field written here, so this class never supplies a unit itself.
    DBComboBox1->setItems(UnidadesSecaoIV());
}
