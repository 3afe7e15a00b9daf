#include "platform/ui/Menus.h"

#include "platform/ui/Application.h"
#include "platform/ui/Form.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QPointer>
#include <QShortcutEvent>

#include <memory>

namespace ui {

namespace keys {
QKeySequence ins() { return QKeySequence(Qt::Key_Insert); }
QKeySequence altEnter() { return QKeySequence(Qt::ALT | Qt::Key_Return); }
QKeySequence ctrlDel() { return QKeySequence(Qt::CTRL | Qt::Key_Delete); }
QKeySequence ctrlF() { return QKeySequence(Qt::CTRL | Qt::Key_F); }
QKeySequence ctrlP() { return QKeySequence(Qt::CTRL | Qt::Key_P); }
QKeySequence ctrlS() { return QKeySequence(Qt::CTRL | Qt::Key_S); }
QKeySequence esc() { return QKeySequence(Qt::Key_Escape); }
QKeySequence altF4() { return QKeySequence(Qt::ALT | Qt::Key_F4); }
QKeySequence enter() { return QKeySequence(Qt::Key_Return); }
QKeySequence f3() { return QKeySequence(Qt::Key_F3); }
}  // namespace keys

namespace {
const char* const kHandler = "ui_handler";

struct HandlerBox : QObject {
    std::function<void()> fn;
};

HandlerBox* handlerOf(QAction* a) { return a->findChild<HandlerBox*>(QString(), Qt::FindDirectChildrenOnly); }

// A key on the items of two menus in reach (a control's menu and its
// window's) reaches Qt's shortcut map twice, which reports it ambiguous and
// runs neither. The item of the menu nearest to the focused control runs:
// the control's own menu before the window's.
class AmbiguousShortcuts : public QObject {
public:
    using QObject::QObject;

    // Installed once in the application object through the module
    // application, which removes it again when the module is finalised or
    // unloaded (a filter left behind would call into unloaded code).
    static void install() {
        const QString name = QStringLiteral("AmbiguousShortcuts");
        Application& app = Application::instance();
        if (app.applicationFilter(name))
            return;
        auto filter = std::make_unique<AmbiguousShortcuts>();
        filter->setObjectName(name);
        app.installApplicationFilter(std::move(filter));
    }

    bool eventFilter(QObject* obj, QEvent* e) override {
        if (e->type() != QEvent::Shortcut)
            return false;
        auto* se = static_cast<QShortcutEvent*>(e);
        auto* action = qobject_cast<QAction*>(obj);
        if (!se->isAmbiguous() || !action || !handlerOf(action))
            return false;
        if (QAction* chosen = nearestItem(se->key())) {
            chosen->trigger();
            return true;
        }
        return false;
    }

private:
    // The enabled, visible menu item with this key attached nearest to the
    // focused control, looking outward up to its window.
    static QAction* nearestItem(const QKeySequence& key) {
        for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
            for (QAction* a : w->actions())
                if (handlerOf(a) && a->isEnabled() && a->isVisible() && a->shortcuts().contains(key))
                    return a;
            if (w->isWindow())
                break;
        }
        return nullptr;
    }
};
}  // namespace

PopupMenu::PopupMenu(QWidget* parent, const QString& name) : QMenu(parent) {
    AmbiguousShortcuts::install();
    setObjectName(name);
    if (Form* f = Form::of(parent))
        f->registerComponent(this);
}

void PopupMenu::attachTo(QWidget* w) {
    target_ = w;
    if (!w)
        return;
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(w, &QWidget::customContextMenuRequested, this,
                     [this, w](const QPoint& pos) { popup(w->mapToGlobal(pos)); });
    for (QAction* a : items()) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        w->addAction(a);
    }
}

QAction* PopupMenu::makeItem(const QString& name, const QString& caption, const QKeySequence& shortcut) {
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    if (!shortcut.isEmpty()) {
        QList<QKeySequence> seqs{shortcut};
        // The keypad Enter works as Return.
        const QKeyCombination k = shortcut[0];
        if (shortcut.count() == 1 && k.key() == Qt::Key_Return)
            seqs << QKeySequence(QKeyCombination(k.keyboardModifiers(), Qt::Key_Enter));
        a->setShortcuts(seqs);
        // The menu shows the key as the screens name it: "Alt+Enter", not
        // the key's own name "Alt+Return". The text after a tab is what the
        // menu shows as the shortcut; it is put back whenever the caption
        // changes (a language change sets the caption alone).
        const QString shown = shortcut.toString(QKeySequence::NativeText)
                                  .replace(QLatin1String("Return"), QLatin1String("Enter"));
        const auto show = [a, shown] {
            if (!a->text().contains(QLatin1Char('\t')))
                a->setText(a->text() + QLatin1Char('\t') + shown);
        };
        show();
        QObject::connect(a, &QAction::changed, a, show);
    }
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    auto* box = new HandlerBox;
    box->setParent(a);
    box->setObjectName(QString::fromLatin1(kHandler));
    QObject::connect(a, &QAction::triggered, a, [a] {
        // A hidden or disabled item does nothing, whatever reached it.
        if (!a->isEnabled() || !a->isVisible())
            return;
        HandlerBox* h = handlerOf(a);
        if (h && h->fn) {
            auto fn = h->fn;  // the handler may replace itself
            guard(fn);
        }
    });
    addAction(a);
    if (target_)
        target_->addAction(a);
    if (Form* f = Form::of(parentWidget()))
        f->registerComponent(a);
    return a;
}

QAction* PopupMenu::addItem(const QString& name, const QString& caption, const QKeySequence& shortcut,
                            QAbstractButton* clicks) {
    QAction* a = makeItem(name, caption, shortcut);
    QPointer<QAbstractButton> b(clicks);
    onTriggered(a, [b] {
        if (b && b->isEnabled())
            b->click();
    });
    return a;
}

QAction* PopupMenu::addItem(const QString& name, const QString& caption, const QKeySequence& shortcut,
                            std::function<void()> handler) {
    QAction* a = makeItem(name, caption, shortcut);
    onTriggered(a, std::move(handler));
    return a;
}

void PopupMenu::onTriggered(QAction* item, std::function<void()> handler) {
    if (HandlerBox* h = handlerOf(item))
        h->fn = std::move(handler);
}

QList<QAction*> PopupMenu::items() const {
    QList<QAction*> out;
    for (QAction* a : actions())
        if (!a->isSeparator())
            out << a;
    return out;
}

QAction* PopupMenu::item(const QString& name) const {
    for (QAction* a : actions())
        if (a->objectName() == name)
            return a;
    return nullptr;
}

}  // namespace ui
