/*
 * Builds the Oracle statements behind the layout printouts as lists of text lines; nothing is
 * executed here. They serve a sequence: look for staged lines, call the host package to stage them
 * if there are none, then open the feeding queries on the staged tables. Smaller queries read the
 * bulletin row, the company's layout parameter and the day's entries by origin. The two bulletin
 * blocks share one inline view, so a column added to it must be added to both halves of its union.
 * Bind names and column aliases are the contract with the code that runs the statements.
 */
#include "bulletin/print/LayoutSQL.h"

#include "bulletin/BoletimAbateSQL.h"

namespace boletim::sql::layout {

// Gives one row per staged line, so the caller needs only to know whether a first row exists. No
// row means the bulletin was never staged or that its lines were all removed.
QStringList existeLinhaBoletim() {
    return {QStringLiteral("SELECT /*PRG# 3287*/ 1 FROM ZUVRA_PEC.REL_BOLETIM_ABATE WHERE ID_BOLETIM_ABATE = :P_BOLETIM_ABATE")};
}

// The statement has its own staging table and therefore its own test: a bulletin may have its
// lines staged while its statement does not.
QStringList existeLinhaDemonstrativo() {
    return {QStringLiteral(
        "SELECT /*PRG# 3287*/ 1 FROM ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS WHERE ID_BOLETIM_ABATE = :P_BOLETIM_ABATE")};
}

// The arguments are passed by position, so their order has to follow the package procedure's. The
// COMMIT sits in the same block as the call: staged lines become permanent at once, and so does
// any other work pending in the session, which makes this unfit to run in the middle of a
// transaction that may still be rolled back.
QStringList relatorioBoletim() {
    return {
        QStringLiteral("BEGIN"),
        QStringLiteral("  ZUVRA_PEC.PKG_BOLETIM_ABATE.RELATORIO_BOLETIM_ABATE(:P_BOLETIM_ABATE, :P_DATA, :P_CODIGO_EMPRESA, "
                       ":P_GRUPO_ESPECIE, :P_GERAR_AGRUPADO_GRUPO_ESPECIE, :TIPO_ABATE);"),
        QStringLiteral("  COMMIT;"),
        QStringLiteral("END;"),
    };
}

// Takes the same binds as the bulletin's staging plus :P_UF, which stands between the species
// group and the grouping flag; the positional order matters here too. It commits in the same way.
QStringList relatorioDemonstrativo() {
    return {
        QStringLiteral("BEGIN"),
        QStringLiteral("  ZUVRA_PEC.PKG_BOLETIM_ABATE.RELATORIO_DEMONST_ICMS(:P_BOLETIM_ABATE, :P_DATA, :P_CODIGO_EMPRESA, "
                       ":P_GRUPO_ESPECIE, :P_UF, :P_GERAR_AGRUPADO_GRUPO_ESPECIE, :TIPO_ABATE);"),
        QStringLiteral("  COMMIT;"),
        QStringLiteral("END;"),
    };
}

// The staged lines of one block ("DE" this state, "FE" other states)
// followed by the bulletin's certificates of its credit section (TIPO 1,
// credit used, beside block I; TIPO 0, credit for the tax ledger, beside
// block III): a certificate row carries its number, state and credit, so the
// section's total counts it as the pre-printed bulletin does. The layout
// without credit sections passes :P_CERTIFICADOS = 0 and gets the lines only.
static QStringList linhasComCertificados(const QString& localidade, int tipo) {
    return {
        QStringLiteral("(SELECT 0 CERTIFICADO, R.ID_REL_BOLETIM_ABATE ORDEM, R.ID_BOLETIM_ABATE, R.LOCALIDADE_UF,"),
        QStringLiteral("        R.DESCRICAO_ESPECIE_GRUPO, R.DESCRICAO_ESPECIE_GADO, R.QUANTIDADE, R.VALOR_UNITARIO,"),
        QStringLiteral("        R.VALOR_TOTAL, R.PESO, R.VALOR_CREDITO, NULL NUMERO_CERTIFICADO, NULL UF_CERTIFICADO"),
        QStringLiteral("   FROM ZUVRA_PEC.REL_BOLETIM_ABATE R"),
        QStringLiteral("  WHERE R.LOCALIDADE_UF = '%1' AND R.ID_BOLETIM_ABATE = :ID_BOLETIM_ABATE").arg(localidade),
        QStringLiteral(" UNION ALL"),
        QStringLiteral(" SELECT 1, C.ID_BOLETIM_ABATE_CERTIFICADO, C.ID_BOLETIM_ABATE, '%1', NULL, NULL, NULL, NULL,")
            .arg(localidade),
        QStringLiteral("        NULL, NULL, C.VALOR_CREDITO, C.NUMERO_CERTIFICADO, C.UF"),
        QStringLiteral("   FROM ZUVRA_PEC.BOLETIM_ABATE_CERTIFICADO C"),
        QStringLiteral("  WHERE C.TIPO = %1 AND C.ID_BOLETIM_ABATE = :ID_BOLETIM_ABATE AND :P_CERTIFICADOS = 1)")
            .arg(tipo),
    };
}

// One row per this-state bulletin line (one empty line when there is none),
// each with the company, the bulletin and the previous bulletin's balance.
// The company's bulletin parameters join as an outer join: a company without
// a parameters row prints with its own ordinance. The predecessor is the
// bulletin of the same company, species group and kind of slaughter numbered
// one less in the bulletin's own year; its balance is looked up by company,
// year, number, the bulletin's own kind of slaughter and its species group.
QStringList forEmpresa() {
    // The staged rows are outer-joined to the bulletin, so a bulletin without any still yields one
    // row, with block 'DE', the group's own description and null totals. The SUM() OVER() columns
    // repeat the block's totals on each row: lines with credits 100 and 50 and a certificate of 30
    // give 180 on all three, while the certificate's null quantity adds nothing to the head count.
    // The parameters table must hold at most one row per company, or lines and totals would
    // multiply. The outer SELECT cuts the predecessor's text by position, number in characters 1
    // to 3 and year in 5 to 8, so "007/2026" gives "007" and "2026"; a missing balance becomes 0.
    return QStringList{
        QStringLiteral("SELECT /*PRG# 3287*/ SUBSTR(T.NUMERO_BOLETIM_ANTERIOR,1,3),SUBSTR(T.NUMERO_BOLETIM_ANTERIOR,5,4),"),
        QStringLiteral("       t.*,"),
        QStringLiteral("       nvl((zuvra_pec.pkg_boletim_abate.saldo_proximo_boletim(T.CODIGO_EMPRESA,SUBSTR(T.NUMERO_BOLETIM_ANTERIOR,5,4),SUBSTR(T.NUMERO_BOLETIM_ANTERIOR,1,3),T.TIPO_ABATE_BOLETIM,T.ID_GRUPO_ESPECIE)"),
        QStringLiteral("       ),0) SALDO_BOLETIM_ANTERIOR"),
        QStringLiteral("  FROM (SELECT E.CODIGO_EMPRESA,"),
        QStringLiteral("               E.CIDADE,"),
        QStringLiteral("               E.CAE,"),
        QStringLiteral("               E.CNAE,"),
        QStringLiteral("               E.CGC,"),
        QStringLiteral("               E.UF,"),
        QStringLiteral("               E.INSCRICAO_ESTADUAL,"),
        QStringLiteral("               E.RAZAO_SOCIAL RAZAO_EMPRESA,"),
        QStringLiteral("               E.ENDERECO||' '||E.NUMERO ENDERECO,"),
        QStringLiteral("               NVL(P.BOLETIM_ABATE_PORTARIA_CAT, E.PORTARIA_CAT ) PORTARIA_CAT,"),
        QStringLiteral("               NVL(P.BOLETIM_ABATE_PORTARIA_CAT_ANO, E.ANO_PORTARIA_CAT ) ANO_PORTARIA_CAT,"),
        QStringLiteral("               TO_CHAR(BA.NUMERO, '000')||'/'||BA.ANO NUMERO_ANO,"),
        QStringLiteral("               ") + boletim::sql::numeroBoletimAnterior(QStringLiteral("BA")) +
            QStringLiteral(" NUMERO_BOLETIM_ANTERIOR,"),
        QStringLiteral("               BA.ID_GRUPO_ESPECIE,"),
        QStringLiteral("               NVL(BA.TIPO_ABATE,'P') TIPO_ABATE_BOLETIM,"),
        QStringLiteral("               NVL(BA.QTDE_SAIDA_EMPE,0) QTDE_SAIDA_EMPE,"),
        QStringLiteral("               NVL(BA.QUANTIDADE_SAIDA1,0) QUANTIDADE_SAIDA1,"),
        QStringLiteral("               NVL(BA.QUANTIDADE_SAIDA2,0) QUANTIDADE_SAIDA2,"),
        QStringLiteral("               BA.DESCRICAO_SAIDA1,"),
        QStringLiteral("               BA.DESCRICAO_SAIDA2,"),
        QStringLiteral("               BA.DATA,"),
        QStringLiteral("               BA.OBSERVACAO,"),
        QStringLiteral("               NVL(RB.LOCALIDADE_UF,'DE') LOCALIDADE_UF,"),
        QStringLiteral("               NVL(RB.DESCRICAO_ESPECIE_GRUPO, GE.DESCRICAO) DESCRICAO_ESPECIE_GRUPO,"),
        QStringLiteral("               RB.DESCRICAO_ESPECIE_GADO,"),
        QStringLiteral("               RB.QUANTIDADE,"),
        QStringLiteral("               RB.VALOR_UNITARIO,"),
        QStringLiteral("               RB.VALOR_TOTAL,"),
        QStringLiteral("               RB.PESO,"),
        QStringLiteral("               RB.VALOR_CREDITO,"),
        QStringLiteral("               RB.NUMERO_CERTIFICADO,"),
        QStringLiteral("               RB.UF_CERTIFICADO,"),
        QStringLiteral("               SUM(RB.QUANTIDADE) OVER() TOTAL_QUANTIDADE,"),
        QStringLiteral("               SUM(RB.VALOR_TOTAL) OVER() TOTAL_VALOR_TOTAL,"),
        QStringLiteral("               SUM(RB.PESO) OVER() TOTAL_PESO,"),
        QStringLiteral("               SUM(RB.VALOR_CREDITO) OVER() TOTAL_VALOR_CREDITO"),
        QStringLiteral("          FROM ZUVRA_PEC.BOLETIM_ABATE BA,"),
        QStringLiteral("               ZUVRA_FIS.EMPRESA E,"),
        QStringLiteral("               ZUVRA_PEC.PARAMETROS P,"),
        QStringLiteral("               ZUVRA_PEC.GRUPO_ESPECIE GE,"),
        QStringLiteral("               "),
    } + linhasComCertificados(QStringLiteral("DE"), 1) + QStringList{
        QStringLiteral("               RB"),
        QStringLiteral("         WHERE RB.ID_BOLETIM_ABATE(+) = BA.ID_BOLETIM_ABATE"),
        QStringLiteral("           AND E.CODIGO_EMPRESA = BA.CODIGO_EMPRESA"),
        QStringLiteral("           AND P.CODIGO_EMPRESA(+) = BA.CODIGO_EMPRESA"),
        QStringLiteral("           AND GE.ID_GRUPO_ESPECIE(+) = BA.ID_GRUPO_ESPECIE"),
        QStringLiteral("           AND BA.ID_BOLETIM_ABATE = :ID_BOLETIM_ABATE"),
        QStringLiteral("         ORDER BY RB.CERTIFICADO, RB.ORDEM) T"),
    };
}

// Reads the inline view alone, without joining the bulletin. A bulletin with no animals from other
// states and no certificates of this section therefore gives no row at all, unlike forEmpresa,
// which gives an empty line.
QStringList forOutraUF() {
    // Totals again come repeated on each row and cover lines and certificates together: quantities
    // 4 and 6 plus one certificate show 10 on three rows. The column names match those of
    // forEmpresa for the same figures.
    return QStringList{
        QStringLiteral("SELECT /*PRG# 3287*/ LOCALIDADE_UF,"),
        QStringLiteral("       DESCRICAO_ESPECIE_GADO,"),
        QStringLiteral("       QUANTIDADE,"),
        QStringLiteral("       VALOR_UNITARIO,"),
        QStringLiteral("       VALOR_TOTAL,"),
        QStringLiteral("       PESO,"),
        QStringLiteral("       VALOR_CREDITO,"),
        QStringLiteral("       NUMERO_CERTIFICADO,"),
        QStringLiteral("       UF_CERTIFICADO,"),
        QStringLiteral("       SUM(DB.QUANTIDADE) OVER() TOTAL_QUANTIDADE,"),
        QStringLiteral("       SUM(DB.VALOR_TOTAL) OVER() TOTAL_VALOR_TOTAL,"),
        QStringLiteral("       SUM(DB.PESO) OVER() TOTAL_PESO,"),
        QStringLiteral("       SUM(DB.VALOR_CREDITO) OVER() TOTAL_VALOR_CREDITO"),
        QStringLiteral("  FROM "),
    } + linhasComCertificados(QStringLiteral("FE"), 0) + QStringList{
        QStringLiteral("       DB"),
        QStringLiteral(" ORDER BY DB.CERTIFICADO, DB.ORDEM"),
    };
}

// All joins are inner, so a bulletin whose statement has no staged lines gives no row, not even
// the company's heading data. The staging has to run first.
QStringList forDemonstrativoCreditoICMS() {
    // DATA_ICMS leaves as day and month text only; the year comes separately in ANO, taken from
    // the bulletin's date and not from the document's. The total of CONTA_GRAFICA covers the whole
    // bulletin and is repeated on each row, skipping nulls. Sorting by state first keeps each
    // state's documents together, ordered by invoice and then by document number.
    return {
        QStringLiteral("SELECT /*PRG# 3287*/ EM.RAZAO_SOCIAL,"),
        QStringLiteral("       EM.ENDERECO||' '||EM.NUMERO ENDERECO,"),
        QStringLiteral("       EM.CIDADE,"),
        QStringLiteral("       EM.CNAE,"),
        QStringLiteral("       EM.CGC,"),
        QStringLiteral("       EM.INSCRICAO_ESTADUAL,"),
        QStringLiteral("       TO_CHAR(TO_DATE(BA.DATA),'YYYY') ANO,"),
        QStringLiteral("       TO_CHAR(RD.DATA_ICMS,'DD/MM')DATA_ICMS,"),
        QStringLiteral("       RD.ESPECIE_ICMS,"),
        QStringLiteral("       RD.SERIE_ICMS,"),
        QStringLiteral("       RD.DOCUMENTO_ICMS,"),
        QStringLiteral("       RD.CIDADE_ICMS,"),
        QStringLiteral("       RD.UF,"),
        QStringLiteral("       RD.BASE_CALCULO,"),
        QStringLiteral("       RD.ALIQUOTA_ICMS,"),
        QStringLiteral("       RD.ICMS_PAGO,"),
        QStringLiteral("       RD.NUMERO_NFE,"),
        QStringLiteral("       RD.SERIE,"),
        QStringLiteral("       RD.VALOR_OPERACAO,"),
        QStringLiteral("       RD.ICMS_INCIDENTE,"),
        QStringLiteral("       RD.CONTA_GRAFICA,"),
        QStringLiteral("       SUM(RD.CONTA_GRAFICA) OVER() TOTAL_CONTA_GRAFICA"),
        QStringLiteral("  FROM ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS RD,"),
        QStringLiteral("       ZUVRA_PEC.BOLETIM_ABATE BA,"),
        QStringLiteral("       ZUVRA_FIS.EMPRESA EM"),
        QStringLiteral(" WHERE RD.ID_BOLETIM_ABATE = BA.ID_BOLETIM_ABATE"),
        QStringLiteral("   AND BA.CODIGO_EMPRESA = EM.CODIGO_EMPRESA"),
        QStringLiteral("   AND BA.ID_BOLETIM_ABATE = :ID_BOLETIM_ABATE"),
        QStringLiteral(" ORDER BY RD.UF, RD.NUMERO_NFE, RD.DOCUMENTO_ICMS"),
    };
}

// NVL covers a parameters row whose value is null, but a company without a row gives an empty
// result, which the caller has to read as 0 itself.
QStringList portariaBoletimAbate() {
    return {
        QStringLiteral("SELECT /*PRG# 3287*/ NVL(PORTARIA_BOLETIM_ABATE,0) PORTARIA_BOLETIM_ABATE"),
        QStringLiteral("  FROM ZUVRA_PEC.PARAMETROS"),
        QStringLiteral(" WHERE CODIGO_EMPRESA = :P_CODIGO_EMPRESA"),
    };
}

// Sums the animals on the producers' invoices of one slaughter day, split by the state of the
// rural property. Without a GROUP BY it gives exactly one row, and both sums are null when nothing
// matches, so the reader must take null as 0.
QStringList entradasPorOrigem() {
    // Any region code other than 'DE', null included, counts as another state: quantities 10 for
    // 'DE', 5 for 'FE' and 3 without a region give 10 and 8. The state is reached from the
    // property through postcode and city by inner joins, so an entry whose chain is incomplete is
    // in neither sum. DATA_ABATE is compared as a full date value, time of day included. With the
    // grouping flag at 0 all species groups count, with 1 only the given one, and with any other
    // value none.
    return {
        QStringLiteral("SELECT /*PRG# 3287*/ SUM(DECODE(E.CODIGO_REGIAO_UF,'DE',INFP.QUANTIDADE,0)) DESTE_ESTADO,"),
        QStringLiteral("       SUM(DECODE(E.CODIGO_REGIAO_UF,'DE',0,INFP.QUANTIDADE)) OUTRO_ESTADO"),
        QStringLiteral("  FROM ZUVRA_PEC.ORDEM_COMPRA_GADO OC,"),
        QStringLiteral("       ZUVRA_PEC.NOTA_FISCAL_PRODUTOR NFP,"),
        QStringLiteral("       ZUVRA_PEC.ITEM_NOTA_FISCAL_PRODUTOR INFP,"),
        QStringLiteral("       ZUVRA_PEC.PROPRIEDADE_RURAL PR,"),
        QStringLiteral("       ZUVRA_PEC.ESPECIE_GADO EG,"),
        QStringLiteral("       ZUVRA_FIN.CEP CEP,"),
        QStringLiteral("       ZUVRA_FIN.CIDADE CI,"),
        QStringLiteral("       ZUVRA_MAT.ESTADO E"),
        QStringLiteral(" WHERE OC.ID_ORDEM_COMPRA_GADO = NFP.ID_ORDEM_COMPRA_GADO"),
        QStringLiteral("   AND NFP.ID_NOTA_FISCAL_PRODUTOR = INFP.ID_NOTA_FISCAL_PRODUTOR"),
        QStringLiteral("   AND INFP.ID_ESPECIE_GADO = EG.ID_ESPECIE_GADO"),
        QStringLiteral("   AND NFP.ID_PROPRIEDADE_RURAL = PR.ID_PROPRIEDADE_RURAL"),
        QStringLiteral("   AND PR.CEP = CEP.CEP"),
        QStringLiteral("   AND CEP.CODIGO_CIDADE = CI.ID_CIDADE"),
        QStringLiteral("   AND CI.UF = E.UF"),
        QStringLiteral("   AND OC.DATA_ABATE = :DATA_ABATE"),
        QStringLiteral("   AND OC.TIPO_ABATE = :TIPO_ABATE"),
        QStringLiteral("   AND OC.CODIGO_EMPRESA = :CODIGO_EMPRESA"),
        QStringLiteral("   AND ((:P_GERAR_AGRUPADO_GRUPO_ESPECIE = 0) OR ((:P_GERAR_AGRUPADO_GRUPO_ESPECIE = 1) AND "
                       "(EG.ID_GRUPO_ESPECIE = :ID_GRUPO_ESPECIE)))"),
    };
}

// Looks the bulletin up by key, so it gives one row or none. The species group is outer-joined: a
// bulletin without a group is still found, with a null description.
QStringList boletim() {
    // The year in NUMERO_ANO comes from DATA, whereas forEmpresa builds its text from the ANO
    // column; the two agree only while ANO is the year of DATA. TIPO_ABATE leaves as stored, so
    // the reader has to treat null as own slaughter, which forEmpresa does in the query itself.
    return {
        QStringLiteral("SELECT /*PRG# 3287*/ BA.ID_BOLETIM_ABATE, BA.CODIGO_EMPRESA, BA.DATA, BA.NUMERO, BA.ANO,"),
        QStringLiteral("       BA.ID_GRUPO_ESPECIE, BA.AGRUPADO_GRUPO_ESPECIE, BA.TIPO_ABATE,"),
        QStringLiteral("       TO_CHAR(BA.NUMERO, '000')||'/'||TO_CHAR(BA.DATA, 'YYYY') NUMERO_ANO,"),
        QStringLiteral("       GE.DESCRICAO DESCRICAO_GRUPO_ESPECIE"),
        QStringLiteral("  FROM ZUVRA_PEC.BOLETIM_ABATE BA, ZUVRA_PEC.GRUPO_ESPECIE GE"),
        QStringLiteral(" WHERE BA.ID_BOLETIM_ABATE = :ID_BOLETIM_ABATE"),
        QStringLiteral("   AND GE.ID_GRUPO_ESPECIE(+) = BA.ID_GRUPO_ESPECIE"),
    };
}

}  // namespace boletim::sql::layout
