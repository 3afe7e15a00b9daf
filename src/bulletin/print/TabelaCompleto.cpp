// ppReport1: the slaughter bulletin on legal paper with its credit sections
// (II, IV), movement statement (V), mechanical counters (VI), observation,
// declaration and tax post visa.

#include "bulletin/print/TabelaLayout.h"

namespace boletim::print::tabela::completo {

namespace {

// The form's letterhead, species and slaughter row, and the tax box of block I. Left and width
// matter together: PORTARIA_CAT is right-aligned and ends at 66.4, the slash sits at 67.7 and the
// year starts at 69.8, so a number 45 of year 98 reads as "45 / 98" with no wide gap. The tax box
// has captions for ICMS due, credit used, amount to pay, deadline and payment but no field beside
// them, so this table prints no amounts there.
const Elemento kCabecalho[] = {
    rot(152.1, 6.9, 4.8, 4.2, 10, true, E, "N.º"),
    rot(49.5, 9.0, 54.5, 6.3, 16, true, E, "BOLETIM DE ABATE"),
    cpo(165.1, 10.6, 23.8, 4.2, 10, E, "NUMERO_ANO"),
    rot(79.1, 18.5, 45.0, 4.0, 9, true, E, "ESTABELECIMENTO EMITENTE"),
    rot(15.6, 23.8, 6.6, 3.2, 7, false, E, "Titular"),
    rot(149.5, 23.8, 20.4, 3.2, 7, false, E, "Inscrição Estadual"),
    cpo(24.3, 27.0, 121.4, 3.7, 8, E, "RAZAO_EMPRESA"),
    cpo(158.0, 27.0, 34.4, 3.7, 8, E, "INSCRICAO_ESTADUAL"),
    rot(15.6, 31.5, 10.3, 3.2, 7, false, E, "Endereço"),
    rot(149.5, 31.5, 20.9, 3.2, 7, false, E, "Inscrição no CNPJ"),
    cpo(24.3, 34.9, 121.4, 3.7, 8, E, "ENDERECO"),
    cpo(158.2, 34.9, 34.1, 3.7, 8, E, "CGC"),
    rot(59.3, 39.4, 10.3, 3.2, 7, false, E, "Município"),
    rot(140.5, 39.4, 3.2, 2.9, 7, false, E, "UF"),
    rot(149.5, 39.4, 6.9, 3.2, 7, false, E, "CNAE"),
    cpo(158.2, 43.1, 34.7, 3.7, 8, E, "CNAE"),
    cpo(60.3, 43.4, 78.3, 3.7, 8, E, "CIDADE"),
    cpo(141.6, 43.4, 5.6, 3.7, 8, E, "UF"),
    rot(81.8, 49.7, 38.4, 4.0, 9, true, E, "GADO ABATIDO - ESPÉCIE"),
    cpo(127.8, 49.7, 27.0, 3.7, 8, E, "DESCRICAO_ESPECIE_GRUPO"),
    // Each box ends just before its caption.
    caixa(65.4, 54.8, 6.35, 6.35, "myCheckBox1"),
    caixa(111.9, 54.8, 6.35, 6.35, "myCheckBox2"),
    rot(19.3, 55.8, 9.3, 3.7, 8, false, E, "ABATE"),
    rot(48.2, 55.8, 10.1, 3.7, 8, false, E, "LOCAL:"),
    rot(72.0, 55.8, 9.0, 3.7, 8, false, E, "Próprio"),
    rot(118.5, 55.8, 14.6, 3.7, 8, false, E, "de Terceiro"),
    rot(147.9, 55.8, 5.8, 3.7, 8, false, E, "Data"),
    cpo(156.4, 55.8, 17.2, 3.7, 8, E, "DATA"),
    rot(18.0, 64.0, 101.3, 4.0, 9, true, E, "I - GADO RECEBIDO DE ESTABELECIMENTO SITUADO NESTE ESTADO"),
    rot(16.1, 69.6, 40.5, 3.7, 8, false, E, "PAUTA FISCAL - PORT. CAT Nº"),
    cpo(60.3, 69.6, 6.1, 3.7, 8, D, "PORTARIA_CAT"),
    rot(67.7, 69.6, 0.8, 3.7, 8, false, E, "/"),
    cpo(69.8, 69.6, 11.4, 3.7, 8, E, "ANO_PORTARIA_CAT"),
    rot(112.4, 69.8, 29.9, 3.7, 8, false, E, "ALÍQUOTA APLICÁVEL"),
    rot(45.8, 74.9, 7.9, 3.2, 7, false, E, "Devido"),
    rot(90.2, 74.9, 18.0, 3.2, 7, false, E, "Crédito Utilizado"),
    rot(150.0, 74.9, 12.2, 3.2, 7, false, E, "A Recolher"),
    rot(28.3, 75.9, 6.3, 3.7, 8, false, E, "ICMS"),
    rot(49.7, 81.0, 10.3, 3.2, 7, false, E, "Prazo até"),
    rot(108.7, 81.0, 14.3, 3.2, 7, false, E, "Efetuado em"),
    rot(19.3, 83.6, 20.6, 3.7, 8, false, E, "RECOLHIMENTO"),
    rot(172.0, 84.1, 3.7, 3.2, 7, false, E, "GR"),
};

// The single true is the rounded flag; the grey flag keeps its default of false. The frames follow
// each other with a gap of about 1 mm: the address frame ends at 47.7, the species frame starts at
// 48.7.
const Moldura kCabecalhoMolduras[] = {
    {14.8, 6.3, 134.4, 10.3, true},  {150.3, 6.3, 49.7, 10.3, true}, {14.8, 17.5, 185.5, 30.2, true},
    {14.8, 48.7, 185.2, 13.0, true}, {14.6, 62.4, 185.5, 26.5, true},
};

// The horizontal rules cut the address frame into rows. The vertical at 149.0 stands just left of
// the captions at 149.5, and the one at 57.9 starts at 39.2 because it divides the city row alone.
// Both stop at 47.4, just inside the frame's bottom edge at 47.7.
const Regua kCabecalhoReguas[] = {
    hor(23.3, 14.8, 200.3), hor(31.0, 14.8, 200.3), hor(38.9, 14.8, 200.3), hor(54.5, 14.8, 200.0),
    hor(68.8, 14.6, 200.1), hor(74.3, 14.6, 200.1), hor(79.9, 14.6, 200.1),
    ver(149.0, 23.3, 47.4), ver(57.9, 39.2, 47.4),
};

const Elemento kLinhaDE[] = {
    cpo(15.1, 0.0, 17.5, 2.6, 6, E, "DESCRICAO_ESPECIE_GADO"),
    cpo(36.0, 0.0, 13.0, 2.6, 7, D, "QUANTIDADE", kInteiro),
    cpo(52.9, 0.0, 15.9, 2.6, 7, D, "VALOR_UNITARIO", kDecimal),
    cpo(83.9, 0.0, 19.6, 2.6, 7, D, "VALOR_TOTAL", kDecimal),
    cpo(117.5, 0.0, 18.3, 2.6, 7, D, "PESO", kDecimal),
    cpo(139.9, 0.0, 14.0, 2.6, 7, E, "NUMERO_CERTIFICADO"),
    cpo(154.3, 0.0, 6.2, 2.6, 7, C, "UF_CERTIFICADO"),
    cpo(179.4, 0.0, 18.5, 2.6, 7, D, "VALOR_CREDITO", kDecimal),
};

// The same fields as the line of block I, shifted so that the right edges meet the totals of block
// III. The total value ends at 86.0 + 18.0 = 104.0, as does its total at 72.2 + 31.8, and the
// credit ends at 198.4 in both. Moving or resizing a number here needs the same change in its FE.
// total, or the digits no longer line up.
const Elemento kLinhaFE[] = {
    cpo(15.3, 0.0, 16.9, 2.6, 6, E, "DESCRICAO_ESPECIE_GADO"),
    cpo(35.2, 0.0, 13.8, 2.6, 7, D, "QUANTIDADE", kInteiro),
    cpo(52.9, 0.0, 16.4, 2.6, 7, D, "VALOR_UNITARIO", kDecimal),
    cpo(86.0, 0.0, 18.0, 2.6, 7, D, "VALOR_TOTAL", kDecimal),
    cpo(118.0, 0.0, 18.3, 2.6, 7, D, "PESO", kDecimal),
    cpo(139.9, 0.0, 14.0, 2.6, 7, E, "NUMERO_CERTIFICADO"),
    cpo(154.3, 0.0, 6.2, 2.6, 7, C, "UF_CERTIFICADO"),
    cpo(180.7, 0.0, 17.7, 2.6, 7, D, "VALOR_CREDITO", kDecimal),
};

// Totals fields name their pipeline: "DE." block I, "FE." block III.
const Elemento kDetalhe[] = {
    rot(60.6, 1.9, 27.0, 4.0, 9, true, E, "DADOS DO ABATE"),
    rot(141.8, 1.9, 34.1, 4.0, 9, true, E, "II - CRÉDITO UTILIZADO"),
    txt(10.3, 8.2, 28.0, 10.6, 7, true, "Discrimina-\nção do \nGado"),
    txt(29.1, 8.2, 25.4, 10.6, 7, true, "Quantidade\nde\nCabeças"),
    txt(42.9, 8.2, 35.7, 10.6, 7, true, "Valor Unitário\nou\nPauta Fiscal"),
    txt(68.5, 8.2, 38.4, 9.0, 7, true, "Valor Tributado\n(Base Calculo)"),
    txt(90.5, 8.2, 61.4, 10.6, 7, true, "Peso das Peças\nInteiras (carne e ossos)\nKG"),
    txt(139.7, 8.2, 21.2, 10.1, 7, true, "\nCERT. Nº"),
    txt(160.1, 8.2, 40.7, 10.1, 7, true, "\nVALOR DO CRÉDITO"),
    img(4.5, 38.9, 9.5, 30.4, "vias"),
    rot(17.5, 92.1, 10.6, 3.7, 8, true, C, "SOMAS"),
    rot(144.7, 92.1, 10.6, 3.7, 8, true, C, "SOMAS"),
    cpo(33.9, 92.3, 15.1, 3.2, 7, D, "DE.TOTAL_QUANTIDADE", kInteiro),
    cpo(73.6, 92.3, 30.4, 3.2, 7, D, "DE.TOTAL_VALOR_TOTAL", kDecimal),
    cpo(108.2, 92.3, 28.0, 3.2, 7, D, "DE.TOTAL_PESO", kDecimalParenteses),
    cpo(164.3, 92.3, 34.4, 3.2, 7, D, "DE.TOTAL_VALOR_CREDITO", kDecimal),
    rot(17.2, 98.4, 100.8, 4.0, 9, true, E, "III - GADO RECEBIDO DIRETAMENTE DE OUTRA UNID. DA FEDERAÇÃO"),
    txt(141.3, 98.7, 56.8, 7.9, 9, true, "IV - CRÉDITO A UTILIZAR NA CONTA GRÁFICA"),
    rot(60.6, 103.5, 27.0, 3.4, 9, true, E, "DADOS DO ABATE"),
    txt(90.0, 108.0, 61.9, 10.6, 7, false, "Peso das Peças\nInteiras (carne e ossos)\nKG"),
    txt(158.8, 108.0, 42.6, 9.0, 7, false, "\nVALOR DO CRÉDITO"),
    txt(10.8, 108.2, 28.3, 10.6, 7, false, "Discrimina-\nção do\nGado"),
    txt(29.4, 108.2, 25.7, 10.6, 7, false, "Quantidade\nde\nCabeças"),
    txt(41.8, 108.2, 36.8, 10.6, 7, false, "Valor Unitário\nou\nPauta Fiscal"),
    txt(67.2, 108.2, 41.0, 9.3, 7, false, "Valor Tributado\n(Base Calculo)"),
    txt(140.5, 108.5, 20.4, 9.0, 7, false, "\nCERT. Nº"),
    rot(17.5, 198.2, 10.6, 3.7, 8, true, C, "SOMAS"),
    rot(144.7, 198.2, 10.6, 3.7, 8, true, C, "SOMAS"),
    cpo(34.4, 198.4, 14.6, 3.2, 7, D, "FE.TOTAL_QUANTIDADE", kInteiro),
    cpo(72.2, 198.4, 31.8, 3.2, 7, D, "FE.TOTAL_VALOR_TOTAL", kDecimal),
    cpo(107.2, 198.4, 29.1, 3.2, 7, D, "FE.TOTAL_PESO", kDecimal),
    cpo(165.1, 198.4, 33.3, 3.2, 7, D, "FE.TOTAL_VALOR_CREDITO", kDecimal),
};

// The heading frames of blocks I and III close under the third line of
// their column headings.
const Moldura kDetalheMolduras[] = {
    {14.6, 0.5, 122.8, 16.4, true},   {139.2, 0.5, 60.9, 15.6, true},  {14.6, 90.8, 122.8, 6.3, true},
    {139.2, 90.8, 60.9, 6.3, true},   {14.6, 97.6, 122.8, 19.3, true}, {139.2, 97.6, 60.9, 17.2, true},
    {14.6, 196.8, 122.8, 6.6, true},  {139.2, 196.8, 60.9, 6.6, true}, {14.6, 7.1, 122.8, 12.2},
    {139.2, 7.1, 60.9, 12.2},         {14.6, 107.4, 122.8, 10.6},      {139.2, 107.2, 60.9, 10.6},
    {49.7, 90.8, 20.9, 6.3, false, true}, {49.7, 196.8, 20.9, 6.6, false, true},
};

// Column rules through the heading frames, line areas and totals rows of
// both blocks; block edges; rules closing the line areas.
#define COLUNAS(y1, y2) ver(33.1, y1, y2), ver(49.7, y1, y2), ver(70.4, y1, y2), ver(105.0, y1, y2), ver(160.9, y1, y2)
// The macro expands to five vertical rules, one list entry each, so that a column position is
// written once for the headings, lines and totals of both blocks. Neighbouring segments overlap a
// little to avoid a visible break: the headings end at 19.0 while the line area's rules start at
// 18.8. The outer edges are needed from 18.8 to 91.0 because no frame surrounds the lines there.
// The closing rules come in pairs, ending at 137.4 and resuming at 139.4, to leave the gutter
// between the left and right blocks open.
const Regua kDetalheReguas[] = {
    COLUNAS(7.4, 19.0), COLUNAS(18.8, 91.0), COLUNAS(90.8, 96.9),
    COLUNAS(107.4, 119.0), COLUNAS(118.0, 195.8), COLUNAS(196.8, 203.1),
    ver(14.6, 18.8, 91.0), ver(137.1, 18.8, 91.0), ver(139.2, 18.8, 91.0), ver(199.8, 18.8, 91.0),
    ver(14.6, 118.0, 195.8), ver(137.1, 118.0, 195.8), ver(139.2, 118.0, 195.8), ver(199.8, 118.0, 195.8),
    hor(90.8, 14.6, 137.4), hor(90.8, 139.4, 200.0), hor(195.8, 14.6, 137.4), hor(195.8, 139.4, 200.0),
    // The heavy rule sat at 176.7, through the 23rd line of block III; it
    // closes the line area instead, on the totals frame's top edge.
    hor(102.9, 14.6, 137.1), hor(196.8, 14.8, 199.7, 6.0),
};
#undef COLUNAS

// Nothing is added up here; the figures arrive already set and the captions tell how they relate.
// With an opening balance A of 120 and entries of 30 and 20, B is 50 and C is 170; exits of 90 and
// 10 make D 100 and leave E at 70. Parts, B and D end at 151.1 in the inner column, while A, C and
// E stand in the outer one. The names of the two extra exits are fields, their amounts figures.
// OBSERVACAO does not grow: it is cut at 212.7, before the declaration at 215.6.
const Elemento kSumarioTitulo[] = {
    rot(17.2, 10.6, 77.0, 4.0, 9, true, E, "V - DEMONSTRATIVO DA MOVIMENTAÇÃO DO GADO"),
    rot(156.6, 16.7, 2.1, 3.7, 8, false, E, "A"),
    fig(160.6, 16.7, 12.2, 3.7, 8, D, kFigA),
    rot(16.1, 16.9, 27.3, 3.2, 7, false, E, "SALDO DO BOLETIM Nº"),
    cpo(45.0, 16.9, 17.2, 3.2, 8, E, "NUMERO_BOLETIM_ANTERIOR"),
    rot(46.0, 27.5, 20.4, 3.7, 8, false, E, "DESTE ESTADO"),
    fig(138.9, 27.5, 12.2, 3.7, 8, D, kFigDeste),
    rot(19.6, 32.8, 15.1, 3.7, 8, true, E, "ENTRADAS"),
    rot(46.0, 35.2, 48.4, 3.7, 8, false, E, "DE OUTRA UNIDADE DA FEDERAÇÃO"),
    fig(138.9, 35.2, 12.2, 3.7, 8, D, kFigOutro),
    rot(46.3, 41.8, 8.2, 3.7, 8, false, E, "SOMA"),
    rot(134.9, 41.8, 1.9, 3.7, 8, false, E, "B"),
    fig(138.9, 41.8, 12.2, 3.7, 8, D, kFigB),
    rot(129.4, 50.0, 24.6, 3.7, 8, false, E, "SUBTOTAL (A + B)"),
    rot(156.6, 50.0, 1.9, 3.7, 8, false, E, "C"),
    fig(160.3, 50.0, 12.2, 3.7, 8, D, kFigC),
    rot(46.3, 59.5, 11.1, 3.7, 8, false, E, "ABATES"),
    fig(138.9, 59.5, 12.2, 3.7, 8, D, kFigAbates),
    rot(46.3, 67.2, 18.8, 3.7, 8, false, E, "SAÍDAS EM PÉ"),
    fig(138.9, 67.2, 12.2, 3.7, 8, D, kFigEmPe),
    cpo(46.3, 74.9, 35.7, 3.7, 8, E, "DESCRICAO_SAIDA1"),
    fig(137.3, 74.9, 13.8, 3.7, 8, D, kFigSaida1),
    rot(22.0, 77.8, 10.6, 3.7, 8, true, E, "SAÍDAS"),
    cpo(46.0, 82.5, 36.5, 3.7, 8, E, "DESCRICAO_SAIDA2"),
    fig(137.3, 82.5, 13.8, 3.7, 8, D, kFigSaida2),
    rot(46.3, 97.4, 8.2, 3.7, 8, false, E, "SOMA"),
    rot(134.9, 97.4, 1.9, 3.7, 8, false, E, "D"),
    fig(138.9, 97.4, 12.2, 3.7, 8, D, kFigD),
    rot(93.1, 106.1, 60.9, 3.7, 8, false, E, "Saldo que passa para o boletim seguinte (C - D)"),
    rot(156.6, 106.1, 1.6, 3.7, 8, false, E, "E"),
    fig(160.3, 106.1, 12.2, 3.7, 8, D, kFigE),
    rot(17.2, 115.6, 48.7, 3.7, 8, true, E, "VI - CONTROLADORES MECÂNICOS"),
    rot(63.2, 121.2, 9.8, 3.7, 8, true, E, "DADOS"),
    rot(144.7, 121.2, 16.9, 3.7, 8, true, E, "1 CARCAÇA"),
    rot(174.9, 121.2, 19.3, 3.7, 8, true, E, "1/2 CARCAÇA"),
    rot(71.4, 127.5, 3.4, 3.7, 8, false, E, "SF"),
    rot(17.2, 127.8, 22.5, 3.2, 7, false, E, "Número do Aparelho"),
    rot(17.2, 135.7, 43.4, 3.2, 7, false, E, "Leitura após as passagens deste abate"),
    rot(17.2, 143.4, 16.4, 3.2, 7, false, E, "Leitura anterior"),
    rot(17.2, 151.1, 37.0, 3.2, 7, false, E, "Passagens relativas a este abate"),
    rot(17.5, 159.3, 7.4, 3.7, 8, false, E, "OBS.:"),
    memo(25.1, 159.3, 172.8, 53.4, 7, E, "OBSERVACAO", false),
    rot(17.2, 215.6, 122.5, 3.7, 8, false, E,
        "Declaramos, sob as penas da lei, que os dados do presente boletim são expressão da verdade."),
    rot(77.0, 235.7, 3.7, 3.7, 8, false, E, "Em"),
    rot(118.5, 235.7, 20.9, 3.2, 7, false, E, "nome do signatário"),
    cpo(83.1, 236.0, 22.5, 3.2, 8, E, "DATA"),
};

// The VI heading frame closes under "Número do Aparelho"; the observation
// frame and its heavy rules lie above its first line and below its last.
const Moldura kSumarioTituloMolduras[] = {
    {14.6, 10.1, 185.5, 14.3, true},  {14.6, 97.6, 185.5, 15.7, true}, {14.6, 114.8, 185.5, 16.0, true},
    {14.6, 141.6, 185.5, 14.8, true}, {14.8, 158.0, 185.5, 14.8, true}, {14.8, 186.0, 185.5, 27.3, true},
    {14.8, 214.6, 185.5, 28.3, true}, {155.8, 15.9, 29.4, 5.3, true},   {134.1, 41.0, 29.4, 5.3, true},
    {155.8, 49.2, 29.4, 5.3, true},   {134.1, 96.6, 29.4, 5.3, true},   {155.8, 105.3, 29.4, 5.3, true},
    {14.6, 21.7, 185.5, 81.8},        {14.6, 119.9, 185.5, 29.1},       {14.8, 159.1, 185.5, 39.8},
};

// The short rules from 134.1 to 162.9 underline the amounts, and those from 46.3 to 81.8 the exit
// descriptions. The pair at 94.2 marks a third extra exit row that has neither field nor figure.
// The vertical at 40.2 is broken between 47.7 and 56.1 so that it does not cross the subtotal row.
// Those at 138.6 and 169.8 separate the two carcass columns of section VI, whose readings have
// captions but no fields. The rule at 234.4 is the signature line above its caption.
const Regua kSumarioTituloReguas[] = {
    hor(15.1, 14.6, 200.1), hor(47.6, 14.6, 200.1), hor(55.8, 14.6, 200.1),
    hor(31.0, 134.1, 162.9), hor(38.6, 134.1, 162.9), hor(63.8, 134.1, 162.9), hor(71.4, 134.1, 162.9),
    hor(79.1, 134.1, 162.9), hor(86.8, 134.1, 162.9), hor(94.2, 134.1, 162.9),
    hor(79.1, 46.3, 81.8), hor(86.8, 46.3, 81.8), hor(94.2, 46.3, 81.8),
    hor(125.4, 14.6, 200.1), hor(133.3, 14.6, 200.1), hor(141.3, 14.6, 200.1),
    hor(159.1, 15.1, 200.0, 3.0), hor(210.4, 15.1, 200.0, 3.0),
    hor(234.4, 118.3, 197.9),
    ver(40.2, 22.0, 47.7), ver(40.2, 56.1, 103.2),
    ver(138.6, 115.1, 156.4), ver(169.8, 115.1, 156.4),
};

// The visa has two places, marked 1º and 2º, one on each side of the vertical rule at 105.3. Both
// stay empty below the marks, as no field belongs to them.
const Elemento kSumarioDetalhe[] = {
    rot(88.6, 1.1, 35.2, 3.7, 8, true, E, "VISTO DO POSTO FISCAL"),
    rot(15.6, 7.4, 2.9, 3.7, 8, false, E, "1º"),
    rot(106.6, 7.4, 2.9, 3.7, 8, false, E, "2º"),
};

// Two rounded frames give the block its rounded top and bottom, and the square one, last in the
// array, forms the straight middle. It runs from 6.1 to 44.5 and so overlaps the lower 9.5 mm of
// the first and the upper 3.8 mm of the second. A change to one height has to be carried over to
// the others.
const Moldura kSumarioDetalheMolduras[] = {
    {14.6, 0.8, 185.5, 14.8, true},
    {14.6, 40.7, 185.5, 14.8, true},
    {14.6, 6.1, 185.5, 38.4},
};

// The horizontal rule repeats the bottom edge of the square frame, 6.1 + 38.4 = 44.5. The vertical
// starts at that frame's top and ends at 55.3, just inside the lower rounded frame, which closes
// at 55.5.
const Regua kSumarioDetalheReguas[] = {
    hor(44.5, 14.8, 199.7),
    ver(105.3, 6.1, 55.3),
};

}  // namespace

// The margins leave 355.6 - 1.2 - 0.8 = 353.6 mm of height for the bands. The header and detail
// bands take 303.5 of it, and the remaining 50.1 mm cannot hold the 243.7 mm band with section V.
const Pagina pagina = {215.9, 355.6, 1.2, 0.8, 1.5, 1.3, false, "Ofício", "Bandeja de papel superi"};

// A band only views its arrays through spans, which is sound because they live as long as the
// program. The objects are const at namespace scope and would be private to this file but for the
// extern declarations in the header, so a new band needs one there too. The height of 90.2 clears
// the lowest frame, which ends at 88.9.
const Banda cabecalho = {"Cabecalho", 90.2, kCabecalho, kCabecalhoMolduras, kCabecalhoReguas};
const Banda detalhe = {"Detalhe", 213.3, kDetalhe, kDetalheMolduras, kDetalheReguas};
const Banda linhaDE = {"LinhaDE", 2.6, kLinhaDE};
// The 77.8 mm area of block III holds 29 lines, which take 75.4 mm. A taller line lowers that
// number and has to be matched by the field heights in its table.
const Banda linhaFE = {"LinhaFE", 2.6, kLinhaFE};
// The last frame ends at 214.6 + 28.3 = 242.9, which leaves 0.8 mm spare.
const Banda sumarioTitulo = {"SumarioTitulo", 243.7, kSumarioTitulo, kSumarioTituloMolduras, kSumarioTituloReguas};
// Together with the title band this makes 299.5 mm, which fits within the 353.6 mm of one page.
const Banda sumarioDetalhe = {"SumarioDetalhe", 55.8, kSumarioDetalhe, kSumarioDetalheMolduras, kSumarioDetalheReguas};
// This is the summary band's own height and reserves no room for section V, which alone needs
// 243.7 mm.
const double sumarioAltura = 5.3;
// Measured from the top of the summary band, it leaves 4.2 mm of that band below the subreport's
// top.
const double sumarioSubTopo = 1.1;
// Each line area ends on the rule closing it (90.8, 195.8), so that a line
// past the area's room moves the rule and the totals frame down below it.
const double areaDETopo = 19.1, areaDEAltura = 71.7, areaFETopo = 118.0, areaFEAltura = 77.8;

}  // namespace boletim::print::tabela::completo
