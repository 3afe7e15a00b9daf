#pragma once
// TF_Listagem5: the column listing of a list screen's grid. Derives from the
// base page layout and adds a column-header band and a detail band that
// CriaRelatorio fills from the grid's columns: one bold caption per column
// and one field text under it, each 10 pixels right of the one before.
// A column that passes the band turns the page to landscape (once, shifting
// the footer's emission and page elements right); one that still passes is
// left out, so that a later, narrower column may take its place.

#include "framework/U_Relatorio_Default5.h"

namespace ui {
class DBGrid;
}

class TF_Listagem5 : public TF_Relatorio_Default5 {
    Q_OBJECT
public:
    // Which of the list screen's grids the listing copies.
    enum class GridKind {
        DataGrid,    // every column, visible or not; number kinds right-aligned
        TableView,   // every column; numbers, text and dates right-aligned
        BandedView,  // visible columns only; as the table view
    };

    explicit TF_Listagem5(QObject* parent = nullptr);

    QRBand ColumnHeaderBand1;
    QRBand DetailBand1;

    // Fills the two bands from the grid's columns and makes the grid's
    // dataset the report's. Without a dataset the bands stay empty.
    void CriaRelatorio(ui::DBGrid* grid, GridKind kind = GridKind::DataGrid);

    // Adds one column (caption label and field text); returns false when the
    // column was left out.
    bool AdicionaColuna(const QString& caption, int width, const QString& fieldName, bool rightAligned);

    // Whether a field kind prints right-aligned in the given variant.
    static bool alinhaDireita(db::FieldKind kind, GridKind grid);

    std::vector<QRBand*> bands() override;
};
