#include "platform/files/FileDialog.h"

#include "platform/files/AtomicFile.h"

#include <QAbstractFileIconProvider>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QStandardPaths>

namespace files {

namespace {

// Icons and type names from the file name alone: no file is read.
class NameOnlyIconProvider : public QAbstractFileIconProvider {
public:
    QIcon icon(IconType type) const override { return QAbstractFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo& info) const override
    {
        if (info.isDir())
            return QAbstractFileIconProvider::icon(Folder);
        const QMimeType mime = byName(info);
        const QIcon themed = QIcon::fromTheme(mime.iconName());
        return themed.isNull() ? QAbstractFileIconProvider::icon(File) : themed;
    }
    QString type(const QFileInfo& info) const override
    {
        if (info.isDir())
            return QAbstractFileIconProvider::type(info);  // folders are told apart by stat alone
        const QMimeType mime = byName(info);
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }

private:
    QMimeType byName(const QFileInfo& info) const
    {
        return mimes_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    }
    QMimeDatabase mimes_;
};

// The suffix of the filter's first pattern: "PDF (*.pdf)" gives "pdf".
QString suffixOf(const QString& filter)
{
    static const QRegularExpression pattern(QStringLiteral("\\*\\.(\\w+)"));
    const QRegularExpressionMatch m = pattern.match(filter);
    return m.hasMatch() ? m.captured(1) : QString();
}
// A dialog that keeps the user from choosing a file of the open database:
// the program would open it (and drop its locks) or write over it.
class GuardedDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    void accept() override
    {
        for (const QString& f : selectedFiles())
            if (isProtected(f)) {
                QMessageBox::warning(this, windowTitle(),
                                     QStringLiteral("\"%1\" é um arquivo do banco de dados aberto; escolha outro arquivo.")
                                         .arg(QDir::toNativeSeparators(f)));
                return;
            }
        QFileDialog::accept();
    }
};

QString run(QWidget* parent, const QString& caption, const QString& path, const QString& filter, bool save)
{
    NameOnlyIconProvider icons;
    GuardedDialog dialog(parent, caption, path, filter);
    dialog.setObjectName(save ? QStringLiteral("SalvarArquivo") : QStringLiteral("AbrirArquivo"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&icons);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // A name typed without a suffix gets the filter's before the dialog asks
    // about replacing a file, so that the question covers the file written.
    if (save)
        dialog.setDefaultSuffix(suffixOf(filter));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

}  // namespace

QString getSaveFileName(QWidget* parent, const QString& caption, const QString& path, const QString& filter)
{
    return run(parent, caption, path, filter, true);
}

QString getOpenFileName(QWidget* parent, const QString& caption, const QString& path, const QString& filter)
{
    return run(parent, caption, path, filter, false);
}

namespace {
QString& lastPdfFolder()
{
    static QString folder;
    return folder;
}
}  // namespace

QString suggestedPdfPath(const QString& title)
{
    QString name = title.trimmed();
    static const QString invalid = QStringLiteral("/\\:*?\"<>|");
    for (QChar& c : name)
        if (invalid.contains(c) || c.unicode() < 32)
            c = QLatin1Char('-');
    if (name.isEmpty())
        name = QStringLiteral("impressao");
    QString folder = lastPdfFolder();
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    return QDir(folder).filePath(name + QStringLiteral(".pdf"));
}

QString withPdfSuffix(const QString& file)
{
    // The save dialog's own rule: a name without a dot has no suffix.
    return QFileInfo(file).fileName().contains(QLatin1Char('.')) ? file : file + QStringLiteral(".pdf");
}

void rememberPdfFolder(const QString& file)
{
    lastPdfFolder() = QFileInfo(file).absolutePath();
}

QString pdfSavedMessage(const QString& file)
{
    return QStringLiteral("PDF salvo em \"%1\".").arg(QDir::toNativeSeparators(file));
}

}  // namespace files
