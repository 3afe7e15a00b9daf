#include "framework/NumEdit.h"

#include "platform/format/Format.h"
#include "platform/ui/Form.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

QChar decimalSep() { return fmt::currentSettings().decimalSeparator; }

QString numberFormat(int decimals, bool grouped) {
    QString f = grouped ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (decimals > 0)
        f += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    return f;
}

Qt::Alignment qtAlignment(TNumEdit::TAlignment a) {
    switch (a) {
    case TNumEdit::TAlignment::taLeftJustify: return Qt::AlignLeft | Qt::AlignVCenter;
    case TNumEdit::TAlignment::taCenter: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignRight | Qt::AlignVCenter;
    }
}

}  // namespace

TNumEdit::TNumEdit(QWidget* parent) : QLineEdit(parent) {
    QLineEdit::setAlignment(qtAlignment(alignment_));
    setText(fixedText(0));
    // Pasted or dropped text goes around the key rules: a "-" may stand only
    // in front of the number.
    connect(this, &QLineEdit::textEdited, this, [this] { dropInnerMinus(); });
}

void TNumEdit::dropInnerMinus() {
    const QString t = text();
    if (t.lastIndexOf(QLatin1Char('-')) <= 0)
        return;
    const int caret = cursorPosition();
    QString kept;
    int caretShift = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (i > 0 && t.at(i) == QLatin1Char('-')) {
            if (i < caret)
                ++caretShift;
            continue;
        }
        kept += t.at(i);
    }
    setText(kept);
    setCursorPosition(caret - caretShift);
}

double TNumEdit::Value() const {
    // Digits and the first decimal separator, in order, behind a leading "0".
    const QChar sep = decimalSep();
    const QString t = text();
    QString kept = QStringLiteral("0");
    bool sepSeen = false;
    for (QChar c : t) {
        if (c.isDigit() && c.unicode() < 128) {
            kept += c;
        } else if (c == sep && !sepSeen) {
            kept += QLatin1Char('.');
            sepSeen = true;
        }
    }
    bool ok = false;
    double v = kept.toDouble(&ok);
    if (!ok)
        v = 0;
    if (kept.size() > 1 && t.startsWith(QLatin1Char('-')))
        v = -v;
    return v;
}

QString TNumEdit::fixedText(double v) const {
    return fmt::formatFloat(numberFormat(decimals_, false), v);
}

void TNumEdit::setValue(double v) {
    setText(fixedText(v));
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::setDecimals(quint8 d) {
    const double v = Value();
    decimals_ = d;
    setValue(v);
}

void TNumEdit::setNumAlignment(TAlignment a) {
    alignment_ = a;
    QLineEdit::setAlignment(qtAlignment(a));
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::setShowSeparator(bool on) {
    showSeparator_ = on;
    update();
}

QString TNumEdit::paintedText() const {
    return fmt::formatFloat(numberFormat(decimals_, showSeparator_), Value());
}

bool TNumEdit::inRange() const {
    if (MinValue == 0 && MaxValue == 0)
        return true;
    const double v = Value();
    return MinValue <= v && v <= MaxValue;
}

void TNumEdit::beep() {
    QApplication::beep();
    emit beeped();
}

bool TNumEdit::wholeTextSelected() const {
    return hasSelectedText() && selectedText().size() == text().size();
}

bool TNumEdit::fitsWidth(const QString& t) const {
    // The box does not scroll: typing stops when the text fills its width.
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this)
                        .marginsRemoved(textMargins());
    return fontMetrics().horizontalAdvance(t) <= r.width() - 4;
}

void TNumEdit::typeText(const QString& s) {
    QString t = text();
    int start = hasSelectedText() ? selectionStart() : cursorPosition();
    int len = hasSelectedText() ? int(selectedText().size()) : 0;
    t.replace(start, len, s);
    if (!fitsWidth(t) && t.size() > text().size()) {
        beep();
        return;
    }
    insert(s);
}

bool TNumEdit::event(QEvent* e) {
    // Undo and redo are not keys of the field: their combinations stay free
    // for the window's shortcuts (the preview's Ctrl+Z, say).
    if (e->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->matches(QKeySequence::Undo) || k->matches(QKeySequence::Redo)) {
            e->ignore();
            return true;
        }
    }
    return QLineEdit::event(e);
}

