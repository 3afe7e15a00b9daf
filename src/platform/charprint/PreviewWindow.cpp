/*
 * Shows a document one sheet at a time in a modal window and sends it to a printer, a PDF, a file
 * or the mail client. The toolbar changes the current sheet, zoom and search text, and refresh
 * carries that state to the page label, the zoom box and the SheetView, which paints straight from
 * the window's own document. Printing and PDF output run inside runWithProgress, which handles
 * cancelling and turns exceptions into a message. SetupDialog edits a copy of the printer choice
 * that printNow later reads.
 */
#include "platform/charprint/PreviewWindow.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/FileDialog.h"

#include "platform/charprint/Outputs.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace charprint {

// One sheet on white paper at the window's zoom.
class SheetView : public QWidget {
public:
    // Holds a reference to the window's document, so it paints whatever doc_ contains at that
    // moment. After another document is loaded the window must call show again, because sheet_ is
    // an index into the sheets.
    SheetView(const Document& d, QWidget* parent) : QWidget(parent), doc_(d) {
        setAutoFillBackground(false);
    }
    // Hides QWidget::show() for calls on a SheetView; it sets what to paint and resizes the
    // widget. The sheet index is used unchecked, so the caller must pass one within the document,
    // as goTo ensures by clamping.
    void show(int sheet, int zoom, const QString& highlight) {
        sheet_ = sheet;
        highlight_ = highlight;
        if (doc_.sheets.empty()) {
            setFixedSize(200, 200);
        } else {
            const QSizeF mm = sheetSizeMm(doc_, doc_.sheets[size_t(sheet_)]);
            // Pixels per millimetre: at 96 dpi and 100% this is 3.78, so a sheet 223.2 mm wide
            // gets 843 pixels plus the two borders, 867 in all.
            const double px = logicalDpiX() / 25.4 * zoom / 100.0;
            setFixedSize(int(mm.width() * px) + 2 * kBorda, int(mm.height() * px) + 2 * kBorda);
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(128, 128, 128));
        if (doc_.sheets.empty())
            return;
        // The same border that show added is taken off again, so the paper keeps the sheet's
        // proportions.
        const QRectF papel = QRectF(rect()).adjusted(kBorda, kBorda, -kBorda, -kBorda);
        // The shadow is painted before the paper, which leaves it visible only along the right and
        // bottom edges.
        p.fillRect(papel.translated(3, 3), QColor(64, 64, 64));
        p.fillRect(papel, Qt::white);
        p.setRenderHint(QPainter::TextAntialiasing);
        paintSheet(p, doc_, doc_.sheets[size_t(sheet_)], papel, highlight_);
    }

private:
    // Grey rim around the paper in pixels, independent of the zoom; sizing and painting must use
    // the same value.
    static constexpr int kBorda = 12;
    const Document& doc_;
    int sheet_ = 0;
    QString highlight_;
};

