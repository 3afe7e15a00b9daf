/*
 * Shows a report or a finished document in a modal window and lets the user page, zoom, print and
 * save it as PDF. Execute gives the viewer its content and focuses the page box, whose enter event
 * starts the generation of a report; the Executed flag, shared with the PDF button, keeps that to
 * one run until FormShow clears it. The viewer's signals bring the page number and the status text
 * back to the controls. The page box also serves as the keyboard control for scrolling.
 */
#include "framework/U_Preview.h"

#include "framework/PrintOutput.h"
#include "platform/files/FileDialog.h"
#include "platform/report/PageViewer.h"
#include "platform/report/Report.h"
#include "platform/ui/Application.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// A sunken group of the toolbar with its navy title above the controls.
QFrame* grupo(ui::Form* form, const QString& name, const QString& title, int width, QHBoxLayout*& row) {
    // The caller's row pointer is overwritten with the new group's empty row, so a group's
    // controls must be added before the next call with the same variable.
    auto* g = form->create<QFrame>(name);
    g->setFrameShape(QFrame::Panel);
    g->setFrameShadow(QFrame::Sunken);
    g->setFixedSize(width, 49);
    auto* v = new QVBoxLayout(g);
    v->setContentsMargins(3, 1, 3, 2);
    v->setSpacing(1);
    auto* t = new QLabel(title, g);
    t->setFont(ui::boldFont());
    QPalette pal = t->palette();
    pal.setColor(QPalette::WindowText, ui::navy());
    t->setPalette(pal);
    t->setAlignment(Qt::AlignHCenter);
    v->addWidget(t);
    row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    v->addLayout(row);
    return g;
}

}  // namespace

