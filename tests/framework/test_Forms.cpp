// The simple window template (Esc through "&Sair", the Enter rule) and the
// OK/Cancel dialog template (focus given up before closing, Enter moves on).

#include "Fixture.h"

#include "framework/C_Filter5.h"
#include "framework/C_Form5.h"
#include "platform/ui/DataControls.h"

#include <QLineEdit>

namespace fwtest {
namespace {

// A window whose "&Sair" saves before closing, as the observation window does.
class TF_Observacao : public TF_Single_Form5 {
public:
    QLineEdit *Edit1, *Edit2;
    // Stands in for the saving: it counts how often the handler ran.
    int saves = 0;
    TF_Observacao() {
        // Creation order sets Qt's default focus chain, so Edit2 is where Enter leads from Edit1.
        Edit1 = create<QLineEdit>(QStringLiteral("Edit1"));
        Edit2 = create<QLineEdit>(QStringLiteral("Edit2"));
        clientLayout()->addWidget(Edit1);
        clientLayout()->addWidget(Edit2);
    }
    void B_SairClick(QObject* s) override {
        ++saves;
        // The template's handler is what closes the window. Without this call Esc would still be
        // counted, but the window would stay open.
        TF_Single_Form5::B_SairClick(s);
    }
};

// Needs no database, so it derives from the plain test class and not from DbTest.
class FormsTest : public ::testing::Test {
protected:
    // The application object has to exist before a test constructs its first widget.
    void SetUp() override { app(); }
    // Enter and Esc are tested through focus, which needs a window that is shown and active with
    // its pending events handled.
    static void activate(QWidget* w) {
        w->show();
        w->activateWindow();
        QApplication::setActiveWindow(w);
        QApplication::processEvents();
    }
};

TEST_F(FormsTest, SingleFormEscRunsSairAndEnterMovesOn) {
    TF_Observacao f;
    activate(&f);
    f.Edit1->setFocus();
    keyClick(f.Edit1, Qt::Key_Return);
    EXPECT_TRUE(f.Edit2->hasFocus());
    EXPECT_TRUE(f.Edit1->text().isEmpty());
    keyClick(f.Edit2, Qt::Key_Escape);
    // Exactly one run: Esc must reach the overridden handler, and closing the window must not
    // trigger it again.
    EXPECT_EQ(f.saves, 1);
    EXPECT_FALSE(f.isVisible());
}

TEST_F(FormsTest, SingleFormFrameAndToolbarRule) {
    TF_Observacao f;
    activate(&f);
    const Qt::WindowFlags flags = f.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    // Still sizeable.
    EXPECT_NE(f.minimumSize(), f.maximumSize());
    auto* strip = f.component<QWidget>(QStringLiteral("Panel_ToolBar"));
    auto* top = f.component<QWidget>(QStringLiteral("Panel_TopToolBar"));
    auto* bar = f.component<QWidget>(QStringLiteral("ToolBar1"));
    auto* rule = f.component<QWidget>(QStringLiteral("Bevel_Panel"));
    // The pointers are used from here on, so a missing component ends the test instead of crashing
    // it.
    ASSERT_TRUE(strip && top && bar && rule);
    EXPECT_EQ(strip->height(), 37);
    EXPECT_EQ(top->geometry(), QRect(0, 0, strip->width(), 5));
    EXPECT_EQ(bar->geometry(), QRect(0, 5, strip->width(), 30));
    EXPECT_EQ(rule->height(), 3);
    // QRect::bottom() is top + height - 1, so in a strip 37 high the rule covers y 34 to 36. The
    // toolbar covers 5 to 34, and the two share one pixel row.
    EXPECT_EQ(rule->geometry().bottom(), strip->height() - 1);  // along the strip's bottom
    EXPECT_EQ(rule->width(), strip->width());
    // Measured in the strip's coordinates, because the button sits deeper in the widget tree. It
    // starts flush with the toolbar and ends at 31.
    EXPECT_EQ(f.B_Sair->mapTo(strip, QPoint(0, 0)).y(), 5);
    EXPECT_EQ(f.B_Sair->height(), 26);
}

TEST_F(FormsTest, OkCancelDialogWritesTheFocusedFieldFirst) {
    db::MemTable t;
    t.addField(QStringLiteral("TEXTO"), db::FieldKind::String, 40);
    t.open();
    t.append();
    // The table and its source live outside the loop, so they outlive both dialogs, and the second
    // pass edits the record the first one left.
    db::DataSource ds(&t);
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        TFilter5 f;
        auto* e1 = f.create<ui::DBEdit>(QStringLiteral("DBEdit1"));
        auto* memo = f.create<ui::DBMemo>(QStringLiteral("DBMemo1"));
        auto* e2 = f.create<QLineEdit>(QStringLiteral("Edit2"));
        f.clientLayout()->addWidget(e1);
        f.clientLayout()->addWidget(memo);
        f.clientLayout()->addWidget(e2);
        e1->setDataSource(&ds);
        e1->setDataField(QStringLiteral("TEXTO"));
        int result = -1;
        whenModal([&](QWidget*) {
            QApplication::setActiveWindow(&f);
            memo->setFocus();
            keyClick(memo, Qt::Key_Return);   // this template moves on from a memo too
            EXPECT_TRUE(e2->hasFocus());
            // The edit keeps the focus with unwritten text until the button is clicked. The dialog
            // has to take the focus away before it closes, or the field would miss what was typed.
            e1->setFocus();
            e1->selectAll();
            keyClicks(e1, ok ? QStringLiteral("sim") : QStringLiteral("nao"));
            mouseClick(ok ? f.SpeedButton2 : f.SpeedButton1);
        });
        result = f.showModal();
        EXPECT_EQ(result, ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
        // Cancel writes as well: the second pass replaces "sim" with "nao". Dropping the change is
        // left to whoever opened the dialog.
        EXPECT_EQ(t.fieldByName(QStringLiteral("TEXTO")).asString(), ok ? QStringLiteral("sim") : QStringLiteral("nao"));
    }
}

}  // namespace
}  // namespace fwtest
