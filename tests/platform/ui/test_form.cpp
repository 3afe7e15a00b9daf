// Form base: key preview with the Enter rule, popup menu shortcuts, close hook,
// component order.

#include "QtEnv.h"

#include "platform/ui/DataControls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ToolBar.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// Drives forms with simulated keys and close calls and checks focus, counters and visibility.
// EnterForm sends keys through previewKey, where the Enter rule may take them; MenuForm leads a
// shortcut to a menu item, from there to a tool button's click and on to a counter or close();
// CloseForm counts its hooks and can refuse to close. The key tests show the form as the active
// window first, because focus and shortcuts depend on it.
class EnterForm : public ui::Form {
public:
    EnterForm() {
        // Without this the form does not offer keys to previewKey, and the Enter rule never runs.
        setKeyPreview(true);
        auto* l = new QVBoxLayout(this);
        // Qt's default tab order follows the order in which the widgets are created, so these
        // calls fix the way Enter travels: Edit1, Edit2, Memo1, DBGrid1, Edit3 and back to Edit1.
        e1 = create<QLineEdit>("Edit1", this);
        e2 = create<QLineEdit>("Edit2", this);
        memo = create<QPlainTextEdit>("Memo1", this);
        grid = create<ui::DBGrid>("DBGrid1", this);
        e3 = create<QLineEdit>("Edit3", this);
        for (QWidget* w : std::initializer_list<QWidget*>{e1, e2, memo, grid, e3})
            l->addWidget(w);
        // No column is added to the grid by hand; its three columns come from these three fields.
        table.addField("A", db::FieldKind::String, 10);
        table.addField("B", db::FieldKind::String, 10);
        table.addField("C", db::FieldKind::String, 10);
        table.open();
        // More than one record, so that a move to another row can be told from a move to another
        // column.
        for (int i = 0; i < 2; ++i) {
            table.append();
            table.fieldByName("A").setAsString(QString("a%1").arg(i));
            table.post();
        }
        source.setDataSet(&table);
        grid->setDataSource(&source);
        grid->setReadOnly(true);
    }
    // The members source and table are destroyed right after this body, while the grid, a child
    // widget, lives until the base class destructor. Detaching it here keeps it from holding a
    // pointer to a source that is gone.
    ~EnterForm() override { grid->setDataSource(nullptr); }
    // Counts each key offered, taken or not. The flag is only ever raised, so a key the rule does
    // not want goes on to the focused control.
    void previewKey(QKeyEvent* e, bool& handled) override {
        ++previewed;
        if (ui::enterMovesOn(activeControl(), e))
            handled = true;
    }
    QLineEdit *e1, *e2, *e3;
    QPlainTextEdit* memo;
    ui::DBGrid* grid;
    db::MemTable table;
    db::DataSource source;
    int previewed = 0;
};

TEST(FormEnterRule, EditMovesOnMemoKeepsEnterGridSelectsNextColumnWrapping) {
    EnterForm f;
    ASSERT_TRUE(uitest::showActive(&f));

    // Edit: Enter moves to the next control, nothing typed, window stays open.
    f.e1->setFocus();
    QTest::keyClick(f.e1, Qt::Key_Return);
    EXPECT_TRUE(f.e2->hasFocus());
    EXPECT_TRUE(f.isVisible());
    // The result is still 0, so Enter did not accept the dialog behind the focus change.
    EXPECT_EQ(f.result(), 0);

    // Next stop after e2 is the memo; there Enter starts a new line.
    QTest::keyClick(f.e2, Qt::Key_Enter);
    // The key sent was Key_Enter, the one on the keypad; the other steps use Key_Return, and both
    // follow the rule.
    ASSERT_TRUE(f.memo->hasFocus());
    QTest::keyClicks(f.memo, "x");
    QTest::keyClick(f.memo, Qt::Key_Return);
    QTest::keyClicks(f.memo, "y");
    EXPECT_EQ(f.memo->toPlainText(), QString("x\ny"));
    EXPECT_TRUE(f.memo->hasFocus());

    // Grid: the selected column moves right and wraps to the first.
    f.grid->setFocus();
    ASSERT_EQ(f.grid->columnCount(), 3);
    f.grid->setSelectedIndex(0);
    const int row = f.table.recNo();
    // Records count from 1 and grid rows from 0, hence recNo 2 would be row 1.
    ASSERT_EQ(f.grid->currentIndex().row(), row - 1);
    QTest::keyClick(f.grid, Qt::Key_Return);
    EXPECT_EQ(f.grid->selectedIndex(), 1);
    EXPECT_TRUE(f.grid->hasFocus());
    QTest::keyClick(f.grid, Qt::Key_Return);
    EXPECT_EQ(f.grid->selectedIndex(), 2);
    QTest::keyClick(f.grid, Qt::Key_Return);
    EXPECT_EQ(f.grid->selectedIndex(), 0);
    EXPECT_EQ(f.table.recNo(), row);  // the row stays

    // The last edit wraps to the first control in tab order.
    f.e3->setFocus();
    QTest::keyClick(f.e3, Qt::Key_Return);
    EXPECT_TRUE(f.e1->hasFocus());
    EXPECT_TRUE(f.isVisible());
}

