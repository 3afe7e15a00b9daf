// The list screen's report-layout printouts: the current bulletin and the
// filter panel's choices handed to the layout printing, shown in the preview.

#include "bulletin/U_BoletimAbate.h"

#include "bulletin/print/RelatoriosLayout.h"

boletim::print::EntradaLayout TF_BoletimAbate::EntradaImpressaoLayout() {
    boletim::print::EntradaLayout e;
    e.idBoletim = MainTable.fieldByName(boletim::col::ID_BOLETIM_ABATE).asFloat();
    e.codigoEmpresa = Q_Empresa.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat();
    e.ufEmpresa = Q_Empresa.fieldByName(QStringLiteral("UF")).asString();
    e.abate = abate();
    e.agrupado = agrupado();
    e.parent = this;
    return e;
}

void TF_BoletimAbate::ImprimeBoletimLayout() {
    if (!Layouts)
        Layouts = std::make_unique<boletim::print::ImpressoesLayout>();
    boletim::print::imprimeBoletim(Layouts->relatorios, EntradaImpressaoLayout(), boletim::print::Saida::Tela);
}

void TF_BoletimAbate::ImprimeDemonstrativoLayout() {
    if (!Layouts)
        Layouts = std::make_unique<boletim::print::ImpressoesLayout>();
    boletim::print::imprimeDemonstrativo(Layouts->relatorios, EntradaImpressaoLayout(), boletim::print::Saida::Tela);
}
