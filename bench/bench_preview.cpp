// Opening the preview window on the column listing of a 10,000-row grid, as
// "&Imprime" does: build the listing from the grid, open the window, lay the
// report out and paint its first page. Target: first page shown in under
// 300 ms. The layout alone is measured beside it, and at 1,000 rows.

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
#include <QTimer>

#include <memory>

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

// From "&Imprime" to the first page painted in the preview.
void BM_PreviewFirstPage(benchmark::State& state) {
    Dados& d = dados(int(state.range(0)));
    int pages = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        TF_Listagem5 listagem;
        listagem.CriaRelatorio(&d.grid);
        listagem.QRLabel1->caption = QStringLiteral("Listagem Itens");
        TF_Preview pv;
        double ms = 0;
        QTimer::singleShot(0, &pv, [&] {
            QApplication::setActiveWindow(&pv);
            pv.NumEdit1->setFocus();
            QApplication::processEvents();
            pv.ppViewer1->viewport()->repaint();
            ms = double(t.nsecsElapsed()) / 1e6;
            pages = pv.ppViewer1->pageCount();
            pv.close();
        });
        pv.ZoomInicial = 1;
        pv.Execute(&listagem.report());
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_PreviewFirstPage)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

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
BENCHMARK(BM_ListingLayout)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
