// ZUVRA_PEC.PKG_BOLETIM_ABATE: generation of the slaughter bulletins of a day,
// staging of the bulletin lines ("DE"/"FE") and of the ICMS statement lines,
// and the carried balance of a bulletin.
//
// Rules of this package:
// - Movement of a day, per species group, for one company and kind of
//   slaughter ("P"/"T"), always read from the same documents and with the
//   same joins and filters as the screens and printouts:
//     entries B: items of producer invoices of the purchase orders whose
//       slaughter day is the day and which have a cattle reception;
//     slaughtered S: species items of the plant's entry invoices issued on the
//       day (no complement invoices, TIPO null), settled (settlement not
//       cancelled) for a purchase order of the company and kind with
//       slaughter lots; one row per invoice item, its weight summed over the
//       matching lot prices, split by the farm's state against the company's.
// - Generation: refuses a day that already has a bulletin of that company
//   and kind (nothing is created). Grouped (1): one bulletin per species
//   group with entries, slaughter or a carried balance on that day; not
//   grouped (0): one bulletin for all species, filed under the species group
//   of the company's latest ungrouped bulletin of that kind in the year (so
//   that its chain goes on), else under the group with the most head.
//   Keys come from ZUVRA_PEC.SQ_BOLETIM_ABATE.
// - Numbering and the carried balance: numbers run from 1 in each year per
//   company, year, kind of slaughter and species group, in the order of
//   generation, so that company, year, number, kind and group identify one
//   bulletin (unique index). The predecessor of a bulletin is the bulletin of
//   the same company, species group and kind (null kind counts as "P")
//   numbered one less in the bulletin's own year; for number 1 it is the
//   last bulletin (highest number) of that chain in the previous year, so the
//   head still in the pens on 31 December go on into the new year. Its
//   carried balance is figure A of the bulletin everywhere (detail screen,
//   printed back page, layouts). The carried balance of a new bulletin starts
//   as A + B - S; the detail screen refines it with the exits typed by the
//   user.
// - Accounting: when the company's parameter CTB_ONLINE is 1 the day's
//   slaughter is posted per bulletin and species (debit and credit accounts
//   of ZUVRA_FIS.CONTA_CONTABIL_ESPECIE). A species without both accounts
//   makes the generation fail with ORA-20100 "... CTB_ONLINE ...", creating
//   nothing; the reasons wait with the session for grava_inconsistencia.
// - Bulletin lines: "DE" lines per species from the same-state slaughter
//   rows (value, weight, credit = value x rate of the entry invoice item),
//   each entry counted to the cent as the printed bulletin prints it;
//   "FE" lines per species from the other-state rows, valued as the bulletin
//   printout values them (item value plus the producers' ICMS; credit the
//   producers' ICMS net of the price list's discount, or gross for a farmer
//   under special regime, never above the entry rate on that value). Head
//   counts therefore add up to the slaughtered head of the detail screen.
//   Staging replaces the lines the bulletin already has.
// - Statement lines: one per settlement row and per complement invoice of
//   other states, as the statement printout computes them for one bulletin:
//   ICMS paid net of the price list's discount (gross for a farmer under
//   special regime), credit never above the entry rate on the settlement's
//   gross value. When the company has more than one bulletin on the
//   bulletin's day, the base is the fiscal price list's (head x price of
//   every species) and the ICMS paid the settlement's ICMS of origin. The
//   group "BUBALINOS" reads its ICMS per species group; its rows are those of
//   the company's state like any other group.

#include "hostdb/Packages.h"
#include "hostdb/ServerGeneration.h"
#include "hostdb/SessionState.h"
#include "hostdb/Statement.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace hostdb {

namespace {

const QDate kEpoch(1899, 12, 30);

double round2(double v)
{
    // Half away from zero, as the server's ROUND.
    const double r = std::round(std::abs(v) * 100.0 + 1e-7) / 100.0;
    return v < 0 ? -r : r;
}

QString dayText(double day)
{
    return kEpoch.addDays(qint64(std::floor(day))).toString(QStringLiteral("dd/MM/yyyy"));
}

[[noreturn]] void appError(int code, const QString& text)
{
    throw db::DbError(code, QStringLiteral("ORA-%1: %2").arg(code).arg(text));
}

QString normTipo(const QString& tipo)
{
    const QString t = tipo.trimmed().toUpper();
    if (t.isEmpty())
        return QStringLiteral("P");
    if (t != QLatin1String("P") && t != QLatin1String("T"))
        appError(20001, QStringLiteral("Tipo de abate inválido: \"%1\" (use P ou T).").arg(tipo));
    return t;
}

int normAgrupado(double v)
{
    if (std::isnan(v))
        return 0;
    if (v != 0 && v != 1)
        appError(20001, QStringLiteral("Indicador de geração agrupada inválido: %1 (use 0 ou 1).").arg(v));
    return int(v);
}

QString empresaUF(db::Connection& c, double empresa)
{
    Statement s(c, QStringLiteral(R"(SELECT "UF" FROM ZUVRA_FIS.EMPRESA WHERE "CODIGO_EMPRESA" = :1)"));
    s.bind(1, empresa);
    if (!s.next())
        appError(20001, QStringLiteral("Empresa %1 não cadastrada.").arg(empresa));
    return s.text(0);
}

// ---------------------------------------------------------------------------
// Slaughter rows: one per species item of an entry invoice, as the
// same-state / other-state entry-invoice queries of the screens return them.

struct SlaughterRow {
    qint64 seq = 0;
    double notaEntrada = 0;
    QString serie;
    qint64 grupo = 0;
    QString grupoDesc;
    qint64 especie = 0;
    QString especieDesc;
    double quantidade = 0;
    double valorUnitario = 0;
    double aliquota = 0;
    double valorTotal = 0;
    double peso = 0;
    // other-state rows only
    qint64 ordem = 0;
    double regime = 0;
    double icmsOrigem = 0;
    bool icmsOrigemNull = true;
    qint64 propriedade = 0;
    qint64 entidade = 0;
};

// Joins and filters shared by both queries, in a fixed order (JOIN):
// the day's entry invoices drive, everything else is found by key.
// Parameters: :1 kind, :2 day,
// :3 grouping flag, :4 group, :5 company, :6 company state.
const char* const kSlaughterFrom = R"(
  FROM ZUVRA_MAT.NOTA_ENTRADA NE
  JOIN ZUVRA_PEC.ACERTO_NOTA_FISCAL ANF ON ANF."SEQUENCIAL_NOTA_ENTRADA" = NE."SEQUENCIAL_NOTA_ENTRADA"
  JOIN ZUVRA_PEC.ACERTO AC ON AC."ID_ACERTO" = ANF."ID_ACERTO"
  JOIN ZUVRA_PEC.ORDEM_COMPRA_GADO OC ON OC."ID_ORDEM_COMPRA_GADO" = AC."ID_ORDEM_COMPRA_GADO"
  JOIN ZUVRA_PEC.ACERTO_LOTE AL ON AL."ID_ACERTO" = AC."ID_ACERTO"
  JOIN ZUVRA_PEC.LOTE_ABATE LTA ON LTA."ID_LOTE_ABATE" = AL."ID_LOTE_ABATE" AND LTA."ID_ORDEM_COMPRA_GADO" = OC."ID_ORDEM_COMPRA_GADO"
  JOIN ZUVRA_PEC.ITEM_ESPECIE_NOTA IT ON IT."SEQUENCIAL_NOTA_ENTRADA" = NE."SEQUENCIAL_NOTA_ENTRADA"
  JOIN ZUVRA_PEC.ESPECIE_GADO ES ON ES."ID_ESPECIE_GADO" = IT."ID_ESPECIE_GADO"
  JOIN ZUVRA_PEC.GRUPO_ESPECIE GR ON GR."ID_GRUPO_ESPECIE" = ES."ID_GRUPO_ESPECIE"
  JOIN ZUVRA_PEC.LOTE_ABATE_PRECO LAP ON LAP."ID_LOTE_ABATE" = LTA."ID_LOTE_ABATE" AND LAP."ID_ESPECIE_GADO_NOTA" = IT."ID_ESPECIE_GADO"
  JOIN ZUVRA_PEC.PROPRIEDADE_RURAL PPD ON PPD."ID_PROPRIEDADE_RURAL" = NE."ID_PROPRIEDADE_RURAL"
  JOIN ZUVRA_FIN.CEP CEP ON CEP."CEP" = PPD."CEP"
  JOIN ZUVRA_FIN.CIDADE CID ON CID."ID_CIDADE" = CEP."CODIGO_CIDADE"
)";
const char* const kSlaughterWhere = R"(
 WHERE OC."TIPO_ABATE" = :1
   AND AC."CANCELADO" <> 1
   AND NE."DATA_EMISSAO" >= :2 AND NE."DATA_EMISSAO" < :2 + 1
   AND (:3 = 0 OR (:3 = 1 AND GR."ID_GRUPO_ESPECIE" = :4))
   AND NE."COMPLEMENTO" = 0
   AND NE."TIPO" IS NULL
   AND OC."CODIGO_EMPRESA" = :5
)";

