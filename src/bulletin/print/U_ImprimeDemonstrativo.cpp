#include "bulletin/print/U_ImprimeDemonstrativo.h"

#include "bulletin/print/Concatena_NFP.h"
#include "bulletin/print/FormularioSQL.h"
#include "bulletin/print/U_ImprimeBoletim.h"
#include "platform/format/Format.h"

namespace boletim::print {

using charprint::Style;

namespace {
const QString kValor = QStringLiteral("###,###,##0.00");
const QString kBubalinos = QStringLiteral("BUBALINOS");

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
    for (db::Query* q : {&Q_DemonstrativoCreditoICMS, &Q_Especies, &Q_EspeciesUF, &Q_ValorNFPs})
        q->setDatabaseName(QStringLiteral("Data_Base"));
    Q_DemonstrativoCreditoICMS.setSql(sql::demonstrativoCreditoICMS());
    Q_Especies.setSql(sql::especies());
    Q_EspeciesUF.setSql(sql::especiesUF());
    Q_ValorNFPs.setSql(sql::valorNFPs());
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
    const double contador = num(conta, QStringLiteral("contador"));

    RDprint2.Titulo = QStringLiteral("Demonstrativo ICMS %1-%2 empresa %3")
                          .arg(fmt::formatFloat(QStringLiteral("000"), e.boletim.num(QStringLiteral("NUMERO"))),
                               fmt::floatToStr(e.boletim.num(QStringLiteral("ANO"))),
                               fmt::formatFloat(QStringLiteral("00"), e.empresa.num(QStringLiteral("CODIGO_EMPRESA"))));
    RDprint2.Abrir();
    RDprint2.Imp(3, 9, fmt::floatToStr(e.boletim.num(QStringLiteral("ANO"))));
    int r = primeiraLinhaDaFolha_ = kPrimeiraLinha;
    for (q.first(); !q.eof(); q.next())
        r = linhaDoRegistro(r, e, estado, contador);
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

void ImpressaoDemonstrativo::abreEspecies(db::Query& q, const Entrada& e, const NotasProdutor& nfp, bool grupo) {
    const auto& d = Q_DemonstrativoCreditoICMS;
    q.close();
    q.paramByName(QStringLiteral("ORDEM_COMPRA")).setAsFloat(num(d, QStringLiteral("ID_ORDEM_COMPRA_GADO")));
    q.paramByName(QStringLiteral("PPDRURAL")).setAsFloat(num(d, QStringLiteral("ID_PROPRIEDADE_RURAL")));
    q.paramByName(QStringLiteral("NOTA_ENTRADA")).setAsFloat(num(d, QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")));
    q.paramByName(QStringLiteral("UF")).setAsString(nfp.UF_NFP);
    q.paramByName(QStringLiteral("TIPO_ABATE")).setAsString(e.tipoAbate);
    if (grupo) {
        q.paramByName(QStringLiteral("ESPECIE")).setAsFloat(e.boletim.num(QStringLiteral("ID_GRUPO_ESPECIE")));
        q.paramByName(QStringLiteral("P_GERAR_AGRUPADO_GRUPO_ESPECIE")).setAsFloat(e.agrupado);
    }
    q.open();
}

int ImpressaoDemonstrativo::linhaDoRegistro(int r, const Entrada& e, EstadoFormulario& estado, double contador) {
    const auto& d = Q_DemonstrativoCreditoICMS;
    auto& p = RDprint2;
    NotasProdutor& nfp = estado.nfp;

    const QString lista = Concatena_NFP(nfp, num(d, QStringLiteral("ID_ORDEM_COMPRA_GADO")),
                                        num(d, QStringLiteral("ID_ENTIDADE")),
                                        num(d, QStringLiteral("ID_PROPRIEDADE_RURAL")), e.tipoAbate);
    const QString documentoIcms = texto(d, QStringLiteral("DOCUMENTO_ICMS"));
    const QStringList documento = QuebraLinhas(documentoIcms.isEmpty() ? lista : documentoIcms, 13);

    // A row that would run past the sheet's last row line starts a new sheet
    // when it fits on one; a row longer than a sheet starts where it is and
    // breaks across sheets.
    const int linhas = int(documento.size());
    const int cabeNaFolhaNova = kUltimaLinha - kPrimeiraLinha;  // after the brought-forward line
    if (r > primeiraLinhaDaFolha_ && r + linhas - 1 > kUltimaLinha && linhas <= cabeNaFolhaNova)
        r = novaFolha(r, e);

    const bool acerto = num(d, QStringLiteral("COMPLEMENTO")) == 0;
    if (acerto) {
        const db::Field& dataIcms = d.fieldByName(QStringLiteral("DATA_ICMS"));
        p.Imp(r, 5, dataIcms.isNull() ? fmt::dateTimeToStr(nfp.DataEmissaoNFP).left(5)
                                      : fmt::dateToStr(dataIcms.asDateTime()).left(5));
        const QString especie = texto(d, QStringLiteral("ESPECIE_ICMS"));
        p.Imp(r, 15, especie.isEmpty() ? QStringLiteral("NFP") : especie);
    }
    const QString serie = texto(d, QStringLiteral("SERIE_ICMS"));
    p.Imp(r, 22, (serie.isEmpty() ? nfp.SerieNFP : serie).left(3));
    for (qsizetype i = 0; i < documento.size(); ++i) {
        if (i > 0 && ++r > kUltimaLinha)
            r = novaFolha(r, e);
        if (acerto)
            p.ImpD(r, 39, documento.at(i), Style::Comp17);
    }
    const QString cidade = texto(d, QStringLiteral("CIDADE_ICMS"));
    p.Imp(r, 41, cidade.isEmpty() ? nfp.CidadeNFP : cidade);

    const bool bubalinos = e.boletim.text(QStringLiteral("DESCRICAO_GRUPO_ESPECIE")) == kBubalinos;
    if (bubalinos)
        abreEspecies(Q_EspeciesUF, e, nfp, true);
    else
        abreEspecies(Q_Especies, e, nfp, false);
    if (contador > 1)
        abreEspecies(Q_EspeciesUF, e, nfp, true);
    // The row's own species query: for "BUBALINOS" the per-group one.
    const db::Query& especies = bubalinos ? Q_EspeciesUF : Q_Especies;

    const double imposto = num(d, QStringLiteral("IMPOSTO_CREDITADO"));
    if (acerto) {
        p.Imp(r, 64, nfp.UF_NFP);
        p.ImpD(r, 91, fmt::formatFloat(kValor, contador > 1 ? num(Q_EspeciesUF, QStringLiteral("VALOR_BASE"))
                                                            : nfp.TotalBaseNFP_OC),
               Style::Comp17);
        p.Imp(r, 95, fmt::floatToStr(nfp.AliquotaIcmsNFP));
    } else {
        p.Imp(r, 64, texto(d, QStringLiteral("UF")));
        p.ImpD(r, 91, fmt::formatFloat(kValor, num(d, QStringLiteral("BASE_CALCULO"))), Style::Comp17);
        p.Imp(r, 95, fmt::floatToStr(num(d, QStringLiteral("ALIQUOTA"))));
    }

    SomaIcmsComRegime = 0;
    ValorICMSNota = 0;
    if (!acerto) {
        SomaIcmsComRegime = imposto;
    } else {
        double S;
        if (num(d, QStringLiteral("REGIME_ESPECIAL")) != 0)
            S = num(especies, QStringLiteral("ICMS_TOTAL"));
        else if (bubalinos)
            S = num(Q_EspeciesUF, QStringLiteral("VALOR_ICMS_COM_DESCONTO"));
        else if (contador > 1)
            S = num(d, QStringLiteral("ICMS_ORIGEM"));
        else
            S = num(Q_Especies, QStringLiteral("VALOR_ICMS_COM_DESCONTO"));
        ValorICMSNota = S;
        ValorICMS = num(especies, QStringLiteral("VALOR_ICMS"));
        SomaIcmsComRegime = ValorICMS < S ? ValorICMS : S;
    }

    p.ImpD(r, 120, fmt::formatFloat(kValor, acerto ? ValorICMSNota : imposto), Style::Comp17);
    p.Imp(r, 126, fmt::formatFloat(QStringLiteral("0"), num(d, QStringLiteral("NUMERO_NFE"))));
    p.Imp(r, 137, QStringLiteral("NFF2"));

    Q_ValorNFPs.close();
    Q_ValorNFPs.paramByName(QStringLiteral("NOTA")).setAsFloat(num(d, QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")));
    Q_ValorNFPs.open();
    SomaVlrTot_NFPs = num(Q_ValorNFPs, QStringLiteral("TOTAL"));
    SomaICMS_NFPs = num(d, QStringLiteral("ALIQUOTA_ICMS")) * SomaVlrTot_NFPs / 100;

    if (acerto) {
        p.ImpD(r, 162, fmt::formatFloat(kValor, SomaVlrTot_NFPs), Style::Comp17);
        p.ImpD(r, 185, fmt::formatFloat(kValor, SomaICMS_NFPs), Style::Comp17);
        p.ImpD(r, 208, fmt::formatFloat(kValor, SomaIcmsComRegime), Style::Comp17);
    } else {
        p.ImpD(r, 185, fmt::formatFloat(kValor, imposto), Style::Comp17);
        p.ImpD(r, 208, fmt::formatFloat(kValor, imposto), Style::Comp17);
    }
    // The total adds the credits as printed (to the cent).
    SomaTotalTransporte += fmt::roundTo(SomaIcmsComRegime, 2);
    return r + 1;
}

int ImpressaoDemonstrativo::novaFolha(int r, const Entrada& e) {
    auto& p = RDprint2;
    fechaFolha(r, e);
    p.Novapagina();
    p.Imp(3, 9, fmt::floatToStr(e.boletim.num(QStringLiteral("ANO"))));
    p.Imp(kPrimeiraLinha, 41, QStringLiteral("TRANSPORTE"));
    p.ImpD(kPrimeiraLinha, 208, fmt::formatFloat(kValor, SomaTotalTransporte), Style::Comp17);
    primeiraLinhaDaFolha_ = kPrimeiraLinha + 1;
    return primeiraLinhaDaFolha_;
}

// The running total ("TOTAL OU TRANSPORTE") and the issuer's block of a sheet.
void ImpressaoDemonstrativo::fechaFolha(int r, const Entrada& e) {
    auto& p = RDprint2;
    if (r < kLinhaTotal)
        r = kLinhaTotal;
    p.ImpD(r, 208, fmt::formatFloat(kValor, SomaTotalTransporte), Style::Comp17);
    const Registro& b = e.boletim;
    const Registro& emp = e.empresa;
    const double data = b.num(QStringLiteral("DATA"));
    p.Imp(r + 3, 44, emp.text(QStringLiteral("RAZAO_EMPRESA")));
    p.Imp(r + 3, 134, fmt::dateToStr(data));
    p.ImpD(r + 4, 11, fmt::formatFloat(QStringLiteral("000"), b.num(QStringLiteral("NUMERO"))), Style::Comp17);
    p.Imp(r + 4, 15, fmt::floatToStr(b.num(QStringLiteral("ANO"))));
    p.Imp(r + 4, 23, fmt::formatDateTime(QStringLiteral("d"), data));
    p.Imp(r + 4, 30, fmt::formatDateTime(QStringLiteral("m"), data));
    p.Imp(r + 4, 35, fmt::formatDateTime(QStringLiteral("yyyy"), data));
    p.Imp(r + 5, 44, emp.text(QStringLiteral("ENDERECO")));
    p.Imp(r + 7, 44, emp.text(QStringLiteral("CIDADE")));
    p.Imp(r + 9, 44, emp.text(QStringLiteral("CNAE")));
    p.Imp(r + 9, 66, emp.text(QStringLiteral("CGC")));
    p.Imp(r + 9, 104, emp.text(QStringLiteral("INSCRICAO_ESTADUAL")));
}

}  // namespace boletim::print
