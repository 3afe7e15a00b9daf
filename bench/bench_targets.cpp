// The module's statements against the same statements sent bare, on both
// targets: the list screen's "&Localiza", "&Gerar" of one day, opening the
// detail screen, and the two printouts of a bulletin whose ICMS statement has
// about 1,000 rows (the pre-printed form to its document, the layout report
// with its staging to its pages).
//
// Each scenario runs once through the module with the statement trace on:
// that recording (every statement with its bound values, the statements of
// the host routines included, and the transactions) is what the bare side
// replays, each statement translated and prepared once (sqlite3_prepare_v3 /
// PQprepare), then bound and run as recorded, every value of every row read.
// Then the module, the same statements through the database layer and the
// bare replay run in turn, several times; the table gives the medians (CPU
// time of the thread on the embedded file, wall time on the server, whose
// work is in another process) and the ratios to bare on each target and
// server/embedded.
// Target: module within 1.3x of bare on both targets.
//
// The network column: the module's side of each scenario again on a session
// of its own reaching the server through a delaying proxy on the loopback
// (ProxyAtraso.h), a round trip costing 0, 1 and 5 ms, with the round trips
// the driver counted in one run. Targets: the round trips bounded (at most 20
// for a screen action, 30 for a printout), whatever the rows; at 5 ms each
// action within 1.5x of its time on the local socket plus 30 round trips.
//
// The server half runs when BA_TEST_PG names a PostgreSQL server (bash
// scripts/pg-cluster build/bench/bench_targets); without it, it is skipped.
// Options: --runs N (default 7), --network-runs N (default 3), --only NAME
// (one scenario). The session is the driver's, as a user gets it (the bare
// replay runs on the same one): nothing is set here beyond what the module
// sets.

#include "bulletin/U_BoletimAbate.h"
#include "bulletin/U_BoletimAbateDetalhe.h"
#include "bulletin/print/ImpressaoLayout.h"
#include "bulletin/print/RelatoriosLayout.h"
#include "bulletin/print/U_ImprimeDemonstrativo.h"
#include "hostdb/Packages.h"
#include "hostdb/Schema.h"
#include "hostdb/ServerSchema.h"

#include "DemoCache.h"
#include "ProxyAtraso.h"
#include "platform/db/Dataset.h"
#include "platform/db/postgresql/PgTranslator.h"
#include "platform/db/sqlite/Translator.h"
#include "platform/format/Format.h"
#include "platform/ui/Application.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QHash>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The demo's last day is a working day left without bulletins.
const QDate kFim(2024, 3, 15);
// Head slaughtered per day in the heavy demo: the busiest bulletin of its
// first day has about 1,000 ICMS statement rows (other-state purchases).
constexpr double kCabecasPesado = 190000;

using db::trace::Event;

double dia(const QDate& d) { return fmt::encodeDate(d.year(), d.month(), d.day()); }

std::runtime_error falha(const QString& m) { return std::runtime_error(m.toStdString()); }

// ---------------------------------------------------------------------------
// A target: the module's database "Data_Base" on a handle, and the handle.

struct Alvo {
    QString nome;                               // "embedded" / "server" / "network"
    QString endereco;                           // the server's database (the file: empty)
    std::unique_ptr<db::Connection> propria;    // the server session (the file: null)
    sqlite3* arquivo = nullptr;                 // the file's handle (the server: null)
    std::unique_ptr<db::Database> base;

    ~Alvo()
    {
        base.reset();
        propria.reset();
        if (arquivo)
            sqlite3_close(arquivo);
    }
    void* handle() const { return arquivo ? static_cast<void*>(arquivo) : propria->nativeHandle(); }
    db::Connection& conexao() { return base->connection(); }
    bool servidor() const { return !arquivo; }
};

// Only one database answers to "Data_Base" at a time.
Alvo* atual = nullptr;
void usa(Alvo& a)
{
    if (atual == &a)
        return;
    if (atual)
        atual->base.reset();
    a.base = std::make_unique<db::Database>();
    a.base->setAliasName(QStringLiteral("Data_Base"));
    a.base->attach(a.handle());
    atual = &a;
}

std::unique_ptr<Alvo> arquivo(int dias, double cabecas)
{
    auto a = std::make_unique<Alvo>();
    a->nome = QStringLiteral("embedded");
    a->arquivo = bench::abreDemo(dias, kFim, nullptr, cabecas);
    return a;
}

// A database of its own on the server of BA_TEST_PG, with the same demo.
std::unique_ptr<Alvo> servidor(const QString& nomeBanco, int dias, double cabecas)
{
    const QByteArray base = qgetenv("BA_TEST_PG");
    PGconn* admin = PQconnectdb(base.constData());
    const QByteArray sql = "DROP DATABASE IF EXISTS \"" + nomeBanco.toUtf8() + "\" WITH (FORCE); ";
    PQclear(PQexec(admin, sql.constData()));
    PGresult* r = PQexec(admin, ("CREATE DATABASE \"" + nomeBanco.toUtf8() + "\"").constData());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    const QString erro = QString::fromUtf8(PQerrorMessage(admin));
    PQclear(r);
    PQfinish(admin);
    if (!ok)
        throw falha(QStringLiteral("cannot create the database %1 on the server: %2").arg(nomeBanco, erro));
    const QString endereco = QString::fromUtf8(base) + QStringLiteral(" dbname=") + nomeBanco;
    hostdb::DemoOptions o;
    o.days = dias;
    o.endDate = kFim;
    o.headPerDay = cabecas;
    QElapsedTimer t;
    t.start();
    hostdb::createOnServer(endereco, o);
    std::fprintf(stderr, "server demo of %d days (%.0f head a day) built in %.1f s\n", dias, cabecas, t.elapsed() / 1000.0);
    auto a = std::make_unique<Alvo>();
    a->nome = QStringLiteral("server");
    a->endereco = endereco;
    a->propria = db::driver::connect({QStringLiteral("SERVER NAME=") + endereco});
    hostdb::setSessionUser(*a->propria, QStringLiteral("ADMIN"));
    hostdb::setCurrentCompany(*a->propria, 1);
    return a;
}

