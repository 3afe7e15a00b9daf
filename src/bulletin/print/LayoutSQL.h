#pragma once
// Statements of the report-layout printouts of the bulletin and of its ICMS
// credit statement, as lines. Values always reach them as bind parameters.

#include <QStringList>

namespace boletim::sql::layout {

// Staging: is there a line of this kind already, and the blocks that have the
// host package produce the lines (each commits after the call).
QStringList existeLinhaBoletim();        // :P_BOLETIM_ABATE
QStringList existeLinhaDemonstrativo();  // :P_BOLETIM_ABATE
QStringList relatorioBoletim();
QStringList relatorioDemonstrativo();

// Feeding queries of the layouts.
QStringList forEmpresa();                    // Q_For_Empresa
QStringList forOutraUF();                    // Q_For_OutraUF
QStringList forDemonstrativoCreditoICMS();   // Q_For_DemonstrativoCreditoICMS

// Ordinance parameter of the company: chooses the bulletin layout.
QStringList portariaBoletimAbate();
// Entries of the bulletin's day by origin (movement figures).
QStringList entradasPorOrigem();
// The bulletin row the printout works on, by key.
QStringList boletim();

}  // namespace boletim::sql::layout
