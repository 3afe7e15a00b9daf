#pragma once
// TNumEdit: single-line edit for numbers. Filters the typed keys, keeps at
// most Decimals decimal digits, toggles the sign with "-", shows the value
// with thousands separators while unfocused and in plain fixed notation while
// focused, and keeps the focus while the value lies outside [MinValue,
// MaxValue] (both 0: no range). Separators come from the format settings.

#include <QLineEdit>

#include <functional>

class TNumEdit : public QLineEdit {
    Q_OBJECT
public:
    enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

    explicit TNumEdit(QWidget* parent = nullptr);

    double Value() const;
    void setValue(double v);

    quint8 Decimals() const { return decimals_; }
    void setDecimals(quint8 d);

    TAlignment Alignment() const { return alignment_; }
    void setNumAlignment(TAlignment a);

    bool ShowSeparator() const { return showSeparator_; }
    void setShowSeparator(bool on);

    double MinValue = 0;
    double MaxValue = 0;

    // Called instead of the beep when the range check on exit fails.
    std::function<void(TNumEdit*)> OnOutOfRange;
    // The exit event: runs when the field gives up the focus with a valid value.
    std::function<void(TNumEdit*)> OnExit;
    // The enter event: runs when the field takes the focus, after the whole
    // text was selected (not when its window is merely activated again).
    std::function<void(TNumEdit*)> OnEnter;
    // Key-down event: runs for every key pressed in the field before the
    // field handles it; setting Key to 0 drops the key.
    std::function<void(TNumEdit*, int& Key, Qt::KeyboardModifiers Shift)> OnKeyDown;

    // The text painted while the field does not have the focus.
    QString paintedText() const;
    // True while the value satisfies the range (or no range is set).
    bool inRange() const;

signals:
    // A refused key or a failed range check without OnOutOfRange.
    void beeped();

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void beep();
    QString fixedText(double v) const;
    bool wholeTextSelected() const;
    bool fitsWidth(const QString& text) const;
    void typeText(const QString& s);
    void dropInnerMinus();

    quint8 decimals_ = 2;
    TAlignment alignment_ = TAlignment::taRightJustify;
    bool showSeparator_ = true;
    bool selectOnClick_ = false;
    bool entered_ = false;   // focused since the last real exit
};