TF_Preview::TF_Preview(QWidget* parent) : ui::Form(parent) {
    setObjectName(QStringLiteral("F_Preview"));
    setWindowTitle(QStringLiteral("Visualização"));
    setBorder(Border::Sizeable, true);
    setCentered(true);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // ---- toolbar: 55 pixels, white, a rule along its bottom edge
    ToolBar1 = create<QWidget>(QStringLiteral("ToolBar1"));
    ToolBar1->setFixedHeight(55);
    ToolBar1->setAutoFillBackground(true);
    QPalette white = ToolBar1->palette();
    white.setColor(QPalette::Window, Qt::white);
    ToolBar1->setPalette(white);
    auto* tb = new QVBoxLayout(ToolBar1);
    tb->setContentsMargins(0, 0, 0, 0);
    tb->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(2, 2, 2, 2);
    bar->setSpacing(2);
    tb->addLayout(bar, 1);
    auto* rule = new QFrame(ToolBar1);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    tb->addWidget(rule);
    root->addWidget(ToolBar1);

    // Captures by reference, which holds only because it is called inside the constructor.
    auto button = [&](const char* name, const QString& caption, ui::Picture pic, const QString& hint, QSize size,
                      void (TF_Preview::*handler)(QObject*)) {
        auto* b = create<ui::FlatButton>(QString::fromLatin1(name), caption, pic);
        b->setHint(hint);
        b->setFixedSize(size);
        if (caption.isEmpty())
            b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        // This inner lambda outlives the constructor, so it copies the button and the handler; the
        // button is passed on as the sender.
        connect(b, &QAbstractButton::clicked, this, [this, b, handler] { ui::guard([&] { (this->*handler)(b); }); });
        return b;
    };
    const QSize big(65, 50), small(25, 25);
    B_Sair = button("B_Sair", QStringLiteral("&Sair"), ui::Picture::Exit, QStringLiteral("Fechar a janela"), big,
                    &TF_Preview::B_SairClick);
    B_Imprime = button("B_Imprime", QStringLiteral("&Imprime"), ui::Picture::Print,
                       QStringLiteral("Imprimir o relatório"), big, &TF_Preview::B_ImprimeClick);
    B_SalvarPDF = button("B_SalvarPDF", QStringLiteral("P&DF"), ui::Picture::Save, QStringLiteral("Salvar como PDF"),
                         big, &TF_Preview::B_SalvarPDFClick);
    bar->addWidget(B_Sair);
    bar->addWidget(B_Imprime);
    bar->addWidget(B_SalvarPDF);
    auto* divider = new QFrame(ToolBar1);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Sunken);
    bar->addWidget(divider);

    QHBoxLayout* row = nullptr;
    Panel2 = grupo(this, QStringLiteral("Panel2"), QStringLiteral("Paginação"), 155, row);
    SpeedButton3 = button("SpeedButton3", {}, ui::Picture::First, QStringLiteral("Primeira página"), small,
                          &TF_Preview::SpeedButton3Click);
    SpeedButton4 = button("SpeedButton4", {}, ui::Picture::Prior, QStringLiteral("Página anterior"), small,
                          &TF_Preview::SpeedButton4Click);
    NumEdit1 = create<TNumEdit>(QStringLiteral("NumEdit1"), Panel2);
    // With no decimals the box refuses the separator key, so only whole page numbers can be typed.
    // MinValue and MaxValue stay 0, which means no range: the box never holds the focus back over
    // a page number.
    NumEdit1->setDecimals(0);
    NumEdit1->setShowSeparator(true);
    NumEdit1->setNumAlignment(TNumEdit::TAlignment::taCenter);
    NumEdit1->setFont(ui::boldFont(10));
    NumEdit1->setFixedSize(34, 24);
    NumEdit1->setToolTip(QStringLiteral("Ir para a página ..."));
    NumEdit1->setValue(1);
    NumEdit1->OnEnter = [this](TNumEdit* s) { ui::guard([&] { NumEdit1Enter(s); }); };
    NumEdit1->OnExit = [this](TNumEdit* s) { ui::guard([&] { NumEdit1Exit(s); }); };
    NumEdit1->OnKeyDown = [this](TNumEdit* s, int& key, Qt::KeyboardModifiers shift) {
        ui::guard([&] { NumEdit1KeyDown(s, key, shift); });
    };
    SpeedButton5 = button("SpeedButton5", {}, ui::Picture::Next, QStringLiteral("Próxima página"), small,
                          &TF_Preview::SpeedButton5Click);
    SpeedButton6 = button("SpeedButton6", {}, ui::Picture::Last, QStringLiteral("Última página"), small,
                          &TF_Preview::SpeedButton6Click);
    // The buttons were created without naming the group; adding them to its row makes them
    // children of Panel2.
    for (QWidget* w : std::initializer_list<QWidget*>{SpeedButton3, SpeedButton4, NumEdit1, SpeedButton5, SpeedButton6})
        row->addWidget(w, 0, Qt::AlignVCenter);
    bar->addWidget(Panel2);

    Panel3 = grupo(this, QStringLiteral("Panel3"), QStringLiteral("Zoom"), 138, row);
    AdrockComboBox1 = create<QComboBox>(QStringLiteral("AdrockComboBox1"), Panel3);
    AdrockComboBox1->setToolTip(QStringLiteral("Zoom"));
    AdrockComboBox1->setFixedWidth(124);
    // The order is fixed: aplicaZoom picks the zoom by the item's index, so a new or moved entry
    // needs the same change in its switch.
    AdrockComboBox1->addItems({QStringLiteral("Largura da Página"), QStringLiteral("Página Inteira"),
                               QStringLiteral("Tamanho Normal"), QStringLiteral("10%"), QStringLiteral("25%"),
                               QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"),
                               QStringLiteral("150%")});
    // activated is emitted even when the user picks the item already shown, so the zoom is applied
    // and the focus returns to the page box then too.
    connect(AdrockComboBox1, &QComboBox::activated, this,
            [this] { ui::guard([this] { AdrockComboBox1Change(AdrockComboBox1); }); });
    row->addWidget(AdrockComboBox1, 0, Qt::AlignVCenter);
    bar->addWidget(Panel3);
    bar->addStretch(1);

    // ---- the page viewer
    ppViewer1 = create<rpt::PageViewer>(QStringLiteral("ppViewer1"), this);
    // The stretch of 1 gives the viewer the height left over by the toolbar and the status line,
    // which are fixed.
    root->addWidget(ppViewer1, 1);
    connect(ppViewer1, &rpt::PageViewer::pageChanged, this,
            [this] { ui::guard([this] { ppViewer1PageChange(ppViewer1); }); });
    connect(ppViewer1, &rpt::PageViewer::statusChanged, this,
            [this] { ui::guard([this] { ppViewer1StatusChange(ppViewer1); }); });
    // The pages after the first are laid out while the window is open; an
    // error there reaches the error dialog as one of the first page would.
    connect(ppViewer1, &rpt::PageViewer::generationFailed, this,
            [](std::exception_ptr e) { ui::guard([e] { std::rethrow_exception(e); }); });

    // ---- status line
    Panel1 = create<QWidget>(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(15);
    auto* sl = new QHBoxLayout(Panel1);
    sl->setContentsMargins(4, 0, 4, 0);
    L_Status = create<QLabel>(QStringLiteral("L_Status"), Panel1);
    L_Status->setFont(ui::boldFont());
    L_Status->setText(QStringLiteral("..."));
    sl->addWidget(L_Status);
    root->addWidget(Panel1);

    // ---- popup menu
    PopupMenu1 = new ui::PopupMenu(this, QStringLiteral("PopupMenu1"));
    PopupMenu1->attachTo(this);
    Imprime1 = PopupMenu1->addItem(QStringLiteral("Imprime1"), QStringLiteral("Imprime"), ui::keys::ctrlP(), B_Imprime);
    SalvarPDF1 = PopupMenu1->addItem(QStringLiteral("SalvarPDF1"), QStringLiteral("Salvar como PDF"),
                                     ui::keys::ctrlS(), B_SalvarPDF);
    PopupMenu1->addSeparator();
    Irparapgina1 = PopupMenu1->addItem(QStringLiteral("Irparapgina1"), QStringLiteral("Ir para página ..."),
                                       QKeySequence(Qt::CTRL | Qt::Key_G), [this] { NumEdit1->setFocus(Qt::ShortcutFocusReason); });
    // Ctrl+Z is also undo in a line edit; it reaches this item from the page box because
    // TNumEdit::event leaves the combination unclaimed.
    Zoom1 = PopupMenu1->addItem(QStringLiteral("Zoom1"), QStringLiteral("Zoom"), QKeySequence(Qt::CTRL | Qt::Key_Z),
                                [this] { AdrockComboBox1->setFocus(Qt::ShortcutFocusReason); });
    PopupMenu1->addSeparator();
    Sair1 = PopupMenu1->addItem(QStringLiteral("Sair1"), QStringLiteral("Sair"), ui::keys::esc(), B_Sair);

    // The page-number box is the first stop of the tab order.
    setTabOrder(NumEdit1, AdrockComboBox1);
    setTabOrder(AdrockComboBox1, ppViewer1);
    setClientSize(979, 692);
}

