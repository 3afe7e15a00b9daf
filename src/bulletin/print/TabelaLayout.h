#pragma once
// Layouts of the bulletin printouts declared as data: every element, frame
// and rule of a band with its position and size in millimetres (left from
// the left margin, top from the top of the band), font, alignment and
// content, as the official forms place them. The builder turns a table into
// a report of the report engine.

#include <QString>

#include <span>

namespace boletim::print::tabela {

enum class Tipo {
    Rotulo,     // fixed caption, one line
    Texto,      // fixed caption of several lines ('\n' between them), one under the other
    Campo,      // a field of the band's pipeline
    CampoMemo,  // a field that wraps inside its box (cut at the box, or growing with "cresce")
    Figura,     // a value the printout sets before the band prints (movement figures, annex)
    Caixa,      // check box (an X inside a black box when checked)
    Imagem,     // a picture of the layout
};

enum class Alinha { Esquerda, Centro, Direita };

struct Elemento {
    Tipo tipo;
    double left, top, width, height;
    int pontos = 0;  // font size (Arial)
    bool negrito = false;
    Alinha alinha = Alinha::Esquerda;
    const char* conteudo = "";  // caption, field name, figure name, picture name
    const char* formato = "";   // display format of a number field
    bool cresce = false;        // a memo that makes its line grow instead of cutting
};

struct Moldura {
    double left, top, width, height;
    bool arredondada = false;
    bool cinza = false;  // grey fill
};

// A rule from (x1, y1) to (x2, y2); vertical when x1 == x2.
struct Regua {
    double x1, y1, x2, y2;
    double pontos = 0.75;
};

struct Banda {
    const char* nome;
    double altura;
    std::span<const Elemento> elementos;
    std::span<const Moldura> molduras = {};
    std::span<const Regua> reguas = {};
};

// Shorthands that keep the tables close to the forms.
constexpr Elemento rot(double l, double t, double w, double h, int pt, bool b, Alinha a, const char* txt) {
    return {Tipo::Rotulo, l, t, w, h, pt, b, a, txt};
}
constexpr Elemento txt(double l, double t, double w, double h, int pt, bool b, const char* linhas) {
    return {Tipo::Texto, l, t, w, h, pt, b, Alinha::Centro, linhas};
}
constexpr Elemento cpo(double l, double t, double w, double h, int pt, Alinha a, const char* campo,
                       const char* formato = "") {
    return {Tipo::Campo, l, t, w, h, pt, false, a, campo, formato};
}
constexpr Elemento fig(double l, double t, double w, double h, int pt, Alinha a, const char* nome) {
    return {Tipo::Figura, l, t, w, h, pt, false, a, nome};
}
constexpr Elemento caixa(double l, double t, double w, double h, const char* nome) {
    return {Tipo::Caixa, l, t, w, h, 0, false, Alinha::Centro, nome};
}
constexpr Elemento img(double l, double t, double w, double h, const char* nome) {
    return {Tipo::Imagem, l, t, w, h, 0, false, Alinha::Centro, nome};
}
constexpr Elemento memo(double l, double t, double w, double h, int pt, Alinha a, const char* campo, bool cresce) {
    return {Tipo::CampoMemo, l, t, w, h, pt, false, a, campo, "", cresce};
}
constexpr Regua hor(double y, double x1, double x2, double pt = 0.75) { return {x1, y, x2, y, pt}; }
constexpr Regua ver(double x, double y1, double y2, double pt = 0.75) { return {x, y1, x, y2, pt}; }

constexpr Alinha E = Alinha::Esquerda;
constexpr Alinha C = Alinha::Centro;
constexpr Alinha D = Alinha::Direita;

// Number formats of the layouts.
inline constexpr const char* kInteiro = "#,0;-#,0";
inline constexpr const char* kDecimal = "#,0.00;-#,0.00";
inline constexpr const char* kDecimalParenteses = "#,0.00;(#,0.00)";

// Names of the figures the printout sets.
inline constexpr const char* kFigA = "A";
inline constexpr const char* kFigDeste = "DESTE_ESTADO";
inline constexpr const char* kFigOutro = "OUTRO_ESTADO";
inline constexpr const char* kFigB = "B";
inline constexpr const char* kFigC = "C";
inline constexpr const char* kFigAbates = "ABATES";
inline constexpr const char* kFigEmPe = "SAIDAS_EM_PE";
inline constexpr const char* kFigSaida1 = "SAIDA1";
inline constexpr const char* kFigSaida2 = "SAIDA2";
inline constexpr const char* kFigD = "D";
inline constexpr const char* kFigE = "E";

// Page of a layout.
struct Pagina {
    double largura, altura;  // paper, mm
    double margemSup, margemInf, margemEsq, margemDir;
    bool paisagem;
    const char* papel;
    const char* bandeja;
};

// ppReport1: the full bulletin (legal paper, portrait).
namespace completo {
extern const Pagina pagina;
extern const Banda cabecalho, detalhe, linhaDE, linhaFE, sumarioTitulo, sumarioDetalhe;
extern const double sumarioAltura;   // the summary band that holds the subreport
extern const double sumarioSubTopo;  // top of that subreport in it
// Line areas of the two subreports in the detail band: top and height.
extern const double areaDETopo, areaDEAltura, areaFETopo, areaFEAltura;
}  // namespace completo

// ppReport3: the ordinance variant.
namespace portaria {
extern const Pagina pagina;
extern const Banda cabecalho, detalhe, linhaDE, linhaFE, sumario;
extern const double areaDETopo, areaDEAltura, areaFETopo, areaFEAltura;
}  // namespace portaria

// ppReport2: the ICMS credit statement (legal paper, landscape).
namespace demonstrativo {
extern const Pagina pagina;
extern const Banda cabecalho, detalhe, linha, sumario;
extern const double linhasTopo;  // top of the line subreport in the detail band
}  // namespace demonstrativo

}  // namespace boletim::print::tabela
