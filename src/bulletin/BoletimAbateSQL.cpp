/*
 * Builds the Oracle SQL text behind the bulletin screens: the list and its edits, generation,
 * detail figures, certificates and the link to the previous bulletin. Functions keep no state and
 * run nothing; they return text whose values arrive through named binds. A QStringList is normally
 * one statement split into lines that need a separator when joined, but excluiFilhos returns one
 * complete statement per entry. The two entry-invoice queries are assembled from shared table and
 * filter helpers, and the previous-bulletin texts share one join condition.
 */
#include "bulletin/BoletimAbateSQL.h"

namespace boletim::sql {

// The outer SELECT turns computed aliases such as NUMERO_ANO into ordinary columns, so a filter or
// order placed after the closing parenthesis can name them. The text sets no order itself. A null
// TIPO_ABATE counts as 'P', and code '0' makes the DECODE compare the column with itself, which
// lets every kind through.
QStringList mainTable() {
    // TO_CHAR with '000' keeps a leading blank for the sign, so number 7 dated in 2024 reads "
    // 007/2024". DATA is compared without TRUNC: both limits are inclusive, but a time of day
    // later than the one in DATA_FINAL falls outside.
    return {
        QStringLiteral("SELECT /*PRG# 3287*/ * FROM ("),
        QStringLiteral("SELECT BOLETIM_ABATE.*,"),
        QStringLiteral("       TO_CHAR(BOLETIM_ABATE.NUMERO, '000')||'/'||TO_CHAR(BOLETIM_ABATE.DATA, 'YYYY') NUMERO_ANO,"),
        QStringLiteral("       GRUPO_ESPECIE.DESCRICAO DESCRICAO_GRUPO_ESPECIE,"),
        QStringLiteral("       DECODE(NVL(BOLETIM_ABATE.TIPO_ABATE,'P'), 'T', 'Terceiro', 'Próprio') DESCRICAO_TIPO_ABATE"),
        QStringLiteral("  FROM ZUVRA_PEC.BOLETIM_ABATE,"),
        QStringLiteral("       ZUVRA_PEC.GRUPO_ESPECIE"),
        QStringLiteral(" WHERE BOLETIM_ABATE.ID_GRUPO_ESPECIE = GRUPO_ESPECIE.ID_GRUPO_ESPECIE"),
        QStringLiteral("   AND BOLETIM_ABATE.DATA BETWEEN :DATA_INICIAL AND :DATA_FINAL"),
        QStringLiteral("   AND BOLETIM_ABATE.CODIGO_EMPRESA = :EMPRESA"),
        QStringLiteral("   AND NVL(BOLETIM_ABATE.TIPO_ABATE,'P') = DECODE (:TIPO_ABATE, '0', NVL(BOLETIM_ABATE.TIPO_ABATE,'P'), :TIPO_ABATE)"),
        QStringLiteral(")"),
    };
}

// The row is found by OLD_ID_BOLETIM_ABATE, the key as it was before the edit, because the key
// itself is also in the set list. ANO, TIPO_ABATE and AGRUPADO_GRUPO_ESPECIE are not written here,
// so edits to them are not stored by this statement.
QStringList updModify() {
    return {
        QStringLiteral("update /*PRG# 3287*/ ZUVRA_PEC.BOLETIM_ABATE"),
        QStringLiteral("set"),
        QStringLiteral("  ID_BOLETIM_ABATE = :ID_BOLETIM_ABATE,"),
        QStringLiteral("  CODIGO_EMPRESA = :CODIGO_EMPRESA,"),
        QStringLiteral("  DATA = :DATA,"),
        QStringLiteral("  NUMERO = :NUMERO,"),
        QStringLiteral("  ID_GRUPO_ESPECIE = :ID_GRUPO_ESPECIE,"),
        QStringLiteral("  SALDO_PROXIMO_BOLETIM = :SALDO_PROXIMO_BOLETIM,"),
        QStringLiteral("  QTDE_SAIDA_EMPE = :QTDE_SAIDA_EMPE,"),
        QStringLiteral("  DESCRICAO_SAIDA1 = :DESCRICAO_SAIDA1,"),
        QStringLiteral("  DESCRICAO_SAIDA2 = :DESCRICAO_SAIDA2,"),
        QStringLiteral("  QUANTIDADE_SAIDA1 = :QUANTIDADE_SAIDA1,"),
        QStringLiteral("  QUANTIDADE_SAIDA2 = :QUANTIDADE_SAIDA2,"),
        QStringLiteral("  OBSERVACAO = :OBSERVACAO"),
        QStringLiteral("where"),
        QStringLiteral("  ID_BOLETIM_ABATE = :OLD_ID_BOLETIM_ABATE"),
    };
}

// Names just the bulletin table; the deletes for rows that refer to the bulletin are in
// excluiFilhos.
QStringList updDelete() {
    return {
        QStringLiteral("delete /*PRG# 3287*/ from ZUVRA_PEC.BOLETIM_ABATE"),
        QStringLiteral("where"),
        QStringLiteral("  ID_BOLETIM_ABATE = :OLD_ID_BOLETIM_ABATE"),
    };
}

// Lists companies for which the database permission function returns 1; a null result excludes the
// company too.
QStringList empresa() {
    // The label alias hides the column of the same name, so ORDER BY razao_social sorts by the
    // label, code first. Code 3 gives "( 03) " before the name, the blank being the sign position.
    // Razao_Empresa carries the plain name for uses where the prefix is unwanted.
    return {
        QStringLiteral("select codigo_empresa,"),
        QStringLiteral("       '('||to_char(codigo_empresa,'09')||') '||razao_social razao_social,"),
        QStringLiteral("       uf,"),
        QStringLiteral("       Razao_Social Razao_Empresa,"),
        QStringLiteral("       Endereco||' '||numero endereco,"),
        QStringLiteral("       Cidade,"),
        QStringLiteral("       CAE,"),
        QStringLiteral("       CNAE,"),
        QStringLiteral("       CGC,"),
        QStringLiteral("       Inscricao_Estadual,"),
        QStringLiteral("       Portaria_CAT,"),
        QStringLiteral("       ANO_PORTARIA_CAT"),
        QStringLiteral("  from zuvra_fis.empresa"),
        QStringLiteral(" where zuvra.permissao_empresa(empresa.codigo_empresa) = 1"),
        QStringLiteral(" order by razao_social"),
    };
}

// The block commits in the caller's session, so pending changes made there earlier are committed
// as well and a later rollback cannot undo the generation. If the routine raises an error, the
// COMMIT is not reached. The grouping bind takes the 1 or 0 of flagAgrupado.
QStringList gerarBoletim() {
    return {
        QStringLiteral("BEGIN "),
        QStringLiteral("  ZUVRA_PEC.PKG_BOLETIM_ABATE.GERAR_BOLETIM_ABATE(:DATA, :EMPRESA, :GERAR_AGRUPADO_GRUPO_ESPECIE, :TIPO_ABATE);"),
        QStringLiteral("  COMMIT;"),
        QStringLiteral("END; "),
    };
}

// Reads one day's bulletins whose closing balance is below zero; zero and null balances are left
// out. TIPO_ABATE is compared directly, so the '0' wildcard of mainTable has no such meaning here.
QStringList saldosNegativos() {
    // DATA is truncated before the comparison, so the bind must carry midnight or no row matches.
    return {
        QStringLiteral("SELECT TO_CHAR(BOLETIM_ABATE.NUMERO, '000')||'/'||TO_CHAR(BOLETIM_ABATE.DATA, 'YYYY') NUMERO_ANO,"),
        QStringLiteral("       GRUPO_ESPECIE.DESCRICAO DESCRICAO_GRUPO_ESPECIE,"),
        QStringLiteral("       BOLETIM_ABATE.SALDO_PROXIMO_BOLETIM"),
        QStringLiteral("  FROM ZUVRA_PEC.BOLETIM_ABATE,"),
        QStringLiteral("       ZUVRA_PEC.GRUPO_ESPECIE"),
        QStringLiteral(" WHERE BOLETIM_ABATE.ID_GRUPO_ESPECIE = GRUPO_ESPECIE.ID_GRUPO_ESPECIE"),
        QStringLiteral("   AND TRUNC(BOLETIM_ABATE.DATA) = :DATA"),
        QStringLiteral("   AND BOLETIM_ABATE.CODIGO_EMPRESA = :EMPRESA"),
        QStringLiteral("   AND NVL(BOLETIM_ABATE.TIPO_ABATE,'P') = :TIPO_ABATE"),
        QStringLiteral("   AND BOLETIM_ABATE.SALDO_PROXIMO_BOLETIM < 0"),
        QStringLiteral(" ORDER BY BOLETIM_ABATE.NUMERO"),
    };
}

// Each entry is executed separately, in list order, with the same bulletin key bound; joining them
// would not give a valid statement. Deleting zero rows is not an error, so a bulletin without
// certificates or report rows passes through. The text contains no COMMIT, unlike gerarBoletim.
QStringList excluiFilhos() {
    return {
        QStringLiteral("delete from zuvra_pec.rel_boletim_abate where id_boletim_abate = :id_boletim_abate"),
        QStringLiteral("delete from zuvra_pec.boletim_abate_certificado where id_boletim_abate = :id_boletim_abate"),
        QStringLiteral("delete from zuvra_pec.rel_demonstrativo_icms where id_boletim_abate = :id_boletim_abate"),
        // The accounting postings of the bulletin go with it (the host
        // package owns them): a new generation of the day posts once.
        QStringLiteral("BEGIN ZUVRA_PEC.PKG_BOLETIM_ABATE.EXCLUIR_LANCAMENTOS(:id_boletim_abate); END;"),
    };
}

// Joins and filters shared by the two entry-invoice queries; the state test
// is the only filter that differs.
static QStringList entradaNotaFiltros(const QString& filtroUF) {
    // filtroUF must be a complete line starting with AND, since it is placed among the other
    // conditions. Grouping flag 0 accepts all species groups and ignores :ESPECIE; flag 1 keeps
    // that group alone; another value or null returns nothing. Matching LAP.ID_ESPECIE_GADO_NOTA
    // to the item's species keeps weights of other species out of the sum. A null CANCELADO or
    // COMPLEMENTO fails its test and drops the row.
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

// The aliases here are the ones entradaNotaFiltros relies on. The last entry has no trailing
// comma, so the WHERE can follow directly; outrasUF depends on that when it extends the list.
static QStringList entradaNotaTabelas() {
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

// Entry invoices from properties in the state given by :UF, with the ICMS credit per item: 20000
// at 12 percent gives 2400.
QStringList mesmaUF() {
    // The analytic SUM runs after GROUP BY, so TOTAL_ABATIDO adds the grouped rows and repeats the
    // total on each: quantities 10 and 15 show 25 on both. SUM(LAP.PESO) instead adds the lot
    // price rows folded into one group.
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
    // Oracle requires the non-aggregated columns of the select list here, including the quantity
    // used inside the analytic SUM. The parenthesis closes the wrapper opened in the first line,
    // and ordering is applied outside it.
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

// Counterpart of mesmaUF for other states, adding supplier entity data and the origin ICMS. With
// an item total of 10000, origin ICMS of 1200 and 8 head, VALOR_TOTAL is 11200 and VALOR_UNITARIO
// 1400, while a 12 percent credit is still taken on 10000, giving 1200.
QStringList outrasUF() {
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
        // An item of no head has no unit value (instead of a division by zero).
        QStringLiteral("       ((IT.VALOR_TOTAL + AC.ICMS_ORIGEM) / DECODE(IT.QUANTIDADE, 0, NULL, IT.QUANTIDADE)) VALOR_UNITARIO,"),
        QStringLiteral("       ((IT.VALOR_TOTAL * IT.ALIQUOTA_ICMS) / 100) VALOR_CREDITO,"),
        QStringLiteral("       SUM(IT.QUANTIDADE) OVER() TOTAL_ABATIDO,"),
        QStringLiteral("       SUM(LAP.PESO) PESO,"),
        QStringLiteral("       ppd.id_propriedade_rural,"),
        QStringLiteral("       ent.id_entidade"),
    };
    QStringList tabelas = entradaNotaTabelas();
    // The shared list ends without a comma, so one is added before two more tables can follow;
    // without it the FROM clause would not parse.
    tabelas.last() += QLatin1Char(',');
    tabelas += QStringLiteral("       ZUVRA_VEN.ENTIDADE ENT,");
    tabelas += QStringLiteral("       ZUVRA_MAT.FORNECEDOR FORN");
    s += tabelas;
    // A property whose city has a null UF matches neither this test nor the equality in mesmaUF.
    s += entradaNotaFiltros(QStringLiteral("   AND CID.UF <> :UF"));
    // These two joins continue the WHERE clause and must come before GROUP BY. They tie the added
    // tables to the invoice; without them each row would be multiplied by every supplier and
    // entity. IT.VALOR_UNITARIO is grouped though not selected, so items with different stored
    // unit values stay on separate rows.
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

// Both arguments are table aliases pasted in as text, and both must be in scope where the
// condition is used. The previous bulletin has the same company, species group and kind, with a
// null kind read as 'P'. Bulletin 5 of 2024 leads to 4 of 2024; bulletin 1 of 2024 leads to the
// highest number of 2023. A gap in the numbering, or no bulletin in the prior year, matches
// nothing.
QString condicaoBoletimAnterior(const QString& anterior, const QString& boletim) {
    // The subquery alias is derived from the first argument, so BA yields BA_U and does not clash
    // with it. The outer parentheses around the two number cases keep the OR from escaping the
    // company, group and kind tests.
    return QStringLiteral("%1.CODIGO_EMPRESA = %2.CODIGO_EMPRESA"
                          " AND %1.ID_GRUPO_ESPECIE = %2.ID_GRUPO_ESPECIE"
                          " AND NVL(%1.TIPO_ABATE,'P') = NVL(%2.TIPO_ABATE,'P')"
                          " AND ((%2.NUMERO > 1 AND %1.ANO = %2.ANO AND %1.NUMERO = %2.NUMERO - 1)"
                          "   OR (%2.NUMERO = 1 AND %1.ANO = %2.ANO - 1"
                          "       AND %1.NUMERO = (SELECT MAX(%1_U.NUMERO) FROM ZUVRA_PEC.BOLETIM_ABATE %1_U"
                          "                         WHERE %1_U.CODIGO_EMPRESA = %2.CODIGO_EMPRESA"
                          "                           AND %1_U.ID_GRUPO_ESPECIE = %2.ID_GRUPO_ESPECIE"
                          "                           AND NVL(%1_U.TIPO_ABATE,'P') = NVL(%2.TIPO_ABATE,'P')"
                          "                           AND %1_U.ANO = %2.ANO - 1)))")
        .arg(anterior, boletim);
}

// Gives a scalar subquery in parentheses, usable as a select column, with a result such as
// "004/2024"; TRIM removes the sign blank. It is null when there is no previous bulletin, and
// Oracle raises an error if more than one row matches. The caller's alias must not be BANTERIOR,
// because the inner table would hide it.
QString numeroBoletimAnterior(const QString& boletim) {
    return QStringLiteral("(SELECT TRIM(TO_CHAR(BANTERIOR.NUMERO,'000')||'/'||BANTERIOR.ANO)"
                          " FROM ZUVRA_PEC.BOLETIM_ABATE BANTERIOR WHERE %1)")
        .arg(condicaoBoletimAnterior(QStringLiteral("BANTERIOR"), boletim));
}

// Gives an expression, not a statement: the database function receives the preceding number and
// the row's own year, and a null answer becomes 0. The argument must be an alias exposing the
// bulletin columns.
QString saldoBoletimAnterior(const QString& boletim) {
    return QStringLiteral("NVL(ZUVRA_PEC.PKG_BOLETIM_ABATE.SALDO_PROXIMO_BOLETIM(%1.CODIGO_EMPRESA, %1.ANO, %1.NUMERO - 1,"
                          " NVL(%1.TIPO_ABATE,'P'), %1.ID_GRUPO_ESPECIE),0)")
        .arg(boletim);
}

// Joins the bulletin table to itself: ATUAL is pinned by key and BA is found through
// condicaoBoletimAnterior. A first bulletin with no predecessor returns no row, rather than a zero
// balance.
QStringList boletimAnterior() {
    return {
        QStringLiteral("SELECT BA.NUMERO, "),
        QStringLiteral("       BA.ANO, "),
        QStringLiteral("       BA.SALDO_PROXIMO_BOLETIM "),
        QStringLiteral("  FROM ZUVRA_PEC.BOLETIM_ABATE BA, "),
        QStringLiteral("       ZUVRA_PEC.BOLETIM_ABATE ATUAL "),
        QStringLiteral(" WHERE ATUAL.ID_BOLETIM_ABATE = :ID_BOLETIM_ABATE "),
        QStringLiteral("   AND ") + condicaoBoletimAnterior(QStringLiteral("BA"), QStringLiteral("ATUAL")),
    };
}

// Head counts from producer invoices, split by state: 30 head inside and 12 outside give 30, 12
// and 42. Without GROUP BY there is always one row, but its sums are null when nothing matches. A
// city with a null UF counts as outside when :UF has a value.
QStringList entradas() {
    // Receipts are tested with EXISTS instead of a join, so an order received in several parts is
    // not counted more than once. DATA_ABATE is compared untruncated and must equal the bind
    // exactly. The group bind is named GRUPO_ESPECIE here, not ESPECIE as in the invoice queries.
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

// Certificates of one bulletin for one TIPO. A tipo of 1 selects 1 and any other value selects 0;
// the choice is written into the text, so the bulletin key is the sole bind.
QStringList certificado(int tipo) {
    return {
        QStringLiteral("SELECT *"),
        QStringLiteral("  FROM ZUVRA_PEC.BOLETIM_ABATE_CERTIFICADO"),
        QStringLiteral(" WHERE ID_BOLETIM_ABATE = :BOLETIM_ABATE"),
        tipo == 1 ? QStringLiteral("   AND TIPO = 1") : QStringLiteral("   AND TIPO = 0"),
    };
}

// The new key must be bound by the caller. TIPO has to be 0 or 1 for certificado to read the row
// back.
QStringList certificadoInsert() {
    return {
        QStringLiteral("insert into ZUVRA_PEC.BOLETIM_ABATE_CERTIFICADO"),
        QStringLiteral("  (ID_BOLETIM_ABATE_CERTIFICADO, ID_BOLETIM_ABATE, NUMERO_CERTIFICADO, UF, VALOR_CREDITO, TIPO)"),
        QStringLiteral("values"),
        QStringLiteral("  (:ID_BOLETIM_ABATE_CERTIFICADO, :ID_BOLETIM_ABATE, :NUMERO_CERTIFICADO, :UF, :VALOR_CREDITO, :TIPO)"),
    };
}

// As in updModify, the old key locates the row while the set list may replace it. Changing TIPO
// moves the certificate from one certificado list to the other.
QStringList certificadoModify() {
    return {
        QStringLiteral("update ZUVRA_PEC.BOLETIM_ABATE_CERTIFICADO"),
        QStringLiteral("set"),
        QStringLiteral("  ID_BOLETIM_ABATE_CERTIFICADO = :ID_BOLETIM_ABATE_CERTIFICADO,"),
        QStringLiteral("  ID_BOLETIM_ABATE = :ID_BOLETIM_ABATE,"),
        QStringLiteral("  NUMERO_CERTIFICADO = :NUMERO_CERTIFICADO,"),
        QStringLiteral("  UF = :UF,"),
        QStringLiteral("  VALOR_CREDITO = :VALOR_CREDITO,"),
        QStringLiteral("  TIPO = :TIPO"),
        QStringLiteral("where"),
        QStringLiteral("  ID_BOLETIM_ABATE_CERTIFICADO = :OLD_ID_BOLETIM_ABATE_CERTIFICADO"),
    };
}

// Removes a single certificate by its own key, whereas excluiFilhos clears all those of a
// bulletin.
QStringList certificadoDelete() {
    return {
        QStringLiteral("delete from ZUVRA_PEC.BOLETIM_ABATE_CERTIFICADO"),
        QStringLiteral("where"),
        QStringLiteral("  ID_BOLETIM_ABATE_CERTIFICADO = :OLD_ID_BOLETIM_ABATE_CERTIFICADO"),
    };
}

}  // namespace boletim::sql