TF_Preview::~TF_Preview() = default;

// Closing the window ends a layout still in progress: nothing of the report
// runs after the window is gone.
void TF_Preview::hideEvent(QHideEvent* e) {
    // A spontaneous hide comes from the window system, as when the window is minimised; generation
    // goes on then. Only a hide made by the program, such as closing, stops it.
    if (!e->spontaneous())
        ppViewer1->stopGeneration();
    ui::Form::hideEvent(e);
}

void TF_Preview::Execute(rpt::Report* Report) {
    // Set before the focus moves, because NumEdit1Enter does nothing while report_ is null. The
    // report is not owned here and must live until showModal returns.
    report_ = Report;
    ppViewer1->setReport(Report);
    setWindowState(windowState() | Qt::WindowMaximized);
    // The window is not visible yet, so Qt delivers this focus once it is shown and active. The
    // enter event, and with it generate(), then runs with the window already open.
    NumEdit1->setFocus();
    showModal();
}

void TF_Preview::Execute(rpt::Document Document) {
    // A null report_ tells NumEdit1Enter and B_SalvarPDFClick that the pages are ready and nothing
    // is to be generated.
    report_ = nullptr;
    ppViewer1->setReport(nullptr);
    ppViewer1->setDocument(std::move(Document));
    setWindowState(windowState() | Qt::WindowMaximized);
    NumEdit1->setFocus();
    showModal();
}

