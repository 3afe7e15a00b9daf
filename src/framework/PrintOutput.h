#pragma once
// Where a report goes besides the screen: the system's default printer and
// a PDF file that the user names. The environment (the default printer, the
// save dialog) is a replaceable service so that tests can script it.

#include <QString>

class QWidget;

namespace rpt {
struct Document;
}

namespace printout {

class Environment {
public:
    virtual ~Environment() = default;
    // Name of the system's default printer; empty when none is installed.
    virtual QString defaultPrinter();
    // Asks for the file to save a PDF into ("Salvar como PDF"); empty when
    // the user cancels.
    virtual QString askSaveFile(QWidget* parent, const QString& suggested);
};

void setEnvironment(Environment* env);  // nullptr restores the default
Environment& environment();

// A file name for a report's PDF: its title with characters that cannot be
// in a file name replaced, in the folder a PDF was last saved to (at first
// the user's documents folder).
QString sugestaoArquivo(const QString& title);

// Asks for a file (the dialog asks before replacing one) and writes the
// laid-out report into it as PDF; returns the file written, empty when the
// user cancels. A failure to write raises and leaves any earlier file whole.
QString salvaPdf(const rpt::Document& doc, QWidget* parent);

enum class Destino { Impressora, Pdf, Nenhum };
// Prints the laid-out report on the default printer, without a dialog. With
// no printer installed the user is told so and offered to save the PDF
// instead; declining leaves nothing done (Nenhum).
Destino imprimePadrao(const rpt::Document& doc, QWidget* parent);
// The no-printer path alone: says that no printer is installed and offers
// to save the PDF instead.
Destino ofereceSalvarPdf(const rpt::Document& doc, QWidget* parent);

}  // namespace printout
