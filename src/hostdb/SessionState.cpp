/*
 * Keeps the session's user and two lists of posting inconsistencies as plain variants under fixed
 * keys of the connection's session. toList and fromList convert the lists and must agree on the
 * order of the six fields. setPendentes replaces its list, while addGravadas appends to its own.
 * Both take functions hand out a list and clear its key, so a second call in a row returns an
 * empty list.
 */
#include "hostdb/SessionState.h"

namespace hostdb::state {

namespace {

const QString kUser = QStringLiteral("USER");
const QString kPendentes = QStringLiteral("HOSTDB.CTB_PENDENTES");
const QString kGravadas = QStringLiteral("HOSTDB.CTB_GRAVADAS");

QVariantList toList(const std::vector<Inconsistencia>& items)
{
    QVariantList list;
    for (const auto& i : items)
        list.push_back(QVariantList{i.codigoEmpresa, i.data, i.chave, i.especie, i.documento, i.descricao});
    return list;
}

std::vector<Inconsistencia> fromList(const QVariant& v)
{
    std::vector<Inconsistencia> out;
    for (const QVariant& item : v.toList()) {
        const QVariantList f = item.toList();
        // An entry without exactly six fields is skipped, since the line below reads f[0] to f[5]
        // unchecked.
        if (f.size() != 6)
            continue;
        out.push_back({f[0].toDouble(), f[1].toDouble(), f[2], f[3].toString(), f[4].toString(), f[5].toString()});
    }
    return out;
}

std::vector<Inconsistencia> take(db::Session& s, const QString& key)
{
    auto out = fromList(s.get(key));
    s.set(key, QVariant());
    return out;
}

}  // namespace

QString user(const db::Session& session)
{
    const db::Value v = session.get(kUser);
    return v.isValid() ? v.toString().trimmed().toUpper() : QString();
}

void setUser(db::Session& session, const QString& user)
{
    const QString u = user.trimmed().toUpper();
    session.set(kUser, u.isEmpty() ? db::Value() : db::Value(u));
}

void setPendentes(db::Session& session, std::vector<Inconsistencia> items)
{
    // An empty list is stored as an invalid value, which fromList reads back as an empty list.
    session.set(kPendentes, items.empty() ? QVariant() : QVariant(toList(items)));
}

std::vector<Inconsistencia> takePendentes(db::Session& session)
{
    return take(session, kPendentes);
}

void addGravadas(db::Session& session, const std::vector<Inconsistencia>& items)
{
    QVariantList list = session.get(kGravadas).toList();
    list.append(toList(items));
    session.set(kGravadas, list.isEmpty() ? QVariant() : QVariant(list));
}

std::vector<Inconsistencia> takeGravadas(db::Session& session)
{
    return take(session, kGravadas);
}

}  // namespace hostdb::state
