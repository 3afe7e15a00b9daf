// TNumEdit: key rules with the Brazilian separators, sign, decimals, display
// with and without focus, reading mixed text, and the range check on exit.

#include "Fixture.h"
#include "framework/NumEdit.h"

#include "platform/ui/DataControls.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QVBoxLayout>

namespace fwtest {
namespace {

// Pairs the number field with a plain line edit so a test can move the focus off the field without
// leaving the window. Both children and the layout belong to `w`, which is a value member, so they
// go when the Window does. Tests that loop over cases build a new Window per case, so no text,
// caret or handler carries over.
struct Window {
    QWidget w;
    TNumEdit* num;
    QLineEdit* other;
    Window() {
        auto* l = new QVBoxLayout(&w);
        num = new TNumEdit(&w);
        num->setObjectName(QStringLiteral("NumEdit1"));
        num->setFixedWidth(160);
        other = new QLineEdit(&w);
        l->addWidget(num);
        l->addWidget(other);
        w.show();
        w.activateWindow();
        // Key events and focus need an active window, and activateWindow() is just a request to
        // the window system. Activating it by hand before setFocus() lets the field really gain
        // the focus, and processEvents() delivers what is still pending before the test body
        // starts.
        QApplication::setActiveWindow(&w);
        num->setFocus();
        QApplication::processEvents();
    }
    // Puts text and caret as the user would leave them.
    void set(const QString& text, int caret) {
        // The caret has to be placed last, because setText() moves it to the end of the new text.
        num->setText(text);
        num->deselect();
        num->setCursorPosition(caret);
    }
};

class NumEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        // Put back before each test because the settings live outside the fixture. The expected
        // texts below depend on the comma and the dot.
        fmt::setCurrentSettings(fmt::FormatSettings{});  // Brazilian: ',' decimal, '.' thousands
    }
};

