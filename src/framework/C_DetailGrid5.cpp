/*
 * Edits one record of a caller's query in a modal window, with save, new, view-only and delete
 * entry points. An opening stores the query in MainTable, puts it in insert or edit state and runs
 * the window; saving posts the row, applies the cached changes inside a database transaction and
 * commits both. Closing passes through FormClose, which settles the focused field and asks about
 * unsaved changes. When the user may not update, AlteraRegistro raises SaveObjectsNow,
 * FormActivate disables the commands and remembers their states, and the next insert or edit
 * opening puts them back through RestauraObjetos.
 */
#include "framework/C_DetailGrid5.h"

#include "data/Rotinas.h"
#include "framework/C_EntryGrid5.h"
#include "platform/ui/Application.h"

#include <QKeyEvent>
#include <QVBoxLayout>

#include <utility>

namespace {

// A null dataset counts as not being edited, so callers need no test of their own.
bool editing(const db::Dataset* ds) {
    return ds && (ds->state() == db::DataState::Edit || ds->state() == db::DataState::Insert);
}

// True only for the class itself: an object of a derived class with its own Q_OBJECT has another
// meta-object and does not match. FormActivate thus leaves specialised buttons, actions and grids
// alone.
template <typename T>
bool exactly(const QObject* o) {
    return o->metaObject() == &T::staticMetaObject;
}

}  // namespace

TF_DetailGrid5::TF_DetailGrid5(QWidget* parent) : ui::Form(parent), siLang_F_DetailGrid5(this) {
    setObjectName(QStringLiteral("F_DetailGrid5"));
    setBorder(Border::Single, true);
    setCentered(true);
    setKeyPreview(true);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    Panel_ToolBar = create<ui::ToolBarStrip>(QStringLiteral("Panel_ToolBar"), this);
    root->addWidget(Panel_ToolBar);
    client_ = new QVBoxLayout;
    client_->setContentsMargins(0, 0, 0, 0);
    client_->setSpacing(0);
    root->addLayout(client_, 1);

    auto& lang = siLang_F_DetailGrid5;
    // Builds a button, registers its texts for translation and connects its handler. The inner
    // lambda copies b and handler because it outlives this constructor; a reference to them would
    // dangle at the first click.
    auto button = [&](const char* name, const ui::Tr& caption, ui::Picture pic, const QString& hint,
                      void (TF_DetailGrid5::*handler)(QObject*)) {
        ui::FlatButton* b = Panel_ToolBar->addButton(QString::fromLatin1(name), caption.pt, pic, hint);
        lang.caption(b, caption);
        lang.hint(b, ui::Tr(hint));
        connect(b, &QAbstractButton::clicked, this, [this, b, handler] { ui::guard([&] { (this->*handler)(b); }); });
        return b;
    };
    const ui::Tr novo(QStringLiteral("&Novo"), QStringLiteral("&Nuevo"), QStringLiteral("&New"));
    const ui::Tr grava(QStringLiteral("&Grava"));
    const ui::Tr sair(QStringLiteral("&Sair"), QStringLiteral("&Salir"), QStringLiteral("E&xit"));
    Panel_ToolBar->addGap(5);
    B_Novo = button("B_Novo", novo, ui::Picture::New, QStringLiteral("Gravar e inserir um registro"),
                    &TF_DetailGrid5::B_NovoClick);
    B_Grava = button("B_Grava", grava, ui::Picture::Save, QStringLiteral("Gravar e fechar a tela"),
                     &TF_DetailGrid5::B_GravaClick);
    Panel_ToolBar->addDivider(QStringLiteral("ToolButton1"));
    B_Sair = button("B_Sair", sair, ui::Picture::Exit, QStringLiteral("Fechar a janela"), &TF_DetailGrid5::B_SairClick);

    PopupMenu1 = new ui::PopupMenu(this, QStringLiteral("PopupMenu1"));
    PopupMenu1->attachTo(this);
    // The menu counterpart of the lambda above. A null handler leaves the action without a
    // connection, as for the items of PopupMenu2, which is also not attached to any widget here.
    auto item = [&](ui::PopupMenu* menu, const char* name, const ui::Tr& caption, const QKeySequence& key,
                    void (TF_DetailGrid5::*handler)(QObject*)) {
        QAction* a = menu->addItem(QString::fromLatin1(name), caption.pt, key);
        if (handler)
            ui::PopupMenu::onTriggered(a, [this, a, handler] { (this->*handler)(a); });
        lang.caption(a, caption);
        return a;
    };
    Novo1 = item(PopupMenu1, "Novo1", novo, ui::keys::ins(), &TF_DetailGrid5::Novo1Click);
    Grava1 = item(PopupMenu1, "Grava1", grava, ui::keys::ctrlS(), &TF_DetailGrid5::Grava1Click);
    PopupMenu1->addSeparator();
    Sair1 = item(PopupMenu1, "Sair1", sair, ui::keys::esc(), &TF_DetailGrid5::Sair1Click);
    PopupMenu2 = new ui::PopupMenu(this, QStringLiteral("PopupMenu2"));
    Adiciona1 = item(PopupMenu2, "Adiciona1",
                     ui::Tr(QStringLiteral("&Adiciona"), QStringLiteral("&Añade"), QStringLiteral("&Adds")),
                     ui::keys::ins(), nullptr);
    Modifica1 = item(PopupMenu2, "Modifica1", ui::Tr(QStringLiteral("&Modifica")), ui::keys::enter(), nullptr);
    Exclui1 = item(PopupMenu2, "Exclui1",
                   ui::Tr(QStringLiteral("&Exclui"), QStringLiteral("&Borra"), QStringLiteral("&Delete")),
                   ui::keys::ctrlDel(), nullptr);
    // IDS_0 is the question of ExcluiRegistro and IDS_1 that of FormClose; the keys must match
    // those used there.
    lang.string(QStringLiteral("IDS_0"), ui::Tr(QStringLiteral("Deseja excluir registro?"),
                                                 QStringLiteral("Desea borrar el registro?"),
                                                 QStringLiteral("Do you delete record?")));
    lang.string(QStringLiteral("IDS_1"), ui::Tr(QStringLiteral("Dados alterados. Deseja gravar o registro?"),
                                                 QStringLiteral("Desea gravar el registro?"),
                                                 QStringLiteral("Do you save record?")));
    // Comes after the captions, hints and strings are registered, so that it covers them all.
    lang.apply();

    // The default show handler. FormActivate takes it away for a restricted opening, so code that
    // calls OnShow tests it first.
    OnShow = [this](QObject* sender) { FormShow(sender); };
    setClientSize(525, 347);
}

