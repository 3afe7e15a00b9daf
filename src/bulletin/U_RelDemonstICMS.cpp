/*
 * Edits lines whose document text can be longer than a grid cell, so the select delivers it twice:
 * whole as DOCUMENTO_ICMS, which is stored, and shortened as NUMERO_GRID, which is only shown and
 * typed into. SincronizaDocumento() carries a typed cell into the document before a post and
 * before the dialog opens; AbreDocumento() carries the document back into the cell after an
 * accepted dialog. The cell must equal the start of the document after each step, because a
 * difference is taken as something the user typed.
 */
#include "bulletin/U_RelDemonstICMS.h"

#include "bulletin/BoletimAbateDados.h"
#include "bulletin/U_DocumentoICMS.h"
#include "data/Rotinas.h"
#include "platform/format/Format.h"
#include "platform/ui/Application.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

namespace {
namespace c {
const QString ID_REL_DEMONSTRATIVO_ICMS = QStringLiteral("ID_REL_DEMONSTRATIVO_ICMS");
const QString DATA_ICMS = QStringLiteral("DATA_ICMS");
const QString ESPECIE_ICMS = QStringLiteral("ESPECIE_ICMS");
const QString SERIE_ICMS = QStringLiteral("SERIE_ICMS");
const QString DOCUMENTO_ICMS = QStringLiteral("DOCUMENTO_ICMS");
const QString NUMERO_GRID = QStringLiteral("NUMERO_GRID");
const QString CIDADE_ICMS = QStringLiteral("CIDADE_ICMS");
const QString UF = QStringLiteral("UF");
const QString BASE_CALCULO = QStringLiteral("BASE_CALCULO");
const QString ALIQUOTA_ICMS = QStringLiteral("ALIQUOTA_ICMS");
const QString ICMS_PAGO = QStringLiteral("ICMS_PAGO");
const QString NUMERO_NFE = QStringLiteral("NUMERO_NFE");
const QString SERIE = QStringLiteral("SERIE");
const QString VALOR_OPERACAO = QStringLiteral("VALOR_OPERACAO");
const QString ICMS_INCIDENTE = QStringLiteral("ICMS_INCIDENTE");
const QString CONTA_GRAFICA = QStringLiteral("CONTA_GRAFICA");
}  // namespace c

// The sixteen columns that the insert and modify statements write.
const QStringList kColunas{c::ID_REL_DEMONSTRATIVO_ICMS, boletim::col::ID_BOLETIM_ABATE, c::DATA_ICMS,
                           c::ESPECIE_ICMS, c::SERIE_ICMS, c::DOCUMENTO_ICMS, c::CIDADE_ICMS, c::UF,
                           c::BASE_CALCULO, c::ALIQUOTA_ICMS, c::ICMS_PAGO, c::NUMERO_NFE, c::SERIE,
                           c::VALOR_OPERACAO, c::ICMS_INCIDENTE, c::CONTA_GRAFICA};

// The checks before a post, in order: the first null field's message.
struct Verificacao {
    // A reference, not a copy, so entries have to name the constants of namespace c, which live as
    // long as the program.
    const QString& campo;
    const char* mensagem;
};
// The document is checked through NUMERO_GRID, the column the user sees. CamposDigitados() reads
// this table too, so a new entry makes a field required and also adds it to that list.
const Verificacao kVerificacoes[] = {
    {c::DATA_ICMS, "Preencha a data !"},
    {c::ESPECIE_ICMS, "Preencha a espÉcie do icms !"},
    {c::SERIE_ICMS, "Preencha a série icms !"},
    {c::NUMERO_GRID, "Preencha o documento icms !"},
    {c::CIDADE_ICMS, "Preencha a cidade !"},
    {c::UF, "Preencha a UF da cidade !"},
    {c::BASE_CALCULO, "Preencha a base de cálculo da nota !"},
    {c::ICMS_PAGO, "Preencha o icms pago !"},
    {c::ALIQUOTA_ICMS, "Preencha a alíquota de icms !"},
    {c::NUMERO_NFE, "Preencha o número da nfe!"},
    {c::SERIE, "Preencha a série da nfe !"},
    {c::VALOR_OPERACAO, "Preencha o valor da operação !"},
    {c::ICMS_INCIDENTE, "Preencha o icms incidente !"},
    {c::CONTA_GRAFICA, "Preencha a conta gráfica !"},
};

bool editando(const db::Dataset& ds) {
    return ds.state() == db::DataState::Edit || ds.state() == db::DataState::Insert;
}
}  // namespace

