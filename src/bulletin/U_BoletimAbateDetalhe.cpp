/*
 * Works out a bulletin's movement of animals and maintains its two lists of certificates. FormShow
 * reads the bulletin row from the list screen's MainTable, queries the predecessor, the day's
 * entries and the slaughter, fills the labels and leaves its totals in the members.
 * RecalculaSaidas reuses those totals when focus enters or leaves a quantity edit, so it depends
 * on an earlier FormShow. Grava asks about a negative balance before handing over to the base
 * class. The certificate actions pick query and dialog by a kind number, and need FormCreate to
 * have created the dialogs.
 */
#include "bulletin/U_BoletimAbateDetalhe.h"

#include "bulletin/BoletimAbateDados.h"
#include "bulletin/BoletimAbateSQL.h"
#include "bulletin/U_BoletimAbate.h"
#include "bulletin/U_BoletimAbateCertificadoII.h"
#include "bulletin/U_BoletimAbateCertificadoIV.h"
#include "data/Rotinas.h"
#include "platform/format/Format.h"
#include "platform/ui/Application.h"

#include <QLabel>

// PerguntaSaldoNegativo compares this text with "0" and "-0", so changing the pattern also changes
// which balances raise the question.
QString FormataQuantidade(double v) { return fmt::formatFloat(QStringLiteral("0"), v); }

namespace {

using namespace boletim;

// A null value and a column absent from the dataset both count as 0, so the sums below never stop
// on them; a misspelt column name therefore gives 0 without an error.
double valorOuZero(const db::Dataset& ds, const QString& campo) {
    const db::Field* f = ds.findField(campo);
    return f && !f->isNull() ? f->asFloat() : 0.0;
}

// TOTAL_ABATIDO of a query's first row; 0 when it returns none.
double totalAbatido(db::Query& q) {
    if (q.isEmpty())
        return 0.0;
    q.first();
    return valorOuZero(q, QStringLiteral("TOTAL_ABATIDO"));
}

// State of a company of the list's company query, read without moving it;
// the current company's when the company is not listed.
QString ufDaEmpresa(const db::Query& empresas, double codigo) {
    // The lookup leaves the cursor of the company query where it is, which matters because the
    // list screen and its printouts read the current company from that row.
    if (const auto uf = empresas.lookup(QStringLiteral("CODIGO_EMPRESA"), {codigo}, col::UF))
        return uf->toString();
    return empresas.fieldByName(col::UF).asString();
}

// Kind of slaughter code of the bulletin row: "T" for third parties, "P"
// otherwise (a null kind counts as own slaughter).
QString tipoDoBoletim(const db::Dataset& bol) {
    return bol.fieldByName(col::TIPO_ABATE).asString().trimmed().toUpper() == QLatin1String("T") ? QStringLiteral("T")
                                                                                                 : QStringLiteral("P");
}

bool editando(const db::Dataset* ds) {
    return ds && (ds->state() == db::DataState::Edit || ds->state() == db::DataState::Insert);
}

}  // namespace

TF_BoletimAbateDetalhe::TF_BoletimAbateDetalhe(TF_BoletimAbate* lista)
    : TCF_BoletimAbateDetalhe(lista), lista_(lista) {
    Q_BoletimAnterior.setDatabaseName(QStringLiteral("Data_Base"));
    Q_Entradas.setDatabaseName(QStringLiteral("Data_Base"));

    // Recalculating on entry as well as on exit refreshes D and the balance even when the user
    // only passes through an edit.
    for (ui::DBEdit* e : {DBEdit1, DBEdit3, DBEdit5}) {
        e->onEnter = [this](QObject* s) { RecalculaSaidas(s); };
        e->onExit = [this](QObject* s) { RecalculaSaidas(s); };
    }

    // Connects one action to either a button or a menu entry, so both run the same code. The
    // button path wraps the action in ui::guard itself; an object of neither type is ignored.
    auto liga = [this](QObject* origem, std::function<void()> acao) {
        if (auto* b = qobject_cast<QAbstractButton*>(origem))
            connect(b, &QAbstractButton::clicked, this, [acao] { ui::guard(acao); });
        else if (auto* a = qobject_cast<QAction*>(origem))
            ui::PopupMenu::onTriggered(a, acao);
    };
    // Kind 1 is section II and kind 0 is section IV. The same number selects the widgets here, the
    // query in certificados, the dialog in dialogo, and is stored in the TIPO column of new rows.
    for (int tipo : {1, 0}) {
        auto adiciona = [this, tipo] { AdicionaCertificado(tipo); };
        auto modifica = [this, tipo] { ModificaCertificado(tipo); };
        auto exclui = [this, tipo] { ExcluiCertificado(tipo); };
        liga(tipo == 1 ? SpeedButton4 : SpeedButton2, adiciona);
        liga(tipo == 1 ? Adiciona1 : MenuItem1, adiciona);
        liga(tipo == 1 ? SpeedButton5 : SpeedButton3, modifica);
        liga(tipo == 1 ? Modifica1 : MenuItem2, modifica);
        liga(tipo == 1 ? SpeedButton6 : SpeedButton7, exclui);
        liga(tipo == 1 ? Exclui1 : MenuItem3, exclui);
        (tipo == 1 ? DBGrid1 : DBGrid2)->onDblClick = [modifica](QObject*) { modifica(); };
        db::Query& q = certificados(tipo);
        // A certificate whose key cannot be drawn is not added.
        q.afterInsert = [this, tipo](db::Dataset& ds) {
            try {
                NovoCertificado(ds, tipo);
            } catch (...) {
                // The half-filled row is dropped only if the dataset is still inserting; the error
                // then goes on to whoever started the insert.
                if (ds.state() == db::DataState::Insert)
                    ds.cancel();
                throw;
            }
        };
        // The formats are set again after each opening, on the fields the dataset has at that
        // moment.
        q.afterOpen = [](db::Dataset& ds) {
            if (db::Field* f = ds.findField(col::VALOR_CREDITO)) {
                f->displayFormat = QStringLiteral("##,###,##0.00");
                f->displayLabel = QStringLiteral("Valor do Crédito");  // how messages name it
            }
        };
    }
}

