/*
 * Turns a list of bulletins into one printed batch. The generic loop gera walks the list in the
 * order given and asks a callable for each wanted printout; the two public generators supply that
 * callable, one for report pages and one for the forms, whose printouts are caught through their
 * closing handler. The result keeps three parallel vectors, and junta, dumpLote and escpLote rely
 * on index i meaning the same printout in each. Sorting is a separate step: ordenaLote has to run
 * before generation if the batch is to come out in order.
 */
#include "bulletin/print/ImpressaoLote.h"

#include "bulletin/print/RelatoriosLayout.h"
#include "bulletin/print/TituloImpressao.h"
#include "bulletin/print/U_ImprimeBoletim.h"
#include "bulletin/print/U_ImprimeDemonstrativo.h"
#include "platform/charprint/Outputs.h"
#include "platform/format/Format.h"
#include "platform/report/Render.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

namespace boletim::print {

namespace {

// Folds the stored kind to exactly "T" or "P", so sorting and naming agree: " t" gives "T", while
// blank or any other text counts as own slaughter, "P".
QString tipoDe(const Registro& b) {
    return b.text(QStringLiteral("TIPO_ABATE")).trimmed().toUpper() == QLatin1String("T") ? QStringLiteral("T")
                                                                                          : QStringLiteral("P");
}

// The tuple compares left to right, so its field order is the print order. Flooring DATA drops the
// time of day: 46000.25 and 46000.75 are the same day, and the kind then decides, "P" before "T".
// The bulletin's key comes last and only separates bulletins equal in all the rest.
auto chave(const BoletimDoLote& b) {
    const Registro& r = b.formulario.boletim;
    return std::tuple{r.num(QStringLiteral("CODIGO_EMPRESA")), std::floor(r.num(QStringLiteral("DATA"))), tipoDe(r),
                      r.num(QStringLiteral("ID_GRUPO_ESPECIE")), r.num(QStringLiteral("NUMERO")),
                      r.num(QStringLiteral("ID_BOLETIM_ABATE"))};
}

// Decided over the whole batch, so that either all its names carry the company or none does.
bool variasEmpresas(const std::vector<BoletimDoLote>& lote) {
    std::set<double> empresas;
    for (const BoletimDoLote& b : lote)
        empresas.insert(b.formulario.boletim.num(QStringLiteral("CODIGO_EMPRESA")));
    return empresas.size() > 1;
}

// Runs every printout of the batch in order; imprime(bulletin, which) gives
// the printout's document, or nullopt when there is nothing to print.
template <typename Documento, typename Imprime>
std::optional<Lote<Documento>> gera(const std::vector<BoletimDoLote>& lote, ImpressosLote quais,
                                    const ProgressoLote& progresso, Imprime imprime) {
    Lote<Documento> l;
    const bool comEmpresa = variasEmpresas(lote);
    const int total = int(lote.size());
    for (int n = 0; n < total; ++n) {
        // An empty progress function means no reporting. A refusal drops the printouts already
        // made, but whatever staging they committed stays in the database.
        if (progresso && !progresso(n + 1, total))
            return std::nullopt;
        const BoletimDoLote& b = lote[size_t(n)];
        const QString nome = nomeDoBoletim(b.formulario.boletim, comEmpresa);
        // The bulletin goes before its statement; marcadores depends on the printouts of one
        // bulletin being adjacent.
        for (auto [impresso, rotulo] : {std::pair{Impresso::Boletim, "Boletim"}, std::pair{Impresso::Demonstrativo, "Demonstrativo"}}) {
            // Ambos matches neither condition, so both printouts pass.
            if ((impresso == Impresso::Boletim && quais == ImpressosLote::Demonstrativo) ||
                (impresso == Impresso::Demonstrativo && quais == ImpressosLote::Boletim))
                continue;
            std::optional<Documento> d = imprime(b, impresso);
            if (!d)
                continue;
            // The three vectors grow together, and only once a document exists; a printout that
            // gave nothing leaves no gap in the numbering.
            l.boletins.push_back(nome);
            l.nomes.push_back(nome + QStringLiteral(" - ") + QLatin1String(rotulo));
            l.partes.push_back(std::move(*d));
        }
    }
    return l;
}

// The bookmarks of a batch whose printout i starts at page inicio[i].
template <typename Documento>
std::vector<files::OutlineItem> marcadores(const Lote<Documento>& l, const std::vector<int>& inicio) {
    std::vector<files::OutlineItem> out;
    for (size_t i = 0; i < l.partes.size(); ++i) {
        // A heading at level 0 opens whenever the bulletin's name differs from the previous
        // printout's, and the printouts hang under it at level 1. With both printouts of one
        // bulletin starting at pages 0 and 2, the entries are heading 0, bulletin 0, statement 2.
        if (i == 0 || l.boletins[i] != l.boletins[i - 1])
            out.push_back({l.boletins[i], inicio[i], 0});
        out.push_back({l.nomes[i], inicio[i], 1});
    }
    return out;
}

}  // namespace

void ordenaLote(std::vector<BoletimDoLote>& lote) {
    // The key is rebuilt for every comparison; stable sorting keeps the given order of entries
    // whose keys are equal.
    std::stable_sort(lote.begin(), lote.end(),
                     [](const BoletimDoLote& a, const BoletimDoLote& b) { return chave(a) < chave(b); });
}

QString nomeDoBoletim(const Registro& b, bool comEmpresa) {
    QString s = fmt::formatFloat(QStringLiteral("000"), b.num(QStringLiteral("NUMERO"))) + QLatin1Char('/') +
                fmt::floatToStr(b.num(QStringLiteral("ANO")));
    // A bulletin without a group description gets no extra blank: "001/2026 Próprio".
    const QString grupo = b.text(QStringLiteral("DESCRICAO_GRUPO_ESPECIE")).trimmed();
    if (!grupo.isEmpty())
        s += QLatin1Char(' ') + grupo;
    s += tipoDe(b) == QLatin1String("T") ? QStringLiteral(" Terceiro") : QStringLiteral(" Próprio");
    if (comEmpresa)
        s += QStringLiteral(" - empresa ") + fmt::formatFloat(QStringLiteral("00"), b.num(QStringLiteral("CODIGO_EMPRESA")));
    return s;
}

std::optional<LoteLayout> geraLoteLayout(RelatoriosLayout& r, const std::vector<BoletimDoLote>& lote,
                                         ImpressosLote quais, const ProgressoLote& progresso) {
    // The callable returns a document for every request, so here the batch holds each chosen
    // printout; nullopt can come only from progress.
    return gera<rpt::Document>(lote, quais, progresso, [&](const BoletimDoLote& b, Impresso i) {
        return std::optional<rpt::Document>(i == Impresso::Boletim ? geraBoletim(r, b.layout)
                                                                   : geraDemonstrativo(r, b.layout));
    });
}

std::optional<LoteFormulario> geraLoteFormulario(ImpressaoBoletim& boletim, ImpressaoDemonstrativo& demonstrativo,
                                                 EstadoFormulario& estado, const std::vector<BoletimDoLote>& lote,
                                                 ImpressosLote quais, const ProgressoLote& progresso) {
    // The printouts hand their documents here instead of to their preview.
    std::optional<charprint::Document> feito;
    const auto guarda = [&](const charprint::Document& d) { feito = d; };
    // Puts the previous closing handlers back on every way out, exceptions included. The temporary
    // handler refers to the local feito, so leaving it installed would let a later single printout
    // write to a dead variable.
    struct Restaura {
        charprint::RDprint& p;
        std::function<void(const charprint::Document&)> antes;
        ~Restaura() { p.onFechar = std::move(antes); }
    } r1{boletim.RDprint1, boletim.RDprint1.onFechar}, r2{demonstrativo.RDprint2, demonstrativo.RDprint2.onFechar};
    boletim.RDprint1.onFechar = guarda;
    demonstrativo.RDprint2.onFechar = guarda;
    return gera<charprint::Document>(lote, quais, progresso, [&](const BoletimDoLote& b, Impresso i) {
        // Needed before each printout: moving out of an optional leaves it engaged, so a form that
        // closes without handing over a document would otherwise count as an emptied one instead
        // of nothing.
        feito.reset();
        if (i == Impresso::Boletim)
            boletim.Imprime(b.formulario, estado);
        else
            demonstrativo.Imprime(b.formulario, estado);
        return std::move(feito);
    });
}

rpt::Document junta(const LoteLayout& l, const QString& titulo) {
    rpt::Document d;
    d.title = titulo;
    std::vector<int> inicio;
    for (const rpt::Document& p : l.partes) {
        // Taken before the pages are appended, so it is the zero-based first page: parts of 2, 1
        // and 3 pages start at 0, 2 and 3.
        inicio.push_back(d.pageCount());
        d.pages.insert(d.pages.end(), p.pages.begin(), p.pages.end());
    }
    // Orientation and paper source hold for the whole document and come from the first printout;
    // an empty batch keeps the defaults.
    if (!l.partes.empty()) {
        d.landscape = l.partes.front().landscape;
        d.paperSource = l.partes.front().paperSource;
    }
    d.outline = marcadores(l, inicio);
    return d;
}

charprint::Document junta(const LoteFormulario& l, const QString& titulo) {
    charprint::Document d;
    // Line pitch, margin, transliteration and copies are likewise single values per document,
    // taken from the first form. escpLote works from the separate parts instead, so there each
    // form keeps its own.
    if (!l.partes.empty()) {
        const charprint::Document& p = l.partes.front();
        d.linesPerInch = p.linesPerInch;
        d.marginMm = p.marginMm;
        d.transliterate = p.transliterate;
        d.copies = p.copies;
    }
    d.title = titulo;
    std::vector<int> inicio;
    for (size_t i = 0; i < l.partes.size(); ++i) {
        const charprint::Document& p = l.partes[i];
        inicio.push_back(int(d.sheets.size()));
        d.sheets.insert(d.sheets.end(), p.sheets.begin(), p.sheets.end());
        for (const QString& w : p.warnings)
            d.warnings << l.nomes[i] + QStringLiteral(": ") + w;
    }
    d.outline = marcadores(l, inicio);
    return d;
}

namespace {
template <typename Documento, typename Dump>
QString dumpDe(const Lote<Documento>& l, Dump dump) {
    QString s;
    for (size_t i = 0; i < l.partes.size(); ++i)
        s += QStringLiteral("=== ") + l.nomes[i] + QLatin1Char('\n') + dump(l.partes[i]);
    return s;
}
}  // namespace

QString dumpLote(const LoteLayout& l) { return dumpDe(l, [](const rpt::Document& d) { return rpt::dumpText(d); }); }
QString dumpLote(const LoteFormulario& l) {
    return dumpDe(l, [](const charprint::Document& d) { return charprint::dump(d); });
}

QByteArray escpLote(const LoteFormulario& l) {
    QByteArray job;
    for (const charprint::Document& d : l.partes)
        job += charprint::escp(d);
    return job;
}

}  // namespace boletim::print