TEST(FormEnterRule, WithoutKeyPreviewEnterNeitherMovesNorClosesTheDialog) {
    EnterForm f;
    // Undoes what the constructor switched on; the rest of the form stays the same.
    f.setKeyPreview(false);
    ASSERT_TRUE(uitest::showActive(&f));
    f.e1->setFocus();
    QTest::keyClick(f.e1, Qt::Key_Return);
    // A plain QDialog closes on Escape, so this key checks that the form does not, even with the
    // preview off.
    QTest::keyClick(f.e1, Qt::Key_Escape);
    EXPECT_TRUE(f.e1->hasFocus());
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.previewed, 0);
}

TEST(FormEnterRule, OtherKeysPassUnchanged) {
    EnterForm f;
    ASSERT_TRUE(uitest::showActive(&f));
    f.e1->setFocus();
    QTest::keyClicks(f.e1, "ab");
    EXPECT_EQ(f.e1->text(), "ab");
    EXPECT_TRUE(f.e1->hasFocus());
    // One preview for each letter typed, and both letters still reached the edit.
    EXPECT_EQ(f.previewed, 2);
}

// ---------------------------------------------------------------------------
class MenuForm : public ui::Form {
public:
    // The buttons come before the menu because each menu item is given the button it clicks. The
    // items hold no action of their own: key, item, button, clicked signal, in that order, so the
    // button's state counts for the shortcut too.
    MenuForm() {
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        strip = new ui::ToolBarStrip(this);
        l->addWidget(strip);
        strip->addGap(5);
        novo = strip->addButton("B_Novo", "&Novo", ui::Picture::New, "Cria um novo registro");
        exclui = strip->addButton("B_Exclui", "&Exclui", ui::Picture::Delete);
        strip->addDivider();
        sair = strip->addButton("B_Sair", "&Sair", ui::Picture::Exit);
        edit = create<QLineEdit>("Edit1", this);
        l->addWidget(edit);
        menu = new ui::PopupMenu(this, "PopupMenu1");
        // Attaching to the form makes the items' shortcuts work in the whole window, not just over
        // one control.
        menu->attachTo(this);
        novo1 = menu->addItem("Novo1", "&Novo", ui::keys::ins(), novo);
        exclui1 = menu->addItem("Exclui1", "&Exclui", ui::keys::ctrlDel(), exclui);
        menu->addSeparator();
        sair1 = menu->addItem("Sair1", "&Sair", ui::keys::esc(), sair);
        QObject::connect(novo, &QAbstractButton::clicked, [this] { ++novoClicks; });
        QObject::connect(exclui, &QAbstractButton::clicked, [this] { ++excluiClicks; });
        QObject::connect(sair, &QAbstractButton::clicked, [this] { close(); });
    }
    ui::ToolBarStrip* strip;
    ui::FlatButton *novo, *exclui, *sair;
    QLineEdit* edit;
    ui::PopupMenu* menu;
    QAction *novo1, *exclui1, *sair1;
    int novoClicks = 0, excluiClicks = 0;
};

