#include "hostdb/SessionState.h"

#include "platform/db/sqlite/Internal.h"

#include <sqlite3.h>

// The state lives in the embedded driver's per-handle session variables, so
// that it is shared with the driver's Session and dropped with the handle.

namespace hostdb::state {

namespace {

const QString kUser = QStringLiteral("USER");
const QString kPendentes = QStringLiteral("HOSTDB.CTB_PENDENTES");
const QString kGravadas = QStringLiteral("HOSTDB.CTB_GRAVADAS");

QVariantMap& vars(sqlite3* h)
{
    return db::sqlite::handleState(h)->vars;
}

}  // namespace

QString user(sqlite3* h, db::Session* session)
{
    const db::Value v = session ? session->get(kUser) : vars(h).value(kUser);
    return v.isValid() ? v.toString().trimmed().toUpper() : QString();
}

void setUser(sqlite3* h, const QString& user)
{
    const QString u = user.trimmed().toUpper();
    if (u.isEmpty())
        vars(h).remove(kUser);
    else
        vars(h).insert(kUser, u);
}

void setPendentes(sqlite3* h, std::vector<Inconsistencia> items)
{
    QVariantList list;
    for (const auto& i : items)
        list.push_back(QVariantList{i.codigoEmpresa, i.data, i.chave, i.especie, i.documento, i.descricao});
    vars(h).insert(kPendentes, list);
}

std::vector<Inconsistencia> takePendentes(sqlite3* h)
{
    std::vector<Inconsistencia> out;
    for (const QVariant& v : vars(h).take(kPendentes).toList()) {
        const QVariantList f = v.toList();
        if (f.size() != 6)
            continue;
        out.push_back({f[0].toDouble(), f[1].toDouble(), f[2], f[3].toString(), f[4].toString(), f[5].toString()});
    }
    return out;
}

void addGravadas(sqlite3* h, const std::vector<qint64>& rowids)
{
    QVariantList list = vars(h).value(kGravadas).toList();
    for (qint64 id : rowids)
        list.push_back(id);
    vars(h).insert(kGravadas, list);
}

std::vector<qint64> takeGravadas(sqlite3* h)
{
    std::vector<qint64> out;
    for (const QVariant& v : vars(h).take(kGravadas).toList())
        out.push_back(v.toLongLong());
    return out;
}

}  // namespace hostdb::state
