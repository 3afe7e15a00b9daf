/*
 * Builds the text of the printouts' statements as lists of lines; nothing here touches a database,
 * and values come in later through the named binds. Three of the statements wrap the same inner
 * query, icmsInterno(), in different outer selects: the inner one groups producer invoice items,
 * and the outer one adds the groups up with window functions, so a total repeats on each row. The
 * credit statement is a union of two halves whose column lists must stay in step. A bind renamed
 * or added here must also be set by the code that opens the statement.
 */
#include "bulletin/print/FormularioSQL.h"

namespace boletim::print::sql {

// SUM OVER () puts the total of the whole result on each row: invoices of 100.00 and 250.00 both
// carry 350.00, so any row gives the base. The ascending order makes the last row the highest
// number, which the lookup relies on. City and state are reached through the property's CEP with
// inner joins, so an invoice whose property has no matching CEP or city is not listed.
QStringList concatenaNFP() {
    return {
        QStringLiteral(" SELECT /*PRG# 3287*/ NFP.NUMERO_NOTA_FISCAL_PRODUTOR ,"),
        QStringLiteral("        NFP.DATA_EMISSAO,"),
        QStringLiteral("        NFP.SERIE,"),
        QStringLiteral("        NFP.ALIQUOTA_ICMS,"),
        QStringLiteral("        CID.DESCRICAO CIDADE,"),
        QStringLiteral("        CID.UF,"),
        QStringLiteral("        SUM(NFP.VALOR_TOTAL) OVER() SOMA_BASE_CALCULO"),
        QStringLiteral("   FROM ZUVRA_PEC.NOTA_FISCAL_PRODUTOR NFP,"),
        QStringLiteral("        ZUVRA_FIN.CIDADE CID,"),
        QStringLiteral("        ZUVRA_PEC.ORDEM_COMPRA_GADO OCG,"),
        QStringLiteral("        ZUVRA_FIN.CEP,"),
        QStringLiteral("        ZUVRA_PEC.PROPRIEDADE_RURAL PPR"),
        QStringLiteral("  WHERE NFP.ID_ORDEM_COMPRA_GADO = OCG.ID_ORDEM_COMPRA_GADO"),
        QStringLiteral("    AND NFP.ID_PROPRIEDADE_RURAL = PPR.ID_PROPRIEDADE_RURAL"),
        QStringLiteral("    AND PPR.CEP = CEP.CEP"),
        QStringLiteral("    AND CEP.CODIGO_CIDADE = CID.ID_CIDADE"),
        QStringLiteral("    AND OCG.ID_ORDEM_COMPRA_GADO = :OC"),
        QStringLiteral("    AND NFP.ID_ENTIDADE = :ENTIDADE"),
        QStringLiteral("    AND OCG.TIPO_ABATE = :TIPO_ABATE"),
        QStringLiteral("    AND PPR.ID_PROPRIEDADE_RURAL = :ID_PROPRIEDADE"),
        QStringLiteral("  ORDER BY NFP.NUMERO_NOTA_FISCAL_PRODUTOR"),
    };
}

// Inner query of the producer invoices' ICMS: per producer invoice, the ICMS
// of its items of a species at the invoice's rate, with the price list's
// discount, the entry invoice's rate and the settlement's gross value.
// extraSelect/extraFrom/extraWhere/extraGroup widen it for Q_EspeciesUF,
// which pairs each producer invoice item with the order item of its own
// species (an order of two species would otherwise count every item twice).
static QStringList icmsInterno(const QStringList& filtros, const QStringList& extraSelect = {},
                               const QStringList& extraFrom = {}, const QStringList& extraWhere = {},
                               const QStringList& extraGroup = {}) {
    // Items are added before the rate is applied: items of 1000.00 and 500.00 at 12 give 1500.00 *
    // 12 / 100 = 180.00. The producer invoice's rate is used up in that product; the column that
    // leaves this query as ALIQUOTA_ICMS is the entry invoice's, and that is the one the outer
    // selects read.
    QStringList s{
        QStringLiteral("  SELECT INFP.ID_ESPECIE_GADO,"),
        QStringLiteral("         NFP.NUMERO_NOTA_FISCAL_PRODUTOR,"),
        QStringLiteral("         PCG.DESCONTO_ICMS,"),
        QStringLiteral("         (SUM(INFP.VALOR) * NFP.ALIQUOTA_ICMS) / 100 ICMS_ESPECIE,"),
        QStringLiteral("         NE.ALIQUOTA_ICMS,"),
    };
    // ACE.VALOR_BRUTO closes the select list, so it takes a comma only when columns follow it. The
    // last line of extraSelect must therefore end without one; the same goes for extraFrom and
    // extraGroup below.
    s += extraSelect.isEmpty() ? QStringList{QStringLiteral("         ACE.VALOR_BRUTO")}
                               : QStringList{QStringLiteral("         ACE.VALOR_BRUTO,")} + extraSelect;
    s += QStringList{
        QStringLiteral("    FROM ZUVRA_PEC.NOTA_FISCAL_PRODUTOR NFP,"),
        QStringLiteral("         ZUVRA_PEC.ITEM_NOTA_FISCAL_PRODUTOR INFP,"),
        QStringLiteral("         ZUVRA_PEC.ORDEM_COMPRA_GADO OCG,"),
        QStringLiteral("         ZUVRA_MAT.NOTA_ENTRADA NE,"),
        QStringLiteral("         ZUVRA_PEC.ACERTO_NOTA_FISCAL ANF,"),
        QStringLiteral("         ZUVRA_PEC.ACERTO ACE,"),
        QStringLiteral("         ZUVRA_PEC.PROPRIEDADE_RURAL PPD,"),
    };
    s += extraFrom.isEmpty() ? QStringList{QStringLiteral("         ZUVRA_PEC.PAUTA_COMPRA_GADO PCG")}
                             : QStringList{QStringLiteral("         ZUVRA_PEC.PAUTA_COMPRA_GADO PCG,")} + extraFrom;
    // The settlement must belong to the same order as the producer invoice, and the entry invoice
    // must name the same rural property. Producer invoices that another property issued for the
    // order are thus left out of the ICMS.
    s += QStringList{
        QStringLiteral("   WHERE INFP.ID_NOTA_FISCAL_PRODUTOR = NFP.ID_NOTA_FISCAL_PRODUTOR"),
        QStringLiteral("     AND INFP.ID_ESPECIE_GADO = PCG.ID_ESPECIE_GADO"),
        QStringLiteral("     AND NFP.ID_ORDEM_COMPRA_GADO = OCG.ID_ORDEM_COMPRA_GADO"),
        QStringLiteral("     AND ACE.ID_ACERTO = ANF.ID_ACERTO"),
        QStringLiteral("     AND ANF.SEQUENCIAL_NOTA_ENTRADA = NE.SEQUENCIAL_NOTA_ENTRADA"),
        QStringLiteral("     AND ACE.ID_ORDEM_COMPRA_GADO = OCG.ID_ORDEM_COMPRA_GADO"),
        QStringLiteral("     AND NE.ID_PROPRIEDADE_RURAL = PPD.ID_PROPRIEDADE_RURAL"),
        QStringLiteral("     AND NFP.ID_PROPRIEDADE_RURAL = PPD.ID_PROPRIEDADE_RURAL"),
    };
    // Both lists continue the WHERE clause above, so each of their lines has to begin with AND.
    // They must also come before the GROUP BY lines.
    s += extraWhere;
    s += filtros;
    // The columns selected outside SUM have to be repeated here, or the database rejects the
    // statement. The invoice number keeps producer invoices in separate groups, even when they
    // share species, rate and discount.
    s += QStringList{
        QStringLiteral("   GROUP BY INFP.ID_ESPECIE_GADO,"),
        QStringLiteral("            NFP.ALIQUOTA_ICMS,"),
        QStringLiteral("            PCG.DESCONTO_ICMS,"),
        QStringLiteral("            NFP.NUMERO_NOTA_FISCAL_PRODUTOR,"),
        QStringLiteral("            NE.ALIQUOTA_ICMS,"),
    };
    // Each column passed in extraSelect without an aggregate needs its counterpart in extraGroup.
    s += extraGroup.isEmpty() ? QStringList{QStringLiteral("            ACE.VALOR_BRUTO")}
                              : QStringList{QStringLiteral("            ACE.VALOR_BRUTO,")} + extraGroup;
    return s;
}

// Conditions shared by the three ICMS statements, with five binds that each of them therefore
// needs. The price list is joined by species alone in icmsInterno(), so PCG.UF = :UF is what picks
// one state's discount; without it an item would appear once for each state that lists its
// species.
static QStringList filtrosEspecies() {
    return {
        QStringLiteral("     AND NE.ID_PROPRIEDADE_RURAL = :PPDRURAL"),
        QStringLiteral("     AND NE.SEQUENCIAL_NOTA_ENTRADA = :NOTA_ENTRADA"),
        QStringLiteral("     AND OCG.ID_ORDEM_COMPRA_GADO = :ORDEM_COMPRA"),
        QStringLiteral("     AND PCG.UF = :UF"),
        QStringLiteral("     AND OCG.TIPO_ABATE = :TIPO_ABATE"),
    };
}

// Both totals are window sums, so reading the first row is enough. The discount is rounded on each
// row before adding: two rows of 100.05 with a discount of 15 give 85.04 each and 170.08 together,
// while rounding the sum would give 170.09. Moving the ROUND changes the printed cents.
QStringList icmsProdutor() {
    QStringList s{
        QStringLiteral("select /*PRG# 3287*/ ID_ESPECIE_GADO,"),
        QStringLiteral("       SUM(ICMS_ESPECIE) OVER() ICMS_TOTAL,"),
        QStringLiteral("       SUM(ROUND(ICMS_ESPECIE - (ICMS_ESPECIE * DESCONTO_ICMS / 100),2)) OVER () VALOR_ICMS_COM_DESCONTO"),
        QStringLiteral("  FROM ("),
    };
    QStringList filtros = filtrosEspecies();
    // These narrow the totals to one farmer and one species, which especies() does not do.
    // :Especie is compared with a species key here, unlike the group key that especiesUF() expects
    // under the same name. A row whose TIPO_NOTA is null is dropped along with the 'C' rows,
    // because the comparison is not true for null.
    filtros += QStringList{
        QStringLiteral("     AND NFP.ID_ENTIDADE = :ENTIDADE"),
        QStringLiteral("     AND INFP.ID_ESPECIE_GADO = :Especie"),
        QStringLiteral("     AND ANF.TIPO_NOTA <> 'C'"),
    };
    s += icmsInterno(filtros);
    s += QStringLiteral("       )");
    return s;
}

// The first two columns are totals over the whole result, but VALOR_ICMS is worked out on each row
// from the entry invoice's rate and the settlement's gross value: 12 on 1500.00 gives 180.00. It
// must not be added over the rows, since the same settlement repeats for each producer invoice and
// species. The last line carries no comma, so that FROM can follow directly; especiesUF() appends
// one.
static QStringList colunasEspecies() {
    return {
        QStringLiteral("       SUM(ICMS_ESPECIE) OVER() ICMS_TOTAL,"),
        QStringLiteral("       SUM(ROUND(ICMS_ESPECIE - (ICMS_ESPECIE * DESCONTO_ICMS / 100),2)) OVER () VALOR_ICMS_COM_DESCONTO,"),
        QStringLiteral("       (ROUND((ALIQUOTA_ICMS * VALOR_BRUTO / 100), 2)) VALOR_ICMS"),
    };
}

// With no farmer or species condition, the totals run over each species found on the entry
// invoice, while ID_ESPECIE_GADO still tells the rows apart.
QStringList especies() {
    QStringList s{QStringLiteral("select /*PRG# 3287*/ ID_ESPECIE_GADO,")};
    s += colunasEspecies();
    s += QStringLiteral("  FROM (");
    s += icmsInterno(filtrosEspecies());
    s += QStringLiteral("       )");
    return s;
}

// Three levels: icmsInterno() groups the items, the middle select computes the window totals, and
// the outer one passes on just five columns. QUANTIDADE and VALOR_PAUTA stay in the middle level.
QStringList especiesUF() {
    QStringList s{
        QStringLiteral("SELECT /*PRG# 3287*/ TMP.ID_ESPECIE_GADO,"),
        QStringLiteral("       TMP.ICMS_TOTAL,"),
        QStringLiteral("       TMP.VALOR_ICMS_COM_DESCONTO,"),
        QStringLiteral("       TMP.VALOR_ICMS,"),
        QStringLiteral("       TMP.VALOR_BASE"),
        QStringLiteral("  FROM (SELECT ID_ESPECIE_GADO,"),
    };
    s += colunasEspecies();
    // Changes the VALOR_ICMS line just added, because more columns follow here. It has to run
    // straight after colunasEspecies() is appended, or the comma lands on another line. In the
    // lines below, 10 head at 1500.00 and 5 at 1200.00 give a VALOR_BASE of 15000.00 + 6000.00 =
    // 21000.00 on each row.
    s.last() += QLatin1Char(',');
    // The price-list base of the entry invoice: every species' head at its
    // own price on the order, added over the species of the group.
    s += QStringList{
        QStringLiteral("       SUM(QUANTIDADE) OVER (PARTITION BY ID_ESPECIE_GADO) QUANTIDADE,"),
        QStringLiteral("       VALOR_PAUTA,"),
        QStringLiteral("       SUM(QUANTIDADE * VALOR_PAUTA) OVER () VALOR_BASE"),
        QStringLiteral("  FROM ("),
    };
    QStringList filtros = filtrosEspecies();
    // With the flag at 0 the species group is ignored; with 1 only items of the group in :ESPECIE
    // remain; any other value or null returns no rows. The condition sits in the inner query, so
    // the window totals above it already cover the chosen group alone.
    filtros += QStringLiteral(
        "     AND ((:P_GERAR_AGRUPADO_GRUPO_ESPECIE = 0) OR ((:P_GERAR_AGRUPADO_GRUPO_ESPECIE = 1) AND (GE.ID_GRUPO_ESPECIE = :ESPECIE)))");
    // The group filter above refers to GE, which exists only because it is added to the FROM list
    // here; EG links it to the item's species. Quantity and order price are selected without an
    // aggregate, so they are repeated in the extra grouping columns.
    s += icmsInterno(filtros,
                     {QStringLiteral("         INFP.QUANTIDADE,"), QStringLiteral("         IO.VALOR_PAUTA")},
                     {QStringLiteral("         ZUVRA_PEC.ITEM_ORDEM_COMPRA_GADO IO,"),
                      QStringLiteral("         ZUVRA_PEC.ESPECIE_GADO EG,"),
                      QStringLiteral("         ZUVRA_PEC.GRUPO_ESPECIE GE")},
                     {QStringLiteral("     AND IO.ID_ORDEM_COMPRA_GADO = OCG.ID_ORDEM_COMPRA_GADO"),
                      QStringLiteral("     AND IO.ID_ESPECIE_GADO = INFP.ID_ESPECIE_GADO"),
                      QStringLiteral("     AND IO.ID_ESPECIE_GADO = EG.ID_ESPECIE_GADO"),
                      QStringLiteral("     AND EG.ID_GRUPO_ESPECIE = GE.ID_GRUPO_ESPECIE")},
                     {QStringLiteral("            INFP.QUANTIDADE,"), QStringLiteral("            INFP.VALOR,"),
                      QStringLiteral("            IO.VALOR_PAUTA")});
    s += QStringLiteral("       )) TMP");
    return s;
}

// BETWEEN includes both end dates. COUNT without GROUP BY returns one row even when nothing
// matches, so the caller reads 0 rather than an empty result. Kind of slaughter and species group
// play no part in the count.
QStringList contaBoletins() {
    return {
        QStringLiteral(" SELECT /*PRG# 3287*/ COUNT(1) contador"),
        QStringLiteral("   FROM ZUVRA_PEC.BOLETIM_ABATE B,"),
        QStringLiteral("        ZUVRA_PEC.GRUPO_ESPECIE GE"),
        QStringLiteral("  WHERE B.ID_GRUPO_ESPECIE = GE.ID_GRUPO_ESPECIE"),
        QStringLiteral("    AND B.DATA BETWEEN :DATA_INICIAL AND :DATA_FINAL"),
        QStringLiteral("    AND B.CODIGO_EMPRESA = :EMPRESA"),
    };
}

// Adds the gross value of each settlement linked to the entry invoice: links to settlements of
// 800.00 and 700.00 give 1500.00. There is one row in any case, but TOTAL is null when the invoice
// has no settlement, so the reader must handle null.
QStringList valorNFPs() {
    return {
        QStringLiteral("SELECT /*PRG# 3287*/ SUM(M.VALOR_BRUTO) TOTAL"),
        QStringLiteral("  FROM ZUVRA_PEC.ACERTO M,"),
        QStringLiteral("       ZUVRA_PEC.ACERTO_NOTA_FISCAL ANF"),
        QStringLiteral(" WHERE M.ID_ACERTO = ANF.ID_ACERTO"),
        QStringLiteral("   AND ANF.SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
    };
}

// Parts of the statement query: settlement rows and complement rows.
static QStringList demonstrativoAcertos() {
    // The last four columns are fillers for values that only complement rows have; they keep this
    // list the same length and order as that of demonstrativoComplementos(). The joins to lots,
    // lot prices and invoice items can repeat an entry invoice, and the DISTINCT around the union
    // removes the identical copies. TRUNC drops the time of the issue date, so :DATA must be a
    // plain day.
    return {
        QStringLiteral("SELECT NE.SEQUENCIAL_NOTA_ENTRADA,"),
        QStringLiteral("       NE.NOTA_ENTRADA NUMERO_NFE,"),
        QStringLiteral("       NE.SERIE,"),
        QStringLiteral("       NE.ALIQUOTA_ICMS,"),
        QStringLiteral("       NE.ID_PROPRIEDADE_RURAL,"),
        QStringLiteral("       NE.COMPLEMENTO,"),
        QStringLiteral("       OC.ID_ORDEM_COMPRA_GADO,"),
        QStringLiteral("       AC.ICMS_ORIGEM,"),
        QStringLiteral("       AC.DATA_ICMS,"),
        QStringLiteral("       AC.CIDADE_ICMS,"),
        QStringLiteral("       AC.ESPECIE_ICMS,"),
        QStringLiteral("       AC.DOCUMENTO_ICMS,"),
        QStringLiteral("       AC.SERIE_ICMS,"),
        QStringLiteral("       E.ID_ENTIDADE,"),
        QStringLiteral("       E.REGIME_ESPECIAL,"),
        QStringLiteral("       '' UF,"),
        QStringLiteral("       0 BASE_CALCULO,"),
        QStringLiteral("       0 ALIQUOTA,"),
        QStringLiteral("       0 IMPOSTO_CREDITADO"),
        QStringLiteral("  FROM ZUVRA_MAT.NOTA_ENTRADA NE,"),
        QStringLiteral("       ZUVRA_PEC.ACERTO_NOTA_FISCAL ANF,"),
        QStringLiteral("       ZUVRA_FIN.CIDADE CID,"),
        QStringLiteral("       ZUVRA_PEC.ESPECIE_GADO ES,"),
        QStringLiteral("       ZUVRA_PEC.GRUPO_ESPECIE GR,"),
        QStringLiteral("       ZUVRA_PEC.ITEM_ESPECIE_NOTA IT,"),
        QStringLiteral("       ZUVRA_PEC.ORDEM_COMPRA_GADO OC,"),
        QStringLiteral("       ZUVRA_PEC.ACERTO AC,"),
        QStringLiteral("       ZUVRA_PEC.ACERTO_LOTE AL,"),
        QStringLiteral("       ZUVRA_PEC.LOTE_ABATE LTA,"),
        QStringLiteral("       ZUVRA_PEC.LOTE_ABATE_PRECO LAP,"),
        QStringLiteral("       ZUVRA_FIN.CEP,"),
        QStringLiteral("       ZUVRA_PEC.PROPRIEDADE_RURAL PPD,"),
        QStringLiteral("       ZUVRA_MAT.FORNECEDOR F,"),
        QStringLiteral("       ZUVRA_VEN.ENTIDADE E"),
        QStringLiteral(" WHERE NE.SEQUENCIAL_NOTA_ENTRADA = ANF.SEQUENCIAL_NOTA_ENTRADA"),
        QStringLiteral("   AND AC.ID_ACERTO = ANF.ID_ACERTO"),
        QStringLiteral("   AND AC.ID_ORDEM_COMPRA_GADO = OC.ID_ORDEM_COMPRA_GADO"),
        QStringLiteral("   AND LTA.ID_ORDEM_COMPRA_GADO = OC.ID_ORDEM_COMPRA_GADO"),
        QStringLiteral("   AND AC.ID_ACERTO = AL.ID_ACERTO"),
        QStringLiteral("   AND NE.SEQUENCIAL_NOTA_ENTRADA = IT.SEQUENCIAL_NOTA_ENTRADA"),
        QStringLiteral("   AND IT.ID_ESPECIE_GADO = ES.ID_ESPECIE_GADO"),
        QStringLiteral("   AND ES.ID_GRUPO_ESPECIE = GR.ID_GRUPO_ESPECIE"),
        QStringLiteral("   AND LTA.ID_LOTE_ABATE = LAP.ID_LOTE_ABATE"),
        QStringLiteral("   AND LAP.ID_ESPECIE_GADO_NOTA = IT.ID_ESPECIE_GADO"),
        QStringLiteral("   AND AL.ID_LOTE_ABATE = LTA.ID_LOTE_ABATE"),
        QStringLiteral("   AND NE.ID_PROPRIEDADE_RURAL = PPD.ID_PROPRIEDADE_RURAL"),
        QStringLiteral("   AND PPD.CEP = CEP.CEP"),
        QStringLiteral("   AND CEP.CODIGO_CIDADE = CID.ID_CIDADE"),
        QStringLiteral("   AND NE.CODIGO_FORNECEDOR = F.CODIGO_FORNECEDOR"),
        QStringLiteral("   AND F.ID_ENTIDADE = E.ID_ENTIDADE"),
        QStringLiteral("   AND OC.TIPO_ABATE = :TIPO_ABATE"),
        QStringLiteral("   AND ((:P_GERAR_AGRUPADO_GRUPO_ESPECIE = 0) OR ((:P_GERAR_AGRUPADO_GRUPO_ESPECIE = 1) AND (GR.ID_GRUPO_ESPECIE = :ESPECIE)))"),
        QStringLiteral("   AND NE.COMPLEMENTO = 0"),
        QStringLiteral("   AND AC.CANCELADO <> 1"),
        QStringLiteral("   AND CID.UF <> :UF"),
        QStringLiteral("   AND NE.TIPO IS NULL"),
        QStringLiteral("   AND TRUNC(NE.DATA_EMISSAO) = :DATA"),
        QStringLiteral("   AND OC.CODIGO_EMPRESA = :CODIGO_EMPRESA"),
    };
}

// Column for column this must match demonstrativoAcertos() in number, order and type; TO_DATE is
// there to give DATA_ICMS a date type. Complements have no order here, so the company is tested on
// the entry invoice itself, and neither the kind of slaughter nor the species group filters them.
// COMPLEMENTO = 1 against 0 in the other half keeps an invoice from appearing in both.
static QStringList demonstrativoComplementos() {
    return {
        QStringLiteral("SELECT NE.SEQUENCIAL_NOTA_ENTRADA,"),
        QStringLiteral("       NE.NOTA_ENTRADA NUMERO_NFE,"),
        QStringLiteral("       NE.SERIE,"),
        QStringLiteral("       NE.ALIQUOTA_ICMS,"),
        QStringLiteral("       NE.ID_PROPRIEDADE_RURAL,"),
        QStringLiteral("       NE.COMPLEMENTO,"),
        QStringLiteral("       0 ID_ORDEM_COMPRA_GADO,"),
        QStringLiteral("       0 ICMS_ORIGEM,"),
        QStringLiteral("       TO_DATE('', 'DD/MM/YYYY') DATA_ICMS,"),
        QStringLiteral("       CID.DESCRICAO CIDADE_ICMS,"),
        QStringLiteral("       '' ESPECIE_ICMS,"),
        QStringLiteral("       '' DOCUMENTO_ICMS,"),
        QStringLiteral("       '' SERIE_ICMS,"),
        QStringLiteral("       E.ID_ENTIDADE,"),
        QStringLiteral("       E.REGIME_ESPECIAL,"),
        QStringLiteral("       CID.UF,"),
        QStringLiteral("       T.BASE_CALCULO,"),
        QStringLiteral("       T.ALIQUOTA,"),
        QStringLiteral("       T.IMPOSTO_CREDITADO"),
        QStringLiteral("  FROM ZUVRA_MAT.NOTA_ENTRADA NE,"),
        QStringLiteral("       ZUVRA_FIN.CIDADE CID,"),
        QStringLiteral("       ZUVRA_FIN.CEP,"),
        QStringLiteral("       ZUVRA_PEC.PROPRIEDADE_RURAL PPD,"),
        QStringLiteral("       ZUVRA_VEN.ENTIDADE E,"),
        QStringLiteral("       ZUVRA_MAT.FORNECEDOR F,"),
        QStringLiteral("       ZUVRA_MAT.TRIBUTACAO_ENTRADA T"),
        QStringLiteral(" WHERE NE.CODIGO_FORNECEDOR = F.CODIGO_FORNECEDOR"),
        QStringLiteral("   AND F.ID_ENTIDADE = E.ID_ENTIDADE"),
        QStringLiteral("   AND NE.ID_PROPRIEDADE_RURAL = PPD.ID_PROPRIEDADE_RURAL"),
        QStringLiteral("   AND PPD.CEP = CEP.CEP"),
        QStringLiteral("   AND CEP.CODIGO_CIDADE = CID.ID_CIDADE"),
        QStringLiteral("   AND NE.SEQUENCIAL_NOTA_ENTRADA = T.SEQUENCIAL_NOTA_ENTRADA"),
        QStringLiteral("   AND CID.UF <> :UF"),
        QStringLiteral("   AND TRUNC(NE.DATA_EMISSAO) = :DATA"),
        QStringLiteral("   AND NE.COMPLEMENTO = 1"),
        QStringLiteral("   AND T.CODIGO_TIPO_IMPOSTO = 1"),
        QStringLiteral("   AND NE.TIPO IS NULL"),
        QStringLiteral("   AND NE.CODIGO_EMPRESA = :CODIGO_EMPRESA"),
    };
}

// The binds of the two halves together are the six that parametrosDoDia() sets, with the species
// group under its default name ESPECIE.
QStringList demonstrativoCreditoICMS() {
    // The first line is an SQL comment that ends at its line break, so the lines must reach the
    // database separated; joined with blanks, the whole statement would become comment.
    QStringList s{
        QStringLiteral("-- DEMONSTRATIVO <> UF"),
        QStringLiteral("SELECT DISTINCT /*PRG# 3287*/ * FROM("),
    };
    // DISTINCT compares complete rows: an invoice repeated by two lots of one order collapses into
    // one row, while one settled under two orders keeps a row for each, as ID_ORDEM_COMPRA_GADO
    // differs.
    s += demonstrativoAcertos();
    s += QStringLiteral("UNION ALL");
    s += demonstrativoComplementos();
    s += QStringLiteral(")ORDER BY NUMERO_NFE");
    return s;
}

// The inner join makes a bulletin without an existing species group look like one that does not
// exist, and carregaEntrada() then throws. B.* brings the columns it reads afterwards, such as
// CODIGO_EMPRESA, TIPO_ABATE and DATA.
QStringList boletimPorId() {
    return {
        QStringLiteral("SELECT B.*, GE.DESCRICAO DESCRICAO_GRUPO_ESPECIE"),
        QStringLiteral("  FROM ZUVRA_PEC.BOLETIM_ABATE B,"),
        QStringLiteral("       ZUVRA_PEC.GRUPO_ESPECIE GE"),
        QStringLiteral(" WHERE B.ID_GRUPO_ESPECIE = GE.ID_GRUPO_ESPECIE"),
        QStringLiteral("   AND B.ID_BOLETIM_ABATE = :ID_BOLETIM_ABATE"),
    };
}

// The lower-case names do no harm, because Registro stores and looks up columns in upper case. The
// aliases are the names under which the record is read: "Rua A" and number 120 arrive as ENDERECO
// "Rua A 120".
QStringList empresaPorCodigo() {
    return {
        QStringLiteral("select codigo_empresa,"),
        QStringLiteral("       uf,"),
        QStringLiteral("       Razao_Social Razao_Empresa,"),
        QStringLiteral("       Endereco||' '||numero endereco,"),
        QStringLiteral("       Cidade,"),
        QStringLiteral("       CNAE,"),
        QStringLiteral("       CGC,"),
        QStringLiteral("       Inscricao_Estadual,"),
        QStringLiteral("       Portaria_CAT,"),
        QStringLiteral("       ANO_PORTARIA_CAT"),
        QStringLiteral("  from zuvra_fis.empresa"),
        QStringLiteral(" where codigo_empresa = :CODIGO_EMPRESA"),
    };
}

}  // namespace boletim::print::sql
