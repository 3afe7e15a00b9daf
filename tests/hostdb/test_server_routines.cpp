// The host routines on both targets: the module's own blocks stage and
// generate the same rows on the server as in the file, the session's state is
// private to a connection and outlives a rollback, and two workstations
// generating one day at once never share a number.

#include "Blocks.h"
#include "ServerFixture.h"

#include "hostdb/Packages.h"
#include "hostdb/SessionState.h"

#include <libpq-fe.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <thread>

using hostdb::test::rowsOf;
using hostdb::test::ServerDatabase;

namespace {

std::string shown(const QStringList& rows) { return rows.join(QLatin1Char('\n')).toStdString(); }

db::BoundParam num(const char* name, const db::Value& v) { return {QString::fromLatin1(name), db::ParamType::Float, v}; }
db::BoundParam day(const char* name, const db::Value& v) { return {QString::fromLatin1(name), db::ParamType::Date, v}; }
db::BoundParam text(const char* name, const db::Value& v) { return {QString::fromLatin1(name), db::ParamType::String, v}; }

struct Bulletin {
    db::Value id, data, empresa, grupo, agrupado, tipo;
};

std::vector<Bulletin> bulletins(db::Connection& c)
{
    auto cur = c.open(QStringLiteral("SELECT ID_BOLETIM_ABATE, DATA, CODIGO_EMPRESA, ID_GRUPO_ESPECIE, "
                                     "AGRUPADO_GRUPO_ESPECIE, NVL(TIPO_ABATE, 'P') FROM ZUVRA_PEC.BOLETIM_ABATE "
                                     "ORDER BY ID_BOLETIM_ABATE"),
                      {});
    std::vector<Bulletin> out;
    while (cur->next())
        out.push_back({cur->value(0), cur->value(1), cur->value(2), cur->value(3), cur->value(4), cur->value(5)});
    return out;
}

void stage(db::Connection& c, const Bulletin& b)
{
    const std::vector<db::BoundParam> p = {num("P_BOLETIM_ABATE", b.id),     day("P_DATA", b.data),
                                           num("P_CODIGO_EMPRESA", b.empresa), num("P_GRUPO_ESPECIE", b.grupo),
                                           num("P_GERAR_AGRUPADO_GRUPO_ESPECIE", b.agrupado),
                                           text("TIPO_ABATE", b.tipo),         text("P_UF", db::Value())};
    c.execute(kRelBoletim, p);
    c.execute(kRelDemonst, p);
}

void gerar(db::Connection& c, double empresa, double data)
{
    c.execute(kGerar, {day("DATA", data), num("EMPRESA", empresa), num("GERAR_AGRUPADO_GRUPO_ESPECIE", 1.0),
                       text("TIPO_ABATE", QStringLiteral("P"))});
}

// Removes the company's bulletins of a day with everything that hangs on them.
void dropDay(db::Connection& c, double empresa, double data)
{
    const QString of = QStringLiteral(" WHERE ID_BOLETIM_ABATE IN (SELECT ID_BOLETIM_ABATE FROM ZUVRA_PEC.BOLETIM_ABATE "
                                      "WHERE CODIGO_EMPRESA = :E AND DATA = :D)");
    const std::vector<db::BoundParam> p = {num("E", empresa), day("D", data)};
    for (const char* t : {"ZUVRA_PEC.REL_BOLETIM_ABATE", "ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS",
                          "ZUVRA_PEC.BOLETIM_ABATE_CERTIFICADO", "ZUVRA_FIS.LANCAMENTO_CONTABIL"})
        c.execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t) + of, p);
    c.execute(QStringLiteral("DELETE FROM ZUVRA_PEC.BOLETIM_ABATE WHERE CODIGO_EMPRESA = :E AND DATA = :D"), p);
}

const QString kDayBulletins = QStringLiteral(
    "SELECT CODIGO_EMPRESA, DATA, NUMERO, ANO, ID_GRUPO_ESPECIE, AGRUPADO_GRUPO_ESPECIE, TIPO_ABATE, "
    "SALDO_PROXIMO_BOLETIM FROM ZUVRA_PEC.BOLETIM_ABATE WHERE CODIGO_EMPRESA = :E AND DATA = :D");

