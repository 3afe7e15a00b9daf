#pragma once
// The three report layouts of the bulletin printouts on the report engine,
// built from their tables: ppReport1 (full bulletin), ppReport3 (ordinance
// variant) and ppReport2 (ICMS credit statement), with their pipelines over
// the feeding queries and the band events that set the movement figures and
// the statement annex. The printing routines run a whole printout (staging,
// layout choice, generation) to the preview, a PDF, a printer or a text dump.

#include "bulletin/print/ImpressaoLayout.h"
#include "platform/report/Report.h"

namespace boletim::print {

class RelatoriosLayout {
public:
    explicit RelatoriosLayout(ImpressaoLayout& dados);
    RelatoriosLayout(const RelatoriosLayout&) = delete;
    RelatoriosLayout& operator=(const RelatoriosLayout&) = delete;

    ImpressaoLayout& dados;

    rpt::Pipeline ppBDE_Empresa;
    rpt::Pipeline ppBDE_OutraUF;
    rpt::Pipeline ppBDE_DemonstrativoCreditoICMS;

    rpt::Report ppReport1{QStringLiteral("ppReport1")};
    rpt::Report ppReport2{QStringLiteral("ppReport2")};
    rpt::Report ppReport3{QStringLiteral("ppReport3")};

    // Marks the kind-of-slaughter boxes of both bulletin layouts: "Próprio"
    // checks the own-slaughter boxes, "Terceiro" the third-party boxes,
    // "Todos" neither.
    void marcaTipoAbate(Abate a);

    // Stages and feeds the bulletin, then returns the layout its company prints.
    rpt::Report& preparaBoletim(const EntradaLayout& e);
    // Stages and feeds the statement; returns ppReport2.
    rpt::Report& preparaDemonstrativo(const EntradaLayout& e);
    // The same, feeding from what is staged already (writes nothing).
    rpt::Report& abreBoletim(const EntradaLayout& e);
    rpt::Report& abreDemonstrativo(const EntradaLayout& e);

    // Figures set by the last movement event.
    const Movimento& movimento() const { return movimento_; }

    // Band events.
    void ppTitleBand2BeforePrint(rpt::Band& band);
    void ppDetailBand7BeforePrint(rpt::Band& band);
    void ppSummaryBand4BeforePrint(rpt::Band& band);

private:
    void defineMovimento(rpt::Report& r);
    EntradaLayout entrada_;
    Movimento movimento_;
};

// Where a printout goes.
enum class Saida {
    Tela,        // the preview window (modal, owned by e.parent), printed or saved from there
    Pdf,         // a PDF file (alvo: its path)
    Impressora,  // a printer queue (alvo: its name; empty: the default printer)
    Texto,       // the text dump of the page model (returned)
};

// Whole printouts of one bulletin; the text dump is returned for Saida::Texto.
QString imprimeBoletim(RelatoriosLayout& r, const EntradaLayout& e, Saida saida, const QString& alvo = {});
QString imprimeDemonstrativo(RelatoriosLayout& r, const EntradaLayout& e, Saida saida, const QString& alvo = {});

// The pages of one printout, staged and laid out as the printouts above do.
rpt::Document geraBoletim(RelatoriosLayout& r, const EntradaLayout& e);
rpt::Document geraDemonstrativo(RelatoriosLayout& r, const EntradaLayout& e);

// Sends a generated document to a PDF, a printer or the text dump (the
// preview window generates the report itself).
QString entrega(const rpt::Document& doc, Saida saida, const QString& alvo);

}  // namespace boletim::print

namespace boletim::print {

// The feeding queries and the three layouts that a list screen keeps between
// printouts (the queries stay open on the last printed bulletin).
struct ImpressoesLayout {
    ImpressaoLayout dados;
    RelatoriosLayout relatorios{dados};
};

}  // namespace boletim::print
