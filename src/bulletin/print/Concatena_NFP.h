#pragma once
// The producer invoices behind a cattle purchase: the lookup that lists
// their numbers and leaves their details in the list screen's fields, the
// breaking of a document text into print lines, and the money truncation.

#include "bulletin/print/DadosFormulario.h"

#include <QStringList>

#include <vector>

namespace db {
class Query;
}

namespace boletim::print {

// Compact list of invoice numbers in the given order: runs of consecutive
// numbers as "first a last", runs joined by " e "; "0" when there is none.
QString ListaNotas(const std::vector<double>& numeros);

// Looks up the producer invoices of purchase order OC, farmer Pecuarista and
// rural property Fazenda for the kind of slaughter, sets campos from the last
// invoice (the highest number) and returns the list. A database error leaves
// campos as they were.
QString Concatena_NFP(NotasProdutor& campos, double OC, double Pecuarista, double Fazenda, const QString& tipoAbate);

// The same lookup in two steps, for lookups read together: the query's
// statement and parameters (q not opened), then the reading of the opened
// query, which sets campos and returns the list as above.
void ConsultaNFP(db::Query& q, double OC, double Pecuarista, double Fazenda, const QString& tipoAbate);
QString Concatena_NFP(NotasProdutor& campos, db::Query& q);

// Breaks a text into print lines of at most largura characters, preferring
// to break at blanks.
QStringList QuebraLinhas(const QString& texto, int largura = 13);

// Truncates an amount to two decimals (with a 0.0001 guard against values
// held just below a cent).
double Truncar(double Valor);

}  // namespace boletim::print
