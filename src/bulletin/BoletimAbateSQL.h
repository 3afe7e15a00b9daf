#pragma once
// Statements of the bulletin screens, as lines. Values always reach them as
// bind parameters.

#include <QStringList>

namespace boletim::sql {

// List screen.
QStringList mainTable();          // MainTable: the bulletin list
QStringList updModify();          // UPD_MainTable, modify
QStringList updDelete();          // UPD_MainTable, delete
QStringList empresa();            // Q_Empresa: companies the user may work with
QStringList gerarBoletim();       // the generation block
QStringList saldosNegativos();    // a generated day's bulletins whose carried balance is negative
QStringList excluiFilhos();       // the child deletions and the postings' removal, in order (one statement each)
QStringList mesmaUF();            // Q_MesmaUF: entry invoices from the company's state
QStringList outrasUF();           // Q_OutrasUF: entry invoices from other states

// The predecessor of a bulletin, which gives its figure A (brought forward)
// on the detail screen, the printed back page and the layouts: the bulletin
// of the same company, species group and kind of slaughter (null kind counts
// as "P"), numbered one less in the bulletin's own year (ANO). For number 1
// it is the last bulletin (highest number) of that chain in the previous
// year, so that the head still in the pens on 31 December is carried into
// the new year. The host package numbers bulletins per company, year, kind
// and group, from 1 each year, so that this holds.

// Q_BoletimAnterior: the predecessor's NUMERO, ANO and SALDO_PROXIMO_BOLETIM
// (no row when there is none). One parameter, :ID_BOLETIM_ABATE (number), the
// key of the bulletin whose predecessor is wanted.
QStringList boletimAnterior();
// SQL condition that makes the row aliased `anterior` the predecessor of the
// row aliased `boletim` (both ZUVRA_PEC.BOLETIM_ABATE), e.g.
// condicaoBoletimAnterior("BANTERIOR", "BA").
QString condicaoBoletimAnterior(const QString& anterior, const QString& boletim);
// Scalar subquery: the predecessor of the bulletin aliased `boletim` as
// "NNN/YYYY" (e.g. "004/2024"), null when it has none.
QString numeroBoletimAnterior(const QString& boletim);
// Expression: the carried balance of the predecessor of the bulletin aliased
// `boletim`, 0 when it has none or its balance is null; through the host
// function ZUVRA_PEC.PKG_BOLETIM_ABATE.SALDO_PROXIMO_BOLETIM with the species
// group as fifth argument (number 0 of a year asks it for the chain's last
// bulletin of the year before).
QString saldoBoletimAnterior(const QString& boletim);

// Detail screen.
QStringList entradas();           // Q_Entradas

// Certificates.
QStringList certificado(int tipo);  // Q_CertificadoII (1) / Q_CertificadoIV (0)
QStringList certificadoInsert();
QStringList certificadoModify();
QStringList certificadoDelete();

}  // namespace boletim::sql
