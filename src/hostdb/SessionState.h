#pragma once
// Per-session state of the host routines, kept in the connection's session
// (package variables of the host's server are private to a session and
// survive a rollback; so does this state, on either target).

#include "platform/db/Driver.h"

#include <QString>
#include <QVariant>

#include <vector>

namespace hostdb::state {

// One reason why an accounting posting failed.
struct Inconsistencia {
    double codigoEmpresa = 0;
    double data = 0;
    QVariant chave;
    QString especie;
    QString documento;
    QString descricao;
};

// The session's user (upper case; empty when the host named none).
QString user(const db::Session& session);
void setUser(db::Session& session, const QString& user);

// Reasons of the last failed posting, waiting for grava_inconsistencia.
void setPendentes(db::Session& session, std::vector<Inconsistencia> items);
std::vector<Inconsistencia> takePendentes(db::Session& session);
// Reasons written by grava_inconsistencia, removed by zera_inconsistencia.
void addGravadas(db::Session& session, const std::vector<Inconsistencia>& items);
std::vector<Inconsistencia> takeGravadas(db::Session& session);

}  // namespace hostdb::state