// The last day of the demo with a bulletin of company 1.
double lastDay(db::Connection& c)
{
    auto cur = c.open(QStringLiteral("SELECT MAX(DATA) FROM ZUVRA_PEC.BOLETIM_ABATE WHERE CODIGO_EMPRESA = 1"), {});
    return cur->next() ? cur->value(0).toDouble() : 0.0;
}

TEST_F(ServerDatabase, RoutinesStageAndGenerateTheSameRowsOnBothTargets)
{
    const auto all = bulletins(*embedded);
    ASSERT_FALSE(all.empty());
    for (const Bulletin& b : all) {
        SCOPED_TRACE(b.id.toString().toStdString());
        stage(*embedded, b);
        stage(*onServer, b);
    }
    const QString lines = QStringLiteral(
        "SELECT ID_BOLETIM_ABATE, LOCALIDADE_UF, DESCRICAO_ESPECIE_GRUPO, DESCRICAO_ESPECIE_GADO, QUANTIDADE, "
        "VALOR_UNITARIO, VALOR_TOTAL, PESO, VALOR_CREDITO FROM ZUVRA_PEC.REL_BOLETIM_ABATE");
    const QString statement = QStringLiteral(
        "SELECT ID_BOLETIM_ABATE, DATA_ICMS, ESPECIE_ICMS, SERIE_ICMS, DOCUMENTO_ICMS, CIDADE_ICMS, UF, BASE_CALCULO, "
        "ALIQUOTA_ICMS, ICMS_PAGO, NUMERO_NFE, SERIE, VALOR_OPERACAO, ICMS_INCIDENTE, CONTA_GRAFICA "
        "FROM ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS");
    for (const QString& q : {lines, statement}) {
        const QStringList a = rowsOf(*embedded, q), s = rowsOf(*onServer, q);
        EXPECT_FALSE(a.isEmpty()) << q.toStdString();
        EXPECT_EQ(shown(a), shown(s)) << q.toStdString();
    }

    // The last day generated again, then refused as already there.
    const double d = lastDay(*embedded);
    const std::vector<db::BoundParam> key = {num("E", 1.0), day("D", d)};
    for (db::Connection* c : {embedded.get(), onServer.get()}) {
        dropDay(*c, 1, d);
        gerar(*c, 1, d);
        try {
            gerar(*c, 1, d);
            ADD_FAILURE() << "a second generation of the day went through";
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.code(), 20002) << e.message().toStdString();
        }
    }
    const QStringList again = rowsOf(*embedded, kDayBulletins, key);
    EXPECT_FALSE(again.isEmpty());
    EXPECT_EQ(shown(rowsOf(*onServer, kDayBulletins, key)), shown(again));
}

// current_setting() of a published session variable, read on the server.
std::string serverSetting(db::Connection& c, const char* name)
{
    auto* pg = static_cast<PGconn*>(c.nativeHandle());
    const char* values[] = {name};
    PGresult* r = PQexecParams(pg, "SELECT current_setting($1, true)", 1, nullptr, values, nullptr, nullptr, 0);
    const std::string v = PQresultStatus(r) == PGRES_TUPLES_OK && !PQgetisnull(r, 0, 0) ? PQgetvalue(r, 0, 0) : "(none)";
    PQclear(r);
    return v;
}

