/*
 * Builds the white strip at the top of a screen and the flat buttons in it. FlatButton paints
 * itself completely from its state (enabled, down, hovered, caption, icon), and its setters and
 * mouse events store a value and ask for a repaint. ToolBarStrip stacks a margin and the tool bar
 * in a layout, places the bevel by hand, and watches its parent's resizes to keep the full width.
 * Its row of buttons ends in a stretch, and the insertion methods put new items just before it.
 */
#include "platform/ui/ToolBar.h"

#include "platform/ui/Form.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLayout>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QVBoxLayout>

namespace ui {

FlatButton::FlatButton(QWidget* parent) : QToolButton(parent), captionColor_(navy()) {
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);  // speed buttons never take the focus
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setFont(boldFont());
    setFixedSize(65, 26);
    setCursor(Qt::ArrowCursor);
}

FlatButton::FlatButton(const QString& caption, Picture pic, QWidget* parent) : FlatButton(parent) {
    setText(caption);
    setPicture(pic);
}

void FlatButton::setPicture(Picture p) {
    picture_ = p;
    setIcon(picture(p));
    update();
}

void FlatButton::setCaptionColor(const QColor& c) {
    captionColor_ = c;
    update();
}

void FlatButton::setCaptionBold(bool bold) {
    QFont f = font();
    f.setBold(bold);
    setFont(f);
    update();
}

QSize FlatButton::sizeHint() const { return QSize(65, 26); }

void FlatButton::enterEvent(QEnterEvent* e) {
    hover_ = true;
    update();
    QToolButton::enterEvent(e);
}

void FlatButton::leaveEvent(QEvent* e) {
    hover_ = false;
    update();
    QToolButton::leaveEvent(e);
}

// The base class isn't called, so nothing of the style's own look is drawn. A checked button looks
// the same as a pressed one.
void FlatButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    const bool enabled = isEnabled();
    const bool down = isDown() || isChecked();

    // Flat: a frame only while the mouse is over the button or it is down.
    if (enabled && (down || hover_)) {
        const QColor light(Qt::white), dark(0x80, 0x80, 0x80);
        p.setPen(down ? dark : light);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(down ? light : dark);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        if (!down)
            p.fillRect(r.adjusted(1, 1, -1, -1), QColor(0xee, 0xf3, 0xfb));
    }
    const int shift = down ? 1 : 0;
    const QIcon::Mode mode = enabled ? QIcon::Normal : QIcon::Disabled;
    const QString caption = text();

    if (caption.isEmpty()) {
        // Without a caption the picture is centred with at least 2 pixels around it, up to a side
        // of 20: a 65 x 26 button gives 20, a 16 x 16 one gives 12.
        const int side = qMin(20, qMin(r.width(), r.height()) - 4);
        if (!icon().isNull() && side > 0) {
            QRect ir(0, 0, side, side);
            ir.moveCenter(r.center() + QPoint(shift, shift));
            icon().paint(&p, ir, Qt::AlignCenter, mode);
        }
        return;
    }

    const QFontMetrics fm(font());
    const int th = fm.ascent() + fm.descent();  // no leading: room for the picture
    // The picture gets what the text leaves. At height 26, a text height of 15 leaves 10 pixels; a
    // height of 18 leaves 7, which is under 8, so the picture is dropped and the caption is
    // centred alone.
    int side = icon().isNull() ? 0 : qBound(0, r.height() - th - 1, 20);
    if (side < 8)
        side = 0;
    const int total = side + th;
    const int top = qMax(0, (r.height() - total) / 2) + shift;
    if (side) {
        QRect ir((r.width() - side) / 2 + shift, top, side, side);
        icon().paint(&p, ir, Qt::AlignCenter, mode);
    }
    QRect tr(shift, top + side, r.width(), th);
    QColor c = captionColor_;
    if (!enabled)
        c = QColor(0xa0, 0xa0, 0xa0);
    p.setPen(c);
    p.setFont(font());
    p.drawText(tr, Qt::AlignHCenter | Qt::AlignTop | Qt::TextShowMnemonic, caption);
}

