#pragma once
// Per-session state of the host routines, kept with the driver's session of
// the native handle (package variables of the host's server survive a
// rollback; so does this state).

#include "platform/db/Driver.h"

#include <QString>
#include <QVariant>

#include <vector>

struct sqlite3;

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

QString user(sqlite3* h, db::Session* session);
void setUser(sqlite3* h, const QString& user);

// Reasons of the last failed posting, waiting for grava_inconsistencia.
void setPendentes(sqlite3* h, std::vector<Inconsistencia> items);
std::vector<Inconsistencia> takePendentes(sqlite3* h);
// Row ids written by grava_inconsistencia, cleared by zera_inconsistencia.
void addGravadas(sqlite3* h, const std::vector<qint64>& rowids);
std::vector<qint64> takeGravadas(sqlite3* h);

}  // namespace hostdb::state
