#pragma once
// Lookup dialog, variant 1: the caller prepares the statement of Query (with
// the text parameter WordSearch in a LIKE comparison when WordSearch is set),
// the dialog binds the search text and returns a field of the picked row;
// Results keeps every field of the last row picked with OK.

#include "lookup/PesquisaBase.h"

#include <vector>

class QLabel;

class TF_PesquisaGlobal : public TF_PesquisaFrame {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget* parent = nullptr);

    int ResultField = 1;
    bool WordSearch = false;
    std::vector<QVariant> Results;

    // Shows the dialog modally; the value of field ResultField of the row
    // picked with OK, null when cancelled.
    QVariant Open();
    QVariant GetResults(int index) const;

    QLabel* Label1;
    QRadioButton* RadioButton1;   // "Conteúdo"
    QRadioButton* RadioButton2;   // "Iniciado por"
    QRadioButton* RadioButton3;   // "Finalizado por"
    QLineEdit* Word_Search;
    ui::FlatButton* B_Pesquisa;
    ui::PopupMenu* PopupMenu2;
    QAction* Pesquisar2;

    // Binds the search text to the WordSearch parameter and reopens.
    void B_PesquisaClick();

protected:
    void Pesquisar() override { B_PesquisaClick(); }
    bool isSearchControl(QWidget* w) const override;
    void PanelEnter() override;
    void DBGrid1TitleClick(const QString& field) override;
    void onShow() override;

private:
    void bindWordSearch();
};

extern TF_PesquisaGlobal* F_PesquisaGlobal;