// ---------------------------------------------------------------------------
void TF_Preview::FormShow(QObject*) {
    // Cleared when the window is shown, so a window used a second time generates its new report.
    Executed = false;
    // The list shows its item without running its change action.
    const QSignalBlocker block(AdrockComboBox1);
    AdrockComboBox1->setCurrentIndex(ZoomInicial);
    // Called directly because the blocked combo box does not report the change. ZoomInicial has to
    // be an index that both the list and aplicaZoom know.
    aplicaZoom(ZoomInicial);
}

void TF_Preview::NumEdit1Enter(QObject*) {
    if (Executed || !report_)
        return;
    // Set before the call, so a second entry into the box while generate() runs does not start it
    // again.
    Executed = true;
    ppViewer1->generate();
}

void TF_Preview::irParaPagina() {
    // The value as text, read back as a whole number.
    bool ok = false;
    // Rounds to a whole number and checks the int range: 12 becomes "12" and then 12, while
    // 99999999999 fails toInt and leaves the page as it is. An empty box has the value 0, which is
    // passed to gotoPage like any other number.
    const int page = QString::number(NumEdit1->Value(), 'f', 0).toInt(&ok);
    if (ok)
        ppViewer1->gotoPage(page);
}

// Typing 7 and tabbing away goes to page 7, just as Enter does.
void TF_Preview::NumEdit1Exit(QObject*) { irParaPagina(); }

// Runs before the box handles the key and never sets Key to 0, so the box still gets it: Left
// scrolls the page and also moves the caret.
void TF_Preview::NumEdit1KeyDown(QObject*, int& Key, Qt::KeyboardModifiers Shift) {
    QScrollBar* v = ppViewer1->verticalScrollBar();
    QScrollBar* h = ppViewer1->horizontalScrollBar();
    // The bottom of the page: the range less the visible height, which is
    // the scroll bar's maximum.
    const int bottom = v->maximum();
    // Only the four named modifiers are compared, so Ctrl+Home from the numeric keypad counts
    // although Qt adds a keypad flag. Ctrl+Shift+Home does not count and scrolls to the top
    // instead.
    const bool ctrlOnly = (Shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) ==
                          Qt::ControlModifier;
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: irParaPagina(); break;
    // No limit checks are needed in these cases, since a scroll bar clamps setValue to its range.
    case Qt::Key_Down: v->setValue(v->value() + v->singleStep()); break;
    case Qt::Key_Up: v->setValue(v->value() - v->singleStep()); break;
    case Qt::Key_Right: h->setValue(h->value() + h->singleStep()); break;
    case Qt::Key_Left: h->setValue(h->value() - h->singleStep()); break;
    case Qt::Key_PageDown:
        // Moves ten steps at a time and turns the page only from the very bottom. With a step of
        // 20, a maximum of 300 and a value of 150, the first press asks for 350 and stops at 300;
        // the second finds the bottom and goes on to the top of the next page. A page that fits
        // the window has a maximum of 0, so one press is enough.
        if (v->value() == bottom) {
            ppViewer1->nextPage();
            v->setValue(0);
        } else {
            v->setValue(v->value() + 10 * v->singleStep());
        }
        break;
    case Qt::Key_PageUp:
        if (v->value() == 0) {
            ppViewer1->priorPage();
            // Reads the maximum anew instead of using bottom, which was taken before the page
            // changed and may not fit the page now shown.
            v->setValue(v->maximum());
        } else {
            v->setValue(v->value() - 10 * v->singleStep());
        }
        break;
    case Qt::Key_Home:
        if (ctrlOnly)
            ppViewer1->firstPage();
        else
            v->setValue(0);
        break;
    case Qt::Key_End:
        if (ctrlOnly)
            ppViewer1->lastPage();
        else
            v->setValue(v->maximum());
        break;
    default: break;
    }
}

