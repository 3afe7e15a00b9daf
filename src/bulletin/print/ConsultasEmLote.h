#pragma once
// The lookups a printout makes for each of its rows, read together: each
// row's lookup is a query of its own, and the queries added since the last
// reading go to the database at once (on the server in one round trip)
// instead of one at each row.

#include "platform/db/Dataset.h"

#include <QStringList>

#include <deque>

namespace boletim::print {

class ConsultasEmLote {
public:
    // A new query of "Data_Base" with the statement; the caller sets its
    // parameters before the next abre().
    db::Query& nova(const QStringList& sql);
    // Opens together the queries added since the last call.
    void abre();
    // Drops every query.
    void limpa();

private:
    std::deque<db::Query> consultas_;
    size_t abertas_ = 0;
};

}  // namespace boletim::print
