/*
 * Queries pile up in a deque, whose growth keeps references from nova() valid until limpa(), and
 * abertas_ counts those already opened, so abre() sends just the newer ones.
 */
#include "bulletin/print/ConsultasEmLote.h"

namespace boletim::print {

db::Query& ConsultasEmLote::nova(const QStringList& sql) {
    db::Query& q = consultas_.emplace_back();
    q.setDatabaseName(QStringLiteral("Data_Base"));
    q.setSql(sql);
    return q;
}

void ConsultasEmLote::abre() {
    std::vector<db::Query*> novas;
    for (size_t i = abertas_; i < consultas_.size(); ++i)
        novas.push_back(&consultas_[i]);
    db::openTogether(novas);
    abertas_ = consultas_.size();
}

void ConsultasEmLote::limpa() {
    consultas_.clear();
    abertas_ = 0;
}

}  // namespace boletim::print
