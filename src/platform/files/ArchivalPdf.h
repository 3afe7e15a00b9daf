#pragma once
// PDF files fit to be kept as records: PDF/A-1b (every font embedded, no
// transparency, an sRGB output intent), with title, author and creating
// program in the document information and in the XMP metadata, which say
// the same, as the archival format requires.
//
//   files::AtomicFile out(target);
//   files::ArchivalPdf pdf(out.file(), {title, files::currentUserName()}, 600, firstPageLayout);
//   ... paint on pdf.painter(), pdf.writer().newPage() ...
//   pdf.finish();
//   out.commit(files::checkPdf);

#include "platform/files/PdfOutline.h"

#include <QDateTime>
#include <QPageLayout>
#include <QString>

#include <memory>

class QFile;
class QPainter;
class QPdfWriter;

namespace files {

struct PdfMetadata {
    QString title;
    QString author;
    QString creator = QStringLiteral("Boletim Abate");
};

// The person saving a file: the account's full name, else its login name.
QString currentUserName();

// The XMP packet of a PDF/A-1b document: title, author, creating program,
// producer and the creation date (to the second, with its offset from UTC).
QByteArray archivalXmp(const PdfMetadata& meta, const QString& producer, const QDateTime& created);

class ArchivalPdf {
public:
    // Sets up a PDF writer on out (open for writing, empty) and begins the
    // painter on it. Throws WriteError when the writer cannot start.
    ArchivalPdf(QFile& out, const PdfMetadata& meta, int dpi, const QPageLayout& firstPage);
    ~ArchivalPdf();
    ArchivalPdf(const ArchivalPdf&) = delete;
    ArchivalPdf& operator=(const ArchivalPdf&) = delete;

    QPdfWriter& writer() { return *writer_; }
    QPainter& painter() { return *painter_; }
    // The bookmarks finish() gives the document (none by default).
    void setOutline(std::vector<OutlineItem> outline) { outline_ = std::move(outline); }
    // Ends the painter, writing the document's trailer, then the outline;
    // throws WriteError when that fails. A pipe or device, which cannot be
    // read back, gets the pages without the outline.
    void finish();

private:
    QFile& out_;
    std::unique_ptr<QPdfWriter> writer_;
    std::unique_ptr<QPainter> painter_;
    std::vector<OutlineItem> outline_;
};

}  // namespace files
