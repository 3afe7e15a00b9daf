#pragma once
// Lookup dialog, variant 2: the caller's statement wrapped by the dialog, a
// field-operator-value search, a title click sorts ascending.

#include "lookup/PesquisaBase.h"

class TF_PesquisaGlobal2 : public TF_PesquisaFrame {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget* parent = nullptr);

    // Shows the rows of SQL; returns field ResultField (1-based) of the row
    // picked with OK, null when cancelled.
    QVariant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style);

    // The comparison that follows the column in the search's WHERE line; the
    // value to bind goes to ValorPesquisa.
    QString Predicado(const QString& operador, const QString& valor);
    QString ValorPesquisa;

    QComboBox* ComboBox1;       // field names
    QComboBox* ComboBox2;       // operators
    QLineEdit* Word_Search;
    QRadioButton* RadioMaiuscula;
    QRadioButton* RadioMinuscula;
    QRadioButton* RadioIdentico;
    ui::FlatButton* B_Localiza = nullptr;   // variant 5: in the tool bar
    ui::FlatButton* B_Pesquisa = nullptr;   // variant 2: in the search panel
    ui::PopupMenu* PopupMenu2;
    QAction* Localizar1;

    // Name of the search parameter in the WHERE line.
    static QString parameterName() { return QStringLiteral("PESQUISA_VALOR"); }

protected:
    enum class Variant { V2, V5 };
    TF_PesquisaGlobal2(QWidget* parent, Variant v);

    QVariant openWith(const QStringList& lines, int ResultField, int DefaultField, int DefaultOperator,
                      pgStyle Style);
    void Pesquisar() override;
    bool isSearchControl(QWidget* w) const override;
    void PanelEnter() override;
    void DBGrid1TitleClick(const QString& field) override;
    void onShow() override;
    // After a search (variant 5 chooses a single row itself).
    virtual void afterSearch() {}
    void QueryAfterOpen();

    Variant variant_;
    pgStyle style_ = pgStyle::pgWordSearch;
};

extern TF_PesquisaGlobal2* F_PesquisaGlobal2;
