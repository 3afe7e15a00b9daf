#include "bulletin/print/U_ImprimeBoletim.h"

#include "bulletin/BoletimAbateSQL.h"
#include "bulletin/print/Concatena_NFP.h"
#include "bulletin/print/FormularioSQL.h"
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

double num(const db::Query& q, const QString& campo) {
    const db::Field* c = q.findField(campo);
    return c ? c->asFloat() : 0;
}
QString texto(const db::Query& q, const QString& campo) {
    const db::Field* c = q.findField(campo);
    return c ? c->asString() : QString();
}

void prepara(db::Query& q, const QStringList& sql) {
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
    for (; n > 0; n = (n - 1) / 26)
        s.prepend(QChar(QLatin1Char('A').unicode() + (n - 1) % 26));
    return s;
}

QString MesPorExtenso(int mes) {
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
    p.TamanhoQteLPP = charprint::LPP::Seis;
    p.Acentuacao_ = charprint::Acentuacao::Transliterate;
    p.Margens = 10;
    p.Copias = 1;
    p.PortaComunicacao = QStringLiteral("LPT1");
}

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

    for (db::Query* q : {&Q_MesmaUF(), &Q_OutrasUF(), &Q_CertificadoII, &Q_CertificadoIV})
        q->first();
    // The title names the printout, bulletin, year and company (it is also
    // the name a saved PDF is offered under).
    RDprint1.Titulo = QStringLiteral("Boletim %1-%2 empresa %3")
                          .arg(f(kContagem, e.boletim.num(QStringLiteral("NUMERO"))),
                               fmt::floatToStr(e.boletim.num(QStringLiteral("ANO"))),
                               f(QStringLiteral("00"), e.empresa.num(QStringLiteral("CODIGO_EMPRESA"))));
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
            linhaOutrasUF(52 + ++LinhasOutrasUF, e, estado);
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
    p.Imp(3, 70, f(kContagem, b.num(QStringLiteral("NUMERO"))));
    if (estado.ImprimeLetraContinuacao)
        p.Imp(3, 73, LetraContinuacao(ImpressaoAtual));
    p.Imp(3, 75, fmt::floatToStr(b.num(QStringLiteral("ANO"))));
    p.Imp(7, 8, emp.text(QStringLiteral("RAZAO_EMPRESA")));
    p.Imp(7, 61, emp.text(QStringLiteral("INSCRICAO_ESTADUAL")));
    p.Imp(9, 8, emp.text(QStringLiteral("ENDERECO")));
    p.Imp(9, 61, emp.text(QStringLiteral("CGC")));
    p.Imp(11, 32, emp.text(QStringLiteral("CIDADE")).trimmed() + QStringLiteral(" - ") + emp.text(QStringLiteral("UF")));
    p.Imp(11, 61, emp.text(QStringLiteral("CNAE")));
    p.Imp(13, 52, b.text(QStringLiteral("DESCRICAO_GRUPO_ESPECIE")));
    p.Imp(15, e.empresaDaSessao ? 31 : 48, QStringLiteral("X"));
    const double data = b.num(QStringLiteral("DATA"));
    p.Imp(15, 67, fmt::formatDateTime(QStringLiteral("dd"), data));
    p.Imp(15, 71, fmt::formatDateTime(QStringLiteral("mm"), data));
    p.Imp(15, 74, fmt::formatDateTime(QStringLiteral("yyyy"), data));
    PortariaCAT = int(std::llround(emp.num(QStringLiteral("PORTARIA_CAT"))));
    AnoPortariaCAT = emp.num(QStringLiteral("ANO_PORTARIA_CAT"));
    p.ImpD(19, 28, fmt::intToStr(PortariaCAT), Style::Normal);
    p.Imp(19, 31, fmt::floatToStr(AnoPortariaCAT));
}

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
        p.ImpF(l, 7, especie.left(12), Style::Comp17);
    if (quantidade != 0)
        p.ImpD(l, 18, f(QStringLiteral("0"), quantidade), Style::Normal);
    if (unitario != 0)
        p.ImpD(l, 28, f(kValor, unitario), Style::Normal);
    p.ImpD(l, 40, f(kValor, total), Style::Normal);
    if (peso != 0)
        p.ImpD(l, 52, f(kPeso, peso), Style::Normal);
    p.ImpD(l, 75, f(kValor, credito), Style::Normal);
    TotCabMesma1 += quantidade;
    TotVlrMesma1 += impresso(total);
    TotKgMesma1 += impresso(peso);
    TotVlrMesma2 += impresso(credito);
}