TEST(PopupMenuShortcuts, ItemsClickTheirButtonsFromAnywhereInTheWindow) {
    MenuForm f;
    ASSERT_TRUE(uitest::showActive(&f));
    f.edit->setFocus();
    QTest::keyClick(f.edit, Qt::Key_Insert);
    EXPECT_EQ(f.novoClicks, 1);
    QTest::keyClick(f.edit, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(f.excluiClicks, 1);
    EXPECT_EQ(f.edit->text(), QString());
}

TEST(PopupMenuShortcuts, TheMenuNamesEachKeyAsTheScreensDo) {
    MenuForm f;
    // This item runs a function instead of clicking a button; the shortcut text is made in the
    // same way for both kinds.
    QAction* altera = f.menu->addItem("Altera1", "&Altera", ui::keys::altEnter(), [] {});
    // The text after the tab is the shortcut the menu shows.
    const std::pair<QAction*, QString> casos[] = {
        {altera, "Alt+Enter"}, {f.novo1, "Ins"}, {f.exclui1, "Ctrl+Del"}, {f.sair1, "Esc"}};
    // Section 1 is what follows the tab: "&Novo\tIns" gives "Ins".
    for (const auto& [acao, tecla] : casos)
        EXPECT_EQ(acao->text().section(QLatin1Char('\t'), 1), tecla) << acao->objectName().toStdString();
    // A new caption (another language) keeps the key's name.
    altera->setText(QStringLiteral("&Modifica"));
    EXPECT_EQ(altera->text(), QStringLiteral("&Modifica\tAlt+Enter"));
}

TEST(PopupMenuShortcuts, DisabledOrHiddenItemAndDisabledButtonDoNothing) {
    struct Case {
        const char* what;
        bool itemEnabled, itemVisible, buttonEnabled;
        int clicks;
    };
    const Case cases[] = {
        {"all on", true, true, true, 1},
        {"item disabled", false, true, true, 0},
        {"item hidden", true, false, true, 0},
        {"button disabled", true, true, false, 0},
    };
    for (const Case& c : cases) {
        // A new form for each case, so counters and enabled states start afresh.
        MenuForm f;
        ASSERT_TRUE(uitest::showActive(&f));
        f.novo1->setEnabled(c.itemEnabled);
        f.novo1->setVisible(c.itemVisible);
        f.novo->setEnabled(c.buttonEnabled);
        f.edit->setFocus();
        QTest::keyClick(f.edit, Qt::Key_Insert);
        f.novo1->trigger();  // a direct trigger obeys the same rule
        // Two attempts per case, the key and the direct trigger: 1 * 2 = 2 clicks when all is on,
        // 0 * 2 = 0 otherwise.
        EXPECT_EQ(f.novoClicks, c.clicks * 2) << c.what;
    }
}

TEST(PopupMenuShortcuts, KeyOnAControlsMenuAndTheWindowsRunsTheNearestMenusItem) {
    MenuForm f;
    auto* grade = f.create<QLineEdit>("Grade", &f);
    f.layout()->addWidget(grade);
    auto* menuGrade = new ui::PopupMenu(&f, "PopupMenu2");
    // Ins and Ctrl+Del are now bound twice in one window. Qt treats two active shortcuts with the
    // same key as ambiguous and triggers neither, so the menus must settle which one applies.
    menuGrade->attachTo(grade);
    int novosGrade = 0, excluiGrade = 0;
    QAction* novoGrade = menuGrade->addItem("Novo2", "&Novo", ui::keys::ins(), [&] { ++novosGrade; });
    menuGrade->addItem("Exclui2", "&Exclui", ui::keys::ctrlDel(), [&] { ++excluiGrade; });
    ASSERT_TRUE(uitest::showActive(&f));

    grade->setFocus();
    QTest::keyClick(grade, Qt::Key_Insert);
    QTest::keyClick(grade, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(novosGrade, 1);
    EXPECT_EQ(excluiGrade, 1);
    // The window's counters stay at 0: the nearest menu takes the key alone, it does not run first
    // and pass it on.
    EXPECT_EQ(f.novoClicks, 0);
    EXPECT_EQ(f.excluiClicks, 0);

    // Outside the control the window's item runs.
    f.edit->setFocus();
    QTest::keyClick(f.edit, Qt::Key_Insert);
    EXPECT_EQ(f.novoClicks, 1);
    EXPECT_EQ(novosGrade, 1);

    // The control's item disabled: the window's item takes the key.
    novoGrade->setEnabled(false);
    grade->setFocus();
    QTest::keyClick(grade, Qt::Key_Insert);
    EXPECT_EQ(novosGrade, 1);
    // One click from the edit above and one from here, where the disabled item let the key
    // through.
    EXPECT_EQ(f.novoClicks, 2);
}

TEST(PopupMenuShortcuts, EscClicksTheExitButtonWhichCloses) {
    MenuForm f;
    ASSERT_TRUE(uitest::showActive(&f));
    f.edit->setFocus();
    QTest::keyClick(f.edit, Qt::Key_Escape);
    // Esc triggers Sair1, which clicks B_Sair, whose handler calls close().
    EXPECT_FALSE(f.isVisible());
}

TEST(PopupMenuShortcuts, ComponentsKeepCreationOrderAndNames) {
    MenuForm f;
    QStringList names;
    for (QObject* o : f.components())
        names << o->objectName();
    // Buttons, created controls, the menu and its items are listed as they were made. The strip,
    // gap, dividers and menu separator do not appear.
    EXPECT_EQ(names, (QStringList{"B_Novo", "B_Exclui", "B_Sair", "Edit1", "PopupMenu1", "Novo1", "Exclui1", "Sair1"}));
    EXPECT_EQ(f.component<ui::FlatButton>("B_Novo"), f.novo);
    EXPECT_EQ(f.novo->toolTip(), QString("Cria um novo registro"));
}

// ---------------------------------------------------------------------------
class CloseForm : public ui::Form {
public:
    bool allow = true;
    int closes = 0, shows = 0, activations = 0, creates = 0;
    void onCreate() override { ++creates; }
    void onShow() override { ++shows; }
    void onActivate() override { ++activations; }
    // The reference carries the answer back to the form: false keeps it open.
    void onClose(bool& a) override {
        ++closes;
        a = allow;
    }
};

TEST(FormHooks, CloseHookCanRefuseAndEveryPathAsksIt) {
    CloseForm f;
    f.setClientSize(398, 210);
    ASSERT_TRUE(uitest::showActive(&f));
    EXPECT_EQ(f.creates, 1);
    EXPECT_EQ(f.shows, 1);
    // The activation may arrive later through the event loop, so this waits for it instead of
    // checking once.
    QTRY_COMPARE(f.activations, 1);
    EXPECT_EQ(f.size(), QSize(398, 210));

    f.allow = false;
    EXPECT_FALSE(f.close());
    f.closeWith(QDialog::Accepted);
    f.reject();
    EXPECT_TRUE(f.isVisible());
    // close(), closeWith() and reject() asked the hook once each, and each was refused.
    EXPECT_EQ(f.closes, 3);

    f.allow = true;
    f.closeWith(QDialog::Accepted);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.modalResult(), QDialog::Accepted);

    ASSERT_TRUE(uitest::showActive(&f));
    EXPECT_EQ(f.creates, 1);  // created once
    EXPECT_EQ(f.shows, 2);
}

TEST(FormHooks, SingleBorderFixesTheClientSize) {
    ui::Form f;
    f.setBorder(ui::Form::Border::Single);
    f.setClientSize(602, 309);
    // Minimum equal to maximum leaves no room for resizing.
    EXPECT_EQ(f.minimumSize(), QSize(602, 309));
    EXPECT_EQ(f.maximumSize(), QSize(602, 309));
}

TEST(FormHooks, ClearingTheActiveControlMakesAnEditGiveUpTheFocus) {
    EnterForm f;
    ASSERT_TRUE(uitest::showActive(&f));
    f.e2->setFocus();
    EXPECT_EQ(f.activeControl(), f.e2);
    // Null clears the focus without giving it to another control, so the edit loses it and no
    // control is active.
    f.setActiveControl(nullptr);
    EXPECT_EQ(f.activeControl(), nullptr);
    EXPECT_FALSE(f.e2->hasFocus());
}

}  // namespace
