// Data-aware controls on an in-memory table: the grid follows the dataset
// and edits it, title clicks, lookup drop-downs, edits writing back.

#include "QtEnv.h"

#include "platform/ui/Application.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Form.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace {

// Runs the data-aware controls against a small in-memory table and checks both directions: dataset
// moves and field changes appear in the controls, and clicks, typing and picks change the dataset.
// SetUp fills three rows and a two-row lookup list, then puts one data source in front of the
// table; each test creates its controls on the form and connects them to it. Controls owned by the
// form are destroyed before the data source and tables, which are declared earlier. Message boxes
// go to a scripted service that records the calls, so no test waits for a user.
struct Fixture : ::testing::Test {
    db::MemTable locs{"Query1"};
    db::MemTable table{"Q_Rel"};
    db::DataSource ds;
    ui::Form form;
    ui::ScriptedDialogs scripted;

    void SetUp() override {
        ui::setDialogService(&scripted);
        locs.addField("LOCALIDADE", db::FieldKind::String, 2);
        locs.open();
        for (const char* l : {"DE", "FE"}) {
            locs.append();
            locs.fieldByName("LOCALIDADE").setAsString(l);
            locs.post();
        }
        // Appending left the list on its second row; the lookup test later relies on it being on
        // the first.
        locs.first();
        table.addField("ID", db::FieldKind::Float);
        table.addField("NOME", db::FieldKind::String, 20);
        table.addField("VALOR", db::FieldKind::Float).displayFormat = "##0.00";
        table.addField("LOCALIDADE_UF", db::FieldKind::String, 2).visible = false;
        // A lookup column holds no value of its own: the row's LOCALIDADE_UF is searched for in
        // the LOCALIDADE field of locs. The key field is hidden above, as users see the looked-up
        // one.
        table.addLookupField("LOCALIDADE", 2, &locs, "LOCALIDADE_UF", "LOCALIDADE", "LOCALIDADE");
        table.open();
        const char* names[] = {"ana", "bia", "caio"};
        for (int i = 0; i < 3; ++i) {
            table.append();
            table.fieldByName("ID").setAsFloat(i + 1);
            table.fieldByName("NOME").setAsString(names[i]);
            // Gives 10.5, 11.5 and 12.5, which the display format turns into "10,50", "11,50" and
            // "12,50".
            table.fieldByName("VALOR").setAsFloat(10 + i + 0.5);
            table.fieldByName("LOCALIDADE_UF").setAsString("DE");
            table.post();
        }
        // Tests start on row 1, "ana", and not on the row appended last.
        table.first();
        ds.setDataSet(&table);
        // makeGrid and the tests add their controls through form.layout(), so the layout has to
        // exist before them.
        new QVBoxLayout(&form);
        form.resize(500, 300);
    }
    // The service is a member of the fixture, so the global pointer to it is cleared before it is
    // destroyed.
    void TearDown() override { ui::setDialogService(nullptr); }

    // Columns are set up before the data source is attached; the tests refer to them by position:
    // 0 NOME, 1 VALOR, 2 LOCALIDADE. The form owns the grid.
    ui::DBGrid* makeGrid() {
        auto* g = form.create<ui::DBGrid>("DBGrid1", &form);
        form.layout()->addWidget(g);
        g->addColumn("NOME", "Nome", 100);
        g->addColumn("VALOR", "Valor", 80, Qt::AlignRight);
        g->addColumn("LOCALIDADE", "Localidade", 67);
        g->setDataSource(&ds);
        return g;
    }
    // Reads the display text from the model, so the result does not depend on what has been
    // painted.
    static QString cell(ui::DBGrid* g, int r, int c) { return g->model()->index(r, c).data().toString(); }
};

using DBGridTest = Fixture;

