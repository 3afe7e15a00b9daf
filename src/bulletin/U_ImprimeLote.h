#pragma once
// TF_ImprimeLote: what "&Imprime" asks when the bulletin list holds more than
// one bulletin: which bulletins (the selected one, the rows selected in the
// grid, or every bulletin of the list) and which printouts (the bulletin, the
// statement or both). "Imprime Layout Formulário" still chooses layouts or
// pre-printed forms.

#include "bulletin/print/ImpressaoLote.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QRadioButton;

// Which bulletins of the list.
enum class EscopoLote { Atual, Selecionados, Todos };

class TF_ImprimeLote : public QDialog {
    Q_OBJECT
public:
    // selecionados: rows selected in the grid; naLista: rows of the list;
    // layout: the report layouts (else the pre-printed forms).
    TF_ImprimeLote(int selecionados, int naLista, bool layout, QWidget* parent = nullptr);

    QRadioButton* RB_Atual = nullptr;         // "Só o boletim selecionado"
    QRadioButton* RB_Selecionados = nullptr;  // "Os N boletins selecionados" (two or more selected)
    QRadioButton* RB_Todos = nullptr;         // "Todos os N boletins da lista"
    QRadioButton* RB_Boletim = nullptr;       // "Boletim"
    QRadioButton* RB_Demonstrativo = nullptr; // "Demonstrativo"
    QRadioButton* RB_Ambos = nullptr;         // "Boletim e demonstrativo"
    QLabel* L_Forma = nullptr;
    QPushButton* B_Imprimir = nullptr;
    QPushButton* B_Cancelar = nullptr;

    EscopoLote escopo() const;
    boletim::print::ImpressosLote impressos() const;
};
