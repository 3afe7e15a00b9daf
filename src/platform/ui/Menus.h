#pragma once
// Popup menus whose items click buttons and carry shortcuts.
//
//   auto* pm = new ui::PopupMenu(form, "PopupMenu1");
//   pm->attachTo(form);                       // context menu + shortcuts anywhere in the form
//   pm->addItem("Novo1", "&Novo", QKeySequence(Qt::Key_Insert), B_Novo);
//   pm->addSeparator();
//
// A shortcut works anywhere inside the widget the menu is attached to
// (Qt::WidgetWithChildrenShortcut). A key on items of two menus in reach (a
// control's menu and its window's) runs the item of the menu nearest to the
// focused control. A hidden or disabled item does nothing,
// by its shortcut or otherwise; an item that clicks a disabled button does
// nothing either. Handlers run behind ui::guard.

#include <QAction>
#include <QKeySequence>
#include <QMenu>

#include <functional>

class QAbstractButton;

namespace ui {

// Key sequences of the screens.
namespace keys {
QKeySequence ins();        // Ins
QKeySequence altEnter();   // Alt+Enter
QKeySequence ctrlDel();    // Ctrl+Del
QKeySequence ctrlF();
QKeySequence ctrlP();
QKeySequence ctrlS();
QKeySequence esc();
QKeySequence altF4();
QKeySequence enter();      // Return (the keypad Enter is added as a second key)
QKeySequence f3();
}  // namespace keys

class PopupMenu : public QMenu {
    Q_OBJECT
public:
    // Registers itself with the form that holds parent, when there is one.
    explicit PopupMenu(QWidget* parent, const QString& name);

    // Shows this menu on right click in w and makes the items' shortcuts work
    // anywhere inside w (the form for a window-wide menu, a grid for a grid's menu).
    void attachTo(QWidget* w);
    QWidget* attachedTo() const { return target_; }

    // An item named name (registered with the form) that clicks a button.
    QAction* addItem(const QString& name, const QString& caption, const QKeySequence& shortcut,
                     QAbstractButton* clicks);
    // An item with its own handler (may be empty: set it later with onTriggered).
    QAction* addItem(const QString& name, const QString& caption, const QKeySequence& shortcut = {},
                     std::function<void()> handler = {});
    // Replaces the handler of an item created by addItem.
    static void onTriggered(QAction* item, std::function<void()> handler);
    // Items in order, separators excluded.
    QList<QAction*> items() const;
    QAction* item(const QString& name) const;

private:
    QAction* makeItem(const QString& name, const QString& caption, const QKeySequence& shortcut);
    QWidget* target_ = nullptr;
};

}  // namespace ui
