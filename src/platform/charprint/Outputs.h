#pragma once
// Outputs of a kit document: the text dump, graphic painting (preview,
// printer, PDF) and raw Epson ESC/P for dot-matrix printers.

#include "platform/charprint/CharDocument.h"

#include <QByteArray>
#include <QRectF>
#include <QString>

#include <functional>

class QPainter;
class QPrinter;

namespace charprint {

// Every sheet with every placed text: line, column, placement, style, start
// column and the text as placed (before transliteration), in quotes; then
// the document's warnings, one a line after "!! ". Stable, for golden files.
QString dump(const Document& d);

// Physical size of a sheet (grid plus margins) in millimetres.
QSizeF sheetSizeMm(const Document& d, const Sheet& s);

// Paints one sheet into target (device units): monospace letters (Liberation
// Mono) scaled so that the grid fits the target, keeping its proportions.
// highlight, when not empty, marks the texts containing it (preview search).
void paintSheet(QPainter& p, const Document& d, const Sheet& s, const QRectF& target,
                const QString& highlight = {});

// Progress of a long output: sheet done, sheets in all; returns false to stop.
using Progress = std::function<bool(int done, int total)>;

// PDF, one page per sheet, each page the sheet's own size. Throws
// std::runtime_error when the file cannot be written.
void writePdf(const Document& d, const QString& file, const Progress& progress = {});
// Graphic printing on a Qt printer, each sheet scaled to the printable area.
void printGraphic(const Document& d, QPrinter& printer, const Progress& progress = {});

// The raw job of a dot-matrix printer: Epson ESC/P codes for pitch, line
// spacing and form length, each line's texts at absolute positions, a form
// feed after each sheet; the whole repeated for every copy.
QByteArray escp(const Document& d);
// Writes the raw job to a file or a device (/dev/usb/lp0); throws on failure.
void writeRaw(const Document& d, const QString& fileOrDevice);
// Sends the raw job to a CUPS queue; throws std::runtime_error with a clear
// message when the queue is unknown or the job fails.
void printRaw(const Document& d, const QString& queue);
// Sends an already built raw job (several documents' jobs in turn, say) as
// one job titled title.
void printRawJob(const QByteArray& job, const QString& title, const QString& queue);
// The CUPS queues of this machine (empty when there is none or no server).
QStringList rawQueues();

}  // namespace charprint