PreviewWindow::PreviewWindow(Document doc, const PreviewSettings& settings, QWidget* parent)
    : QDialog(parent), doc_(std::move(doc)), settings_(settings) {
    setObjectName(QStringLiteral("RDprintPreview"));
    setWindowTitle(settings_.caption);
    setModal(true);
    // Fits a 1366 x 768 screen with its frame and the desktop's panel.
    QSize tamanho(1000, 660);
    // On a screen with 1024 x 600 available the limit is 1004 x 540, so the window opens at 1000 x
    // 540.
    if (const QScreen* tela = screen())
        tamanho = tamanho.boundedTo(tela->availableGeometry().size() - QSize(20, 60));
    resize(tamanho);
    choice.copies = std::max(1, doc_.copies);

    auto* barra = new QToolBar(this);
    const auto botao = [&](const QString& nome, const QString& texto, auto fn) {
        QAction* a = barra->addAction(texto, this, fn);
        a->setObjectName(nome);
        return a;
    };
    botao(QStringLiteral("B_Primeira"), QStringLiteral("|<"), [this] { goTo(0); });
    // No check for the first or last sheet is needed here, as goTo clamps the index.
    botao(QStringLiteral("B_Anterior"), QStringLiteral("<"), [this] { goTo(atual_ - 1); });
    pagina_ = new QLabel(barra);
    pagina_->setObjectName(QStringLiteral("L_Pagina"));
    barra->addWidget(pagina_);
    botao(QStringLiteral("B_Proxima"), QStringLiteral(">"), [this] { goTo(atual_ + 1); });
    botao(QStringLiteral("B_Ultima"), QStringLiteral(">|"), [this] { goTo(int(doc_.sheets.size()) - 1); });
    barra->addSeparator();
    zoomBox_ = new QComboBox(barra);
    zoomBox_->setObjectName(QStringLiteral("CB_Zoom"));
    for (int z : {50, 75, 100, 125, 150, 200, 300})
        zoomBox_->addItem(QStringLiteral("%1%").arg(z), z);
    // activated reports only a choice made by the user, so the setCurrentIndex in refresh does not
    // come back into setZoom.
    connect(zoomBox_, &QComboBox::activated, this, [this](int i) { setZoom(zoomBox_->itemData(i).toInt()); });
    barra->addWidget(zoomBox_);
    barra->addSeparator();
    botao(QStringLiteral("B_Imprimir"), QStringLiteral("Imprimir"), [this] { printNow(); });
    botao(QStringLiteral("B_Configurar"), QStringLiteral("Configurar"), [this] { setup(); });
    botao(QStringLiteral("B_Salvar"), QStringLiteral("Salvar"), [this] {
        const QString f = files::getSaveFileName(this, QStringLiteral("Salvar"), QString(),
                                                       QStringLiteral("Impress\u00e3o (*.rdp)"));
        if (!f.isEmpty())
            saveDocument(f);
    });
    botao(QStringLiteral("B_Abrir"), QStringLiteral("Abrir"), [this] {
        const QString f = files::getOpenFileName(this, QStringLiteral("Abrir"), QString(),
                                                       QStringLiteral("Impress\u00e3o (*.rdp)"));
        if (!f.isEmpty())
            loadDocument(f);
    });
    botao(QStringLiteral("B_PDF"), QStringLiteral("PDF"), [this] {
        // The dialog asks before replacing a file that exists.
        const QString f = files::getSaveFileName(this, QStringLiteral("Salvar como PDF"), suggestedPdf(),
                                                 QStringLiteral("PDF (*.pdf)"));
        if (!f.isEmpty())
            savePdfAndTell(files::withPdfSuffix(f));
    });
    botao(QStringLiteral("B_Email"), QStringLiteral("E-mail"), [this] { mail(); });
    barra->addSeparator();
    buscaEdit_ = new QLineEdit(barra);
    buscaEdit_->setObjectName(QStringLiteral("E_Busca"));
    buscaEdit_->setPlaceholderText(QStringLiteral("Procurar"));
    buscaEdit_->setMaximumWidth(160);
    barra->addWidget(buscaEdit_);
    // Shared by the Return key and the button; repeating it with the same text moves on to the
    // next hit.
    const auto procurar = [this] {
        if (!find(buscaEdit_->text()))
            QMessageBox::information(this, settings_.caption,
                                     QStringLiteral("Texto \"%1\" n\u00e3o encontrado.").arg(buscaEdit_->text()));
    };
    connect(buscaEdit_, &QLineEdit::returnPressed, this, procurar);
    botao(QStringLiteral("B_Procurar"), QStringLiteral("Procurar"), procurar);
    botao(QStringLiteral("B_Fechar"), QStringLiteral("Fechar"), [this] { accept(); });

    view_ = new SheetView(doc_, this);
    scroll_ = new QScrollArea(this);
    scroll_->setBackgroundRole(QPalette::Dark);
    scroll_->setAlignment(Qt::AlignCenter);
    // The scroll area takes ownership of the view.
    scroll_->setWidget(view_);

    // The document's warnings, above the sheets, for the clerk to check.
    avisos_ = new QLabel(this);
    avisos_->setObjectName(QStringLiteral("L_Avisos"));
    avisos_->setWordWrap(true);
    avisos_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    avisos_->setContentsMargins(8, 4, 8, 4);
    avisos_->setStyleSheet(QStringLiteral("QLabel { background: #fff3b0; color: #5a3d00; }"));

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(barra);
    lay->addWidget(avisos_);
    lay->addWidget(scroll_, 1);
    // Must stay last: it calls refresh, which uses the label, the zoom box, the view and the
    // warnings created above.
    setZoom(settings_.zoom);
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::refresh() {
    avisos_->setVisible(!doc_.warnings.isEmpty());
    avisos_->setText(doc_.warnings.isEmpty()
                         ? QString()
                         : QStringLiteral("Confira antes de entregar:\n") + doc_.warnings.join(QLatin1Char('\n')));
    const int n = int(doc_.sheets.size());
    // An empty document reads as page 0 of 0.
    pagina_->setText(QStringLiteral(" P\u00e1gina %1 de %2 ").arg(n ? atual_ + 1 : 0).arg(n));
    view_->show(atual_, zoom_, busca_);
    // A zoom that is not in the list, such as 110, gives -1 and leaves the box as it was.
    const int i = zoomBox_->findData(zoom_);
    if (i >= 0)
        zoomBox_->setCurrentIndex(i);
}

void PreviewWindow::setZoom(int percent) {
    // Wider than the list of the zoom box, so the settings may ask for values the box does not
    // offer.
    zoom_ = std::clamp(percent, 10, 400);
    refresh();
}

void PreviewWindow::goTo(int sheet) {
    const int n = int(doc_.sheets.size());
    // An empty document is handled apart because clamp needs a lower bound not above the upper
    // one, and n - 1 would be -1.
    atual_ = n ? std::clamp(sheet, 0, n - 1) : 0;
    // Forgets the last hit, so the next search starts at the first cell of the sheet now shown.
    achadoCelula_ = -1;
    refresh();
}

// Goes to the next cell containing the text, ignoring case, and returns false when there is none
// or nothing to search. A hit is remembered as sheet and cell, which lets the next call continue
// after it.
bool PreviewWindow::find(const QString& what) {
    if (what.isEmpty() || doc_.sheets.empty())
        return false;
    // A different text starts again at the top of the current sheet; a change of case alone
    // continues the running search.
    if (what.compare(busca_, Qt::CaseInsensitive) != 0)
        achadoCelula_ = -1;
    busca_ = what;
    const int n = int(doc_.sheets.size());
    // Walk the cells from the one after the last hit, through every sheet once.
    int folha = atual_, celula = achadoCelula_ + 1;
    // One turn more than there are sheets: the starting sheet is visited again from its first
    // cell, to reach the cells before the starting point. With 3 sheets, starting at index 1 and
    // cell 5, the order is 1 from cell 5, then 2, 0 and the whole of 1. A sole hit is thus found
    // again.
    for (int volta = 0; volta <= n; ++volta) {
        const Sheet& s = doc_.sheets[size_t(folha)];
        for (int c = celula; c < int(s.cells.size()); ++c)
            if (printedText(doc_, s.cells[size_t(c)]).contains(what, Qt::CaseInsensitive)) {
                // Set directly rather than through goTo, which would reset the hit just found.
                atual_ = folha;
                achadoCelula_ = c;
                refresh();
                return true;
            }
        folha = (folha + 1) % n;
        celula = 0;
    }
    // Without a hit the old highlight goes too, while the sheet shown stays the same.
    busca_.clear();
    refresh();
    return false;
}

// Runs the job on the calling thread and hands it a Progress that returns false once the user
// cancels. The result is true only if the job neither threw nor was cancelled; an exception is
// shown here, so callers need not report it again.
bool PreviewWindow::runWithProgress(const QString& what, const std::function<void(const Progress&)>& job) {
    std::unique_ptr<QProgressDialog> dlg;
    // Without a dialog the callback keeps answering true, so the job cannot be cancelled.
    if (settings_.progress) {
        dlg = std::make_unique<QProgressDialog>(what, QStringLiteral("Cancelar"), 0, int(doc_.sheets.size()), this);
        dlg->setWindowModality(Qt::WindowModal);
        dlg->setMinimumDuration(300);
    }
    bool completo = true;
    try {
        job([&](int done, int total) {
            if (!dlg)
                return true;
            dlg->setMaximum(total);
            dlg->setValue(done);
            // Lets the click on the cancel button arrive while the job keeps this thread busy; the
            // flag is read only afterwards.
            QCoreApplication::processEvents();
            completo = !dlg->wasCanceled();
            return completo;
        });
    } catch (const std::exception& e) {
        // The messages thrown by the outputs are built with toStdString, which gives UTF-8, hence
        // the conversion back.
        QMessageBox::warning(this, settings_.caption, QString::fromUtf8(e.what()));
        return false;
    }
    return completo;
}

// Says nothing on success, unlike savePdfAndTell.
bool PreviewWindow::savePdf(const QString& file) {
    return runWithProgress(QStringLiteral("Gerando PDF..."), [&](const Progress& p) { writePdf(doc_, file, p); });
}

void PreviewWindow::saveDocument(const QString& file) {
    try {
        files::writeFile(file, toJson(doc_));
    } catch (const files::WriteError& e) {
        QMessageBox::warning(this, settings_.caption, e.message());
    }
}

// Reading and parsing come before the assignment, so a file that fails there leaves the present
// document on show.
void PreviewWindow::loadDocument(const QString& file) {
    try {
        // Never a file of the open database: its descriptor would drop the locks.
        doc_ = fromJson(files::readFile(file));
    } catch (const std::exception& e) {
        QMessageBox::warning(this, settings_.caption, QString::fromUtf8(e.what()));
        return;
    }
    // The old search and sheet index belong to the former document; goTo also resets the hit and
    // resizes the view.
    busca_.clear();
    goTo(0);
}

void PreviewWindow::printNow() {
    // A copy, so that the number of copies chosen in the window applies to this job and leaves
    // doc_ unchanged.
    Document d = doc_;
    d.copies = choice.copies;
    if (choice.raw) {
        // A raw job has no default queue to fall back on, so a name is required.
        if (choice.printer.isEmpty()) {
            QMessageBox::warning(this, settings_.caption,
                                 QStringLiteral("Escolha a fila da impressora matricial em \"Configurar\"."));
            return;
        }
        // printRaw reports no sheets, so this path has no point at which to cancel.
        runWithProgress(QStringLiteral("Imprimindo..."), [&](const Progress&) { printRaw(d, choice.printer); });
        return;
    }
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        QMessageBox::warning(this, settings_.caption,
                             QStringLiteral("Nenhuma impressora instalada. Use \"PDF\" para gravar o documento."));
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    // With no name chosen the QPrinter keeps the system's default printer.
    if (!choice.printer.isEmpty())
        printer.setPrinterName(choice.printer);
    runWithProgress(QStringLiteral("Imprimindo..."), [&](const Progress& p) { printGraphic(d, printer, p); });
}

// The dialog works on its own values; choice changes only when it is accepted.
void PreviewWindow::setup() {
    SetupDialog dlg(choice, settings_.setupCaption, this);
    if (dlg.exec() == QDialog::Accepted)
        choice = dlg.choice();
}

QString PreviewWindow::suggestedPdf() const { return files::suggestedPdfPath(doc_.title); }

// Saves the PDF and shows one message for each outcome: saved, failed or cancelled.
// runWithProgress returns false for both failure and cancelling, and failed tells them apart.
bool PreviewWindow::savePdfAndTell(const QString& file) {
    bool failed = false;
    const bool done = runWithProgress(QStringLiteral("Gerando PDF..."), [&](const Progress& p) {
        try {
            writePdf(doc_, file, p);
        } catch (const std::exception& e) {
            failed = true;
            // Thrown again with a prefix, so that runWithProgress shows the cause and the second
            // message below is skipped.
            throw std::runtime_error(
                QStringLiteral("O PDF n\u00e3o foi salvo: %1").arg(QString::fromUtf8(e.what())).toStdString());
        }
    });
    if (!done) {
        // A failure was told with its cause; a cancelled one is told here.
        if (!failed)
            QMessageBox::warning(this, settings_.caption, QStringLiteral("O PDF n\u00e3o foi salvo."));
        return false;
    }
    // Reached only after a complete save, so a failed or cancelled one does not change the
    // remembered folder.
    files::rememberPdfFolder(file);
    QMessageBox::information(this, settings_.caption, files::pdfSavedMessage(file));
    return true;
}

// Writes the PDF to the temporary folder and opens a new message with it. The file is left there
// because the mail program runs on its own and may read it after this method has returned.
void PreviewWindow::mail() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    const QString file = QDir(dir).filePath(QFileInfo(files::suggestedPdfPath(doc_.title)).fileName());
    // The mailto address is tried only if xdg-email cannot be started, and the warning appears
    // when both fail. Title and path are percent-encoded so that a space or & cannot break the
    // address, and they go into a single arg call, which does not take their % signs for
    // placeholders.
    if (!runWithProgress(QStringLiteral("Gerando PDF..."), [&](const Progress& p) { writePdf(doc_, file, p); }))
        return;
    // The desktop's mail client gets the PDF as an attachment.
    if (!QProcess::startDetached(QStringLiteral("xdg-email"),
                                 {QStringLiteral("--subject"), doc_.title, QStringLiteral("--attach"), file}) &&
        !QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:?subject=%1&attachment=%2")
                                            .arg(QString::fromUtf8(QUrl::toPercentEncoding(doc_.title)),
                                                 QString::fromUtf8(QUrl::toPercentEncoding(file))))))
        QMessageBox::warning(this, settings_.caption,
                             QStringLiteral("Nenhum programa de e-mail dispon\u00edvel. O PDF foi gravado em \"%1\".").arg(file));
}

