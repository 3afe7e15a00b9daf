#pragma once
// TF_Preview: the window in which a report is read before it is printed.
// The engine's page viewer fills it under a toolbar of its own: close,
// print, save as PDF, page navigation around a page-number box, a zoom list,
// and a status line; a popup menu carries the shortcuts. The page-number box
// also scrolls the page from the keyboard.
//
//   TF_Preview p(owner);
//   p.Execute(report);    // generates on opening, returns when the window closes
//
// The first page shows as soon as it is laid out; the rest is laid out while
// the window is open (the status line reads "Página 1 de ..." until the count
// is known). Going to a page not yet laid out, printing and saving wait for
// the pages they need; closing the window stops the layout.

#include "framework/NumEdit.h"
#include "platform/ui/Form.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ToolBar.h"

#include <QComboBox>
#include <QLabel>

namespace rpt {
struct Document;
class Report;
class PageViewer;
}

class TF_Preview : public ui::Form {
    Q_OBJECT
public:
    explicit TF_Preview(QWidget* parent = nullptr);
    ~TF_Preview() override;

    // ---- toolbar
    QWidget* ToolBar1 = nullptr;
    ui::FlatButton* B_Sair = nullptr;
    ui::FlatButton* B_Imprime = nullptr;
    ui::FlatButton* B_SalvarPDF = nullptr;
    QFrame* Panel2 = nullptr;   // "Paginação"
    ui::FlatButton* SpeedButton3 = nullptr;
    ui::FlatButton* SpeedButton4 = nullptr;
    TNumEdit* NumEdit1 = nullptr;
    ui::FlatButton* SpeedButton5 = nullptr;
    ui::FlatButton* SpeedButton6 = nullptr;
    QFrame* Panel3 = nullptr;   // "Zoom"
    QComboBox* AdrockComboBox1 = nullptr;

    rpt::PageViewer* ppViewer1 = nullptr;

    QWidget* Panel1 = nullptr;  // status line
    QLabel* L_Status = nullptr;

    ui::PopupMenu* PopupMenu1 = nullptr;
    QAction *Imprime1 = nullptr, *SalvarPDF1 = nullptr, *Irparapgina1 = nullptr, *Zoom1 = nullptr,
            *Sair1 = nullptr;

    // The report has been generated into the viewer since the window was shown.
    bool Executed = false;

    // Attaches the report to the viewer and shows the window modally;
    // returns when the window closes.
    void Execute(rpt::Report* Report);
    // Shows pages already laid out (several printouts in one document) the
    // same way; nothing is generated.
    void Execute(rpt::Document Document);

    // The zoom list's item that the window opens with (its first,
    // "Largura da Página", unless the caller chooses another).
    int ZoomInicial = 0;

    // ---- event handlers
    virtual void FormShow(QObject* Sender);
    virtual void NumEdit1Enter(QObject* Sender);
    virtual void NumEdit1Exit(QObject* Sender);
    virtual void NumEdit1KeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    virtual void ppViewer1PageChange(QObject* Sender);
    virtual void ppViewer1StatusChange(QObject* Sender);
    virtual void AdrockComboBox1Change(QObject* Sender);
    virtual void B_ImprimeClick(QObject* Sender);
    virtual void B_SalvarPDFClick(QObject* Sender);
    virtual void B_SairClick(QObject* Sender);
    virtual void SpeedButton3Click(QObject* Sender);
    virtual void SpeedButton4Click(QObject* Sender);
    virtual void SpeedButton5Click(QObject* Sender);
    virtual void SpeedButton6Click(QObject* Sender);

protected:
    void onShow() override { FormShow(this); }
    void hideEvent(QHideEvent* e) override;

private:
    void aplicaZoom(int item);
    void irParaPagina();
    rpt::Report* report_ = nullptr;
};