TEST_F(DBGridTest, ShowsRowsWithFormatsAndFollowsTheDatasetBothWays) {
    ui::DBGrid* g = makeGrid();
    ASSERT_TRUE(uitest::showActive(&form));
    ASSERT_EQ(g->model()->rowCount(), 3);
    EXPECT_EQ(cell(g, 1, 0), "bia");
    EXPECT_EQ(cell(g, 1, 1), "11,50");
    EXPECT_EQ(cell(g, 2, 2), "DE");
    EXPECT_EQ(g->model()->headerData(1, Qt::Horizontal).toString(), "Valor");
    EXPECT_EQ(g->columnWidth(2), 67);

    table.last();
    EXPECT_EQ(g->currentIndex().row(), 2);
    table.first();
    EXPECT_EQ(g->currentIndex().row(), 0);

    // A click on a row moves the dataset.
    const QRect r = g->visualRect(g->model()->index(1, 0));
    // Clicks go to the viewport, because visualRect gives its coordinates relative to it and not
    // to the grid.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(table.recNo(), 2);
    EXPECT_EQ(table.fieldByName("NOME").asString(), "bia");
}

TEST_F(DBGridTest, EditingACellEditsTheRowAndLeavingTheRowPostsIt) {
    ui::DBGrid* g = makeGrid();
    ASSERT_TRUE(uitest::showActive(&form));
    g->setFocus();
    g->setCurrentIndex(g->model()->index(0, 0));
    QTest::keyClick(g, Qt::Key_F2);
    // The cell editor is created by the view, so it is reached through the keyboard focus.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "ZECA");
    // Typing puts the row into edit at once, and a refresh of the row keeps
    // what was typed.
    EXPECT_EQ(table.state(), db::DataState::Edit);
    EXPECT_EQ(editor->text(), "ZECA");
    QTest::keyClick(editor, Qt::Key_Return);  // the view commits from the event loop
    QTRY_COMPARE(table.fieldByName("NOME").asString(), QStringLiteral("ZECA"));
    EXPECT_EQ(table.state(), db::DataState::Edit);
    EXPECT_EQ(cell(g, 0, 0), "ZECA");

    // Leaving the row is what posts it: Return above just moved the text into the field and left
    // the table in Edit.
    QTest::keyClick(g, Qt::Key_Down);
    EXPECT_EQ(table.state(), db::DataState::Browse);
    EXPECT_EQ(table.recNo(), 2);
    // Coming back to the row shows that the value was stored and was not merely left in the edit
    // buffer.
    table.first();
    EXPECT_EQ(table.fieldByName("NOME").asString(), "ZECA");
    EXPECT_EQ(cell(g, 0, 0), "ZECA");
}

TEST_F(DBGridTest, BadNumberInACellShowsTheErrorAndKeepsTheValue) {
    ui::DBGrid* g = makeGrid();
    ASSERT_TRUE(uitest::showActive(&form));
    g->setFocus();
    const QModelIndex idx = g->model()->index(0, 1);
    // A rejected text is reported twice over: setData returns false and one dialog is recorded.
    // The field keeps 10.5.
    EXPECT_FALSE(g->model()->setData(idx, "abc"));
    ASSERT_EQ(scripted.calls.size(), 1u);
    EXPECT_DOUBLE_EQ(table.fieldByName("VALOR").asFloat(), 10.5);
    // Input uses the decimal comma, as the display does.
    EXPECT_TRUE(g->model()->setData(idx, "7,25"));
    EXPECT_DOUBLE_EQ(table.fieldByName("VALOR").asFloat(), 7.25);
    EXPECT_EQ(cell(g, 0, 1), "7,25");
}

TEST_F(DBGridTest, TitleClickSignalsTheColumnWithoutMovingTheRow) {
    ui::DBGrid* g = makeGrid();
    ASSERT_TRUE(uitest::showActive(&form));
    // Starting on row 2 makes an unwanted move to the first row visible.
    table.setRecNo(2);
    QSignalSpy spy(g, &ui::DBGrid::titleClicked);
    QHeaderView* h = g->horizontalHeader();
    // The point is 10 pixels into the section, clear of the border that would start a resize
    // instead of a click.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(1) + 10, h->height() / 2));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 1);
    EXPECT_EQ(g->column(1).fieldName, "VALOR");
    EXPECT_EQ(table.recNo(), 2);
}