std::vector<SlaughterRow> slaughterRows(db::Connection& c, double empresa, double day, const QString& tipo, int agrupado,
                                        double grupo, const QString& uf, bool outrasUF)
{
    QString q;
    if (!outrasUF) {
        q = QStringLiteral(R"(SELECT NE."SEQUENCIAL_NOTA_ENTRADA", MIN(NE."NOTA_ENTRADA"), MIN(NE."SERIE"),
            MIN(GR."ID_GRUPO_ESPECIE"), GR."DESCRICAO", MIN(ES."ID_ESPECIE_GADO"), ES."DESCRICAO",
            IT."QUANTIDADE", IT."VALOR_UNITARIO", IT."ALIQUOTA_ICMS", IT."VALOR_TOTAL", SUM(LAP."PESO"))")
            + QString::fromLatin1(kSlaughterFrom) + QString::fromLatin1(kSlaughterWhere)
            + QStringLiteral(R"( AND CID."UF" = :6
            GROUP BY NE."SEQUENCIAL_NOTA_ENTRADA", GR."DESCRICAO", ES."DESCRICAO", IT."QUANTIDADE",
                     IT."VALOR_UNITARIO", IT."ALIQUOTA_ICMS", IT."VALOR_TOTAL"
            ORDER BY NE."SEQUENCIAL_NOTA_ENTRADA")");
    } else {
        q = QStringLiteral(R"(SELECT NE."SEQUENCIAL_NOTA_ENTRADA", NE."NOTA_ENTRADA", MIN(NE."SERIE"),
            MIN(GR."ID_GRUPO_ESPECIE"), GR."DESCRICAO", ES."ID_ESPECIE_GADO", ES."DESCRICAO",
            IT."QUANTIDADE", IT."VALOR_UNITARIO", IT."ALIQUOTA_ICMS", IT."VALOR_TOTAL", SUM(LAP."PESO"),
            OC."ID_ORDEM_COMPRA_GADO", ENT."REGIME_ESPECIAL", AC."ICMS_ORIGEM", PPD."ID_PROPRIEDADE_RURAL",
            ENT."ID_ENTIDADE")")
            + QString::fromLatin1(kSlaughterFrom)
            + QStringLiteral(R"(
  JOIN ZUVRA_MAT.FORNECEDOR FORN ON FORN."CODIGO_FORNECEDOR" = NE."CODIGO_FORNECEDOR"
  JOIN ZUVRA_VEN.ENTIDADE ENT ON ENT."ID_ENTIDADE" = FORN."ID_ENTIDADE")")
            + QString::fromLatin1(kSlaughterWhere)
            + QStringLiteral(R"( AND CID."UF" <> :6
            GROUP BY NE."SEQUENCIAL_NOTA_ENTRADA", NE."NOTA_ENTRADA", GR."DESCRICAO", ES."ID_ESPECIE_GADO",
                     ES."DESCRICAO", IT."QUANTIDADE", IT."VALOR_UNITARIO", IT."ALIQUOTA_ICMS",
                     OC."ID_ORDEM_COMPRA_GADO", ENT."REGIME_ESPECIAL", IT."VALOR_TOTAL", AC."ICMS_ORIGEM",
                     PPD."ID_PROPRIEDADE_RURAL", ENT."ID_ENTIDADE"
            ORDER BY NE."NOTA_ENTRADA")");
    }
    Statement s(c, q);
    s.bind(1, tipo).bindDay(2, day).bind(3, agrupado).bind(4, grupo).bind(5, empresa).bind(6, uf);
    std::vector<SlaughterRow> rows;
    while (s.next()) {
        SlaughterRow r;
        r.seq = s.integer(0);
        r.notaEntrada = s.real(1);
        r.serie = s.text(2);
        r.grupo = s.integer(3);
        r.grupoDesc = s.text(4);
        r.especie = s.integer(5);
        r.especieDesc = s.text(6);
        r.quantidade = s.real(7);
        r.valorUnitario = s.real(8);
        r.aliquota = s.real(9);
        r.valorTotal = s.real(10);
        r.peso = s.real(11);
        if (outrasUF) {
            r.ordem = s.integer(12);
            r.regime = s.real(13);
            r.icmsOrigemNull = s.isNull(14);
            r.icmsOrigem = s.real(14);
            r.propriedade = s.integer(15);
            r.entidade = s.integer(16);
        }
        rows.push_back(std::move(r));
    }
    return rows;
}