TEST_F(ServerDatabase, SessionStateIsPrivateToAConnectionAndOutlivesARollback)
{
    struct Target {
        const char* name;
        QString address;
        bool server;
    } targets[] = {{"file", file, false}, {"server", server.address(), true}};
    for (const Target& t : targets) {
        SCOPED_TRACE(t.name);
        auto a = connect(t.address), b = connect(t.address);
        hostdb::setCurrentCompany(*a, 1);
        hostdb::setCurrentCompany(*b, 3);
        a->startTransaction();
        hostdb::setCurrentCompany(*a, 2);
        hostdb::setSessionUser(*a, QStringLiteral("admin"));
        hostdb::state::setPendentes(a->session(), {{1, 46000, 10, QStringLiteral("BOI"), QStringLiteral("NF 1/1"),
                                                    QStringLiteral("sem conta")}});
        a->rollback();
        // Another component attached to the handle (the module attached to
        // the host's session) shares the session and never closes it.
        auto attached = db::driver::attach(a->nativeHandle());
        EXPECT_FALSE(attached->ownsHandle());
        EXPECT_EQ(attached->session().get(QStringLiteral("EMPRESA")).toDouble(), 2);
        attached.reset();
        EXPECT_EQ(a->session().get(QStringLiteral("EMPRESA")).toDouble(), 2);
        EXPECT_EQ(b->session().get(QStringLiteral("EMPRESA")).toDouble(), 3);
        EXPECT_EQ(hostdb::state::user(a->session()).toStdString(), "ADMIN");
        EXPECT_EQ(hostdb::state::user(b->session()).toStdString(), "");
        if (t.server) {
            // What the server's own functions read.
            EXPECT_EQ(serverSetting(*a, "zuvra.empresa"), "2");
            EXPECT_EQ(serverSetting(*a, "zuvra.user"), "ADMIN");
            EXPECT_EQ(serverSetting(*b, "zuvra.empresa"), "3");
            // A committed change stays; a later transaction that changes
            // nothing and rolls back, or one that fails, leaves it.
            a->startTransaction();
            hostdb::setCurrentCompany(*a, 4);
            a->commit();
            a->startSnapshot();
            a->rollback();
            a->startTransaction();
            hostdb::setSessionUser(*a, QStringLiteral("outro"));
            EXPECT_THROW(a->execute(QStringLiteral("INSERT INTO ZUVRA_FIN.NAO_EXISTE VALUES (1)"), {}), db::DbError);
            a->rollback();
            EXPECT_EQ(serverSetting(*a, "zuvra.empresa"), "4");
            EXPECT_EQ(serverSetting(*a, "zuvra.user"), "OUTRO");
            hostdb::setSessionUser(*a, QStringLiteral("admin"));
            hostdb::setCurrentCompany(*a, 2);
        }
        // The reasons of a failed posting are recorded after its rollback,
        // and removed again by the same session.
        const QString count = QStringLiteral("SELECT COUNT(*) FROM ZUVRA_FIS.INCONSISTENCIA_CONTABILIZACAO");
        a->execute(QStringLiteral("BEGIN ZUVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA; END;"), {});
        EXPECT_EQ(shown(rowsOf(*b, count)), "1");
        a->execute(QStringLiteral("BEGIN ZUVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA; END;"), {});
        EXPECT_EQ(shown(rowsOf(*b, count)), "0");
    }
}

// Two workstations generate the same day at once (released together by a
// latch, or one a moment before the other, each way round): one generates,
// the other is told the day already has its bulletins; no number is taken
// twice and the day ends as one generation leaves it.
TEST_F(ServerDatabase, TwoWorkstationsGeneratingOneDayNeverShareANumber)
{
    const double d = lastDay(*embedded);
    const std::vector<db::BoundParam> key = {num("E", 1.0), day("D", d)};
    for (const QString& where : {file, server.address()}) {
        SCOPED_TRACE(where.toStdString());
        auto main = connect(where);
        dropDay(*main, 1, d);
        gerar(*main, 1, d);
        const QStringList once = rowsOf(*main, kDayBulletins, key);
        ASSERT_FALSE(once.isEmpty());
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            dropDay(*main, 1, d);
            std::unique_ptr<db::Connection> ws[2] = {connect(where), connect(where)};
            int codes[2] = {-1, -1};
            QString messages[2];
            std::latch start(2);
            auto run = [&](int i) {
                start.arrive_and_wait();
                if (round > 0 && i == round - 1)  // rounds 1 and 2: each one a moment late
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                try {
                    gerar(*ws[i], 1, d);
                    codes[i] = 0;
                } catch (const db::DbError& e) {
                    codes[i] = e.code();
                    messages[i] = e.message();
                }
            };
            std::thread t0(run, 0), t1(run, 1);
            t0.join();
            t1.join();
            const int done = (codes[0] == 0) + (codes[1] == 0);
            EXPECT_EQ(done, 1) << messages[0].toStdString() << " / " << messages[1].toStdString();
            EXPECT_TRUE(codes[0] == 20002 || codes[1] == 20002)
                << codes[0] << " " << messages[0].toStdString() << " / " << codes[1] << " " << messages[1].toStdString();
            EXPECT_EQ(shown(rowsOf(*main, kDayBulletins, key)), shown(once));
        }
    }
}