TEST_F(DBGridTest, LookupColumnDropsDownTheListAndStoresTheKey) {
    ui::DBGrid* g = makeGrid();
    ASSERT_TRUE(uitest::showActive(&form));
    g->setFocus();
    table.setRecNo(3);
    const QModelIndex idx = g->model()->index(2, 2);
    g->setCurrentIndex(idx);
    g->edit(idx);
    // The editor may be registered as the cell's widget or simply hold the focus, so both ways are
    // tried.
    auto* combo = qobject_cast<QComboBox*>(g->indexWidget(idx) ? g->indexWidget(idx) : QApplication::focusWidget());
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(1), "FE");
    EXPECT_EQ(combo->currentText(), "DE");
    combo->setCurrentIndex(1);
    // Qt sends activated for a user's choice and not for setCurrentIndex, so the pick is completed
    // by hand.
    emit combo->activated(1);
    // The choice is written to the key field; the lookup column then reads "FE" through it.
    EXPECT_EQ(table.fieldByName("LOCALIDADE_UF").asString(), "FE");
    EXPECT_EQ(table.fieldByName("LOCALIDADE").asString(), "FE");
    EXPECT_EQ(locs.recNo(), 1);  // the list was read without moving it
}

TEST_F(DBGridTest, ReadOnlyGridOpensNoEditor) {
    ui::DBGrid* g = makeGrid();
    g->setReadOnly(true);
    ASSERT_TRUE(uitest::showActive(&form));
    g->setFocus();
    g->setCurrentIndex(g->model()->index(0, 0));
    QTest::keyClick(g, Qt::Key_F2);
    // Typing is the second way to open an editor, so F2 alone would not prove the grid read-only.
    QTest::keyClicks(g, "x");
    EXPECT_EQ(QApplication::focusWidget(), g);
    EXPECT_EQ(table.state(), db::DataState::Browse);
    EXPECT_FALSE(g->model()->flags(g->model()->index(0, 0)) & Qt::ItemIsEditable);
}

// ---------------------------------------------------------------------------
using DBEditTest = Fixture;

TEST_F(DBEditTest, UpperCaseInputWrittenOnFocusLossThenExitHandler) {
    auto* e = form.create<ui::DBEdit>("DBEdit2", &form);
    auto* other = form.create<QLineEdit>("Other", &form);
    form.layout()->addWidget(e);
    form.layout()->addWidget(other);
    e->setDataSource(&ds);
    e->setDataField("NOME");
    e->setCharCase(ui::DBEdit::CharCase::Upper);
    QString seenAtExit;
    // Reads the field from inside the handler to prove the order: the text is written first and
    // the handler runs afterwards.
    e->onExit = [&](QObject* sender) {
        EXPECT_EQ(sender, e);
        seenAtExit = table.fieldByName("NOME").asString();
    };
    ASSERT_TRUE(uitest::showActive(&form));
    EXPECT_EQ(e->text(), "ana");
    // The limit comes from the size of the NOME field, not from a setting on the control.
    EXPECT_EQ(e->maxLength(), 20);
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, "ze maria");
    EXPECT_EQ(e->text(), "ZE MARIA");
    EXPECT_EQ(table.state(), db::DataState::Edit);
    EXPECT_EQ(table.fieldByName("NOME").asString(), "ana");  // not yet written

    // Losing the focus is what writes the text; until then the table is in Edit but the field
    // still holds "ana".
    other->setFocus();
    EXPECT_EQ(table.fieldByName("NOME").asString(), "ZE MARIA");
    EXPECT_EQ(seenAtExit, "ZE MARIA");

    // Moving the dataset shows the other row.
    table.post();
    table.next();
    EXPECT_EQ(e->text(), "bia");
}

