#pragma once
// TF_FiltroGlobal2: the filter dialog of the list screens. The user edits a
// small in-memory table of criteria (connector, field, operator, one or two
// values); on "&OK" Filtro turns them into the filter section of the target
// query's statement (after the WHERE marker, before the sort section), tries
// the statement on QryTeste and, when that works, puts it into the target
// query and reopens it. Values travel only as bind parameters; field names
// come only from the target query's own field list.

#include "platform/db/Dataset.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Language.h"
#include "platform/ui/ToolBar.h"

#include <QLabel>

#include <vector>

class TF_FiltroGlobal2 : public ui::Form {
    Q_OBJECT
public:
    explicit TF_FiltroGlobal2(QWidget* parent = nullptr);
    ~TF_FiltroGlobal2() override;

    // The operators, in the order of their drop-down list.
    static const QStringList& Operadores();

    // ---- components
    ui::ToolBarStrip* Panel_ToolBar = nullptr;
    ui::FlatButton* B_OK = nullptr;
    ui::FlatButton* B_Cancela = nullptr;
    QLabel* Label1 = nullptr;   // "Critério de Seleção"
    QLabel *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr;   // "Campo", "Operador", "Valor"
    ui::DBNavigator* DBNavigator1 = nullptr;
    ui::DBCtrlGrid* DBCtrlGrid1 = nullptr;
    ui::DBComboBox* DBComboBox3 = nullptr;   // connector
    ui::DBComboBox* DBComboBox1 = nullptr;   // field
    ui::DBComboBox* DBComboBox2 = nullptr;   // operator
    ui::DBEdit* DBEdit1 = nullptr;           // value 1
    ui::DBEdit* DBEdit2 = nullptr;           // value 2

    // ---- data
    db::MemTable Q_Criterio{QStringLiteral("Q_Criterio")};
    db::DataSource DS_Criterio;
    db::Query QryTeste{QStringLiteral("QryTeste")};

    // ---- fields
    bool OK = false;                       // the last Filtro applied a new statement
    QString CampoDefault;                  // field of a new criteria row
    std::vector<db::Param> ParametersValues;  // the target's parameters, by position

    // Shows the dialog on the criteria in Q_Criterio and, on "&OK", rebuilds
    // and applies the filter section of MTable's statement; sets OK.
    virtual void Filtro(db::Query* MTable);

    // ---- event handlers
    virtual void Q_CriterioNewRecord(db::Dataset* DataSet);
    virtual void DBComboBox2Change(QObject* Sender);
    virtual void DBEdit1Click(QObject* Sender);
    virtual void DBEdit2Click(QObject* Sender);
    virtual void B_OK1Click(QObject* Sender);
    virtual void B_Cancela1Click(QObject* Sender);

protected:
    ui::LanguageTable siLang_F_FiltroGlobal2;
};