// The keys of a libpq address (key=value form).
std::map<std::string, std::string> chaves(const QString& endereco)
{
    std::map<std::string, std::string> out;
    char* erro = nullptr;
    PQconninfoOption* o = PQconninfoParse(endereco.toUtf8().constData(), &erro);
    if (!o) {
        PQfreemem(erro);
        throw falha(QStringLiteral("not a libpq address: %1").arg(endereco));
    }
    for (PQconninfoOption* i = o; i->keyword; ++i)
        if (i->val && *i->val)
            out[i->keyword] = i->val;
    PQconninfoFree(o);
    return out;
}

// The Unix socket of the server of BA_TEST_PG, which the proxy reaches.
std::string socketDoServidor()
{
    auto k = chaves(QString::fromUtf8(qgetenv("BA_TEST_PG")));
    if (k["host"].empty() || k["host"][0] != '/')
        throw falha(QStringLiteral("the network column needs BA_TEST_PG on a Unix socket"));
    return k["host"] + "/.s.PGSQL." + (k["port"].empty() ? std::string("5432") : k["port"]);
}

// A session of its own on the database of s, through the proxy's port.
std::unique_ptr<Alvo> pelaRede(const Alvo& s, int porta)
{
    auto k = chaves(s.endereco);
    k["host"] = "127.0.0.1";
    k["port"] = std::to_string(porta);
    k["sslmode"] = "disable";
    QString endereco;
    for (const auto& [chave, valor] : k)
        endereco += QString::fromStdString(chave) + QLatin1Char('=') + QString::fromStdString(valor) + QLatin1Char(' ');
    auto a = std::make_unique<Alvo>();
    a->nome = QStringLiteral("network");
    a->endereco = endereco.trimmed();
    a->propria = db::driver::connect({QStringLiteral("SERVER NAME=") + a->endereco});
    hostdb::setSessionUser(*a->propria, QStringLiteral("ADMIN"));
    hostdb::setCurrentCompany(*a->propria, 1);
    return a;
}

// ---------------------------------------------------------------------------
// The bare replays.

// A recorded statement or transaction event, its values ready for the API.
struct Passo {
    Event::Kind kind = Event::Kind::Statement;
    int comando = -1;                 // index of the prepared statement
    std::vector<int> tipos;           // SQLite: 0 null, 1 double, 2 text, 3 blob
    std::vector<double> numeros;
    std::vector<QByteArray> textos;   // text values (PostgreSQL: every value)
    std::vector<bool> nulos;
};

bool nulo(const db::Value& v) { return !v.isValid() || v.isNull(); }

double diaDe(const db::Value& v)
{
    if (v.typeId() == QMetaType::QDate)
        return dia(v.toDate());
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime d = v.toDateTime();
        return dia(d.date()) + d.time().msecsSinceStartOfDay() / 86400000.0;
    }
    return v.toDouble();
}

const db::BoundParam& parametro(const std::vector<db::BoundParam>& ps, const QString& nome)
{
    for (const auto& p : ps)
        if (p.name.compare(nome, Qt::CaseInsensitive) == 0)
            return p;
    throw falha(QStringLiteral("parameter :%1 not recorded").arg(nome));
}

// Statements a bare program sends: queries and DML (blocks are the module's
// routines, whose statements the trace records on their own).
bool enviado(const db::sql::Translation& tr)
{
    using K = db::sql::Translation::Kind;
    return tr.kind == K::Query || tr.kind == K::Insert || tr.kind == K::Update || tr.kind == K::Delete
           || tr.kind == K::Other;
}