// ---------------------------------------------------------------------------
SetupDialog::SetupDialog(const PrinterChoice& c, const QString& caption, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ConfiguracaoImpressora"));
    setWindowTitle(caption);
    modo_ = new QComboBox(this);
    modo_->setObjectName(QStringLiteral("CB_Modo"));
    // The order matters: fillPrinters and choice take index 1 as raw mode.
    modo_->addItem(QStringLiteral("Gr\u00e1fico (impressora do sistema)"));
    modo_->addItem(QStringLiteral("Matricial (ESC/P direto na fila)"));
    modo_->setCurrentIndex(c.raw ? 1 : 0);
    impressora_ = new QComboBox(this);
    impressora_->setObjectName(QStringLiteral("CB_Impressora"));
    // Editable, so a queue that is not listed can still be typed.
    impressora_->setEditable(true);
    copias_ = new QSpinBox(this);
    copias_->setObjectName(QStringLiteral("SE_Copias"));
    copias_->setRange(1, 99);
    copias_->setValue(c.copies);
    // Filled before the chosen name is set, since filling clears the box, and after the mode is
    // set, since the mode decides which list is loaded.
    fillPrinters();
    impressora_->setCurrentText(c.printer);
    connect(modo_, &QComboBox::currentIndexChanged, this, [this] { fillPrinters(); });
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Modo"), modo_);
    form->addRow(QStringLiteral("Impressora"), impressora_);
    form->addRow(QStringLiteral("C\u00f3pias"), copias_);
    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(botoes, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addWidget(botoes);
}

// Loads the names for the current mode and puts the previous text back, even if the new list lacks
// it. This also keeps an empty choice empty, where addItems would otherwise leave the first
// printer selected.
void SetupDialog::fillPrinters() {
    const QString atual = impressora_->currentText();
    impressora_->clear();
    impressora_->addItems(modo_->currentIndex() == 1 ? rawQueues() : QPrinterInfo::availablePrinterNames());
    impressora_->setCurrentText(atual);
}

PrinterChoice SetupDialog::choice() const {
    PrinterChoice c;
    c.raw = modo_->currentIndex() == 1;
    // A name of blanks alone becomes empty, which printNow treats as no printer chosen.
    c.printer = impressora_->currentText().trimmed();
    c.copies = copias_->value();
    return c;
}

}  // namespace charprint
