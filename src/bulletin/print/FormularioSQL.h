#pragma once
// Statements of the pre-printed printouts, as lines. Values reach them only
// as bind parameters.

#include <QStringList>

namespace boletim::print::sql {

QStringList concatenaNFP();            // producer invoices of an order and a property
QStringList icmsProdutor();            // producer invoices' ICMS of one other-state entry row
QStringList demonstrativoCreditoICMS();  // Q_DemonstrativoCreditoICMS
QStringList especies();                // Q_Especies
QStringList especiesUF();              // Q_EspeciesUF
QStringList contaBoletins();           // bulletins of the company in the listed range
QStringList valorNFPs();               // Q_ValorNFPs
QStringList boletimAnterior();         // the predecessor of a bulletin (carried balance)

// Loading a bulletin and its company without the list screen.
QStringList boletimPorId();
QStringList empresaPorCodigo();

}  // namespace boletim::print::sql
