#pragma once
// The white toolbar strip across the top of the screens and its flat buttons.
//
//   Panel_ToolBar (37 px, white)
//     Panel_TopToolBar   5-px white top margin
//     ToolBar1           30 px, buttons laid out left to right
//     Bevel_Panel        3-px bottom rule along the strip's last rows
//
// Buttons are FlatButtons: flat, picture above a bold navy caption, hint as
// tooltip, '&' mnemonic. Hide a button with setVisible(false) (test the flag
// with isHidden(): isVisible() also depends on the window being shown).

#include "platform/ui/Pictures.h"

#include <QFrame>
#include <QToolButton>

class QHBoxLayout;

namespace ui {

class FlatButton : public QToolButton {
    Q_OBJECT
public:
    explicit FlatButton(QWidget* parent = nullptr);
    FlatButton(const QString& caption, Picture pic, QWidget* parent = nullptr);

    void setPicture(Picture p);
    Picture pictureKind() const { return picture_; }
    // Caption colour (navy by default) and weight (bold by default).
    void setCaptionColor(const QColor& c);
    void setCaptionBold(bool bold);
    // The hint shown as a tooltip.
    void setHint(const QString& hint) { setToolTip(hint); }
    QString hint() const { return toolTip(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    Picture picture_ = Picture::None;
    QColor captionColor_;
    bool hover_ = false;
};

// Panel_ToolBar: the whole strip. Buttons go into toolBar() from the left.
class ToolBarStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int Height = 37;
    static constexpr int BevelHeight = 3;

    // Spans the top of parent and follows its width, unless it is put into
    // a layout.
    explicit ToolBarStrip(QWidget* parent = nullptr, const QString& name = QStringLiteral("Panel_ToolBar"));

    QWidget* topMargin() const { return top_; }   // Panel_TopToolBar
    QWidget* toolBar() const { return bar_; }     // ToolBar1
    QFrame* bevel() const { return bevel_; }      // Bevel_Panel

    // Adds a flat button (default 65 x 26) named name; registers it with the
    // form that holds the strip, when there is one.
    FlatButton* addButton(const QString& name, const QString& caption, Picture pic,
                          const QString& hint = {}, QSize size = QSize(65, 26));
    // Adds an empty gap of the given width.
    void addGap(int width);
    // Adds a divider (a thin vertical rule between groups of buttons).
    QWidget* addDivider(const QString& name = {});
    // Adds any widget at the right of the last one.
    void addWidget(QWidget* w);
    void addStretch();

protected:
    bool eventFilter(QObject* obj, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QWidget* top_;
    QWidget* bar_;
    QFrame* bevel_;
    QHBoxLayout* layout_;
};

}  // namespace ui
