#pragma once
// TF_BoletimAbateDetalhe: where a user completes a bulletin. At every showing
// it computes the movement of animals of the bulletin's day from the database
// (A brought forward, B entries, C = A + B, the slaughtered head, D exits) and
// writes C - D into the bulletin row; the exits typed in the three quantity
// edits recompute D and the balance. Saved through the detail template with
// the list screen's update statements.

#include "bulletin/C_BoletimAbateDetalhe.h"

class TF_BoletimAbate;
class TF_BoletimAbateCertificadoII;
class TF_BoletimAbateCertificadoIV;
class TCF_BoletimAbateCertificado;

class TF_BoletimAbateDetalhe : public TCF_BoletimAbateDetalhe {
    Q_OBJECT
public:
    explicit TF_BoletimAbateDetalhe(TF_BoletimAbate* lista);
    ~TF_BoletimAbateDetalhe() override;

    // The certificate dialogs, created with this screen and released with it.
    TF_BoletimAbateCertificadoII* F_BoletimAbateCertificadoII = nullptr;
    TF_BoletimAbateCertificadoIV* F_BoletimAbateCertificadoIV = nullptr;

    db::Query Q_BoletimAnterior{QStringLiteral("Q_BoletimAnterior")};
    db::Query Q_Entradas{QStringLiteral("Q_Entradas")};

    // Working figures of the showing: C, the slaughtered head, D.
    double SubtotalEntradas = 0;
    double QtdeAbatida = 0;
    double SubtotalSaidas = 0;

    void FormCreate(QObject* Sender) override;
    void FormShow(QObject* Sender) override;

    // Entering or leaving a quantity edit: D and the carried balance again.
    void RecalculaSaidas(QObject* Sender);

    // Saving a bulletin whose carried balance would be negative asks first
    // (default "Não"); "Não" stops the save with the row still in edit.
    void Grava() override;
    // The question for the row's carried balance; empty when it is not negative.
    QString PerguntaSaldoNegativo() const;

    // Certificate actions of the two panes.
    void AdicionaCertificado(int tipo);
    void ModificaCertificado(int tipo);
    void ExcluiCertificado(int tipo);

private:
    TF_BoletimAbate* lista_;
    db::Query& certificados(int tipo);
    TCF_BoletimAbateCertificado* dialogo(int tipo);
    void NovoCertificado(db::Dataset& ds, int tipo);
    void AbreCertificados();
};

// A figure as the statement shows it: rounded to a whole number ("0").
QString FormataQuantidade(double v);
