// Host database: building the ten-year demo plant (target under 60 s), and on
// it the generation of one day plus both stagings of a bulletin (target under
// 50 ms each), all through the module's own blocks on the embedded driver.

#include "hostdb/Packages.h"
#include "hostdb/Schema.h"
#include "hostdb/Sql.h"

#include "platform/db/Driver.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

const QDate kEnd(2024, 3, 15);  // a Friday: the plants slaughter
// Dates are bound to the database as day counts from this day zero, so 15 March 2024 becomes
// 45366.
const QDate kEpoch(1899, 12, 30);

// The constructor does the whole build, so an instance means a finished database. The file lives
// inside dir, and QTemporaryDir deletes its folder on destruction, so path is valid only as long
// as this object is.
struct TenYears {
    QTemporaryDir dir;
    QString path;
    double seconds = 0;
    TenYears()
    {
        hostdb::registerAll();
        path = dir.filePath(QStringLiteral("ten-years.db"));
        hostdb::DemoOptions o;
        o.days = 3650;
        o.endDate = kEnd;
        QElapsedTimer t;
        t.start();
        hostdb::create(path, o);
        seconds = double(t.elapsed()) / 1000.0;
        std::fprintf(stderr, "ten-year demo database built in %.1f s (target < 60 s)\n", seconds);
    }
};

TenYears& tenYears()
{
    // The function-local static builds the database on the first call and returns the same one
    // afterwards. It lasts until the program exits, after the sessions opened on it by the
    // benchmarks have closed.
    static TenYears db;
    return db;
}

