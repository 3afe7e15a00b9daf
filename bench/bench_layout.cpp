// Report-layout printouts of a bulletin, from the button to the first page
// shown (staging included on the first printout, the staged lines reused on
// the second) and to a PDF, on the ten-year demo database and on a one-month
// one. Targets: first page under 150 ms, under 200 ms per PDF page, ten years
// within 2x of one month.

#include "bulletin/print/RelatoriosLayout.h"
#include "DemoCache.h"
#include "platform/db/Dataset.h"
#include "platform/report/Render.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDate>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>

namespace {

const QDate kFim(2024, 3, 15);

struct Banco {
    sqlite3* h = nullptr;
    std::unique_ptr<db::Database> base;
    double boletim = 0;  // the company's latest bulletin
};

// Demo databases from the benchmarks' shared cache.
Banco& usa(int dias) {
    static std::map<int, Banco> bancos;
    static int atual = 0;
    if (atual && atual != dias)
        bancos[atual].base.reset();
    Banco& b = bancos[dias];
    if (!b.h) {
        b.h = bench::abreDemo(dias, kFim);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(b.h, "SELECT MAX(ID_BOLETIM_ABATE) FROM \"ZUVRA_PEC.BOLETIM_ABATE\" WHERE CODIGO_EMPRESA = 1",
                           -1, &s, nullptr);
        if (sqlite3_step(s) == SQLITE_ROW)
            b.boletim = sqlite3_column_double(s, 0);
        sqlite3_finalize(s);
    }
    if (!b.base) {
        b.base = std::make_unique<db::Database>();
        b.base->setAliasName(QStringLiteral("Data_Base"));
        b.base->attach(b.h);
    }
    atual = dias;
    return b;
}

boletim::print::EntradaLayout entrada(const Banco& b) {
    boletim::print::EntradaLayout e;
    e.idBoletim = b.boletim;
    e.codigoEmpresa = 1;
    e.agrupado = 1;
    return e;
}

void apagaLinhas(const Banco& b) {
    sqlite3_exec(b.h,
                 QStringLiteral("DELETE FROM \"ZUVRA_PEC.REL_BOLETIM_ABATE\" WHERE ID_BOLETIM_ABATE = %1")
                     .arg(b.boletim, 0, 'f', 0)
                     .toUtf8()
                     .constData(),
                 nullptr, nullptr, nullptr);
}

// The first page as the preview paints it (96 dpi).
void primeiraPagina(const rpt::Document& doc) {
    const rpt::Page& p = doc.pages.front();
    const double px = 96.0 / 25.4;
    QImage img(int(p.widthMM * px), int(p.heightMM * px), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter painter(&img);
    rpt::paintPage(painter, p, px);
}

// From the button to the first page; range(1) 1: the first printout (lines
// staged inside the timing), 0: a later printout.
void BM_BoletimPrimeiraPagina(benchmark::State& state) {
    Banco& b = usa(int(state.range(0)));
    const bool primeira = state.range(1) == 1;
    boletim::print::ImpressoesLayout l;
    for (auto _ : state) {
        if (primeira) {
            state.PauseTiming();
            apagaLinhas(b);
            state.ResumeTiming();
        }
        rpt::Report& r = l.relatorios.preparaBoletim(entrada(b));
        const rpt::Document doc = r.generate();
        primeiraPagina(doc);
        state.counters["pages"] = doc.pageCount();
    }
}

void BM_DemonstrativoPrimeiraPagina(benchmark::State& state) {
    Banco& b = usa(int(state.range(0)));
    boletim::print::ImpressoesLayout l;
    for (auto _ : state) {
        rpt::Report& r = l.relatorios.preparaDemonstrativo(entrada(b));
        primeiraPagina(r.generate());
    }
}

// PDF of the bulletin layout; the counter gives the time per page.
void BM_BoletimPdf(benchmark::State& state) {
    Banco& b = usa(int(state.range(0)));
    boletim::print::ImpressoesLayout l;
    QTemporaryDir dir;
    int paginas = 0;
    for (auto _ : state) {
        rpt::Report& r = l.relatorios.preparaBoletim(entrada(b));
        const rpt::Document doc = r.generate();
        rpt::writePdf(doc, dir.filePath(QStringLiteral("b.pdf")));
        paginas += doc.pageCount();
    }
    // Seconds of the loop per page written.
    state.counters["s_per_page"] =
        benchmark::Counter(paginas, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void dias(benchmark::internal::Benchmark* b) {
    b->ArgName("days")->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
    for (int d : {30, 3650})
        b->Args({d});
}

void diasPrimeira(benchmark::internal::Benchmark* b) {
    b->ArgNames({"days", "first"})->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
    for (int d : {30, 3650})
        for (int f : {1, 0})
            b->Args({d, f});
}

BENCHMARK(BM_BoletimPrimeiraPagina)->Apply(diasPrimeira);
BENCHMARK(BM_DemonstrativoPrimeiraPagina)->Apply(dias);
BENCHMARK(BM_BoletimPdf)->Apply(dias);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    int qargc = 1;
    char* qargv[] = {argv[0], nullptr};
    QApplication app(qargc, qargv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