class Bare {
public:
    virtual ~Bare() = default;
    // Prepares every statement of the recording once.
    void prepara(const std::vector<Event>& gravacao)
    {
        passos_.clear();
        for (const Event& e : gravacao) {
            Passo p;
            p.kind = e.kind;
            if (e.kind == Event::Kind::Statement) {
                auto tr = traduz(e.sql);
                if (!enviado(*tr))
                    continue;
                auto it = indices_.constFind(tr->sql);
                if (it == indices_.constEnd())
                    it = indices_.insert(tr->sql, prepare(*tr, e.params));
                p.comando = it.value();
                valores(p, *tr, e.params);
            }
            passos_.push_back(std::move(p));
        }
    }
    void roda()
    {
        for (const Passo& p : passos_) {
            switch (p.kind) {
            case Event::Kind::Statement:
                executa(p);
                break;
            case Event::Kind::Begin:
                comando("BEGIN");
                break;
            case Event::Kind::Snapshot:
                comando("SNAPSHOT");
                break;
            case Event::Kind::Commit:
                comando("COMMIT");
                break;
            case Event::Kind::Rollback:
                comando("ROLLBACK");
                break;
            case Event::Kind::RoundTrip:
                break;
            }
        }
    }
    size_t comandos() const { return size_t(std::count_if(passos_.begin(), passos_.end(), [](const Passo& p) {
        return p.kind == Event::Kind::Statement;
    })); }

protected:
    virtual std::shared_ptr<const db::sql::Translation> traduz(const QString& sql) = 0;
    virtual int prepare(const db::sql::Translation& tr, const std::vector<db::BoundParam>& ps) = 0;
    virtual void valores(Passo& p, const db::sql::Translation& tr, const std::vector<db::BoundParam>& ps) = 0;
    virtual void executa(const Passo& p) = 0;
    virtual void comando(const char* sql) = 0;

private:
    QHash<QString, int> indices_;
    std::vector<Passo> passos_;
};

