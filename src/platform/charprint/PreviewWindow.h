#pragma once
// The kit's preview window: the sheets on white paper with black letters,
// zoom, page navigation, search, printing (graphic or raw), the printer
// setup dialog, save and load of the document, PDF and e-mail.

#include "platform/charprint/CharDocument.h"
#include "platform/charprint/Outputs.h"
#include "platform/charprint/RDprint.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSpinBox;

namespace charprint {

class SheetView;

// Where "Imprimir" sends the document.
struct PrinterChoice {
    bool raw = false;      // raw ESC/P to a CUPS queue instead of graphic printing
    QString printer;       // graphic: Qt printer name (empty: default); raw: queue
    int copies = 1;
};

class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    PreviewWindow(Document doc, const PreviewSettings& settings, QWidget* parent = nullptr);
    ~PreviewWindow() override;

    const Document& document() const { return doc_; }
    int currentSheet() const { return atual_; }   // from 0
    int zoom() const { return zoom_; }
    void setZoom(int percent);
    void goTo(int sheet);
    // Finds the next text containing what (no case), from the sheet after the
    // current one's hit; returns false when there is none.
    bool find(const QString& what);

    // The file the PDF button suggests: the document's title made a file
    // name, in the folder a PDF was last saved to in this session (at first
    // the documents folder).
    QString suggestedPdf() const;

    // Actions of the toolbar (also called by tests).
    // False when the PDF was not written (cancelled or failed, with its message shown).
    bool savePdf(const QString& file);
    // Saves the PDF and tells the user where it went, or that it was not
    // saved (failure or cancelled progress); the folder is offered next time.
    bool savePdfAndTell(const QString& file);
    void saveDocument(const QString& file);
    void loadDocument(const QString& file);
    void printNow();
    void setup();
    PrinterChoice choice;

private:
    void refresh();
    bool runWithProgress(const QString& what, const std::function<void(const Progress&)>& job);
    void mail();

    Document doc_;
    PreviewSettings settings_;
    int atual_ = 0;
    int zoom_ = 100;
    int achadoCelula_ = -1;
    QString busca_;
    SheetView* view_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* pagina_ = nullptr;
    QLabel* avisos_ = nullptr;   // the document's warnings, hidden when there is none
    QComboBox* zoomBox_ = nullptr;
    QLineEdit* buscaEdit_ = nullptr;
};

// The printer setup dialog ("Configuração da Impressora").
class SetupDialog : public QDialog {
    Q_OBJECT
public:
    SetupDialog(const PrinterChoice& c, const QString& caption, QWidget* parent = nullptr);
    PrinterChoice choice() const;

private:
    QComboBox* modo_ = nullptr;
    QComboBox* impressora_ = nullptr;
    QSpinBox* copias_ = nullptr;
    void fillPrinters();
};

}  // namespace charprint
