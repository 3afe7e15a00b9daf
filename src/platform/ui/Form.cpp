#include "platform/ui/Form.h"

#include "platform/ui/Application.h"
#include "platform/ui/DataControls.h"

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>

namespace ui {

QFont lookFont() {
    static const QFont font = [] {
        QFont f;
        if (QFontDatabase::families().contains(QStringLiteral("Liberation Sans")))
            f = QFont(QStringLiteral("Liberation Sans"));
        else
            f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        f.setPointSize(8);
        return f;
    }();
    return font;
}

QFont boldFont(int pointSize) {
    QFont f = lookFont();
    f.setPointSize(pointSize);
    f.setBold(true);
    return f;
}

QColor navy() { return QColor(0x00, 0x00, 0x80); }

// ---------------------------------------------------------------------------
// Sees every key press of the application once, at the widget that receives
// it first, and offers it to the window's previewKey when the window is a
// Form with key preview on.
class KeyPreviewFilter : public QObject {
public:
    bool eventFilter(QObject* obj, QEvent* e) override {
        if (e->type() != QEvent::KeyPress || !obj->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(obj);
        QWidget* focus = QApplication::focusWidget();
        // Only at the first receiver: the focus widget, or the window itself
        // when nothing has the focus. Propagation to parents is not previewed.
        if (focus ? w != focus : !w->isWindow())
            return false;
        auto* form = qobject_cast<Form*>(w->window());
        if (!form || !form->keyPreview_)
            return false;
        return form->dispatchPreview(static_cast<QKeyEvent*>(e));
    }
};

namespace {
void installPreviewFilter() {
    const QString name = QStringLiteral("KeyPreviewFilter");
    Application& app = Application::instance();
    if (!app.applicationFilter(name)) {
        auto filter = std::make_unique<KeyPreviewFilter>();
        filter->setObjectName(name);
        app.installApplicationFilter(std::move(filter));
    }
}
}  // namespace

Form::Form(QWidget* parent) : QDialog(parent) {
    installPreviewFilter();
    setFont(lookFont());
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    pal.setColor(QPalette::Text, Qt::black);
    pal.setColor(QPalette::ButtonText, Qt::black);
    setPalette(pal);
    setBorder(Border::Sizeable);
}

Form::~Form() = default;

void Form::registerComponent(QObject* component) {
    if (!component)
        return;
    for (const auto& c : components_)
        if (c == component)
            return;
    components_.emplace_back(component);
}

std::vector<QObject*> Form::components() const {
    std::vector<QObject*> out;
    out.reserve(components_.size());
    for (const auto& c : components_)
        if (c)
            out.push_back(c);
    return out;
}

Form* Form::of(const QObject* obj) {
    while (obj) {
        if (obj->isWidgetType())
            return qobject_cast<Form*>(static_cast<const QWidget*>(obj)->window());
        if (auto* f = qobject_cast<Form*>(const_cast<QObject*>(obj)))
            return f;
        obj = obj->parent();
    }
    return nullptr;
}

void Form::setClientSize(int width, int height) {
    if (border_ == Border::Single)
        setFixedSize(width, height);
    else
        resize(width, height);
}

void Form::setBorder(Border b, bool minimizeButton) {
    border_ = b;
    Qt::WindowFlags f = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowCloseButtonHint;
    if (b == Border::Sizeable)
        f |= Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;
    else if (minimizeButton)
        f |= Qt::WindowMinimizeButtonHint;
    const bool wasVisible = isVisible();
    setWindowFlags(f);
    if (b == Border::Single) {
        setFixedSize(size());
    } else {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    setSizeGripEnabled(false);
    if (wasVisible)
        show();
}

void Form::setMaximizeButton(bool on) {
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowMaximizeButtonHint, on);
    if (wasVisible)
        show();
}

QWidget* Form::activeControl() const {
    QWidget* w = focusWidget();
    return w && w != this ? w : nullptr;
}

void Form::setActiveControl(QWidget* w) {
    if (w) {
        w->setFocus(Qt::OtherFocusReason);
        return;
    }
    QWidget* cur = focusWidget();
    if (!cur || cur == this)
        return;
    if (cur->hasFocus()) {
        cur->clearFocus();
    } else {
        // The window is not the active one: the control still gives up its
        // (recorded) focus and hears about it, as it would when active.
        cur->clearFocus();
        QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(cur, &out);
    }
}

void Form::ensureCreated() {
    if (created_)
        return;
    created_ = true;
    guard([this] { onCreate(); });
}

int Form::showModal() {
    ensureCreated();
    setModal(true);
    return exec();
}

void Form::showModeless() {
    ensureCreated();
    setModal(false);
    show();
    raise();
    activateWindow();
}

void Form::release() {
    guard([this] { onDestroy(); });
    hide();
    deleteLater();
}

void Form::done(int r) {
    if (inClose_)
        return;
    bool allow = true;
    inClose_ = true;
    guard([&] { onClose(allow); });
    inClose_ = false;
    if (allow)
        QDialog::done(r);
}

bool Form::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate && isVisible())
        fireActivate();
    return QDialog::event(e);
}

