// The list screen's batches: several bulletins' printouts laid out one after
// another under a progress dialog and shown in one preview.

#include "bulletin/U_BoletimAbate.h"

#include "bulletin/U_ImprimeLote.h"
#include "bulletin/print/ImpressaoLote.h"
#include "bulletin/print/RelatoriosLayout.h"
#include "bulletin/print/U_ImprimeBoletim.h"
#include "bulletin/print/U_ImprimeDemonstrativo.h"
#include "framework/U_Preview.h"
#include "platform/charprint/PreviewWindow.h"
#include "platform/format/Format.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QProgressDialog>

#include <set>

// The selection holds one index per cell, so the set reduces each row to one entry and sorts it.
// Qt counts rows from 0 and records from 1: cells selected in grid rows 2, 0 and 0 give {1, 3}.
std::vector<int> TF_BoletimAbate::LinhasSelecionadas() const {
    std::set<int> linhas;
    if (DBGrid1->selectionModel())
        for (const QModelIndex& i : DBGrid1->selectionModel()->selectedIndexes())
            linhas.insert(i.row() + 1);
    return {linhas.begin(), linhas.end()};
}

std::vector<boletim::print::BoletimDoLote> TF_BoletimAbate::BoletinsDoLote(EscopoLote escopo) {
    std::vector<boletim::print::BoletimDoLote> lote;
    // A closed or empty list yields an empty batch, which ImprimeLote ignores.
    if (listaVazia())
        return lote;
    std::vector<int> linhas;
    if (escopo == EscopoLote::Atual)
        linhas = {MainTable.recNo()};
    else if (escopo == EscopoLote::Selecionados)
        linhas = LinhasSelecionadas();
    else
        for (int r = 1; r <= MainTable.recordCount(); ++r)
            linhas.push_back(r);
    // Each row is made current as for its own printout; then the list's row
    // and grouping box are as they were.
    const int atual = MainTable.recNo();
    const bool marcado = ChkBxGerarPorGrupoEspecie->isChecked(), ativo = ChkBxGerarPorGrupoEspecie->isEnabled();
    // The destructor restores the list on a normal return and also when building an entry throws.
    // The row goes back first, because making a row current can itself change the grouping box.
    struct Volta {
        TF_BoletimAbate& t;
        int linha;
        bool marcado, ativo;
        ~Volta() {
            t.MainTable.setRecNo(linha);
            t.ChkBxGerarPorGrupoEspecie->setChecked(marcado);
            t.ChkBxGerarPorGrupoEspecie->setEnabled(ativo);
        }
    } volta{*this, atual, marcado, ativo};
    for (int r : linhas) {
        // Both entries read the current row and the grouping box, so the move has to come before
        // they are built.
        MainTable.setRecNo(r);
        lote.push_back({EntradaFormulario(), EntradaImpressaoLayout()});
    }
    boletim::print::ordenaLote(lote);
    return lote;
}

void TF_BoletimAbate::ImprimeLote(std::vector<boletim::print::BoletimDoLote> lote,
                                  boletim::print::ImpressosLote quais) {
    if (lote.empty())
        return;
    const int total = int(lote.size());
    QProgressDialog progresso(QStringLiteral("Boletim 1 de %1").arg(total), QStringLiteral("Cancelar"), 0, total, this);
    progresso.setObjectName(QStringLiteral("ProgressoLote"));
    progresso.setWindowTitle(QStringLiteral("Imprimindo boletins"));
    progresso.setWindowModality(Qt::WindowModal);
    // A duration of 0 removes Qt's usual delay before the dialog appears. With automatic reset and
    // close off, only the explicit close below or the user ends it.
    progresso.setMinimumDuration(0);
    progresso.setAutoReset(false);
    progresso.setAutoClose(false);
    // Reports bulletin n as started, so the bar counts those before it: bulletin 3 of 5 sets the
    // value 2. Processing events lets a click on "Cancelar" arrive, and the false result then
    // tells the generator to stop.
    const auto passo = [&](int n, int de) {
        progresso.setLabelText(QStringLiteral("Boletim %1 de %2").arg(n).arg(de));
        progresso.setValue(n - 1);
        QCoreApplication::processEvents();
        return !progresso.wasCanceled();
    };
    // The title takes the dates from the filter panel and the company from its current row, with
    // code 3 written as "03".
    const QString titulo =
        QStringLiteral("Boletins de abate de %1 a %2 empresa %3")
            .arg(fmt::formatDateTime(QStringLiteral("dd/mm/yyyy"), dataInicial()),
                 fmt::formatDateTime(QStringLiteral("dd/mm/yyyy"), dataFinal()),
                 fmt::formatFloat(QStringLiteral("00"), Q_Empresa.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat()));

    if (CheckBox1->isChecked()) {
        if (!Layouts)
            Layouts = std::make_unique<boletim::print::ImpressoesLayout>();
        auto l = boletim::print::geraLoteLayout(Layouts->relatorios, lote, quais, passo);
        // The progress dialog is closed before the preview opens, and an empty result ends here
        // without showing one.
        progresso.close();
        if (!l)
            return;
        TF_Preview preview(this);
        preview.Execute(boletim::print::junta(*l, titulo));
        return;
    }
    // Both printing objects are created whatever was chosen, since the generator takes a reference
    // to each.
    if (!FormularioBoletim)
        FormularioBoletim = std::make_unique<boletim::print::ImpressaoBoletim>(&Q_MesmaUF, &Q_OutrasUF);
    if (!FormularioDemonstrativo)
        FormularioDemonstrativo = std::make_unique<boletim::print::ImpressaoDemonstrativo>();
    Formulario.ImprimeLetraContinuacao = ImprimeLetraContinuacao;
    auto l = boletim::print::geraLoteFormulario(*FormularioBoletim, *FormularioDemonstrativo, Formulario, lote, quais,
                                                passo);
    ImprimeLetraContinuacao = Formulario.ImprimeLetraContinuacao;
    progresso.close();
    if (!l)
        return;
    // One window shows the whole batch, so the bulletin form's preview settings apply to the
    // statements in it too.
    charprint::PreviewWindow janela(boletim::print::junta(*l, titulo), FormularioBoletim->RDprint1.Preview, this);
    janela.exec();
}
