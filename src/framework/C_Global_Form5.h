#pragma once
// TF_Global_Form5: the frame of the module's simple windows, a white toolbar
// strip across the top (Panel_ToolBar: Panel_TopToolBar, ToolBar1 with
// Panel_Separator_1, Bevel_Panel) on a fixed 398 x 210 window.

#include "platform/ui/Form.h"
#include "platform/ui/Language.h"
#include "platform/ui/ToolBar.h"

#include <QVBoxLayout>

class TF_Global_Form5 : public ui::Form {
    Q_OBJECT
public:
    explicit TF_Global_Form5(QWidget* parent = nullptr);

    ui::ToolBarStrip* Panel_ToolBar = nullptr;
    QWidget* Panel_Separator_1 = nullptr;

    // The window's layout below the strip: descendants add their controls here.
    QVBoxLayout* clientLayout() const { return client_; }

protected:
    ui::LanguageTable siLang;

private:
    QVBoxLayout* client_ = nullptr;
};
