// ppReport2: the ICMS credit statement of cattle, the annex of the bulletin,
// on one landscape legal sheet: the ICMS documents paid to other states, the
// entry invoices and the credit booked in the tax ledger, with its total,
// issuer, responsible's signature and tax post visa.

#include "bulletin/print/TabelaLayout.h"

namespace boletim::print::tabela::demonstrativo {

namespace {

const Elemento kCabecalho[] = {
    rot(46.8, 13.2, 89.4, 3.7, 8, false, E, "COMPROVANTE DO ICMS PAGO A OUTRA UNIDADE DA FEDERAÇÃO"),
    rot(213.3, 13.2, 36.8, 3.7, 8, false, E, "NOTA FISCAL DE ENTRADA "),
    rot(273.1, 14.3, 27.0, 3.7, 8, false, C, "CRÉDITO A UTILIZAR"),
    rot(6.3, 17.2, 6.1, 3.7, 8, false, E, "ANO"),
    cpo(13.0, 17.2, 9.0, 3.7, 8, E, "ANO"),
    txt(24.3, 17.5, 7.4, 7.7, 8, false, "ESPÉ-\nCIE"),
    rot(121.2, 17.5, 12.2, 3.7, 8, false, E, "BASE DE"),
    txt(141.0, 17.5, 7.4, 7.7, 8, false, "ALIQ.\n%"),
    rot(213.3, 17.5, 15.3, 3.7, 8, false, C, "VALOR DA "),
    rot(273.1, 17.7, 27.3, 3.7, 8, false, C, "NA CONTA GRÁFICA"),
    rot(33.3, 19.3, 7.4, 3.7, 8, false, E, "SÉRIE"),
    rot(45.2, 19.3, 11.4, 3.7, 8, false, E, "NÚMERO"),
    rot(83.1, 19.3, 13.0, 3.7, 8, false, E, "MUNICÍPIO"),
    rot(108.5, 19.3, 3.4, 3.7, 8, false, E, "UF"),
    rot(150.3, 19.3, 3.7, 3.7, 8, false, C, " A "),
    rot(155.6, 19.3, 21.2, 3.7, 8, false, E, "ICMS PAGO - R$"),
    rot(184.4, 19.3, 11.4, 3.7, 8, false, E, "NÚMERO"),
    rot(199.8, 19.3, 7.4, 3.7, 8, false, E, "SÉRIE"),
    rot(235.2, 19.3, 3.4, 3.7, 8, false, C, " B "),
    rot(238.6, 19.3, 26.5, 3.7, 8, false, E, "ICMS INCIDENTE - R$"),
    rot(268.8, 19.3, 3.4, 3.7, 8, false, C, " C "),
    rot(117.7, 20.9, 19.3, 4.2, 8, false, E, "CÁLCULO - R$"),
    rot(210.3, 20.9, 21.4, 3.7, 8, false, C, "OPERAÇÃO - R$"),
    rot(285.0, 21.2, 3.4, 3.7, 8, false, C, "R$"),
    rot(8.7, 21.7, 10.8, 3.7, 8, false, E, "DIA/MÊS"),
};

const Moldura kCabecalhoMolduras[] = {{5.8, 13.0, 295.5, 12.7}};

// "SÉRIE" is wider than its columns were: their right-hand rules stand clear of it.
#define COLUNAS(y1, y2)                                                                                     \
    ver(22.8, y1, y2), ver(33.1, y1, y2), ver(42.2, y1, y2), ver(72.2, y1, y2), ver(106.4, y1, y2),         \
        ver(114.3, y1, y2), ver(140.2, y1, y2), ver(149.2, y1, y2), ver(199.2, y1, y2), ver(208.5, y1, y2), \
        ver(234.4, y1, y2)
// The group borders at 181.2 and 268.0 start at the frame's top, the other columns below the group
// titles at 16.9. That horizontal rule stops at 268.0 because the credit heading needs two rows
// and would be struck through. The short rule at 21.2 parts the year from "DIA/MÊS".
const Regua kCabecalhoReguas[] = {
    COLUNAS(16.9, 25.4), ver(181.2, 13.0, 25.4), ver(268.0, 13.0, 25.4),
    hor(16.9, 5.8, 268.0), hor(21.2, 5.8, 22.5),
};

// Fourteen fields fill the fourteen columns made by the thirteen vertical rules. DOCUMENTO_ICMS
// may wrap and makes its line taller, while the other fields stay at the top of the line.
// SERIE_ICMS belongs to the tax document and SERIE to the entry invoice; exchanging them would
// still look plausible on paper.
const Elemento kLinha[] = {
    cpo(6.9, 0.0, 14.8, 3.7, 8, E, "DATA_ICMS"),
    cpo(23.3, 0.0, 10.3, 3.7, 8, E, "ESPECIE_ICMS"),
    cpo(34.1, 0.0, 6.3, 3.7, 8, E, "SERIE_ICMS"),
    memo(42.4, 0.0, 28.7, 3.7, 8, D, "DOCUMENTO_ICMS", true),
    cpo(73.0, 0.0, 33.3, 3.7, 8, E, "CIDADE_ICMS"),
    cpo(108.2, 0.0, 4.8, 3.7, 8, E, "UF"),
    cpo(115.4, 0.0, 23.5, 3.7, 8, D, "BASE_CALCULO", kDecimal),
    cpo(140.5, 0.0, 8.5, 3.7, 8, D, "ALIQUOTA_ICMS", "0 %"),
    cpo(151.1, 0.0, 28.6, 3.7, 8, D, "ICMS_PAGO", kDecimal),
    cpo(181.8, 0.0, 16.1, 3.7, 8, D, "NUMERO_NFE"),
    cpo(200.0, 0.0, 6.9, 3.7, 8, C, "SERIE"),
    cpo(209.6, 0.0, 23.8, 3.7, 8, D, "VALOR_OPERACAO", kDecimal),
    cpo(236.3, 0.0, 30.7, 3.7, 8, D, "ICMS_INCIDENTE", kDecimal),
    cpo(270.4, 0.0, 29.4, 3.7, 8, D, "CONTA_GRAFICA", kDecimal),
};

// The total stands at the foot of the credit column, below the rule at 132.3, so lines reaching
// past that height would run into it.
const Elemento kDetalhe[] = {
    rot(273.6, 132.8, 25.1, 2.6, 6, false, E, "TOTAL OU TRANSPORTE"),
    cpo(273.6, 136.3, 25.7, 4.0, 9, D, "TOTAL_CONTA_GRAFICA", kDecimal),
};

const Moldura kDetalheMolduras[] = {{5.8, 1.3, 295.5, 139.7}};

// The columns run the full height of the frame, overshooting it slightly at both ends so that no
// gap shows. The rule at 132.3 crosses the credit column alone, as no other column has a total.
const Regua kDetalheReguas[] = {
    COLUNAS(1.1, 141.1), ver(181.2, 1.1, 141.1), ver(268.0, 1.1, 141.1),
    hor(0.5, 5.8, 301.3, 1.0), hor(132.3, 268.3, 301.4),  // the top rule spans the frame
};
#undef COLUNAS

// The three ppVariable names are figures that the printout has to set under exactly these strings:
// the bulletin's number, what follows "DE", and the content of the signature box. CGC carries a
// mask here, so the digits 11222333000144 come out as 11.222.333/0001-44; the bulletin layouts
// give the same field no format.
const Elemento kSumario[] = {
    rot(13.0, 1.1, 36.2, 3.2, 7, false, C, "ANEXO AO BOLETIM DE ABATE"),
    rot(109.8, 1.6, 31.2, 3.2, 7, false, C, "CONTRIBUINTE EMITENTE"),
    rot(196.1, 1.6, 57.1, 3.2, 7, false, C, "DATA, NOME E ASSINATURA DO RESPONSÁVEL"),
    rot(264.1, 1.6, 30.2, 3.2, 7, false, C, "VISTO DO POSTO FISCAL"),
    rot(13.5, 4.5, 10.6, 3.2, 7, false, C, "NÚMERO"),
    rot(42.9, 4.5, 3.4, 3.2, 7, false, C, "DE"),
    rot(58.7, 5.8, 7.1, 3.2, 7, false, C, "NOME"),
    fig(197.6, 6.9, 16.7, 4.0, 9, E, "ppVariable10"),
    cpo(66.1, 8.5, 124.9, 4.0, 9, E, "RAZAO_SOCIAL"),
    fig(9.5, 9.0, 17.5, 4.0, 9, E, "ppVariable208"),
    fig(35.5, 9.0, 17.5, 4.0, 9, E, "ppVariable209"),
    rot(58.7, 13.8, 13.8, 3.2, 7, false, C, "ENDEREÇO"),
    rot(19.3, 16.7, 35.5, 1.9, 5, false, C, "GOVERNO DO ESTADO DE SÃO PAULO"),
    img(6.6, 17.2, 11.9, 12.2, "brasao"),
    cpo(66.1, 17.2, 124.9, 4.0, 9, E, "ENDERECO"),
    rot(19.6, 19.1, 34.9, 1.6, 4, false, C, "SECRETARIA DE ESTADO DOS NEGÓCIOS DA FAZENDA"),
    rot(58.7, 22.5, 13.2, 3.2, 7, false, C, "MUNICÍPIO"),
    cpo(66.1, 25.9, 124.9, 4.0, 9, E, "CIDADE"),
    txt(12.7, 30.4, 42.9, 7.4, 8, false, "DEMONSTRATIVO DE\nCRÉDITO DO ICMS - GADO"),
    rot(58.7, 31.2, 6.9, 3.2, 7, false, C, "CNAE"),
    rot(92.1, 31.2, 6.6, 3.2, 7, false, C, "CNPJ"),
    rot(147.9, 31.2, 27.3, 3.2, 7, false, C, "INSCRIÇÃO ESTADUAL"),
    cpo(66.1, 34.4, 22.0, 4.0, 9, E, "CNAE"),
    cpo(97.1, 34.4, 43.7, 4.0, 9, E, "CGC", "00.000.000/0000-00;0;"),
    cpo(153.7, 34.4, 36.5, 4.0, 9, E, "INSCRICAO_ESTADUAL"),
};

// The five boxes end on the same height, 40.0: the left column reaches it with two boxes, 14.6 +
// 25.4, the others with one, 0.8 + 39.2.
const Moldura kSumarioMolduras[] = {
    {5.8, 0.8, 51.3, 13.2},   {57.9, 0.8, 135.7, 39.2}, {194.5, 0.8, 61.6, 39.2},
    {256.9, 0.8, 44.5, 39.2}, {5.8, 14.6, 51.3, 25.4},
};

const Regua kSumarioReguas[] = {
    hor(4.2, 5.8, 57.1), hor(7.7, 5.8, 57.1), ver(31.5, 4.2, 13.7),
    hor(5.0, 57.9, 193.6), hor(13.0, 57.9, 193.6), hor(21.7, 57.9, 193.6), hor(30.4, 57.9, 193.6),
    ver(91.3, 30.4, 40.0), ver(147.1, 30.4, 40.0),
    hor(5.0, 194.5, 256.1), hor(5.0, 256.9, 301.4),
};

}  // namespace

// The width is already the long side, so the landscape flag must not lead to a second swap. The
// margins leave 208.25 mm of height.
const Pagina pagina = {355.6, 215.9, 1.3, 6.35, 0.4, 0.4, true, "Ofício", ""};

const Banda cabecalho = {"Cabecalho", 26.7, kCabecalho, kCabecalhoMolduras, kCabecalhoReguas};
// Header, detail and summary add up to 26.7 + 141.0 + 40.5 = 208.2 mm, within 0.05 mm of the
// printable height. Any growth of one band must be taken from another to keep the form on one
// sheet.
const Banda detalhe = {"Detalhe", 141.0, kDetalhe, kDetalheMolduras, kDetalheReguas};
const Banda linha = {"Linha", 4.2, kLinha};
const Banda sumario = {"Sumario", 40.5, kSumario, kSumarioMolduras, kSumarioReguas};
// From here to the rule above the total are 129.4 mm, room for 30 lines of 4.2 mm, or fewer when a
// document number wraps.
const double linhasTopo = 2.9;

}  // namespace boletim::print::tabela::demonstrativo
