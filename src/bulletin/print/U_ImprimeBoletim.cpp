/*
 * Prints one slaughter bulletin on its form, sheet by sheet, by placing texts and figures in
 * blanks at fixed lines and columns. Imprime drives the rest: it opens the row queries, derives
 * the number of sheets from their counts, runs the other-state lookups ahead of printing, then
 * walks the query cursors across the sheets and ends with the back page. The row methods print the
 * record their cursor stands on and add it to the total fields, which totais prints. Lookups and
 * printed rows are matched by position, so both passes must visit the other-state query in the
 * same order.
 */
#include "bulletin/print/U_ImprimeBoletim.h"

#include "bulletin/BoletimAbateSQL.h"
#include "bulletin/print/Concatena_NFP.h"
#include "bulletin/print/FormularioSQL.h"
#include "bulletin/print/TituloImpressao.h"
#include "platform/format/Format.h"

#include <cmath>

namespace boletim::print {

using charprint::Style;

namespace {
// Values and weights print with their cents, as the report layouts print
// them, so that both printouts of a bulletin carry the same figures.
const QString kValor = QStringLiteral("###,##0.00");
const QString kPeso = QStringLiteral("###,##0.00");
const QString kValorTotal = QStringLiteral("###,###,##0.00");
const QString kPesoTotal = QStringLiteral("###,###,##0.00");
const QString kContagem = QStringLiteral("000");

QString f(const QString& formato, double v) { return fmt::formatFloat(formato, v); }

// A value as it is printed (to the cent). Totals add the printed values, so
// a printed total is the sum of the printed lines, as a reader checks it.
double impresso(double v) { return fmt::roundTo(v, 2); }

// A column the result lacks reads as 0 instead of raising an error, so a column renamed in the SQL
// shows up only as zero or blank figures. texto does the same with an empty string.
double num(const db::Query& q, const QString& campo) {
    const db::Field* c = q.findField(campo);
    return c ? c->asFloat() : 0;
}
QString texto(const db::Query& q, const QString& campo) {
    const db::Field* c = q.findField(campo);
    return c ? c->asString() : QString();
}

// The blanks of the bulletin form (80 columns at 10 cpi): column, placement,
// style and width in characters of that style, the width being the room up
// to the next blank of the line or to the sheet's edge. Texts are cut at
// their width; figures that do not fit take a narrower pitch or are reported
// (charprint::Field).
namespace campo {
using charprint::Field;
constexpr auto E = charprint::Align::Left, D = charprint::Align::Right;
constexpr auto Padrao = Style::Padrao, Normal = Style::Normal, Comp17 = Style::Comp17;
// Given last, it marks a blank as a figure, whose digits must not be cut off; CNPJ, CNAE and the
// other blanks without it are handled as text.
constexpr bool figura = true;
// Front sheet header: lines 3 to 19.
const Field Numero{"número do boletim", 70, E, Padrao, 3, figura};   // line 3
const Field Letra{"letra de continuação", 73, E, Padrao, 2};
const Field Ano{"ano do boletim", 75, E, Padrao, 6, figura};
const Field Razao{"razão social", 8, E, Padrao, 53};                 // line 7
const Field Inscricao{"inscrição estadual", 61, E, Padrao, 20};
const Field Endereco{"endereço", 8, E, Padrao, 53};                  // line 9
const Field Cgc{"CNPJ", 61, E, Padrao, 20};
const Field Cidade{"município - UF", 32, E, Padrao, 29};             // line 11
const Field Cnae{"CNAE", 61, E, Padrao, 20};
const Field Grupo{"grupo de espécie", 52, E, Padrao, 29};            // line 13
const Field Proprio{"abate próprio", 31, E, Padrao, 17};             // line 15
const Field Terceiro{"abate de terceiros", 48, E, Padrao, 19};
const Field Dia{"dia", 67, E, Padrao, 4, figura};
const Field Mes{"mês", 71, E, Padrao, 3, figura};
const Field AnoData{"ano", 74, E, Padrao, 7, figura};
const Field Portaria{"portaria CAT", 28, D, Normal, 27, figura};     // line 19
const Field AnoPortaria{"ano da portaria CAT", 31, E, Padrao, 50, figura};
// Rows of blocks I and II (lines 29 to 45 and 53 to 69).
const Field Especie{"espécie", 7, E, Comp17, 12};
const Field Quantidade{"quantidade", 18, D, Normal, 3, figura};
// A right-aligned blank ends at its column and reaches back by its width: 28 - 10 = 18, where the
// quantity ends. Moving one column of a row therefore means adjusting the width of the blank after
// it.
const Field Unitario{"valor unitário", 28, D, Normal, 10, figura};
const Field Total{"valor total", 40, D, Normal, 12, figura};
const Field Peso{"peso", 52, D, Normal, 12, figura};
const Field Credito{"crédito", 75, D, Normal, 23, figura};
// Certificate rows of the same blocks.
const Field Certificado{"número do certificado", 56, E, Normal, 8};
const Field UfCertificado{"UF do certificado", 64, E, Normal, 2};
const Field CreditoCertificado{"crédito do certificado", 75, D, Normal, 9, figura};
// Totals lines 47 and 70.
const Field TotalCabecas{"total de cabeças", 18, D, Normal, 17, figura};
const Field TotalValor{"total do valor", 40, D, Normal, 22, figura};
const Field TotalPeso{"total do peso", 52, D, Normal, 12, figura};
const Field TotalCredito{"total do crédito", 75, D, Normal, 23, figura};
// Back page.
const Field BoletimAnterior{"boletim anterior", 22, E, Padrao, 5, figura};  // line 5
const Field SaldoAnterior{"saldo anterior", 72, D, Normal, 45, figura};
const Field Entradas{"entradas", 61, D, Normal, 60, figura};                // lines 7, 9, 12
const Field Soma{"soma", 73, D, Normal, 72, figura};                         // line 14
const Field Saidas{"saídas", 62, D, Normal, 61, figura};                    // lines 16, 18, 25
const Field DescricaoSaida{"descrição da saída", 20, E, Normal, 39};       // lines 20, 21
const Field QuantidadeSaida{"quantidade da saída", 62, D, Normal, 3, figura};
const Field SaldoFinal{"saldo para o próximo boletim", 72, D, Normal, 71, figura};  // line 27
const Field DiaExtenso{"dia por extenso", 17, E, Padrao, 5, figura};       // line 57
const Field MesExtenso{"mês por extenso", 22, E, Normal, 12};
const Field AnoExtenso{"ano por extenso", 34, E, Normal, 47, figura};
}  // namespace campo

void prepara(db::Query& q, const QStringList& sql) {
    // The query is closed before its text or parameters change. An unchanged text is not assigned
    // again, so a query that serves one printout after another keeps the one it has.
    q.close();
    q.setDatabaseName(QStringLiteral("Data_Base"));
    if (q.sql() != sql)
        q.setSql(sql);
}

// Parameters shared by the two entry-invoice queries.
void abreEntradasNota(db::Query& q, const QStringList& sql, const Entrada& e) {
    prepara(q, sql);
    parametrosDoDia(q, e);
    q.open();
}
}  // namespace

QString LetraContinuacao(int n) {
    QString s;
    // Counts in base 26 without a zero digit, which is why 1 is taken off before both the
    // remainder and the division. For 28, 27 % 26 = 1 gives B and 27 / 26 = 1 goes round again as
    // A, making AB. A number below 1 gives an empty text.
    for (; n > 0; n = (n - 1) / 26)
        s.prepend(QChar(QLatin1Char('A').unicode() + (n - 1) % 26));
    return s;
}

QString MesPorExtenso(int mes) {
    // The escapes are the two UTF-8 bytes of Ç, so the names must be read with fromUtf8 and not as
    // Latin-1.
    static const char* const nomes[] = {"JANEIRO", "FEVEREIRO", "MAR\xC3\x87O", "ABRIL",    "MAIO",     "JUNHO",
                                        "JULHO",   "AGOSTO",    "SETEMBRO",     "OUTUBRO", "NOVEMBRO", "DEZEMBRO"};
    return mes >= 1 && mes <= 12 ? QString::fromUtf8(nomes[mes - 1]) : QString();
}

void AbreBoletimAnterior(db::Query& q, const Registro& b) {
    q.close();
    prepara(q, boletim::sql::boletimAnterior());
    q.paramByName(QStringLiteral("ID_BOLETIM_ABATE")).setAsFloat(b.num(QStringLiteral("ID_BOLETIM_ABATE")));
    q.open();
}

void AjustesDoFormulario(charprint::RDprint& p) {
    // At six lines per inch the bulletin's 72 lines make a 12-inch sheet, and its 80 columns at 10
    // characters per inch take 8 inches. The size of the grid is left to each constructor, since
    // the two forms differ.
    p.TamanhoQteLPP = charprint::LPP::Seis;
    p.Acentuacao_ = charprint::Acentuacao::Transliterate;
    p.Margens = 10;
    p.Copias = 1;
    p.PortaComunicacao = QStringLiteral("LPT1");
}

// The fallback keeps both pointers non-null, which Q_MesmaUF() and Q_OutrasUF() rely on when they
// dereference them. Queries passed in are borrowed and must outlive this object; a printout
// changes their text, parameters and cursor.
ImpressaoBoletim::ImpressaoBoletim(db::Query* mesmaUF, db::Query* outrasUF)
    : mesmaUF_(mesmaUF ? mesmaUF : &ownMesmaUF_), outrasUF_(outrasUF ? outrasUF : &ownOutrasUF_) {
    AjustesDoFormulario(RDprint1);
    RDprint1.TamanhoQteLinhas = 72;
    RDprint1.TamanhoQteColunas = 80;
    RDprint1.FonteTamanhoPadrao = charprint::Pitch::Cpi10;
    RDprint1.Orientacao = charprint::Orientation::Portrait;
}

bool ImpressaoBoletim::Imprime(const Entrada& e, EstadoFormulario& estado) {
    if (e.boletim.vazio())
        return false;
    // Every query of the printout reads one state of the database.
    db::ReadSnapshot leitura(QStringLiteral("Data_Base"));

    // The fields belong to the object and outlive a printout, so they are cleared here before a
    // second one could add to the sums of the first.
    Qtde_MesmaUF = Qtde_MesmaUF2 = Qtde_OutrasUF = Qtde_OutrasUF4 = 0;
    Qtde_Imprimir = ImpressaoAtual = LinhasMesmaUF = LinhasOutrasUF = 0;
    TotCabMesma1 = TotVlrMesma1 = TotKgMesma1 = TotVlrMesma2 = 0;
    TotCabOutras3 = TotVlrOutras3 = TotKgOutras3 = TotVlrOutras4 = 0;
    VrCredOutras = VrCredOutrasLiq = VrCreditoAux = valor = 0;

    abreEntradasNota(Q_MesmaUF(), boletim::sql::mesmaUF(), e);
    Qtde_MesmaUF = Q_MesmaUF().recordCount();
    abreEntradasNota(Q_OutrasUF(), boletim::sql::outrasUF(), e);
    Qtde_OutrasUF = Q_OutrasUF().recordCount();

    const double id = e.boletim.num(QStringLiteral("ID_BOLETIM_ABATE"));
    // One SQL builder serves both certificate lists: 1 selects the certificates II printed in
    // block I, 0 the certificates IV of block II.
    for (auto [q, tipo] : {std::pair{&Q_CertificadoII, 1}, std::pair{&Q_CertificadoIV, 0}}) {
        prepara(*q, boletim::sql::certificado(tipo));
        q->paramByName(QStringLiteral("BOLETIM_ABATE")).setAsFloat(id);
        q->open();
    }
    Qtde_MesmaUF2 = Q_CertificadoII.recordCount();
    Qtde_OutrasUF4 = Q_CertificadoIV.recordCount();

    // Each block holds 17 rows a sheet: enough sheets for the longer block.
    const int linhas = std::max(Qtde_MesmaUF + Qtde_MesmaUF2, Qtde_OutrasUF + Qtde_OutrasUF4);
    Qtde_Imprimir = std::max(1, (linhas + 16) / 17);
    estado.ImprimeLetraContinuacao = Qtde_Imprimir > 1;

    // Must run once Q_OutrasUF is open and before the first row is printed: it starts from the
    // same estado.nfp that printing will start from, and linhaOutrasUF then alters it.
    leConsultasOutrasUF(e, estado);
    // The lookups leave Q_OutrasUF past its last row; without the rewind block II would print no
    // invoices.
    for (db::Query* q : {&Q_MesmaUF(), &Q_OutrasUF(), &Q_CertificadoII, &Q_CertificadoIV})
        q->first();
    // The title (also the name a saved PDF is offered under) tells this
    // document from every other printout.
    RDprint1.Titulo = TituloImpressao(Impresso::Boletim, Forma::Formulario, IdentificacaoDaEntrada(e));
    RDprint1.Abrir();

    for (int n = 1; n <= Qtde_Imprimir; ++n) {
        if (n > 1)
            RDprint1.Novapagina();
        ImpressaoAtual = n;
        cabecalho(e, estado);

        LinhasMesmaUF = 0;
        for (; LinhasMesmaUF < 17 && !Q_MesmaUF().eof(); Q_MesmaUF().next())
            linhaMesmaUF(28 + ++LinhasMesmaUF);
        for (; LinhasMesmaUF < 17 && !Q_CertificadoII.eof(); Q_CertificadoII.next())
            linhaCertificadoII(28 + ++LinhasMesmaUF);

        LinhasOutrasUF = 0;
        for (; LinhasOutrasUF < 17 && !Q_OutrasUF().eof(); Q_OutrasUF().next())
            linhaOutrasUF(52 + ++LinhasOutrasUF, estado);
        for (; LinhasOutrasUF < 17 && !Q_CertificadoIV.eof(); Q_CertificadoIV.next())
            linhaCertificadoIV(52 + ++LinhasOutrasUF);

        totais();
        TotCabMesma1 = TotVlrMesma1 = TotKgMesma1 = TotVlrMesma2 = 0;
        TotCabOutras3 = TotVlrOutras3 = TotKgOutras3 = 0;
    }

    RDprint1.Novapagina();
    verso(e);
    // Every row is read: the reading ends before the preview, which waits on the user.
    leitura.end();
    RDprint1.Fechar();
    return true;
}

void ImpressaoBoletim::cabecalho(const Entrada& e, const EstadoFormulario& estado) {
    RDprint1.TamanhoQteLinhas = 72;
    RDprint1.TamanhoQteColunas = 80;
    RDprint1.FonteTamanhoPadrao = charprint::Pitch::Cpi10;
    const Registro& b = e.boletim;
    const Registro& emp = e.empresa;
    auto& p = RDprint1;
    p.ImpCampo(3, campo::Numero, f(kContagem, b.num(QStringLiteral("NUMERO"))));
    if (estado.ImprimeLetraContinuacao)
        p.ImpCampo(3, campo::Letra, LetraContinuacao(ImpressaoAtual));
    p.ImpCampo(3, campo::Ano, fmt::floatToStr(b.num(QStringLiteral("ANO"))));
    p.ImpCampo(7, campo::Razao, emp.text(QStringLiteral("RAZAO_EMPRESA")));
    p.ImpCampo(7, campo::Inscricao, emp.text(QStringLiteral("INSCRICAO_ESTADUAL")));
    p.ImpCampo(9, campo::Endereco, emp.text(QStringLiteral("ENDERECO")));
    p.ImpCampo(9, campo::Cgc, emp.text(QStringLiteral("CGC")));
    // A long city is cut before the state, which stays whole.
    const QString uf = QStringLiteral(" - ") + emp.text(QStringLiteral("UF"));
    // With a two-letter state the suffix takes 5 of the 29 characters and leaves 24 for the city.
    // The bound at 0 matters because left() returns the whole string for a negative length; the
    // second trim removes a space left at the cut.
    p.ImpCampo(11, campo::Cidade,
               emp.text(QStringLiteral("CIDADE")).trimmed().left(std::max<qsizetype>(0, campo::Cidade.width - uf.size())).trimmed() +
                   uf);
    p.ImpCampo(11, campo::Cnae, emp.text(QStringLiteral("CNAE")));
    p.ImpCampo(13, campo::Grupo, b.text(QStringLiteral("DESCRICAO_GRUPO_ESPECIE")));
    p.ImpCampo(15, e.empresaDaSessao ? campo::Proprio : campo::Terceiro, QStringLiteral("X"));
    const double data = b.num(QStringLiteral("DATA"));
    p.ImpCampo(15, campo::Dia, fmt::formatDateTime(QStringLiteral("dd"), data));
    p.ImpCampo(15, campo::Mes, fmt::formatDateTime(QStringLiteral("mm"), data));
    p.ImpCampo(15, campo::AnoData, fmt::formatDateTime(QStringLiteral("yyyy"), data));
    PortariaCAT = int(std::llround(emp.num(QStringLiteral("PORTARIA_CAT"))));
    AnoPortariaCAT = emp.num(QStringLiteral("ANO_PORTARIA_CAT"));
    p.ImpCampo(19, campo::Portaria, fmt::intToStr(PortariaCAT));
    p.ImpCampo(19, campo::AnoPortaria, fmt::floatToStr(AnoPortariaCAT));
}

// Quantity, unit value and weight stay blank when they are zero, while total and credit are
// printed even as 0.00.
void ImpressaoBoletim::linhaMesmaUF(int l) {
    const db::Query& q = Q_MesmaUF();
    auto& p = RDprint1;
    const QString especie = texto(q, QStringLiteral("ESPECIE"));
    const double quantidade = num(q, QStringLiteral("QUANTIDADE"));
    const double unitario = num(q, QStringLiteral("VALOR_UNITARIO"));
    const double total = num(q, QStringLiteral("VALOR_TOTAL"));
    const double peso = num(q, QStringLiteral("PESO"));
    const double credito = num(q, QStringLiteral("VALOR_CREDITO"));
    if (!especie.isEmpty())
        p.ImpCampo(l, campo::Especie, especie);
    if (quantidade != 0)
        p.ImpCampo(l, campo::Quantidade, f(QStringLiteral("0"), quantidade));
    if (unitario != 0)
        p.ImpCampo(l, campo::Unitario, f(kValor, unitario));
    p.ImpCampo(l, campo::Total, f(kValor, total));
    if (peso != 0)
        p.ImpCampo(l, campo::Peso, f(kPeso, peso));
    p.ImpCampo(l, campo::Credito, f(kValor, credito));
    TotCabMesma1 += quantidade;
    // Three lines of 10.004 print as 10.00 and add up to 30.00 here; adding the raw values would
    // give 30.012 and print 30.01. Head counts are added as they are.
    TotVlrMesma1 += impresso(total);
    TotKgMesma1 += impresso(peso);
    TotVlrMesma2 += impresso(credito);
}

void ImpressaoBoletim::linhaCertificadoII(int l) {
    const db::Query& q = Q_CertificadoII;
    RDprint1.ImpCampo(l, campo::Certificado, texto(q, QStringLiteral("NUMERO_CERTIFICADO")));
    RDprint1.ImpCampo(l, campo::UfCertificado, texto(q, QStringLiteral("UF")));
    const double credito = num(q, QStringLiteral("VALOR_CREDITO"));
    RDprint1.ImpCampo(l, campo::CreditoCertificado, f(kValor, credito));
    TotVlrMesma2 += impresso(credito);
}

void ImpressaoBoletim::linhaOutrasUF(int l, EstadoFormulario& estado) {
    const db::Query& q = Q_OutrasUF();
    auto& p = RDprint1;
    const QString especie = texto(q, QStringLiteral("ESPECIE"));
    const double quantidade = num(q, QStringLiteral("QUANTIDADE"));
    const double peso = num(q, QStringLiteral("PESO"));
    if (!especie.isEmpty())
        p.ImpCampo(l, campo::Especie, especie);
    if (quantidade != 0)
        p.ImpCampo(l, campo::Quantidade, f(QStringLiteral("0"), quantidade));
    if (peso != 0)
        p.ImpCampo(l, campo::Peso, f(kPeso, peso));

    // The farm's state for the price list; an order 0 keeps the last lookup's.
    const size_t i = linhaOutrasUF_++;
    // linhaOutrasUF_ has moved on for a row without invoices too, which keeps it in step with the
    // vectors filled by leConsultasOutrasUF. at() throws should more rows be printed than were
    // looked up.
    if (db::Query* notas = notasOutrasUF_.at(i))
        Concatena_NFP(estado.nfp, *notas);
    const db::Query& icms = *icmsOutrasUF_.at(i);
    const bool semIcms = icms.isEmpty();

    VrCreditoAux = semIcms ? 0 : num(icms, QStringLiteral("ICMS_TOTAL"));
    // The row's value is the items plus the producer's ICMS, and the rate applied to that value
    // caps the credit. Items of 900.00 with 100.00 of ICMS give 1000.00, and at 12 % a cap of
    // 120.00.
    VrCredOutrasLiq = num(q, QStringLiteral("TOTAL_ITEM")) + VrCreditoAux;
    valor = num(q, QStringLiteral("ALIQUOTA_ICMS")) * VrCredOutrasLiq / 100;
    // The candidate credit comes from one of three places: the invoice row itself when the lookup
    // found nothing, the full ICMS_TOTAL for a row with REGIME_ESPECIAL, and otherwise the
    // discounted ICMS.
    if (semIcms)
        VrCredOutras = num(q, QStringLiteral("VALOR_CREDITO"));
    else if (num(q, QStringLiteral("REGIME_ESPECIAL")) != 0)
        VrCredOutras = VrCreditoAux;
    else
        VrCredOutras = num(icms, QStringLiteral("VALOR_ICMS_COM_DESCONTO"));
    // The smaller amount wins: with a cap of 120.00, a discounted ICMS of 130.00 is credited as
    // 120.00 and one of 95.00 as it is.
    if (valor < VrCredOutras)
        VrCredOutras = valor;

    p.ImpCampo(l, campo::Total, f(kValor, VrCredOutrasLiq));
    // The unit value is derived, as in 1000.00 / 10 heads = 100.00. It stays blank for a quantity
    // of zero or less, which also avoids dividing by zero.
    if (quantidade > 0)
        p.ImpCampo(l, campo::Unitario, f(kValor, VrCredOutrasLiq / quantidade));
    p.ImpCampo(l, campo::Credito, f(kValor, VrCredOutras));

    TotCabOutras3 += quantidade;
    TotVlrOutras3 += impresso(VrCredOutrasLiq);
    TotKgOutras3 += impresso(peso);
    TotVlrOutras4 += impresso(VrCredOutras);
}

// The lookups of the other-state rows, read together: first the producer
// invoices of every row's order, then every row's producer ICMS, whose state
// is the one the invoices leave (a row of order 0 keeps the previous one's).
void ImpressaoBoletim::leConsultasOutrasUF(const Entrada& e, const EstadoFormulario& estado) {
    lote_.limpa();
    notasOutrasUF_.clear();
    icmsOutrasUF_.clear();
    linhaOutrasUF_ = 0;
    db::Query& q = Q_OutrasUF();
    for (q.first(); !q.eof(); q.next()) {
        const double ordem = num(q, QStringLiteral("ID_ORDEM_COMPRA_GADO"));
        db::Query* notas = nullptr;
        if (ordem != 0) {
            notas = &lote_.nova(sql::concatenaNFP());
            ConsultaNFP(*notas, ordem, num(q, QStringLiteral("ID_ENTIDADE")),
                        num(q, QStringLiteral("ID_PROPRIEDADE_RURAL")), e.tipoAbate);
        }
        notasOutrasUF_.push_back(notas);
    }
    // The invoices must be open before the next loop, because they yield the state that the ICMS
    // queries take as a parameter; hence two batches.
    lote_.abre();
    // Works on a copy, so this first pass leaves estado.nfp untouched and linhaOutrasUF can go
    // through the same sequence again from the same start.
    NotasProdutor nfp = estado.nfp;
    size_t i = 0;
    for (q.first(); !q.eof(); q.next(), ++i) {
        if (notasOutrasUF_[i])
            Concatena_NFP(nfp, *notasOutrasUF_[i]);
        db::Query& icms = lote_.nova(sql::icmsProdutor());
        icms.paramByName(QStringLiteral("Especie")).setAsFloat(num(q, QStringLiteral("ID_ESPECIE_GADO")));
        icms.paramByName(QStringLiteral("ORDEM_COMPRA")).setAsFloat(num(q, QStringLiteral("ID_ORDEM_COMPRA_GADO")));
        icms.paramByName(QStringLiteral("PPDRURAL")).setAsFloat(num(q, QStringLiteral("ID_PROPRIEDADE_RURAL")));
        icms.paramByName(QStringLiteral("NOTA_ENTRADA")).setAsFloat(num(q, QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")));
        icms.paramByName(QStringLiteral("ENTIDADE")).setAsFloat(num(q, QStringLiteral("ID_ENTIDADE")));
        icms.paramByName(QStringLiteral("UF")).setAsString(nfp.UF_NFP);
        icms.paramByName(QStringLiteral("TIPO_ABATE")).setAsString(e.tipoAbate);
        icmsOutrasUF_.push_back(&icms);
    }
    lote_.abre();
}

void ImpressaoBoletim::linhaCertificadoIV(int l) {
    const db::Query& q = Q_CertificadoIV;
    RDprint1.ImpCampo(l, campo::Certificado, texto(q, QStringLiteral("NUMERO_CERTIFICADO")));
    const double credito = num(q, QStringLiteral("VALOR_CREDITO"));
    RDprint1.ImpCampo(l, campo::CreditoCertificado, f(kValor, credito));
    TotVlrOutras4 += impresso(credito);
}

void ImpressaoBoletim::totais() {
    auto& p = RDprint1;
    p.ImpCampo(47, campo::TotalCabecas, f(QStringLiteral("0"), TotCabMesma1));
    p.ImpCampo(47, campo::TotalValor, f(kValorTotal, TotVlrMesma1));
    p.ImpCampo(47, campo::TotalPeso, f(kPesoTotal, TotKgMesma1));
    p.ImpCampo(47, campo::TotalCredito, f(kValorTotal, TotVlrMesma2));
    p.ImpCampo(70, campo::TotalCabecas, f(QStringLiteral("0"), TotCabOutras3));
    p.ImpCampo(70, campo::TotalValor, f(kValorTotal, TotVlrOutras3));
    p.ImpCampo(70, campo::TotalPeso, f(kPesoTotal, TotKgOutras3));
    // A sum of printed cents: nothing left to cut (it was the cut sum of
    // unrounded credits, a cent off the printed lines).
    p.ImpCampo(70, campo::TotalCredito, f(kValorTotal, impresso(TotVlrOutras4)));
}

void ImpressaoBoletim::abreEntradas(db::Query& q, const Entrada& e) {
    prepara(q, boletim::sql::entradas());
    parametrosDoDia(q, e, QStringLiteral("GRUPO_ESPECIE"));
    q.open();
}

void ImpressaoBoletim::verso(const Entrada& e) {
    const Registro& b = e.boletim;
    auto& p = RDprint1;
    const auto conta = [&](int l, const charprint::Field& c, double v) { p.ImpCampo(l, c, f(kContagem, v)); };

    double A = 0;
    AbreBoletimAnterior(Q_BoletimAnterior, b);
    if (!Q_BoletimAnterior.isEmpty()) {
        const db::Field& saldo = Q_BoletimAnterior.fieldByName(QStringLiteral("SALDO_PROXIMO_BOLETIM"));
        if (!saldo.isNull()) {
            A = saldo.asFloat();
            p.ImpCampo(5, campo::BoletimAnterior, f(kContagem, num(Q_BoletimAnterior, QStringLiteral("NUMERO"))));
            conta(5, campo::SaldoAnterior, A);
        }
    }

    abreEntradas(Q_Entradas, e);
    const double B = num(Q_Entradas, QStringLiteral("QTDE_TOTAL"));
    conta(7, campo::Entradas, num(Q_Entradas, QStringLiteral("QTDE_DENTRO")));
    conta(9, campo::Entradas, num(Q_Entradas, QStringLiteral("QTDE_FORA")));
    conta(12, campo::Entradas, B);
    const double C = A + B;
    conta(14, campo::Soma, C);

    // The row loops can leave both cursors past the end, so the lambda goes back to the first row
    // before reading. TOTAL_ABATIDO is taken from that row alone and not summed over the rows.
    const auto abatido = [](db::Query& q) { return q.isEmpty() ? 0.0 : (q.first(), num(q, QStringLiteral("TOTAL_ABATIDO"))); };
    const double abatidos = abatido(Q_MesmaUF()) + abatido(Q_OutrasUF());
    conta(16, campo::Saidas, abatidos);
    const double emPe = b.num(QStringLiteral("QTDE_SAIDA_EMPE"));
    const double saida1 = b.num(QStringLiteral("QUANTIDADE_SAIDA1"));
    const double saida2 = b.num(QStringLiteral("QUANTIDADE_SAIDA2"));
    conta(18, campo::Saidas, emPe);
    p.ImpCampo(20, campo::DescricaoSaida, b.text(QStringLiteral("DESCRICAO_SAIDA1")));
    conta(20, campo::QuantidadeSaida, saida1);
    p.ImpCampo(21, campo::DescricaoSaida, b.text(QStringLiteral("DESCRICAO_SAIDA2")));
    conta(21, campo::QuantidadeSaida, saida2);
    // The movement closes as C - D. With 40 brought forward and 100 entered, C is 140; 90
    // slaughtered, 5 leaving on the hoof and other exits of 3 and 2 make D 100, and 40 go on to
    // the next bulletin.
    const double D = emPe + abatidos + saida1 + saida2;
    conta(25, campo::Saidas, D);
    conta(27, campo::SaldoFinal, C - D);

    const double data = b.num(QStringLiteral("DATA"));
    p.ImpCampo(57, campo::DiaExtenso, fmt::formatDateTime(QStringLiteral("d"), data));
    p.ImpCampo(57, campo::MesExtenso, MesPorExtenso(fmt::monthOf(data)));
    p.ImpCampo(57, campo::AnoExtenso, fmt::formatDateTime(QStringLiteral("yyyy"), data));
}

}  // namespace boletim::print