// The typed keys go through the real key handling, then the text and the number of beeps are
// compared. A refused key beeps once, so ".," with 0 decimals gives 2. The minus on "0" is a third
// outcome: the text stays as it is and there is no beep.
TEST_F(NumEditTest, KeyRulesWithBrazilianSeparators) {
    struct Case {
        const char* name;
        QString text;
        int caret;
        int decimals;
        QString keys;
        QString result;
        int beeps;
    };
    // The caret counts characters from 0. In "1,23" with two decimals, a 9 at caret 2 makes
    // "1,923", cut to "1,92"; at caret 3 it makes "1,293", cut to "1,29"; at caret 4 the 9 itself
    // would be the one cut, so it is refused. A comma at caret 1 of "12345" makes "1,2345", cut to
    // "1,23". For ",4" on "1,23", the comma moves the caret to 2 and the 4 then pushes out the 3.
    const std::vector<Case> cases = {
        {"dot enters comma", "12", 2, 2, ".", "12,", 0},
        {"comma enters comma", "12", 2, 2, ",", "12,", 0},
        {"no separator with 0 decimals", "12", 2, 0, ".,", "12", 2},
        {"letters refused", "12", 2, 2, "a ", "12", 2},
        {"digit inside full decimals drops the last", "1,23", 2, 2, "9", "1,92", 0},
        {"digit before the last decimal", "1,23", 3, 2, "9", "1,29", 0},
        {"digit at end of full decimals refused", "1,23", 4, 2, "9", "1,23", 1},
        {"separator jumps behind the existing one", "1,23", 0, 2, ",4", "1,42", 0},
        {"separator cuts to the allowed decimals", "12345", 1, 2, ",", "1,23", 0},
        {"minus on positive", "5", 1, 2, "-", "-5", 0},
        {"minus on negative", "-5", 2, 2, "-", "5", 0},
        {"minus on zero", "0", 1, 2, "-", "0", 0},
        {"no digit before the minus sign", "-5", 0, 2, "7", "-5", 1},
        {"digits typed normally", "", 0, 2, "1234", "1234", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window win;
        // Set before the text, since changing the decimals can rewrite what the field holds, as
        // DisplayWithAndWithoutFocus shows.
        win.num->setDecimals(quint8(c.decimals));
        win.set(c.text, c.caret);
        int beeps = 0;
        // Connected after the starting text is in place, so the count covers the typed keys alone.
        QObject::connect(win.num, &TNumEdit::beeped, [&] { ++beeps; });
        keyClicks(win.num, c.keys);
        EXPECT_EQ(win.num->text(), c.result);
        EXPECT_EQ(beeps, c.beeps);
    }
}

// A minus without a selection toggles the sign wherever the caret stands, and the caret shifts
// with the text: from 1 in "123" to 2 in "-123".
TEST_F(NumEditTest, MinusReplacesWholeSelectionAndCaretFollowsTheSign) {
    Window win;
    win.set(QStringLiteral("123"), 1);
    keyClick(win.num, Qt::Key_Minus);
    EXPECT_EQ(win.num->text(), QStringLiteral("-123"));
    EXPECT_EQ(win.num->cursorPosition(), 2);  // still before the "2"
    // With everything selected the minus is typed over the text instead of toggling the sign, so
    // "-123" becomes "-" and not "123".
    win.num->selectAll();
    keyClick(win.num, Qt::Key_Minus);
    EXPECT_EQ(win.num->text(), QStringLiteral("-"));
}

// Full decimals refuse a digit at the end, but deleting there has to work. At caret 4 the 3 goes;
// at caret 3 the 2 goes and the 3 moves up, giving "1,3".
TEST_F(NumEditTest, BackspaceWorksInsideAndAtEndOfFullDecimals) {
    Window win;
    win.set(QStringLiteral("1,23"), 4);
    keyClick(win.num, Qt::Key_Backspace);
    EXPECT_EQ(win.num->text(), QStringLiteral("1,2"));
    win.set(QStringLiteral("1,23"), 3);
    keyClick(win.num, Qt::Key_Backspace);
    EXPECT_EQ(win.num->text(), QStringLiteral("1,3"));
}

// Value() picks the number out of mixed text. Letters and dots are skipped, so "1.234,56" reads as
// 1234.56. The first comma starts the decimals and a later one is dropped while its digits still
// count, so "1,2,3" reads as 1.23. A lone "-" and an empty text both read as 0.
TEST_F(NumEditTest, ValueReadsDigitsAndFirstSeparatorOnly) {
    Window win;
    const std::vector<std::pair<QString, double>> cases = {
        {QStringLiteral("a1b2c3"), 123},
        {QStringLiteral("1.234,56"), 1234.56},
        {QStringLiteral("-1,5"), -1.5},
        {QStringLiteral("-"), 0},
        {QStringLiteral(""), 0},
        {QStringLiteral("1,2,3"), 1.23},
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text.toStdString());
        win.num->setText(text);
        EXPECT_DOUBLE_EQ(win.num->Value(), value);
    }
}

// The field has two forms: text() in plain fixed notation for editing, and paintedText() with
// thousands dots while the focus is elsewhere. 1234567.891 is rounded to two decimals in both.
TEST_F(NumEditTest, DisplayWithAndWithoutFocus) {
    Window win;
    win.num->setValue(1234567.891);
    EXPECT_EQ(win.num->text(), QStringLiteral("1234567,89"));   // focused: plain fixed
    EXPECT_EQ(win.num->selectedText(), win.num->text());        // and wholly selected
    win.other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(win.num->paintedText(), QStringLiteral("1.234.567,89"));
    // This drops the thousands dots from the painted form; the decimal comma stays.
    win.num->setShowSeparator(false);
    EXPECT_EQ(win.num->paintedText(), QStringLiteral("1234567,89"));
    // Without the focus, a change of decimals rewrites the text at once, and the fraction rounds
    // up from 1234567 to 1234568.
    win.num->setDecimals(0);
    EXPECT_EQ(win.num->text(), QStringLiteral("1234568"));
    // Gaining the focus rewrites the text in fixed notation.
    win.num->setText(QStringLiteral("1.000"));
    // The dot reads as a thousands separator, so "1.000" is one thousand and is rewritten as
    // "1000", not as 1.
    win.num->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(win.num->text(), QStringLiteral("1000"));
    win.num->setNumAlignment(TNumEdit::TAlignment::taCenter);
    EXPECT_TRUE(win.num->alignment() & Qt::AlignHCenter);
}