// Two workstations print the same bulletin at once, so both stage it: its
// staged lines end as one staging leaves them, never twice.
TEST_F(ServerDatabase, TwoWorkstationsStagingOneBulletinStageItOnce)
{
    const auto all = bulletins(*embedded);
    ASSERT_FALSE(all.empty());
    const Bulletin& b = all.front();
    const std::vector<db::BoundParam> key = {num("ID", b.id)};
    const QString staged = QStringLiteral(
        "SELECT 'L', LOCALIDADE_UF, DESCRICAO_ESPECIE_GADO, QUANTIDADE, VALOR_TOTAL FROM ZUVRA_PEC.REL_BOLETIM_ABATE "
        "WHERE ID_BOLETIM_ABATE = :ID UNION ALL SELECT 'D', DOCUMENTO_ICMS, UF, BASE_CALCULO, ICMS_PAGO "
        "FROM ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS WHERE ID_BOLETIM_ABATE = :ID");
    for (const QString& where : {file, server.address()}) {
        SCOPED_TRACE(where.toStdString());
        auto main = connect(where);
        stage(*main, b);
        const QStringList once = rowsOf(*main, staged, key);
        ASSERT_FALSE(once.isEmpty());
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(round);
            std::unique_ptr<db::Connection> ws[2] = {connect(where), connect(where)};
            QString failures[2];
            std::latch start(2);
            auto run = [&](int i) {
                start.arrive_and_wait();
                if (round % 2 == 1 && i == round / 2)  // rounds 1 and 3: each one a moment late
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                try {
                    stage(*ws[i], b);
                } catch (const db::DbError& e) {
                    failures[i] = e.message();
                }
            };
            std::thread t0(run, 0), t1(run, 1);
            t0.join();
            t1.join();
            EXPECT_EQ(failures[0].toStdString() + failures[1].toStdString(), "");
            EXPECT_EQ(shown(rowsOf(*main, staged, key)), shown(once));
        }
    }
}

}  // namespace

// The day's bulletins with their postings, and the reasons a refused posting
// left with the session (recorded by grava_inconsistencia, then removed), as
// comparable text: what a generation leaves, keys aside.
QStringList generated(db::Connection& c, double empresa, double data)
{
    const std::vector<db::BoundParam> key = {num("E", empresa), day("D", data)};
    QStringList out = rowsOf(c, kDayBulletins, key);
    out << rowsOf(c, QStringLiteral("SELECT B.NUMERO, B.ID_GRUPO_ESPECIE, L.CODIGO_EMPRESA, L.DATA, L.ID_ESPECIE_GADO, "
                                    "L.CONTA_DEBITO, L.CONTA_CREDITO, L.QUANTIDADE, L.VALOR, L.HISTORICO "
                                    "FROM ZUVRA_FIS.LANCAMENTO_CONTABIL L JOIN ZUVRA_PEC.BOLETIM_ABATE B "
                                    "ON B.ID_BOLETIM_ABATE = L.ID_BOLETIM_ABATE WHERE B.CODIGO_EMPRESA = :E AND B.DATA = :D"),
                  key);
    c.execute(QStringLiteral("BEGIN ZUVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA; END;"), {});
    out << rowsOf(c, QStringLiteral("SELECT * FROM ZUVRA_FIS.INCONSISTENCIA_CONTABILIZACAO"));
    c.execute(QStringLiteral("BEGIN ZUVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA; END;"), {});
    return out;
}

