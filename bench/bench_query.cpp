// Dataset layer against the raw SQLite C API, in one run:
//  1. open, fetch and walk 100,000 rows (NUMBER, VARCHAR2, DATE columns)
//     through db::Query, against a raw sqlite3_step loop on the same
//     translated statement;
//  2. 10,000 reopenings of a parameterized query (new parameter value,
//     close, open, read the row) against re-executing one prepared statement.
// Prints both ratios at the end (targets: 1.3x and 1.5x), computed on CPU
// time: the machine is shared, wall time carries other processes' load.
// Both sides of the walk read every column of every row in a usable form:
// numbers as doubles, texts as pointer and length (raw) or QString (ours).

#include "platform/db/Dataset.h"
#include "platform/db/sqlite/Translator.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 100000;
constexpr int kReopens = 10000;

const QString kWalkSql = QStringLiteral("SELECT ID, NAME, CITY, QTY, PRICE, DT FROM BENCH");
const QString kReopenSql = QStringLiteral("SELECT ID, NAME, QTY, DT FROM BENCH WHERE ID = :ID");

struct Env {
    QTemporaryDir dir;
    sqlite3* handle = nullptr;
    db::Database database;

    Env()
    {
        const QByteArray path = dir.filePath(QStringLiteral("bench.db")).toUtf8();
        sqlite3_open(path.constData(), &handle);
        database.setAliasName(QStringLiteral("Data_Base"));
        database.attach(handle);
        exec("CREATE TABLE BENCH (ID NUMBER PRIMARY KEY, NAME VARCHAR2(30), CITY VARCHAR2(40), "
             "QTY NUMBER, PRICE NUMBER, DT DATE)");
        exec("BEGIN");
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(handle, "INSERT INTO BENCH VALUES (?1, ?2, ?3, ?4, ?5, ?6)", -1, &st, nullptr);
        for (int i = 1; i <= kRows; ++i) {
            const std::string name = "Fornecedor " + std::to_string(i);
            const std::string city = (i % 3) ? "Presidente Prudente" : "Sao Jose do Rio Preto";
            sqlite3_bind_int(st, 1, i);
            sqlite3_bind_text(st, 2, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 3, city.c_str(), int(city.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(st, 4, i % 97);
            sqlite3_bind_double(st, 5, i * 1.25);
            sqlite3_bind_double(st, 6, 46023 + i % 365 + 0.5);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        exec("COMMIT");
    }
    ~Env()
    {
        database.close();
        sqlite3_close(handle);
    }
    void exec(const char* sql) { sqlite3_exec(handle, sql, nullptr, nullptr, nullptr); }
};

Env& env()
{
    static Env e;
    return e;
}

// The statement as the driver runs it on SQLite.
QByteArray translated(const QString& sql) { return db::sqlite::translateCached(sql)->sql.toUtf8(); }

// --- 1. open, fetch and walk ------------------------------------------------

// Each side makes one untimed run before its timed loop: a first run pays
// once for memory that later runs reuse (SQLite's page cache on both sides,
// the query's row store on ours).
void rawWalk(benchmark::State& state, sqlite3* h, const QByteArray& sql)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &st, nullptr);
    double sum = 0;
    long long chars = 0;
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        sum += sqlite3_column_double(st, 0);
        const unsigned char* name = sqlite3_column_text(st, 1);
        chars += sqlite3_column_bytes(st, 1);
        const unsigned char* city = sqlite3_column_text(st, 2);
        chars += sqlite3_column_bytes(st, 2);
        sum += sqlite3_column_double(st, 3) + sqlite3_column_double(st, 4) + sqlite3_column_double(st, 5);
        benchmark::DoNotOptimize(name);
        benchmark::DoNotOptimize(city);
        ++rows;
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(chars);
    if (rows != kRows)
        state.SkipWithError("wrong row count");
}

void BM_Walk_Raw(benchmark::State& state)
{
    sqlite3* h = env().handle;
    const QByteArray sql = translated(kWalkSql);
    rawWalk(state, h, sql);  // warm-up
    for (auto _ : state)
        rawWalk(state, h, sql);
}

void queryWalk(benchmark::State& state, db::Query& q)
{
    q.close();
    q.open();
    const db::Field& id = q.field(0);
    const db::Field& name = q.field(1);
    const db::Field& city = q.field(2);
    const db::Field& qty = q.field(3);
    const db::Field& price = q.field(4);
    const db::Field& dt = q.field(5);
    double sum = 0;
    long long chars = 0;
    int rows = 0;
    for (q.first(); !q.eof(); q.next()) {
        sum += id.asFloat();
        chars += name.asString().size();
        chars += city.asString().size();
        sum += qty.asFloat() + price.asFloat() + dt.asDateTime();
        ++rows;
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(chars);
    if (rows != kRows)
        state.SkipWithError("wrong row count");
}

void BM_Walk_Query(benchmark::State& state)
{
    env();
    db::Query q;
    q.setSqlText(kWalkSql);
    queryWalk(state, q);  // warm-up
    for (auto _ : state)
        queryWalk(state, q);
}

// The driver's cursor alone, filling the row store as Query::open does (no
// field reads): the share of the time that lies below the dataset layer.
void BM_Walk_DriverCursor(benchmark::State& state)
{
    db::Connection& conn = env().database.connection();
    db::RowStore store;
    auto fetch = [&] {
        auto cursor = conn.open(kWalkSql, {});
        cursor->fetchAll(store);
        if (store.rows() != kRows)
            state.SkipWithError("wrong row count");
    };
    fetch();  // warm-up
    for (auto _ : state)
        fetch();
}

// --- 2. reopenings of a parameterized query ---------------------------------

void BM_Reopen_Raw(benchmark::State& state)
{
    sqlite3* h = env().handle;
    const QByteArray sql = translated(kReopenSql);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &st, nullptr);
    // Both sides run inside one transaction, so that SQLite's per-statement
    // file locking (the same on both sides) does not hide the layer's cost.
    env().database.startTransaction();
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < kReopens; ++i) {
            sqlite3_reset(st);
            sqlite3_bind_double(st, 1, 1 + (i * 7919) % kRows);
            if (sqlite3_step(st) == SQLITE_ROW) {
                sum += sqlite3_column_double(st, 0);
                benchmark::DoNotOptimize(sqlite3_column_text(st, 1));
                sum += sqlite3_column_double(st, 2) + sqlite3_column_double(st, 3);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    env().database.rollback();
    sqlite3_finalize(st);
}

void BM_Reopen_Query(benchmark::State& state)
{
    env();
    db::Query q;
    q.setSqlText(kReopenSql);
    db::Param& id = q.paramByName(QStringLiteral("ID"));
    env().database.startTransaction();
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < kReopens; ++i) {
            id.setAsFloat(1 + (i * 7919) % kRows);
            q.close();
            q.open();
            if (!q.isEmpty()) {
                sum += q.field(0).asFloat();
                benchmark::DoNotOptimize(q.field(1).value());
                sum += q.field(2).asFloat() + q.field(3).asDateTime();
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    env().database.rollback();
}

// Five repetitions each, interleaved (see main); the ratios take the
// medians, so that a burst of load from other processes does not decide them.
BENCHMARK(BM_Walk_Raw)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_Walk_Query)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_Walk_DriverCursor)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_Reopen_Raw)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_Reopen_Query)->Unit(benchmark::kMillisecond)->Repetitions(5);