TEST_F(DBEditTest, PendingTextIsWrittenBeforeAPost) {
    auto* e = form.create<ui::DBEdit>("DBEdit1", &form);
    form.layout()->addWidget(e);
    e->setDataSource(&ds);
    e->setDataField("VALOR");
    ASSERT_TRUE(uitest::showActive(&form));
    EXPECT_EQ(e->text(), "10,50");
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, "3,75");
    // No focus change has written the text, so the post itself has to collect it from the control
    // first; otherwise 10.5 would be stored.
    table.post();  // the edit still has the focus
    EXPECT_EQ(table.state(), db::DataState::Browse);
    EXPECT_DOUBLE_EQ(table.fieldByName("VALOR").asFloat(), 3.75);
    EXPECT_EQ(e->text(), "3,75");
}

TEST_F(DBEditTest, BadTextKeepsTheFocusShowsTheErrorAndSkipsTheExitHandler) {
    auto* e = form.create<ui::DBEdit>("DBEdit1", &form);
    auto* other = form.create<QLineEdit>("Other", &form);
    form.layout()->addWidget(e);
    form.layout()->addWidget(other);
    e->setDataSource(&ds);
    e->setDataField("VALOR");
    int exits = 0;
    e->onExit = [&](QObject*) { ++exits; };
    ASSERT_TRUE(uitest::showActive(&form));
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, "abc");
    // The text "abc" cannot be converted, so the move is undone: the focus stays, the field keeps
    // 10.5 and onExit is not called.
    other->setFocus();
    EXPECT_TRUE(e->hasFocus());  // kept at once
    // The dialog comes later from the event loop, so the test polls for it instead of checking at
    // once.
    QTRY_COMPARE(scripted.calls.size(), size_t(1));
    EXPECT_EQ(exits, 0);
    EXPECT_DOUBLE_EQ(table.fieldByName("VALOR").asFloat(), 10.5);
    QTRY_VERIFY(e->hasFocus());
}

TEST_F(DBEditTest, DetachedExitHandlerDoesNotRunWhenTheFormTakesTheFocus) {
    // What the detail template does before saving.
    auto* e = form.create<ui::DBEdit>("DBEdit3", &form);
    form.layout()->addWidget(e);
    e->setDataSource(&ds);
    e->setDataField("NOME");
    int exits = 0;
    e->onExit = [&](QObject*) { ++exits; };
    ASSERT_TRUE(uitest::showActive(&form));
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, "novo");
    ASSERT_EQ(form.activeControl(), e);
    // Takes the handler out and leaves onExit empty, so the focus change below still writes the
    // text but calls nothing. The handler is then run by hand and put back.
    auto handler = std::exchange(e->onExit, nullptr);
    form.setActiveControl(nullptr);
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(table.fieldByName("NOME").asString(), "novo");
    handler(e);
    e->onExit = handler;
    EXPECT_EQ(exits, 1);
}

