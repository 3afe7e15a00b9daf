#pragma once
// TF_DetailGrid5: template of the screens that edit one row of a dataset
// owned by another screen. The owner keeps one instance and opens it again
// and again with NovoRegistro (insert), AlteraRegistro (edit; restricted mode
// when updating is forbidden), ConsultaRegistro (view) or ExcluiRegistro
// (delete without showing the window). Saving posts the row into the
// dataset's cache and applies the cached updates inside a database
// transaction, calling the commit hook OnCommit before the commit.
//
// A derived screen overrides a handler of the same name and calls the
// template's version from it.

#include "platform/db/Dataset.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Language.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ToolBar.h"

#include <QMessageBox>
#include <QPointer>

#include <functional>
#include <vector>

class QKeyEvent;
#include <QVBoxLayout>

// One entry of the restricted mode's saved-state table.
struct TSavedObject {
    QPointer<QObject> SavedObject;
    QString SavedClass;   // "TSpeedButton", "TMenuItem" or "TDBGrid"
    bool Enabled = false;
    bool ReadOnly = false;
    std::function<void(QObject*)> OnShow;   // entry 0 only: the detached show handler
};

class TF_DetailGrid5 : public ui::Form {
    Q_OBJECT
public:
    explicit TF_DetailGrid5(QWidget* parent = nullptr);
    ~TF_DetailGrid5() override;

    // ---- toolbar
    ui::ToolBarStrip* Panel_ToolBar = nullptr;
    ui::FlatButton* B_Novo = nullptr;
    ui::FlatButton* B_Grava = nullptr;
    ui::FlatButton* B_Sair = nullptr;

    // ---- menus: PopupMenu1 on the whole window; PopupMenu2 for a grid of
    // sub-records (the derived screen attaches it and gives the actions).
    ui::PopupMenu* PopupMenu1 = nullptr;
    QAction *Novo1 = nullptr, *Grava1 = nullptr, *Sair1 = nullptr;
    ui::PopupMenu* PopupMenu2 = nullptr;
    QAction *Adiciona1 = nullptr, *Modifica1 = nullptr, *Exclui1 = nullptr;

    ui::LanguageTable siLang_F_DetailGrid5;

    // ---- fields
    db::Query* MainTable = nullptr;
    QWidget* FirstTabField = nullptr;
    // Commit hook: false after a save, true after a deletion; runs inside the
    // transaction after the cached updates were applied.
    std::function<void(bool)> OnCommit;
    bool NO_Insert = false, NO_Update = false, NO_Delete = false;
    bool SaveObjectsNow = false;
    bool SaveObjectsIns = false, SaveObjectsUpd = false, SaveObjectsDel = false;
    // Entry 0: the show handler; then the saved controls in component order.
    std::vector<TSavedObject> SavedObjects;
    int SavedObjectsCount = 0;
    // The screen's show handler (FormShow unless replaced); the restricted
    // mode detaches it while it lasts.
    std::function<void(QObject*)> OnShow;

    QVBoxLayout* clientLayout() const { return client_; }

    // ---- openings
    virtual void NovoRegistro(db::Query* MTable);
    virtual void AlteraRegistro(db::Query* MTable);
    virtual void ConsultaRegistro(db::Query* MTable);
    // Pergunta: ask IDS_0 first (Yes/No); otherwise Retorno is the answer.
    virtual void ExcluiRegistro(db::Query* MTable, bool Pergunta, int Retorno = QMessageBox::No);

    // ---- steps
    virtual void Novo();
    virtual void Altera();
    virtual void Grava();
    virtual void Cancela();
    // Runs the exit handler of the focused data-aware edit after it wrote its
    // text into its field; a rejected value propagates with the focus back on it.
    virtual void ExecutaOnExit();
    // Sorts a data grid by a clicked column title (always ascending).
    virtual void CliqueTitulo(ui::DBGrid* grid, int column);
    void LigaCliqueTitulo(ui::DBGrid* grid);

    // ---- event handlers
    virtual void FormCreate(QObject* Sender);
    virtual void FormShow(QObject* Sender);
    // Restricted mode at the first activation after a restricted edit opening.
    virtual void FormActivate(QObject* Sender);
    virtual void FormClose(bool& CanClose);
    virtual void FormKeyPress(QKeyEvent* Key, bool& Handled);
    virtual void B_NovoClick(QObject* Sender);
    virtual void B_GravaClick(QObject* Sender);
    virtual void B_SairClick(QObject* Sender);
    virtual void Novo1Click(QObject* Sender);
    virtual void Grava1Click(QObject* Sender);
    virtual void Sair1Click(QObject* Sender);

protected:
    void onCreate() override { FormCreate(this); }
    void onShow() override;
    void onActivate() override { FormActivate(this); }
    void onClose(bool& allow) override;
    void previewKey(QKeyEvent* e, bool& handled) override { FormKeyPress(e, handled); }

    // Gives every saved control its state back and empties the table.
    void RestauraObjetos();
    void closeOpenRow();

private:
    QVBoxLayout* client_ = nullptr;
};