TF_BoletimAbateDetalhe::~TF_BoletimAbateDetalhe() {
    // These handlers capture this object, while the edits come from the base class and outlive
    // this destructor body. Clearing them keeps a late focus change from calling into an object
    // already partly destroyed.
    for (ui::DBEdit* e : {DBEdit1, DBEdit3, DBEdit5}) {
        e->onEnter = nullptr;
        e->onExit = nullptr;
    }
    // afterInsert also captures this object and is cleared for the same reason; afterOpen captures
    // nothing and can stay.
    Q_CertificadoII.afterInsert = nullptr;
    Q_CertificadoIV.afterInsert = nullptr;
    // Deleting the dialogs here releases them before the base class part, whose data sources they
    // were given. Qt removes a deleted child from its parent, so they are not deleted twice.
    delete F_BoletimAbateCertificadoII;
    delete F_BoletimAbateCertificadoIV;
}

db::Query& TF_BoletimAbateDetalhe::certificados(int tipo) { return tipo == 1 ? Q_CertificadoII : Q_CertificadoIV; }

TCF_BoletimAbateCertificado* TF_BoletimAbateDetalhe::dialogo(int tipo) {
    if (tipo == 1)
        return F_BoletimAbateCertificadoII;
    return F_BoletimAbateCertificadoIV;
}

// ---------------------------------------------------------------------------
void TF_BoletimAbateDetalhe::FormCreate(QObject* Sender) {
    TCF_BoletimAbateDetalhe::FormCreate(Sender);
    FirstTabField = DBGrid1;
    // Until these lines run both pointers are null, and dialogo would return null to the
    // certificate actions.
    F_BoletimAbateCertificadoII = new TF_BoletimAbateCertificadoII(&DS_CertificadoII, this);
    F_BoletimAbateCertificadoII->ensureCreated();
    F_BoletimAbateCertificadoIV = new TF_BoletimAbateCertificadoIV(&DS_CertificadoIV, this);
    F_BoletimAbateCertificadoIV->ensureCreated();
    Q_BoletimAnterior.setSql(sql::boletimAnterior());
    Q_Entradas.setSql(sql::entradas());
}

