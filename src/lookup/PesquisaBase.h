#pragma once
// What the three lookup dialogs share: the dialog frame (tool bar with "&OK"
// and "&Cancela", a search panel, a read-only grid), the clause markers and
// the letter-case conversions of the search text.

#include "platform/db/Dataset.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ToolBar.h"

#include <QString>
#include <QVariant>

class QComboBox;
class QLineEdit;
class QRadioButton;
class QVBoxLayout;

enum class pgStyle { pgSingle, pgWordSearch };

namespace lookup {

inline const QString kWhereMarker = QStringLiteral("/* Clausula WHERE */");
inline const QString kOrderMarker = QStringLiteral("/* Clausula ORDER BY */");

// Upper/lower case of the letters a to z only (accented letters unchanged).
QString asciiUpper(const QString& s);
QString asciiLower(const QString& s);
// A field name as a quoted identifier ("NOME"; a double quote inside doubled).
QString quoted(const QString& field);
// Last line (0-based) that contains text, -1 when none.
int lastLineWith(const QStringList& lines, const QString& text);

}  // namespace lookup

// The frame of a lookup dialog.
class TF_PesquisaFrame : public ui::Form {
    Q_OBJECT
public:
    explicit TF_PesquisaFrame(QWidget* parent, const QString& name);

    db::Query Query;
    db::DataSource DataSource1;
    ui::ToolBarStrip* Panel_ToolBar;
    ui::FlatButton* B_OK;
    ui::FlatButton* B_Cancela;
    QWidget* Panel1;            // search panel
    ui::DBGrid* DBGrid1;
    ui::PopupMenu* PopupMenu1;  // the grid's menu, also the form's
    QAction* Pesquisar1;
    QAction* OK1;
    QAction* Cancela1;

    void B_OKClick() { closeWith(QDialog::Accepted); }
    void B_CancelaClick() { closeWith(QDialog::Rejected); }

protected:
    // Called for the search shortcut and the search button.
    virtual void Pesquisar() = 0;
    // The control whose Enter runs the panel's own search item.
    virtual bool isSearchControl(QWidget* w) const = 0;
    virtual void PanelEnter() = 0;
    virtual void DBGrid1TitleClick(const QString& field) = 0;

    void previewKey(QKeyEvent* e, bool& handled) override;
    QVBoxLayout* panelLayout_ = nullptr;
};
