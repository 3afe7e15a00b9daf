/*
 * Runs the list screens: a toolbar and a matching popup menu act on the rows of MainTable, whose
 * cached updates and dataset events are wired in the constructor. Showing the window reads the
 * permission flags, then opens the query. The open, post, delete and close events of MainTable
 * lead to one routine that recomputes which actions are enabled. Sorting rewrites the tail of the
 * statement and opens it again, while filtering lends the stored criteria to a dialog and takes
 * them back only when it is confirmed. The free functions at the top hold the permission, SQL and
 * criteria helpers these steps share.
 */
#include "framework/C_EntryGrid5.h"

#include "data/Rotinas.h"
#include "framework/C_FiltroGlobal2.h"
#include "framework/U_Listagem5.h"
#include "platform/format/Messages.h"
#include "platform/ui/Application.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <memory>

// ---------------------------------------------------------------------------
bool ConfirmaDescarte() {
    // Only an explicit Yes gives true, so any other result of the question keeps the changes.
    return ui::ask(msg::text(msg::Id::DiscardUnwrittenQuestion), QMessageBox::Yes | QMessageBox::No,
                   ui::DialogService::Icon::Question) == QMessageBox::Yes;
}

// The flags are written only after the query has opened, so if the open throws the caller's values
// stay as they were. NVL turns a null from the package into 0, which permits.
void LePermissoes(bool& NO_Insert, bool& NO_Update, bool& NO_Delete) {
    auto q = std::make_unique<db::Query>();
    q->setDatabaseName(QStringLiteral("Data_Base"));
    q->setSqlText(QStringLiteral(
        "SELECT NVL(zuvra.pkg_zuvra.get_NO_INSERT,0) NO_INSERT, NVL(zuvra.pkg_zuvra.get_NO_UPDATE,0) NO_UPDATE, "
        "NVL(zuvra.pkg_zuvra.get_NO_DELETE,0) NO_DELETE from DUAL"));
    q->open();
    NO_Insert = q->fieldByName(QStringLiteral("NO_INSERT")).asFloat() == 1;
    NO_Update = q->fieldByName(QStringLiteral("NO_UPDATE")).asFloat() == 1;
    NO_Delete = q->fieldByName(QStringLiteral("NO_DELETE")).asFloat() == 1;
    q->close();
}