// "&Gerar" on both targets, a day dropped and generated again in each way
// (grouped or not, own or third-party slaughter, a plant whose buffalo
// postings lack an account) and refused for bad arguments or a day without
// movement: the same bulletins, numbers, balances, postings and reasons, or
// the same error in the same words. On the server the routine is one call.
TEST_F(ServerDatabase, GenerationGivesTheSameRowsAndRefusalsOnBothTargets)
{
    const double last = lastDay(*embedded);
    struct Case {
        double empresa;
        double data;
        db::Value agrupado;
        db::Value tipo;
        int code;  // 0: generates
    } cases[] = {
        {1, last, 1.0, QStringLiteral("P"), 0},
        {1, last, 0.0, QStringLiteral("P"), 0},
        {2, last - 1, db::Value(), QStringLiteral(" t "), 20003},
        {2, last - 2, 1.0, db::Value(), 0},
        {3, last, 1.0, QStringLiteral("P"), 20100},
        {1, last, 1.0, QStringLiteral("X"), 20001},
        {1, last, 2.0, QStringLiteral("P"), 20001},
        {99, last, 1.0, QStringLiteral("P"), 20001},
        {1, last + 1200, 1.0, QStringLiteral("P"), 20003},
    };
    int calls = 0;
    db::trace::setSink([&](const db::trace::Event& e) {
        if (e.kind == db::trace::Event::Kind::Statement)
            ++calls;
    });
    for (const Case& k : cases) {
        SCOPED_TRACE(QStringLiteral("empresa %1 dia %2 agrupado %3 tipo %4")
                         .arg(k.empresa).arg(k.data).arg(k.agrupado.toString(), k.tipo.toString()).toStdString());
        QStringList after[2];
        QString errors[2];
        db::Connection* targets[2] = {embedded.get(), onServer.get()};
        for (int t = 0; t < 2; ++t) {
            db::Connection& c = *targets[t];
            dropDay(c, k.empresa, k.data);
            calls = 0;
            try {
                c.execute(kGerar, {day("DATA", k.data), num("EMPRESA", k.empresa),
                                   num("GERAR_AGRUPADO_GRUPO_ESPECIE", k.agrupado), text("TIPO_ABATE", k.tipo)});
                EXPECT_EQ(k.code, 0) << "generated";
            } catch (const db::DbError& e) {
                EXPECT_EQ(e.code(), k.code) << e.message().toStdString();
                errors[t] = e.message();
            }
            if (t == 1) {
                EXPECT_EQ(calls, 2);  // the block and the server's function
            }
            after[t] = generated(c, k.empresa, k.data);
        }
        EXPECT_EQ(errors[1].toStdString(), errors[0].toStdString());
        EXPECT_EQ(shown(after[1]), shown(after[0]));
        if (k.code == 0 || k.code == 20100) {
            EXPECT_FALSE(after[0].isEmpty());
        }
    }
    db::trace::setSink({});
}

// The program's routine, run on a server session, and the server's function
// take the same lock: a block waits for the routine's open transaction and
// then finds the day generated, never a number taken twice.
TEST_F(ServerDatabase, TheProgramsRoutineAndTheServersFunctionTakeTheSameLock)
{
    const double d = lastDay(*embedded);
    dropDay(*onServer, 1, d);
    auto program = connect(server.address()), block = connect(server.address());
    program->startTransaction();
    hostdb::gerarBoletimAbate(program->session(), d, 1, 1, QStringLiteral("P"));
    std::atomic<bool> done{false};
    int code = -1;
    std::thread other([&] {
        try {
            gerar(*block, 1, d);
            code = 0;
        } catch (const db::DbError& e) {
            code = e.code();
        }
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(done) << "the function did not wait for the routine's lock";
    program->commit();
    other.join();
    EXPECT_EQ(code, 20002);
}