class BareSqlite : public Bare {
public:
    explicit BareSqlite(sqlite3* h) : h_(h) {}
    ~BareSqlite() override
    {
        for (sqlite3_stmt* s : stmts_)
            sqlite3_finalize(s);
    }

protected:
    std::shared_ptr<const db::sql::Translation> traduz(const QString& sql) override
    {
        return db::sqlite::translateCached(sql);
    }
    int prepare(const db::sql::Translation& tr, const std::vector<db::BoundParam>&) override
    {
        sqlite3_stmt* s = nullptr;
        const QByteArray u = tr.sql.toUtf8();
        if (sqlite3_prepare_v3(h_, u.constData(), int(u.size()), SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
            throw falha(QStringLiteral("bare SQLite: %1 in %2").arg(QString::fromUtf8(sqlite3_errmsg(h_)), tr.sql));
        stmts_.push_back(s);
        return int(stmts_.size()) - 1;
    }
    // As the embedded driver binds them: numbers and days as doubles (a Date
    // without its fraction), texts as UTF-8, '' as NULL.
    void valores(Passo& p, const db::sql::Translation& tr, const std::vector<db::BoundParam>& ps) override
    {
        for (const QString& nome : tr.params) {
            const db::BoundParam& bp = parametro(ps, nome);
            int tipo = 0;
            double n = 0;
            QByteArray t;
            if (!nulo(bp.value)) {
                switch (bp.type) {
                case db::ParamType::String:
                    t = bp.value.toString().toUtf8();
                    tipo = t.isEmpty() ? 0 : 2;
                    break;
                case db::ParamType::Blob:
                    t = bp.value.toByteArray();
                    tipo = 3;
                    break;
                case db::ParamType::Date:
                    n = std::floor(diaDe(bp.value));
                    tipo = 1;
                    break;
                case db::ParamType::DateTime:
                    n = diaDe(bp.value);
                    tipo = 1;
                    break;
                default:
                    if (bp.value.typeId() == QMetaType::QString) {
                        t = bp.value.toString().toUtf8();
                        tipo = t.isEmpty() ? 0 : 2;
                    } else {
                        n = bp.value.toDouble();
                        tipo = 1;
                    }
                }
            }
            p.tipos.push_back(tipo);
            p.numeros.push_back(n);
            p.textos.push_back(t);
        }
    }
    void executa(const Passo& p) override
    {
        sqlite3_stmt* s = stmts_[size_t(p.comando)];
        for (int i = 0; i < int(p.tipos.size()); ++i) {
            const size_t k = size_t(i);
            switch (p.tipos[k]) {
            case 0: sqlite3_bind_null(s, i + 1); break;
            case 1: sqlite3_bind_double(s, i + 1, p.numeros[k]); break;
            case 2: sqlite3_bind_text(s, i + 1, p.textos[k].constData(), int(p.textos[k].size()), SQLITE_STATIC); break;
            default: sqlite3_bind_blob(s, i + 1, p.textos[k].constData(), int(p.textos[k].size()), SQLITE_STATIC);
            }
        }
        int rc;
        const int n = sqlite3_column_count(s);
        while ((rc = sqlite3_step(s)) == SQLITE_ROW)
            for (int c = 0; c < n; ++c) {
                if (sqlite3_column_type(s, c) == SQLITE_TEXT)
                    benchmark::DoNotOptimize(sqlite3_column_text(s, c));
                else
                    benchmark::DoNotOptimize(sqlite3_column_double(s, c));
            }
        if (rc != SQLITE_DONE)
            throw falha(QStringLiteral("bare SQLite: %1 in %2").arg(QString::fromUtf8(sqlite3_errmsg(h_)),
                                                                   QString::fromUtf8(sqlite3_sql(s))));
        sqlite3_reset(s);
    }
    void comando(const char* sql) override
    {
        // The module's write transactions take the write lock as they begin;
        // its read snapshots are deferred.
        if (std::strcmp(sql, "BEGIN") == 0)
            sql = "BEGIN IMMEDIATE";
        else if (std::strcmp(sql, "SNAPSHOT") == 0)
            sql = "BEGIN DEFERRED";
        if (sqlite3_exec(h_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw falha(QStringLiteral("bare SQLite: %1").arg(QString::fromUtf8(sqlite3_errmsg(h_))));
    }

private:
    sqlite3* h_;
    std::vector<sqlite3_stmt*> stmts_;
};

// Texts of a day-based value as the server reads a timestamp.
QByteArray textoDoDia(double d, bool soDia)
{
    const double inteiro = std::floor(d);
    const QDate data = QDate(1899, 12, 30).addDays(qint64(inteiro));
    if (soDia)
        return data.toString(Qt::ISODate).toLatin1();
    const int s = int(std::lround((d - inteiro) * 86400.0));
    return (data.toString(Qt::ISODate) + QLatin1Char(' ') + QTime(0, 0).addSecs(s).toString(Qt::ISODate)).toLatin1();
}

class BarePg : public Bare {
public:
    explicit BarePg(PGconn* c) : c_(c) {}
    // Its own statements only: the session is the module's too.
    ~BarePg() override
    {
        for (const QByteArray& n : nomes_)
            PQclear(PQexec(c_, ("DEALLOCATE \"" + n + "\"").constData()));
    }

protected:
    std::shared_ptr<const db::sql::Translation> traduz(const QString& sql) override
    {
        return db::postgresql::translateCached(sql);
    }
    // Typed as the server's driver types them: numbers numeric, texts text,
    // days timestamp, binary bytea.
    int prepare(const db::sql::Translation& tr, const std::vector<db::BoundParam>& ps) override
    {
        std::vector<Oid> tipos;
        for (const QString& nome : tr.params) {
            const db::BoundParam& bp = parametro(ps, nome);
            switch (bp.type) {
            case db::ParamType::String: tipos.push_back(25); break;
            case db::ParamType::Date: case db::ParamType::DateTime: tipos.push_back(1114); break;
            case db::ParamType::Blob: tipos.push_back(17); break;
            case db::ParamType::Float: case db::ParamType::Integer: tipos.push_back(1700); break;
            case db::ParamType::Unknown:
                // By the value, as the driver does; a null of no type is left to the server.
                switch (bp.value.typeId()) {
                case QMetaType::Double: case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt:
                case QMetaType::ULongLong: case QMetaType::Float: tipos.push_back(1700); break;
                case QMetaType::QString: tipos.push_back(25); break;
                case QMetaType::QByteArray: tipos.push_back(17); break;
                case QMetaType::QDate: case QMetaType::QDateTime: tipos.push_back(1114); break;
                default: tipos.push_back(0);
                }
            }
        }
        const QByteArray nome = "bare_" + QByteArray::number(++serie_);
        const QByteArray u = tr.sql.toUtf8();
        PGresult* r = PQprepare(c_, nome.constData(), u.constData(), int(tipos.size()), tipos.data());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        if (!ok)
            throw falha(QStringLiteral("bare libpq: %1 in %2").arg(QString::fromUtf8(PQerrorMessage(c_)), tr.sql));
        nomes_.push_back(nome);
        return int(nomes_.size()) - 1;
    }
    void valores(Passo& p, const db::sql::Translation& tr, const std::vector<db::BoundParam>& ps) override
    {
        for (const QString& nome : tr.params) {
            const db::BoundParam& bp = parametro(ps, nome);
            QByteArray t;
            bool n = nulo(bp.value);
            if (!n) {
                switch (bp.type) {
                case db::ParamType::Date: t = textoDoDia(diaDe(bp.value), true); break;
                case db::ParamType::DateTime: t = textoDoDia(diaDe(bp.value), false); break;
                case db::ParamType::Blob: t = bp.value.toByteArray(); break;
                default:
                    if (bp.value.typeId() == QMetaType::QDate || bp.value.typeId() == QMetaType::QDateTime)
                        t = textoDoDia(diaDe(bp.value), bp.value.typeId() == QMetaType::QDate);
                    else if (bp.value.typeId() == QMetaType::QString)
                        t = bp.value.toString().toUtf8();
                    else
                        t = QByteArray::number(bp.value.toDouble(), 'g', QLocale::FloatingPointShortest);
                }
                n = t.isEmpty();
            }
            p.textos.push_back(t);
            p.nulos.push_back(n);
        }
    }
    void executa(const Passo& p) override
    {
        const int n = int(p.textos.size());
        const char* vs[64];
        int tamanhos[64];
        int formatos[64];
        if (n > 64)
            throw falha(QStringLiteral("bare libpq: too many parameters"));
        for (int i = 0; i < n; ++i) {
            vs[i] = p.nulos[size_t(i)] ? nullptr : p.textos[size_t(i)].constData();
            tamanhos[i] = int(p.textos[size_t(i)].size());
            formatos[i] = 0;
        }
        PGresult* r = PQexecPrepared(c_, nomes_[size_t(p.comando)].constData(), n, vs, tamanhos, formatos, 0);
        const ExecStatusType st = PQresultStatus(r);
        if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
            const QString m = QString::fromUtf8(PQerrorMessage(c_));
            PQclear(r);
            throw falha(QStringLiteral("bare libpq: %1").arg(m));
        }
        const int linhas = PQntuples(r), colunas = PQnfields(r);
        for (int l = 0; l < linhas; ++l)
            for (int c = 0; c < colunas; ++c)
                benchmark::DoNotOptimize(PQgetvalue(r, l, c));
        PQclear(r);
    }
    void comando(const char* sql) override
    {
        if (std::strcmp(sql, "SNAPSHOT") == 0)
            sql = "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY";
        PGresult* r = PQexec(c_, sql);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        if (!ok)
            throw falha(QStringLiteral("bare libpq: %1").arg(QString::fromUtf8(PQerrorMessage(c_))));
    }

private:
    PGconn* c_;
    std::vector<QByteArray> nomes_;
    int serie_ = 0;
};

// The same recorded statements through the database layer's connection
// (open and fetch every row, or execute): the layer's share of the module's
// time, without the screens' or the printouts' own work.
class Camada {
public:
    // A statement is read as the target reads it: the server's recording
    // holds calls of the routines it runs itself.
    Camada(db::Connection& c, bool servidor, const std::vector<Event>& gravacao) : c_(c), servidor_(servidor)
    {
        for (const Event& e : gravacao)
            if (e.kind != Event::Kind::Statement || enviado(*traducao(e.sql)))
                passos_.push_back(e);
    }
    void roda()
    {
        db::RowStore linhas;
        for (const Event& e : passos_) {
            switch (e.kind) {
            case Event::Kind::Statement:
                if (traducao(e.sql)->kind == db::sql::Translation::Kind::Query)
                    c_.open(e.sql, e.params)->fetchAll(linhas);
                else
                    c_.execute(e.sql, e.params);
                break;
            case Event::Kind::Begin:
                c_.startTransaction();
                break;
            case Event::Kind::Snapshot:
                c_.startSnapshot();
                break;
            case Event::Kind::Commit:
                c_.commit();
                break;
            case Event::Kind::Rollback:
                c_.rollback();
                break;
            case Event::Kind::RoundTrip:
                break;
            }
        }
    }

private:
    std::shared_ptr<const db::sql::Translation> traducao(const QString& sql) const
    {
        return servidor_ ? db::postgresql::translateCached(sql) : db::sqlite::translateCached(sql);
    }

    db::Connection& c_;
    bool servidor_;
    std::vector<Event> passos_;
};

std::unique_ptr<Bare> bare(Alvo& a)
{
    if (a.servidor())
        return std::make_unique<BarePg>(static_cast<PGconn*>(a.propria->nativeHandle()));
    return std::make_unique<BareSqlite>(a.arquivo);
}

// ---------------------------------------------------------------------------
// The scenarios: what the module does, and what puts the database back
// afterwards (neither timed).

ui::ScriptedDialogs& dialogos()
{
    static ui::ScriptedDialogs d;
    return d;
}

struct Cenario {
    std::string nome;
    Alvo* alvo = nullptr;
    std::function<void()> prepara;   // once, before anything is recorded
    std::function<void()> modulo;    // the module's path
    std::function<void()> limpa;     // after every run of either side
    std::function<void()> fim;       // once, at the end
};

struct Medida {
    double modulo = 0, camada = 0, bare = 0;
    size_t comandos = 0;
    long long idas = 0;  // round trips of one run of the module (the file: 0)
};

// Milliseconds of a run: CPU time of this thread on the embedded file (all
// its work is here, and the shared machine's load stays out of it), wall
// time on the server (whose work is in another process).
class Cronometro {
public:
    explicit Cronometro(bool parede) : parede_(parede) { restart(); }
    void restart()
    {
        if (parede_)
            t_.start();
        else
            inicio_ = cpu();
    }
    double ms() const { return parede_ ? double(t_.nsecsElapsed()) / 1e6 : (cpu() - inicio_) / 1e6; }

private:
    static double cpu()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
    }
    bool parede_;
    QElapsedTimer t_;
    double inicio_ = 0;
};

double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

Medida mede(Cenario& c, int vezes)
{
    usa(*c.alvo);
    if (c.prepara)
        c.prepara();
    if (c.limpa)
        c.limpa();
    // Warm-up of the module, recorded.
    std::vector<Event> gravacao;
    db::trace::setSink([&](const Event& e) {
        if (e.kind != Event::Kind::RoundTrip)
            gravacao.push_back(e);
    });
    try {
        c.modulo();
    } catch (...) {
        db::trace::setSink({});
        throw;
    }
    db::trace::setSink({});
    if (c.limpa)
        c.limpa();
    auto b = bare(*c.alvo);
    b->prepara(gravacao);
    b->roda();  // warm-up
    if (c.limpa)
        c.limpa();
    Camada camada(c.alvo->conexao(), c.alvo->servidor(), gravacao);
    camada.roda();  // warm-up
    if (c.limpa)
        c.limpa();
    std::vector<double> tm, tc, tb;
    long long idas = 0;
    for (int i = 0; i < vezes; ++i) {
        Cronometro t(c.alvo->servidor());
        const long long antes = c.alvo->conexao().roundTrips();
        c.modulo();
        tm.push_back(t.ms());
        idas = c.alvo->conexao().roundTrips() - antes;
        if (c.limpa)
            c.limpa();
        t.restart();
        camada.roda();
        tc.push_back(t.ms());
        if (c.limpa)
            c.limpa();
        t.restart();
        b->roda();
        tb.push_back(t.ms());
        if (c.limpa)
            c.limpa();
    }
    if (c.fim)
        c.fim();
    return {mediana(tm), mediana(tc), mediana(tb), b->comandos(), idas};
}

// The network column of a scenario: the module's action alone, on a session
// through the proxy, at each round-trip cost.
constexpr double kAtrasos[] = {0, 1, 5};
struct MedidaRede {
    double ms[3] = {0, 0, 0};
    long long idas[3] = {0, 0, 0};
};

MedidaRede medeRede(Cenario& c, bench::ProxyAtraso& proxy, int vezes)
{
    usa(*c.alvo);
    proxy.atraso(0);
    if (c.prepara)
        c.prepara();
    if (c.limpa)
        c.limpa();
    c.modulo();  // warm-up: the session prepares its statements
    if (c.limpa)
        c.limpa();
    MedidaRede m;
    for (size_t k = 0; k < std::size(kAtrasos); ++k) {
        proxy.atraso(kAtrasos[k]);
        std::vector<double> t;
        for (int i = 0; i < vezes; ++i) {
            Cronometro relogio(true);
            const long long antes = c.alvo->conexao().roundTrips();
            c.modulo();
            t.push_back(relogio.ms());
            m.idas[k] = c.alvo->conexao().roundTrips() - antes;
            proxy.atraso(0);
            if (c.limpa)
                c.limpa();
            proxy.atraso(kAtrasos[k]);
        }
        m.ms[k] = mediana(t);
    }
    proxy.atraso(0);
    if (c.fim)
        c.fim();
    return m;
}

// The list on the last month of the demo, as a user leaves it after "&Localiza".
std::shared_ptr<TF_BoletimAbate> listaDoMes()
{
    std::shared_ptr<TF_BoletimAbate> t(CriaF_BoletimAbate(nullptr));
    t->showModeless();
    t->setDatas(dia(kFim.addDays(-30)), dia(kFim));
    t->B_Localiza->click();
    return t;
}

double escalar(db::Connection& c, const QString& sql)
{
    auto cur = c.open(sql, {});
    return cur->next() ? cur->value(0).toDouble() : 0;
}

// The day's bulletins of company 1 go (with their postings).
void apagaDia(db::Connection& c, double d)
{
    const std::vector<db::BoundParam> p{{QStringLiteral("D"), db::ParamType::Date, d}};
    c.execute(QStringLiteral("DELETE FROM ZUVRA_FIS.LANCAMENTO_CONTABIL WHERE ID_BOLETIM_ABATE IN (SELECT ID_BOLETIM_ABATE "
                             "FROM ZUVRA_PEC.BOLETIM_ABATE WHERE CODIGO_EMPRESA = 1 AND DATA = :D)"), p);
    c.execute(QStringLiteral("DELETE FROM ZUVRA_PEC.BOLETIM_ABATE WHERE CODIGO_EMPRESA = 1 AND DATA = :D"), p);
}

std::vector<Cenario> cenariosDeTela(Alvo& a)
{
    std::vector<Cenario> out;
    auto lista = std::make_shared<std::shared_ptr<TF_BoletimAbate>>();
    {
        Cenario c;
        c.nome = "list (Localiza, one month)";
        c.alvo = &a;
        c.prepara = [lista] { *lista = listaDoMes(); };
        c.modulo = [lista] {
            (*lista)->B_Localiza->click();
            benchmark::DoNotOptimize((*lista)->MainTable.recordCount());
        };
        out.push_back(c);
    }
    {
        Cenario c;
        c.nome = "Gerar (one day)";
        c.alvo = &a;
        const double novo = dia(kFim);
        c.prepara = [lista, novo, &a] {
            if (!*lista)
                *lista = listaDoMes();
            apagaDia(a.conexao(), novo);
            (*lista)->setDatas(novo, novo);
            (*lista)->B_Localiza->click();
        };
        c.modulo = [lista] {
            if (!(*lista)->B_Novo->isEnabled())
                throw falha(QStringLiteral("\"&Gerar\" is not enabled on the new day (%1 bulletins listed)")
                                .arg((*lista)->MainTable.recordCount()));
            (*lista)->B_Novo->click();
            if ((*lista)->MainTable.recordCount() == 0)
                throw std::runtime_error("generation created nothing");
        };
        c.limpa = [lista, novo, &a] {
            apagaDia(a.conexao(), novo);
            (*lista)->B_Localiza->click();
        };
        out.push_back(c);
    }
    {
        Cenario c;
        c.nome = "detail screen (open)";
        c.alvo = &a;
        // Leaves the detail screen as soon as it is shown, without saving.
        struct Fecha : QObject {
            TF_BoletimAbateDetalhe* d = nullptr;
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Show)
                    QTimer::singleShot(0, d, [this] {
                        dialogos().answers = {QMessageBox::No};
                        d->B_Sair->click();
                    });
                return false;
            }
        };
        auto fecha = std::make_shared<Fecha>();
        c.prepara = [lista, fecha] {
            *lista = listaDoMes();
            (*lista)->MainTable.last();
            fecha->d = (*lista)->F_BoletimAbateDetalhe;
            fecha->d->installEventFilter(fecha.get());
        };
        c.modulo = [lista] { (*lista)->B_Altera->click(); };
        c.fim = [lista, fecha] {
            fecha->d->removeEventFilter(fecha.get());
            lista->reset();
        };
        out.push_back(c);
    }
    return out;
}