// Leaving the field runs the range check. A refused exit calls OnOutOfRange if there is a handler
// and beeps otherwise, keeps the focus with the text selected, and does not fire OnExit.
TEST_F(NumEditTest, RangeCheckKeepsTheFocus) {
    struct Case {
        double min, max, value;
        bool withHandler;
        bool keepsFocus;
    };
    // The bounds belong to the range, so 10 may leave a field limited to 1 to 10 while 11 may not.
    // With both bounds at 0 nothing is checked, and 99999 leaves freely.
    const std::vector<Case> cases = {
        {1, 10, 11, false, true},
        {1, 10, 11, true, true},
        {1, 10, 10, false, false},
        {0, 0, 99999, false, false},
    };
    for (const Case& c : cases) {
        Window win;
        win.num->MinValue = c.min;
        win.num->MaxValue = c.max;
        int called = 0, exits = 0;
        if (c.withHandler)
            win.num->OnOutOfRange = [&](TNumEdit*) { ++called; };
        win.num->OnExit = [&](TNumEdit*) { ++exits; };
        win.num->setValue(c.value);
        int beeps = 0;
        QObject::connect(win.num, &TNumEdit::beeped, [&] { ++beeps; });
        win.other->setFocus();
        // The second round delivers events that were queued while the first one ran, so the focus
        // has settled before it is checked.
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_EQ(win.num->hasFocus(), c.keepsFocus);
        EXPECT_EQ(exits, c.keepsFocus ? 0 : 1);
        EXPECT_EQ(called, c.keepsFocus && c.withHandler ? 1 : 0);
        EXPECT_EQ(beeps, c.keepsFocus && !c.withHandler ? 1 : 0);
        if (c.keepsFocus)
            EXPECT_EQ(win.num->selectedText(), win.num->text());
    }
}

