// ZUVRA_FIS.PKG_INCONSISTENCIA_CONTABIL: records the reasons of the session's
// last failed accounting posting into ZUVRA_FIS.INCONSISTENCIA_CONTABILIZACAO
// (grava_inconsistencia) and removes what it recorded (zera_inconsistencia).
// The reasons are kept with the session, outside the transaction, because the
// failed posting's own work is rolled back with the error.

#include "hostdb/Packages.h"
#include "hostdb/SessionState.h"
#include "hostdb/Statement.h"

namespace hostdb {

namespace {

Statement& bindReason(Statement& st, const state::Inconsistencia& i)
{
    return st.bind(1, i.codigoEmpresa).bindDay(2, i.data).bindValue(3, i.chave).bind(4, i.especie)
        .bind(5, i.documento).bind(6, i.descricao);
}

void gravaInconsistencia(db::Session& s)
{
    const auto items = state::takePendentes(s);
    Statement st(s.connection(), QStringLiteral(R"(INSERT INTO ZUVRA_FIS.INCONSISTENCIA_CONTABILIZACAO
        (CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) VALUES (:1, :2, :3, :4, :5, :6))"));
    for (const auto& i : items)
        bindReason(st, i).run();
    state::addGravadas(s, items);
}

// The table has no key: a recorded reason is found by its values (NULL
// matches NULL), on either target.
void zeraInconsistencia(db::Session& s)
{
    const auto items = state::takeGravadas(s);
    state::takePendentes(s);
    db::Connection& c = s.connection();
    Statement st(c, QStringLiteral(R"(DELETE FROM ZUVRA_FIS.INCONSISTENCIA_CONTABILIZACAO
        WHERE DECODE(CODIGO_EMPRESA, :1, 1, 0) = 1 AND DECODE(DATA, :2, 1, 0) = 1 AND DECODE(CHAVE, :3, 1, 0) = 1
          AND DECODE(ESPECIE, :4, 1, 0) = 1 AND DECODE(DOCUMENTO, :5, 1, 0) = 1
          AND DECODE(DESCRICAO_ERRO, :6, 1, 0) = 1)"));
    for (const auto& i : items)
        bindReason(st, i).run();
}

}  // namespace

void registerContabil()
{
    auto& c = db::Catalog::instance();
    c.addProcedure({QStringLiteral("ZUVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA"), 0, 0,
                    [](db::Session& s, const db::RoutineArgs&) { gravaInconsistencia(s); }});
    c.addProcedure({QStringLiteral("ZUVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA"), 0, 0,
                    [](db::Session& s, const db::RoutineArgs&) { zeraInconsistencia(s); }});
}

}  // namespace hostdb
