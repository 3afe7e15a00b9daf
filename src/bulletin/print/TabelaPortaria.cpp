// ppReport3: the shorter bulletin of the companies under an ordinance:
// taxpayer, species, kind of slaughter and date, the animals from this state
// and from other states with their totals, the movement statement, the
// observation and the declaration. Square frames, no credit sections.

#include "bulletin/print/TabelaLayout.h"

namespace boletim::print::tabela::portaria {

namespace {

// Captions and values share a row here, which keeps the heading to 48.7 mm against 90.2 in the
// full bulletin. The check boxes have names of their own, myCheckBox3 and myCheckBox4, so code
// that ticks a box has to tell the two layouts apart. No field stands between "ALÍQUOTA APLICÁVEL"
// and its percent sign, so the rate stays blank.
const Elemento kCabecalho[] = {
    rot(152.1, 4.5, 40.5, 4.2, 10, true, E, "BOLETIM DE ABATE N.º"),
    rot(17.7, 6.6, 27.6, 4.2, 10, true, E, "CONTRIBUINTE "),
    cpo(165.1, 8.7, 23.8, 4.2, 10, E, "NUMERO_ANO"),
    rot(20.1, 13.2, 6.6, 3.2, 7, false, E, "Titular"),
    cpo(27.5, 13.2, 118.5, 3.7, 8, E, "RAZAO_EMPRESA"),
    rot(149.5, 13.2, 3.4, 3.2, 7, false, E, "IE"),
    cpo(158.0, 13.2, 34.4, 3.7, 8, E, "INSCRICAO_ESTADUAL"),
    rot(16.4, 19.1, 10.3, 3.2, 7, false, E, "Endereço"),
    cpo(27.5, 19.1, 119.3, 3.7, 8, E, "ENDERECO"),
    rot(149.5, 19.1, 7.4, 3.2, 7, false, E, "CNPJ"),
    cpo(158.2, 19.1, 34.1, 3.7, 8, E, "CGC"),
    rot(16.4, 24.9, 10.3, 3.2, 7, false, E, "Município"),
    cpo(27.5, 24.9, 78.3, 3.7, 8, E, "CIDADE"),
    rot(136.5, 24.9, 3.2, 2.9, 7, false, E, "UF"),
    cpo(140.8, 24.9, 5.6, 3.7, 8, E, "UF"),
    rot(149.5, 24.9, 6.9, 3.2, 7, false, E, "CNAE"),
    cpo(158.2, 24.9, 34.7, 3.7, 8, E, "CNAE"),
    rot(81.8, 32.0, 38.6, 4.0, 9, true, E, "GADO ABATIDO - ESPÉCIE"),
    cpo(127.8, 32.0, 27.3, 3.7, 8, E, "DESCRICAO_ESPECIE_GRUPO"),
    // Each box ends just before its caption.
    caixa(65.1, 36.5, 6.6, 6.35, "myCheckBox3"),
    caixa(111.6, 36.5, 6.6, 6.35, "myCheckBox4"),
    rot(19.3, 37.6, 9.5, 3.7, 8, false, E, "ABATE"),
    rot(48.2, 37.6, 10.3, 3.7, 8, false, E, "LOCAL:"),
    rot(72.0, 37.6, 9.3, 3.7, 8, false, E, "Próprio"),
    rot(118.5, 37.6, 14.8, 3.7, 8, false, E, "de Terceiro"),
    rot(147.9, 37.6, 6.1, 3.7, 8, false, E, "Data"),
    cpo(156.4, 37.6, 17.5, 3.7, 8, E, "DATA"),
    rot(16.1, 43.1, 40.7, 3.7, 8, false, E, "PAUTA FISCAL - PORT. CAT Nº"),
    cpo(60.3, 43.1, 6.3, 3.7, 8, D, "PORTARIA_CAT"),
    rot(67.7, 43.1, 1.1, 3.7, 8, false, E, "/"),
    cpo(69.8, 43.1, 11.6, 3.7, 8, E, "ANO_PORTARIA_CAT"),
    rot(112.4, 43.4, 30.2, 3.7, 8, false, E, "ALÍQUOTA APLICÁVEL"),
    rot(190.5, 43.4, 3.7, 3.7, 8, false, E, "%"),
};

// The second frame ends at 42.4 and the third starts at 42.1, so that they meet in what looks like
// a single shared edge.
const Moldura kCabecalhoMolduras[] = {
    {14.8, 3.4, 185.5, 26.2},
    {14.8, 31.0, 185.5, 11.4},
    {14.8, 42.1, 185.5, 6.1},
};

// The vertical spans the whole first frame, 3.4 to 29.6, and parts the bulletin number and the
// registrations from the taxpayer's name and address. The rule at 36.8 separates the species from
// the slaughter row.
const Regua kCabecalhoReguas[] = {
    hor(12.7, 14.8, 200.3), hor(18.0, 14.8, 200.3), hor(23.5, 14.8, 200.3), hor(36.8, 14.8, 200.0),
    ver(149.0, 3.4, 29.6),
};

// Five columns bounded by the detail band's rules at 43.9, 74.3, 108.0 and 154.3; certificate, its
// state and credit are left out. The numbers end just short of the rule to their right, the
// quantity at 71.9 and the total value at 151.4.
const Elemento kLinhaDE[] = {
    cpo(18.5, 0.0, 22.8, 2.6, 6, E, "DESCRICAO_ESPECIE_GADO"),
    cpo(54.2, 0.0, 17.7, 2.6, 7, D, "QUANTIDADE", kInteiro),
    cpo(82.5, 0.0, 23.3, 2.6, 7, D, "VALOR_UNITARIO", kDecimal),
    cpo(128.6, 0.0, 22.8, 2.6, 7, D, "VALOR_TOTAL", kDecimal),
    cpo(173.6, 0.0, 23.0, 2.6, 7, D, "PESO", kDecimal),
};

// This needs a table of its own because the other-state block has its rules at 73.8 and 107.7,
// slightly left of those above. The unit value ends at 105.8 and so clears the second of them.
const Elemento kLinhaFE[] = {
    cpo(19.6, 0.0, 21.4, 2.6, 6, E, "DESCRICAO_ESPECIE_GADO"),
    cpo(54.8, 0.0, 17.2, 2.6, 7, D, "QUANTIDADE", kInteiro),
    cpo(87.0, 0.0, 18.8, 2.6, 7, D, "VALOR_UNITARIO", kDecimal),
    cpo(128.6, 0.0, 22.8, 2.6, 7, D, "VALOR_TOTAL", kDecimal),
    cpo(176.7, 0.0, 20.4, 2.6, 7, D, "PESO", kDecimal),
};

// The band prints totals from two pipelines, which is why those names carry DE. or FE. while the
// line tables use bare names. Unit values have no total. VALOR_TOTAL is headed as the taxable
// value in the first block and as plain total value in the second. "Valor Total" is declared as a
// multi-line text despite its single line, which centres it over its column. A negative weight
// total shows in parentheses in the first block and with a minus sign in the second.
const Elemento kDetalhe[] = {
    rot(39.7, 1.9, 127.5, 4.0, 9, true, E, "GADO RECEBIDO DE ESTABELECIMENTO SITUADO NESTE ESTADO - DADOS DO ABATE"),
    txt(16.4, 7.7, 26.2, 9.0, 7, true, "Discriminação \ndo \nGado"),
    txt(46.6, 7.7, 25.9, 9.0, 7, true, "Quantidade\nde\nCabeças"),
    txt(76.7, 7.7, 29.1, 9.0, 7, true, "Valor Unitário\nou\nPauta Fiscal"),
    txt(110.1, 7.7, 42.3, 8.7, 7, true, "Valor Tributado\n(Base Calculo)"),
    txt(156.6, 7.7, 40.5, 8.7, 7, true, "Peso das Peças\nInteiras (carne e ossos)\nKG"),
    rot(23.8, 87.3, 12.4, 3.7, 8, true, C, "SOMAS"),
    cpo(46.3, 87.3, 26.2, 3.2, 7, D, "DE.TOTAL_QUANTIDADE", kInteiro),
    cpo(109.8, 87.3, 42.3, 3.2, 7, D, "DE.TOTAL_VALOR_TOTAL", kDecimal),
    cpo(157.4, 87.3, 39.7, 3.2, 7, D, "DE.TOTAL_PESO", kDecimalParenteses),
    rot(34.4, 93.4, 127.8, 4.0, 9, true, E, "GADO RECEBIDO DIRETAMENTE DE OUTRA UNID. DA FEDERAÇÃO - DADOS DO ABATE"),
    txt(16.4, 98.4, 26.2, 8.7, 7, true, "Discriminação \ndo\nGado"),
    txt(45.0, 98.4, 27.5, 9.0, 7, true, "Quantidade\nde\nCabeças"),
    txt(76.2, 98.4, 29.6, 8.7, 7, true, "Valor Unitário\nou\nPauta Fiscal"),
    txt(157.4, 98.4, 39.7, 8.7, 7, true, "Peso das Peças\nInteiras (carne e ossos)\nKG"),
    txt(109.0, 98.7, 43.9, 8.7, 7, true, "Valor Total"),
    rot(25.7, 183.4, 10.6, 3.7, 8, true, C, "SOMAS"),
    cpo(45.8, 183.4, 26.7, 3.2, 7, D, "FE.TOTAL_QUANTIDADE", kInteiro),
    cpo(111.7, 183.4, 40.5, 3.2, 7, D, "FE.TOTAL_VALOR_TOTAL", kDecimal),
    cpo(157.4, 183.4, 40.0, 3.2, 7, D, "FE.TOTAL_PESO", kDecimal),
};

// The heading frames close under the third line of their column headings.
const Moldura kDetalheMolduras[] = {
    {14.6, 0.5, 185.5, 15.9}, {14.6, 7.1, 185.5, 10.3},  {14.6, 86.5, 185.5, 5.0},
    {14.6, 92.3, 185.5, 14.8}, {14.6, 97.6, 185.5, 10.3}, {14.6, 182.3, 185.5, 5.6},
};

// Each column is drawn in three pieces, for headings, lines and totals, and the heading pieces run
// about 1 mm into the line area so that no break shows. The rules at 14.6 and 199.8 supply the
// outer edges between the heading and totals frames, where no frame surrounds the lines. Only the
// other-state block has a closing rule, on its totals frame's top at 182.3; the first block is
// closed by the totals frame at 86.5.
const Regua kDetalheReguas[] = {
    // this-state block
    ver(43.9, 7.4, 19.0), ver(74.3, 7.4, 19.0), ver(108.0, 7.4, 19.0), ver(154.3, 7.4, 19.0),
    ver(43.9, 18.0, 87.3), ver(74.3, 18.0, 86.3), ver(108.0, 18.0, 86.3), ver(154.3, 18.0, 86.3),
    ver(74.3, 86.5, 91.0), ver(108.0, 86.5, 91.0), ver(154.3, 86.5, 91.0), ver(43.9, 86.5, 91.0),
    ver(14.6, 16.4, 86.8), ver(199.8, 16.4, 86.5),
    // other-state block
    ver(43.9, 97.6, 109.2), ver(73.8, 97.6, 109.2), ver(107.7, 97.6, 109.2), ver(154.3, 97.6, 109.2),
    ver(43.9, 108.2, 182.3), ver(73.8, 108.2, 182.3), ver(107.7, 108.2, 182.3), ver(154.3, 108.2, 182.3),
    ver(43.9, 182.3, 187.6), ver(73.8, 182.3, 187.6), ver(107.7, 182.3, 187.6), ver(154.3, 182.3, 187.6),
    ver(14.6, 108.2, 182.3), ver(199.8, 108.2, 182.3),
    hor(182.3, 14.6, 200.1),
};

// The figures have the same names as in the full bulletin, so one set of values serves both
// layouts. B and D end at 151.1 together with the amounts they sum, while A, C and E end near
// 182.8, which keeps balances apart from movements. OBSERVACAO is cut at its box: it ends at 78.4,
// inside its frame that closes at 79.3, and a longer text loses its end rather than pushing the
// declaration down.
const Elemento kSumario[] = {
    rot(17.2, 1.1, 72.2, 4.0, 9, true, E, "DEMONSTRATIVO DA MOVIMENTAÇÃO DO GADO"),
    rot(16.1, 6.3, 27.3, 3.2, 7, false, E, "SALDO DO BOLETIM Nº"),
    cpo(45.0, 6.3, 17.2, 3.2, 8, E, "NUMERO_BOLETIM_ANTERIOR"),
    fig(160.6, 6.3, 22.2, 3.7, 8, D, kFigA),
    rot(155.3, 6.6, 2.1, 3.7, 8, false, E, "A"),
    rot(46.0, 11.6, 20.4, 3.7, 8, false, E, "DESTE ESTADO"),
    fig(138.9, 11.6, 12.2, 3.7, 8, D, kFigDeste),
    rot(46.0, 16.1, 48.4, 3.7, 8, false, E, "DE OUTRA UNIDADE DA FEDERAÇÃO"),
    fig(138.9, 16.1, 12.2, 3.7, 8, D, kFigOutro),
    rot(19.6, 16.9, 15.1, 3.7, 8, true, E, "ENTRADAS"),
    rot(58.5, 20.6, 8.2, 3.7, 8, false, E, "SOMA"),
    rot(134.9, 20.6, 1.9, 3.7, 8, false, E, "B"),
    fig(138.9, 20.6, 12.2, 3.7, 8, D, kFigB),
    rot(50.8, 25.7, 24.6, 3.7, 8, false, E, "SUBTOTAL (A + B)"),
    rot(155.3, 25.7, 1.9, 3.7, 8, false, E, "C"),
    fig(160.9, 25.7, 22.0, 3.7, 8, D, kFigC),
    rot(46.3, 31.5, 11.1, 3.7, 8, false, E, "ABATES"),
    fig(138.9, 31.5, 12.2, 3.7, 8, D, kFigAbates),
    rot(46.3, 36.2, 18.8, 3.7, 8, false, E, "SAÍDAS EM PÉ"),
    fig(138.9, 36.2, 12.2, 3.7, 8, D, kFigEmPe),
    cpo(46.3, 41.0, 35.7, 3.7, 8, E, "DESCRICAO_SAIDA1"),
    fig(137.3, 41.0, 13.8, 3.7, 8, D, kFigSaida1),
    rot(22.0, 43.7, 10.6, 3.7, 8, true, E, "SAÍDAS"),
    cpo(46.0, 46.0, 36.5, 3.7, 8, E, "DESCRICAO_SAIDA2"),
    fig(137.3, 46.0, 13.8, 3.7, 8, D, kFigSaida2),
    rot(58.5, 51.1, 8.2, 3.7, 8, false, E, "SOMA"),
    rot(134.9, 51.1, 1.9, 3.7, 8, false, E, "D"),
    fig(138.9, 51.1, 12.2, 3.7, 8, D, kFigD),
    rot(50.8, 57.7, 60.9, 3.4, 8, false, E, "Saldo que passa para o boletim seguinte (C - D)"),
    rot(155.3, 57.7, 1.6, 3.4, 8, false, E, "E"),
    fig(159.3, 57.7, 23.5, 3.4, 8, D, kFigE),
    rot(17.2, 64.6, 7.4, 3.7, 8, false, E, "OBS.:"),
    memo(24.9, 64.6, 172.8, 13.8, 7, E, "OBSERVACAO", false),
    rot(16.9, 81.2, 122.5, 3.7, 8, false, E,
        "Declaramos, sob as penas da lei, que os dados do presente boletim são expressão da verdade."),
    rot(66.7, 90.5, 3.7, 3.7, 8, false, E, "Em"),
    cpo(72.8, 90.5, 22.5, 3.2, 8, E, "DATA"),
    rot(136.0, 93.9, 22.5, 3.2, 7, false, E, "nome do signatário"),
};

// The title frame and the movement frame overlap from 10.8 to 14.8. The other three stand clear of
// each other by about 1 mm, and the last one ends at 98.7.
const Moldura kSumarioMolduras[] = {
    {14.6, 0.5, 185.5, 14.3}, {14.6, 10.8, 185.5, 45.0}, {14.6, 56.6, 185.5, 5.8},
    {14.6, 63.2, 185.5, 16.1}, {14.6, 80.2, 185.5, 18.5},
};

// The vertical at 154.3 appears only in the rows of A, C and E; carried on through the others it
// would cut the amount rules, which run from 134.1 to 162.9. The vertical at 40.2 pauses between
// 25.1 and 30.7 to leave the subtotal row whole. The rule at 93.1 is the signature line, just
// above its caption at 93.9.
const Regua kSumarioReguas[] = {
    hor(5.6, 14.6, 200.1), hor(25.1, 14.6, 199.8), hor(30.4, 14.8, 200.0),
    hor(15.6, 134.1, 162.9), hor(20.1, 134.1, 162.9), hor(35.5, 134.1, 162.9), hor(40.2, 134.1, 162.9),
    hor(45.2, 134.1, 162.9), hor(50.3, 134.1, 162.9),
    hor(45.2, 46.3, 81.8), hor(50.3, 46.3, 81.8),
    hor(64.4, 14.8, 199.7, 3.0),  // above the observation's first line
    hor(93.1, 108.0, 187.6),
    ver(40.2, 11.1, 25.1), ver(40.2, 30.7, 55.6),
    ver(154.3, 5.6, 10.9), ver(154.3, 25.1, 30.4), ver(154.3, 56.9, 62.5),
};

}  // namespace

// The values equal those of the full bulletin but are written out separately, so a change of
// paper, tray or margin has to be made in both. The printable height is 353.6 mm.
const Pagina pagina = {215.9, 355.6, 1.2, 0.8, 1.5, 1.3, false, "Ofício", "Bandeja de papel superi"};

// The last frame ends at 48.2, half a millimetre before the band does.
const Banda cabecalho = {"Cabecalho", 48.7, kCabecalho, kCabecalhoMolduras, kCabecalhoReguas};
// With the header and summary bands this makes 336.3 mm, so the form fits on one page with 17.3 mm
// to spare. That is enough for the detail to grow by six lines of 2.6 mm.
const Banda detalhe = {"Detalhe", 188.4, kDetalhe, kDetalheMolduras, kDetalheReguas};
// The first block's area, 68.0 mm from 18.0, holds 26 lines and ends at 86.0, just above the
// totals frame.
const Banda linhaDE = {"LinhaDE", 2.6, kLinhaDE};
// The other-state area is exactly 28 lines high, 28 x 2.6 = 72.8, so even a slightly taller line
// would cost it one.
const Banda linhaFE = {"LinhaFE", 2.6, kLinhaFE};
// A single band carries movement, observation and declaration, where the full bulletin spreads its
// closing sections over two.
const Banda sumario = {"Sumario", 99.2, kSumario, kSumarioMolduras, kSumarioReguas};
// The other-state area ends on its closing rule (182.3), so that lines past
// its 28th move the rule and the totals frame down with them.
const double areaDETopo = 18.0, areaDEAltura = 68.0, areaFETopo = 109.5, areaFEAltura = 72.8;

}  // namespace boletim::print::tabela::portaria
