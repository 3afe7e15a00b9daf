#pragma once
// RDprint: the component through which a printout types text onto
// pre-printed stationery. The printout sets the grid, opens a document,
// places texts at lines and columns, turns sheets and closes; closing hands
// the document to the preview window (or to the handler a tool installs).

#include "platform/charprint/CharDocument.h"

#include <QString>

#include <functional>

namespace charprint {

// Line spacing: six or eight lines per inch.
enum class LPP { Seis, Oito };
// Accented letters: transliterated to plain letters or sent as they are.
enum class Acentuacao { Transliterate, SemAcento };
// Colour of a text call; "none" is the kit's default letter colour (black).
enum class Cor { Default };

struct PreviewSettings {
    bool ativo = true;
    QString caption = QStringLiteral("Rdprint Preview");
    int zoom = 100;
    QString setupCaption = QStringLiteral("Configura\u00e7\u00e3o da Impressora");
    bool progress = true;
};

// A blank of a pre-printed form: its column, placement and style, and its
// width in characters of that style (the room up to the next blank of its
// line, or to the sheet's edge). A text is cut at the width. A figure is
// never cut (a cut figure is a wrong figure): when it is longer it takes a
// narrower pitch that fits the same room, and past that it prints whole and
// the document carries a warning naming it.
struct Field {
    const char* name;   // as the warning names it ("valor unitario")
    int column;
    Align align = Align::Left;
    Style style = Style::Padrao;
    int width = 1;
    bool figure = false;
};

class RDprint {
public:
    explicit RDprint(const QString& name = {}) : name_(name) {}

    // ---- settings (the grid applies to the sheet opened next, and to the
    // current sheet while nothing was placed on it)
    int TamanhoQteLinhas = 66;
    int TamanhoQteColunas = 80;
    LPP TamanhoQteLPP = LPP::Seis;
    Pitch FonteTamanhoPadrao = Pitch::Cpi10;
    Orientation Orientacao = Orientation::Portrait;
    Acentuacao Acentuacao_ = Acentuacao::Transliterate;
    double Margens = 10;  // millimetres on every side, graphic outputs
    int Copias = 1;
    QString PortaComunicacao = QStringLiteral("LPT1");
    QString Titulo;
    PreviewSettings Preview;

    // ---- operations
    void Abrir();
    void Novapagina();
    // Text placed left, in the sheet's default pitch.
    void Imp(int linha, int coluna, const QString& texto, Cor cor = Cor::Default);
    // Text placed left, in a style.
    void ImpF(int linha, int coluna, const QString& texto, Style estilo, Cor cor = Cor::Default);
    // Text placed right: it ends where the column begins.
    void ImpD(int linha, int coluna, const QString& texto, Style estilo, Cor cor = Cor::Default);
    // Text typed into a form's blank (Field above).
    void ImpCampo(int linha, const Field& campo, const QString& texto, Cor cor = Cor::Default);
    // Ends the document; a last sheet left empty after Novapagina is dropped.
    void Fechar();

    bool aberto() const { return open_; }
    const Document& document() const { return doc_; }
    Document takeDocument() { return std::move(doc_); }
    const QString& name() const { return name_; }

    // What Fechar does with the finished document. Unset: the preview window
    // when the preview is on and a GUI runs; nothing otherwise.
    std::function<void(const Document&)> onFechar;

    // The start column of a text placed right: its width rounded up to whole
    // columns, so that it never passes the column; never left of 1.
    static int inicioDireita(const Sheet& s, int coluna, const QString& texto, Style estilo);
    // Whether texto in estilo stays inside the blank's room.
    static bool cabe(const Sheet& s, const Field& campo, const QString& texto, Style estilo);

private:
    Sheet& atual();
    void place(int linha, int coluna, const QString& texto, Style estilo, Align a);
    Sheet novaFolha() const;

    QString name_;
    Document doc_;
    bool open_ = false;
};

}  // namespace charprint
