/*
 * Builds a dialog frame with a button strip on top and an empty layout below it, which
 * clientLayout hands out for the dialog's own controls. Each button's click runs its virtual
 * handler inside ui::guard and ends in closeWith with Accepted or Rejected. Key preview lets
 * FormKeyPress see Enter before the focused control does and turn it into a move to the next
 * control.
 */
#include "framework/C_Filter5.h"

#include "platform/ui/Application.h"
#include "platform/ui/DataControls.h"

#include <QKeyEvent>
#include <QVBoxLayout>

TFilter5::TFilter5(QWidget* parent) : ui::Form(parent), siLang(this) {
    setObjectName(QStringLiteral("Filter5"));
    setBorder(Border::Single);
    setCentered(true);
    setKeyPreview(true);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    Panel_ToolBar = create<ui::ToolBarStrip>(QStringLiteral("Panel_ToolBar"), this);
    root->addWidget(Panel_ToolBar);
    Panel_ToolBar->addGap(5);
    SpeedButton2 = Panel_ToolBar->addButton(QStringLiteral("SpeedButton2"), QStringLiteral("&OK"), ui::Picture::Ok,
                                            {}, QSize(76, 25));
    SpeedButton1 = Panel_ToolBar->addButton(QStringLiteral("SpeedButton1"), QStringLiteral("&Cancela"),
                                            ui::Picture::Cancel, {}, QSize(76, 25));
    connect(SpeedButton2, &QAbstractButton::clicked, this,
            [this] { ui::guard([this] { SpeedButton2Click(SpeedButton2); }); });
    connect(SpeedButton1, &QAbstractButton::clicked, this,
            [this] { ui::guard([this] { SpeedButton1Click(SpeedButton1); }); });
    client_ = new QVBoxLayout;
    client_->setContentsMargins(0, 0, 0, 0);
    // Stretch 1 gives the client layout the height that the strip leaves over.
    root->addLayout(client_, 1);
    setClientSize(405, 187);
}

void TFilter5::SpeedButton2Click(QObject*) {
    setActiveControl(nullptr);
    closeWith(QDialog::Accepted);
}

void TFilter5::SpeedButton1Click(QObject*) {
    setActiveControl(nullptr);
    closeWith(QDialog::Rejected);
}

void TFilter5::FormKeyPress(QKeyEvent* Key, bool& Handled) {
    if (Key->key() != Qt::Key_Return && Key->key() != Qt::Key_Enter)
        return;
    QWidget* focused = activeControl();
    if (!focused)
        return;
    // Climbs from the focused widget towards the form, since the focus may sit in an editor nested
    // inside the grid. Handled is left untouched there.
    for (QWidget* w = focused; w && w != this; w = w->parentWidget()) {
        if (qobject_cast<ui::DBGrid*>(w)) {
            ui::enterMovesOn(focused, Key);
            return;
        }
    }
    // Set before the move, so Enter is consumed even if focusNextControl throws.
    Handled = true;
    try {
        ui::focusNextControl(focused, true);
    } catch (...) {
        // An error while moving on is ignored.
    }
}