void TNumEdit::keyPressEvent(QKeyEvent* e) {
    if (OnKeyDown) {
        int key = e->key();
        OnKeyDown(this, key, e->modifiers());
        if (key == 0)
            return;
    }
    if (e->matches(QKeySequence::Undo) || e->matches(QKeySequence::Redo)) {
        beep();
        return;
    }
    // Clipboard keys, Backspace and keys without a character (arrows, Home,
    // Delete, Tab, Enter, Esc) keep the edit's own behaviour.
    if (e->matches(QKeySequence::Copy) || e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut) ||
        e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter ||
        e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab || e->key() == Qt::Key_Escape) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    QString txt = e->text();
    if (txt.isEmpty()) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    if (txt.size() != 1) {
        beep();
        return;
    }
    QChar key = txt.at(0);
    const QChar sep = decimalSep();
    // 1. Both "," and "." stand for the decimal separator.
    if (key == QLatin1Char(',') || key == QLatin1Char('.'))
        key = sep;
    // 2. Acceptance.
    const bool isDigit = key >= QLatin1Char('0') && key <= QLatin1Char('9');
    const bool isMinus = key == QLatin1Char('-');
    const bool isSep = key == sep;
    if (!isDigit && !isMinus && !isSep) {
        beep();
        return;
    }
    if (isSep && decimals_ == 0) {
        beep();
        return;
    }
    if (Value() < 0 && !isMinus && cursorPosition() == 0 && !hasSelectedText()) {
        beep();
        return;
    }
    QString t = text();
    // 3. Minus: replaces a wholly selected text, otherwise toggles the sign.
    if (isMinus) {
        if (wholeTextSelected()) {
            typeText(QStringLiteral("-"));
            return;
        }
        const double v = Value();
        const int pos = cursorPosition();
        if (v > 0) {
            setText(QLatin1Char('-') + t);
            setCursorPosition(pos + 1);
        } else if (v < 0) {
            setText(t.mid(1));
            setCursorPosition(qMax(0, pos - 1));
        }
        return;
    }
    // 4. Decimal separator: jump behind an existing one, or cut the text so
    // that at most Decimals digits follow the new one.
    if (isSep) {
        const int at = t.indexOf(sep);
        if (at >= 0 && !wholeTextSelected()) {
            deselect();
            setCursorPosition(at + 1);
            return;
        }
        if (!wholeTextSelected()) {
            const int pos = cursorPosition();
            if (pos + decimals_ < t.size()) {
                setText(t.left(pos + decimals_));
                setCursorPosition(pos);
            }
        }
        typeText(QString(key));
        return;
    }
    // 5. Full decimal part: a digit typed inside it drops the last decimal;
    // at the end it is refused.
    const int at = t.indexOf(sep);
    const int pos = cursorPosition();
    if (at >= 0 && pos > at && !hasSelectedText() && t.size() - at - 1 >= decimals_) {
        if (pos < t.size()) {
            setText(t.left(t.size() - 1));
            setCursorPosition(pos);
        } else {
            beep();
            return;
        }
    }
    // 6. Type it.
    typeText(QString(key));
}

void TNumEdit::focusInEvent(QFocusEvent* e) {
    if (ui::focusBeingKept()) {
        // The focus comes back after a refused exit: the text stays as typed.
        QLineEdit::focusInEvent(e);
        selectAll();
        return;
    }
    setText(fixedText(Value()));
    QLineEdit::focusInEvent(e);
    selectAll();
    if (e->reason() == Qt::MouseFocusReason)
        selectOnClick_ = true;
    // Coming back from another window is not an entry.
    if (!entered_) {
        entered_ = true;
        if (OnEnter)
            OnEnter(this);
    }
}

void TNumEdit::mousePressEvent(QMouseEvent* e) {
    QLineEdit::mousePressEvent(e);
    if (selectOnClick_)
        selectAll();
}

void TNumEdit::mouseReleaseEvent(QMouseEvent* e) {
    QLineEdit::mouseReleaseEvent(e);
    if (selectOnClick_) {
        selectOnClick_ = false;
        selectAll();
    }
}

void TNumEdit::focusOutEvent(QFocusEvent* e) {
    // Leaving the window (another window activated, a popup) is not an exit.
    const bool leavesField = e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason &&
                             !ui::focusBeingKept();
    if (leavesField && inRange())
        entered_ = false;
    if (!leavesField || inRange()) {
        QLineEdit::focusOutEvent(e);
        update();
        if (leavesField && OnExit)
            OnExit(this);
        return;
    }
    QLineEdit::focusOutEvent(e);
    // Take the focus back before the control that was to receive it is told,
    // so its enter and exit handlers do not run; then complain.
    ui::keepFocus(this);
    selectAll();
    if (OnOutOfRange)
        OnOutOfRange(this);
    else
        beep();
}

void TNumEdit::hideEvent(QHideEvent* e) {
    // A window shown again is entered anew.
    entered_ = false;
    QLineEdit::hideEvent(e);
}

void TNumEdit::paintEvent(QPaintEvent* e) {
    if (hasFocus()) {
        QLineEdit::paintEvent(e);
        return;
    }
    // Unfocused: the formatted value on the field's own frame and background.
    QPainter p(this);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this).marginsRemoved(textMargins());
    r.adjust(2, 0, -1, 0);
    p.setFont(font());
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    p.drawText(r, int(qtAlignment(alignment_)), paintedText());
}