void TF_BoletimAbateDetalhe::FormShow(QObject* Sender) {
    TCF_BoletimAbateDetalhe::FormShow(Sender);

    // Clearing totals and labels first means that a query failing halfway leaves no figures of the
    // bulletin shown before.
    SubtotalEntradas = 0;
    QtdeAbatida = 0;
    SubtotalSaidas = 0;
    for (QLabel* l : LabelsValor())
        l->setText(QStringLiteral("-"));

    AbreCertificados();

    db::Query& bol = lista_->MainTable;
    const double data = bol.fieldByName(col::DATA).asDateTime();
    const double grupo = bol.fieldByName(col::ID_GRUPO_ESPECIE).asFloat();
    const double numero = bol.fieldByName(col::NUMERO).asFloat();
    // The grouping choice comes from the list screen's box, not from the bulletin row, and both
    // the entry and slaughter queries below receive it.
    const int agrupado = lista_->agrupado();
    // The bulletin's own company (and its state) and kind of slaughter: the
    // company chosen in the list since the last query, or "Todos", must not
    // change the movement a bulletin shows and the balance it carries on.
    const double empresa = bol.fieldByName(col::CODIGO_EMPRESA).asFloat();
    const QString uf = ufDaEmpresa(lista_->Q_Empresa, empresa);
    const QString tipo = tipoDoBoletim(bol);

    // Entries of the day (B).
    Q_Entradas.close();
    Q_Entradas.paramByName(QStringLiteral("UF")).setAsString(uf);
    Q_Entradas.paramByName(QStringLiteral("DATA")).setAsDateTime(data);
    Q_Entradas.paramByName(QStringLiteral("GRUPO_ESPECIE")).setAsFloat(grupo);
    Q_Entradas.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(empresa);
    Q_Entradas.paramByName(QStringLiteral("P_GERAR_AGRUPADO_GRUPO_ESPECIE")).setAsFloat(agrupado);
    Q_Entradas.paramByName(QStringLiteral("TIPO_ABATE")).setAsString(tipo);
    Q_Entradas.open();

    // Brought forward (A): the balance carried by the predecessor, the
    // bulletin of the same company, species group and kind numbered one less
    // in this bulletin's own year; for number 1, the last bulletin of that
    // chain in the previous year (head still in the pens on 31 December).
    double anterior = 0;
    Q_BoletimAnterior.close();
    Q_BoletimAnterior.paramByName(QStringLiteral("ID_BOLETIM_ABATE"))
        .setAsFloat(bol.fieldByName(col::ID_BOLETIM_ABATE).asFloat());
    Q_BoletimAnterior.open();
    // With no predecessor the balance brought forward stays 0. A number above 1 then shows 0 as
    // the previous number, while number 1 leaves that label as it was reset.
    if (!Q_BoletimAnterior.isEmpty()) {
        Q_BoletimAnterior.first();
        lblSaldoAnterior->setText(FormataQuantidade(valorOuZero(Q_BoletimAnterior, col::NUMERO)));
        anterior = valorOuZero(Q_BoletimAnterior, col::SALDO_PROXIMO_BOLETIM);
    } else if (numero > 1) {
        lblSaldoAnterior->setText(FormataQuantidade(0));
    }
    lblQuantidadeAnterior->setText(FormataQuantidade(anterior));

    const double dentro = valorOuZero(Q_Entradas, QStringLiteral("QTDE_DENTRO"));
    const double fora = valorOuZero(Q_Entradas, QStringLiteral("QTDE_FORA"));
    const double entradas = valorOuZero(Q_Entradas, QStringLiteral("QTDE_TOTAL"));
    lblEntradaMesmaUF->setText(FormataQuantidade(dentro));
    lblEntradaOutrasUF->setText(FormataQuantidade(fora));
    lblEntradaSoma->setText(FormataQuantidade(entradas));

    // C = A + B.
    SubtotalEntradas = anterior + entradas;
    lblEntradaSubtotal->setText(FormataQuantidade(SubtotalEntradas));

    // Slaughtered head: entry invoices of the day, this state and others.
    for (db::Query* q : {&lista_->Q_MesmaUF, &lista_->Q_OutrasUF}) {
        q->close();
        q->paramByName(QStringLiteral("UF")).setAsString(uf);
        q->paramByName(QStringLiteral("DATA")).setAsDate(data);
        q->paramByName(QStringLiteral("ESPECIE")).setAsFloat(grupo);
        q->paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(empresa);
        q->paramByName(QStringLiteral("P_GERAR_AGRUPADO_GRUPO_ESPECIE")).setAsFloat(agrupado);
        q->paramByName(QStringLiteral("TIPO_ABATE")).setAsString(tipo);
        q->open();
    }
    QtdeAbatida = totalAbatido(lista_->Q_MesmaUF) + totalAbatido(lista_->Q_OutrasUF);
    lblSaidaAbates->setText(FormataQuantidade(QtdeAbatida));

    // D and the balance carried to the next bulletin.
    SubtotalSaidas = valorOuZero(bol, col::QTDE_SAIDA_EMPE) + QtdeAbatida + valorOuZero(bol, col::QUANTIDADE_SAIDA1) +
                     valorOuZero(bol, col::QUANTIDADE_SAIDA2);
    lblSaidasSoma->setText(FormataQuantidade(SubtotalSaidas));
    // A row merely being browsed gets its labels computed, but its stored balance is not touched.
    if (editando(&bol))
        bol.fieldByName(col::SALDO_PROXIMO_BOLETIM).setAsFloat(SubtotalEntradas - SubtotalSaidas);
}