// ---------------------------------------------------------------------------
namespace {
QWidget* whitePanel(QWidget* parent, const QString& name) {
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Qt::white);
    w->setPalette(pal);
    return w;
}

// A grey line with a white one to its right looks engraved. At 8 x 26 they stand at x 4 and 5,
// from y 2 to 23.
class Divider : public QWidget {
public:
    using QWidget::QWidget;
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const int x = width() / 2;
        p.setPen(QColor(0xa0, 0xa0, 0xa0));
        p.drawLine(x, 2, x, height() - 3);
        p.setPen(Qt::white);
        p.drawLine(x + 1, 2, x + 1, height() - 3);
    }
};
}  // namespace

ToolBarStrip::ToolBarStrip(QWidget* parent, const QString& name) : QWidget(parent) {
    setObjectName(name);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setFixedHeight(Height);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    top_ = whitePanel(this, QStringLiteral("Panel_TopToolBar"));
    top_->setFixedHeight(5);
    bar_ = whitePanel(this, QStringLiteral("ToolBar1"));
    bar_->setFixedHeight(30);
    bevel_ = new QFrame(this);
    bevel_->setObjectName(QStringLiteral("Bevel_Panel"));
    bevel_->setFrameShape(QFrame::HLine);
    bevel_->setFrameShadow(QFrame::Sunken);
    bevel_->setFixedHeight(3);
    v->addWidget(top_);
    v->addWidget(bar_);
    v->addStretch(1);
    // The 3-pixel rule lies along the strip's bottom, over the tool bar's
    // last pixel row (5 + 30 + 3 = 38 > 37); placed in resizeEvent.
    bevel_->raise();

    layout_ = new QHBoxLayout(bar_);
    // The bottom margin of 4 leaves 26 of the bar's 30 pixels, the default button height.
    layout_->setContentsMargins(0, 0, 0, 4);
    layout_->setSpacing(0);
    layout_->addStretch(1);

    if (parent) {
        setGeometry(0, 0, parent->width(), Height);
        parent->installEventFilter(this);
    }
}

bool ToolBarStrip::eventFilter(QObject* obj, QEvent* e) {
    if (obj == parentWidget() && e->type() == QEvent::Resize) {
        // When the parent's own layout holds the strip, that layout sets the geometry, and setting
        // it here would fight with it.
        QLayout* l = parentWidget()->layout();
        if (!l || l->indexOf(this) < 0)
            setGeometry(0, 0, parentWidget()->width(), Height);
    }
    return QWidget::eventFilter(obj, e);
}

void ToolBarStrip::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // bevel_ is in no layout, so it has to be placed again on each resize; at height 37 its top is
    // at y 34.
    bevel_->setGeometry(0, height() - BevelHeight, width(), BevelHeight);
}

// With two buttons the layout counts three items, so the new one goes in at index 2, ahead of the
// stretch.
void ToolBarStrip::addWidget(QWidget* w) {
    // Keep the trailing stretch last.
    layout_->insertWidget(layout_->count() - 1, w, 0, Qt::AlignTop);
}

FlatButton* ToolBarStrip::addButton(const QString& name, const QString& caption, Picture pic, const QString& hint,
                                    QSize size) {
    auto* b = new FlatButton(caption, pic, bar_);
    b->setObjectName(name);
    b->setHint(hint);
    b->setFixedSize(size);
    addWidget(b);
    if (Form* f = Form::of(this))
        f->registerComponent(b);
    return b;
}

void ToolBarStrip::addGap(int width) {
    layout_->insertSpacing(layout_->count() - 1, width);
}

QWidget* ToolBarStrip::addDivider(const QString& name) {
    auto* d = new Divider(bar_);
    if (!name.isEmpty())
        d->setObjectName(name);
    d->setFixedSize(8, 26);
    addWidget(d);
    return d;
}

// Both stretches have factor 1, so they share the spare width equally: with 100 pixels free, 50 go
// here and 50 stay at the right end.
void ToolBarStrip::addStretch() { layout_->insertStretch(layout_->count() - 1, 1); }

}  // namespace ui