TF_RelDemonstICMS::TF_RelDemonstICMS(db::Dataset* boletim, QWidget* parent)
    : TCF_ManutencaoLinhas(boletim, parent), Q_RelDemonstICMS(linhas_), UpdateSQL1(updLinhas_),
      DataSource1(dsLinhas_) {
    setObjectName(QStringLiteral("F_RelDemonstICMS"));
    setWindowTitle(QStringLiteral("Manutenção Demonstrativo de Crédito do ICMS"));

    Label1 = create<QLabel>(QStringLiteral("Label1"), QStringLiteral("Duplo Clique no Número para alterar"), Panel1);
    strip_->insertWidget(0, Label1);

    db::Query& q = Q_RelDemonstICMS;
    q.objectName = QStringLiteral("Q_RelDemonstICMS");
    // NUMERO_GRID exists only in this select, which is why kColunas leaves it out of the insert
    // and modify statements. The 255 here has to match TamanhoNumeroGrid, or unchanged cells of
    // long documents would look edited.
    q.setSql({QStringLiteral("SELECT R.*, SUBSTR(R.DOCUMENTO_ICMS,1,255) NUMERO_GRID"),
              QStringLiteral("FROM ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS R"),
              QStringLiteral("WHERE ID_BOLETIM_ABATE = :ID_BOLETIM_ABATE ")});
    q.paramByName(boletim::col::ID_BOLETIM_ABATE).setDataType(db::ParamType::Float);
    MontaComandos(UpdateSQL1, boletim::kTabRelDemonstrativo, kColunas, c::ID_REL_DEMONSTRATIVO_ICMS);

    struct Coluna {
        const QString& campo;
        const char* titulo;
        int largura;
        bool numero;
    };
    // The order matters: NUMERO_GRID is at index 3, and the length limit below, canEditCell and
    // DBGrid1DblClick all use that number. Moving a column in front of it means changing all
    // three.
    const Coluna colunas[] = {
        {c::DATA_ICMS, "Dia/Mês", 67, false},          {c::ESPECIE_ICMS, "Espécie", 88, false},
        {c::SERIE_ICMS, "Série", 33, false},           {c::NUMERO_GRID, "Número", 86, false},
        {c::CIDADE_ICMS, "Múnicipio", 111, false},     {c::UF, "UF", 31, false},
        {c::BASE_CALCULO, "Base de Cálculo", 87, true}, {c::ALIQUOTA_ICMS, "Aliq. %", 44, true},
        {c::ICMS_PAGO, "ICMS Pago", 82, true},         {c::NUMERO_NFE, "Número", 0, true},
        {c::SERIE, "Série", 0, false},                 {c::VALOR_OPERACAO, "Valor Operação", 94, true},
        {c::ICMS_INCIDENTE, "ICMS Incidente", 91, true}, {c::CONTA_GRAFICA, "Créd. Conta Gráfica", 101, true},
    };
    for (const Coluna& k : colunas)
        DBGrid1->addColumn(k.campo, QString::fromUtf8(k.titulo), k.largura, k.numero ? Qt::AlignRight : Qt::AlignLeft)
            .titleAlignment = Qt::AlignCenter;
    // The first "Número" holds the start of the document text; "Dia/Mês"
    // takes a day and month of the bulletin's year besides a whole date.
    DBGrid1->declaredColumn(3).maxLength = TamanhoNumeroGrid;
    DBGrid1->applyColumns();
    DBGrid1->setToolTip(QStringLiteral("Clique 2x na coluna Número para Alterar"));
    DBGrid1->onDblClick = [this](QObject* s) { DBGrid1DblClick(s); };
    // A document longer than the cell is never cut by an edit of the cell:
    // the cell stays closed and the document dialog opens instead (a
    // double-click opens it by its own handler).
    DBGrid1->canEditCell = [this](int row, int column, QAbstractItemView::EditTrigger trigger) {
        if (column != 3 || !DocumentoLongo(row))
            return true;
        // The zero timer lets the grid finish this call before a modal dialog starts its own event
        // loop. With the window as context object, the pending call is dropped if the window is
        // destroyed first.
        if (trigger != QAbstractItemView::DoubleClicked)
            QTimer::singleShot(0, this, [this] { ui::guard([this] { AbreDocumento(); }); });
        return false;
    };
    setClientSize(676, 424);
}