// Runs no query: only the three typed exits are read again, while C and the slaughtered head are
// those FormShow left. With C = 42 and 30 slaughtered, exits of 2, 4 and 0 give D = 36 and a
// balance of 6.
void TF_BoletimAbateDetalhe::RecalculaSaidas(QObject*) {
    db::Query& bol = lista_->MainTable;
    if (!bol.active())
        return;
    // This sum and the balance below must stay the same as in FormShow, or the figures would
    // change merely by entering an edit.
    SubtotalSaidas = valorOuZero(bol, col::QTDE_SAIDA_EMPE) + QtdeAbatida + valorOuZero(bol, col::QUANTIDADE_SAIDA1) +
                     valorOuZero(bol, col::QUANTIDADE_SAIDA2);
    lblSaidasSoma->setText(FormataQuantidade(SubtotalSaidas));
    if (editando(&bol))
        bol.fieldByName(col::SALDO_PROXIMO_BOLETIM).setAsFloat(SubtotalEntradas - SubtotalSaidas);
}

// An empty text means there is nothing to ask, which is also the result when the row is not being
// edited or its balance is null.
QString TF_BoletimAbateDetalhe::PerguntaSaldoNegativo() const {
    const db::Query& bol = lista_->MainTable;
    if (!editando(&bol))
        return {};
    const db::Field* saldo = bol.findField(col::SALDO_PROXIMO_BOLETIM);
    if (!saldo || saldo->isNull())
        return {};
    // Judged on the figure as the screen shows it: a fraction of a head that
    // rounds to 0 is not a negative stock.
    const QString texto = FormataQuantidade(saldo->asFloat());
    // A balance of -0.4 rounds to zero and passes without a question, whichever sign the formatted
    // text keeps; -3 asks, quoting "-3".
    if (saldo->asFloat() >= 0 || texto == QLatin1String("0") || texto == QLatin1String("-0"))
        return {};
    return QStringLiteral("O saldo do boletim ficará negativo (%1). Gravar assim?").arg(texto);
}

// The exception leaves before the base class is called, so a refused save never reaches the
// template's own saving steps.
void TF_BoletimAbateDetalhe::Grava() {
    const QString pergunta = PerguntaSaldoNegativo();
    // Any answer but "Sim" (also closing the box) keeps the screen in edit.
    if (!pergunta.isEmpty()
        && ui::ask(pergunta, QMessageBox::Yes | QMessageBox::No, ui::DialogService::Icon::Question, {},
                   QMessageBox::No)
               != QMessageBox::Yes)
        throw db::Abort();
    TCF_BoletimAbateDetalhe::Grava();
}

// ---------------------------------------------------------------------------
// Certificates

void TF_BoletimAbateDetalhe::AbreCertificados() {
    // Both lists are tied to the bulletin by its key, so they must be reopened whenever another
    // bulletin is shown; FormShow does this before computing anything.
    const double id = lista_->MainTable.fieldByName(col::ID_BOLETIM_ABATE).asFloat();
    for (db::Query* q : {&Q_CertificadoII, &Q_CertificadoIV}) {
        q->close();
        q->paramByName(QStringLiteral("BOLETIM_ABATE")).setAsFloat(id);
        q->open();
    }
}

// Called from afterInsert, it fills the key, the owning bulletin and the kind. A failure while
// drawing the key propagates to that handler, which cancels the row.
void TF_BoletimAbateDetalhe::NovoCertificado(db::Dataset& ds, int tipo) {
    ds.fieldByName(col::ID_BOLETIM_ABATE_CERTIFICADO).setAsFloat(ProximoSequencial(kSeqCertificado));
    ds.fieldByName(col::ID_BOLETIM_ABATE).setAsFloat(lista_->MainTable.fieldByName(col::ID_BOLETIM_ABATE).asFloat());
    ds.fieldByName(col::TIPO).setAsFloat(tipo);
}

void TF_BoletimAbateDetalhe::AdicionaCertificado(int tipo) { dialogo(tipo)->NovoRegistro(&certificados(tipo)); }

void TF_BoletimAbateDetalhe::ModificaCertificado(int tipo) { dialogo(tipo)->AlteraRegistro(&certificados(tipo)); }

void TF_BoletimAbateDetalhe::ExcluiCertificado(int tipo) {
    db::Query& q = certificados(tipo);
    // Without an open query holding at least one row there is nothing to delete, and the dialog is
    // not called.
    if (!q.active() || q.isEmpty())
        return;
    dialogo(tipo)->ExcluiRegistro(&q, true);
}