// setValue runs neither OnExit nor gotoPage, so the update ends here. With the focus in the box it
// also selects the number, and the next digit typed replaces it.
void TF_Preview::ppViewer1PageChange(QObject*) { NumEdit1->setValue(ppViewer1->absolutePageNo()); }

void TF_Preview::ppViewer1StatusChange(QObject*) { L_Status->setText(ppViewer1->status()); }

// The index follows the combo box's list: 5 is "50%" and sets 50. Items 2 and 7 both give 100, and
// an index outside the list, such as -1 for no selection, keeps the current zoom.
void TF_Preview::aplicaZoom(int item) {
    switch (item) {
    case 0: ppViewer1->setZoomSetting(rpt::ZoomSetting::PageWidth); break;
    case 1: ppViewer1->setZoomSetting(rpt::ZoomSetting::WholePage); break;
    case 2: ppViewer1->setZoomPercentage(100); break;
    case 3: ppViewer1->setZoomPercentage(10); break;
    case 4: ppViewer1->setZoomPercentage(25); break;
    case 5: ppViewer1->setZoomPercentage(50); break;
    case 6: ppViewer1->setZoomPercentage(75); break;
    case 7: ppViewer1->setZoomPercentage(100); break;
    case 8: ppViewer1->setZoomPercentage(150); break;
    default: break;
    }
}

void TF_Preview::AdrockComboBox1Change(QObject*) {
    aplicaZoom(AdrockComboBox1->currentIndex());
    // The scrolling keys are handled in the page box, so the focus goes back there for them to
    // work after a zoom change.
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

void TF_Preview::B_ImprimeClick(QObject*) {
    // Without any printer the window says so and offers the PDF instead.
    if (printout::environment().defaultPrinter().isEmpty()) {
        // The offer needs pages to save; with none the click ends without a message.
        if (ppViewer1->pageCount() > 0)
            printout::ofereceSalvarPdf(ppViewer1->document(), this);
        return;
    }
    ppViewer1->print();
}

void TF_Preview::B_SalvarPDFClick(QObject*) {
    // The pages as shown: generated once, saved as they are.
    if (!Executed && report_) {
        Executed = true;
        ppViewer1->generate();
    }
    // Leaves before the status line is touched, so an empty report neither opens the dialog nor
    // changes the text.
    if (ppViewer1->pageCount() == 0)
        return;
    // Until the file is written the status line says that none was saved.
    L_Status->setText(QStringLiteral("PDF não salvo."));
    // A cancelled dialog returns an empty name and a failed write raises; both skip the lines that
    // report success, and the status keeps the text set above.
    const QString file = printout::salvaPdf(ppViewer1->document(), this);
    if (file.isEmpty())
        return;
    L_Status->setText(files::pdfSavedMessage(file));
    ui::showMessage(files::pdfSavedMessage(file));
}

// Closing hides the window, and hideEvent then stops a generation still in progress.
void TF_Preview::B_SairClick(QObject*) { close(); }

// These four move only the viewer; the page box follows through the pageChanged signal.
void TF_Preview::SpeedButton3Click(QObject*) { ppViewer1->firstPage(); }
void TF_Preview::SpeedButton4Click(QObject*) { ppViewer1->priorPage(); }
void TF_Preview::SpeedButton5Click(QObject*) { ppViewer1->nextPage(); }
void TF_Preview::SpeedButton6Click(QObject*) { ppViewer1->lastPage(); }