TF_DetailGrid5::~TF_DetailGrid5() = default;

void TF_DetailGrid5::LigaCliqueTitulo(ui::DBGrid* grid) {
    connect(grid, &ui::DBGrid::titleClicked, this,
            [this, grid](int column) { ui::guard([&] { CliqueTitulo(grid, column); }); });
}

// ---------------------------------------------------------------------------
// Openings

void TF_DetailGrid5::NovoRegistro(db::Query* MTable) {
    // Opens the window on a new row. RestauraObjetos runs before the insert to undo the disabling
    // of an earlier restricted opening; it also lowers SaveObjectsNow, so FormActivate disables
    // nothing this time.
    ensureCreated();
    MainTable = MTable;
    LePermissoes(NO_Insert, NO_Update, NO_Delete);
    RestauraObjetos();
    Novo();
    showModal();
    // FormClose can let the window go with the row still in insert state, for instance when
    // nothing was typed or NO_Update is set; the empty row is dropped here.
    closeOpenRow();
}

void TF_DetailGrid5::AlteraRegistro(db::Query* MTable) {
    ensureCreated();
    MainTable = MTable;
    LePermissoes(NO_Insert, NO_Update, NO_Delete);
    // The states saved by an earlier restricted opening come back first, so
    // that a second restricted opening saves the real states, not the
    // disabled ones, and an unrestricted one finds its commands enabled.
    RestauraObjetos();
    // Only a missing update permission restricts the window. The other flags then tell
    // FormActivate which of Adiciona1, Modifica1 and Exclui1 may stay enabled.
    SaveObjectsNow = NO_Update;
    SaveObjectsUpd = NO_Update;
    SaveObjectsIns = NO_Insert;
    SaveObjectsDel = NO_Delete;
    Altera();
    showModal();
    closeOpenRow();
}

void TF_DetailGrid5::ConsultaRegistro(db::Query* MTable) {
    ensureCreated();
    MainTable = MTable;
    // The states are read from the menu actions and later given back to both action and button, so
    // each pair is expected to be in the same state. The row is not put into edit here.
    const bool podeGravar = Grava1->isEnabled();
    const bool podeNovo = Novo1->isEnabled();
    B_Grava->setEnabled(false);
    B_Novo->setEnabled(false);
    Grava1->setEnabled(false);
    Novo1->setEnabled(false);
    // Restores the commands in its destructor, so they come back even if showModal throws.
    struct Restaura {
        TF_DetailGrid5* f;
        bool grava, novo;
        ~Restaura() {
            f->B_Grava->setEnabled(grava);
            f->Grava1->setEnabled(grava);
            f->B_Novo->setEnabled(novo);
            f->Novo1->setEnabled(novo);
        }
    } restaura{this, podeGravar, podeNovo};
    showModal();
}

