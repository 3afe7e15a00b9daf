#pragma once
// TF_EntryGrid5: template of the screens that list the rows of one main
// query (MainTable) in a grid and act on them from a toolbar: new, edit,
// delete, locate, filter, print and exit. The derived screen gives MainTable
// its statement (ending so that a WHERE and then an ORDER BY clause can
// follow its last line), adds its grid on DS_MainTable and binds the actions
// of B_Novo, B_Altera and B_Exclui.
//
// A derived screen overrides a handler of the same name and calls the
// template's version from it.

#include "platform/db/Dataset.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Language.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ToolBar.h"

#include <QPointer>

class QKeyEvent;
#include <QVBoxLayout>
class TF_FiltroGlobal2;

// Lines at which sorting and filtering cut and rebuild a statement's tail.
inline const QString WhereMarker = QStringLiteral("/* Clausula WHERE */");
inline const QString OrderByMarker = QStringLiteral("/* Clausula ORDER BY */");

// The permission flags of the connected user, read from the host package
// (value 1 forbids, anything else or null permits). The query object is
// freed also when it fails.
void LePermissoes(bool& NO_Insert, bool& NO_Update, bool& NO_Delete);

// Asks whether the changes a closing window cannot write may be dropped
// (Yes/No); true when the user lets them go. A window never keeps the user
// in it over a value that cannot be written: this is the way out.
bool ConfirmaDescarte();

// Rebuilds the sort section of a statement for a field of the query's own
// field list: the lines from the last ORDER BY marker on (after the first
// line) are replaced by the marker and "ORDER BY "<field>"" (plus " " and
// direction when given). whereWhenNoOrderBy chooses when the WHERE marker is
// appended first: false (list screens) when the statement has none, true
// (detail screens) when no ORDER BY marker was found.
QStringList SqlOrdenado(const QStringList& sql, const QString& fieldName, bool whereWhenNoOrderBy,
                        const QString& direction = {});

// A field name quoted for a statement, inner double quotes doubled.
QString NomeCampoSql(const QString& fieldName);

class TF_EntryGrid5 : public ui::Form {
    Q_OBJECT
public:
    explicit TF_EntryGrid5(QWidget* parent = nullptr);
    ~TF_EntryGrid5() override;

    // ---- toolbar (Template_Panel1 holds Panel_ToolBar)
    QWidget* Template_Panel1 = nullptr;
    ui::ToolBarStrip* Panel_ToolBar = nullptr;
    ui::FlatButton* B_Novo = nullptr;
    ui::FlatButton* B_Altera = nullptr;
    ui::FlatButton* B_Exclui = nullptr;
    ui::FlatButton* B_Localiza = nullptr;
    ui::FlatButton* B_Pesquisa_Principal = nullptr;
    ui::FlatButton* B_Filtro = nullptr;
    ui::FlatButton* B_Print = nullptr;
    ui::FlatButton* B_Sair = nullptr;

    // ---- popup menu of the whole window
    ui::PopupMenu* PopupMenu1 = nullptr;
    QAction *Novo1 = nullptr, *Altera1 = nullptr, *Exclui1 = nullptr, *Filtro1 = nullptr, *Imprime1 = nullptr,
            *Sair1 = nullptr;

    // ---- data
    db::Query MainTable{QStringLiteral("MainTable")};
    db::DataSource DS_MainTable;
    db::UpdateSQL UPD_MainTable;
    // Filter criteria kept between two uses of the filter dialog.
    db::MemTable Q_Criterio_Filtro2{QStringLiteral("Q_Criterio_Filtro2")};

    // ---- fields of the screen
    QPointer<TF_FiltroGlobal2> F_FiltroGlobal2;
    bool NO_Insert = false, NO_Update = false, NO_Delete = false;
    // The grid whose columns "&Imprime" lists (set by the derived screen), and
    // the same for the table-view variants (sorting with alternating direction).
    ui::DBGrid* Grid = nullptr;
    ui::DBGrid* cxGridTV = nullptr;
    ui::DBGrid* cxGridBandTV = nullptr;

    ui::LanguageTable siLang_F_EntryGrid5;

    // The window's layout below the toolbar: the derived screen adds its controls.
    QVBoxLayout* clientLayout() const { return client_; }

    // ---- operations
    // Button rule: B_Novo follows the insert permission; B_Altera, B_Exclui and
    // B_Print follow the rows of MainTable (B_Exclui also the delete
    // permission); the menu items copy their buttons. Hidden buttons keep their state.
    virtual void Ativa_Desativa_Botoes();
    // Sorts the grid's query by the clicked column (always ascending).
    virtual void CliqueTitulo(ui::DBGrid* grid, int column);
    // Table-view variant: the direction alternates with the view's own sort state.
    virtual void CliqueTituloCxGrid(ui::DBGrid* view, int column);
    // Binds a grid's title clicks to CliqueTitulo.
    void LigaCliqueTitulo(ui::DBGrid* grid);

    // ---- event handlers
    virtual void FormCreate(QObject* Sender);
    virtual void FormShow(QObject* Sender);
    virtual void FormClose(bool& CanClose);
    virtual void FormDestroy(QObject* Sender);
    virtual void FormKeyPress(QKeyEvent* Key, bool& Handled);
    virtual void B_NovoClick(QObject* Sender);
    virtual void B_AlteraClick(QObject* Sender);
    virtual void B_ExcluiClick(QObject* Sender);
    virtual void B_LocalizaClick(QObject* Sender);
    virtual void B_FiltroClick(QObject* Sender);
    // Default listing of Grid (or cxGridTV, cxGridBandTV): titled IDS_0 in the
    // current language followed by the caption. Nothing happens when none is set.
    virtual void B_PrintClick(QObject* Sender);
    virtual void B_SairClick(QObject* Sender);
    virtual void Novo1Click(QObject* Sender);
    virtual void Altera1Click(QObject* Sender);
    virtual void Exclui1Click(QObject* Sender);
    virtual void Filtro1Click(QObject* Sender);
    virtual void Imprime1Click(QObject* Sender);
    virtual void Sair1Click(QObject* Sender);
    virtual void MainTableAfterOpen(db::Dataset* DataSet);
    virtual void MainTableAfterPost(db::Dataset* DataSet);
    virtual void MainTableAfterDelete(db::Dataset* DataSet);

    // The column listing of a grid under the given title, previewed on
    // screen (the grid field it came from chooses the listing's variant).
    virtual void ImprimeListagem(ui::DBGrid* grid, const QString& titulo);

protected:
    void onCreate() override { FormCreate(this); }
    void onShow() override { FormShow(this); }
    void onClose(bool& allow) override;
    void onDestroy() override { FormDestroy(this); }
    void previewKey(QKeyEvent* e, bool& handled) override { FormKeyPress(e, handled); }

private:
    void sortQuery(db::Dataset* ds, const QString& fieldName, const QString& direction);
    QVBoxLayout* client_ = nullptr;
};

// Copies the rows of one criteria table into another (closed and opened
// empty first), field by field in position order.
void CopiaCriterios(db::Dataset& from, db::Dataset& to);
// Declares the five text fields of a criteria table.
void DefineCriterios(db::Dataset& table);
