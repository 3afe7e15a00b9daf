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
QStringList excluiFilhos();       // the three child deletions, in order (one statement each)
QStringList mesmaUF();            // Q_MesmaUF: entry invoices from the company's state
QStringList outrasUF();           // Q_OutrasUF: entry invoices from other states

// Detail screen.
QStringList boletimAnterior();    // Q_BoletimAnterior
QStringList entradas();           // Q_Entradas

// Certificates.
QStringList certificado(int tipo);  // Q_CertificadoII (1) / Q_CertificadoIV (0)
QStringList certificadoInsert();
QStringList certificadoModify();
QStringList certificadoDelete();

}  // namespace boletim::sql
