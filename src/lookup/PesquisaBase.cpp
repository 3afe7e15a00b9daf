/*
 * Builds the window shared by the lookup dialogs and routes its input. Buttons, menu items, a
 * double click on the grid and the keys seen by previewKey end either in closing with accept or
 * reject, or in the virtual hooks Pesquisar, PanelEnter and DBGrid1TitleClick, which a subclass
 * supplies. Query reaches the grid through DataSource1. The small text helpers at the top work on
 * copies and keep no state.
 */
#include "lookup/PesquisaBase.h"

#include "platform/ui/Application.h"

#include <QKeyEvent>
#include <QVBoxLayout>

namespace lookup {

QString asciiUpper(const QString& s)
{
    QString r = s;
    for (QChar& c : r)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return r;
}

QString asciiLower(const QString& s)
{
    QString r = s;
    for (QChar& c : r)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return r;
}

QString quoted(const QString& field)
{
    QString f = field;
    f.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + f + QLatin1Char('"');
}

int lastLineWith(const QStringList& lines, const QString& text)
{
    for (int i = int(lines.size()) - 1; i >= 0; --i)
        if (lines[i].contains(text))
            return i;
    return -1;
}

}  // namespace lookup

TF_PesquisaFrame::TF_PesquisaFrame(QWidget* parent, const QString& name) : ui::Form(parent)
{
    setObjectName(name);
    setWindowTitle(QStringLiteral("Pesquisa "));
    setClientSize(560, 380);
    setKeyPreview(true);
    Query.objectName = QStringLiteral("Query");
    Query.setDatabaseName(QStringLiteral("Data_Base"));
    DataSource1.setDataSet(&Query);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Panel_ToolBar = new ui::ToolBarStrip(this);
    layout->addWidget(Panel_ToolBar);
    Panel_ToolBar->addGap(5);
    B_OK = Panel_ToolBar->addButton(QStringLiteral("B_OK"), QStringLiteral("&OK"), ui::Picture::Ok);
    B_Cancela = Panel_ToolBar->addButton(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), ui::Picture::Cancel);

    // Left empty here; only its place between tool bar and grid is fixed.
    Panel1 = create<QWidget>(QStringLiteral("Panel1"), this);
    layout->addWidget(Panel1);

    DBGrid1 = create<ui::DBGrid>(QStringLiteral("DBGrid1"), this);
    DBGrid1->setDataSource(&DataSource1);
    DBGrid1->setReadOnly(true);
    // The stretch factor of 1 gives the grid the height left over by the tool bar and the panel.
    layout->addWidget(DBGrid1, 1);

    PopupMenu1 = new ui::PopupMenu(this, QStringLiteral("PopupMenu1"));
    Pesquisar1 = PopupMenu1->addItem(QStringLiteral("Pesquisar1"), QStringLiteral("&Pesquisar"), ui::keys::f3(),
                                     [this] { Pesquisar(); });
    OK1 = PopupMenu1->addItem(QStringLiteral("OK1"), QStringLiteral("OK"), ui::keys::enter(), [this] { B_OKClick(); });
    Cancela1 = PopupMenu1->addItem(QStringLiteral("Cancela1"), QStringLiteral("Cancela"), ui::keys::esc(),
                                   [this] { B_CancelaClick(); });
    // The menu pops up on the grid; its keys are dispatched by previewKey so
    // that the search text's own Enter comes first.
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(p)); });

    connect(B_OK, &QToolButton::clicked, this, [this] { ui::guard([this] { B_OKClick(); }); });
    connect(B_Cancela, &QToolButton::clicked, this, [this] { ui::guard([this] { B_CancelaClick(); }); });
    DBGrid1->onDblClick = [this](QObject*) { B_OKClick(); };
    connect(DBGrid1, &ui::DBGrid::titleClicked, this, [this](int column) {
        ui::guard([&] {
            // An index outside the current columns is dropped, so the hook receives the field name
            // of an existing column.
            if (column >= 0 && column < DBGrid1->columnCount())
                DBGrid1TitleClick(DBGrid1->column(column).fieldName);
        });
    });
}

void TF_PesquisaFrame::previewKey(QKeyEvent* e, bool& handled)
{
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // Combinations with Shift, Ctrl, Alt or Meta pass on unhandled. The keypad flag is let
    // through, otherwise Enter on the numeric keypad would be ignored.
    if (e->modifiers() & ~Qt::KeypadModifier)
        return;
    QWidget* focused = activeControl();
    // This test has to precede the plain Enter branch, or Enter in the search text would accept
    // the dialog instead of searching. Without a focused control, Enter counts as OK.
    if (enter && focused && isSearchControl(focused)) {
        handled = true;
        ui::guard([this] { PanelEnter(); });
    } else if (enter) {
        handled = true;
        ui::guard([this] { if (OK1->isEnabled()) OK1->trigger(); });
    } else if (e->key() == Qt::Key_F3) {
        // The key is consumed even while the item is disabled, so it does not travel on to the
        // focused control.
        handled = true;
        if (Pesquisar1->isEnabled())
            Pesquisar1->trigger();
    } else if (e->key() == Qt::Key_Escape) {
        handled = true;
        Cancela1->trigger();
    }
}
