// Bulletin screens driven offscreen as a user drives them: opening the list
// screen on a one-month range, "&Localiza", "&Gerar" for a new day, and
// opening the detail screen. Each runs on the ten-year demo database and on a
// one-month one; targets: median under 100 ms, ten years within 2x of one month.

#include "bulletin/U_BoletimAbate.h"
#include "bulletin/U_BoletimAbateDetalhe.h"
#include "hostdb/Packages.h"
#include "hostdb/Schema.h"

#include "DemoCache.h"
#include "platform/db/Dataset.h"
#include "platform/format/Format.h"
#include "platform/ui/Application.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// The demo's last day is a working day left without bulletins.
const QDate kFim(2024, 3, 15);

struct Banco {
    QString path;
    sqlite3* h = nullptr;
    std::unique_ptr<db::Database> base;
};

// Databases are kept between runs in a cache folder (built once, ~1 min for ten years).
Banco& banco(int dias) {
    static std::map<int, Banco> bancos;
    Banco& b = bancos[dias];
    if (b.h)
        return b;
    b.h = bench::abreDemo(dias, kFim, &b.path);
    return b;
}

// Makes the database of `dias` days the one behind "Data_Base".
void usa(int dias) {
    static int atual = 0;
    if (atual == dias)
        return;
    for (auto d : {30, 3650})
        if (d != dias && d == atual)
            banco(d).base.reset();
    Banco& b = banco(dias);
    b.base = std::make_unique<db::Database>();
    b.base->setAliasName(QStringLiteral("Data_Base"));
    b.base->attach(b.h);
    atual = dias;
}

double dia(const QDate& d) { return fmt::encodeDate(d.year(), d.month(), d.day()); }

// The list on the last month of the demo, as a user leaves it after "&Localiza".
std::unique_ptr<TF_BoletimAbate> listaDoMes() {
    std::unique_ptr<TF_BoletimAbate> t(CriaF_BoletimAbate(nullptr));
    t->showModeless();
    t->setDatas(dia(kFim.addDays(-30)), dia(kFim));
    t->B_Localiza->click();
    return t;
}

ui::ScriptedDialogs& dialogos() {
    static ui::ScriptedDialogs d;
    return d;
}

void BM_AbreLista(benchmark::State& state) {
    usa(int(state.range(0)));
    for (auto _ : state) {
        auto t = listaDoMes();
        benchmark::DoNotOptimize(t->MainTable.recordCount());
        state.PauseTiming();
        t.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_Localiza(benchmark::State& state) {
    usa(int(state.range(0)));
    auto t = listaDoMes();
    for (auto _ : state) {
        t->B_Localiza->click();
        benchmark::DoNotOptimize(t->MainTable.recordCount());
    }
    state.counters["bulletins"] = t->MainTable.recordCount();
}

void BM_Gerar(benchmark::State& state) {
    const int dias = int(state.range(0));
    usa(dias);
    Banco& b = banco(dias);
    auto t = listaDoMes();
    const double novo = dia(kFim);
    auto limpa = [&] {
        // The day goes back to having no bulletin (and no posting of them).
        const QString d = QString::number(novo, 'f', 0);
        sqlite3_exec(b.h,
                     ("DELETE FROM \"ZUVRA_FIS.LANCAMENTO_CONTABIL\" WHERE ID_BOLETIM_ABATE IN (SELECT ID_BOLETIM_ABATE "
                      "FROM \"ZUVRA_PEC.BOLETIM_ABATE\" WHERE CODIGO_EMPRESA = 1 AND DATA = " + d + ");"
                      "DELETE FROM \"ZUVRA_PEC.BOLETIM_ABATE\" WHERE CODIGO_EMPRESA = 1 AND DATA = " + d)
                         .toUtf8().constData(),
                     nullptr, nullptr, nullptr);
    };
    limpa();
    t->setDatas(novo, novo);
    t->B_Localiza->click();
    for (auto _ : state) {
        if (!t->B_Novo->isEnabled()) {
            state.SkipWithError("\"&Gerar\" is not enabled on the new day");
            break;
        }
        t->B_Novo->click();
        state.PauseTiming();
        if (t->MainTable.recordCount() == 0) {
            state.SkipWithError("generation created nothing");
            break;
        }
        limpa();
        t->B_Localiza->click();
        state.ResumeTiming();
    }
}

void BM_AbreDetalhe(benchmark::State& state) {
    usa(int(state.range(0)));
    auto t = listaDoMes();
    t->MainTable.last();
    TF_BoletimAbateDetalhe* detalhe = t->F_BoletimAbateDetalhe;
    // Leaves the detail screen as soon as it is shown, without saving.
    struct Fecha : QObject {
        TF_BoletimAbateDetalhe* d;
        explicit Fecha(TF_BoletimAbateDetalhe* x) : d(x) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Show)
                QTimer::singleShot(0, d, [this] {
                    dialogos().answers = {QMessageBox::No};
                    d->B_Sair->click();
                });
            return false;
        }
    } fecha(detalhe);
    detalhe->installEventFilter(&fecha);
    for (auto _ : state) {
        t->B_Altera->click();
        benchmark::DoNotOptimize(detalhe->SubtotalEntradas);
    }
    detalhe->removeEventFilter(&fecha);
    state.counters["C"] = detalhe->SubtotalEntradas;
}

void dias(benchmark::internal::Benchmark* b) {
    b->Arg(30)->Arg(3650)->ArgName("days")->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_AbreLista)->Apply(dias);
BENCHMARK(BM_Localiza)->Apply(dias);
BENCHMARK(BM_Gerar)->Apply(dias);
BENCHMARK(BM_AbreDetalhe)->Apply(dias);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    int qargc = 1;
    char* qargv[] = {argv[0], nullptr};
    QApplication app(qargc, qargv);
    ui::setDialogService(&dialogos());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ui::setDialogService(nullptr);
    return 0;
}
