/*
 * Runs a lookup over the caller's statement, wrapped as a subquery with an optional initial order,
 * and accepts the dialog by itself when a search leaves exactly one row.
 */
#include "lookup/C_PesquisaGlobal5.h"

using namespace lookup;

TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* parent) : TF_PesquisaGlobal2(parent, Variant::V5) {}

QVariant TF_PesquisaGlobal5::Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                  pgStyle Style, const QString& OrderField)
{
    QStringList lines = {QStringLiteral("SELECT * FROM ("), SQL, QStringLiteral(")"), kWhereMarker, kOrderMarker};
    // The whole text becomes one quoted identifier, so "A, B" would name a single field, not two.
    if (!OrderField.trimmed().isEmpty())
        lines << QStringLiteral("ORDER BY ") + quoted(OrderField.trimmed());
    return openWith(lines, ResultField, DefaultField, DefaultOperator, Style);
}

void TF_PesquisaGlobal5::afterSearch()
{
    // One row found: it is the choice. Two or more: back to the first.
    Query.first();
    // Counting stops at the second row, so a long result is not read through; with no row nothing
    // is chosen.
    int count = 0;
    while (!Query.eof()) {
        ++count;
        if (count == 2) {
            Query.first();
            return;
        }
        Query.next();
    }
    if (count == 1) {
        Query.first();
        B_OKClick();
    }
}
