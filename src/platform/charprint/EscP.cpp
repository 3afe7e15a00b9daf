/*
 * Turns a document into one string of ESC/P bytes and delivers it to a path or to a CUPS queue.
 * For each sheet escp orders the cells by line and start, then sends line feeds, an absolute
 * position, pitch codes and the text. writeRaw and printRaw both build their bytes with it;
 * printRaw passes them to printRawJob, which also accepts bytes built elsewhere. Copies are
 * repeated within the bytes, so the CUPS job carries no copies option.
 */
#include "platform/charprint/Outputs.h"

#include "platform/files/AtomicFile.h"

#include <QFile>

#include <cups/cups.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace charprint {

namespace {
constexpr char ESC = 0x1b;

// Pitch commands: ESC P 10 cpi, ESC M 12 cpi; SI condenses them (17.1 and
// 20 cpi), DC2 cancels the condensing.
QByteArray pitchCodes(double cpi) {
    // The limits lie between the nominal pitches, so 17.1 takes ESC P with SI and 12 takes DC2
    // with ESC M. Each branch sets both base pitch and condensing, so the result does not depend
    // on the text before.
    if (cpi >= 19.5)
        return QByteArray{} + ESC + 'M' + char(0x0f);
    if (cpi >= 16.5)
        return QByteArray{} + ESC + 'P' + char(0x0f);
    if (cpi >= 11.5)
        return QByteArray{} + char(0x12) + ESC + 'M';
    return QByteArray{} + char(0x12) + ESC + 'P';
}

QByteArray bytesOf(const QString& t) {
    QByteArray b = t.toLatin1();
    // Control codes inside a text would drive the printer: blank them.
    for (char& c : b)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    return b;
}
}  // namespace

QByteArray escp(const Document& d) {
    QByteArray corpo;
    const int lpi = d.linesPerInch == 8 ? 8 : 6;
    corpo += QByteArray{} + ESC + '@';                                  // reset
    corpo += lpi == 8 ? QByteArray{} + ESC + '0' : QByteArray{} + ESC + '2';  // 1/8" or 1/6"
    // No form length sent yet; later sheets send one only when it differs from the last. The ESC C
    // parameter goes up to 127.
    int formulario = -1;
    for (const Sheet& s : d.sheets) {
        if (s.lines != formulario && s.lines <= 127) {
            corpo += QByteArray{} + ESC + 'C' + char(s.lines);             // form length in lines
            formulario = s.lines;
        }
        const double cpi = cpiOf(s.pitch);
        // Texts of each line in the order of their start, placement order kept.
        std::vector<const Cell*> cells;
        cells.reserve(s.cells.size());
        for (const Cell& c : s.cells)
            cells.push_back(&c);
        // The paper only moves forward below, so the cells must come in line order.
        std::stable_sort(cells.begin(), cells.end(), [](const Cell* a, const Cell* b) {
            return a->line != b->line ? a->line < b->line : a->start < b->start;
        });
        int linha = 1;
        for (const Cell* c : cells) {
            while (linha < c->line) {
                corpo += "\r\n";
                ++linha;
            }
            // Absolute horizontal position in 1/60 inch from the left margin.
            const int pos = int(std::lround((c->start - 1) / cpi * 60.0));
            // Low byte first: start 61 at 10 cpi gives 60 / 10 * 60 = 360, sent as 104 and 1.
            corpo += QByteArray{} + ESC + '$' + char(pos & 0xff) + char((pos >> 8) & 0xff);
            corpo += pitchCodes(s.cpiOf(c->style));
            corpo += bytesOf(printedText(d, *c));
        }
        // The form feed brings the next sheet to its first line, which is why linha starts again
        // at 1.
        corpo += "\r\f";
    }
    QByteArray job;
    for (int i = 0; i < std::max(1, d.copies); ++i)
        job += corpo;
    return job;
}

void writeRaw(const Document& d, const QString& fileOrDevice) {
    files::writeFile(fileOrDevice, escp(d));
}

QStringList rawQueues() {
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    QStringList r;
    for (int i = 0; i < n; ++i)
        r << QString::fromUtf8(dests[i].name);
    cupsFreeDests(n, dests);
    return r;
}

void printRaw(const Document& d, const QString& queue) { printRawJob(escp(d), d.title, queue); }

void printRawJob(const QByteArray& b, const QString& title, const QString& queue) {
    const QByteArray nome = queue.toUtf8();
    // Looked up only to tell an unknown queue from a failing job; the calls below use the name.
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nome.constData(), nullptr);
    if (!dest)
        throw std::runtime_error(
            QStringLiteral("Impressora \"%1\" n\u00e3o encontrada: nenhuma fila de impress\u00e3o com este nome (%2).")
                .arg(queue, QString::fromUtf8(cupsLastErrorString())).toStdString());
    cupsFreeDests(1, dest);
    const QByteArray titulo = (title.isEmpty() ? QStringLiteral("Formulario") : title).toUtf8();
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, nome.constData(), titulo.constData(), 0, nullptr);
    const auto falha = [&](const char* etapa) {
        return std::runtime_error(QStringLiteral("Impress\u00e3o em \"%1\" falhou (%2): %3")
                                      .arg(queue, QString::fromLatin1(etapa), QString::fromUtf8(cupsLastErrorString()))
                                      .toStdString());
    };
    if (job == 0)
        throw falha("create job");
    // The raw format keeps the CUPS filters from altering the codes; the final 1 marks this as the
    // job's last document.
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, nome.constData(), job, titulo.constData(), CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE)
        throw falha("start document");
    if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, b.constData(), size_t(b.size())) != HTTP_STATUS_CONTINUE) {
        cupsFinishDocument(CUPS_HTTP_DEFAULT, nome.constData());
        throw falha("send data");
    }
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, nome.constData()) != IPP_STATUS_OK)
        throw falha("finish document");
}

}  // namespace charprint
