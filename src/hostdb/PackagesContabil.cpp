// ZUVRA_FIS.PKG_INCONSISTENCIA_CONTABIL: records the reasons of the session's
// last failed accounting posting into ZUVRA_FIS.INCONSISTENCIA_CONTABILIZACAO
// (grava_inconsistencia) and removes what it recorded (zera_inconsistencia).
// The reasons are kept with the session, outside the transaction, because the
// failed posting's own work is rolled back with the error.

#include "hostdb/Packages.h"
#include "hostdb/SessionState.h"
#include "hostdb/Sql.h"

#include <sqlite3.h>

namespace hostdb {

namespace {

sqlite3* handleOf(db::Session& s)
{
    return static_cast<sqlite3*>(s.connection().nativeHandle());
}

}  // namespace

void gravaInconsistencia(sqlite3* h)
{
    const auto items = state::takePendentes(h);
    sql::Stmt st(h, QStringLiteral(R"(INSERT INTO "ZUVRA_FIS.INCONSISTENCIA_CONTABILIZACAO"
        ("CODIGO_EMPRESA","DATA","CHAVE","ESPECIE","DOCUMENTO","DESCRICAO_ERRO") VALUES (?,?,?,?,?,?))"));
    std::vector<qint64> rowids;
    for (const auto& i : items) {
        st.bind(1, i.codigoEmpresa).bind(2, i.data).bindValue(3, i.chave).bind(4, i.especie).bind(5, i.documento)
            .bind(6, i.descricao);
        st.run();
        rowids.push_back(sqlite3_last_insert_rowid(h));
    }
    state::addGravadas(h, rowids);
}

void zeraInconsistencia(sqlite3* h)
{
    const auto rowids = state::takeGravadas(h);
    state::takePendentes(h);
    sql::Stmt st(h, QStringLiteral(R"(DELETE FROM "ZUVRA_FIS.INCONSISTENCIA_CONTABILIZACAO" WHERE rowid = ?)"));
    for (qint64 id : rowids) {
        st.bind(1, id);
        st.run();
    }
}

void registerContabil()
{
    auto& c = db::Catalog::instance();
    c.addProcedure({QStringLiteral("ZUVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA"), 0, 0,
                    [](db::Session& s, const db::RoutineArgs&) { gravaInconsistencia(handleOf(s)); }});
    c.addProcedure({QStringLiteral("ZUVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA"), 0, 0,
                    [](db::Session& s, const db::RoutineArgs&) { zeraInconsistencia(handleOf(s)); }});
}

}  // namespace hostdb
