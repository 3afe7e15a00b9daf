#pragma once
// A range of bulletins printed in one go: for each bulletin, in order of
// company, day, kind of slaughter, species group and number, its bulletin,
// its ICMS credit statement or both, each staged and laid out exactly as its
// single printout (the same routines), one after another in one document
// with a bookmark per bulletin and per printout. The report layouts give one
// page model; the pre-printed forms one kit document, and one raw job for
// the dot-matrix printer.

#include "bulletin/print/DadosFormulario.h"
#include "bulletin/print/ImpressaoLayout.h"
#include "platform/charprint/CharDocument.h"
#include "platform/report/PageModel.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace boletim::print {

class RelatoriosLayout;
class ImpressaoBoletim;
class ImpressaoDemonstrativo;

// Which printouts of each bulletin.
enum class ImpressosLote { Boletim, Demonstrativo, Ambos };

// One bulletin of a batch, as its single printout takes it.
struct BoletimDoLote {
    Entrada formulario;    // input of the pre-printed forms
    EntradaLayout layout;  // input of the report layouts
};

// Orders a batch by company, day, kind of slaughter, species group and number.
void ordenaLote(std::vector<BoletimDoLote>& lote);

// Bookmark of a bulletin: "001/2026 BOVINOS Próprio"; with the company
// ("... - empresa 02") when a batch spans several companies.
QString nomeDoBoletim(const Registro& boletim, bool comEmpresa = false);

// Before each bulletin: its place (from 1) and the batch's size; false stops
// the batch, which then gives nothing.
using ProgressoLote = std::function<bool(int n, int total)>;

// The printouts of a batch in order, each as its single printout gives it,
// with the bookmark name of each ("001/2026 BOVINOS Próprio - Boletim").
template <typename Documento>
struct Lote {
    std::vector<QString> boletins;  // bookmark of each printout's bulletin
    std::vector<QString> nomes;     // bookmark of each printout
    std::vector<Documento> partes;  // one per printout
};
using LoteLayout = Lote<rpt::Document>;
using LoteFormulario = Lote<charprint::Document>;

// The report layouts of a batch. Staging commits bulletin by bulletin, as
// the single printouts do. nullopt when progress stopped it.
std::optional<LoteLayout> geraLoteLayout(RelatoriosLayout& r, const std::vector<BoletimDoLote>& lote,
                                         ImpressosLote quais, const ProgressoLote& progresso = {});
// The pre-printed forms of a batch; estado carries from printout to
// printout as it does between single printouts.
std::optional<LoteFormulario> geraLoteFormulario(ImpressaoBoletim& boletim, ImpressaoDemonstrativo& demonstrativo,
                                                 EstadoFormulario& estado, const std::vector<BoletimDoLote>& lote,
                                                 ImpressosLote quais, const ProgressoLote& progresso = {});

// One document of every page (sheet) in order, titled titulo, with a bookmark
// per bulletin and, under it, one per printout; the forms' warnings name
// their printout.
rpt::Document junta(const LoteLayout& lote, const QString& titulo);
charprint::Document junta(const LoteFormulario& lote, const QString& titulo);

// The text dumps one after another, each under a line "=== <printout bookmark>".
QString dumpLote(const LoteLayout& lote);
QString dumpLote(const LoteFormulario& lote);

// The raw dot-matrix job of a form batch: each printout's job in turn (each
// starts from the printer's reset, so no form inherits its predecessor's
// pitch), as one job.
QByteArray escpLote(const LoteFormulario& lote);

}  // namespace boletim::print