void TF_DetailGrid5::ExcluiRegistro(db::Query* MTable, bool Pergunta, int Retorno) {
    // Without the question, the caller's Retorno is taken as the answer: it must be
    // QMessageBox::Yes or nothing is deleted.
    if (Pergunta)
        Retorno = ui::ask(siLang_F_DetailGrid5.string(QStringLiteral("IDS_0")), QMessageBox::Yes | QMessageBox::No);
    if (Retorno != QMessageBox::Yes)
        return;
    ensureCreated();
    MainTable = MTable;
    db::Database* dbase = MainTable->database();
    if (!dbase)
        throw db::Error(QStringLiteral("Database \"%1\" not found").arg(MainTable->databaseName()));
    // A transaction that is already open is used as it is, and the commit or rollback below ends
    // it together with the caller's earlier work.
    if (!dbase->inTransaction())
        dbase->startTransaction();
    try {
        MainTable->remove();
        MainTable->applyUpdates();
        // Runs between the applied deletion and the commit, so whatever it writes through this
        // database is kept or undone with the deletion. True stands for a deletion; Grava passes
        // false.
        if (OnCommit)
            OnCommit(true);
        dbase->commit();
    } catch (...) {
        // A handler or the database may already have ended the transaction, so the rollback is
        // tried only while one is open.
        if (dbase->inTransaction())
            dbase->rollback();
        // Drops the cached deletion, so that it is not sent again with a later save.
        Cancela();
        throw;
    }
    // The cached changes are forgotten only after the commit has succeeded; done earlier, a failed
    // commit would leave nothing to cancel or repeat.
    MainTable->commitUpdates();
}

void TF_DetailGrid5::closeOpenRow() {
    if (editing(MainTable))
        MainTable->cancel();
}

// Undoes what FormActivate did and empties the list, so a second call in a row changes nothing. It
// must run before a new restricted opening saves its states.
void TF_DetailGrid5::RestauraObjetos() {
    for (int i = 0; i < SavedObjectsCount && i < int(SavedObjects.size()); ++i) {
        TSavedObject& s = SavedObjects[size_t(i)];
        // The first entry holds the show handler, not a control. An empty saved handler does not
        // overwrite the current one.
        if (i == 0) {
            if (s.OnShow)
                OnShow = std::move(s.OnShow);
            continue;
        }
        if (!s.SavedObject)
            continue;
        // The class names are tags that FormActivate writes, not Qt class names; a new kind of
        // control needs a branch in both functions.
        if (s.SavedClass == QLatin1String("TSpeedButton")) {
            if (auto* w = qobject_cast<QWidget*>(s.SavedObject.data()))
                w->setEnabled(s.Enabled);
        } else if (s.SavedClass == QLatin1String("TMenuItem")) {
            if (auto* a = qobject_cast<QAction*>(s.SavedObject.data()))
                a->setEnabled(s.Enabled);
        } else if (s.SavedClass == QLatin1String("TDBGrid")) {
            if (auto* g = qobject_cast<ui::DBGrid*>(s.SavedObject.data()))
                g->setReadOnly(s.ReadOnly);
        }
    }
    SavedObjects.clear();
    SavedObjectsCount = 0;
    SaveObjectsNow = SaveObjectsIns = SaveObjectsUpd = SaveObjectsDel = false;
}

// ---------------------------------------------------------------------------
// Steps

void TF_DetailGrid5::Novo() { MainTable->insert(); }

void TF_DetailGrid5::Altera() { MainTable->edit(); }

// Saves in the order post, apply, OnCommit, commit. The post is inside the try block, so a row it
// refuses also ends in a rollback and the error reaches the caller, which then neither closes the
// window nor starts a new row.
void TF_DetailGrid5::Grava() {
    if (!MainTable)
        return;
    db::Database* dbase = MainTable->database();
    if (!dbase)
        throw db::Error(QStringLiteral("Database \"%1\" not found").arg(MainTable->databaseName()));
    if (!dbase->inTransaction())
        dbase->startTransaction();
    try {
        if (editing(MainTable))
            MainTable->post();
        MainTable->applyUpdates();
        if (OnCommit)
            OnCommit(false);
        dbase->commit();
    } catch (...) {
        if (dbase->inTransaction())
            dbase->rollback();
        // Back to edit, with the cached change intact; an error here must
        // not hide the one that failed the save.
        try {
            if (!editing(MainTable))
                Altera();
        } catch (...) {
        }
        throw;
    }
    // Outside the try block, because the data is already committed by then and a failure here must
    // not go through the rollback and re-edit above.
    MainTable->commitUpdates();
}