TF_RelDemonstICMS::~TF_RelDemonstICMS() = default;

void TF_RelDemonstICMS::SincronizaDocumento() {
    db::Query& q = Q_RelDemonstICMS;
    if (!editando(q))
        return;
    db::Field& grid = q.fieldByName(c::NUMERO_GRID);
    db::Field& documento = q.fieldByName(c::DOCUMENTO_ICMS);
    // Unchanged in the grid: the whole text stays as it is.
    const QString inteiro = documento.asString();
    // Only the shown part is compared, so a 300-character document with an untouched cell of 255
    // characters counts as unchanged.
    if (grid.asString() == inteiro.left(TamanhoNumeroGrid))
        return;
    // A cleared cell clears the whole document, including the part beyond the cell. Otherwise the
    // typed text replaces only the first 255 characters: if 10 characters are typed over the cell
    // of a 300-character document, the result has 10 + 45 = 55.
    if (grid.isNull())
        documento.clear();
    else if (inteiro.size() > TamanhoNumeroGrid)
        documento.setAsString(grid.asString() + inteiro.mid(TamanhoNumeroGrid));  // the rest is kept
    else
        documento.setAsString(grid.asString());
}

bool TF_RelDemonstICMS::DocumentoLongo(int linha) const {
    const db::Query& q = Q_RelDemonstICMS;
    if (!q.active())
        return false;
    const db::Field& documento = q.fieldByName(c::DOCUMENTO_ICMS);
    // The rows of the grid count from 0 and those of the dataset from 1, so row 4 is the current
    // one when recNo() is 5. The current row is read through its field, which also holds an edit
    // not posted yet; other rows are read by position.
    const QString texto = linha == q.recNo() - 1 ? documento.asString() : q.valueAt(linha + 1, documento).toString();
    // A document of exactly 255 characters still fits the cell and can be edited there.
    return texto.size() > TamanhoNumeroGrid;
}

// A short document is open in the cell editor by the time this runs. Its text has to reach
// NUMERO_GRID first, because AbreDocumento() builds the document from that field and not from the
// editor.
void TF_RelDemonstICMS::DBGrid1DblClick(QObject*) {
    if (DBGrid1->selectedIndex() != 3 || !Q_RelDemonstICMS.active())
        return;
    // The cell editor that the double-click opened hands over first.
    DBGrid1->commitEditor();
    AbreDocumento();
}

