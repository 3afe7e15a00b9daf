/*
 * Prints the statement of ICMS credits on its form, one entry row after another, with a running
 * total carried from sheet to sheet. Imprime opens the row query, counts the bulletins of the
 * period, has leConsultas read the rows' lookups in advance and then passes lookups and current
 * line to linhaDoRegistro, which returns the next free line. Where a sheet runs out, novaFolha
 * closes it with fechaFolha and opens the next. Rows and Linhas are paired by position, and
 * SomaTotalTransporte and primeiraLinhaDaFolha_ are state these methods share.
 */
#include "bulletin/print/U_ImprimeDemonstrativo.h"

#include "bulletin/print/Concatena_NFP.h"
#include "bulletin/print/FormularioSQL.h"
#include "bulletin/print/TituloImpressao.h"
#include "bulletin/print/U_ImprimeBoletim.h"
#include "platform/format/Format.h"

namespace boletim::print {

using charprint::Style;

namespace {
const QString kValor = QStringLiteral("###,###,##0.00");
const QString kBubalinos = QStringLiteral("BUBALINOS");

// The blanks of the statement form (215 columns at 17 cpi, the condensed
// pitch, so that no narrower one is left): column, placement, style and
// width in characters, the width being the room up to the next blank of the
// line or to the sheet's edge (charprint::Field).
namespace campo {
using charprint::Field;
constexpr auto E = charprint::Align::Left, D = charprint::Align::Right;
constexpr auto Padrao = Style::Padrao, Comp17 = Style::Comp17;
constexpr bool figura = true;
const Field Ano{"ano", 9, E, Padrao, 207, figura};  // line 3
// A statement row; "TRANSPORTE" takes the city's blank, the running total
// the credit's.
const Field DiaMes{"dia/mês", 5, E, Padrao, 10, figura};
const Field Especie{"espécie", 15, E, Padrao, 7};
const Field Serie{"série", 22, E, Padrao, 4};
// Its 13 characters match the width at which linhaDoRegistro breaks the document numbers; the two
// must change together.
const Field Documento{"número do documento", 39, D, Comp17, 13};
const Field Cidade{"município", 41, E, Padrao, 23};
const Field Uf{"UF", 64, E, Padrao, 2};
// A right-aligned blank ends at its column, so 91 - 25 = 66 is where the two letters of the state
// end (64 + 2). The same sum ties the other amounts of the row to the blank before them.
const Field Base{"base de cálculo", 91, D, Comp17, 25, figura};
const Field Aliquota{"alíquota", 95, E, Padrao, 5, figura};
const Field IcmsPago{"ICMS pago", 120, D, Comp17, 20, figura};
const Field NotaEntrada{"número da nota fiscal de entrada", 126, E, Padrao, 11, figura};
const Field SerieEntrada{"série da nota fiscal de entrada", 137, E, Padrao, 5};
const Field ValorOperacao{"valor da operação", 162, D, Comp17, 20, figura};
const Field IcmsIncidente{"ICMS incidente", 185, D, Comp17, 23, figura};
const Field Credito{"crédito a utilizar", 208, D, Comp17, 23, figura};
// The issuer's block, lines r + 3 to r + 9.
const Field Razao{"razão social", 44, E, Padrao, 90};
const Field Data{"data", 134, E, Padrao, 82, figura};
const Field Numero{"número do boletim", 11, D, Comp17, 10, figura};
const Field AnoBoletim{"ano do boletim", 15, E, Padrao, 8, figura};
const Field Dia{"dia", 23, E, Padrao, 7, figura};
const Field Mes{"mês", 30, E, Padrao, 5, figura};
const Field AnoData{"ano", 35, E, Padrao, 181, figura};
const Field Endereco{"endereço", 44, E, Padrao, 172};
const Field CidadeEmpresa{"município", 44, E, Padrao, 172};
const Field Cnae{"CNAE", 44, E, Padrao, 22};
const Field Cgc{"CNPJ", 66, E, Padrao, 38};
const Field Inscricao{"inscrição estadual", 104, E, Padrao, 112};
}  // namespace campo

// A lookup that is closed or found nothing reads as 0, so callers need no test of their own for an
// empty result.
double num(const db::Query& q, const QString& campo) {
    if (!q.active() || q.isEmpty())
        return 0;
    const db::Field* c = q.findField(campo);
    return c ? c->asFloat() : 0;
}
QString texto(const db::Query& q, const QString& campo) {
    const db::Field* c = q.findField(campo);
    return c ? c->asString() : QString();
}
}  // namespace

ImpressaoDemonstrativo::ImpressaoDemonstrativo() {
    AjustesDoFormulario(RDprint2);
    RDprint2.TamanhoQteLinhas = 50;
    RDprint2.TamanhoQteColunas = 215;
    RDprint2.FonteTamanhoPadrao = charprint::Pitch::Cpi17;
    RDprint2.Orientacao = charprint::Orientation::Landscape;
    Q_DemonstrativoCreditoICMS.setDatabaseName(QStringLiteral("Data_Base"));
    // The text is set once for the object's life; AbreDemonstrativo only closes the query, sets
    // its parameters and opens it again.
    Q_DemonstrativoCreditoICMS.setSql(sql::demonstrativoCreditoICMS());
}

bool ImpressaoDemonstrativo::Imprime(const Entrada& e, EstadoFormulario& estado) {
    if (e.boletim.vazio())
        return false;
    // Every query of the printout reads one state of the database.
    db::ReadSnapshot leitura(QStringLiteral("Data_Base"));
    SomaVlrTot_NFPs = SomaICMS_NFPs = SomaTotalTransporte = 0;
    SomaIcmsComRegime = 0;
    RDprint2.TamanhoQteLinhas = 50;

    AbreDemonstrativo(e);
    auto& q = Q_DemonstrativoCreditoICMS;

    // Bulletins of the company in the listed range, of any group and kind.
    db::Query conta;
    conta.setDatabaseName(QStringLiteral("Data_Base"));
    conta.setSql(sql::contaBoletins());
    conta.paramByName(QStringLiteral("DATA_INICIAL")).setAsDate(e.dataInicial);
    conta.paramByName(QStringLiteral("DATA_FINAL")).setAsDate(e.dataFinal);
    conta.paramByName(QStringLiteral("EMPRESA")).setAsFloat(e.empresa.num(QStringLiteral("CODIGO_EMPRESA")));
    conta.open();
    // More than one bulletin in the period switches rows with COMPLEMENTO 0 to other sources: the
    // base comes from the per-group lookup, and the ICMS may come from ICMS_ORIGEM.
    const double contador = num(conta, QStringLiteral("contador"));

    RDprint2.Titulo = TituloImpressao(Impresso::Demonstrativo, Forma::Formulario, IdentificacaoDaEntrada(e));
    RDprint2.Abrir();
    RDprint2.ImpCampo(3, campo::Ano, fmt::floatToStr(e.boletim.num(QStringLiteral("ANO"))));
    // The lookups walk the row query to its end, hence the first() in the loop below, where i
    // keeps the cursor and Linhas in step.
    leConsultas(e, contador);
    int r = primeiraLinhaDaFolha_ = kPrimeiraLinha;
    size_t i = 0;
    for (q.first(); !q.eof(); q.next(), ++i)
        r = linhaDoRegistro(r, e, estado, contador, Linhas.at(i));
    // Closes the last sheet. A statement without any row still gets here and prints a total of
    // zero.
    fechaFolha(r, e);
    RDprint2.Novapagina();
    // Every row is read: the reading ends before the preview, which waits on the user.
    leitura.end();
    RDprint2.Fechar();
    return true;
}

// Entries from states other than the company's, for every species group
// (the company's state also for the group "BUBALINOS").
void ImpressaoDemonstrativo::AbreDemonstrativo(const Entrada& e) {
    auto& q = Q_DemonstrativoCreditoICMS;
    q.close();
    parametrosDoDia(q, e);
    q.open();
}

// The lookups of every row, read together: first each row's producer
// invoices and the total of its entry's, then its species, whose state is
// the one its invoices give.
void ImpressaoDemonstrativo::leConsultas(const Entrada& e, double contador) {
    auto& d = Q_DemonstrativoCreditoICMS;
    lote_.limpa();
    Linhas.clear();
    for (d.first(); !d.eof(); d.next()) {
        ConsultasDaLinha c;
        c.notas = &lote_.nova(sql::concatenaNFP());
        ConsultaNFP(*c.notas, num(d, QStringLiteral("ID_ORDEM_COMPRA_GADO")), num(d, QStringLiteral("ID_ENTIDADE")),
                    num(d, QStringLiteral("ID_PROPRIEDADE_RURAL")), e.tipoAbate);
        c.valorNFPs = &lote_.nova(sql::valorNFPs());
        c.valorNFPs->paramByName(QStringLiteral("NOTA")).setAsFloat(num(d, QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")));
        Linhas.push_back(c);
    }
    // The invoices are opened first because their state is a parameter of the species queries
    // registered below.
    lote_.abre();
    const bool bubalinos = e.boletim.text(QStringLiteral("DESCRICAO_GRUPO_ESPECIE")) == kBubalinos;
    size_t i = 0;
    for (d.first(); !d.eof(); d.next(), ++i) {
        ConsultasDaLinha& c = Linhas[i];
        // Fresh for each row, so the state bound below cannot be left over from the row before.
        NotasProdutor nfp;
        Concatena_NFP(nfp, *c.notas);
        // Three cases: for "BUBALINOS" one per-group query serves as both; with several bulletins
        // a row gets the per-group query and one of its own; otherwise only the latter.
        // linhaDoRegistro reads the per-group figures under the same conditions, so both places
        // must change together.
        if (bubalinos || contador > 1) {
            c.especiesUF = &lote_.nova(sql::especiesUF());
            parametrosEspecies(*c.especiesUF, e, nfp, true);
        }
        if (bubalinos) {
            c.especies = c.especiesUF;
        } else {
            c.especies = &lote_.nova(sql::especies());
            parametrosEspecies(*c.especies, e, nfp, false);
        }
    }
    lote_.abre();
}

// Binds values of the record under the cursor of Q_DemonstrativoCreditoICMS, which must stand on
// the row the query is for. grupo goes with the SQL text: true for especiesUF, which takes two
// more parameters, and false for especies.
void ImpressaoDemonstrativo::parametrosEspecies(db::Query& q, const Entrada& e, const NotasProdutor& nfp, bool grupo) {
    const auto& d = Q_DemonstrativoCreditoICMS;
    q.paramByName(QStringLiteral("ORDEM_COMPRA")).setAsFloat(num(d, QStringLiteral("ID_ORDEM_COMPRA_GADO")));
    q.paramByName(QStringLiteral("PPDRURAL")).setAsFloat(num(d, QStringLiteral("ID_PROPRIEDADE_RURAL")));
    q.paramByName(QStringLiteral("NOTA_ENTRADA")).setAsFloat(num(d, QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")));
    q.paramByName(QStringLiteral("UF")).setAsString(nfp.UF_NFP);
    q.paramByName(QStringLiteral("TIPO_ABATE")).setAsString(e.tipoAbate);
    if (grupo) {
        q.paramByName(QStringLiteral("ESPECIE")).setAsFloat(e.boletim.num(QStringLiteral("ID_GRUPO_ESPECIE")));
        q.paramByName(QStringLiteral("P_GERAR_AGRUPADO_GRUPO_ESPECIE")).setAsFloat(e.agrupado);
    }
}

int ImpressaoDemonstrativo::linhaDoRegistro(int r, const Entrada& e, EstadoFormulario& estado, double contador,
                                            const ConsultasDaLinha& c) {
    const auto& d = Q_DemonstrativoCreditoICMS;
    auto& p = RDprint2;
    NotasProdutor& nfp = estado.nfp;

    const QString lista = Concatena_NFP(nfp, *c.notas);
    const QString documentoIcms = texto(d, QStringLiteral("DOCUMENTO_ICMS"));
    const QStringList documento = QuebraLinhas(documentoIcms.isEmpty() ? lista : documentoIcms, 13);

    // A row that would run past the sheet's last row line starts a new sheet
    // when it fits on one; a row longer than a sheet starts where it is and
    // breaks across sheets.
    const int linhas = int(documento.size());
    const int cabeNaFolhaNova = kUltimaLinha - kPrimeiraLinha;  // after the brought-forward line
    // The first test spares a row already at the top of a sheet, which a new sheet could not help.
    // Starting one line above kUltimaLinha, a number of three lines would end one line below it,
    // so the whole row moves.
    if (r > primeiraLinhaDaFolha_ && r + linhas - 1 > kUltimaLinha && linhas <= cabeNaFolhaNova)
        r = novaFolha(r, e);

    // COMPLEMENTO decides the kind of row: at 0 most figures come from the producer invoices and
    // the species lookups, otherwise from the record's own columns.
    const bool acerto = num(d, QStringLiteral("COMPLEMENTO")) == 0;
    if (acerto) {
        // The date of the ICMS document comes first and the producer invoice's stands in when it
        // is null; series and city fall back the same way when empty. Five characters keep day and
        // month.
        const db::Field& dataIcms = d.fieldByName(QStringLiteral("DATA_ICMS"));
        p.ImpCampo(r, campo::DiaMes, dataIcms.isNull() ? fmt::dateTimeToStr(nfp.DataEmissaoNFP).left(5)
                                      : fmt::dateToStr(dataIcms.asDateTime()).left(5));
        const QString especie = texto(d, QStringLiteral("ESPECIE_ICMS"));
        p.ImpCampo(r, campo::Especie, especie.isEmpty() ? QStringLiteral("NFP") : especie);
    }
    const QString serie = texto(d, QStringLiteral("SERIE_ICMS"));
    p.ImpCampo(r, campo::Serie, (serie.isEmpty() ? nfp.SerieNFP : serie).left(3));
    // The row grows downward with its number: date, species and series stand on its first line,
    // the city and the amounts on its last, since r has moved on. A break here closes the old
    // sheet before this row's credit is added, so the credit counts on the sheet where it is
    // printed.
    for (qsizetype i = 0; i < documento.size(); ++i) {
        if (i > 0 && ++r > kUltimaLinha)
            r = novaFolha(r, e);
        if (acerto)
            p.ImpCampo(r, campo::Documento, documento.at(i));
    }
    const QString cidade = texto(d, QStringLiteral("CIDADE_ICMS"));
    p.ImpCampo(r, campo::Cidade, cidade.isEmpty() ? nfp.CidadeNFP : cidade);

    const bool bubalinos = e.boletim.text(QStringLiteral("DESCRICAO_GRUPO_ESPECIE")) == kBubalinos;
    // The row's own species query: for "BUBALINOS" the per-group one.
    const db::Query& especies = *c.especies;
    const db::Query* especiesUF = c.especiesUF;
    const auto doGrupo = [&](const char* campo) { return especiesUF ? num(*especiesUF, QLatin1String(campo)) : 0.0; };

    const double imposto = num(d, QStringLiteral("IMPOSTO_CREDITADO"));
    if (acerto) {
        p.ImpCampo(r, campo::Uf, nfp.UF_NFP);
        p.ImpCampo(r, campo::Base, fmt::formatFloat(kValor, contador > 1 ? doGrupo("VALOR_BASE")
                                                                        : nfp.TotalBaseNFP_OC));
        p.ImpCampo(r, campo::Aliquota, fmt::floatToStr(nfp.AliquotaIcmsNFP));
    } else {
        p.ImpCampo(r, campo::Uf, texto(d, QStringLiteral("UF")));
        p.ImpCampo(r, campo::Base, fmt::formatFloat(kValor, num(d, QStringLiteral("BASE_CALCULO"))));
        p.ImpCampo(r, campo::Aliquota, fmt::floatToStr(num(d, QStringLiteral("ALIQUOTA"))));
    }

    SomaIcmsComRegime = 0;
    ValorICMSNota = 0;
    if (!acerto) {
        SomaIcmsComRegime = imposto;
    } else {
        double S;
        // The order of the tests matters: REGIME_ESPECIAL wins over the group, and the group over
        // the number of bulletins. A "BUBALINOS" row with REGIME_ESPECIAL therefore takes the full
        // ICMS_TOTAL and not the discounted value.
        if (num(d, QStringLiteral("REGIME_ESPECIAL")) != 0)
            S = num(especies, QStringLiteral("ICMS_TOTAL"));
        else if (bubalinos)
            S = doGrupo("VALOR_ICMS_COM_DESCONTO");
        else if (contador > 1)
            S = num(d, QStringLiteral("ICMS_ORIGEM"));
        else
            S = num(especies, QStringLiteral("VALOR_ICMS_COM_DESCONTO"));
        ValorICMSNota = S;
        ValorICMS = num(especies, QStringLiteral("VALOR_ICMS"));
        // The credit is the smaller of the two: a VALOR_ICMS of 120.00 against an S of 100.00
        // gives 100.00, and 90.00 against 100.00 gives 90.00. The column of the tax paid shows S
        // in both cases.
        SomaIcmsComRegime = ValorICMS < S ? ValorICMS : S;
    }

    p.ImpCampo(r, campo::IcmsPago, fmt::formatFloat(kValor, acerto ? ValorICMSNota : imposto));
    p.ImpCampo(r, campo::NotaEntrada, fmt::formatFloat(QStringLiteral("0"), num(d, QStringLiteral("NUMERO_NFE"))));
    p.ImpCampo(r, campo::SerieEntrada, QStringLiteral("NFF2"));

    SomaVlrTot_NFPs = num(*c.valorNFPs, QStringLiteral("TOTAL"));
    SomaICMS_NFPs = num(d, QStringLiteral("ALIQUOTA_ICMS")) * SomaVlrTot_NFPs / 100;

    if (acerto) {
        p.ImpCampo(r, campo::ValorOperacao, fmt::formatFloat(kValor, SomaVlrTot_NFPs));
        p.ImpCampo(r, campo::IcmsIncidente, fmt::formatFloat(kValor, SomaICMS_NFPs));
        p.ImpCampo(r, campo::Credito, fmt::formatFloat(kValor, SomaIcmsComRegime));
    } else {
        p.ImpCampo(r, campo::IcmsIncidente, fmt::formatFloat(kValor, imposto));
        p.ImpCampo(r, campo::Credito, fmt::formatFloat(kValor, imposto));
    }
    // The total adds the credits as printed (to the cent).
    SomaTotalTransporte += fmt::roundTo(SomaIcmsComRegime, 2);
    return r + 1;
}

// The closing total of the old sheet and the "TRANSPORTE" line of the new one show the same
// amount, because nothing is added in between and the sum is not reset. The returned line replaces
// the caller's r.
int ImpressaoDemonstrativo::novaFolha(int r, const Entrada& e) {
    auto& p = RDprint2;
    fechaFolha(r, e);
    p.Novapagina();
    p.ImpCampo(3, campo::Ano, fmt::floatToStr(e.boletim.num(QStringLiteral("ANO"))));
    p.ImpCampo(kPrimeiraLinha, campo::Cidade, QStringLiteral("TRANSPORTE"));
    p.ImpCampo(kPrimeiraLinha, campo::Credito, fmt::formatFloat(kValor, SomaTotalTransporte));
    // The brought-forward line takes the first row line, so rows begin one lower. Counting that as
    // the start keeps a row placed there from asking for yet another sheet.
    primeiraLinhaDaFolha_ = kPrimeiraLinha + 1;
    return primeiraLinhaDaFolha_;
}

// The running total ("TOTAL OU TRANSPORTE") and the issuer's block of a sheet.
void ImpressaoDemonstrativo::fechaFolha(int r, const Entrada& e) {
    auto& p = RDprint2;
    // The total has a set line, but rows that ran past it push the total down. The issuer's block
    // moves along, since its lines are counted from r.
    if (r < kLinhaTotal)
        r = kLinhaTotal;
    p.ImpCampo(r, campo::Credito, fmt::formatFloat(kValor, SomaTotalTransporte));
    const Registro& b = e.boletim;
    const Registro& emp = e.empresa;
    const double data = b.num(QStringLiteral("DATA"));
    p.ImpCampo(r + 3, campo::Razao, emp.text(QStringLiteral("RAZAO_EMPRESA")));
    p.ImpCampo(r + 3, campo::Data, fmt::dateToStr(data));
    p.ImpCampo(r + 4, campo::Numero, fmt::formatFloat(QStringLiteral("000"), b.num(QStringLiteral("NUMERO"))));
    p.ImpCampo(r + 4, campo::AnoBoletim, fmt::floatToStr(b.num(QStringLiteral("ANO"))));
    p.ImpCampo(r + 4, campo::Dia, fmt::formatDateTime(QStringLiteral("d"), data));
    p.ImpCampo(r + 4, campo::Mes, fmt::formatDateTime(QStringLiteral("m"), data));
    p.ImpCampo(r + 4, campo::AnoData, fmt::formatDateTime(QStringLiteral("yyyy"), data));
    p.ImpCampo(r + 5, campo::Endereco, emp.text(QStringLiteral("ENDERECO")));
    p.ImpCampo(r + 7, campo::CidadeEmpresa, emp.text(QStringLiteral("CIDADE")));
    p.ImpCampo(r + 9, campo::Cnae, emp.text(QStringLiteral("CNAE")));
    p.ImpCampo(r + 9, campo::Cgc, emp.text(QStringLiteral("CGC")));
    p.ImpCampo(r + 9, campo::Inscricao, emp.text(QStringLiteral("INSCRICAO_ESTADUAL")));
}

}  // namespace boletim::print