void ImpressaoBoletim::linhaCertificadoII(int l) {
    const db::Query& q = Q_CertificadoII;
    RDprint1.ImpF(l, 56, texto(q, QStringLiteral("NUMERO_CERTIFICADO")), Style::Normal);
    RDprint1.ImpF(l, 64, texto(q, QStringLiteral("UF")), Style::Normal);
    const double credito = num(q, QStringLiteral("VALOR_CREDITO"));
    RDprint1.ImpD(l, 75, f(kValor, credito), Style::Normal);
    TotVlrMesma2 += impresso(credito);
}

void ImpressaoBoletim::linhaOutrasUF(int l, const Entrada& e, EstadoFormulario& estado) {
    const db::Query& q = Q_OutrasUF();
    auto& p = RDprint1;
    const QString especie = texto(q, QStringLiteral("ESPECIE"));
    const double quantidade = num(q, QStringLiteral("QUANTIDADE"));
    const double peso = num(q, QStringLiteral("PESO"));
    if (!especie.isEmpty())
        p.ImpF(l, 7, especie.left(12), Style::Comp17);
    if (quantidade != 0)
        p.ImpD(l, 18, f(QStringLiteral("0"), quantidade), Style::Normal);
    if (peso != 0)
        p.ImpD(l, 52, f(kPeso, peso), Style::Normal);

    const double ordem = num(q, QStringLiteral("ID_ORDEM_COMPRA_GADO"));
    const double entidade = num(q, QStringLiteral("ID_ENTIDADE"));
    const double propriedade = num(q, QStringLiteral("ID_PROPRIEDADE_RURAL"));
    // The farm's state for the price list; an order 0 keeps the last lookup's.
    if (ordem != 0)
        Concatena_NFP(estado.nfp, ordem, entidade, propriedade, e.tipoAbate);

    db::Query icms;
    icms.setDatabaseName(QStringLiteral("Data_Base"));
    icms.setSql(sql::icmsProdutor());
    icms.paramByName(QStringLiteral("Especie")).setAsFloat(num(q, QStringLiteral("ID_ESPECIE_GADO")));
    icms.paramByName(QStringLiteral("ORDEM_COMPRA")).setAsFloat(ordem);
    icms.paramByName(QStringLiteral("PPDRURAL")).setAsFloat(propriedade);
    icms.paramByName(QStringLiteral("NOTA_ENTRADA")).setAsFloat(num(q, QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")));
    icms.paramByName(QStringLiteral("ENTIDADE")).setAsFloat(entidade);
    icms.paramByName(QStringLiteral("UF")).setAsString(estado.nfp.UF_NFP);
    icms.paramByName(QStringLiteral("TIPO_ABATE")).setAsString(e.tipoAbate);
    icms.open();
    const bool semIcms = icms.isEmpty();

    VrCreditoAux = semIcms ? 0 : num(icms, QStringLiteral("ICMS_TOTAL"));
    VrCredOutrasLiq = num(q, QStringLiteral("TOTAL_ITEM")) + VrCreditoAux;
    valor = num(q, QStringLiteral("ALIQUOTA_ICMS")) * VrCredOutrasLiq / 100;
    if (semIcms)
        VrCredOutras = num(q, QStringLiteral("VALOR_CREDITO"));
    else if (num(q, QStringLiteral("REGIME_ESPECIAL")) != 0)
        VrCredOutras = VrCreditoAux;
    else
        VrCredOutras = num(icms, QStringLiteral("VALOR_ICMS_COM_DESCONTO"));
    if (valor < VrCredOutras)
        VrCredOutras = valor;

    p.ImpD(l, 40, f(kValor, VrCredOutrasLiq), Style::Normal);
    if (quantidade > 0)
        p.ImpD(l, 28, f(kValor, VrCredOutrasLiq / quantidade), Style::Normal);
    p.ImpD(l, 75, f(kValor, VrCredOutras), Style::Normal);

    TotCabOutras3 += quantidade;
    TotVlrOutras3 += impresso(VrCredOutrasLiq);
    TotKgOutras3 += impresso(peso);
    TotVlrOutras4 += impresso(VrCredOutras);
}

void ImpressaoBoletim::linhaCertificadoIV(int l) {
    const db::Query& q = Q_CertificadoIV;
    RDprint1.ImpF(l, 56, texto(q, QStringLiteral("NUMERO_CERTIFICADO")), Style::Normal);
    const double credito = num(q, QStringLiteral("VALOR_CREDITO"));
    RDprint1.ImpD(l, 75, f(kValor, credito), Style::Normal);
    TotVlrOutras4 += impresso(credito);
}

void ImpressaoBoletim::totais() {
    auto& p = RDprint1;
    p.ImpD(47, 18, f(QStringLiteral("0"), TotCabMesma1), Style::Normal);
    p.ImpD(47, 40, f(kValorTotal, TotVlrMesma1), Style::Normal);
    p.ImpD(47, 52, f(kPesoTotal, TotKgMesma1), Style::Normal);
    p.ImpD(47, 75, f(kValorTotal, TotVlrMesma2), Style::Normal);
    p.ImpD(70, 18, f(QStringLiteral("0"), TotCabOutras3), Style::Normal);
    p.ImpD(70, 40, f(kValorTotal, TotVlrOutras3), Style::Normal);
    p.ImpD(70, 52, f(kPesoTotal, TotKgOutras3), Style::Normal);
    // A sum of printed cents: nothing left to cut (it was the cut sum of
    // unrounded credits, a cent off the printed lines).
    p.ImpD(70, 75, f(kValorTotal, impresso(TotVlrOutras4)), Style::Normal);
}

void ImpressaoBoletim::abreEntradas(db::Query& q, const Entrada& e) {
    prepara(q, boletim::sql::entradas());
    parametrosDoDia(q, e, QStringLiteral("GRUPO_ESPECIE"));
    q.open();
}

void ImpressaoBoletim::verso(const Entrada& e) {
    const Registro& b = e.boletim;
    auto& p = RDprint1;
    const auto conta = [&](int l, int c, double v) { p.ImpD(l, c, f(kContagem, v), Style::Normal); };

    double A = 0;
    AbreBoletimAnterior(Q_BoletimAnterior, b);
    if (!Q_BoletimAnterior.isEmpty()) {
        const db::Field& saldo = Q_BoletimAnterior.fieldByName(QStringLiteral("SALDO_PROXIMO_BOLETIM"));
        if (!saldo.isNull()) {
            A = saldo.asFloat();
            p.Imp(5, 22, f(kContagem, num(Q_BoletimAnterior, QStringLiteral("NUMERO"))));
            conta(5, 72, A);
        }
    }

    abreEntradas(Q_Entradas, e);
    const double B = num(Q_Entradas, QStringLiteral("QTDE_TOTAL"));
    conta(7, 61, num(Q_Entradas, QStringLiteral("QTDE_DENTRO")));
    conta(9, 61, num(Q_Entradas, QStringLiteral("QTDE_FORA")));
    conta(12, 61, B);
    const double C = A + B;
    conta(14, 73, C);

    const auto abatido = [](db::Query& q) { return q.isEmpty() ? 0.0 : (q.first(), num(q, QStringLiteral("TOTAL_ABATIDO"))); };
    const double abatidos = abatido(Q_MesmaUF()) + abatido(Q_OutrasUF());
    conta(16, 62, abatidos);
    const double emPe = b.num(QStringLiteral("QTDE_SAIDA_EMPE"));
    const double saida1 = b.num(QStringLiteral("QUANTIDADE_SAIDA1"));
    const double saida2 = b.num(QStringLiteral("QUANTIDADE_SAIDA2"));
    conta(18, 62, emPe);
    p.ImpF(20, 20, b.text(QStringLiteral("DESCRICAO_SAIDA1")), Style::Normal);
    conta(20, 62, saida1);
    p.ImpF(21, 20, b.text(QStringLiteral("DESCRICAO_SAIDA2")), Style::Normal);
    conta(21, 62, saida2);
    const double D = emPe + abatidos + saida1 + saida2;
    conta(25, 62, D);
    conta(27, 72, C - D);

    const double data = b.num(QStringLiteral("DATA"));
    p.Imp(57, 17, fmt::formatDateTime(QStringLiteral("d"), data));
    p.ImpF(57, 22, MesPorExtenso(fmt::monthOf(data)), Style::Normal);
    p.ImpF(57, 34, fmt::formatDateTime(QStringLiteral("yyyy"), data), Style::Normal);
}

}  // namespace boletim::print
