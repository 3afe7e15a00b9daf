/*
 * Lets a failed bulletin write choose its error: the write runs as a callback, and on a database
 * error the bulletin is counted by key, which decides between the deleted-bulletin message and the
 * original exception.
 */
#include "bulletin/BoletimExcluido.h"

#include "platform/db/Dataset.h"

#include <exception>
#include <memory>

namespace boletim {

namespace {

// Called from a catch block of the failed write.
[[noreturn]] void relancaSeBoletimExcluido(double idBoletim) {
    const std::exception_ptr erro = std::current_exception();
    // Starts as true so that a lookup that itself fails falls through to rethrowing the write's
    // error.
    bool existe = true;
    try {
        auto q = std::make_unique<db::Query>();
        q->setDatabaseName(QStringLiteral("Data_Base"));
        q->setSqlText(QStringLiteral(
            "select count(*) N from zuvra_pec.boletim_abate where id_boletim_abate = :id_boletim_abate"));
        q->paramByName(QStringLiteral("id_boletim_abate")).setAsFloat(idBoletim);
        q->open();
        existe = q->fieldByName(QStringLiteral("N")).asFloat() > 0;
    } catch (...) {
        // Not known: the write's own error is the one reported.
    }
    if (!existe)
        throw db::Error(QStringLiteral("O boletim de abate foi excluído por outro usuário. Consulte novamente."));
    std::rethrow_exception(erro);
}

}  // namespace

void gravaBoletim(double idBoletim, const std::function<void()>& grava) {
    try {
        // Exceptions of types other than the two caught below pass straight through, without the
        // lookup.
        grava();
    } catch (const db::DbError&) {
        relancaSeBoletimExcluido(idBoletim);
    } catch (const db::Error&) {
        relancaSeBoletimExcluido(idBoletim);
    }
}

}  // namespace boletim
