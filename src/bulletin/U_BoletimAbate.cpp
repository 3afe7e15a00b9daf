/*
 * Drives the bulletin list screen: it queries bulletins by company, period and slaughter kind, and
 * generates, edits, deletes and prints them. Each opening of MainTable takes its parameters from
 * the screen in the before-open handler; the after-open and after-scroll handlers then set the
 * generate button, the kind column and the grouping check box from the rows. The detail,
 * observation and line maintenance windows work on MainTable's current row, so they share the
 * list's dataset and position. A deletion runs in one transaction with the deletion of the
 * bulletin's children. The global F_BoletimAbate is set at the start of construction and cleared
 * at destruction or on a failed creation.
 */
#include "bulletin/U_BoletimAbate.h"

#include "bulletin/BoletimAbateSQL.h"
#include "bulletin/U_BoletimAbateDetalhe.h"
#include "bulletin/U_ObservacaoBoletim.h"
#include "bulletin/U_RelBoletimAbate.h"
#include "bulletin/U_RelDemonstICMS.h"
#include "bulletin/U_ImprimeLote.h"
#include "bulletin/print/RelatoriosLayout.h"
#include "bulletin/print/U_ImprimeBoletim.h"
#include "bulletin/print/U_ImprimeDemonstrativo.h"
#include "data/Rotinas.h"
#include "platform/format/Format.h"
#include "platform/ui/Application.h"
#include "platform/ui/DateEdit.h"

#include <QCheckBox>

#include <cmath>
#include <memory>

TF_BoletimAbate* F_BoletimAbate = nullptr;

// Creates the screen in two steps, the constructor and then ensureCreated, and gives the caller a
// finished object or the original exception.
TF_BoletimAbate* CriaF_BoletimAbate(QWidget* owner) {
    TF_BoletimAbate* f = nullptr;
    try {
        f = new TF_BoletimAbate(owner);
        f->ensureCreated();
    } catch (...) {
        // A creation handler that fails must not leave a half-made screen behind.
        F_BoletimAbate = nullptr;
        // When the constructor itself threw, f is still null and this does nothing. The class's
        // destructor does not run in that case either, which is why the global is cleared by hand
        // above.
        delete f;
        throw;
    }
    return f;
}

namespace {

// The generation routine's error for a day that already has bulletins.
constexpr int kDiaJaGerado = 20002;

// What the losing "&Gerar" says when the list does not show the day's
// bulletins: they were made elsewhere, and a new query shows them.
QString avisoDiaGerado(double empresa, double dia, const QString& tipo, bool consultado) {
    // The two wordings separate a list that did query the day, so the bulletins came later, from a
    // list that was queried for something else.
    const QString quando = consultado ? QStringLiteral("foram gerados em outra estação depois da última consulta")
                                      : QStringLiteral("não estão na lista");
    // The error number is put back into the text, which then starts with "ORA-20002:". The last
    // three values go in through one arg call, so a percent sign inside one of them is not taken
    // for a place marker.
    return QStringLiteral("ORA-%1: Os boletins de abate da empresa %2 do dia %3 (abate %4) %5. "
                          "Consulte novamente (\"Localiza\") para vê-los.")
        .arg(kDiaJaGerado)
        .arg(empresa)
        .arg(fmt::dateToStr(dia), tipo == QLatin1String("P") ? QStringLiteral("Próprio") : QStringLiteral("Terceiro"),
             quando);
}

bool editando(const db::Dataset& ds) {
    return ds.state() == db::DataState::Edit || ds.state() == db::DataState::Insert;
}

}  // namespace

