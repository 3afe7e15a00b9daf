/*
 * Builds a document of character-grid sheets from text calls and hands it over once it is closed.
 * Abrir must come first; text calls and page turns throw without it. Text goes through place,
 * which checks the position against the grid and appends a cell to the last sheet. A sheet follows
 * the public settings until its first cell lands, after which its shape is fixed. For figures in a
 * form's blank, ImpCampo picks a pitch before calling place. Fechar passes the result to the
 * handler or, without one, to the preview.
 */
#include "platform/charprint/RDprint.h"

#include "platform/charprint/PreviewWindow.h"

#include <QApplication>

#include <cmath>
#include <stdexcept>

namespace charprint {

Sheet RDprint::novaFolha() const {
    Sheet s;
    s.lines = TamanhoQteLinhas;
    s.columns = TamanhoQteColunas;
    s.pitch = FonteTamanhoPadrao;
    s.orientation = Orientacao;
    return s;
}

void RDprint::Abrir() {
    // Checked before doc_ is replaced, so a refused call leaves the previous document and the open
    // flag as they were.
    if (TamanhoQteLinhas < 1 || TamanhoQteColunas < 1)
        throw std::invalid_argument("RDprint: the sheet needs at least one line and one column");
    // Starting from a fresh Document drops the sheets and warnings of an earlier run. The values
    // copied below are read once here; a later change to the margins, copies or title does not
    // reach this document.
    doc_ = Document{};
    doc_.linesPerInch = TamanhoQteLPP == LPP::Seis ? 6 : 8;
    doc_.marginMm = Margens;
    doc_.transliterate = Acentuacao_ == Acentuacao::Transliterate;
    doc_.copies = Copias;
    doc_.title = Titulo;
    doc_.sheets.push_back(novaFolha());
    open_ = true;
}

void RDprint::Novapagina() {
    if (!open_)
        throw std::logic_error("RDprint: Novapagina without Abrir");
    doc_.sheets.push_back(novaFolha());
}

Sheet& RDprint::atual() {
    if (!open_)
        throw std::logic_error("RDprint: text placed without Abrir");
    Sheet& s = doc_.sheets.back();
    if (s.cells.empty()) {
        // Settings made after the sheet was opened still shape it.
        const Sheet n = novaFolha();
        s.lines = n.lines;
        s.columns = n.columns;
        s.pitch = n.pitch;
        s.orientation = n.orientation;
    }
    return s;
}

namespace {
// Columns a text takes in a style; a hair off so that 17 x 10/17 is 10.
double colunas(const Sheet& s, const QString& texto, Style estilo) {
    // Without the subtraction, a product a rounding error above 10 would be raised to 11 by
    // std::ceil and the text would start one column too early.
    return double(texto.size()) * s.widthOf(estilo) - 1e-9;
}
}  // namespace

// With coluna 40, seven letters of one column each start at 33 and end in column 39. Seventeen
// letters at a width of 10/17 take ten columns and start at 30. With coluna 5 and ten full-width
// letters the result would be -5, so it is held at 1.
int RDprint::inicioDireita(const Sheet& s, int coluna, const QString& texto, Style estilo) {
    const int inicio = coluna - int(std::ceil(colunas(s, texto, estilo)));
    return inicio < 1 ? 1 : inicio;
}

// The room is measured in the blank's own style and the text in the style asked for, so a blank of
// 10 full-width positions holds 17 letters at 10/17. Text placed right is rounded up to whole
// columns, because inicioDireita starts it on one.
bool RDprint::cabe(const Sheet& s, const Field& campo, const QString& texto, Style estilo) {
    const double sala = campo.width * s.widthOf(campo.style);
    const double ocupa = colunas(s, texto, estilo);
    return (campo.align == Align::Right ? std::ceil(ocupa) : ocupa) <= sala + 1e-6;
}

void RDprint::ImpCampo(int linha, const Field& campo, const QString& texto, Cor) {
    const Sheet& s = atual();
    if (!campo.figure || cabe(s, campo, texto, campo.style)) {
        place(linha, campo.column, campo.figure ? texto : texto.left(campo.width), campo.style, campo.align);
        return;
    }
    // The kit's narrower pitch, when it is narrower than the blank's own.
    if (s.cpiOf(Style::Comp17) > s.cpiOf(campo.style) && cabe(s, campo, texto, Style::Comp17)) {
        // Column and alignment stay the blank's own; only the pitch changes.
        place(linha, campo.column, texto, Style::Comp17, campo.align);
        return;
    }
    // Placed before the warning is added, so a text that place refuses with an exception leaves no
    // warning behind.
    place(linha, campo.column, texto, campo.style, campo.align);
    doc_.warnings << QStringLiteral("Folha %1, linha %2: \"%3\" n\u00e3o cabe no campo %4 (coluna %5, %6 "
                                    "posi\u00e7\u00f5es) e foi impresso inteiro, sobre o campo vizinho.")
                         .arg(doc_.sheets.size()).arg(linha).arg(texto, QString::fromUtf8(campo.name))
                         .arg(campo.column).arg(campo.width);
}

void RDprint::place(int linha, int coluna, const QString& texto, Style estilo, Align a) {
    Sheet& s = atual();
    // Tested before the ranges, so an empty value is skipped even at a position off the sheet. The
    // call to atual above still demands an open document.
    if (texto.isEmpty())
        return;
    // A text off the sheet would be lost on paper: refuse it loudly.
    if (linha < 1 || linha > s.lines)
        throw std::out_of_range(QStringLiteral("RDprint: line %1 is off the sheet of %2 lines (text \"%3\")")
                                    .arg(linha).arg(s.lines).arg(texto).toStdString());
    if (coluna < 1)
        throw std::out_of_range(QStringLiteral("RDprint: column %1 is off the sheet (text \"%2\")")
                                    .arg(coluna).arg(texto).toStdString());
    Cell c;
    c.line = linha;
    c.column = coluna;
    c.text = texto;
    c.style = estilo;
    c.align = a;
    // column keeps the position asked for, while start is where the first letter goes; they differ
    // for text placed right.
    c.start = a == Align::Left ? coluna : inicioDireita(s, coluna, texto, estilo);
    s.cells.push_back(std::move(c));
}

void RDprint::Imp(int linha, int coluna, const QString& texto, Cor) {
    place(linha, coluna, texto, Style::Padrao, Align::Left);
}

void RDprint::ImpF(int linha, int coluna, const QString& texto, Style estilo, Cor) {
    place(linha, coluna, texto, estilo, Align::Left);
}

void RDprint::ImpD(int linha, int coluna, const QString& texto, Style estilo, Cor) {
    place(linha, coluna, texto, estilo, Align::Right);
}

void RDprint::Fechar() {
    if (!open_)
        return;
    // Cleared before the hand-over, so aberto() answers false inside the handler and a second
    // Fechar does nothing.
    open_ = false;
    // A sheet that Novapagina opened and nothing was placed on is not a page.
    if (doc_.sheets.size() > 1 && doc_.sheets.back().cells.empty())
        doc_.sheets.pop_back();
    if (onFechar) {
        onFechar(doc_);
        return;
    }
    // The cast gives null when there is no application object or it is not a widget application,
    // so a console tool creates no window.
    if (Preview.ativo && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        PreviewWindow w(doc_, Preview);
        w.exec();
    }
}

}  // namespace charprint
