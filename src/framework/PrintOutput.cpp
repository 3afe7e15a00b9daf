/*
 * Sends a laid-out report to a printer or into a PDF file, asking a replaceable environment for
 * the printer's name and the file's. Printing falls over to the PDF offer when no printer name
 * comes back, and an empty string marks both a missing printer and a cancelled dialog.
 */
#include "framework/PrintOutput.h"

#include "platform/files/FileDialog.h"
#include "platform/report/Render.h"
#include "platform/ui/Application.h"

#include <QPrinter>
#include <QPrinterInfo>

namespace printout {

namespace {
// Not owned: nothing here deletes it, so an installed environment must stay alive until it is
// replaced or reset with nullptr.
Environment* g_env = nullptr;
}

QString Environment::defaultPrinter() {
    const QPrinterInfo def = QPrinterInfo::defaultPrinter();
    if (!def.isNull())
        return def.printerName();
    // No default set: the first printer the system lists.
    const QStringList names = QPrinterInfo::availablePrinterNames();
    return names.isEmpty() ? QString() : names.first();
}

QString Environment::askSaveFile(QWidget* parent, const QString& suggested) {
    return files::getSaveFileName(parent, QStringLiteral("Salvar como PDF"), suggested, QStringLiteral("PDF (*.pdf)"));
}

void setEnvironment(Environment* env) { g_env = env; }

Environment& environment() {
    static Environment standard;
    return g_env ? *g_env : standard;
}

QString sugestaoArquivo(const QString& title) { return files::suggestedPdfPath(title); }

QString salvaPdf(const rpt::Document& doc, QWidget* parent) {
    QString file = environment().askSaveFile(parent, sugestaoArquivo(doc.title));
    if (file.isEmpty())
        return {};
    // Done before writing, so the file written, the folder remembered and the name returned agree.
    file = files::withPdfSuffix(file);
    rpt::writePdf(doc, file);
    // Skipped when writePdf raises, so a failed save does not change the remembered folder.
    files::rememberPdfFolder(file);
    return file;
}

Destino ofereceSalvarPdf(const rpt::Document& doc, QWidget* parent) {
    if (ui::ask(QStringLiteral("Nenhuma impressora está instalada neste computador.\n"
                               "Deseja salvar o relatório em PDF?"),
                QMessageBox::Yes | QMessageBox::No, ui::DialogService::Icon::Warning) != QMessageBox::Yes)
        return Destino::Nenhum;
    const QString file = salvaPdf(doc, parent);
    if (file.isEmpty())
        return Destino::Nenhum;
    ui::showMessage(files::pdfSavedMessage(file));
    return Destino::Pdf;
}

Destino imprimePadrao(const rpt::Document& doc, QWidget* parent) {
    const QString name = environment().defaultPrinter();
    if (name.isEmpty())
        return ofereceSalvarPdf(doc, parent);
    // Opened by the name the environment gave, which need not be the system's own default.
    QPrinter printer(QPrinterInfo::printerInfo(name), QPrinter::HighResolution);
    printer.setDocName(doc.title);
    rpt::printDocument(doc, printer);
    return Destino::Impressora;
}

}  // namespace printout
