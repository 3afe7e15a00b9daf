#pragma once
// TCF_BoletimAbate: the bulletin list screen's settings on top of the list
// template: the window, the filter panel, the grid, the bottom bar of five
// buttons, the bulletin query with its update statements, the company list
// and the two entry-invoice queries that the detail figures and printouts read.

#include "bulletin/BoletimAbateDados.h"
#include "framework/C_EntryGrid5.h"
#include "platform/ui/DateEdit.h"

#include <QGroupBox>

#include <vector>

class QCheckBox;
class QLabel;
class QRadioButton;

// Radio group: a captioned box of radio buttons in columns; itemIndex is the
// chosen item (-1 when none).
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent = nullptr);
    int itemIndex() const;
    void setItemIndex(int i);
    QRadioButton* button(int i) const { return buttons_.at(size_t(i)); }

signals:
    void itemIndexChanged(int index);

private:
    std::vector<QRadioButton*> buttons_;
};

class TCF_BoletimAbate : public TF_EntryGrid5 {
    Q_OBJECT
public:
    explicit TCF_BoletimAbate(QWidget* parent = nullptr);
    ~TCF_BoletimAbate() override;

    // ---- filter panel
    QWidget* Panel1 = nullptr;
    QLabel* Label1 = nullptr;                       // "Empresa"
    ui::DBLookupComboBox* DBLookupComboBox1 = nullptr;
    QLabel* Label2 = nullptr;                       // "Data"
    ui::DateEdit* AdrockDateTimeEdit1 = nullptr;
    ui::DateEdit* AdrockDateTimeEdit2 = nullptr;
    TRadioGroup* RadioGroup1 = nullptr;             // "Abate": Próprio, Terceiro, Todos
    QCheckBox* CheckBox1 = nullptr;                 // "Imprime Layout Formulário"
    QCheckBox* ChkBxGerarPorGrupoEspecie = nullptr; // "Gerar Agrupado por Grupo de Espécie"

    // ---- the bulletin grid
    ui::DBGrid* DBGrid1 = nullptr;

    // ---- bottom bar
    QWidget* Panel2 = nullptr;
    ui::FlatButton* B_ImprimeBoletim = nullptr;
    ui::FlatButton* B_ImprimeDemonstrativo = nullptr;
    ui::FlatButton* SpeedButton1 = nullptr;   // "Manutenção Boletim"
    ui::FlatButton* SpeedButton2 = nullptr;   // "Manutenção Demonstrativo"
    ui::FlatButton* SpeedButton3 = nullptr;   // "Observação Boletim"

    // ---- data
    db::Query Q_Empresa{QStringLiteral("Q_Empresa")};
    db::DataSource DS_Empresa;
    db::Query Q_MesmaUF{QStringLiteral("Q_MesmaUF")};
    db::Query Q_OutrasUF{QStringLiteral("Q_OutrasUF")};

    // ---- the choices of the filter panel as the queries and routines take them
    boletim::Abate abate() const;
    QString tipoAbateLista() const { return boletim::codigoTipoAbateLista(abate()); }
    QString tipoAbate() const { return boletim::codigoTipoAbate(abate()); }
    int agrupado() const;
    // Days (day-based, no time) of the two date edits.
    double dataInicial() const;
    double dataFinal() const;
    void setDatas(double inicial, double final_);
};

// Day-based value of a calendar date and back.
double diaDe(const QDate& d);
QDate dataDe(double dia);