// Two fields out of range, or one and a data edit with enter and exit
// handlers: leaving the refusing field (by click or by Tab) keeps the focus
// there at once; the other control is never entered nor left, and nothing
// bounces the focus back and forth.
TEST_F(NumEditTest, RefusedExitEntersNoOtherControl) {
    struct Case {
        const char* name;
        bool targetIsNumEdit;
        bool byTab;
    };
    const Case cases[] = {
        {"click into a data edit", false, false},
        {"tab into a data edit", false, true},
        {"click into another field out of range", true, false},
        {"tab into another field out of range", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget w;
        auto* l = new QVBoxLayout(&w);
        auto* a = new TNumEdit(&w);
        QWidget* target = nullptr;
        TNumEdit* b = nullptr;
        ui::DBEdit* edit = nullptr;
        l->addWidget(a);
        if (c.targetIsNumEdit) {
            target = b = new TNumEdit(&w);
        } else {
            target = edit = new ui::DBEdit(&w);
        }
        l->addWidget(target);
        w.show();
        QApplication::setActiveWindow(&w);
        int enters = 0, exits = 0, beepsA = 0, beepsB = 0;
        if (edit) {
            edit->onEnter = [&](QObject*) { ++enters; };
            edit->onExit = [&](QObject*) { ++exits; };
        } else {
            b->MinValue = 1;
            b->MaxValue = 10;
            // 50 lies outside 1 to 10, so if `b` took the focus and lost it again it would refuse
            // as well, and beepsB would show it.
            b->setValue(50);
            b->OnExit = [&](TNumEdit*) { ++exits; };
            QObject::connect(b, &TNumEdit::beeped, [&] { ++beepsB; });
        }
        a->MinValue = 1;
        a->MaxValue = 10;
        a->setFocus();
        QApplication::processEvents();
        a->setValue(11);
        // Connected after the value is set, so the one beep expected is that of the refused exit.
        QObject::connect(a, &TNumEdit::beeped, [&] { ++beepsA; });
        if (c.byTab)
            keyClick(a, Qt::Key_Tab);
        else
            target->setFocus(Qt::MouseFocusReason);
        // Several rounds give a focus change that was queued time to happen and be counted. A
        // single round could end before a bounce shows.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        EXPECT_TRUE(a->hasFocus());
        EXPECT_EQ(QApplication::focusWidget(), a);
        EXPECT_EQ(a->selectedText(), a->text());
        EXPECT_EQ(beepsA, 1);
        EXPECT_EQ(beepsB, 0);
        EXPECT_EQ(enters, 0);
        EXPECT_EQ(exits, 0);
        // Once in range, the field lets go and the other control is entered.
        a->setValue(5);
        target->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        EXPECT_TRUE(target->hasFocus());
        // Just the data edit feeds `enters`; for a second number field the focus check above has
        // to do.
        if (edit)
            EXPECT_EQ(enters, 1);
    }
}

// Pasted text is not filtered by the key rules, but no "-" may stay inside
// the number (the text would then read as a different value than it shows).
TEST_F(NumEditTest, PasteLeavesNoMinusInsideTheNumber) {
    struct Case {
        const char* name;
        QString text;
        int caret;
        bool selectAll;
        QString clip;
        QString result;
        int caretAfter;
    };
    // The clip goes in first and a minus that ends up behind a digit is then taken out, with the
    // caret corrected. "12" at caret 2 plus "-5" makes "12-5" with the caret at 4, then "125" with
    // the caret at 3. "-12" plus "-3" makes "-12-3", then "-123" with the caret at 4. A minus that
    // lands at the front stays.
    const std::vector<Case> cases = {
        {"minus pasted after digits", "12", 2, false, "-5", "125", 3},
        {"minus pasted inside", "12", 1, false, "-", "12", 1},
        {"minus pasted over the whole text", "12", 0, true, "-5", "-5", 2},
        {"minus pasted in front", "12", 0, false, "-", "-12", 1},
        {"minus pasted into a negative number", "-12", 3, false, "-3", "-123", 4},
        {"plain digits", "12", 1, false, "34", "1342", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window win;
        win.set(c.text, c.caret);
        if (c.selectAll)
            win.num->selectAll();
        QGuiApplication::clipboard()->setText(c.clip);
        keyClick(win.num, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(win.num->text(), c.result);
        EXPECT_EQ(win.num->cursorPosition(), c.caretAfter);
    }
}

}  // namespace
}  // namespace fwtest

namespace fwtest {
namespace {

TEST_F(NumEditTest, EnterAndKeyDownEventsAndUndoLeftToTheWindow) {
    Window win;
    int entries = 0, beeps = 0;
    std::vector<int> keys;
    win.num->OnEnter = [&](TNumEdit*) { ++entries; };
    // The handler gets the key by reference before the field acts on it, and setting it to 0 drops
    // it. The key is recorded first, so the dropped 9 still appears in `keys`.
    win.num->OnKeyDown = [&](TNumEdit*, int& key, Qt::KeyboardModifiers) {
        keys.push_back(key);
        if (key == Qt::Key_9)
            key = 0;   // a handler may drop a key
    };
    QObject::connect(win.num, &TNumEdit::beeped, [&] { ++beeps; });
    // The constructor gave the field the focus before OnEnter was set, so it has to leave and come
    // back to be counted as entered once.
    win.other->setFocus();
    win.num->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(entries, 1);

    win.set(QStringLiteral("12"), 2);
    keyClicks(win.num, QStringLiteral("39"));
    EXPECT_EQ(win.num->text(), QStringLiteral("123")) << "the dropped key is not typed";
    keyClick(win.num, Qt::Key_Return);
    EXPECT_EQ(keys, (std::vector<int>{Qt::Key_3, Qt::Key_9, Qt::Key_Return}));

    // Without a window shortcut, Ctrl+Z is refused rather than undoing the typing.
    keyClick(win.num, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(win.num->text(), QStringLiteral("123"));
    // This one beep is the refused Ctrl+Z, which also shows that the 9 dropped by the handler made
    // no sound.
    EXPECT_EQ(beeps, 1);
    // With one, the shortcut gets it while the field has the focus.
    int zoom = 0;
    auto* action = new QAction(&win.w);
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    action->setShortcutContext(Qt::WindowShortcut);
    // Being a child of the window is not enough: the shortcut works once the action is added to a
    // widget.
    win.w.addAction(action);
    QObject::connect(action, &QAction::triggered, [&] { ++zoom; });
    keyClick(win.num, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(zoom, 1);
    // Still 1: the shortcut took the key, so the field had nothing to refuse.
    EXPECT_EQ(beeps, 1);
}

}  // namespace
}  // namespace fwtest