// A list screen sets controls from the current row in afterScroll: grids,
// lookup lists and control grids read the other rows in place, so re-reading
// and repainting them never scrolls the dataset.
TEST_F(DBGridTest, ReadingRowsForDisplayFiresNoAfterScroll) {
    table.setRecNo(2);
    int scrolls = 0;
    table.afterScroll = [&](db::Dataset&) { ++scrolls; };
    ui::DBGrid* g = makeGrid();
    // A second data source on the same table, so the lookup list reads the very rows the other
    // controls show.
    db::DataSource list(&table);
    auto* lk = form.create<ui::DBLookupComboBox>("DBLookupComboBox1", &form);
    lk->setListSource(&list);
    lk->setKeyField("ID");
    lk->setListField("NOME");
    auto* cg = form.create<ui::DBCtrlGrid>("DBCtrlGrid1", &form);
    form.layout()->addWidget(cg);
    // Its parent is the control grid's panel, not the form, so it belongs to the panel that
    // follows the current row.
    auto* edit = new ui::DBEdit(cg->panel());
    edit->setDataSource(&ds);
    edit->setDataField("NOME");
    cg->setDataSource(&ds);
    ASSERT_TRUE(uitest::showActive(&form));
    g->viewport()->repaint();
    cg->repaint();
    table.disableControls();
    table.enableControls();  // every control re-reads the whole dataset
    g->viewport()->repaint();
    cg->repaint();
    // Checked after a full re-read and repaint: reading rows 1 and 3 for display must not have
    // moved the dataset from row 2.
    EXPECT_EQ(scrolls, 0);
    EXPECT_EQ(table.recNo(), 2);
    EXPECT_EQ(g->currentIndex().row(), 1);

    const QStringList want[] = {{"ana", "10,50", "DE"}, {"bia", "11,50", "DE"}, {"caio", "12,50", "DE"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(cell(g, r, c), want[r][c]) << r << "," << c;
    ASSERT_EQ(lk->count(), 3);
    EXPECT_EQ(lk->itemText(2), "caio");
    // An item's text is the list field and its data the key field, here ID 3 for "caio".
    EXPECT_EQ(lk->itemData(2).toDouble(), 3.0);
    EXPECT_EQ(lk->currentText(), "bia");

    // While editing, the current row shows what was typed and the others
    // their stored values; a key change shows through the lookup column.
    table.edit();
    table.fieldByName("NOME").setAsString("BIBI");
    table.fieldByName("LOCALIDADE_UF").setAsString("FE");
    g->viewport()->repaint();
    cg->repaint();
    EXPECT_EQ(cell(g, 1, 0), "BIBI");
    EXPECT_EQ(cell(g, 1, 2), "FE");
    EXPECT_EQ(cell(g, 0, 0), "ana");
    EXPECT_EQ(cell(g, 2, 2), "DE");
    EXPECT_EQ(scrolls, 0);
    // Cancelling drops both unposted changes, and the cell goes back to the stored "bia".
    table.cancel();
    EXPECT_EQ(cell(g, 1, 0), "bia");
    // The local list source ends with this test while the form, and the combo on it, live on, so
    // the combo is detached first.
    lk->setListSource(nullptr);
    cg->setDataSource(nullptr);
}

// ---------------------------------------------------------------------------
using OtherControls = Fixture;

TEST_F(OtherControls, LabelComboAndCheckBoxFollowAndWriteTheField) {
    auto* text = form.create<ui::DBText>("DBText1", &form);
    text->setDataSource(&ds);
    text->setDataField("VALOR");
    auto* combo = form.create<ui::DBComboBox>("DBComboBox1", &form);
    combo->setStyle(ui::DBComboBox::Style::DropDownList);
    combo->setItems({"DE", "FE"});
    combo->setDataSource(&ds);
    combo->setDataField("LOCALIDADE_UF");
    int changes = 0;
    combo->onChange = [&](QObject*) { ++changes; };
    EXPECT_EQ(text->text(), "10,50");
    EXPECT_EQ(combo->currentText(), "DE");
    // Stands for a user's pick of item 1. It writes the field, which also puts the table into
    // Edit, and calls onChange once.
    emit combo->activated(1);
    EXPECT_EQ(table.fieldByName("LOCALIDADE_UF").asString(), "FE");
    EXPECT_EQ(changes, 1);
    // The label follows the field as soon as it is set, without a post.
    table.fieldByName("VALOR").setAsFloat(2);
    EXPECT_EQ(text->text(), "2,00");
    // One cancel undoes both fields, and both controls must return to the stored values.
    table.cancel();
    EXPECT_EQ(combo->currentText(), "DE");
    EXPECT_EQ(text->text(), "10,50");
}

TEST_F(OtherControls, UnboundLookupComboMovesItsListDataset) {
    auto* lk = form.create<ui::DBLookupComboBox>("DBLookupComboBox1", &form);
    db::DataSource list(&table);
    lk->setListSource(&list);
    lk->setKeyField("ID");
    lk->setListField("NOME");
    ASSERT_EQ(lk->count(), 3);
    EXPECT_EQ(lk->currentText(), "ana");
    // Without a data field to write to, a pick moves the list's dataset: item 2 is record 3, whose
    // ID is 3.
    emit lk->activated(2);
    EXPECT_EQ(table.recNo(), 3);
    EXPECT_EQ(lk->keyValue().toDouble(), 3.0);
    // The link works the other way too: moving the dataset changes the selected item.
    table.first();
    EXPECT_EQ(lk->currentText(), "ana");
    lk->setListSource(nullptr);
}

TEST_F(OtherControls, CtrlGridPutsThePanelOnTheCurrentRowAndClicksMoveIt) {
    auto* cg = form.create<ui::DBCtrlGrid>("DBCtrlGrid1", &form);
    // Eight rows of 29 pixels plus a one-pixel frame at top and bottom; the row height follows
    // from this geometry, so the 29 below depends on it.
    cg->setGeometry(0, 0, 400, 8 * 29 + 2);
    auto* edit = new ui::DBEdit(cg->panel());
    edit->setGeometry(100, 4, 120, 21);
    edit->setDataSource(&ds);
    edit->setDataField("NOME");
    cg->setDataSource(&ds);
    ASSERT_TRUE(uitest::showActive(&form));
    EXPECT_EQ(cg->panel()->y(), 1);
    // y = 1 + 58 + 10 = 69 lies in the third row, and x = 10 is left of the edit, which starts at
    // 100.
    QTest::mouseClick(cg, Qt::LeftButton, {}, QPoint(10, 1 + 2 * 29 + 10));
    EXPECT_EQ(table.recNo(), 3);
    EXPECT_EQ(cg->panel()->y(), 1 + 2 * 29);
    EXPECT_EQ(edit->text(), "caio");
    table.append();
    // The new row is the fourth, so the panel moves to y = 1 + 87 = 88 even before the row is
    // posted.
    EXPECT_EQ(cg->panel()->y(), 1 + 3 * 29);
    table.cancel();
    cg->setDataSource(nullptr);
}

TEST_F(OtherControls, NavigatorInsertsAndDeletesWithoutAsking) {
    auto* nav = form.create<ui::DBNavigator>("DBNavigator1", &form);
    nav->setDataSource(&ds);
    nav->setVisibleButtons(ui::DBNavigator::Insert | ui::DBNavigator::Delete);
    nav->confirmDelete = false;
    nav->click(ui::DBNavigator::Insert);
    EXPECT_EQ(table.state(), db::DataState::Insert);
    EXPECT_EQ(table.recordCount(), 4);
    // The row is still in Insert and has not been posted, so the count just goes from 4 back to 3.
    nav->click(ui::DBNavigator::Delete);  // a new row is dropped
    EXPECT_EQ(table.recordCount(), 3);
    // Deletes a stored row this time, and with confirmDelete off no dialog may be recorded for it
    // either.
    table.setRecNo(2);
    nav->click(ui::DBNavigator::Delete);
    EXPECT_EQ(table.recordCount(), 2);
    EXPECT_TRUE(scripted.calls.empty());
    nav->confirmDelete = true;
    // Queues the answer before the click; Cancel must leave both rows in place, with exactly one
    // question asked.
    scripted.answers = {QMessageBox::Cancel};
    nav->click(ui::DBNavigator::Delete);
    EXPECT_EQ(table.recordCount(), 2);
    EXPECT_EQ(scripted.calls.size(), 1u);
    nav->setDataSource(nullptr);
}

}  // namespace