// The busiest own-slaughter cattle bulletin of company 1 on the heavy demo's first day.
double boletimPesado(db::Connection& c)
{
    return escalar(c, QStringLiteral("SELECT MIN(ID_BOLETIM_ABATE) FROM ZUVRA_PEC.BOLETIM_ABATE WHERE CODIGO_EMPRESA = 1 "
                                     "AND ID_GRUPO_ESPECIE = 1 AND TIPO_ABATE = 'P'"));
}

std::vector<Cenario> cenariosDeImpressao(Alvo& a)
{
    std::vector<Cenario> out;
    auto id = std::make_shared<double>(0);
    {
        Cenario c;
        c.nome = "pre-printed statement";
        c.alvo = &a;
        auto entrada = std::make_shared<boletim::print::Entrada>();
        c.prepara = [&a, id, entrada] {
            *id = boletimPesado(a.conexao());
            *entrada = boletim::print::carregaEntrada(*id, 1.0);
            boletim::print::ImpressaoDemonstrativo imp;
            imp.AbreDemonstrativo(*entrada);
            std::fprintf(stderr, "  %s: bulletin %.0f, %d statement rows\n", qPrintable(a.nome), *id,
                         imp.Q_DemonstrativoCreditoICMS.recordCount());
        };
        c.modulo = [entrada] {
            boletim::print::ImpressaoDemonstrativo imp;
            boletim::print::EstadoFormulario estado;
            charprint::Document doc;
            imp.RDprint2.onFechar = [&](const charprint::Document& d) { doc = d; };
            imp.Imprime(*entrada, estado);
            if (doc.sheets.empty())
                throw std::runtime_error("the statement printed no sheet");
        };
        out.push_back(c);
    }
    {
        Cenario c;
        c.nome = "layout statement (first)";
        c.alvo = &a;
        auto l = std::make_shared<boletim::print::ImpressoesLayout>();
        c.prepara = [&a, id] { *id = boletimPesado(a.conexao()); };
        // The first printout of the bulletin: its lines are staged every time.
        c.limpa = [&a, id] {
            a.conexao().execute(QStringLiteral("DELETE FROM ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS WHERE ID_BOLETIM_ABATE = :1"),
                                {{QStringLiteral("1"), db::ParamType::Float, *id}});
        };
        c.modulo = [l, id] {
            boletim::print::EntradaLayout e;
            e.idBoletim = *id;
            e.codigoEmpresa = 1;
            e.agrupado = 1;
            const rpt::Document doc = l->relatorios.preparaDemonstrativo(e).generate();
            if (doc.pageCount() == 0)
                throw std::runtime_error("the statement layout has no page");
        };
        out.push_back(c);
    }
    return out;
}