// Entries of the day per species group (producer invoice items of the orders
// slaughtered that day that have a reception).
std::map<qint64, double> entradasPorGrupo(db::Connection& c, double empresa, double day, const QString& tipo)
{
    Statement s(c, QStringLiteral(R"(SELECT ES."ID_GRUPO_ESPECIE", SUM(INFP."QUANTIDADE")
          FROM ZUVRA_PEC.ORDEM_COMPRA_GADO OC
          JOIN ZUVRA_PEC.NOTA_FISCAL_PRODUTOR NFP ON NFP."ID_ORDEM_COMPRA_GADO" = OC."ID_ORDEM_COMPRA_GADO"
          JOIN ZUVRA_PEC.ITEM_NOTA_FISCAL_PRODUTOR INFP ON INFP."ID_NOTA_FISCAL_PRODUTOR" = NFP."ID_NOTA_FISCAL_PRODUTOR"
          JOIN ZUVRA_PEC.PROPRIEDADE_RURAL PR ON PR."ID_PROPRIEDADE_RURAL" = NFP."ID_PROPRIEDADE_RURAL"
          JOIN ZUVRA_FIN.CEP CEP ON CEP."CEP" = PR."CEP"
          JOIN ZUVRA_FIN.CIDADE CID ON CID."ID_CIDADE" = CEP."CODIGO_CIDADE"
          JOIN ZUVRA_PEC.ESPECIE_GADO ES ON ES."ID_ESPECIE_GADO" = INFP."ID_ESPECIE_GADO"
          JOIN ZUVRA_PEC.GRUPO_ESPECIE GR ON GR."ID_GRUPO_ESPECIE" = ES."ID_GRUPO_ESPECIE"
         WHERE OC."CODIGO_EMPRESA" = :1 AND OC."TIPO_ABATE" = :2 AND OC."DATA_ABATE" = :3
           AND EXISTS (SELECT 1 FROM ZUVRA_PEC.RECEBIMENTO_GADO RG WHERE RG."ID_ORDEM_COMPRA_GADO" = OC."ID_ORDEM_COMPRA_GADO")
         GROUP BY ES."ID_GRUPO_ESPECIE")"));
    s.bind(1, empresa).bind(2, tipo).bindDay(3, day);
    std::map<qint64, double> out;
    while (s.next())
        out[s.integer(0)] = s.real(1);
    return out;
}

// The last bulletin of a chain (company, kind, group) in a year: its number
// (0 when the chain has none yet) and carried balance. A new bulletin of the
// chain takes the next number, and this balance as its figure A. A chain
// with no bulletin yet in the year carries the balance of its last bulletin
// of the previous year.
struct FimCadeia {
    double numero = 0;
    double saldo = 0;
};

FimCadeia fimCadeia(db::Connection& c, double empresa, int ano, const QString& tipo, qint64 grupo)
{
    Statement s(c, QStringLiteral(R"(SELECT B."NUMERO", NVL(B."SALDO_PROXIMO_BOLETIM", 0) FROM ZUVRA_PEC.BOLETIM_ABATE B
         WHERE B."CODIGO_EMPRESA" = :1 AND B."ANO" = :2 AND NVL(B."TIPO_ABATE",'P') = :3 AND B."ID_GRUPO_ESPECIE" = :4
           AND B."NUMERO" = (SELECT MAX(U."NUMERO") FROM ZUVRA_PEC.BOLETIM_ABATE U
                              WHERE U."CODIGO_EMPRESA" = :1 AND U."ANO" = :2 AND NVL(U."TIPO_ABATE",'P') = :3
                                AND U."ID_GRUPO_ESPECIE" = :4))"));
    FimCadeia f;
    s.bind(1, empresa).bind(2, qint64(ano)).bind(3, tipo).bind(4, grupo);
    if (s.next()) {
        f.numero = s.real(0);
        f.saldo = s.real(1);
        return f;
    }
    s.reset();
    s.bind(1, empresa).bind(2, qint64(ano - 1)).bind(3, tipo).bind(4, grupo);
    if (s.next())
        f.saldo = s.real(1);
    return f;
}

// ---------------------------------------------------------------------------
// Producer invoices of an order, farmer and farm: the compact list of their
// numbers ("101 a 103 e 107") and the data of the last one.

struct ProducerInvoices {
    QString lista = QStringLiteral("0");
    QString serie, cidade, uf;
    double aliquota = 0;
    double dataEmissao = 0;
    double totalBase = 0;
    bool found = false;
};

QString numberText(double v)
{
    if (std::floor(v) == v && std::abs(v) < 1e15)
        return QString::number(qint64(v));
    return QString::number(v, 'g', 15);
}

ProducerInvoices producerInvoices(db::Connection& c, qint64 ordem, qint64 entidade, qint64 propriedade, const QString& tipo)
{
    Statement s(c, QStringLiteral(R"(SELECT NFP."NUMERO_NOTA_FISCAL_PRODUTOR", NFP."DATA_EMISSAO", NFP."SERIE",
            NFP."ALIQUOTA_ICMS", CID."DESCRICAO", CID."UF", NFP."VALOR_TOTAL"
          FROM ZUVRA_PEC.NOTA_FISCAL_PRODUTOR NFP
          JOIN ZUVRA_PEC.ORDEM_COMPRA_GADO OCG ON OCG."ID_ORDEM_COMPRA_GADO" = NFP."ID_ORDEM_COMPRA_GADO"
          JOIN ZUVRA_PEC.PROPRIEDADE_RURAL PPR ON PPR."ID_PROPRIEDADE_RURAL" = NFP."ID_PROPRIEDADE_RURAL"
          JOIN ZUVRA_FIN.CEP CEP ON CEP."CEP" = PPR."CEP"
          JOIN ZUVRA_FIN.CIDADE CID ON CID."ID_CIDADE" = CEP."CODIGO_CIDADE"
         WHERE OCG."ID_ORDEM_COMPRA_GADO" = :1 AND NFP."ID_ENTIDADE" = :2 AND OCG."TIPO_ABATE" = :3
           AND PPR."ID_PROPRIEDADE_RURAL" = :4
         ORDER BY NFP."NUMERO_NOTA_FISCAL_PRODUTOR")"));
    s.bind(1, ordem).bind(2, entidade).bind(3, tipo).bind(4, propriedade);
    ProducerInvoices out;
    std::vector<double> numbers;
    while (s.next()) {
        numbers.push_back(s.real(0));
        out.dataEmissao = s.real(1);
        out.serie = s.text(2);
        out.aliquota = s.real(3);
        out.cidade = s.text(4);
        out.uf = s.text(5);
        out.totalBase += s.real(6);
        out.found = true;
    }
    if (!numbers.empty()) {
        QStringList runs;
        size_t i = 0;
        while (i < numbers.size()) {
            size_t j = i;
            while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1)
                ++j;
            runs << (j == i ? numberText(numbers[i])
                            : numberText(numbers[i]) + QStringLiteral(" a ") + numberText(numbers[j]));
            i = j + 1;
        }
        out.lista = runs.join(QStringLiteral(" e "));
    }
    return out;
}

// ICMS of the producer invoices behind an entry invoice (per species when
// especie > 0 and farmer when entidade > 0), gross and net of the price
// list's discount; valorIcms is the entry rate on the settlement's gross
// value, read on the first row.
struct ProducerIcms {
    bool found = false;
    double icmsTotal = 0;
    double comDesconto = 0;
    double valorIcms = 0;
};

ProducerIcms producerIcms(db::Connection& c, qint64 propriedade, qint64 notaEntrada, qint64 ordem, const QString& uf,
                          const QString& tipo, qint64 entidade, qint64 especie)
{
    QString q = QStringLiteral(R"(SELECT PCG."DESCONTO_ICMS", (SUM(INFP."VALOR") * NFP."ALIQUOTA_ICMS") / 100.0,
            NE."ALIQUOTA_ICMS", ACE."VALOR_BRUTO"
          FROM ZUVRA_PEC.NOTA_FISCAL_PRODUTOR NFP
          JOIN ZUVRA_PEC.ITEM_NOTA_FISCAL_PRODUTOR INFP ON INFP."ID_NOTA_FISCAL_PRODUTOR" = NFP."ID_NOTA_FISCAL_PRODUTOR"
          JOIN ZUVRA_PEC.PAUTA_COMPRA_GADO PCG ON PCG."ID_ESPECIE_GADO" = INFP."ID_ESPECIE_GADO"
          JOIN ZUVRA_PEC.ORDEM_COMPRA_GADO OCG ON OCG."ID_ORDEM_COMPRA_GADO" = NFP."ID_ORDEM_COMPRA_GADO"
          JOIN ZUVRA_PEC.ACERTO ACE ON ACE."ID_ORDEM_COMPRA_GADO" = OCG."ID_ORDEM_COMPRA_GADO"
          JOIN ZUVRA_PEC.ACERTO_NOTA_FISCAL ANF ON ANF."ID_ACERTO" = ACE."ID_ACERTO"
          JOIN ZUVRA_MAT.NOTA_ENTRADA NE ON NE."SEQUENCIAL_NOTA_ENTRADA" = ANF."SEQUENCIAL_NOTA_ENTRADA"
         WHERE NE."ID_PROPRIEDADE_RURAL" = :1 AND NFP."ID_PROPRIEDADE_RURAL" = :1
           AND NE."SEQUENCIAL_NOTA_ENTRADA" = :2 AND OCG."ID_ORDEM_COMPRA_GADO" = :3
           AND PCG."UF" = :4 AND OCG."TIPO_ABATE" = :5)");
    if (entidade > 0)
        q += QStringLiteral(R"( AND NFP."ID_ENTIDADE" = :6 AND INFP."ID_ESPECIE_GADO" = :7 AND ANF."TIPO_NOTA" <> 'C')");
    q += QStringLiteral(R"( GROUP BY INFP."ID_ESPECIE_GADO", NFP."ALIQUOTA_ICMS", PCG."DESCONTO_ICMS",
            NFP."NUMERO_NOTA_FISCAL_PRODUTOR", NE."ALIQUOTA_ICMS", ACE."VALOR_BRUTO"
          ORDER BY NFP."NUMERO_NOTA_FISCAL_PRODUTOR")");
    Statement s(c, q);
    s.bind(1, propriedade).bind(2, notaEntrada).bind(3, ordem).bind(4, uf).bind(5, tipo);
    if (entidade > 0)
        s.bind(6, entidade).bind(7, especie);
    ProducerIcms out;
    while (s.next()) {
        const double desconto = s.real(0);
        const double icms = s.real(1);
        if (!out.found)
            out.valorIcms = round2(s.real(2) * s.real(3) / 100.0);
        out.found = true;
        out.icmsTotal += icms;
        out.comDesconto += round2(icms - (icms * desconto / 100.0));
    }
    return out;
}

// The same per species group, with the fiscal price-list base: the head of
// each species on the producer invoices times its price on the purchase
// order (every species of the invoice counts, each with its own price).
struct ProducerIcmsUF {
    bool found = false;
    double icmsTotal = 0;
    double comDesconto = 0;
    double valorIcms = 0;
    double valorBase = 0;
};

ProducerIcmsUF producerIcmsUF(db::Connection& c, qint64 propriedade, qint64 notaEntrada, qint64 ordem, const QString& uf,
                              const QString& tipo, int agrupado, double grupo)
{
    Statement s(c, QStringLiteral(R"(SELECT INFP."ID_ESPECIE_GADO", PCG."DESCONTO_ICMS",
            (SUM(INFP."VALOR") * NFP."ALIQUOTA_ICMS") / 100.0, NE."ALIQUOTA_ICMS", ACE."VALOR_BRUTO",
            INFP."QUANTIDADE", IO."VALOR_PAUTA"
          FROM ZUVRA_PEC.NOTA_FISCAL_PRODUTOR NFP
          JOIN ZUVRA_PEC.ITEM_NOTA_FISCAL_PRODUTOR INFP ON INFP."ID_NOTA_FISCAL_PRODUTOR" = NFP."ID_NOTA_FISCAL_PRODUTOR"
          JOIN ZUVRA_PEC.PAUTA_COMPRA_GADO PCG ON PCG."ID_ESPECIE_GADO" = INFP."ID_ESPECIE_GADO"
          JOIN ZUVRA_PEC.ESPECIE_GADO EG ON EG."ID_ESPECIE_GADO" = INFP."ID_ESPECIE_GADO"
          JOIN ZUVRA_PEC.ORDEM_COMPRA_GADO OCG ON OCG."ID_ORDEM_COMPRA_GADO" = NFP."ID_ORDEM_COMPRA_GADO"
          JOIN ZUVRA_PEC.ITEM_ORDEM_COMPRA_GADO IO ON IO."ID_ORDEM_COMPRA_GADO" = OCG."ID_ORDEM_COMPRA_GADO"
                                                   AND IO."ID_ESPECIE_GADO" = INFP."ID_ESPECIE_GADO"
          JOIN ZUVRA_PEC.ACERTO ACE ON ACE."ID_ORDEM_COMPRA_GADO" = OCG."ID_ORDEM_COMPRA_GADO"
          JOIN ZUVRA_PEC.ACERTO_NOTA_FISCAL ANF ON ANF."ID_ACERTO" = ACE."ID_ACERTO"
          JOIN ZUVRA_MAT.NOTA_ENTRADA NE ON NE."SEQUENCIAL_NOTA_ENTRADA" = ANF."SEQUENCIAL_NOTA_ENTRADA"
         WHERE NE."ID_PROPRIEDADE_RURAL" = :1 AND NFP."ID_PROPRIEDADE_RURAL" = :1
           AND NE."SEQUENCIAL_NOTA_ENTRADA" = :2 AND OCG."ID_ORDEM_COMPRA_GADO" = :3
           AND PCG."UF" = :4 AND OCG."TIPO_ABATE" = :5
           AND (:6 = 0 OR (:6 = 1 AND EG."ID_GRUPO_ESPECIE" = :7))
         GROUP BY INFP."ID_ESPECIE_GADO", NFP."ALIQUOTA_ICMS", PCG."DESCONTO_ICMS", NFP."NUMERO_NOTA_FISCAL_PRODUTOR",
                  NE."ALIQUOTA_ICMS", ACE."VALOR_BRUTO", INFP."QUANTIDADE", INFP."VALOR", IO."VALOR_PAUTA"
         ORDER BY NFP."NUMERO_NOTA_FISCAL_PRODUTOR")"));
    s.bind(1, propriedade).bind(2, notaEntrada).bind(3, ordem).bind(4, uf).bind(5, tipo).bind(6, qint64(agrupado))
        .bind(7, grupo);
    ProducerIcmsUF out;
    std::map<qint64, std::pair<double, double>> cabecasPauta;  // species -> (head, price)
    while (s.next()) {
        const double desconto = s.real(1);
        const double icms = s.real(2);
        if (!out.found)
            out.valorIcms = round2(s.real(3) * s.real(4) / 100.0);
        out.found = true;
        out.icmsTotal += icms;
        out.comDesconto += round2(icms - (icms * desconto / 100.0));
        auto& cp = cabecasPauta[s.integer(0)];
        cp.first += s.real(5);
        cp.second = s.real(6);
    }
    for (const auto& [especie, cp] : cabecasPauta)
        out.valorBase += cp.first * cp.second;
    return out;
}

// Bulletins of the company on a day, of any species group and kind.
int boletinsDoDia(db::Connection& c, double empresa, double day)
{
    Statement s(c, QStringLiteral(R"(SELECT COUNT(1) FROM ZUVRA_PEC.BOLETIM_ABATE B
        JOIN ZUVRA_PEC.GRUPO_ESPECIE GE ON GE."ID_GRUPO_ESPECIE" = B."ID_GRUPO_ESPECIE"
        WHERE B."CODIGO_EMPRESA" = :1 AND B."DATA" >= :2 AND B."DATA" < :2 + 1)"));
    s.bind(1, empresa).bindDay(2, day);
    return s.next() ? int(s.integer(0)) : 0;
}

QString grupoDescricao(db::Connection& c, double grupo)
{
    Statement s(c, QStringLiteral(R"(SELECT "DESCRICAO" FROM ZUVRA_PEC.GRUPO_ESPECIE WHERE "ID_GRUPO_ESPECIE" = :1)"));
    s.bind(1, grupo);
    return s.next() ? s.text(0) : QString();
}

// Accounting posting of one generation. Returns the reasons when the set-up
// is incomplete (nothing posted then).
struct Posting {
    qint64 boletim;
    qint64 especie;
    QString especieDesc;
    double quantidade;
    double valor;
};

}  // namespace

double nextVal(db::Connection& c, const QString& sequence)
{
    // The sequence's own NEXTVAL, so that what the target guarantees (a
    // value drawn in a rolled-back transaction is never handed out again)
    // holds. The name goes into the statement, so only a plain name does.
    static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_$#]*(\\.[A-Z][A-Z0-9_$#]*)?$"));
    const QString name = sequence.trimmed().toUpper();
    const db::DbError missing(2289, QStringLiteral("ORA-02289: sequence does not exist"));
    if (!plain.match(name).hasMatch())
        throw missing;
    try {
        Statement s(c, QStringLiteral("SELECT %1.NEXTVAL FROM DUAL").arg(name));
        if (s.next())
            return s.real(0);
    } catch (const db::DbError& e) {
        // Only an unknown sequence is worded as one; any other failure (a
        // full disk, a database held by another workstation) keeps its own error.
        if (e.code() != 2289 && e.code() != 942)
            throw;
    }
    throw missing;
}

void gerarBoletimAbate(db::Session& session, double data, double empresa, double agrupadoIn, const QString& tipoIn)
{
    db::Connection& c = session.connection();
    const double day = std::floor(data);
    const QString tipo = normTipo(tipoIn);
    const int agrupado = normAgrupado(agrupadoIn);
    const QString uf = empresaUF(c, empresa);
    const QDate date = kEpoch.addDays(qint64(day));
    const int ano = date.year();
    const QString tipoNome = tipo == QLatin1String("P") ? QStringLiteral("Próprio") : QStringLiteral("Terceiro");
    state::setPendentes(session, {});

    // Numbers are read and taken under a lock of the company and year for
    // the transaction: a second generation waits for the first and then
    // finds its bulletins, instead of computing the same numbers.
    RoutineTransaction tx(c);
    c.lockForTransaction(QStringLiteral("ZUVRA_PEC.BOLETIM_ABATE %1 %2").arg(empresa).arg(ano));
    {
        Statement s(c, QStringLiteral(R"(SELECT COUNT(*) FROM ZUVRA_PEC.BOLETIM_ABATE
            WHERE "CODIGO_EMPRESA" = :1 AND "DATA" >= :2 AND "DATA" < :2 + 1 AND NVL("TIPO_ABATE",'P') = :3)"));
        s.bind(1, empresa).bindDay(2, day).bind(3, tipo);
        if (s.next() && s.integer(0) > 0)
            appError(20002, QStringLiteral("Já existe boletim de abate da empresa %1 no dia %2 (abate %3). "
                                           "Exclua os boletins do dia antes de gerar novamente.")
                                .arg(empresa)
                                .arg(dayText(day), tipoNome));
    }

    // Movement per group.
    auto rows = slaughterRows(c, empresa, day, tipo, 0, 0, uf, false);
    auto fora = slaughterRows(c, empresa, day, tipo, 0, 0, uf, true);
    rows.insert(rows.end(), std::make_move_iterator(fora.begin()), std::make_move_iterator(fora.end()));
    const auto entradas = entradasPorGrupo(c, empresa, day, tipo);
    std::map<qint64, double> abatidos;
    for (const auto& r : rows)
        abatidos[r.grupo] += r.quantidade;

    // One plan per bulletin to create: its group, number and carried balance.
    struct Plan {
        qint64 grupo;
        double numero;
        double saldo;
    };
    std::vector<Plan> plans;
    if (agrupado == 1) {
        std::set<qint64> grupos;
        for (const auto& [g, q] : entradas)
            grupos.insert(g);
        for (const auto& [g, q] : abatidos)
            grupos.insert(g);
        // Chains of the year that carry a balance go on even without movement.
        // The groups are told apart here, not by DISTINCT: that would walk
        // the company's whole history in group order instead of the year.
        // The previous year's chains count too: a balance left on 31
        // December opens the chain's first bulletin of the new year.
        Statement s(c, QStringLiteral(R"(SELECT "ID_GRUPO_ESPECIE" FROM ZUVRA_PEC.BOLETIM_ABATE
            WHERE "CODIGO_EMPRESA" = :1 AND "ANO" IN (:2, :3 - 1) AND NVL("TIPO_ABATE",'P') = :4)"));
        s.bind(1, empresa).bind(2, ano).bind(3, ano).bind(4, tipo);
        std::map<qint64, FimCadeia> cadeias;
        while (s.next()) {
            const qint64 g = s.integer(0);
            if (cadeias.count(g))
                continue;
            cadeias[g] = fimCadeia(c, empresa, ano, tipo, g);
            if (cadeias[g].saldo != 0)
                grupos.insert(g);
        }
        for (qint64 g : grupos) {
            const FimCadeia f = cadeias.count(g) ? cadeias[g] : FimCadeia{};
            const double b = entradas.count(g) ? entradas.at(g) : 0.0;
            const double sl = abatidos.count(g) ? abatidos[g] : 0.0;
            plans.push_back({g, f.numero + 1, f.saldo + b - sl});
        }
    } else {
        double b = 0, sl = 0;
        std::map<qint64, double> movimento;
        for (const auto& [g, q] : entradas) {
            b += q;
            movimento[g] += q;
        }
        for (const auto& [g, q] : abatidos) {
            sl += q;
            movimento[g] += q;
        }
        // The chain of the latest ungrouped bulletin of the year (or of the
        // year before, whose balance it carries on) goes on; without one the
        // group with the most head. ("DATA" + 0: the two years' rows are
        // found by company and year and sorted, rather than the company's
        // history walked back by date; the first row is the one.)
        qint64 grupo = -1;
        {
            Statement s(c, QStringLiteral(R"(SELECT "ID_GRUPO_ESPECIE" FROM ZUVRA_PEC.BOLETIM_ABATE
                WHERE "CODIGO_EMPRESA" = :1 AND "ANO" IN (:2, :3 - 1) AND NVL("TIPO_ABATE",'P') = :4
                  AND "AGRUPADO_GRUPO_ESPECIE" = 0
                ORDER BY "DATA" + 0 DESC, "ID_BOLETIM_ABATE" DESC)"));
            s.bind(1, empresa).bind(2, ano).bind(3, ano).bind(4, tipo);
            if (s.next())
                grupo = s.integer(0);
        }
        if (grupo < 0) {
            double best = -1;
            for (const auto& [g, q] : movimento)
                if (q > best) {
                    best = q;
                    grupo = g;
                }
        }
        if (grupo >= 0) {
            const FimCadeia f = fimCadeia(c, empresa, ano, tipo, grupo);
            if (!movimento.empty() || f.saldo != 0)
                plans.push_back({grupo, f.numero + 1, f.saldo + b - sl});
        }
    }
    if (plans.empty())
        appError(20003, QStringLiteral("Não há movimento de gado (entradas, abates ou saldo anterior) da empresa %1 "
                                       "no dia %2 para o abate %3; nenhum boletim foi gerado.")
                            .arg(empresa)
                            .arg(dayText(day), tipoNome));

    Statement ins(c, QStringLiteral(R"(INSERT INTO ZUVRA_PEC.BOLETIM_ABATE
        ("ID_BOLETIM_ABATE","CODIGO_EMPRESA","DATA","NUMERO","ANO","ID_GRUPO_ESPECIE","AGRUPADO_GRUPO_ESPECIE",
         "TIPO_ABATE","SALDO_PROXIMO_BOLETIM") VALUES (:1,:2,:3,:4,:5,:6,:7,:8,:9))"));
    std::map<qint64, qint64> boletimDoGrupo;  // group -> bulletin (grouped); -1 -> the single bulletin
    for (const auto& p : plans) {
        const double id = nextVal(c, QStringLiteral("ZUVRA_PEC.SQ_BOLETIM_ABATE"));
        ins.bind(1, id).bind(2, empresa).bindDay(3, day).bind(4, p.numero).bind(5, ano)
            .bind(6, p.grupo).bind(7, qint64(agrupado)).bind(8, tipo).bind(9, p.saldo);
        ins.run();
        boletimDoGrupo[agrupado ? p.grupo : -1] = qint64(id);
    }

    // Accounting posting.
    const auto ctb =
        scalar(c, QStringLiteral(R"(SELECT "CTB_ONLINE" FROM ZUVRA_PEC.PARAMETROS WHERE "CODIGO_EMPRESA" = :1)"), {empresa});
    if (ctb && *ctb == 1) {
        std::map<std::pair<qint64, qint64>, Posting> postings;
        std::vector<state::Inconsistencia> reasons;
        std::set<std::pair<qint64, qint64>> seen;
        Statement acc(c, QStringLiteral(R"(SELECT "CONTA_DEBITO","CONTA_CREDITO" FROM ZUVRA_FIS.CONTA_CONTABIL_ESPECIE
            WHERE "CODIGO_EMPRESA" = :1 AND "ID_ESPECIE_GADO" = :2)"));
        std::map<qint64, std::pair<QString, QString>> contas;
        for (const auto& r : rows) {
            if (!contas.count(r.especie)) {
                acc.bind(1, empresa).bind(2, r.especie);
                std::pair<QString, QString> conta;
                if (acc.next())
                    conta = {acc.text(0), acc.text(1)};
                acc.reset();
                contas[r.especie] = conta;
            }
            const auto& conta = contas[r.especie];
            if (conta.first.isEmpty() || conta.second.isEmpty()) {
                if (seen.insert({r.seq, r.especie}).second) {
                    QString falta = conta.first.isEmpty() && conta.second.isEmpty() ? QStringLiteral("de débito e de crédito")
                                    : conta.first.isEmpty()                         ? QStringLiteral("de débito")
                                                                                    : QStringLiteral("de crédito");
                    reasons.push_back({empresa, day, QVariant(double(r.seq)), r.especieDesc,
                                       QStringLiteral("NF %1/%2").arg(numberText(r.notaEntrada), r.serie),
                                       QStringLiteral("Espécie %1 sem conta contábil %2 cadastrada para a empresa %3 "
                                                      "(contabilização do abate de %4).")
                                           .arg(r.especieDesc, falta)
                                           .arg(empresa)
                                           .arg(dayText(day))});
                }
                continue;
            }
            const qint64 bol = boletimDoGrupo.count(agrupado ? r.grupo : -1) ? boletimDoGrupo[agrupado ? r.grupo : -1] : 0;
            auto& p = postings[{bol, r.especie}];
            p.boletim = bol;
            p.especie = r.especie;
            p.especieDesc = r.especieDesc;
            p.quantidade += r.quantidade;
            p.valor += r.valorTotal;
        }
        if (!reasons.empty()) {
            const size_t n = reasons.size();
            state::setPendentes(session, std::move(reasons));
            appError(20100, QStringLiteral("CTB_ONLINE - Contabilização do abate de %1 da empresa %2 não realizada: "
                                           "configuração contábil incompleta (%3 inconsistência(s)).")
                                .arg(dayText(day))
                                .arg(empresa)
                                .arg(n));
        }
        Statement lanc(c, QStringLiteral(R"(INSERT INTO ZUVRA_FIS.LANCAMENTO_CONTABIL
            ("ID_LANCAMENTO_CONTABIL","CODIGO_EMPRESA","DATA","ID_BOLETIM_ABATE","ID_ESPECIE_GADO","CONTA_DEBITO",
             "CONTA_CREDITO","QUANTIDADE","VALOR","HISTORICO") VALUES (:1,:2,:3,:4,:5,:6,:7,:8,:9,:10))"));
        for (const auto& [key, p] : postings) {
            if (p.boletim == 0)
                continue;
            const auto& conta = contas[p.especie];
            lanc.bind(1, nextVal(c, QStringLiteral("ZUVRA_FIS.SQ_LANCAMENTO_CONTABIL")))
                .bind(2, empresa).bindDay(3, day).bind(4, p.boletim).bind(5, p.especie).bind(6, conta.first)
                .bind(7, conta.second)
                .bind(8, p.quantidade).bind(9, round2(p.valor))
                .bind(10, QStringLiteral("ABATE %1 - %2 - %3 CAB.").arg(dayText(day), p.especieDesc).arg(p.quantidade));
            lanc.run();
        }
    }
    tx.commit();
}

void relatorioBoletimAbate(db::Session& session, double idBoletim, double data, double empresa, double grupoEspecie,
                           double agrupadoIn, const QString& tipoIn)
{
    db::Connection& c = session.connection();
    const QString tipo = normTipo(tipoIn);
    const int agrupado = normAgrupado(agrupadoIn);
    const QString uf = empresaUF(c, empresa);
    const QString grupoDesc = grupoDescricao(c, grupoEspecie);
    {
        Statement s(c, QStringLiteral(R"(SELECT 1 FROM ZUVRA_PEC.BOLETIM_ABATE WHERE "ID_BOLETIM_ABATE" = :1)"));
        s.bind(1, idBoletim);
        if (!s.next())
            appError(20004, QStringLiteral("Boletim de abate %1 não encontrado.").arg(idBoletim));
    }
    RoutineTransaction tx(c);
    // Two workstations staging one bulletin at once would each clear the
    // lines the other has not committed yet and both insert theirs.
    c.lockForTransaction(QStringLiteral("ZUVRA_PEC.REL_BOLETIM_ABATE %1").arg(idBoletim));
    {
        Statement del(c, QStringLiteral(R"(DELETE FROM ZUVRA_PEC.REL_BOLETIM_ABATE WHERE "ID_BOLETIM_ABATE" = :1)"));
        del.bind(1, idBoletim);
        del.run();
    }
    struct Line {
        double quantidade = 0, valorTotal = 0, peso = 0, credito = 0;
    };
    std::map<QString, Line> de, fe;
    // A line adds its entries as the printed bulletin prints each of them (to
    // the cent), so line, form and totals carry the same figures.
    for (const auto& r : slaughterRows(c, empresa, data, tipo, agrupado, grupoEspecie, uf, false)) {
        auto& l = de[r.especieDesc];
        l.quantidade += r.quantidade;
        l.valorTotal += round2(r.valorTotal);
        l.peso += round2(r.peso);
        l.credito += round2(r.valorTotal * r.aliquota / 100.0);
    }
    for (const auto& r : slaughterRows(c, empresa, data, tipo, agrupado, grupoEspecie, uf, true)) {
        // Valued as the printed bulletin values an other-state entry.
        const ProducerInvoices nfp = producerInvoices(c, r.ordem, r.entidade, r.propriedade, tipo);
        const ProducerIcms icms =
            producerIcms(c, r.propriedade, r.seq, r.ordem, nfp.uf, tipo, r.entidade, r.especie);
        const double aux = icms.found ? icms.icmsTotal : 0.0;
        const double liquido = r.valorTotal + aux;
        const double teto = r.aliquota * liquido / 100.0;
        double credito = !icms.found ? r.valorTotal * r.aliquota / 100.0
                         : r.regime != 0 ? icms.icmsTotal
                                         : icms.comDesconto;
        if (teto < credito)
            credito = teto;
        auto& l = fe[r.especieDesc];
        l.quantidade += r.quantidade;
        l.valorTotal += round2(liquido);
        l.peso += round2(r.peso);
        l.credito += round2(credito);
    }
    Statement ins(c, QStringLiteral(R"(INSERT INTO ZUVRA_PEC.REL_BOLETIM_ABATE
        ("ID_REL_BOLETIM_ABATE","ID_BOLETIM_ABATE","LOCALIDADE_UF","DESCRICAO_ESPECIE_GRUPO","DESCRICAO_ESPECIE_GADO",
         "QUANTIDADE","VALOR_UNITARIO","VALOR_TOTAL","PESO","VALOR_CREDITO") VALUES (:1,:2,:3,:4,:5,:6,:7,:8,:9,:10))"));
    auto write = [&](const char* localidade, const std::map<QString, Line>& lines) {
        for (const auto& [especie, l] : lines) {
            ins.bind(1, nextVal(c, QStringLiteral("ZUVRA_PEC.SQ_REL_BOLETIM_ABATE")))
                .bind(2, idBoletim).bind(3, QString::fromLatin1(localidade)).bind(4, grupoDesc).bind(5, especie)
                .bind(6, l.quantidade).bind(7, l.quantidade > 0 ? round2(l.valorTotal / l.quantidade) : 0.0)
                .bind(8, round2(l.valorTotal)).bind(9, round2(l.peso)).bind(10, round2(l.credito));
            ins.run();
        }
    };
    write("DE", de);
    write("FE", fe);
    tx.commit();
}

void relatorioDemonstIcms(db::Session& session, double idBoletim, double data, double empresa, double grupoEspecie,
                          const QString& ufIn, double agrupadoIn, const QString& tipoIn)
{
    db::Connection& c = session.connection();
    const QString tipo = normTipo(tipoIn);
    const int agrupado = normAgrupado(agrupadoIn);
    const QString uf = ufIn.trimmed().isEmpty() ? empresaUF(c, empresa) : ufIn.trimmed().toUpper();
    const double day = std::floor(data);
    {
        Statement s(c, QStringLiteral(R"(SELECT 1 FROM ZUVRA_PEC.BOLETIM_ABATE WHERE "ID_BOLETIM_ABATE" = :1)"));
        s.bind(1, idBoletim);
        if (!s.next())
            appError(20004, QStringLiteral("Boletim de abate %1 não encontrado.").arg(idBoletim));
    }
    // Settlement rows (other states) and complement invoices, merged.
    const QString q = QStringLiteral(R"(SELECT DISTINCT * FROM (
        SELECT NE."SEQUENCIAL_NOTA_ENTRADA" SEQ, NE."NOTA_ENTRADA" NUMERO_NFE, NE."SERIE" SERIE,
               NE."ALIQUOTA_ICMS" ALIQ_NE, NE."ID_PROPRIEDADE_RURAL" PPD, NE."COMPLEMENTO" COMPLEMENTO,
               OC."ID_ORDEM_COMPRA_GADO" ORDEM, AC."ICMS_ORIGEM" ICMS_ORIGEM, AC."DATA_ICMS" DATA_ICMS,
               AC."CIDADE_ICMS" CIDADE_ICMS, AC."ESPECIE_ICMS" ESPECIE_ICMS, AC."DOCUMENTO_ICMS" DOCUMENTO_ICMS,
               AC."SERIE_ICMS" SERIE_ICMS, ENT."ID_ENTIDADE" ENTIDADE, ENT."REGIME_ESPECIAL" REGIME,
               NULL UF, 0 BASE_CALCULO, 0 ALIQUOTA, 0 IMPOSTO_CREDITADO)")
                      + QString::fromLatin1(kSlaughterFrom)
                      + QStringLiteral(R"(
          JOIN ZUVRA_MAT.FORNECEDOR FORN ON FORN."CODIGO_FORNECEDOR" = NE."CODIGO_FORNECEDOR"
          JOIN ZUVRA_VEN.ENTIDADE ENT ON ENT."ID_ENTIDADE" = FORN."ID_ENTIDADE")")
                      + QString::fromLatin1(kSlaughterWhere)
                      + QStringLiteral(R"( AND CID."UF" <> :6
        UNION ALL
        SELECT NE."SEQUENCIAL_NOTA_ENTRADA", NE."NOTA_ENTRADA", NE."SERIE", NE."ALIQUOTA_ICMS",
               NE."ID_PROPRIEDADE_RURAL", NE."COMPLEMENTO", 0, 0, NULL, CID."DESCRICAO", NULL, NULL, NULL,
               ENT."ID_ENTIDADE", ENT."REGIME_ESPECIAL", CID."UF", T."BASE_CALCULO", T."ALIQUOTA",
               T."IMPOSTO_CREDITADO"
          FROM ZUVRA_MAT.NOTA_ENTRADA NE
          JOIN ZUVRA_MAT.FORNECEDOR FORN ON FORN."CODIGO_FORNECEDOR" = NE."CODIGO_FORNECEDOR"
          JOIN ZUVRA_VEN.ENTIDADE ENT ON ENT."ID_ENTIDADE" = FORN."ID_ENTIDADE"
          JOIN ZUVRA_PEC.PROPRIEDADE_RURAL PPD ON PPD."ID_PROPRIEDADE_RURAL" = NE."ID_PROPRIEDADE_RURAL"
          JOIN ZUVRA_FIN.CEP CEP ON CEP."CEP" = PPD."CEP"
          JOIN ZUVRA_FIN.CIDADE CID ON CID."ID_CIDADE" = CEP."CODIGO_CIDADE"
          JOIN ZUVRA_MAT.TRIBUTACAO_ENTRADA T ON T."SEQUENCIAL_NOTA_ENTRADA" = NE."SEQUENCIAL_NOTA_ENTRADA"
         WHERE CID."UF" <> :6 AND NE."DATA_EMISSAO" >= :2 AND NE."DATA_EMISSAO" < :2 + 1
           AND NE."COMPLEMENTO" = 1 AND T."CODIGO_TIPO_IMPOSTO" = 1 AND NE."TIPO" IS NULL
           AND NE."CODIGO_EMPRESA" = :5
        ) ORDER BY NUMERO_NFE, SEQ)");

    struct Row {
        qint64 seq, ppd, ordem, entidade;
        double numeroNfe, aliqNe, complemento, icmsOrigem, regime, base, aliquota, creditado;
        QString serie, cidadeIcms, especieIcms, documentoIcms, serieIcms, uf;
        QVariant dataIcms;
    };
    std::vector<Row> rows;
    {
        Statement s(c, q);
        s.bind(1, tipo).bindDay(2, day).bind(3, agrupado).bind(4, grupoEspecie).bind(5, empresa).bind(6, uf);
        while (s.next()) {
            Row r;
            r.seq = s.integer(0);
            r.numeroNfe = s.real(1);
            r.serie = s.text(2);
            r.aliqNe = s.real(3);
            r.ppd = s.integer(4);
            r.complemento = s.real(5);
            r.ordem = s.integer(6);
            r.icmsOrigem = s.real(7);
            r.dataIcms = s.value(8);
            r.cidadeIcms = s.text(9);
            r.especieIcms = s.text(10);
            r.documentoIcms = s.text(11);
            r.serieIcms = s.text(12);
            r.entidade = s.integer(13);
            r.regime = s.real(14);
            r.uf = s.text(15);
            r.base = s.real(16);
            r.aliquota = s.real(17);
            r.creditado = s.real(18);
            rows.push_back(std::move(r));
        }
    }

    const bool bubalinos = grupoDescricao(c, grupoEspecie) == QLatin1String("BUBALINOS");
    const int contador = boletinsDoDia(c, empresa, day);

    RoutineTransaction tx(c);
    c.lockForTransaction(QStringLiteral("ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS %1").arg(idBoletim));
    {
        Statement del(c, QStringLiteral(R"(DELETE FROM ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS WHERE "ID_BOLETIM_ABATE" = :1)"));
        del.bind(1, idBoletim);
        del.run();
    }
    Statement valorNfps(c, QStringLiteral(R"(SELECT SUM(M."VALOR_BRUTO") FROM ZUVRA_PEC.ACERTO M
        JOIN ZUVRA_PEC.ACERTO_NOTA_FISCAL ANF ON ANF."ID_ACERTO" = M."ID_ACERTO"
        WHERE ANF."SEQUENCIAL_NOTA_ENTRADA" = :1)"));
    Statement ins(c, QStringLiteral(R"(INSERT INTO ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS
        ("ID_REL_DEMONSTRATIVO_ICMS","ID_BOLETIM_ABATE","DATA_ICMS","ESPECIE_ICMS","SERIE_ICMS","DOCUMENTO_ICMS",
         "CIDADE_ICMS","UF","BASE_CALCULO","ALIQUOTA_ICMS","ICMS_PAGO","NUMERO_NFE","SERIE","VALOR_OPERACAO",
         "ICMS_INCIDENTE","CONTA_GRAFICA") VALUES (:1,:2,:3,:4,:5,:6,:7,:8,:9,:10,:11,:12,:13,:14,:15,:16))"));
    for (const auto& r : rows) {
        ins.bind(1, nextVal(c, QStringLiteral("ZUVRA_PEC.SQ_REL_DEMONSTRATIVO_ICMS"))).bind(2, idBoletim);
        if (r.complemento == 1) {
            // Complement invoice: base, rate and credit of its entry taxation.
            ins.bindNull(3, db::ParamType::Date).bindNull(4, db::ParamType::String).bindNull(5, db::ParamType::String)
                .bindNull(6, db::ParamType::String).bind(7, r.cidadeIcms).bind(8, r.uf)
                .bind(9, r.base).bind(10, r.aliquota).bind(11, r.creditado).bind(12, r.numeroNfe).bind(13, r.serie)
                .bindNull(14).bind(15, r.creditado).bind(16, r.creditado);
            ins.run();
            continue;
        }
        const ProducerInvoices nfp = producerInvoices(c, r.ordem, r.entidade, r.ppd, tipo);
        // Buffalo read their ICMS per species group; with more than one
        // bulletin of the company on the day the base is the price list's
        // and the ICMS paid the settlement's ICMS of origin.
        ProducerIcms icms;
        ProducerIcmsUF icmsUF;
        if (bubalinos) {
            icmsUF = producerIcmsUF(c, r.ppd, r.seq, r.ordem, nfp.uf, tipo, agrupado, grupoEspecie);
            icms = {icmsUF.found, icmsUF.icmsTotal, icmsUF.comDesconto, icmsUF.valorIcms};
        } else {
            icms = producerIcms(c, r.ppd, r.seq, r.ordem, nfp.uf, tipo, 0, 0);
            if (contador > 1)
                icmsUF = producerIcmsUF(c, r.ppd, r.seq, r.ordem, nfp.uf, tipo, agrupado, grupoEspecie);
        }
        const double pago = r.regime != 0 ? icms.icmsTotal
                            : bubalinos   ? icmsUF.comDesconto
                            : contador > 1 ? r.icmsOrigem
                                           : icms.comDesconto;
        const double credito = icms.valorIcms < pago ? icms.valorIcms : pago;
        const double base = contador > 1 ? icmsUF.valorBase : nfp.totalBase;
        valorNfps.bind(1, r.seq);
        double operacao = 0;
        if (valorNfps.next())
            operacao = valorNfps.real(0);
        valorNfps.reset();
        if (r.dataIcms.isValid())
            ins.bindDay(3, r.dataIcms.toDouble());
        else if (nfp.found)
            ins.bindDay(3, nfp.dataEmissao);
        else
            ins.bindNull(3, db::ParamType::Date);
        ins.bind(4, r.especieIcms.isEmpty() ? QStringLiteral("NFP") : r.especieIcms)
            .bind(5, (r.serieIcms.isEmpty() ? nfp.serie : r.serieIcms).left(3))
            .bind(6, r.documentoIcms.isEmpty() ? nfp.lista : r.documentoIcms)
            .bind(7, r.cidadeIcms.isEmpty() ? nfp.cidade : r.cidadeIcms)
            .bind(8, nfp.uf)
            .bind(9, round2(base))
            .bind(10, nfp.aliquota)
            .bind(11, round2(pago))
            .bind(12, r.numeroNfe)
            .bind(13, r.serie)
            .bind(14, round2(operacao))
            .bind(15, round2(r.aliqNe * operacao / 100.0))
            .bind(16, round2(credito));
        ins.run();
    }
    tx.commit();
}

// SALDO_PROXIMO_BOLETIM(empresa, ano, numero, tipo_abate [, grupo_especie]):
// the carried balance of the bulletin so identified, null when there is none.
// Number 0 of a year (what "number - 1" gives for a year's first bulletin)
// is the chain's last bulletin of the previous year, its predecessor.
// Numbers run per species group, so the group completes the key; it is an
// extra, optional last argument so that the four-argument calls keep working
// where they still identify one bulletin (a company with a single group). A
// four-argument call that matches bulletins of several groups cannot say
// which one is meant and fails (ORA-20005) rather than answer with the
// balance of an arbitrary group. Numbers and years may come as texts
// ('001', '2024', as cut from "NNN/YYYY"); a null or non-numeric key gives null.
db::Value saldoProximoBoletim(db::Connection& c, const db::Value& empresa, const db::Value& ano, const db::Value& numero,
                              const db::Value& tipoAbate, const db::Value& grupoEspecie)
{
    auto num = [](const db::Value& v, bool* ok) {
        if (!v.isValid() || v.isNull()) {
            *ok = false;
            return 0.0;
        }
        return v.toString().trimmed().toDouble(ok);
    };
    bool ok1 = false, ok2 = false, ok3 = false, okGrupo = false;
    const double e = num(empresa, &ok1), a = num(ano, &ok2), n = num(numero, &ok3);
    if (!ok1 || !ok2 || !ok3)
        return {};
    const bool comGrupo = grupoEspecie.isValid() && !grupoEspecie.isNull();
    const double g = comGrupo ? num(grupoEspecie, &okGrupo) : 0.0;
    if (comGrupo && !okGrupo)
        return {};
    QString tipo = tipoAbate.isValid() && !tipoAbate.isNull() ? tipoAbate.toString().trimmed().toUpper() : QString();
    if (tipo.isEmpty())
        tipo = QStringLiteral("P");
    // Number 0: per group, the highest number of the year before.
    Statement s(c, QStringLiteral(R"(SELECT B."SALDO_PROXIMO_BOLETIM", B."ID_GRUPO_ESPECIE" FROM ZUVRA_PEC.BOLETIM_ABATE B
        WHERE B."CODIGO_EMPRESA" = :1 AND NVL(B."TIPO_ABATE",'P') = :4 AND (:5 IS NULL OR B."ID_GRUPO_ESPECIE" = :5)
          AND ((:3 <> 0 AND B."ANO" = :2 AND B."NUMERO" = :3)
            OR (:3 = 0 AND B."ANO" = :2 - 1
                AND B."NUMERO" = (SELECT MAX(U."NUMERO") FROM ZUVRA_PEC.BOLETIM_ABATE U
                                   WHERE U."CODIGO_EMPRESA" = :1 AND U."ANO" = :2 - 1
                                     AND NVL(U."TIPO_ABATE",'P') = :4 AND U."ID_GRUPO_ESPECIE" = B."ID_GRUPO_ESPECIE"))))"));
    s.bind(1, e).bind(2, a).bind(3, n).bind(4, tipo);
    if (comGrupo)
        s.bind(5, g);
    else
        s.bindNull(5);
    if (!s.next())
        return {};
    const bool nulo = s.isNull(0);
    const double saldo = s.real(0);
    if (s.next())
        appError(20005, QStringLiteral("O boletim de abate %1/%2 da empresa %3 (abate %4) existe em mais de um grupo de "
                                       "espécie; informe o grupo de espécie a SALDO_PROXIMO_BOLETIM.")
                            .arg(qint64(n), 3, 10, QLatin1Char('0'))
                            .arg(qint64(a))
                            .arg(e)
                            .arg(tipo));
    if (nulo)
        return {};
    return saldo;
}

// EXCLUIR_LANCAMENTOS(id_boletim_abate): the accounting postings the
// generation made for a bulletin, removed with the bulletin. The list screen
// calls it in the transaction that deletes the bulletin, so the postings go
// with it or stay with it, and a new generation of the day posts once.
void excluirLancamentos(db::Session& session, double idBoletim)
{
    db::Connection& c = session.connection();
    RoutineTransaction tx(c);
    Statement s(c, QStringLiteral(R"(DELETE FROM ZUVRA_FIS.LANCAMENTO_CONTABIL WHERE "ID_BOLETIM_ABATE" = :1)"));
    s.bind(1, idBoletim);
    s.run();
    tx.commit();
}

// The two stagings run on the server as its own functions of the same names
// (ServerStaging.h): one call each; the file runs them here.
void registerBoletim()
{
    auto& c = db::Catalog::instance();
    auto d = [](const db::Value& v) { return v.isValid() && !v.isNull() ? v.toDouble() : std::nan(""); };
    auto t = [](const db::Value& v) { return v.isValid() ? v.toString() : QString(); };
    // Generation and the removal of postings run in the server there
    // (ServerGeneration). A refused posting's reasons come back in the
    // refusal and wait with the session, as the routine here leaves them;
    // the early refusals (20001) leave the session's reasons as they were.
    c.addProcedure({QStringLiteral("ZUVRA_PEC.PKG_BOLETIM_ABATE.GERAR_BOLETIM_ABATE"), 4, 4,
                    [d, t](db::Session& s, const db::RoutineArgs& a) {
                        if (!a[0].isValid() || !a[1].isValid())
                            appError(20001, QStringLiteral("Informe a data e a empresa do boletim."));
                        gerarBoletimAbate(s, d(a[0]), d(a[1]), d(a[2]), t(a[3]));
                    },
                    true, [](db::Session& s, const db::DbError* e) {
                        if (e && e->code() == 20001)
                            return;
                        std::optional<std::vector<state::Inconsistencia>> reasons;
                        if (e && e->code() == 20100)
                            reasons = serverReasons(e->detail());
                        state::setPendentes(s, reasons ? std::move(*reasons) : std::vector<state::Inconsistencia>{});
                    }});
    c.addProcedure({QStringLiteral("ZUVRA_PEC.PKG_BOLETIM_ABATE.RELATORIO_BOLETIM_ABATE"), 6, 6,
                    [d, t](db::Session& s, const db::RoutineArgs& a) {
                        relatorioBoletimAbate(s, d(a[0]), d(a[1]), d(a[2]), d(a[3]), d(a[4]), t(a[5]));
                    },
                    true});
    c.addProcedure({QStringLiteral("ZUVRA_PEC.PKG_BOLETIM_ABATE.RELATORIO_DEMONST_ICMS"), 7, 7,
                    [d, t](db::Session& s, const db::RoutineArgs& a) {
                        relatorioDemonstIcms(s, d(a[0]), d(a[1]), d(a[2]), d(a[3]), t(a[4]), d(a[5]),
                                             t(a[6]));
                    },
                    true});
    c.addProcedure({QStringLiteral("ZUVRA_PEC.PKG_BOLETIM_ABATE.EXCLUIR_LANCAMENTOS"), 1, 1,
                    [d](db::Session& s, const db::RoutineArgs& a) {
                        if (!a[0].isValid() || a[0].isNull())
                            appError(20001, QStringLiteral("Informe o boletim de abate."));
                        excluirLancamentos(s, d(a[0]));
                    },
                    true});
    c.addFunction({QStringLiteral("ZUVRA_PEC.PKG_BOLETIM_ABATE.SALDO_PROXIMO_BOLETIM"), 4, 5, db::FieldKind::Float,
                   [](db::Session& s, const db::RoutineArgs& a) {
                       return saldoProximoBoletim(s.connection(), a[0], a[1], a[2], a[3],
                                                  a.size() > 4 ? a[4] : db::Value());
                   }});
}

}  // namespace hostdb