void TF_RelDemonstICMS::AbreDocumento() {
    db::Query& q = Q_RelDemonstICMS;
    // An empty dataset has no line to show, except while the very first line is being inserted and
    // isn't posted yet.
    if (!q.active() || (q.isEmpty() && q.state() != db::DataState::Insert))
        return;
    // Without the update right the document is only shown.
    const bool somenteLeitura = NO_Update || !q.canModify();
    // The edit state has to come first, since SincronizaDocumento() does nothing outside it.
    // Synchronising before the dialog is created makes the memo start from what was just typed in
    // the cell.
    if (!somenteLeitura) {
        if (!editando(q))
            q.edit();
        SincronizaDocumento();
    }
    QPointer<TF_DocumentoICMS> dialogo = new TF_DocumentoICMS(&DataSource1, this);
    // Deletes the dialog on every way out, exceptions included. The QPointer turns null if the
    // dialog was destroyed earlier, for instance along with its parent, and deleting null does
    // nothing.
    struct Libera {
        QPointer<TF_DocumentoICMS>& f;
        ~Libera() { delete f.data(); }
    } libera{dialogo};
    if (somenteLeitura)
        dialogo->SomenteLeitura();
    // The state is tested again because the dialog's cancel button calls cancelUpdates() on these
    // same lines, and a field may only be written while the line is being edited or inserted.
    if (dialogo->showModal() != QDialog::Accepted || somenteLeitura || !editando(q))
        return;
    const db::Field& documento = q.fieldByName(c::DOCUMENTO_ICMS);
    db::Field& grid = q.fieldByName(c::NUMERO_GRID);
    // Null is passed on as null, so that LinhasBeforePost refuses an emptied document through its
    // NUMERO_GRID check.
    if (documento.isNull())
        grid.clear();
    else
        grid.setAsString(documento.asString().left(TamanhoNumeroGrid));
}

void TF_RelDemonstICMS::LinhasAfterOpen(db::Dataset* DataSet) {
    TCF_ManutencaoLinhas::LinhasAfterOpen(DataSet);
    static const QRegularExpression diaMes(QStringLiteral("^\\s*\\d{1,2}/\\d{1,2}\\s*$"));
    // The constructor declares no fields for this query, so the filter can only be attached once
    // the query is open. In a bulletin dated 2020, " 5/3 " becomes "5/3/2020", while "5/3/2019"
    // doesn't match and stays as typed. The bulletin's date is read at each conversion, not when
    // the filter is set.
    Q_RelDemonstICMS.fieldByName(c::DATA_ICMS).textFilter = [this](const QString& texto) {
        if (!diaMes.match(texto).hasMatch())
            return texto;
        int ano = 0, mes = 0, dia = 0;
        fmt::decodeDate(boletim_->fieldByName(boletim::col::DATA).asDateTime(), ano, mes, dia);
        return texto.trimmed() + QLatin1Char('/') + QString::number(ano);
    };
}

void TF_RelDemonstICMS::LinhasAfterInsert(db::Dataset*) {
    db::Query& q = Q_RelDemonstICMS;
    q.fieldByName(c::ID_REL_DEMONSTRATIVO_ICMS).setAsFloat(ProximoSequencial(boletim::kSeqRelDemonstrativo));
    q.fieldByName(boletim::col::ID_BOLETIM_ABATE).setAsFloat(IdBoletim());
}

// Synchronising comes first because the post writes DOCUMENTO_ICMS and not the cell; otherwise a
// number typed in the grid would be missing from the stored line.
void TF_RelDemonstICMS::LinhasBeforePost(db::Dataset*) {
    SincronizaDocumento();
    for (const Verificacao& v : kVerificacoes)
        if (Q_RelDemonstICMS.fieldByName(v.campo).isNull())
            Recusa(QString::fromUtf8(v.mensagem));
}

// DOCUMENTO_ICMS is added by hand because the table of checks knows the document only as
// NUMERO_GRID, while the dialog edits the full field.
QStringList TF_RelDemonstICMS::CamposDigitados() const {
    QStringList out{c::DOCUMENTO_ICMS};
    for (const Verificacao& v : kVerificacoes)
        out << v.campo;
    return out;
}

// ALIQUOTA_ICMS and NUMERO_NFE are left out although the grid aligns them like numbers: one is a
// percentage and the other identifies a document.
QStringList TF_RelDemonstICMS::CamposValor() const {
    return {c::BASE_CALCULO, c::ICMS_PAGO, c::VALOR_OPERACAO, c::ICMS_INCIDENTE, c::CONTA_GRAFICA};
}
