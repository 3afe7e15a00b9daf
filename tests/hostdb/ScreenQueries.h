/*
 * Builds three Oracle statements as lists of lines, to be joined into one text before running.
 * mesmaUF() and outrasUF() put their own column list in front of a common FROM list and WHERE
 * list, then close with their own GROUP BY, so aliases in the common parts must match the columns
 * selected. Between them they split the entry invoices of an issue day by the farm's state.
 * entradas() stands apart: it sums producer invoice quantities by slaughter day and never looks at
 * settlements or entry invoices.
 */
#pragma once
// The statements with which the bulletin screens compute the movement of a
// day (same-state and other-state entry invoices, producer invoice entries),
// word for word, so that the tests compare the staged lines with what the
// detail screen shows.

#include <QStringList>

namespace hostdb::test::screen {

// Joins and filters shared by the two entry-invoice queries; the state test
// is the only filter that differs.
inline QStringList entradaNotaFiltros(const QString& filtroUF) {
    // The lot is tied both to the order and, through ACERTO_LOTE, to the settlement, so a lot of
    // the same order settled elsewhere adds no weight. The price rows must also match the item's
    // species. filtroUF is inserted as a whole line and needs its own leading AND. TRUNC drops the
    // time from the issue date, so :DATA must be a plain day. With the grouping flag at 0 each
    // species group passes; at 1 only one does, and :ESPECIE then holds a group id, not a species
    // id.
    return {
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
        QStringLiteral("   AND OC.TIPO_ABATE = :TIPO_ABATE"),
        QStringLiteral("   AND AC.CANCELADO <> 1"),
        filtroUF,
        QStringLiteral("   AND TRUNC(NE.DATA_EMISSAO) = :DATA"),
        QStringLiteral("   AND ((:P_GERAR_AGRUPADO_GRUPO_ESPECIE = 0) OR ((:P_GERAR_AGRUPADO_GRUPO_ESPECIE = 1) AND (GR.ID_GRUPO_ESPECIE = :ESPECIE)))"),
        QStringLiteral("   AND NE.COMPLEMENTO = 0"),
        QStringLiteral("   AND NE.TIPO IS NULL"),
        QStringLiteral("   AND OC.CODIGO_EMPRESA = :CODIGO_EMPRESA"),
    };
}

inline QStringList entradaNotaTabelas() {
    // The last line has no trailing comma because mesmaUF() follows it directly with WHERE; a
    // table added at the end must keep it that way, since outrasUF() appends the comma itself.
    return {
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
        QStringLiteral("       ZUVRA_PEC.PROPRIEDADE_RURAL PPD"),
    };
}

// One row per invoice item. VALOR_CREDITO is the tax on the item total, 3600 for 20000 at 18
// percent. TOTAL_ABATIDO is a window sum taken after grouping, so it repeats on every row: items
// of 10 and 5 both show 15. PESO is summed because an item can match several lot price rows.
inline QStringList mesmaUF() {
    QStringList s{
        QStringLiteral("SELECT /*PRG# 3287*/ * FROM("),
        QStringLiteral("SELECT NE.SEQUENCIAL_NOTA_ENTRADA,"),
        QStringLiteral("       GR.DESCRICAO GRUPO,"),
        QStringLiteral("       ES.DESCRICAO ESPECIE,"),
        QStringLiteral("       IT.QUANTIDADE,"),
        QStringLiteral("       IT.VALOR_UNITARIO,"),
        QStringLiteral("       IT.ALIQUOTA_ICMS,"),
        QStringLiteral("       IT.VALOR_TOTAL,"),
        QStringLiteral("       ((IT.VALOR_TOTAL * IT.ALIQUOTA_ICMS) / 100) VALOR_CREDITO,"),
        QStringLiteral("       SUM(IT.QUANTIDADE) OVER() TOTAL_ABATIDO,"),
        QStringLiteral("       SUM(LAP.PESO) PESO"),
    };
    s += entradaNotaTabelas();
    s += entradaNotaFiltros(QStringLiteral("   AND CID.UF = :UF"));
    // The window sum reads IT.QUANTIDADE after grouping, so that column has to stay in this list.
    // The closing bracket ends the inline view opened in the first line, and the sort outside it
    // can only use the view's column names.
    s += QStringList{
        QStringLiteral(" GROUP BY NE.SEQUENCIAL_NOTA_ENTRADA,"),
        QStringLiteral("          GR.DESCRICAO,"),
        QStringLiteral("          ES.DESCRICAO,"),
        QStringLiteral("          IT.QUANTIDADE,"),
        QStringLiteral("          IT.VALOR_UNITARIO,"),
        QStringLiteral("          IT.ALIQUOTA_ICMS,"),
        QStringLiteral("          IT.VALOR_TOTAL"),
        QStringLiteral(")ORDER BY SEQUENCIAL_NOTA_ENTRADA"),
    };
    return s;
}

// Unlike mesmaUF(), the amounts include the settlement's ICMS_ORIGEM: an item of 20000 with 3600
// shows VALOR_TOTAL 23600, and for 10 head a VALOR_UNITARIO of 2360. VALOR_CREDITO is still worked
// out on the bare 20000. DECODE turns a quantity of 0 into NULL, so the unit value becomes NULL
// instead of a division error.
inline QStringList outrasUF() {
    QStringList s{
        QStringLiteral("SELECT /*PRG# 3287*/ * FROM("),
        QStringLiteral("SELECT NE.SEQUENCIAL_NOTA_ENTRADA,"),
        QStringLiteral("       NE.NOTA_ENTRADA,"),
        QStringLiteral("       GR.DESCRICAO GRUPO,"),
        QStringLiteral("       ES.ID_ESPECIE_GADO,"),
        QStringLiteral("       ES.DESCRICAO ESPECIE,"),
        QStringLiteral("       IT.QUANTIDADE,"),
        QStringLiteral("       IT.ALIQUOTA_ICMS,"),
        QStringLiteral("       OC.ID_ORDEM_COMPRA_GADO,"),
        QStringLiteral("       ENT.REGIME_ESPECIAL,"),
        QStringLiteral("       IT.VALOR_TOTAL TOTAL_ITEM,"),
        QStringLiteral("       (IT.VALOR_TOTAL + AC.ICMS_ORIGEM) VALOR_TOTAL,"),
        QStringLiteral("       ((IT.VALOR_TOTAL + AC.ICMS_ORIGEM) / DECODE(IT.QUANTIDADE, 0, NULL, IT.QUANTIDADE)) VALOR_UNITARIO,"),
        QStringLiteral("       ((IT.VALOR_TOTAL * IT.ALIQUOTA_ICMS) / 100) VALOR_CREDITO,"),
        QStringLiteral("       SUM(IT.QUANTIDADE) OVER() TOTAL_ABATIDO,"),
        QStringLiteral("       SUM(LAP.PESO) PESO,"),
        QStringLiteral("       ppd.id_propriedade_rural,"),
        QStringLiteral("       ent.id_entidade"),
    };
    QStringList tabelas = entradaNotaTabelas();
    // Reopens the FROM list for two more tables; without this comma the statement would not parse.
    tabelas.last() += QLatin1Char(',');
    tabelas += QStringLiteral("       ZUVRA_VEN.ENTIDADE ENT,");
    tabelas += QStringLiteral("       ZUVRA_MAT.FORNECEDOR FORN");
    s += tabelas;
    // The opposite of the test in mesmaUF(), so a farm's state puts an invoice in one query or the
    // other, never both.
    s += entradaNotaFiltros(QStringLiteral("   AND CID.UF <> :UF"));
    // The supplier joins have to come before GROUP BY, as they continue the WHERE clause; they
    // lead from the invoice to the entity that supplies REGIME_ESPECIAL. IT.VALOR_UNITARIO is
    // grouped though not selected, which keeps items apart that differ only in their stored price.
    // Sorting is by invoice number here, not by the sequence key.
    s += QStringList{
        QStringLiteral("   AND NE.CODIGO_FORNECEDOR = FORN.CODIGO_FORNECEDOR"),
        QStringLiteral("   AND FORN.ID_ENTIDADE = ENT.ID_ENTIDADE"),
        QStringLiteral(" GROUP BY NE.SEQUENCIAL_NOTA_ENTRADA,"),
        QStringLiteral("          NE.NOTA_ENTRADA,"),
        QStringLiteral("          GR.DESCRICAO,"),
        QStringLiteral("          ES.ID_ESPECIE_GADO,"),
        QStringLiteral("          ES.DESCRICAO,"),
        QStringLiteral("          IT.QUANTIDADE,"),
        QStringLiteral("          IT.VALOR_UNITARIO,"),
        QStringLiteral("          IT.ALIQUOTA_ICMS,"),
        QStringLiteral("          OC.ID_ORDEM_COMPRA_GADO,"),
        QStringLiteral("          ENT.REGIME_ESPECIAL,"),
        QStringLiteral("          IT.VALOR_TOTAL,"),
        QStringLiteral("          AC.ICMS_ORIGEM,"),
        QStringLiteral("          ppd.id_propriedade_rural,"),
        QStringLiteral("          ent.id_entidade"),
        QStringLiteral(")"),
        QStringLiteral("ORDER BY NOTA_ENTRADA"),
    };
    return s;
}

// Aggregates without GROUP BY give exactly one row, with NULL sums rather than zeros on a day
// without movement. With 10 head from :UF and 4 from elsewhere the columns read 10, 4 and 14. The
// receipt is tested with EXISTS so that several receipts for one order do not multiply its
// quantities. DATA_ABATE is compared without TRUNC, so it matches only if stored without a time.
// The group bind is called :GRUPO_ESPECIE here, not :ESPECIE.
inline QStringList entradas() {
    return {
        QStringLiteral("SELECT SUM(DECODE(CIDADE.UF,:UF,ITEM_NOTA_FISCAL_PRODUTOR.QUANTIDADE,0)) QTDE_DENTRO,"),
        QStringLiteral("       SUM(DECODE(CIDADE.UF,:UF,0,ITEM_NOTA_FISCAL_PRODUTOR.QUANTIDADE)) QTDE_FORA,"),
        QStringLiteral("       SUM(ITEM_NOTA_FISCAL_PRODUTOR.QUANTIDADE) QTDE_TOTAL"),
        QStringLiteral("  FROM ZUVRA_PEC.ORDEM_COMPRA_GADO,"),
        QStringLiteral("       ZUVRA_PEC.NOTA_FISCAL_PRODUTOR,"),
        QStringLiteral("       ZUVRA_PEC.ITEM_NOTA_FISCAL_PRODUTOR,"),
        QStringLiteral("       ZUVRA_PEC.PROPRIEDADE_RURAL,"),
        QStringLiteral("       ZUVRA_FIN.CEP,"),
        QStringLiteral("       ZUVRA_FIN.CIDADE,"),
        QStringLiteral("       ZUVRA_PEC.ESPECIE_GADO,"),
        QStringLiteral("       ZUVRA_PEC.GRUPO_ESPECIE"),
        QStringLiteral(" WHERE ORDEM_COMPRA_GADO.ID_ORDEM_COMPRA_GADO = NOTA_FISCAL_PRODUTOR.ID_ORDEM_COMPRA_GADO"),
        QStringLiteral("   AND ITEM_NOTA_FISCAL_PRODUTOR.ID_NOTA_FISCAL_PRODUTOR = NOTA_FISCAL_PRODUTOR.ID_NOTA_FISCAL_PRODUTOR"),
        QStringLiteral("   AND NOTA_FISCAL_PRODUTOR.ID_PROPRIEDADE_RURAL = PROPRIEDADE_RURAL.ID_PROPRIEDADE_RURAL"),
        QStringLiteral("   AND PROPRIEDADE_RURAL.CEP = CEP.CEP"),
        QStringLiteral("   AND CEP.CODIGO_CIDADE = CIDADE.ID_CIDADE"),
        QStringLiteral("   AND ITEM_NOTA_FISCAL_PRODUTOR.ID_ESPECIE_GADO = ESPECIE_GADO.ID_ESPECIE_GADO"),
        QStringLiteral("   AND ESPECIE_GADO.ID_GRUPO_ESPECIE = GRUPO_ESPECIE.ID_GRUPO_ESPECIE"),
        QStringLiteral("   AND ((:P_GERAR_AGRUPADO_GRUPO_ESPECIE = 0) OR((:P_GERAR_AGRUPADO_GRUPO_ESPECIE = 1) AND (ESPECIE_GADO.ID_GRUPO_ESPECIE = :GRUPO_ESPECIE)))"),
        QStringLiteral("   AND ORDEM_COMPRA_GADO.CODIGO_EMPRESA = :CODIGO_EMPRESA"),
        QStringLiteral("   AND ORDEM_COMPRA_GADO.TIPO_ABATE = :TIPO_ABATE"),
        QStringLiteral("   AND EXISTS (SELECT 1 FROM ZUVRA_PEC.RECEBIMENTO_GADO RG WHERE RG.ID_ORDEM_COMPRA_GADO = ORDEM_COMPRA_GADO.ID_ORDEM_COMPRA_GADO AND ORDEM_COMPRA_GADO.DATA_ABATE = :DATA)"),
    };
}

}  // namespace hostdb::test::screen
