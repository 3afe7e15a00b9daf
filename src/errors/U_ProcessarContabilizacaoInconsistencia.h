#pragma once
// The accounting-inconsistency window: lists the inconsistencies that the
// database recorded for a failed accounting posting. A simple window: the
// template gives it "&Sair", Esc and the Enter rule; it adds "&Imprime", the
// grid of inconsistencies and the row count under it.

#include "framework/C_Form5.h"
#include "platform/db/Dataset.h"
#include "platform/report/Report.h"
#include "platform/ui/DataControls.h"

#include <QString>

class QLabel;

class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5 {
    Q_OBJECT
public:
    // Runs the creation handler before it returns (the query is then open);
    // an error of the creation leaves the constructor.
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget* parent = nullptr);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    QString sEmpresaContabil;   // company caption of the report
    QString sPeriodoContabil;   // period caption of the report

    db::Query Q_Inconsistencia{QStringLiteral("Q_Inconsistencia")};
    db::DataSource DS_Inconsistencia;
    // The printed list: A4 portrait, one line per inconsistency, the
    // description in full and wrapped.
    rpt::Pipeline Q_Relatorio{QStringLiteral("Q_Relatorio"), &DS_Inconsistencia};
    rpt::Report Relatorio{QStringLiteral("Relatorio")};
    rpt::Label* pplbEmpresa = nullptr;
    rpt::Label* pplbPeriodo = nullptr;

    ui::FlatButton* B_Imprime = nullptr;
    ui::DBGrid* DBGrid1 = nullptr;
    QLabel* lblTotal = nullptr;   // footer: row count under "Empresa"

    // Footer text for a row count ("Total:" and the count with thousands separators).
    static QString totalText(int count);

    // The template's creation, then the report captions and the query.
    void FormCreate(QObject* Sender) override;
    // Sends the report straight to the system's default printer; without a
    // printer installed, offers to save it as PDF.
    void B_ImprimeClick(QObject* Sender);
    // Before the report prints: the company and period captions.
    void RelatorioBeforePrint(rpt::Report& Sender);

protected:
    // Creation already ran in the constructor.
    void onCreate() override {}

private:
    void updateFooter();
    void montaRelatorio();
};

extern TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia;