void BM_CreateTenYearDatabase(benchmark::State& state)
{
    for (auto _ : state) {
        // A fresh folder per iteration makes the build start without an existing file. The folder
        // is removed at the end of the iteration, after the time has been taken.
        QTemporaryDir dir;
        hostdb::DemoOptions o;
        o.days = 3650;
        o.endDate = kEnd;
        QElapsedTimer t;
        t.start();
        hostdb::create(dir.filePath(QStringLiteral("x.db")), o);
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}
// One iteration is fixed because the library would otherwise choose the count itself, and each one
// costs a full ten-year build.
BENCHMARK(BM_CreateTenYearDatabase)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Runs a block inside a transaction that is rolled back after the
// measurement, so that every iteration sees the same data.
struct Session {
    sqlite3* h;
    std::unique_ptr<db::Connection> conn;
    // h must stay declared before conn: members are initialised in declaration order, and conn
    // attaches to the handle that h has just received.
    Session() : h(hostdb::open(tenYears().path)), conn(db::driver::attach(h)) {}
    ~Session()
    {
        // The connection goes before its handle, because sqlite3_close refuses to close a handle
        // that still has unfinalized statements.
        conn.reset();
        sqlite3_close(h);
    }
};

db::BoundParam num(const char* n, double v)
{
    return {QString::fromLatin1(n), db::ParamType::Float, v};
}

void BM_GerarBoletimAbateOneDay(benchmark::State& state)
{
    Session s;
    // 45366, the demo's last day, passed as a Date parameter.
    const double day = double(kEpoch.daysTo(kEnd));
    const QString block = QStringLiteral(
        "BEGIN \n  ZUVRA_PEC.PKG_BOLETIM_ABATE.GERAR_BOLETIM_ABATE(:DATA, :EMPRESA, :GERAR_AGRUPADO_GRUPO_ESPECIE, :TIPO_ABATE);\nEND; ");
    for (auto _ : state) {
        // The transaction opens before the timer starts and rolls back after the time is recorded,
        // so the figure covers the block alone, with no commit in it.
        s.conn->startTransaction();
        QElapsedTimer t;
        t.start();
        s.conn->execute(block, {{QStringLiteral("DATA"), db::ParamType::Date, day}, num("EMPRESA", 1),
                                num("GERAR_AGRUPADO_GRUPO_ESPECIE", 1),
                                {QStringLiteral("TIPO_ABATE"), db::ParamType::String, QStringLiteral("P")}});
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        s.conn->rollback();
    }
}
BENCHMARK(BM_GerarBoletimAbateOneDay)->UseManualTime()->Unit(benchmark::kMillisecond);

// The busiest bulletin of the day before the last one.
struct Target {
    double id, data, grupo;
};
// The choice is made by the lowest ID_GRUPO_ESPECIE among the company 1 bulletins of type P on day
// 45366 - 1 = 45365. The order makes the pick repeatable, so both staging benchmarks work on the
// same bulletin.
Target busiestBulletin(sqlite3* h)
{
    const double day = double(kEpoch.daysTo(kEnd)) - 1;
    hostdb::sql::Stmt q(h, QStringLiteral(R"(SELECT "ID_BOLETIM_ABATE","DATA","ID_GRUPO_ESPECIE" FROM "ZUVRA_PEC.BOLETIM_ABATE"
        WHERE "CODIGO_EMPRESA" = 1 AND "DATA" = ? AND "TIPO_ABATE" = 'P' ORDER BY "ID_GRUPO_ESPECIE" LIMIT 1)"));
    q.bind(1, day);
    // With no matching row the result is id 0, that same day and group 1, and the callers run
    // their blocks with those values.
    if (!q.step())
        return {0, day, 1};
    return {q.real(0), q.real(1), q.real(2)};
}

void BM_RelatorioBoletimAbate(benchmark::State& state)
{
    Session s;
    // The lookup runs once, ahead of the loop, so its query is not part of any iteration's time.
    const Target t = busiestBulletin(s.h);
    const QString block = QStringLiteral(
        "BEGIN\n  ZUVRA_PEC.PKG_BOLETIM_ABATE.RELATORIO_BOLETIM_ABATE(:P_BOLETIM_ABATE, :P_DATA, :P_CODIGO_EMPRESA, "
        ":P_GRUPO_ESPECIE, :P_GERAR_AGRUPADO_GRUPO_ESPECIE, :TIPO_ABATE);\nEND;");
    for (auto _ : state) {
        s.conn->startTransaction();
        QElapsedTimer timer;
        timer.start();
        s.conn->execute(block, {num("P_BOLETIM_ABATE", t.id), {QStringLiteral("P_DATA"), db::ParamType::Date, t.data},
                                num("P_CODIGO_EMPRESA", 1), num("P_GRUPO_ESPECIE", t.grupo),
                                num("P_GERAR_AGRUPADO_GRUPO_ESPECIE", 1),
                                {QStringLiteral("TIPO_ABATE"), db::ParamType::String, QStringLiteral("P")}});
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        s.conn->rollback();
    }
}
BENCHMARK(BM_RelatorioBoletimAbate)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RelatorioDemonstIcms(benchmark::State& state)
{
    Session s;
    const Target t = busiestBulletin(s.h);
    const QString block = QStringLiteral(
        "BEGIN\n  ZUVRA_PEC.PKG_BOLETIM_ABATE.RELATORIO_DEMONST_ICMS(:P_BOLETIM_ABATE, :P_DATA, :P_CODIGO_EMPRESA, "
        ":P_GRUPO_ESPECIE, :P_UF, :P_GERAR_AGRUPADO_GRUPO_ESPECIE, :TIPO_ABATE);\nEND;");
    for (auto _ : state) {
        s.conn->startTransaction();
        QElapsedTimer timer;
        timer.start();
        // This block takes the day as a DateTime, where the other staging binds it as a Date; the
        // value is the same day count. It also needs a state, P_UF, which the other does not have.
        s.conn->execute(block, {num("P_BOLETIM_ABATE", t.id), {QStringLiteral("P_DATA"), db::ParamType::DateTime, t.data},
                                num("P_CODIGO_EMPRESA", 1), num("P_GRUPO_ESPECIE", t.grupo),
                                {QStringLiteral("P_UF"), db::ParamType::String, QStringLiteral("SP")},
                                num("P_GERAR_AGRUPADO_GRUPO_ESPECIE", 1),
                                {QStringLiteral("TIPO_ABATE"), db::ParamType::String, QStringLiteral("P")}});
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        s.conn->rollback();
    }
}
BENCHMARK(BM_RelatorioDemonstIcms)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Building here keeps the long first call out of the benchmark functions. It happens whichever
    // benchmarks are selected, and BM_CreateTenYearDatabase still builds a second database of its
    // own.
    tenYears();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
