// The list screen's pre-printed forms: the bulletin and its ICMS credit
// statement typed onto continuous stationery, shown in the kit's preview.

#include "bulletin/U_BoletimAbate.h"

#include "bulletin/print/U_ImprimeBoletim.h"
#include "bulletin/print/U_ImprimeDemonstrativo.h"
#include "data/Rotinas.h"

// Gathers what both form printouts need from the current bulletin row, the current company row and
// the filter panel, so the wanted row must be current before the call.
boletim::print::Entrada TF_BoletimAbate::EntradaFormulario() const {
    boletim::print::Entrada e;
    e.boletim = boletim::print::Registro::deDataset(MainTable);
    e.empresa = boletim::print::Registro::deDataset(Q_Empresa);
    const QVariant atual = EmpresaAtual();
    // The validity tests come first because an empty QVariant converts to 0 and could otherwise
    // equal a company code of 0.
    e.empresaDaSessao = atual.isValid() && !atual.isNull() &&
                        atual.toDouble() == e.empresa.num(QStringLiteral("CODIGO_EMPRESA"));
    e.tipoAbate = tipoAbate();
    e.agrupado = agrupado();
    e.dataInicial = dataInicial();
    e.dataFinal = dataFinal();
    return e;
}

void TF_BoletimAbate::ImprimeBoletimFormulario() {
    if (!FormularioBoletim)
        FormularioBoletim = std::make_unique<boletim::print::ImpressaoBoletim>(&Q_MesmaUF, &Q_OutrasUF);
    // The continuation-letter flag is handed to the shared form state and read back after
    // printing, so a change made there lasts until the next printout.
    Formulario.ImprimeLetraContinuacao = ImprimeLetraContinuacao;
    FormularioBoletim->Imprime(EntradaFormulario(), Formulario);
    ImprimeLetraContinuacao = Formulario.ImprimeLetraContinuacao;
}

void TF_BoletimAbate::ImprimeDemonstrativoFormulario() {
    if (!FormularioDemonstrativo)
        FormularioDemonstrativo = std::make_unique<boletim::print::ImpressaoDemonstrativo>();
    FormularioDemonstrativo->Imprime(EntradaFormulario(), Formulario);
}
