#pragma once
// TF_BoletimAbate: the slaughter bulletin list screen, hub of the module. Lists
// the bulletins of a company, a range of days and a kind of slaughter;
// generates a day's bulletins through the host package; opens the detail
// screen; deletes a bulletin with its children; writes its observation. Its
// current bulletin row, current company row, kind-of-slaughter choice and
// grouping box are what every other bulletin screen and printout reads.

#include "bulletin/C_BoletimAbate.h"
#include "bulletin/print/DadosFormulario.h"

#include <QPointer>

#include <memory>
#include <vector>

class TF_BoletimAbateDetalhe;
class TF_ObservacaoBoletim;
enum class EscopoLote;
namespace boletim::print {
struct BoletimDoLote;
enum class ImpressosLote;
struct EntradaLayout;
struct ImpressoesLayout;
class ImpressaoBoletim;
class ImpressaoDemonstrativo;
}  // namespace boletim::print

class TF_BoletimAbate : public TCF_BoletimAbate {
    Q_OBJECT
public:
    explicit TF_BoletimAbate(QWidget* parent = nullptr);
    ~TF_BoletimAbate() override;

    // The detail screen, created with this screen and released with it.
    TF_BoletimAbateDetalhe* F_BoletimAbateDetalhe = nullptr;
    // The observation window while it is open.
    QPointer<TF_ObservacaoBoletim> F_ObservacaoBoletim;

    // Continuation letters of the pre-printed bulletin (reset at every showing).
    bool ImprimeLetraContinuacao = false;

    // "&Gerar" rule: enabled exactly when the list is empty, both dates hold
    // the same day and the user may insert.
    void RegraGerar();
    // Grouping box of the current bulletin row.
    void RegraAgrupamento();
    // The kind-of-slaughter column, shown while the list holds every kind.
    void ColunaTipoAbate();
    // The message that names the bulletins the last generation left with a
    // negative carried balance; empty when there are none.
    QString SaldosNegativosGerados();

    // ---- template handlers this screen replaces
    void FormCreate(QObject* Sender) override;
    void FormShow(QObject* Sender) override;
    void FormClose(bool& CanClose) override;
    void FormDestroy(QObject* Sender) override;
    void Ativa_Desativa_Botoes() override;
    void B_NovoClick(QObject* Sender) override;     // "&Gerar"
    void B_AlteraClick(QObject* Sender) override;
    void B_ExcluiClick(QObject* Sender) override;
    void B_LocalizaClick(QObject* Sender) override;
    void B_PrintClick(QObject* Sender) override;
    void MainTableAfterOpen(db::Dataset* DataSet) override;

    // ---- this screen's own handlers
    void MainTableBeforeOpen(db::Dataset* DataSet);
    void MainTableAfterScroll(db::Dataset* DataSet);
    void MainTableBeforeDelete(db::Dataset* DataSet);
    void DBGrid1DblClick(QObject* Sender);
    void AdrockDateTimeEditChange(QObject* Sender);
    void B_ImprimeBoletimClick(QObject* Sender);
    void B_ImprimeDemonstrativoClick(QObject* Sender);
    void SpeedButton1Click(QObject* Sender);
    void SpeedButton2Click(QObject* Sender);
    void SpeedButton3Click(QObject* Sender);

    // ---- printouts and maintenance windows of the current bulletin. They
    // belong to later work; until a descendant provides them these hooks do
    // nothing. "Imprime Layout Formulário" (CheckBox1) chooses between the
    // report layout (checked) and the pre-printed form.
    virtual void ImprimeBoletim();
    virtual void ImprimeDemonstrativo();
    virtual void ManutencaoBoletim();
    virtual void ManutencaoDemonstrativo();

    // ---- report-layout printouts ("Imprime Layout Formulário" checked)
    void ImprimeBoletimLayout();
    void ImprimeDemonstrativoLayout();
    // The current bulletin and the filter panel's choices, as the layout
    // printouts take them.
    boletim::print::EntradaLayout EntradaImpressaoLayout();
    // Feeding queries and layouts, created by the first layout printout.
    std::unique_ptr<boletim::print::ImpressoesLayout> Layouts;

    // ---- pre-printed forms ("Imprime Layout Formulário" unchecked), in
    // U_BoletimAbateFormulario.cpp. The producer invoice fields they leave
    // live as long as this screen.
    boletim::print::EstadoFormulario Formulario;
    std::unique_ptr<boletim::print::ImpressaoBoletim> FormularioBoletim;
    std::unique_ptr<boletim::print::ImpressaoDemonstrativo> FormularioDemonstrativo;
    // The current bulletin, company and choices as the printouts take them.
    boletim::print::Entrada EntradaFormulario() const;
    void ImprimeBoletimFormulario();
    void ImprimeDemonstrativoFormulario();

    // ---- a batch of bulletins ("&Imprime" when the list holds several), in
    // U_BoletimAbateLote.cpp
    // The grid's selected rows (record numbers from 1, in order).
    std::vector<int> LinhasSelecionadas() const;
    // The bulletins of the scope, each as its single printout from this list
    // takes it (the row made current, the grouping box it imposes), in order
    // of company, day, kind, group and number. The current row stays.
    std::vector<boletim::print::BoletimDoLote> BoletinsDoLote(EscopoLote escopo);
    // Lays the printouts out under a progress dialog ("Boletim n de N",
    // "Cancelar": nothing is shown and nothing written) and shows them in one
    // preview, from which they are printed or saved as one PDF.
    void ImprimeLote(std::vector<boletim::print::BoletimDoLote> lote, boletim::print::ImpressosLote quais);

private:
    bool listaVazia() const { return !MainTable.active() || MainTable.isEmpty(); }
    // The list shows a bulletin of the day, company and kind of slaughter.
    bool listaMostraDia(double dia, double empresa, const QString& tipo) const;
    // The list's last query covered the day of the company.
    bool listaConsultouDia(double dia, double empresa);
};

// Module-wide reference: the list screen created by the most recent call of
// the bulletin export (null when none, or when its creation failed).
extern TF_BoletimAbate* F_BoletimAbate;

// Creates a new list screen owned by owner; F_BoletimAbate designates it
// already while it is being created. On failure F_BoletimAbate becomes null
// and the error propagates.
TF_BoletimAbate* CriaF_BoletimAbate(QWidget* owner);