// Hooks the dataset and button handlers first and creates the detail screen last, when the list it
// is given already has its handlers.
TF_BoletimAbate::TF_BoletimAbate(QWidget* parent) : TCF_BoletimAbate(parent) {
    // The other bulletin screens find this one through F_BoletimAbate already
    // while it is being created.
    F_BoletimAbate = this;

    MainTable.beforeOpen = [this](db::Dataset& ds) { MainTableBeforeOpen(&ds); };
    MainTable.afterScroll = [this](db::Dataset& ds) { MainTableAfterScroll(&ds); };
    MainTable.beforeDelete = [this](db::Dataset& ds) { MainTableBeforeDelete(&ds); };

    // Binds a button to a member handler that expects its sender, and runs the handler inside
    // ui::guard, as the line maintenance windows do with theirs.
    auto on = [this](QObject* sender, void (TF_BoletimAbate::*handler)(QObject*)) {
        return [this, sender, handler] { ui::guard([&] { (this->*handler)(sender); }); };
    };
    connect(B_ImprimeBoletim, &QAbstractButton::clicked, this, on(B_ImprimeBoletim, &TF_BoletimAbate::B_ImprimeBoletimClick));
    connect(B_ImprimeDemonstrativo, &QAbstractButton::clicked, this,
            on(B_ImprimeDemonstrativo, &TF_BoletimAbate::B_ImprimeDemonstrativoClick));
    connect(SpeedButton1, &QAbstractButton::clicked, this, on(SpeedButton1, &TF_BoletimAbate::SpeedButton1Click));
    connect(SpeedButton2, &QAbstractButton::clicked, this, on(SpeedButton2, &TF_BoletimAbate::SpeedButton2Click));
    connect(SpeedButton3, &QAbstractButton::clicked, this, on(SpeedButton3, &TF_BoletimAbate::SpeedButton3Click));
    // Both date edits share one handler, which re-evaluates the generate button. Changing a date
    // does not query again; the list keeps the rows of the last query.
    connect(AdrockDateTimeEdit1, &ui::DateEdit::dateChanged, this,
            on(AdrockDateTimeEdit1, &TF_BoletimAbate::AdrockDateTimeEditChange));
    connect(AdrockDateTimeEdit2, &ui::DateEdit::dateChanged, this,
            on(AdrockDateTimeEdit2, &TF_BoletimAbate::AdrockDateTimeEditChange));
    DBGrid1->onDblClick = [this](QObject* sender) { DBGrid1DblClick(sender); };
    // Ctrl and Shift select several bulletins for one batch ("&Imprime").
    DBGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);

    // The detail screen lives exactly as long as this screen; an error while
    // creating it leaves to the caller.
    F_BoletimAbateDetalhe = new TF_BoletimAbateDetalhe(this);
    F_BoletimAbateDetalhe->ensureCreated();
}

TF_BoletimAbate::~TF_BoletimAbate() {
    // The three handlers capture this object, so they are unhooked before anything is torn down; a
    // late dataset event then finds no handler to call.
    MainTable.beforeOpen = nullptr;
    MainTable.afterScroll = nullptr;
    MainTable.beforeDelete = nullptr;
    delete F_ObservacaoBoletim.data();
    // After FormDestroy the pointer is already null and this delete does nothing; it matters when
    // the screen is destroyed without that handler having run.
    delete F_BoletimAbateDetalhe;
    F_BoletimAbateDetalhe = nullptr;
    // The global may already point to another instance of the screen, which must stay reachable.
    if (F_BoletimAbate == this)
        F_BoletimAbate = nullptr;
}

// ---------------------------------------------------------------------------
void TF_BoletimAbate::FormCreate(QObject* Sender) { TCF_BoletimAbate::FormCreate(Sender); }

// The order counts: the company row and the dates must be in place before B_LocalizaClick, because
// opening MainTable reads its parameters from them.
void TF_BoletimAbate::FormShow(QObject* Sender) {
    if (!Q_Empresa.active())
        Q_Empresa.open();
    const QVariant empresa = EmpresaAtual();
    if (empresa.isValid() && !Q_Empresa.isEmpty())
        Q_Empresa.locate(QStringLiteral("CODIGO_EMPRESA"), {empresa.toDouble()});
    // The whole part of the server's date and time is the day: 45000.75 becomes 45000. Using the
    // server's clock keeps a wrong workstation date out of the first query.
    const double hoje = std::floor(DataHoraServidor());
    setDatas(hoje, hoje);
    ImprimeLetraContinuacao = false;
    B_LocalizaClick(this);
    TCF_BoletimAbate::FormShow(Sender);
}

