// Pre-printed forms from the button to their outputs: an ICMS statement of
// 1,000 rows and a bulletin of 200 entries, to the text dump and to PDF; and
// the printouts of a demo bulletin on the one-month and the ten-year demo
// databases. Targets: dump under 50 ms, PDF under 100 ms a sheet, ten years
// within 2x of one month. BM_ConsultasPorLinha runs the statement's per-row
// statements straight on SQLite: the floor under BM_Demonstrativo1000.

#include "bulletin/print/DadosFormulario.h"
#include "bulletin/print/U_ImprimeBoletim.h"
#include "bulletin/print/U_ImprimeDemonstrativo.h"
#include "hostdb/Packages.h"
#include "hostdb/Schema.h"

#include "DemoCache.h"
#include "platform/charprint/Outputs.h"
#include "platform/db/Dataset.h"
#include "platform/db/sqlite/Translator.h"
#include "bulletin/print/FormularioSQL.h"
#include "platform/format/Format.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <array>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

namespace {

using boletim::print::Entrada;
using boletim::print::EstadoFormulario;

void exec(sqlite3* h, const QString& sql) {
    char* err = nullptr;
    if (sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const std::string m = err ? err : "?";
        sqlite3_free(err);
        throw std::runtime_error(m + " in " + sql.toStdString());
    }
}

struct Banco {
    QString path;
    sqlite3* h = nullptr;
    std::unique_ptr<db::Database> base;
};

// Makes h the database behind "Data_Base".
void usa(Banco& b) {
    static Banco* atual = nullptr;
    if (atual == &b)
        return;
    if (atual)
        atual->base.reset();
    b.base = std::make_unique<db::Database>();
    b.base->setAliasName(QStringLiteral("Data_Base"));
    b.base->attach(b.h);
    atual = &b;
}

const double kDia = 46091;  // 11/03/2026

// A master-data database with n other-state purchases (the statement rows
// and bulletin block II) and m same-state ones on kDia, and bulletin 1.
Banco& sintetico(int outras, int mesmas) {
    static std::map<std::pair<int, int>, Banco> bancos;
    static QTemporaryDir dir;
    Banco& b = bancos[{outras, mesmas}];
    if (b.h)
        return b;
    b.path = dir.filePath(QStringLiteral("f-%1-%2.db").arg(outras).arg(mesmas));
    hostdb::DemoOptions o;
    o.days = 0;
    hostdb::create(b.path, o);
    hostdb::registerAll();
    b.h = hostdb::open(b.path);
    hostdb::setSessionUser(b.h, QStringLiteral("ADMIN"));
    hostdb::setCurrentCompany(b.h, 1);
    sqlite3* h = b.h;
    exec(h, QStringLiteral("BEGIN"));
    exec(h, QStringLiteral("INSERT INTO \"ZUVRA_FIN.CIDADE\"(ID_CIDADE, DESCRICAO, UF) VALUES (9001, 'CAMPO GRANDE', 'MS'), "
                           "(9003, 'PRESIDENTE PRUDENTE', 'SP')"));
    exec(h, QStringLiteral("INSERT INTO \"ZUVRA_FIN.CEP\"(CEP, CODIGO_CIDADE) VALUES ('79009001', 9001), ('19009003', 9003)"));
    for (int id : {9001, 9003}) {
        exec(h, QStringLiteral("INSERT INTO \"ZUVRA_VEN.ENTIDADE\"(ID_ENTIDADE, NOME, REGIME_ESPECIAL) VALUES (%1, 'P%1', 0)").arg(id));
        exec(h, QStringLiteral("INSERT INTO \"ZUVRA_MAT.FORNECEDOR\"(CODIGO_FORNECEDOR, ID_ENTIDADE) VALUES (%1, %1)").arg(id));
        exec(h, QStringLiteral("INSERT INTO \"ZUVRA_PEC.PROPRIEDADE_RURAL\"(ID_PROPRIEDADE_RURAL, NOME, ID_ENTIDADE, CEP) VALUES "
                               "(%1, 'F%1', %1, '%2')").arg(id).arg(id == 9003 ? "19009003" : "79009001"));
    }
    const QString d = QString::number(kDia, 'f', 1);
    // Purchases i in [de, ate] from farm f: every table of the entry chain.
    const auto compras = [&](int de, int ate, int f) {
        const QString n = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT %1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) ")
                              .arg(de).arg(ate);
        exec(h, n + QStringLiteral("INSERT INTO \"ZUVRA_PEC.ORDEM_COMPRA_GADO\"(ID_ORDEM_COMPRA_GADO, CODIGO_EMPRESA, DATA_ORDEM, "
                                   "DATA_ABATE, TIPO_ABATE, ID_ENTIDADE, ID_PROPRIEDADE_RURAL) SELECT i, 1, %1, %1, 'P', %2, %2 FROM n")
                        .arg(d).arg(f));
        exec(h, n + QStringLiteral("INSERT INTO \"ZUVRA_PEC.RECEBIMENTO_GADO\"(ID_RECEBIMENTO_GADO, ID_ORDEM_COMPRA_GADO, "
                                   "DATA_RECEBIMENTO) SELECT i, i, %1 FROM n").arg(d));
        exec(h, n + QStringLiteral("INSERT INTO \"ZUVRA_PEC.ITEM_ORDEM_COMPRA_GADO\"(ID_ITEM_ORDEM_COMPRA_GADO, ID_ORDEM_COMPRA_GADO, "
                                   "ID_ESPECIE_GADO, QUANTIDADE, VALOR_UNITARIO, VALOR_PAUTA) SELECT i, i, 1, 10, 2000, 2400 FROM n"));
        for (int k = 0; k < 3; ++k) {
            exec(h, n + QStringLiteral("INSERT INTO \"ZUVRA_PEC.NOTA_FISCAL_PRODUTOR\"(ID_NOTA_FISCAL_PRODUTOR, ID_ORDEM_COMPRA_GADO, "
                                       "ID_ENTIDADE, ID_PROPRIEDADE_RURAL, NUMERO_NOTA_FISCAL_PRODUTOR, SERIE, DATA_EMISSAO, "
                                       "ALIQUOTA_ICMS, VALOR_TOTAL) SELECT i * 10 + %1, i, %2, %2, 100000 + i * 10 + %1 * %1, '1', "
                                       "%3, 12, 7000 FROM n").arg(k).arg(f).arg(d));
            exec(h, n + QStringLiteral("INSERT INTO \"ZUVRA_PEC.ITEM_NOTA_FISCAL_PRODUTOR\"(ID_ITEM_NOTA_FISCAL_PRODUTOR, "
                                       "ID_NOTA_FISCAL_PRODUTOR, ID_ESPECIE_GADO, QUANTIDADE, VALOR) SELECT i * 10 + %1, "
                                       "i * 10 + %1, 1, 3, 7000 FROM n").arg(k));
        }
        exec(h, n + QStringLiteral("INSERT INTO \"ZUVRA_PEC.ACERTO\"(ID_ACERTO, ID_ORDEM_COMPRA_GADO, VALOR_BRUTO, ICMS_ORIGEM, "
                                   "CANCELADO) SELECT i, i, 21000, 250, 0 FROM n"));
        exec(h, n + QStringLiteral("INSERT INTO \"ZUVRA_PEC.LOTE_ABATE\"(ID_LOTE_ABATE, ID_ORDEM_COMPRA_GADO, NUMERO_LOTE) "
                                   "SELECT i, i, i FROM n"));
        exec(h, n + QStringLiteral("INSERT INTO \"ZUVRA_PEC.ACERTO_LOTE\"(ID_ACERTO, ID_LOTE_ABATE) SELECT i, i FROM n"));
        exec(h, n + QStringLiteral("INSERT INTO \"ZUVRA_PEC.LOTE_ABATE_PRECO\"(ID_LOTE_ABATE_PRECO, ID_LOTE_ABATE, "
                                   "ID_ESPECIE_GADO_NOTA, QUANTIDADE, PESO) SELECT i, i, 1, 10, 4500 FROM n"));
        exec(h, n + QStringLiteral("INSERT INTO \"ZUVRA_MAT.NOTA_ENTRADA\"(SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, "
                                   "SERIE, DATA_EMISSAO, CODIGO_FORNECEDOR, ID_PROPRIEDADE_RURAL, ALIQUOTA_ICMS, VALOR_TOTAL, "
                                   "COMPLEMENTO) SELECT i, 1, 50000 + i, '1', %1, %2, %2, 12, 20000, 0 FROM n").arg(d).arg(f));
        exec(h, n + QStringLiteral("INSERT INTO \"ZUVRA_PEC.ACERTO_NOTA_FISCAL\"(ID_ACERTO, SEQUENCIAL_NOTA_ENTRADA) SELECT i, i FROM n"));
        exec(h, n + QStringLiteral("INSERT INTO \"ZUVRA_PEC.ITEM_ESPECIE_NOTA\"(ID_ITEM_ESPECIE_NOTA, SEQUENCIAL_NOTA_ENTRADA, "
                                   "ID_ESPECIE_GADO, QUANTIDADE, VALOR_UNITARIO, ALIQUOTA_ICMS, VALOR_TOTAL) SELECT i, i, 1, 10, "
                                   "2000, 12, 20000 FROM n"));
    };
    if (outras > 0)
        compras(1, outras, 9001);
    if (mesmas > 0)
        compras(outras + 1, outras + mesmas, 9003);
    exec(h, QStringLiteral("INSERT INTO \"ZUVRA_PEC.BOLETIM_ABATE\"(ID_BOLETIM_ABATE, CODIGO_EMPRESA, DATA, NUMERO, ANO, "
                           "ID_GRUPO_ESPECIE, AGRUPADO_GRUPO_ESPECIE, TIPO_ABATE) VALUES (1, 1, %1, 7, 2026, 1, 1, 'P')").arg(d));
    exec(h, QStringLiteral("COMMIT"));
    // Readers of a database at rest: the pages in the file, not in the log.
    exec(h, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    return b;
}

// The demo databases shared with the bulletin screen benchmark (same cache).
const QDate kFim(2024, 3, 15);
Banco& demo(int dias) {
    static std::map<int, Banco> bancos;
    Banco& b = bancos[dias];
    if (b.h)
        return b;
    b.h = bench::abreDemo(dias, kFim, &b.path);
    return b;
}

// The last own-slaughter cattle bulletin of company 1 in a database.
double ultimoBoletim() {
    db::Query q;
    q.setDatabaseName(QStringLiteral("Data_Base"));
    q.setSql({QStringLiteral("SELECT MAX(ID_BOLETIM_ABATE) ID FROM ZUVRA_PEC.BOLETIM_ABATE"),
              QStringLiteral(" WHERE CODIGO_EMPRESA = 1 AND ID_GRUPO_ESPECIE = 1 AND TIPO_ABATE = 'P'")});
    q.open();
    return q.fieldByName(QStringLiteral("ID")).asFloat();
}

using boletim::print::ImpressaoBoletim;
using boletim::print::ImpressaoDemonstrativo;

// One printout of e from the button: a fresh printout object (as the list
// screen's handler runs it), the document its RDprint closes.
template <typename Impressao>
charprint::Document imprime(charprint::RDprint Impressao::*rd, const Entrada& e) {
    Impressao imp;
    EstadoFormulario estado;
    charprint::Document doc;
    (imp.*rd).onFechar = [&](const charprint::Document& d) { doc = d; };
    imp.Imprime(e, estado);
    return doc;
}
const auto kBoletim = &ImpressaoBoletim::RDprint1;
const auto kDemonstrativo = &ImpressaoDemonstrativo::RDprint2;

QString pdfTemp() {
    static QTemporaryDir dir;
    return dir.filePath(QStringLiteral("b.pdf"));
}

// A printout of bulletin 1 of a database, to the text dump (range 0) or PDF (1).
template <typename Impressao>
void ateASaida(benchmark::State& st, Banco& banco, charprint::RDprint Impressao::*rd) {
    usa(banco);
    const Entrada e = boletim::print::carregaEntrada(1, 1.0);
    const bool pdf = st.range(0) == 1;
    int folhas = 0;
    for (auto _ : st) {
        const charprint::Document d = imprime(rd, e);
        folhas = int(d.sheets.size());
        if (pdf)
            charprint::writePdf(d, pdfTemp());
        else
            benchmark::DoNotOptimize(charprint::dump(d));
    }
    st.counters["sheets"] = folhas;
    st.SetLabel(pdf ? "to PDF" : "to text dump");
}

void BM_Demonstrativo1000(benchmark::State& st) { ateASaida(st, sintetico(1000, 0), kDemonstrativo); }

void BM_Boletim200(benchmark::State& st) { ateASaida(st, sintetico(100, 100), kBoletim); }

// Rendering alone, per sheet: the PDF of the 1,000-row statement.
void BM_PdfPorFolha(benchmark::State& st) {
    usa(sintetico(1000, 0));
    const charprint::Document d = imprime(kDemonstrativo, boletim::print::carregaEntrada(1, 1.0));
    for (auto _ : st)
        charprint::writePdf(d, pdfTemp());
    st.counters["ms_per_sheet"] = benchmark::Counter(double(d.sheets.size()),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// The kit's text dump alone, of the 100-sheet statement.
void BM_DumpSo(benchmark::State& st) {
    usa(sintetico(1000, 0));
    const charprint::Document d = imprime(kDemonstrativo, boletim::print::carregaEntrada(1, 1.0));
    for (auto _ : st)
        benchmark::DoNotOptimize(charprint::dump(d));
    st.counters["sheets"] = double(d.sheets.size());
}

// Both printouts of the demo's last bulletin: the queries on one month and
// on ten years of movements.
void BM_DemoBoletimEDemonstrativo(benchmark::State& st) {
    usa(demo(int(st.range(0))));
    const Entrada e = boletim::print::carregaEntrada(ultimoBoletim(), 1.0);
    const int qual = int(st.range(1));  // 0 bulletin, 1 statement
    for (auto _ : st)
        benchmark::DoNotOptimize(charprint::dump(qual == 0 ? imprime(kBoletim, e) : imprime(kDemonstrativo, e)));
    st.SetLabel(qual == 0 ? "bulletin" : "statement");
}

// The three statements the statement printout runs for each of its 1,000
// rows (producer invoices, species ICMS, value of the operation), prepared
// once and run straight through the SQLite API with the rows' keys, alone
// (which 0, 1, 2) and together (3), outside or inside one read transaction:
// what the printout's queries cost before any layer of ours.
void BM_ConsultasPorLinha(benchmark::State& st) {
    Banco& b = sintetico(1000, 0);
    usa(b);
    const Entrada e = boletim::print::carregaEntrada(1, 1.0);
    ImpressaoDemonstrativo imp;
    imp.AbreDemonstrativo(e);
    auto& q = imp.Q_DemonstrativoCreditoICMS;
    // Row keys by parameter name; the farm's state is the one of the fixture.
    std::vector<std::map<QString, double>> linhas;
    for (q.first(); !q.eof(); q.next()) {
        const auto f = [&](const char* n) { return q.fieldByName(QString::fromLatin1(n)).asFloat(); };
        linhas.push_back({{QStringLiteral("OC"), f("ID_ORDEM_COMPRA_GADO")},
                          {QStringLiteral("ORDEM_COMPRA"), f("ID_ORDEM_COMPRA_GADO")},
                          {QStringLiteral("ENTIDADE"), f("ID_ENTIDADE")},
                          {QStringLiteral("ID_PROPRIEDADE"), f("ID_PROPRIEDADE_RURAL")},
                          {QStringLiteral("PPDRURAL"), f("ID_PROPRIEDADE_RURAL")},
                          {QStringLiteral("NOTA_ENTRADA"), f("SEQUENCIAL_NOTA_ENTRADA")},
                          {QStringLiteral("NOTA"), f("SEQUENCIAL_NOTA_ENTRADA")}});
    }
    struct Preparada {
        sqlite3_stmt* st = nullptr;
        QStringList params;
    };
    std::vector<Preparada> todas;
    for (const QStringList& sql : {boletim::print::sql::concatenaNFP(), boletim::print::sql::especies(),
                                   boletim::print::sql::valorNFPs()}) {
        const auto tr = db::sqlite::translateCached(sql.join(QLatin1Char('\n')));
        Preparada p;
        p.params = tr->params;
        if (sqlite3_prepare_v2(b.h, tr->sql.toUtf8().constData(), -1, &p.st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(b.h));
        todas.push_back(p);
    }
    std::vector<Preparada> usadas = st.range(0) == 3 ? todas : std::vector<Preparada>{todas[size_t(st.range(0))]};
    const QByteArray tipo = e.tipoAbate.toUtf8();
    const bool transacao = st.range(1) == 1;
    for (auto _ : st) {
        if (transacao)
            exec(b.h, QStringLiteral("BEGIN"));
        for (const auto& linha : linhas) {
            for (Preparada& p : usadas) {
                for (int i = 0; i < p.params.size(); ++i) {
                    if (p.params[i] == QLatin1String("TIPO_ABATE"))
                        sqlite3_bind_text(p.st, i + 1, tipo.constData(), int(tipo.size()), SQLITE_STATIC);
                    else if (p.params[i] == QLatin1String("UF"))
                        sqlite3_bind_text(p.st, i + 1, "MS", 2, SQLITE_STATIC);
                    else
                        sqlite3_bind_double(p.st, i + 1, linha.at(p.params[i]));
                }
                while (sqlite3_step(p.st) == SQLITE_ROW)
                    for (int c = 0; c < sqlite3_column_count(p.st); ++c)
                        benchmark::DoNotOptimize(sqlite3_column_double(p.st, c));
                sqlite3_reset(p.st);
            }
        }
        if (transacao)
            exec(b.h, QStringLiteral("COMMIT"));
    }
    for (Preparada& p : todas)
        sqlite3_finalize(p.st);
    static const char* nomes[] = {"producer invoices", "species ICMS", "operation value", "all three"};
    st.SetLabel(std::string(nomes[st.range(0)]) + (transacao ? ", one transaction" : ""));
}

}  // namespace

BENCHMARK(BM_Demonstrativo1000)->Arg(0)->Arg(1)->ArgName("pdf")->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_Boletim200)->Arg(0)->Arg(1)->ArgName("pdf")->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_PdfPorFolha)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DumpSo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsultasPorLinha)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->ArgNames({"which", "txn"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemoBoletimEDemonstrativo)->ArgsProduct({{30, 3650}, {0, 1}})->ArgNames({"days", "printout"})->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
