#pragma once
// The accounting-inconsistency window: lists the inconsistencies that the
// database recorded for a failed accounting posting.

#include "platform/db/Dataset.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ToolBar.h"

#include <QString>

class QLabel;

class TF_ProcessarContabilizacaoInconsistencia : public ui::Form {
    Q_OBJECT
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget* parent = nullptr);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    QString sEmpresaContabil;   // company caption of the report
    QString sPeriodoContabil;   // period caption of the report

    db::Query* Q_Inconsistencia;
    db::DataSource DS_Inconsistencia;

    ui::ToolBarStrip* Panel_ToolBar;
    ui::FlatButton* B_Sair;
    ui::FlatButton* B_Imprime;
    ui::PopupMenu* PopupMenu3;
    ui::DBGrid* DBGrid1;
    QLabel* lblTotal;            // footer: row count under "Empresa"

    // Footer text for a row count ("Total:" and the count with thousands separators).
    static QString totalText(int count);

    void FormCreate();
    void B_SairClick() { close(); }
    void B_ImprimeClick();

protected:
    void previewKey(QKeyEvent* e, bool& handled) override;

private:
    void updateFooter();
};

extern TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia;