void TF_BoletimAbate::FormClose(bool& CanClose) {
    // The base class decides first. If it refuses the closing, the screen stays in use and its
    // queries must remain open.
    TCF_BoletimAbate::FormClose(CanClose);
    if (!CanClose)
        return;
    Q_MesmaUF.close();
    Q_OutrasUF.close();
    if (FormularioDemonstrativo)
        FormularioDemonstrativo->Q_DemonstrativoCreditoICMS.close();
}

void TF_BoletimAbate::FormDestroy(QObject* Sender) {
    TCF_BoletimAbate::FormDestroy(Sender);
    if (F_BoletimAbateDetalhe) {
        F_BoletimAbateDetalhe->release();
        // Cleared so that the destructor does not delete the released screen a second time.
        F_BoletimAbateDetalhe = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Buttons

void TF_BoletimAbate::Ativa_Desativa_Botoes() {
    // The base class runs first so that the settings below have the last word.
    TCF_BoletimAbate::Ativa_Desativa_Botoes();
    // "&Gerar" has no menu twin on this screen.
    Novo1->setEnabled(false);
    // The bottom bar acts on the current bulletin: off while none is listed.
    const bool linhas = !listaVazia();
    for (ui::FlatButton* b : {B_ImprimeBoletim, B_ImprimeDemonstrativo, SpeedButton1, SpeedButton2, SpeedButton3})
        if (b)
            b->setEnabled(linhas);
}

// Generation handles a single day, so the period must start and end on the same date, the last
// query must have found nothing, and the user needs the insert permission. With an empty list,
// 45000 to 45000 enables the button and 45000 to 45001 disables it.
void TF_BoletimAbate::RegraGerar() {
    const bool mesmoDia = dataInicial() == dataFinal();
    B_Novo->setEnabled(!NO_Insert && listaVazia() && mesmoDia);
    Novo1->setEnabled(false);
}

// Brings the grouping check box in line with the current bulletin. It does nothing on an empty
// list, so B_LocalizaClick handles that case itself.
void TF_BoletimAbate::RegraAgrupamento() {
    if (!MainTable.active() || MainTable.isEmpty())
        return;
    const db::Field* f = MainTable.findField(boletim::col::AGRUPADO_GRUPO_ESPECIE);
    if (!f)
        return;
    // A null field is passed on as an empty QVariant, which lets estadoAgrupamento tell "not set"
    // from a stored value.
    const boletim::EstadoAgrupamento e = boletim::estadoAgrupamento(f->isNull() ? QVariant() : f->value());
    if (!e.changes)
        return;
    // With keepMark the user's own mark stays as it is and just the enabled state follows the row.
    if (!e.keepMark)
        ChkBxGerarPorGrupoEspecie->setChecked(e.checked);
    ChkBxGerarPorGrupoEspecie->setEnabled(e.enabled);
}

// ---------------------------------------------------------------------------
// The bulletin query

void TF_BoletimAbate::MainTableBeforeOpen(db::Dataset*) {
    // Runs before every opening, so a requery after a failed deletion also takes the company,
    // dates and kind that the screen shows at that moment.
    const QVariant empresa = Q_Empresa.active() && !Q_Empresa.isEmpty()
                                 ? Q_Empresa.fieldByName(QStringLiteral("CODIGO_EMPRESA")).value()
                                 : QVariant();
    if (empresa.isValid())
        MainTable.paramByName(QStringLiteral("EMPRESA")).setAsFloat(empresa.toDouble());
    else {
        // Without a company the parameter is sent as null; its type is set explicitly because
        // there is no value to take it from.
        MainTable.paramByName(QStringLiteral("EMPRESA")).setDataType(db::ParamType::Float);
        MainTable.paramByName(QStringLiteral("EMPRESA")).clear();
    }
    MainTable.paramByName(QStringLiteral("DATA_INICIAL")).setAsDate(dataInicial());
    MainTable.paramByName(QStringLiteral("DATA_FINAL")).setAsDate(dataFinal());
    MainTable.paramByName(QStringLiteral("TIPO_ABATE")).setAsString(tipoAbateLista());
}

void TF_BoletimAbate::MainTableAfterOpen(db::Dataset* DataSet) {
    TCF_BoletimAbate::MainTableAfterOpen(DataSet);
    ColunaTipoAbate();
    RegraGerar();
    // A column missing from the result is skipped; the others are shown as whole numbers.
    for (const QString& nome : {boletim::col::QTDE_SAIDA_EMPE, boletim::col::QUANTIDADE_SAIDA1,
                                boletim::col::QUANTIDADE_SAIDA2, boletim::col::SALDO_PROXIMO_BOLETIM})
        if (db::Field* f = MainTable.findField(nome))
            f->displayFormat = QStringLiteral("0");
}

// The decision comes from the parameter of the last query, not from the screen's current choice,
// which may have changed since the rows were read.
void TF_BoletimAbate::ColunaTipoAbate() {
    // Shown when the list holds every kind, as the last query asked for it.
    const bool todos = MainTable.paramByName(QStringLiteral("TIPO_ABATE")).asString()
                       == boletim::codigoTipoAbateLista(boletim::Abate::Todos);
    // The columns are edited in a copy and handed back to the grid just when a visibility really
    // changed, which avoids rebuilding the grid after each query.
    std::vector<ui::GridColumn> colunas;
    bool muda = false;
    for (int i = 0; i < DBGrid1->declaredColumnCount(); ++i) {
        colunas.push_back(DBGrid1->declaredColumn(i));
        ui::GridColumn& c = colunas.back();
        if (c.fieldName == boletim::col::DESCRICAO_TIPO_ABATE && c.visible != todos) {
            c.visible = todos;
            muda = true;
        }
    }
    if (muda)
        DBGrid1->setColumns(colunas);
}

void TF_BoletimAbate::MainTableAfterScroll(db::Dataset*) { RegraAgrupamento(); }

// Deletes the bulletin's children with direct statements as soon as the row is about to be
// removed, while the row itself waits for applyUpdates. B_ExcluiClick opens its transaction before
// remove so that both parts succeed or fail together.
void TF_BoletimAbate::MainTableBeforeDelete(db::Dataset*) {
    const double id = MainTable.fieldByName(boletim::col::ID_BOLETIM_ABATE).asFloat();
    for (const QString& comando : boletim::sql::excluiFilhos()) {
        auto q = std::make_unique<db::Query>();
        q->setDatabaseName(QStringLiteral("Data_Base"));
        q->setSqlText(comando);
        q->paramByName(QStringLiteral("id_boletim_abate")).setAsFloat(id);
        q->execSQL();
    }
}

// ---------------------------------------------------------------------------
// Toolbar

void TF_BoletimAbate::B_LocalizaClick(QObject* Sender) {
    TCF_BoletimAbate::B_LocalizaClick(Sender);
    // Closing first forces a fresh opening, and with it a new reading of the parameters.
    MainTable.close();
    MainTable.open();
    // With no row to follow, the check box would keep the state the last bulletin gave it; the
    // user must be able to choose the grouping for the next generation.
    if (MainTable.isEmpty())
        ChkBxGerarPorGrupoEspecie->setEnabled(true);
}

// Runs the generation routine for the start date, the company and the chosen kind, then queries
// the list again. A failure leaves by exception before the list is touched.
void TF_BoletimAbate::B_NovoClick(QObject*) {
    // The button carries the insert permission; a click that reaches here
    // without it (a shortcut, a stale state) generates nothing.
    if (NO_Insert)
        return;
    if (!Q_Empresa.active() || Q_Empresa.isEmpty())
        return;
    auto q = std::make_unique<db::Query>();
    q->setDatabaseName(QStringLiteral("Data_Base"));
    q->setSql(boletim::sql::gerarBoletim());
    // Sending just the start date is enough, because RegraGerar enables the button when both dates
    // are equal.
    q->paramByName(QStringLiteral("DATA")).setAsDate(dataInicial());
    q->paramByName(QStringLiteral("EMPRESA"))
        .setAsFloat(Q_Empresa.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat());
    q->paramByName(QStringLiteral("GERAR_AGRUPADO_GRUPO_ESPECIE")).setAsFloat(agrupado());
    q->paramByName(QStringLiteral("TIPO_ABATE")).setAsString(tipoAbate());
    try {
        q->execSQL();
    } catch (const db::DbError& e) {
        // The routine finds the day already generated and advises deleting
        // it; when the list does not show those bulletins, another workstation
        // made them since: querying again is what the user needs.
        if (e.code() == kDiaJaGerado) {
            const double empresa = Q_Empresa.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat();
            if (!listaMostraDia(dataInicial(), empresa, tipoAbate()))
                throw db::DbError(e.code(), avisoDiaGerado(empresa, dataInicial(), tipoAbate(),
                                                           listaConsultouDia(dataInicial(), empresa)));
        }
        // Other errors, and a day whose bulletins the list does show, keep the routine's own
        // message.
        throw;
    }
    // The day is committed; its bulletins that carry a negative balance on
    // are told once, over the list that shows them.
    const QString negativos = SaldosNegativosGerados();
    // The balances were read before this requery, but the warning appears after it, so the user
    // sees the new bulletins behind the message.
    B_LocalizaClick(B_Novo);
    if (!negativos.isEmpty())
        ui::showMessage(negativos, ui::DialogService::Icon::Warning);
}

// Builds one text line per generated bulletin with a negative balance, from number, group and
// quantity, and returns an empty string when there is none, which B_NovoClick takes as nothing to
// tell.
QString TF_BoletimAbate::SaldosNegativosGerados() {
    auto q = std::make_unique<db::Query>();
    q->setDatabaseName(QStringLiteral("Data_Base"));
    q->setSql(boletim::sql::saldosNegativos());
    q->paramByName(QStringLiteral("DATA")).setAsDate(dataInicial());
    q->paramByName(QStringLiteral("EMPRESA"))
        .setAsFloat(Q_Empresa.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat());
    q->paramByName(QStringLiteral("TIPO_ABATE")).setAsString(tipoAbate());
    q->open();
    QStringList linhas;
    for (q->first(); !q->eof(); q->next())
        linhas << QStringLiteral("%1 %2: %3")
                      .arg(q->fieldByName(boletim::col::NUMERO_ANO).asString().trimmed(),
                           q->fieldByName(boletim::col::DESCRICAO_GRUPO_ESPECIE).asString(),
                           FormataQuantidade(q->fieldByName(boletim::col::SALDO_PROXIMO_BOLETIM).asFloat()));
    if (linhas.isEmpty())
        return {};
    return QStringLiteral("Boletins gerados com saldo negativo para o próximo boletim:\n") + linhas.join(QLatin1Char('\n'));
}

// Tells whether a listed row matches the day, company and kind. Rows are read by number, counted
// from 1, instead of being scrolled through, so the user's current bulletin is kept.
bool TF_BoletimAbate::listaMostraDia(double dia, double empresa, const QString& tipo) const {
    if (listaVazia())
        return false;
    const db::Field& data = MainTable.fieldByName(boletim::col::DATA);
    const db::Field& codigo = MainTable.fieldByName(QStringLiteral("CODIGO_EMPRESA"));
    const db::Field& tipoAbate = MainTable.fieldByName(QStringLiteral("TIPO_ABATE"));
    for (int i = 1; i <= MainTable.recordCount(); ++i) {
        // A blank kind counts as "P". A row dated 45000.5 with a blank kind thus matches day 45000
        // and kind "P", since both dates are cut to whole days.
        const QString t = MainTable.valueAt(i, tipoAbate).toString().trimmed();
        if (std::floor(MainTable.valueAt(i, data).toDouble()) == std::floor(dia)
            && MainTable.valueAt(i, codigo).toDouble() == empresa && (t.isEmpty() ? QStringLiteral("P") : t) == tipo)
            return true;
    }
    return false;
}

// Tells whether the last query covered the day for this company, going by the parameters it was
// opened with. A query from 45000 to 45004 covers day 45003; the slaughter kind is not compared.
bool TF_BoletimAbate::listaConsultouDia(double dia, double empresa) {
    if (!MainTable.active())
        return false;
    const double de = MainTable.paramByName(QStringLiteral("DATA_INICIAL")).asFloat();
    const double ate = MainTable.paramByName(QStringLiteral("DATA_FINAL")).asFloat();
    return MainTable.paramByName(QStringLiteral("EMPRESA")).asFloat() == empresa && std::floor(dia) >= de
           && std::floor(dia) <= ate;
}

void TF_BoletimAbate::B_AlteraClick(QObject*) {
    if (listaVazia())
        return;
    F_BoletimAbateDetalhe->AlteraRegistro(&MainTable);
}

void TF_BoletimAbate::B_ExcluiClick(QObject*) {
    if (listaVazia() || NO_Delete)
        return;
    if (ui::ask(QStringLiteral("Deseja excluir o registro? "), QMessageBox::Yes | QMessageBox::No,
                ui::DialogService::Icon::Question, QStringLiteral("Atenção")) != QMessageBox::Yes)
        return;
    // The children, the bulletin row and its deletion on the database go
    // together: a failure leaves the bulletin and its children as they were.
    db::Database* base = MainTable.database();
    if (!base)
        throw db::Error(QStringLiteral("Database \"%1\" not found").arg(MainTable.databaseName()));
    // A transaction that is already open belongs to someone else, who then commits or rolls it
    // back; this method ends just the one it started.
    const bool propria = !base->inTransaction();
    // Taken now because the row leaves the list on removal, and the error path needs the key to
    // find it again.
    const double id = MainTable.fieldByName(boletim::col::ID_BOLETIM_ABATE).asFloat();
    if (propria)
        base->startTransaction();
    try {
        // Fires MainTableBeforeDelete, which deletes the children inside the transaction;
        // applyUpdates then sends the deletion of the bulletin row.
        MainTable.remove();
        MainTable.applyUpdates();
        if (propria)
            base->commit();
    } catch (...) {
        if (propria && base->inTransaction())
            base->rollback();
        // Drops the pending deletion, which would otherwise be sent again with the next
        // applyUpdates.
        MainTable.cancelUpdates();
        // The list shows the database again, on the bulletin that stayed: a
        // retry deletes this bulletin, never the row that followed it. The
        // deletion's own error is the one reported.
        try {
            MainTable.close();
            MainTable.open();
            MainTable.locate(boletim::col::ID_BOLETIM_ABATE, {id});
        } catch (...) {
        }
        Ativa_Desativa_Botoes();
        // Rethrows the deletion's error; an error from the requery was already swallowed by the
        // inner handler.
        throw;
    }
    // The record of pending changes is cleared after the commit, so a failed commit can still be
    // undone in the list.
    MainTable.commitUpdates();
}

// With one bulletin listed, the bulletin printout; with several, the clerk
// chooses which bulletins and printouts go into one batch.
void TF_BoletimAbate::B_PrintClick(QObject* Sender) {
    if (listaVazia())
        return;
    if (MainTable.recordCount() < 2) {
        B_ImprimeBoletimClick(Sender);
        return;
    }
    // The dialog gets the number of selected rows, the number listed and the state of CheckBox1;
    // the batch is built from its answers once it is accepted.
    TF_ImprimeLote escolha(int(LinhasSelecionadas().size()), MainTable.recordCount(), CheckBox1->isChecked(), this);
    if (escolha.exec() != QDialog::Accepted)
        return;
    ImprimeLote(BoletinsDoLote(escolha.escopo()), escolha.impressos());
}

void TF_BoletimAbate::DBGrid1DblClick(QObject* Sender) {
    // A double click follows the button's state, so it opens nothing that the button would refuse.
    if (B_Altera->isEnabled())
        B_AlteraClick(Sender);
}

void TF_BoletimAbate::AdrockDateTimeEditChange(QObject*) { RegraGerar(); }

// ---------------------------------------------------------------------------
// Bottom bar

void TF_BoletimAbate::B_ImprimeBoletimClick(QObject*) {
    if (listaVazia())
        return;
    ImprimeBoletim();
}

void TF_BoletimAbate::B_ImprimeDemonstrativoClick(QObject*) {
    if (listaVazia())
        return;
    ImprimeDemonstrativo();
}

void TF_BoletimAbate::SpeedButton1Click(QObject*) {
    if (listaVazia())
        return;
    ManutencaoBoletim();
}

void TF_BoletimAbate::SpeedButton2Click(QObject*) {
    if (listaVazia())
        return;
    ManutencaoDemonstrativo();
}

void TF_BoletimAbate::SpeedButton3Click(QObject*) {
    if (listaVazia())
        return;
    // Without the update permission the observation is only shown: the row
    // stays out of edit and its field refuses typing.
    db::Field& observacao = MainTable.fieldByName(boletim::col::OBSERVACAO);
    // Puts the field's read-only flag back on every way out, an exception included; the field
    // belongs to the list and outlives this window.
    struct SomenteLeitura {
        db::Field& f;
        bool antes;
        ~SomenteLeitura() { f.readOnly = antes; }
    } somenteLeitura{observacao, observacao.readOnly};
    // A field that was already read-only stays so, whatever the permission.
    observacao.readOnly = observacao.readOnly || NO_Update;
    if (!NO_Update)
        MainTable.edit();
    // Removes a window left from an earlier call before the pointer is reused.
    delete F_ObservacaoBoletim.data();
    F_ObservacaoBoletim = new TF_ObservacaoBoletim(&DS_MainTable, this);
    struct Libera {
        QPointer<TF_ObservacaoBoletim>& f;
        ~Libera() {
            // The QPointer is null if the window was already destroyed, and deleteLater puts off
            // the destruction until control is back in the event loop.
            if (f)
                f->deleteLater();
            f = nullptr;
        }
    } libera{F_ObservacaoBoletim};
    F_ObservacaoBoletim->showModal();
    // Closed without "&Gravar" (the frame's close button): nothing is
    // written, and the row leaves its edit.
    if (editando(MainTable))
        MainTable.cancel();
}

// CheckBox1 chooses between the two printouts at the moment of printing; ImprimeDemonstrativo
// follows the same box.
void TF_BoletimAbate::ImprimeBoletim() {
    if (CheckBox1->isChecked())
        ImprimeBoletimLayout();
    else
        ImprimeBoletimFormulario();
}

void TF_BoletimAbate::ImprimeDemonstrativo() {
    if (CheckBox1->isChecked())
        ImprimeDemonstrativoLayout();
    else
        ImprimeDemonstrativoFormulario();
}

namespace {
// Shows a maintenance window modally on the current bulletin and releases it.
template <typename Janela>
void abreManutencao(db::Dataset& boletins, QWidget* dono) {
    // A QPointer becomes null if the window is destroyed while it is open, for instance together
    // with its owner, so the delete in Libera cannot hit it twice.
    QPointer<Janela> janela = new Janela(&boletins, dono);
    struct Libera {
        QPointer<Janela>& f;
        ~Libera() { delete f.data(); }
    } libera{janela};
    janela->showModal();
}
}  // namespace

// The window receives MainTable itself and takes the bulletin's key from its current row, so the
// list must stay on that row while the window is open.
void TF_BoletimAbate::ManutencaoBoletim() { abreManutencao<TF_RelBoletimAbate>(MainTable, this); }
void TF_BoletimAbate::ManutencaoDemonstrativo() { abreManutencao<TF_RelDemonstICMS>(MainTable, this); }
