/*
 * Builds the bare frame shared by derived windows: a tool bar strip on top and an empty client
 * layout below. Derived constructors run after this one, so they can add buttons to Panel_ToolBar
 * at once.
 */
#include "framework/C_Global_Form5.h"

#include <QVBoxLayout>

TF_Global_Form5::TF_Global_Form5(QWidget* parent) : ui::Form(parent), siLang(this) {
    setObjectName(QStringLiteral("F_Global_Form5"));
    setBorder(Border::Single);
    setCentered(true);
    setWindowTitle(QStringLiteral("<Inserir um Título>"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    Panel_ToolBar = create<ui::ToolBarStrip>(QStringLiteral("Panel_ToolBar"), this);
    root->addWidget(Panel_ToolBar);
    registerComponent(Panel_ToolBar->topMargin());
    registerComponent(Panel_ToolBar->toolBar());
    registerComponent(Panel_ToolBar->bevel());

    // Panel_Separator_1: a white panel one pixel wide at the start of the bar.
    Panel_Separator_1 = create<QWidget>(QStringLiteral("Panel_Separator_1"));
    Panel_Separator_1->setFixedWidth(1);
    // A plain QWidget paints its palette's Window colour only with this switched on; without it
    // the white would not show.
    Panel_Separator_1->setAutoFillBackground(true);
    QPalette pal = Panel_Separator_1->palette();
    pal.setColor(QPalette::Window, Qt::white);
    Panel_Separator_1->setPalette(pal);
    Panel_ToolBar->addWidget(Panel_Separator_1);

    client_ = new QVBoxLayout;
    client_->setContentsMargins(0, 0, 0, 0);
    client_->setSpacing(0);
    // Stretch 1 lets the client area take the height left below the strip.
    root->addLayout(client_, 1);

    setClientSize(398, 210);
}
