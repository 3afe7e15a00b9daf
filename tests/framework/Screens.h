/*
 * Supplies a list screen, a detail screen and an editable query with which tests exercise the
 * templates on real rows. The list screen carries its own statement and counts the template
 * actions that ran. The detail screen has no data until bind connects it to a query, normally the
 * one inside Itens, which must outlive the screen. Itens opens its query on construction, so the
 * fixture's database has to be attached and its item table created before that.
 */
#pragma once
// Small screens derived from the templates, as a bulletin screen would derive
// them, on the fixture's item table ZUVRA_PEC.FW_ITEM.

#include "framework/C_DetailGrid5.h"
#include "framework/C_EntryGrid5.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace fwtest {

// The own lines of the list screen's statement (wrapped, since it has a WHERE).
inline QStringList listaSql() {
    // MINIMO has no value here; whoever uses these lines must set it before opening the query, as
    // the list screen's constructor does.
    return {QStringLiteral("SELECT * FROM ("),
            QStringLiteral("SELECT ID, NOME, DATA, VALOR FROM ZUVRA_PEC.FW_ITEM WHERE VALOR >= :MINIMO"),
            QStringLiteral(")")};
}

class TF_TesteLista : public TF_EntryGrid5 {
public:
    ui::DBGrid* DBGrid1;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    // Completed clicks on the new and delete buttons, for tests to compare.
    int novo = 0, exclui = 0;
    QStringList listagens;

    // With the default minimum of 6 the fixture's rows worth 10, 20 and 15 are listed and GAMA,
    // worth 5, is left out.
    explicit TF_TesteLista(double minimo = 6) {
        setWindowTitle(QStringLiteral("Itens"));
        auto* filtro = create<QWidget>(QStringLiteral("Panel1"));
        auto* fl = new QHBoxLayout(filtro);
        Edit1 = create<QLineEdit>(QStringLiteral("Edit1"), filtro);
        Edit2 = create<QLineEdit>(QStringLiteral("Edit2"), filtro);
        fl->addWidget(Edit1);
        fl->addWidget(Edit2);
        clientLayout()->addWidget(filtro);
        DBGrid1 = create<ui::DBGrid>(QStringLiteral("DBGrid1"), this);
        // The stretch of 1 gives the grid the spare height, while the filter panel above keeps its
        // own.
        clientLayout()->addWidget(DBGrid1, 1);
        DBGrid1->setDataSource(&DS_MainTable);
        DBGrid1->setReadOnly(true);
        // The order of these calls gives the column numbers that clickTitle takes: 0 is ID, 1
        // NOME, 2 DATA and 3 VALOR.
        DBGrid1->addColumn(QStringLiteral("ID"), QStringLiteral("Código"), 60, Qt::AlignRight);
        DBGrid1->addColumn(QStringLiteral("NOME"), QStringLiteral("Nome"), 200);
        DBGrid1->addColumn(QStringLiteral("DATA"), QStringLiteral("Data"), 100);
        DBGrid1->addColumn(QStringLiteral("VALOR"), QStringLiteral("Valor"), 90, Qt::AlignRight);
        LigaCliqueTitulo(DBGrid1);
        MainTable.setSql(listaSql());
        // Follows setSql because the parameter belongs to the statement just set.
        MainTable.paramByName(QStringLiteral("MINIMO")).setAsFloat(minimo);
        setKeyPreview(true);
    }
    void B_NovoClick(QObject* s) override {
        // The template's handler runs first, so a click that ends in an exception is not counted.
        TF_EntryGrid5::B_NovoClick(s);
        ++novo;
    }
    void B_ExcluiClick(QObject* s) override {
        TF_EntryGrid5::B_ExcluiClick(s);
        ++exclui;
    }
    // Replaces the template's printing and does not call it: a test sees the titles that would
    // have been listed, and nothing is printed.
    void ImprimeListagem(ui::DBGrid*, const QString& titulo) override { listagens << titulo; }
};

// The detail screen: edits rows of a query the caller owns.
class TF_TesteDetalhe : public TF_DetailGrid5 {
public:
    ui::DBEdit* DBEdit1;   // ID
    ui::DBEdit* DBEdit2;   // NOME
    ui::DBEdit* DBEdit3;   // VALOR
    QPlainTextEdit* Memo1;   // free notes, not bound
    ui::DBGrid* DBGrid1;
    ui::FlatButton* SpeedButton4;
    // Stands between the controls and the caller's query, so that bind can give the same current
    // row to the edits and the grid.
    db::DataSource DS;
    // One entry per OnCommit call, in order: true when the commit was for a deletion.
    std::vector<bool> commits;
    int shows = 0;