// Keeps the per-iteration CPU time of every benchmark for the ratios: the
// median of the repetitions, or the single run without repetitions.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            if (r.error_occurred)
                continue;
            const std::string name = r.run_name.function_name;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medians[name] = times[name] = r.GetAdjustedCPUTime();
            else if (r.run_type == Run::RT_Iteration && !medians.count(name))
                times[name] = r.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

private:
    std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv)
{
    // Repetitions of the benchmarks run interleaved in random order, so that
    // both sides of a ratio meet the same load (unless told otherwise).
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
    env();  // the test table is built before any measurement
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* ours, const char* raw, double target, const char* what) {
        auto a = reporter.times.find(ours), b = reporter.times.find(raw);
        if (a == reporter.times.end() || b == reporter.times.end() || b->second <= 0)
            return;
        const double r = a->second / b->second;
        std::printf("ratio %-44s %.2fx (target <= %.1fx) %s\n", what, r, target, r <= target ? "ok" : "OVER");
    };
    ratio("BM_Walk_Query", "BM_Walk_Raw", 1.3, "open+fetch+walk 100,000 rows:");
    ratio("BM_Reopen_Query", "BM_Reopen_Raw", 1.5, "10,000 reopenings with a parameter:");
    ratio("BM_Walk_DriverCursor", "BM_Walk_Raw", 1.3, "(driver cursor alone, 100,000 rows)");
    benchmark::Shutdown();
    return 0;
}