// Doubling the inner quotes keeps the name one quoted identifier: A"B becomes "A""B". Quoting also
// makes the name case-sensitive in Oracle, so it must be spelled exactly as the result column is.
QString NomeCampoSql(const QString& fieldName) {
    QString n = fieldName;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

QStringList SqlOrdenado(const QStringList& sql, const QString& fieldName, bool whereWhenNoOrderBy,
                        const QString& direction) {
    QStringList lines = sql;
    // Tested on the whole statement, before the tail is cut off below.
    const bool hasWhere = lines.join(QLatin1Char('\n')).contains(WhereMarker);
    int orderBy = -1;
    // Searches from the end so that the last marker wins and earlier ones, as in a subquery, stay
    // untouched. Index 0 is never examined, so the cut always leaves at least the first line.
    for (int i = int(lines.size()) - 1; i >= 1; --i) {
        if (lines.at(i).contains(OrderByMarker)) {
            orderBy = i;
            break;
        }
    }
    if (orderBy >= 1)
        lines = lines.mid(0, orderBy);
    // In the list variant an existing WHERE marker is kept and not repeated, since filtering also
    // relies on it. In the detail variant only a missing ORDER BY marker counts, whether or not a
    // WHERE marker is present.
    if (whereWhenNoOrderBy ? orderBy < 1 : !hasWhere)
        lines << WhereMarker;
    lines << OrderByMarker;
    QString line = QStringLiteral("ORDER BY ") + NomeCampoSql(fieldName);
    // Without a direction the clause ends at the field name, which SQL sorts ascending.
    if (!direction.isEmpty())
        line += QLatin1Char(' ') + direction;
    lines << line;
    return lines;
}

// The order of these fields is a contract: CopiaCriterios matches fields by position, so two
// criteria tables must declare them alike.
void DefineCriterios(db::Dataset& table) {
    table.addField(QStringLiteral("CONECTOR"), db::FieldKind::String, 2);
    table.addField(QStringLiteral("CAMPO"), db::FieldKind::String, 30);
    table.addField(QStringLiteral("OPERADOR"), db::FieldKind::String, 15);
    table.addField(QStringLiteral("VALOR1"), db::FieldKind::String, 40);
    table.addField(QStringLiteral("VALOR2"), db::FieldKind::String, 40);
}

// The two tables must be different ones, because the target is emptied before the source is read.
// An inactive source therefore leaves the target open and empty. Both cursors end on the first
// row.
void CopiaCriterios(db::Dataset& from, db::Dataset& to) {
    to.close();
    to.open();
    if (!from.active())
        return;
    // A row still being edited is posted first, so that its latest values are copied too and
    // moving the cursor does not meet a pending edit.
    if (from.state() == db::DataState::Edit || from.state() == db::DataState::Insert)
        from.post();
    from.first();
    while (!from.eof()) {
        to.append();
        // Stops at the shorter field list, so extra fields on either side are left alone.
        for (int i = 0; i < from.fieldCount() && i < to.fieldCount(); ++i)
            to.field(i).setValue(from.field(i).value());
        to.post();
        from.next();
    }
    from.first();
    to.first();
}

// ---------------------------------------------------------------------------
TF_EntryGrid5::TF_EntryGrid5(QWidget* parent) : ui::Form(parent), siLang_F_EntryGrid5(this) {
    setObjectName(QStringLiteral("F_EntryGrid5"));
    setBorder(Border::Sizeable);
    setCentered(true);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    Template_Panel1 = create<QWidget>(QStringLiteral("Template_Panel1"));
    auto* tl = new QVBoxLayout(Template_Panel1);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(0);
    Panel_ToolBar = create<ui::ToolBarStrip>(QStringLiteral("Panel_ToolBar"), Template_Panel1);
    tl->addWidget(Panel_ToolBar);
    Template_Panel1->setFixedHeight(ui::ToolBarStrip::Height);
    root->addWidget(Template_Panel1);
    // The derived screen's controls go into this layout; its stretch of 1 gives it the height left
    // by the fixed toolbar panel.
    client_ = new QVBoxLayout;
    client_->setContentsMargins(0, 0, 0, 0);
    client_->setSpacing(0);
    root->addLayout(client_, 1);

    auto& lang = siLang_F_EntryGrid5;
    // Creates a button, registers its texts and connects its click. The handler is a pointer to a
    // virtual method, so the click reaches the derived screen's override. The inner lambda
    // captures copies, because the locals of this one are gone by the time a click arrives.
    auto button = [&](const char* name, const ui::Tr& caption, ui::Picture pic, const QString& hint,
                      void (TF_EntryGrid5::*handler)(QObject*)) {
        ui::FlatButton* b = Panel_ToolBar->addButton(QString::fromLatin1(name), caption.pt, pic, hint);
        lang.caption(b, caption);
        lang.hint(b, ui::Tr(hint));
        connect(b, &QAbstractButton::clicked, this, [this, b, handler] { ui::guard([&] { (this->*handler)(b); }); });
        return b;
    };
    Panel_ToolBar->addGap(5);
    B_Novo = button("B_Novo", ui::Tr(QStringLiteral("&Novo"), QStringLiteral("&Nuevo"), QStringLiteral("&New")),
                    ui::Picture::New, QStringLiteral("Cria um novo registro"), &TF_EntryGrid5::B_NovoClick);
    B_Altera = button("B_Altera", ui::Tr(QStringLiteral("&Altera"), QStringLiteral("&Edita"), QStringLiteral("&Edit")),
                      ui::Picture::Edit, QStringLiteral("Altera o registro corrente"), &TF_EntryGrid5::B_AlteraClick);
    B_Exclui = button("B_Exclui",
                      ui::Tr(QStringLiteral("&Exclui"), QStringLiteral("&Borra"), QStringLiteral("&Delete")),
                      ui::Picture::Delete, QStringLiteral("Exclui o registro corrente"), &TF_EntryGrid5::B_ExcluiClick);
    Panel_ToolBar->addDivider(QStringLiteral("ToolButton1"));
    B_Localiza = button("B_Localiza",
                        ui::Tr(QStringLiteral("&Localiza"), QStringLiteral("En&contra"), QStringLiteral("&Find")),
                        ui::Picture::Find, QStringLiteral("Localiza um registro"), &TF_EntryGrid5::B_LocalizaClick);
    // Made without the helper: it gets no click handler or translations here and starts hidden. A
    // screen that wants it has to show it and connect it.
    B_Pesquisa_Principal = Panel_ToolBar->addButton(QStringLiteral("B_Pesquisa_Principal"),
                                                    QStringLiteral("&Pesquisa"), ui::Picture::Find,
                                                    QStringLiteral("Localiza um registro"));
    B_Pesquisa_Principal->setVisible(false);
    B_Filtro = button("B_Filtro", ui::Tr(QStringLiteral("&Filtro"), QStringLiteral("&Filtro"), QStringLiteral("&Filter")),
                      ui::Picture::Filter, QStringLiteral("Filtra os dados"), &TF_EntryGrid5::B_FiltroClick);
    B_Print = button("B_Print", ui::Tr(QStringLiteral("&Imprime"), QStringLiteral("&Imprime"), QStringLiteral("&Print")),
                     ui::Picture::Print, QStringLiteral("Imprime relatório de conferência"),
                     &TF_EntryGrid5::B_PrintClick);
    Panel_ToolBar->addDivider(QStringLiteral("ToolButton2"));
    B_Sair = button("B_Sair", ui::Tr(QStringLiteral("&Sair"), QStringLiteral("&Salir"), QStringLiteral("E&xit")),
                    ui::Picture::Exit, QStringLiteral("Fechar a janela"), &TF_EntryGrid5::B_SairClick);

    PopupMenu1 = new ui::PopupMenu(this, QStringLiteral("PopupMenu1"));
    PopupMenu1->attachTo(this);
    // Menu counterpart of the button helper, again reaching overrides through the virtual method
    // pointer. Captions are registered for translation separately, below.
    auto item = [&](const char* name, const QString& caption, const QKeySequence& key,
                    void (TF_EntryGrid5::*handler)(QObject*)) {
        QAction* a = PopupMenu1->addItem(QString::fromLatin1(name), caption, key);
        ui::PopupMenu::onTriggered(a, [this, a, handler] { (this->*handler)(a); });
        return a;
    };
    Novo1 = item("Novo1", QStringLiteral("&Novo"), ui::keys::ins(), &TF_EntryGrid5::Novo1Click);
    Altera1 = item("Altera1", QStringLiteral("&Altera"), ui::keys::altEnter(), &TF_EntryGrid5::Altera1Click);
    Exclui1 = item("Exclui1", QStringLiteral("&Exclui"), ui::keys::ctrlDel(), &TF_EntryGrid5::Exclui1Click);
    PopupMenu1->addSeparator();
    Filtro1 = item("Filtro1", QStringLiteral("&Filtro"), ui::keys::ctrlF(), &TF_EntryGrid5::Filtro1Click);
    Imprime1 = item("Imprime1", QStringLiteral("&Imprime"), ui::keys::ctrlP(), &TF_EntryGrid5::Imprime1Click);
    PopupMenu1->addSeparator();
    Sair1 = item("Sair1", QStringLiteral("&Sair"), ui::keys::altF4(), &TF_EntryGrid5::Sair1Click);
    lang.caption(Novo1, ui::Tr(QStringLiteral("&Novo"), QStringLiteral("&Nuevo"), QStringLiteral("&New")));
    lang.caption(Altera1, ui::Tr(QStringLiteral("&Altera"), QStringLiteral("&Edita"), QStringLiteral("&Edit")));
    lang.caption(Exclui1, ui::Tr(QStringLiteral("&Exclui"), QStringLiteral("&Borra"), QStringLiteral("&Delete")));
    lang.caption(Filtro1, ui::Tr(QStringLiteral("&Filtro"), QStringLiteral("&Filtro"), QStringLiteral("&Filter")));
    lang.caption(Imprime1, ui::Tr(QStringLiteral("&Imprime"), QStringLiteral("&Imprime"), QStringLiteral("&Print")));
    lang.caption(Sair1, ui::Tr(QStringLiteral("&Sair"), QStringLiteral("&Salir"), QStringLiteral("E&xit")));
    lang.string(QStringLiteral("IDS_0"), ui::Tr(QStringLiteral("Listagem "), QStringLiteral("Listado"),
                                                 QStringLiteral("Report")));
    lang.apply();

    MainTable.setDatabaseName(QStringLiteral("Data_Base"));
    // Posted and deleted rows stay in the cache until the updates are applied; UPD_MainTable is
    // the object that serves them.
    MainTable.setCachedUpdates(true);
    MainTable.setUpdateObject(&UPD_MainTable);
    DS_MainTable.setDataSet(&MainTable);
    // These events go through virtual methods. An override that does not call the template's
    // version leaves the buttons in their previous state after that event.
    MainTable.afterOpen = [this](db::Dataset& ds) { MainTableAfterOpen(&ds); };
    MainTable.afterPost = [this](db::Dataset& ds) { MainTableAfterPost(&ds); };
    MainTable.afterDelete = [this](db::Dataset& ds) { MainTableAfterDelete(&ds); };
    // A list closed (a query that failed to open again, a lost connection)
    // shows no row: its row actions go off with it.
    MainTable.afterClose = [this](db::Dataset&) { Ativa_Desativa_Botoes(); };
    // The fields have to exist before FormShow opens the table for the first time.
    DefineCriterios(Q_Criterio_Filtro2);

    setClientSize(619, 323);
}

TF_EntryGrid5::~TF_EntryGrid5() {
    // The callbacks capture this screen. They are detached first so that a close during the
    // destruction of MainTable cannot call into an object that is already partly destroyed.
    MainTable.afterOpen = nullptr;
    MainTable.afterPost = nullptr;
    MainTable.afterDelete = nullptr;
    MainTable.afterClose = nullptr;
    // The pointer is a QPointer, so it is null if the dialog is already gone, and deleting null
    // does nothing.
    delete F_FiltroGlobal2.data();
}

// Call it once per grid: every call adds another connection, and two of them would run the sort
// twice for one click.
void TF_EntryGrid5::LigaCliqueTitulo(ui::DBGrid* grid) {
    connect(grid, &ui::DBGrid::titleClicked, this,
            [this, grid](int column) { ui::guard([&] { CliqueTitulo(grid, column); }); });
}

// ---------------------------------------------------------------------------
void TF_EntryGrid5::FormCreate(QObject*) {}

// The order matters. The permissions must be known before MainTable opens, because its open event
// already sets the buttons from them.
void TF_EntryGrid5::FormShow(QObject*) {
    // Closing and opening empties the criteria, so each showing starts without the filter entries
    // of the previous one.
    Q_Criterio_Filtro2.close();
    Q_Criterio_Filtro2.open();
    // Lets pending events, such as painting the window, run before the database calls below block
    // the thread.
    QApplication::processEvents();
    LePermissoes(NO_Insert, NO_Update, NO_Delete);
    if (!MainTable.active())
        MainTable.open();
    // Needed when MainTable was already active: no open event fires then, yet the permissions have
    // just been read again.
    Ativa_Desativa_Botoes();
}

void TF_EntryGrid5::onClose(bool& allow) {
    // A handler that fails keeps the window open.
    allow = false;
    // Starts as true, so FormClose only has to act when it wants to refuse. The result reaches the
    // caller only after the handler has returned normally.
    bool can = true;
    FormClose(can);
    allow = can;
}

// Only the criteria are dropped here; MainTable stays open until FormDestroy.
void TF_EntryGrid5::FormClose(bool&) { Q_Criterio_Filtro2.close(); }

void TF_EntryGrid5::FormDestroy(QObject*) { MainTable.close(); }

void TF_EntryGrid5::FormKeyPress(QKeyEvent* Key, bool& Handled) {
    // Every control but the data grid moves on, multi-line editors included.
    if (ui::enterMovesOn(activeControl(), Key, ui::MultiLine::MovesOn))
        Handled = true;
}

// Can run at any time after construction, also with MainTable closed, which counts as having no
// rows. NO_Update is not consulted here: B_Altera stays available, as the detail screen has a
// restricted mode for that case.
void TF_EntryGrid5::Ativa_Desativa_Botoes() {
    B_Novo->setEnabled(!NO_Insert);
    const bool rows = MainTable.active() && !MainTable.isEmpty();
    if (rows) {
        // isHidden is true only for a widget hidden explicitly. isVisible would also be false
        // while the window itself is not yet shown, and the buttons would then be skipped.
        if (!B_Altera->isHidden())
            B_Altera->setEnabled(true);
        if (!B_Print->isHidden())
            B_Print->setEnabled(true);
        if (!B_Exclui->isHidden())
            B_Exclui->setEnabled(!NO_Delete);
    } else {
        if (!B_Altera->isHidden())
            B_Altera->setEnabled(false);
        if (!B_Exclui->isHidden())
            B_Exclui->setEnabled(false);
        if (!B_Print->isHidden())
            B_Print->setEnabled(false);
    }
    // Has to come after the button changes above, since the items copy the resulting state.
    Novo1->setEnabled(B_Novo->isEnabled());
    Altera1->setEnabled(B_Altera->isEnabled());
    Exclui1->setEnabled(B_Exclui->isEnabled());
    Imprime1->setEnabled(B_Print->isEnabled());
}

// Does nothing for a null dataset or one that is not a query, as there is no statement to rewrite.
// The field check also keeps calculated or other non-data fields out of the ORDER BY, where the
// database would not know them.
void TF_EntryGrid5::sortQuery(db::Dataset* ds, const QString& fieldName, const QString& direction) {
    auto* q = dynamic_cast<db::Query*>(ds);
    if (!q)
        return;
    // Only a column of the query's own result can name the sort.
    db::Field* f = q->findField(fieldName);
    if (!f || f->role() != db::Field::Role::Data)
        return;
    q->setSql(SqlOrdenado(q->sql(), f->fieldName(), false, direction));
    q->open();
}

void TF_EntryGrid5::CliqueTitulo(ui::DBGrid* grid, int column) {
    ui::WaitCursor wait;
    if (!grid || column < 0 || column >= grid->columnCount())
        return;
    // The empty direction gives a plain ORDER BY, so repeated clicks on a title keep the ascending
    // order.
    sortQuery(grid->dataset(), grid->column(column).fieldName, {});
}

// The header's sort indicator is the only memory of the current direction. Clicking column 2 with
// no indicator sorts ASC, a second click finds it ascending and sorts DESC, and a third sorts ASC
// again. A click on another column starts at ASC.
void TF_EntryGrid5::CliqueTituloCxGrid(ui::DBGrid* view, int column) {
    ui::WaitCursor wait;
    if (!view || column < 0 || column >= view->columnCount())
        return;
    QHeaderView* h = view->horizontalHeader();
    const bool ascendingNow =
        h->isSortIndicatorShown() && h->sortIndicatorSection() == column && h->sortIndicatorOrder() == Qt::AscendingOrder;
    const QString direction =
        IIf(ascendingNow, QStringLiteral("DESC"), QStringLiteral("ASC")).toString();
    sortQuery(view->dataset(), view->column(column).fieldName, direction);
    // Set after the sort, so an exception from the query leaves the indicator, and with it the
    // next direction, unchanged.
    h->setSortIndicatorShown(true);
    h->setSortIndicator(column, direction == QLatin1String("DESC") ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// ---------------------------------------------------------------------------
void TF_EntryGrid5::B_NovoClick(QObject*) {}
void TF_EntryGrid5::B_AlteraClick(QObject*) {}
void TF_EntryGrid5::B_ExcluiClick(QObject*) {}

void TF_EntryGrid5::B_LocalizaClick(QObject*) { setActiveControl(nullptr); }

void TF_EntryGrid5::B_FiltroClick(QObject*) {
    delete F_FiltroGlobal2.data();
    F_FiltroGlobal2 = new TF_FiltroGlobal2(this);
    // Deletes the dialog on every way out, exceptions included. It refers to the QPointer itself,
    // so a dialog destroyed earlier is seen as null and not deleted twice.
    struct Release {
        QPointer<TF_FiltroGlobal2>& dlg;
        ~Release() { delete dlg.data(); }
    } release{F_FiltroGlobal2};
    // The dialog works on its own copy of the criteria, so leaving it without OK keeps the stored
    // ones as they were.
    CopiaCriterios(Q_Criterio_Filtro2, F_FiltroGlobal2->Q_Criterio);
    F_FiltroGlobal2->Filtro(&MainTable);
    if (F_FiltroGlobal2->OK)
        CopiaCriterios(F_FiltroGlobal2->Q_Criterio, Q_Criterio_Filtro2);
}

void TF_EntryGrid5::B_PrintClick(QObject*) {
    // When several grids are set, the first non-null one in this order is listed.
    ui::DBGrid* g = Grid ? Grid : cxGridTV ? cxGridTV : cxGridBandTV;
    if (!g)
        return;
    ImprimeListagem(g, siLang_F_EntryGrid5.string(QStringLiteral("IDS_0")) + windowTitle());
}

void TF_EntryGrid5::ImprimeListagem(ui::DBGrid* grid, const QString& titulo) {
    // The variant follows from which field holds this pointer, not from the grid's type. A grid
    // held by neither Grid nor cxGridTV is treated as banded.
    const auto kind = grid == Grid                ? TF_Listagem5::GridKind::DataGrid
                      : grid == cxGridTV          ? TF_Listagem5::GridKind::TableView
                                                  : TF_Listagem5::GridKind::BandedView;
    TF_Listagem5 listagem;
    listagem.CriaRelatorio(grid, kind);
    listagem.QRLabel1->caption = titulo;
    listagem.Preview(this);
}

void TF_EntryGrid5::B_SairClick(QObject*) { close(); }

// The menu items click the buttons instead of calling the handlers, so both ways share one path.
// QAbstractButton::click does nothing on a disabled button, which makes the shortcuts obey the
// button rule as well.
void TF_EntryGrid5::Novo1Click(QObject*) { B_Novo->click(); }
void TF_EntryGrid5::Altera1Click(QObject*) { B_Altera->click(); }
void TF_EntryGrid5::Exclui1Click(QObject*) { B_Exclui->click(); }
void TF_EntryGrid5::Filtro1Click(QObject*) { B_Filtro->click(); }
void TF_EntryGrid5::Imprime1Click(QObject*) { B_Print->click(); }
void TF_EntryGrid5::Sair1Click(QObject*) { B_Sair->click(); }

void TF_EntryGrid5::MainTableAfterOpen(db::Dataset*) { Ativa_Desativa_Botoes(); }
void TF_EntryGrid5::MainTableAfterPost(db::Dataset*) { Ativa_Desativa_Botoes(); }
void TF_EntryGrid5::MainTableAfterDelete(db::Dataset*) { Ativa_Desativa_Botoes(); }
