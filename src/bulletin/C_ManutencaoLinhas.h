#pragma once
// TCF_ManutencaoLinhas: what the two line maintenance windows of a bulletin
// share. Below the template's toolbar a 26-pixel strip with the picture
// buttons B_Inserir ("Novo") and B_Deletar ("Excluir") at its right end, and
// the editable grid DBGrid1 on the window's lines query (cached updates
// through its update object).
//
// Every posted or deleted line is written at once. Entering the grid puts the
// current line into edit (on an empty grid a new line starts). Closing writes
// the line in edit; a new line in which nothing was typed is dropped. A write
// that fails is shown by the error dialog and the line stays in the grid,
// still to be written. When closing cannot write (a check, a refused write),
// the user chooses between dropping the unwritten changes and staying.
//
// A descendant declares the fields, columns and statements, and provides the
// defaults of a new line and the checks before a post.

#include "framework/C_Form5.h"
#include "platform/ui/DataControls.h"

#include <QLabel>

class TCF_ManutencaoLinhas : public TF_Single_Form5 {
    Q_OBJECT
public:
    // boletim: the list screen's bulletin rows; its current row is the bulletin
    // whose lines are maintained.
    explicit TCF_ManutencaoLinhas(db::Dataset* boletim, QWidget* parent = nullptr);
    ~TCF_ManutencaoLinhas() override;

    QWidget* Panel1 = nullptr;           // the strip below the toolbar
    ui::FlatButton* B_Inserir = nullptr;
    ui::FlatButton* B_Deletar = nullptr;
    ui::DBGrid* DBGrid1 = nullptr;

    // ---- handlers
    virtual void FormShow(QObject* Sender);
    virtual void FormClose(bool& CanClose);
    virtual void DBGrid1Enter(QObject* Sender);
    virtual void B_InserirClick(QObject* Sender);
    virtual void B_DeletarClick(QObject* Sender);
    virtual void LinhasAfterOpen(db::Dataset* DataSet);
    virtual void LinhasAfterInsert(db::Dataset* DataSet) = 0;
    virtual void LinhasBeforePost(db::Dataset* DataSet) = 0;
    // After a post or a deletion: the pending changes go to the database and
    // the record of pending changes is cleared.
    virtual void LinhasAfterPost(db::Dataset* DataSet);
    virtual void LinhasAfterDelete(db::Dataset* DataSet);

    // The user's permissions, read when the window shows: without update the
    // lines are only shown; without insert there is no new line, without
    // delete no deletion.
    bool NO_Insert = false, NO_Update = false, NO_Delete = false;

    // The current bulletin's key.
    double IdBoletim() const;
    // The lines query (Q_RelBoletimAbate, Q_RelDemonstICMS).
    db::Query& linhas() { return linhas_; }

protected:
    // Shows the first missing value's message (error icon, OK) and abandons
    // the post silently.
    [[noreturn]] static void Recusa(const QString& mensagem);
    // Insert of the columns, modify setting the same columns where the key
    // equals its old value, delete where the key equals its old value.
    static void MontaComandos(db::UpdateSQL& upd, const QString& tabela, const QStringList& colunas,
                              const QString& chave);
    // Sends every pending change and clears the record of them.
    void Grava();
    // The fields the user types into a line: a new line in which all of them
    // are still null holds nothing of the user's.
    virtual QStringList CamposDigitados() const = 0;
    // Number fields shown with "##0.00".
    virtual QStringList CamposValor() const = 0;

    void onShow() override { FormShow(this); }
    void onClose(bool& allow) override { FormClose(allow); }

    db::Dataset* boletim_;
    db::Query linhas_;
    db::UpdateSQL updLinhas_;
    db::DataSource dsLinhas_;
    class QHBoxLayout* strip_ = nullptr;  // the strip's row: a label may go first

private:
    bool LinhaNovaVazia() const;
};
