/*
 * Drives Qt's QPdfWriter in its PDF/A-1b mode, gives it a hand-built XMP packet and appends the
 * outline afterwards. The constructor leaves a painter active on the caller's file, and the caller
 * paints all pages through it. finish() has to end that painter first, because outlineUpdate()
 * computes the bookmarks from the bytes of the finished document. The output file is held by
 * reference and must outlive the object.
 */
#include "platform/files/ArchivalPdf.h"

#include "platform/files/AtomicFile.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>

#include <pwd.h>
#include <unistd.h>

namespace files {

// Tries the full name, then the login name, then the USER variable; the result is empty when none
// of them is set. A comment field of "Full Name,Room 3" gives "Full Name".
QString currentUserName()
{
    // The entry lies in static storage that a later lookup may overwrite, so its strings are
    // copied into QStrings before returning.
    if (const passwd* pw = ::getpwuid(::getuid())) {
        // The comment field's first part is the person's full name.
        const QString full = QString::fromLocal8Bit(pw->pw_gecos).section(QLatin1Char(','), 0, 0).trimmed();
        if (!full.isEmpty())
            return full;
        if (pw->pw_name && *pw->pw_name)
            return QString::fromLocal8Bit(pw->pw_name);
    }
    return qEnvironmentVariable("USER");
}

namespace {

// An XMP date: local time to the second with its offset from UTC.
QString xmpDate(const QDateTime& t)
{
    QString s = t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    // Seconds to minutes: -12600 s becomes -210, then 210 / 60 = 3 and 210 % 60 = 30, giving
    // "-03:30". The sign comes from offset itself, since an offset of -30 minutes has zero hours
    // to carry it.
    const int offset = t.offsetFromUtc() / 60;
    if (offset == 0)
        return s + QLatin1Char('Z');
    const int a = std::abs(offset);
    return s + QString::asprintf("%c%02d:%02d", offset < 0 ? '-' : '+', a / 60, a % 60);
}

// Replaces the ampersand, angle brackets and double quotes with entities that XML predefines as
// well.
QString esc(const QString& s) { return s.toHtmlEscaped(); }

}  // namespace

QByteArray archivalXmp(const PdfMetadata& meta, const QString& producer, const QDateTime& created)
{
    const QString date = xmpDate(created);
    QString x;
    x += QStringLiteral("<?xpacket begin=\"\uFEFF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                        " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                        "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
                        "   <dc:format>application/pdf</dc:format>\n");
    // Each piece is filled in before it is appended, so a "%1" inside the title is not taken for a
    // placeholder of a later piece.
    x += QStringLiteral("   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:title>\n")
             .arg(esc(meta.title));
    if (!meta.author.isEmpty())
        x += QStringLiteral("   <dc:creator><rdf:Seq><rdf:li>%1</rdf:li></rdf:Seq></dc:creator>\n").arg(esc(meta.author));
    // The three-argument arg() substitutes in one pass, so a "%2" within the creator's name stays
    // as text. All three dates come from the same value.
    x += QStringLiteral("  </rdf:Description>\n"
                        "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
                        "   <xmp:CreatorTool>%1</xmp:CreatorTool>\n"
                        "   <xmp:CreateDate>%2</xmp:CreateDate>\n"
                        "   <xmp:ModifyDate>%2</xmp:ModifyDate>\n"
                        "   <xmp:MetadataDate>%2</xmp:MetadataDate>\n"
                        "  </rdf:Description>\n"
                        "  <rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n"
                        "   <pdf:Producer>%3</pdf:Producer>\n"
                        "  </rdf:Description>\n"
                        "  <rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n"
                        "   <pdfaid:part>1</pdfaid:part>\n"
                        "   <pdfaid:conformance>B</pdfaid:conformance>\n"
                        "  </rdf:Description>\n"
                        " </rdf:RDF>\n"
                        "</x:xmpmeta>\n"
                        "<?xpacket end=\"w\"?>")
             .arg(esc(meta.creator), date, esc(producer));
    return x.toUtf8();
}

ArchivalPdf::ArchivalPdf(QFile& out, const PdfMetadata& meta, int dpi, const QPageLayout& firstPage) : out_(out)
{
    // The writer stamps the document information with the time its painter
    // begins; the XMP packet, given before, must carry the same second. When
    // the clock turned a second meanwhile the file is started again.
    const QString producer = QStringLiteral("Qt ") + QString::fromLatin1(qVersion());
    for (int attempt = 0;; ++attempt) {
        const QDateTime now = QDateTime::currentDateTime();
        // Version, metadata and first page layout are set before begin(), which starts the
        // document.
        writer_ = std::make_unique<QPdfWriter>(&out_);
        writer_->setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
        writer_->setResolution(dpi);
        writer_->setTitle(meta.title);
        writer_->setCreator(meta.creator);
        writer_->setDocumentXmpMetadata(archivalXmp(meta, producer, now));
        writer_->setPageLayout(firstPage);
        painter_ = std::make_unique<QPainter>();
        if (!painter_->begin(writer_.get()))
            throw WriteError(QStringLiteral("Cannot write the PDF file \"%1\"").arg(out_.fileName()));
        // Whole seconds are compared: a start at 10:00:00.950 checked at 10:00:01.010 counts as
        // different and is repeated.
        const bool sameSecond = QDateTime::currentDateTime().toSecsSinceEpoch() == now.toSecsSinceEpoch();
        // The third attempt is kept whatever the clock says, and a pipe is kept at once because it
        // cannot be rewound.
        if (sameSecond || attempt == 2 || out_.isSequential())
            return;
        // The painter ends and goes before its writer, which must not be destroyed while being
        // painted on.
        painter_->end();
        painter_.reset();
        writer_.reset();
        // Drops everything the attempt wrote, trailer included, so that the next writer starts on
        // an empty file again.
        if (!out_.seek(0) || !out_.resize(0))
            throw WriteError(QStringLiteral("Cannot write the PDF file \"%1\": %2").arg(out_.fileName(), out_.errorString()));
    }
}

// Ends the painter when finish() was not reached, for example while an exception unwinds; no
// outline is added then and nothing is thrown.
ArchivalPdf::~ArchivalPdf()
{
    if (painter_ && painter_->isActive())
        painter_->end();
}

void ArchivalPdf::finish()
{
    // A painter that is no longer active makes end() return false, so a second finish() throws.
    if (!painter_->end())
        throw WriteError(QStringLiteral("Cannot write the PDF file \"%1\"").arg(out_.fileName()));
    if (outline_.empty() || out_.isSequential())
        return;
    // The pages as written, read back to find the objects the outline names
    // (through the descriptor when the file was opened by one).
    QFile written(out_.fileName().isEmpty() ? QStringLiteral("/proc/self/fd/%1").arg(out_.handle()) : out_.fileName());
    // The flush comes first: the second descriptor sees just what has left out_'s buffer.
    if (!out_.flush() || !written.open(QIODevice::ReadOnly))
        throw WriteError(QStringLiteral("Cannot write the PDF file \"%1\": %2").arg(out_.fileName(), written.errorString()));
    const QByteArray update = outlineUpdate(written.readAll(), outline_);
    // The update goes after the existing bytes, which stay unchanged. It may still sit in out_'s
    // buffer, so the file's owner has to flush and check for errors.
    if (!out_.seek(out_.size()) || out_.write(update) != update.size())
        throw WriteError(QStringLiteral("Cannot write the PDF file \"%1\": %2").arg(out_.fileName(), out_.errorString()));
}

}  // namespace files
