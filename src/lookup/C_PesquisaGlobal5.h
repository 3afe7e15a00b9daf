#pragma once
// Lookup dialog, variant 5: as variant 2, with an initial order, ROWID kept
// out of the field list and the grid, a search button that needs a text, and
// the automatic choice of a single row found by a search.

#include "lookup/C_PesquisaGlobal2.h"

class TF_PesquisaGlobal5 : public TF_PesquisaGlobal2 {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QWidget* parent = nullptr);

    QVariant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                  const QString& OrderField);

protected:
    void afterSearch() override;
};

extern TF_PesquisaGlobal5* F_PesquisaGlobal5;