struct Linha {
    std::string cenario, alvo;
    Medida m;
};

struct LinhaRede {
    std::string cenario;
    MedidaRede m;
    bool impressao = false;
};

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    int qargc = 1;
    char* qargv[] = {argv[0], nullptr};
    QApplication app(qargc, qargv);
    ui::setDialogService(&dialogos());
    int vezes = 7;
    int vezesRede = 3;
    std::string so;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0)
            vezes = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--network-runs") == 0)
            vezesRede = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--only") == 0)
            so = argv[++i];
    }
    hostdb::registerAll();
    std::vector<Linha> linhas;
    std::vector<LinhaRede> rede;
    int rc = 0;
    try {
        std::vector<std::unique_ptr<Alvo>> alvos;
        std::vector<std::pair<Alvo*, bool>> bancos;  // target, heavy
        alvos.push_back(arquivo(30, 1000));
        bancos.push_back({alvos.back().get(), false});
        // The heavy demo only when a printout runs.
        const bool impressoes = so.empty() || std::string("pre-printed statement layout statement (first)").find(so) != std::string::npos;
        if (impressoes) {
            alvos.push_back(arquivo(2, kCabecasPesado));
            bancos.push_back({alvos.back().get(), true});
        }
        if (qEnvironmentVariableIsEmpty("BA_TEST_PG")) {
            std::fprintf(stderr, "BA_TEST_PG is not set: the server half is skipped "
                                 "(bash scripts/pg-cluster build/bench/bench_targets runs it)\n");
        } else {
            alvos.push_back(servidor(QStringLiteral("ba_bench_demo"), 30, 1000));
            bancos.push_back({alvos.back().get(), false});
            if (impressoes) {
                alvos.push_back(servidor(QStringLiteral("ba_bench_heavy"), 2, kCabecasPesado));
                bancos.push_back({alvos.back().get(), true});
            }
        }
        for (auto [alvo, pesado] : bancos) {
            std::vector<Cenario> cs = pesado ? cenariosDeImpressao(*alvo) : cenariosDeTela(*alvo);
            for (Cenario& c : cs) {
                if (!so.empty() && c.nome.find(so) == std::string::npos)
                    continue;
                const Medida m = mede(c, vezes);
                std::fprintf(stderr, "  %-8s %-30s module %9.2f ms  layer %9.2f ms  bare %9.2f ms  (%zu statements, "
                             "%lld round trips)\n",
                             qPrintable(alvo->nome), c.nome.c_str(), m.modulo, m.camada, m.bare, m.comandos, m.idas);
                linhas.push_back({c.nome, alvo->nome.toStdString(), m});
            }
        }
        // The network column: each server database again through the proxy.
        std::unique_ptr<bench::ProxyAtraso> proxy;
        std::vector<std::pair<Alvo*, bool>> remotos;
        for (auto [alvo, pesado] : bancos) {
            if (!alvo->servidor())
                continue;
            if (!proxy)
                proxy = std::make_unique<bench::ProxyAtraso>(socketDoServidor());
            alvos.push_back(pelaRede(*alvo, proxy->porta()));
            remotos.push_back({alvos.back().get(), pesado});
        }
        for (auto [alvo, pesado] : remotos) {
            std::vector<Cenario> cs = pesado ? cenariosDeImpressao(*alvo) : cenariosDeTela(*alvo);
            for (Cenario& c : cs) {
                if (!so.empty() && c.nome.find(so) == std::string::npos)
                    continue;
                const MedidaRede m = medeRede(c, *proxy, vezesRede);
                std::fprintf(stderr, "  network  %-30s 0 ms %9.2f ms  1 ms %9.2f ms  5 ms %9.2f ms  (%lld round trips)\n",
                             c.nome.c_str(), m.ms[0], m.ms[1], m.ms[2], m.idas[2]);
                rede.push_back({c.nome, m, pesado});
            }
        }
        if (atual)
            atual->base.reset();
        atual = nullptr;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_targets: %s\n", e.what());
        rc = 1;
    }
    ui::setDialogService(nullptr);

    // The table: medians of the runs, ratios module/bare and server/embedded.
    std::map<std::string, std::map<std::string, Medida>> t;
    std::vector<std::string> ordem;
    for (const auto& l : linhas) {
        if (!t.count(l.cenario))
            ordem.push_back(l.cenario);
        t[l.cenario][l.alvo] = l.m;
    }
    // module: the whole action; layer: its statements through the layer;
    // bare: the same statements on the bare API.
    std::printf("\nmedians of %d runs (ms); mod = the module's action, layer = its statements through the database layer, "
                "bare = the same statements prepared once on the bare API\n", vezes);
    std::printf("%-28s %5s | %8s %8s %8s %6s %6s | %8s %8s %8s %6s %6s | %7s\n", "scenario", "stmts", "emb.mod",
                "emb.layer", "emb.bare", "mod/b", "lay/b", "srv.mod", "srv.layer", "srv.bare", "mod/b", "lay/b", "srv/emb");
    bool dentro = true;
    for (const auto& nome : ordem) {
        const auto& porAlvo = t[nome];
        const auto e = porAlvo.find("embedded");
        const auto s = porAlvo.find("server");
        std::printf("%-28s %5zu |", nome.c_str(), e != porAlvo.end() ? e->second.comandos : s->second.comandos);
        for (auto it : {e, s}) {
            if (it == porAlvo.end()) {
                std::printf(" %8s %8s %8s %6s %6s |", "-", "-", "-", "-", "-");
                continue;
            }
            const Medida& m = it->second;
            dentro = dentro && m.modulo / m.bare <= 1.3;
            std::printf(" %8.2f %8.2f %8.2f %5.2fx %5.2fx |", m.modulo, m.camada, m.bare, m.modulo / m.bare,
                        m.camada / m.bare);
        }
        if (e != porAlvo.end() && s != porAlvo.end())
            std::printf(" %6.2fx\n", s->second.modulo / e->second.modulo);
        else
            std::printf(" %7s\n", "-");
    }
    if (rc == 0)
        std::printf("module within 1.3x of bare everywhere: %s\n", dentro ? "yes" : "NO");

    if (!rede.empty()) {
        // rt: the round trips of one run; 5ms/goal: the time at 5 ms over the
        // time on the local socket plus 30 round trips of 5 ms (goal <= 1.5).
        std::printf("\nnetwork: the module's action through a proxy adding the given time to each round trip "
                    "(medians of %d runs, ms)\n", vezesRede);
        std::printf("%-28s | %9s %9s %9s | %6s %6s %6s | %8s\n", "scenario", "0 ms", "1 ms", "5 ms", "rt", "rt 1",
                    "rt 5", "5ms/goal");
        bool limites = true, tempo = true;
        for (const LinhaRede& l : rede) {
            const auto porAlvo = t.find(l.cenario);
            double local = 0;
            if (porAlvo != t.end() && porAlvo->second.count("server"))
                local = porAlvo->second.at("server").modulo;
            const double razao = l.m.ms[2] / (local + 30 * 5.0);
            limites = limites && l.m.idas[2] <= (l.impressao ? 30 : 20) && l.m.idas[0] == l.m.idas[2];
            tempo = tempo && razao <= 1.5;
            std::printf("%-28s | %9.2f %9.2f %9.2f | %6lld %6lld %6lld | %7.2fx\n", l.cenario.c_str(), l.m.ms[0],
                        l.m.ms[1], l.m.ms[2], l.m.idas[0], l.m.idas[1], l.m.idas[2], razao);
        }
        std::printf("round trips within 20 a screen action, 30 a printout: %s; at 5 ms within 1.5x of the local "
                    "socket plus 30 round trips: %s\n", limites ? "yes" : "NO", tempo ? "yes" : "NO");
    }
    return rc;
}
