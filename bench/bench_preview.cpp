// Opening the preview window on the column listing of a grid, as "&Imprime"
// does: build the listing from the grid, open the window, lay out and paint
// its first page. Target: the first page shown in under 16 ms for 10,000 and
// 100,000 rows (the rest is laid out while the window is open; the time to
// the last page is the counter last_ms). The whole layout alone is measured
// beside it.

#include "framework/U_Listagem5.h"
#include "framework/U_Preview.h"
#include "platform/db/Dataset.h"
#include "platform/format/Format.h"
#include "platform/report/PageViewer.h"
#include "platform/report/Report.h"
#include "platform/ui/DataControls.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>

#include <memory>

#include <time.h>

namespace {

struct Dados {
    db::MemTable tabela{QStringLiteral("ITENS")};
    db::DataSource fonte;
    ui::DBGrid grid;
    explicit Dados(int linhas) {
        tabela.addField(QStringLiteral("ID"), db::FieldKind::Integer);
        tabela.addField(QStringLiteral("NOME"), db::FieldKind::String, 40);
        tabela.addField(QStringLiteral("DATA"), db::FieldKind::DateTime);
        tabela.addField(QStringLiteral("VALOR"), db::FieldKind::Float);
        tabela.open();
        const double dia = fmt::encodeDate(2024, 1, 1);
        for (int i = 1; i <= linhas; ++i) {
            tabela.append();
            tabela.field(0).setValue(i);
            tabela.field(1).setValue(QStringLiteral("PRODUTOR RURAL NUMERO %1").arg(i));
            tabela.field(2).setValue(dia + i % 365);
            tabela.field(3).setValue(i * 12.5);
            tabela.post();
        }
        tabela.first();
        fonte.setDataSet(&tabela);
        grid.addColumn(QStringLiteral("ID"), QStringLiteral("Código"), 60, Qt::AlignRight);
        grid.addColumn(QStringLiteral("NOME"), QStringLiteral("Nome"), 260);
        grid.addColumn(QStringLiteral("DATA"), QStringLiteral("Data"), 100);
        grid.addColumn(QStringLiteral("VALOR"), QStringLiteral("Valor"), 100, Qt::AlignRight);
        grid.setDataSource(&fonte);
    }
};

Dados& dados(int linhas) {
    // Kept for the whole run and never destroyed: its grid must not outlive
    // the application object.
    static auto* cache = new std::map<int, std::unique_ptr<Dados>>;
    auto& d = (*cache)[linhas];
    if (!d)
        d = std::make_unique<Dados>(linhas);
    return *d;
}

// Processor time of this thread, ms.
double cpuNow() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Finds the first paint of a laid-out page in the viewer and lets it run
// under the clock: the time at its end is the time the page was shown.
class PrimeiraPintura : public QObject {
public:
    PrimeiraPintura(rpt::PageViewer* v, QElapsedTimer& t, double cpuStart) : viewer_(v), t_(t), cpuStart_(cpuStart) {
        viewer_->viewport()->installEventFilter(this);
    }
    double ms = 0;
    double cpuMs = 0;   // the thread's processor time: the same figure on a busy machine

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Paint || ms > 0 || viewer_->pagesReady() == 0)
            return false;
        viewer_->viewport()->removeEventFilter(this);
        QCoreApplication::sendEvent(o, e);
        ms = double(t_.nsecsElapsed()) / 1e6;
        cpuMs = cpuNow() - cpuStart_;
        return true;
    }

private:
    rpt::PageViewer* viewer_;
    QElapsedTimer& t_;
    double cpuStart_;
};

// From "&Imprime" to the first page painted in the preview; the time to the
// last page laid out (the page count in the status line) beside it.
void BM_PreviewFirstPage(benchmark::State& state) {
    Dados& d = dados(int(state.range(0)));
    int pages = 0;
    double ultima = 0, primeiraPaginas = 0, primeiraCpu = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const double cpu = cpuNow();
        TF_Listagem5 listagem;
        listagem.CriaRelatorio(&d.grid);
        listagem.QRLabel1->caption = QStringLiteral("Listagem Itens");
        TF_Preview pv;
        PrimeiraPintura pintura(pv.ppViewer1, t, cpu);
        QObject::connect(pv.ppViewer1, &rpt::PageViewer::generationFinished, &pv, [&](int n) {
            ultima += double(t.nsecsElapsed()) / 1e6;
            pages = n;
            pv.close();
        });
        QTimer::singleShot(0, &pv, [&] {
            // The offscreen platform activates no window by itself.
            QApplication::setActiveWindow(&pv);
            pv.NumEdit1->setFocus();
        });
        pv.ZoomInicial = 1;
        pv.Execute(&listagem.report());
        primeiraPaginas += pintura.ms;
        primeiraCpu += pintura.cpuMs;
        state.SetIterationTime(pintura.ms / 1000.0);
    }
    state.counters["pages"] = pages;
    state.counters["first_ms"] = primeiraPaginas / double(state.iterations());
    state.counters["first_cpu_ms"] = primeiraCpu / double(state.iterations());
    state.counters["last_ms"] = ultima / double(state.iterations());
}
BENCHMARK(BM_PreviewFirstPage)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The layout of the same listing, without a window.
void BM_ListingLayout(benchmark::State& state) {
    Dados& d = dados(int(state.range(0)));
    int pages = 0;
    for (auto _ : state) {
        TF_Listagem5 listagem;
        listagem.CriaRelatorio(&d.grid);
        pages = listagem.report().generate().pageCount();
    }
    state.counters["pages"] = pages;
    state.counters["pages/s"] = benchmark::Counter(double(pages) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ListingLayout)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
