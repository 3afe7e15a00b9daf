/*
 * Turns the columns of a screen grid into a printed listing. CriaRelatorio collects titles, fields
 * and widths, fills the gaps from the dataset's fields and passes the columns in order to
 * AdicionaColuna, which places a caption and a field text at the same left edge. That order
 * matters: a new column is placed from the rightmost element already on the band, and a wide one
 * may turn the page.
 */
#include "framework/U_Listagem5.h"

#include "platform/ui/DataControls.h"

#include <QHeaderView>

namespace {

// Width of a column declared without one: as the grid shows it, or, for a
// hidden column, as the grid would size it from its field.
int larguraMostrada(ui::DBGrid* grid, const QString& field, const db::Field* f) {
    // A section size of 0 means the column is hidden, so the search passes over it and the
    // estimate below applies.
    for (int i = 0; i < grid->columnCount(); ++i)
        if (grid->column(i).fieldName.compare(field, Qt::CaseInsensitive) == 0 &&
            grid->horizontalHeader()->sectionSize(i) > 0)
            return grid->horizontalHeader()->sectionSize(i);
    // A positive displayWidth is taken whole; the cap of 30 applies only to a string's size. A
    // string of size 80 without a displayWidth counts 30 characters, which at 7 pixels each gives
    // 30 * 7 + 8 = 218.
    const int chars = f ? (f->displayWidth > 0 ? f->displayWidth
                                               : (f->kind() == db::FieldKind::String ? qMin(f->size(), 30) : 10))
                        : 10;
    return qMax(64, chars * grid->fontMetrics().averageCharWidth() + 8);
}

}  // namespace

TF_Listagem5::TF_Listagem5(QObject* parent) : TF_Relatorio_Default5(parent) {
    setObjectName(QStringLiteral("F_Listagem5"));
    // The listing's header is taller, with the logo at full height; both
    // rules are off.
    QRImage1->height = 61;
    setHeaderHeight(66, 40, 61, 65);
    QRShape2->enabled = false;
    ShapeRodape->enabled = false;

    ColumnHeaderBand1.name = QStringLiteral("ColumnHeaderBand1");
    ColumnHeaderBand1.type = QRBand::Type::ColumnHeader;
    ColumnHeaderBand1.height = 20;
    ColumnHeaderBand1.color = QColor(0xC0, 0xC0, 0xC0);   // silver

    DetailBand1.name = QStringLiteral("DetailBand1");
    DetailBand1.type = QRBand::Type::Detail;
    DetailBand1.height = 17;
    DetailBand1.color = Qt::white;
}

std::vector<QRBand*> TF_Listagem5::bands() { return {&QRBand2, &ColumnHeaderBand1, &DetailBand1, &QRBand4}; }

bool TF_Listagem5::alinhaDireita(db::FieldKind kind, GridKind grid) {
    switch (kind) {
    case db::FieldKind::Float:
    case db::FieldKind::Integer: return true;
    case db::FieldKind::String:
    case db::FieldKind::DateTime: return grid != GridKind::DataGrid;
    default: return false;
    }
}

// The first column starts at 1; with a rightmost edge of 101 the next starts at 111.
bool TF_Listagem5::AdicionaColuna(const QString& caption, int width, const QString& fieldName, bool rightAligned) {
    const Qt::Alignment alignment = rightAligned ? Qt::AlignRight : Qt::AlignLeft;
    // Each element starts 10 pixels right of the rightmost one on its band.
    auto nextLeft = [](const QRBand& band) { return band.elements.empty() ? 1 : band.rightmost() + 10; };

    QRElement label = QRElement::at(QStringLiteral("QRLabel_%1").arg(ColumnHeaderBand1.elements.size() + 1),
                                    QRElement::Kind::Label, nextLeft(ColumnHeaderBand1), 2, width, 16);
    label.caption = caption;
    label.alignment = alignment;
    label.font = arial(10, true);
    QRElement* lbl = ColumnHeaderBand1.add(std::move(label));

    QRElement text = QRElement::at(QStringLiteral("QRDBText_%1").arg(DetailBand1.elements.size() + 1),
                                   QRElement::Kind::DBText, nextLeft(DetailBand1), 0, lbl->width, 16);
    text.dataField = fieldName;
    text.alignment = alignment;
    text.font = arial(10);
    QRElement* txt = DetailBand1.add(std::move(text));
    // The caption's edge is the one that counts, so the text stays under it even if the two bands'
    // rightmost edges differ.
    txt->left = lbl->left;

    // The orientation test keeps the footer from being shifted again by later wide columns.
    if (txt->right() > bandWidth() && orientation() == Orientation::Portrait) {
        setOrientation(Orientation::Landscape);
        for (QRElement* e : {QRLabel5, QRSysData1, QRLabel6, QRSysData2})
            e->left += LandscapeExtra;
    }
    // Measured again, as the turn may have changed bandWidth(). Caption and text go together,
    // which keeps the bands paired; the page stays in landscape.
    if (txt->right() > bandWidth()) {
        ColumnHeaderBand1.remove(lbl);
        DetailBand1.remove(txt);
        return false;
    }
    return true;
}

void TF_Listagem5::CriaRelatorio(ui::DBGrid* grid, GridKind kind) {
    DataSet = grid ? grid->dataset() : nullptr;
    if (!DataSet)
        return;
    struct Col {
        QString title, field;
        int width;
    };
    std::vector<Col> cols;
    if (grid->declaredColumnCount() > 0) {
        for (int i = 0; i < grid->declaredColumnCount(); ++i) {
            const ui::GridColumn& c = grid->declaredColumn(i);
            if (kind == GridKind::BandedView && !c.visible)
                continue;
            cols.push_back({c.title, c.fieldName, c.width});
        }
    } else {
        // A grid without declared columns shows one per visible field.
        for (int i = 0; i < grid->columnCount(); ++i)
            cols.push_back({grid->column(i).title, grid->column(i).fieldName, grid->column(i).width});
    }
    for (Col& c : cols) {
        // A column may name no field of the dataset: its title then falls back to the field name,
        // its estimated width to 10 characters and its alignment to the left.
        db::Field* f = DataSet->findField(c.field);
        if (c.title.isEmpty())
            c.title = f && !f->displayLabel.isEmpty() ? f->displayLabel : c.field;
        if (c.width <= 0)
            c.width = larguraMostrada(grid, c.field, f);
        AdicionaColuna(c.title, c.width, c.field, f && alinhaDireita(f->kind(), kind));
    }
}