    TF_TesteDetalhe() {
        setWindowTitle(QStringLiteral("Item"));
        auto* body = create<QWidget>(QStringLiteral("Panel1"));
        auto* l = new QVBoxLayout(body);
        DBEdit1 = create<ui::DBEdit>(QStringLiteral("DBEdit1"), body);
        DBEdit2 = create<ui::DBEdit>(QStringLiteral("DBEdit2"), body);
        // Typing "abc" is expected to give "ABC", so tests must compare with capitals.
        DBEdit2->setCharCase(ui::DBEdit::CharCase::Upper);
        DBEdit3 = create<ui::DBEdit>(QStringLiteral("DBEdit3"), body);
        Memo1 = create<QPlainTextEdit>(QStringLiteral("Memo1"), body);
        SpeedButton4 = create<ui::FlatButton>(QStringLiteral("SpeedButton4"), body);
        SpeedButton4->setPicture(ui::Picture::Add);
        DBGrid1 = create<ui::DBGrid>(QStringLiteral("DBGrid1"), body);
        // The casts give the list a single element type, without which the loop would not compile.
        // Its order is the order from top to bottom on the screen.
        for (QWidget* w : {static_cast<QWidget*>(DBEdit1), static_cast<QWidget*>(DBEdit2),
                           static_cast<QWidget*>(DBEdit3), static_cast<QWidget*>(Memo1),
                           static_cast<QWidget*>(SpeedButton4), static_cast<QWidget*>(DBGrid1)})
            l->addWidget(w);
        clientLayout()->addWidget(body, 1);
        PopupMenu2->attachTo(DBGrid1);
        DBEdit2->setFocus();   // the designed active control
    }
    // Keeps the address of the query and does not open it; the query must stay alive while the
    // screen uses it. The grid gets no columns of its own here, unlike the one in the list screen.
    void bind(db::Query& q) {
        DS.setDataSet(&q);
        DBEdit1->setDataSource(&DS);
        DBEdit1->setDataField(QStringLiteral("ID"));
        DBEdit2->setDataSource(&DS);
        DBEdit2->setDataField(QStringLiteral("NOME"));
        DBEdit3->setDataSource(&DS);
        DBEdit3->setDataField(QStringLiteral("VALOR"));
        DBGrid1->setDataSource(&DS);
    }
    void FormCreate(QObject* s) override {
        // The template's FormCreate goes first, so that the handler assigned next is the one left
        // in place.
        TF_DetailGrid5::FormCreate(s);
        OnCommit = [this](bool deleting) { commits.push_back(deleting); };
    }
    void FormShow(QObject* s) override {
        TF_DetailGrid5::FormShow(s);
        ++shows;
    }
};

// The owner's query of the detail screen, with its update statements.
struct Itens {
    db::Query q{QStringLiteral("Q_Itens")};
    db::UpdateSQL upd;
    // Another statement may be passed, but the update statements below still need the fields ID,
    // NOME, DATA and VALOR.
    explicit Itens(const QStringList& sql = {QStringLiteral("SELECT * FROM ("),
                                             QStringLiteral("SELECT ID, NOME, DATA, VALOR FROM ZUVRA_PEC.FW_ITEM"),
                                             QStringLiteral("ORDER BY ID)")}) {
        q.setDatabaseName(QStringLiteral("Data_Base"));
        q.setSql(sql);
        // Edits stay in the query until they are applied, and then go to the table through the
        // statements of upd.
        q.setCachedUpdates(true);
        upd.insertSQL = {QStringLiteral("INSERT INTO ZUVRA_PEC.FW_ITEM (ID, NOME, DATA, VALOR)"),
                         QStringLiteral("VALUES (:ID, :NOME, :DATA, :VALOR)")};
        // OLD_ID is the value before the edit, so the key itself can change: turning ID 2 into 9
        // sets ID = 9 on the row where ID is 2.
        upd.modifySQL = {QStringLiteral("UPDATE ZUVRA_PEC.FW_ITEM SET ID = :ID, NOME = :NOME, DATA = :DATA,"),
                         QStringLiteral(" VALOR = :VALOR WHERE ID = :OLD_ID")};
        upd.deleteSQL = {QStringLiteral("DELETE FROM ZUVRA_PEC.FW_ITEM WHERE ID = :OLD_ID")};
        q.setUpdateObject(&upd);
        // Comes last, once the connection name, the statement and the update object are in place.
        q.open();
    }
};

}  // namespace fwtest