void Form::showEvent(QShowEvent* e) {
    ensureCreated();
    if (centered_ && !e->spontaneous()) {
        QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
        if (s) {
            QRect r = frameGeometry();
            r.moveCenter(s->availableGeometry().center());
            move(r.topLeft());
        }
    }
    QDialog::showEvent(e);
    if (e->spontaneous())
        return;
    activatedSinceShow_ = false;
    guard([this] { onShow(); });
    // The platform may not activate the window (no window manager): the
    // activation hook still runs once after every showing.
    QTimer::singleShot(0, this, [this] {
        if (isVisible() && !activatedSinceShow_)
            fireActivate();
    });
}

void Form::fireActivate() {
    activatedSinceShow_ = true;
    guard([this] { onActivate(); });
}

void Form::keyPressEvent(QKeyEvent* e) {
    // No default button on Enter and no closing on Esc: the screens decide
    // through their key preview and menu shortcuts.
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        e->ignore();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

bool Form::dispatchPreview(QKeyEvent* e) {
    bool handled = false;
    bool failed = true;
    guard([&] {
        previewKey(e, handled);
        failed = false;
    });
    return handled || failed;
}

// ---------------------------------------------------------------------------
namespace {
int keepingFocus = 0;
}

bool focusBeingKept() { return keepingFocus > 0; }

void keepFocus(QWidget* w) {
    if (!w || keepingFocus > 0 || !w->isEnabled() || !w->isVisible())
        return;
    // Qt has already made the new control the focus widget and is telling
    // the old one; taking the focus back now means the new one is never told
    // it had it (Qt sends the focus-in only to the current focus widget).
    struct Keeping {
        Keeping() { ++keepingFocus; }
        ~Keeping() { --keepingFocus; }
    } keeping;
    w->setFocus(Qt::OtherFocusReason);
}

void focusNextControl(QWidget* w, bool forward) {
    if (!w)
        return;
    QWidget* win = w->window();
    QWidget* next = w;
    for (int n = 0; n < 100000; ++n) {
        next = forward ? next->nextInFocusChain() : next->previousInFocusChain();
        if (!next || next == w)
            return;
        if (next->window() != win || next == win)
            continue;
        if ((next->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || next->focusProxy())
            continue;
        if (!next->isEnabled() || !next->isVisibleTo(win))
            continue;
        if (w->isAncestorOf(next) && qobject_cast<DBGrid*>(w))
            continue;  // a grid's cell editors are not stops of the window
        next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return;
    }
}

bool enterMovesOn(QWidget* focused, QKeyEvent* e, MultiLine multiLine) {
    if (!focused || !e || (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter))
        return false;
    for (QWidget* w = focused; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (auto* grid = qobject_cast<DBGrid*>(w)) {
            const int n = grid->columnCount();
            if (n > 0) {
                const int i = grid->selectedIndex();
                grid->setSelectedIndex(i >= n - 1 ? 0 : i + 1);
            }
            return w != focused;
        }
    }
    if (multiLine == MultiLine::KeepsEnter &&
        (qobject_cast<QPlainTextEdit*>(focused) || qobject_cast<QTextEdit*>(focused)))
        return false;
    focusNextControl(focused, true);
    return true;
}

}  // namespace ui
