#include "framework/PrintOutput.h"

#include "platform/files/FileDialog.h"
#include "platform/report/Render.h"
#include "platform/ui/Application.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

namespace printout {

namespace {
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

QString sugestaoArquivo(const QString& title) {
    QString name = title.trimmed();
    static const QString invalid = QStringLiteral("/\\:*?\"<>|");
    for (QChar& c : name)
        if (invalid.contains(c) || c.unicode() < 32)
            c = QLatin1Char('_');
    if (name.isEmpty())
        name = QStringLiteral("Relatorio");
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    return QDir(folder).filePath(name + QStringLiteral(".pdf"));
}

QString salvaPdf(const rpt::Document& doc, QWidget* parent) {
    QString file = environment().askSaveFile(parent, sugestaoArquivo(doc.title));
    if (file.isEmpty())
        return {};
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".pdf");
    rpt::writePdf(doc, file);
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
    ui::showMessage(QStringLiteral("Relatório salvo em \"%1\".").arg(QDir::toNativeSeparators(file)));
    return Destino::Pdf;
}

Destino imprimePadrao(const rpt::Document& doc, QWidget* parent) {
    const QString name = environment().defaultPrinter();
    if (name.isEmpty())
        return ofereceSalvarPdf(doc, parent);
    QPrinter printer(QPrinterInfo::printerInfo(name), QPrinter::HighResolution);
    printer.setDocName(doc.title);
    rpt::printDocument(doc, printer);
    return Destino::Impressora;
}

}  // namespace printout