void TF_DetailGrid5::Cancela() {
    if (MainTable)
        MainTable->cancelUpdates();
}

// Does the work of leaving the focused field without really leaving it, for a shortcut can start a
// save while the focus stays in the field. Its text is written to the record, its exit handler
// runs, and the focus returns to it.
void TF_DetailGrid5::ExecutaOnExit() {
    QWidget* control = activeControl();
    auto* edit = qobject_cast<ui::DBEdit*>(control);
    ui::Handler handler;
    // The handler is taken out of the field before the focus is cleared and called by hand
    // afterwards, so it runs once and not twice.
    if (edit)
        handler = std::exchange(edit->onExit, ui::Handler());
    // The exit handler may destroy the control; the guarded pointer then becomes null and restore
    // touches nothing.
    QPointer<QWidget> guardControl(control);
    auto restore = [&] {
        if (edit && guardControl)
            edit->onExit = handler;
        if (guardControl && guardControl->isEnabled() && guardControl->isVisible() &&
            guardControl->focusPolicy() != Qt::NoFocus)
            setActiveControl(guardControl);
    };
    try {
        // A typed text the field refuses stops the caller here: its error is
        // shown once, by the caller's handler, and the edit keeps the focus.
        if (edit)
            edit->updateRecord();
        // Clearing the focus also makes controls other than a DBEdit do their own leaving work.
        setActiveControl(nullptr);
        if (handler)
            handler(control);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// Sorts the grid by the clicked column by rewriting the SQL of its query. A column index out of
// range, a dataset that is not a query or a column without a matching field leaves the grid as it
// is.
void TF_DetailGrid5::CliqueTitulo(ui::DBGrid* grid, int column) {
    ui::WaitCursor wait;
    if (!grid || column < 0 || column >= grid->columnCount())
        return;
    auto* q = dynamic_cast<db::Query*>(grid->dataset());
    if (!q)
        return;
    db::Field* f = q->findField(grid->column(column).fieldName);
    // Only fields of the Data role are sorted; the new order goes into the SQL, which must be able
    // to name the field.
    if (!f || f->role() != db::Field::Role::Data)
        return;
    // Starts from the query's current text, so each click works on the SQL the previous one left
    // behind.
    q->setSql(SqlOrdenado(q->sql(), f->fieldName(), true));
    q->open();
}

// ---------------------------------------------------------------------------
// Event handlers

void TF_DetailGrid5::FormCreate(QObject*) {
    // Gives OnCommit an empty handler, so a handler of one's own must be set after this has run or
    // it is lost.
    OnCommit = [](bool) {};
    QWidget* designed = focusWidget();
    // When no control has the focus, or the form itself has it, no first field is recorded and
    // FormShow leaves the focus alone.
    FirstTabField = designed && designed != this ? designed : nullptr;
}

void TF_DetailGrid5::onShow() {
    if (OnShow)
        OnShow(this);
}

// Runs at each showing and again from B_NovoClick, which brings the focus back to the first field
// for the next record.
void TF_DetailGrid5::FormShow(QObject*) {
    if (FirstTabField && FirstTabField->isEnabled() && FirstTabField->isVisible() &&
        FirstTabField->focusPolicy() != Qt::NoFocus)
        FirstTabField->setFocus(Qt::OtherFocusReason);
}

void TF_DetailGrid5::FormActivate(QObject*) {
    // The flag is lowered at the end, so the states are saved once per restricted opening. A
    // second pass on a later activation would save the disabled states as the real ones.
    if (!SaveObjectsNow)
        return;
    raise();
    SavedObjects.clear();
    TSavedObject first;
    // Emptied as well as saved, so the show handler stays off until RestauraObjetos returns it.
    first.OnShow = std::exchange(OnShow, nullptr);
    SavedObjects.push_back(std::move(first));
    SavedObjectsCount = 1;
    for (QObject* c : components()) {
        TSavedObject s;
        s.SavedObject = c;
        // B_Sair, like Sair1 below, is left out so that the window can still be closed.
        if (exactly<ui::FlatButton>(c) && c != B_Sair) {
            auto* b = static_cast<ui::FlatButton*>(c);
            s.SavedClass = QStringLiteral("TSpeedButton");
            s.Enabled = b->isEnabled();
            b->setEnabled(false);
        } else if (exactly<QAction>(c) && c != Sair1) {
            auto* a = static_cast<QAction*>(c);
            s.SavedClass = QStringLiteral("TMenuItem");
            s.Enabled = a->isEnabled();
            a->setEnabled(false);
            // These three follow their own permission instead of staying disabled: with NO_Update
            // set and NO_Insert clear, Adiciona1 is enabled and Modifica1 is not.
            if (a == Adiciona1)
                a->setEnabled(!SaveObjectsIns);
            else if (a == Modifica1)
                a->setEnabled(!SaveObjectsUpd);
            else if (a == Exclui1)
                a->setEnabled(!SaveObjectsDel);
        } else if (exactly<ui::DBGrid>(c)) {
            auto* g = static_cast<ui::DBGrid*>(c);
            s.SavedClass = QStringLiteral("TDBGrid");
            s.ReadOnly = g->isReadOnly();
            g->setReadOnly(true);
        } else {
            continue;
        }
        SavedObjects.push_back(std::move(s));
        ++SavedObjectsCount;
    }
    SaveObjectsNow = SaveObjectsIns = SaveObjectsUpd = SaveObjectsDel = false;
}

void TF_DetailGrid5::onClose(bool& allow) {
    // A handler that fails (a rejected value, a failed save) keeps the window open.
    allow = false;
    bool can = true;
    FormClose(can);
    allow = can;
}

void TF_DetailGrid5::FormClose(bool& CanClose) {
    // Without update permission there is nothing to ask or save: the window closes, and
    // AlteraRegistro then cancels the row it had put into edit.
    if (!MainTable || NO_Update)
        return;
    if (editing(MainTable)) {
        try {
            ExecutaOnExit();
        } catch (...) {
            // A text the field refuses must not keep the user in the window:
            // its message is shown once, then the user chooses between
            // dropping the changes and staying to correct them.
            ui::Application::instance().handleException(std::current_exception());
            if (!ConfirmaDescarte()) {
                CanClose = false;
                return;
            }
            // The changes are gone, so the question about saving them further down is skipped.
            Cancela();
            return;
        }
    }
    // updatesPending covers changes already posted to the cache, RegistroAlterado the row still
    // being edited. A query without cached updates closes with no question.
    if (MainTable->cachedUpdates() && (MainTable->updatesPending() || RegistroAlterado(MainTable))) {
        switch (ui::ask(siLang_F_DetailGrid5.string(QStringLiteral("IDS_1")),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
        case QMessageBox::Yes:
            // If the save fails, its error passes through onClose, where allow is still false, and
            // the window stays open.
            Grava();
            break;
        case QMessageBox::No:
            Cancela();
            break;
        // Cancel, or any answer other than yes and no, keeps the window and the changes.
        default:
            CanClose = false;
            break;
        }
    }
}

void TF_DetailGrid5::FormKeyPress(QKeyEvent* Key, bool& Handled) {
    if (ui::enterMovesOn(activeControl(), Key))
        Handled = true;
}

// An error in either of the first two steps stops here, so a new row is started only after the
// current one is saved. Calling OnShow prepares the window as at its first showing.
void TF_DetailGrid5::B_NovoClick(QObject* Sender) {
    ExecutaOnExit();
    Grava();
    Novo();
    if (OnShow)
        OnShow(Sender);
}

// The save comes before the close: Grava has then committed and cleared the cached changes, so
// FormClose normally finds nothing to ask about.
void TF_DetailGrid5::B_GravaClick(QObject*) {
    ExecutaOnExit();
    Grava();
    close();
}

void TF_DetailGrid5::B_SairClick(QObject*) { close(); }

// The menu goes through the button, so the shortcut obeys the button's enabled state and its
// errors take the same guarded path; Grava1Click and Sair1Click do likewise.
void TF_DetailGrid5::Novo1Click(QObject*) {
    if (B_Novo->isEnabled())
        B_Novo->click();
}

void TF_DetailGrid5::Grava1Click(QObject*) {
    if (B_Grava->isEnabled())
        B_Grava->click();
}

void TF_DetailGrid5::Sair1Click(QObject*) {
    if (B_Sair->isEnabled())
        B_Sair->click();
}
