#pragma once
// TCF_BoletimAbateDetalhe: the layout and datasets of the bulletin detail
// screen on top of the detail template: the two credit certificate panes with
// their buttons and grid menus, and the movement statement ("Demonstrativo da
// Movimentação do Gado") whose edits and data label are bound to the list
// screen's current bulletin row.

#include "framework/C_DetailGrid5.h"

class QGroupBox;
class QLabel;
class TCF_BoletimAbate;

class TCF_BoletimAbateDetalhe : public TF_DetailGrid5 {
    Q_OBJECT
public:
    // lista: the list screen whose current bulletin row this screen edits.
    explicit TCF_BoletimAbateDetalhe(TCF_BoletimAbate* lista);
    ~TCF_BoletimAbateDetalhe() override;

    // A save refused because the bulletin was deleted meanwhile says so.
    void Grava() override;

    TCF_BoletimAbate* Lista() const { return lista_; }

    // ---- captions strip
    QLabel* Label1 = nullptr;   // "Crédito Utilizado (II)"
    QLabel* Label2 = nullptr;   // "Crédito a Utilizar na Conta Gráfica (IV)"

    // ---- certificate panes
    ui::DBGrid* DBGrid1 = nullptr;          // section II
    ui::FlatButton* SpeedButton4 = nullptr; // add, change, delete (II)
    ui::FlatButton* SpeedButton5 = nullptr;
    ui::FlatButton* SpeedButton6 = nullptr;
    ui::DBGrid* DBGrid2 = nullptr;          // section IV
    ui::FlatButton* SpeedButton2 = nullptr; // add, change, delete (IV)
    ui::FlatButton* SpeedButton3 = nullptr;
    ui::FlatButton* SpeedButton7 = nullptr;
    // Section IV's grid menu (section II uses the template's PopupMenu2).
    ui::PopupMenu* PopupMenu3 = nullptr;
    QAction *MenuItem1 = nullptr, *MenuItem2 = nullptr, *MenuItem3 = nullptr;

    db::Query Q_CertificadoII{QStringLiteral("Q_CertificadoII")};
    db::Query Q_CertificadoIV{QStringLiteral("Q_CertificadoIV")};
    db::UpdateSQL UPD_CertificadoII, UPD_CertificadoIV;
    db::DataSource DS_CertificadoII, DS_CertificadoIV;

    // ---- movement statement
    QLabel* Label3 = nullptr;   // "Demonstrativo da Movimentação do Gado"
    QGroupBox* GroupBox3 = nullptr;
    QLabel* lblSaldoAnterior = nullptr;
    QLabel* lblQuantidadeAnterior = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* lblEntradaMesmaUF = nullptr;
    QLabel* lblEntradaOutrasUF = nullptr;
    QLabel* lblEntradaSoma = nullptr;
    QLabel* lblEntradaSubtotal = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLabel* lblSaidaAbates = nullptr;
    ui::DBEdit* DBEdit1 = nullptr;   // QTDE_SAIDA_EMPE
    ui::DBEdit* DBEdit2 = nullptr;   // DESCRICAO_SAIDA1
    ui::DBEdit* DBEdit3 = nullptr;   // QUANTIDADE_SAIDA1
    ui::DBEdit* DBEdit4 = nullptr;   // DESCRICAO_SAIDA2
    ui::DBEdit* DBEdit5 = nullptr;   // QUANTIDADE_SAIDA2
    QLabel* lblSaidasSoma = nullptr;
    QGroupBox* GroupBox4 = nullptr;
    ui::DBText* DBText1 = nullptr;   // SALDO_PROXIMO_BOLETIM

    // The value labels, in the order they are reset at each showing.
    std::vector<QLabel*> LabelsValor() const;

private:
    TCF_BoletimAbate* lista_;
};
