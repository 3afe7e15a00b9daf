// zuvra-db create and upgrade with a failure at their database points in
// turn (and, for the file, at its writes, as on a full disk): a failed
// create leaves no database under the name and no temporary beside it, a
// failed upgrade leaves the database as it was; the command says so in one
// message and exits non-zero, and the same command then succeeds. A failure
// after the commit leaves the work whole and the command succeeding. Of the
// thousand points of a create, the first ones, the last ones and a spread
// of those between (each a row of the same insert) are failed.

#include "hostdb/Cli.h"
#include "hostdb/Schema.h"
#include "hostdb/ServerSchema.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/test_server.h"
#include "support/FalhasDeArquivo.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

const db::DbError kCheio(1653, QStringLiteral("ORA-01653: unable to extend table ZUVRA.ERRO_ORACLE by 128 in "
                                              "tablespace ZUVRA_DADOS"));

struct Execucao {
    int codigo = -1;
    QString erro;  // what the command wrote on its error output
};

// Runs the tool's command line in this process, its error output captured.
Execucao zuvraDb(const QStringList& args)
{
    QTemporaryFile saida;
    if (!saida.open())
        throw std::runtime_error("no temporary file for the error output");
    std::fflush(stderr);
    const int antes = ::dup(2);
    ::dup2(saida.handle(), 2);
    Execucao r;
    r.codigo = hostdb::cliMain(args);
    std::fflush(stderr);
    ::dup2(antes, 2);
    ::close(antes);
    saida.seek(0);
    r.erro = QString::fromUtf8(saida.readAll());
    return r;
}

QStringList arquivosEm(const QString& pasta)
{
    return QDir(pasta).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

QByteArray hashDe(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

// The schema version of a database file, read without the program's open
// (which keeps the name as a database of the process) and without leaving
// a journal beside it.
int versao(const QString& path)
{
    sqlite3* h = nullptr;
    sqlite3_open_v2(("file:" + QFile::encodeName(path) + "?immutable=1").constData(), &h,
                    SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    const int v = hostdb::schemaVersion(h);
    sqlite3_close(h);
    return v;
}

// How a command is failed at its nth point, and whether it was.
struct Falha {
    std::function<void(int)> arma;
    std::function<bool()> disparou;
    std::function<void()> desarma;
    std::function<int()> alcancados;  // the points reached since arming
    QString esperado;  // the one message names it
};

Falha pontosDoBanco()
{
    return {[](int n) { db::fault::failAt(n, kCheio); }, [] { return db::fault::fired(); }, [] { db::fault::disarm(); },
            [] { return db::fault::reached(); }, QStringLiteral("ORA-01653")};
}

// Runs the command with the nth point failing, n taken from pontos (all of
// them in turn when empty: n = 1, 2, ... until the command passes). A
// command that failed: a non-zero exit, one message naming the failure,
// intacto() (nothing of its work left), and the same command then succeeds.
// A command that got past the failure (after its commit) exits 0 with its
// work complete. Either way volta() brings back the state of the start, and
// feito() checks the work done. Returns the points the command passed.
int comFalhas(const Falha& f, const QStringList& comando, const std::function<void()>& feito,
              const std::function<void()>& intacto, const std::function<void()>& volta,
              const std::vector<int>& pontos = {})
{
    for (size_t i = 0;; ++i) {
        const int n = pontos.empty() ? int(i) + 1 : pontos[i];
        SCOPED_TRACE(QStringLiteral("falha no ponto %1").arg(n).toStdString());
        f.arma(n);
        const Execucao r = zuvraDb(comando);
        const bool falhou = f.disparou();
        f.desarma();
        if (!falhou && pontos.empty()) {
            EXPECT_EQ(r.codigo, 0) << r.erro.toStdString();
            feito();
            return n - 1;
        }
        if (falhou && r.codigo != 0) {
            EXPECT_EQ(r.erro.count(QStringLiteral("zuvra-db: ")), 1) << r.erro.toStdString();
            EXPECT_TRUE(r.erro.contains(f.esperado)) << r.erro.toStdString();
            intacto();
            const Execucao again = zuvraDb(comando);
            EXPECT_EQ(again.codigo, 0) << again.erro.toStdString();
        } else {
            EXPECT_EQ(r.codigo, 0) << r.erro.toStdString();
        }
        feito();
        volta();
        if (!pontos.empty() && i + 1 == pontos.size())
            return n;
        if (n > 5000) {
            ADD_FAILURE() << "the command never passed";
            return n;
        }
    }
}

// Of the points from..total, those to fail: the first ones, where each
// step is a different one (opening, journal, schema), every passo-th in
// between (the rows of the reference data are a thousand of the same
// insert), the last ones (commit, checkpoint, close, rename, statistics),
// and one past the end.
std::vector<int> escolhe(int from, int total, int primeiros, int passo, int ultimos)
{
    std::vector<int> pontos;
    for (int n = from; n <= total + 1; ++n)
        if (n < from + primeiros || n % passo == 0 || n > total - ultimos)
            pontos.push_back(n);
    return pontos;
}

// The points a command reaches when nothing fails.
int contaPontos(const Falha& f, const QStringList& comando)
{
    f.arma(1 << 30);
    const Execucao r = zuvraDb(comando);
    const int total = f.alcancados();
    f.desarma();
    EXPECT_EQ(r.codigo, 0) << r.erro.toStdString();
    return total;
}

// A create of a file failing at its points: nothing under the name, no
// temporary left; the same create then makes the database.
void criacaoDoArquivo(const Falha& f)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("site.db"));
    const QStringList criar{QStringLiteral("create"), path, QStringLiteral("--days"), QStringLiteral("0")};
    const auto volta = [&] { QFile::remove(path); };
    const int total = contaPontos(f, criar);
    volta();
    const std::vector<int> escolhidos = escolhe(1, total, 30, 37, 10);
    const int pontos = comFalhas(
        f, criar,
        [&] {
            EXPECT_EQ(arquivosEm(dir.path()), QStringList{QStringLiteral("site.db")});
            EXPECT_EQ(versao(path), hostdb::kSchemaVersion);  // a whole database of this build
        },
        [&] { EXPECT_EQ(arquivosEm(dir.path()), QStringList()); }, volta, escolhidos);
    EXPECT_GT(pontos, 100);
    std::printf("[ pontos   ] create: %d\n", pontos);
}

TEST(FalhasNaCriacao, ArquivoNosSeusPontos) { criacaoDoArquivo(pontosDoBanco()); }

TEST(FalhasNaCriacao, ArquivoComODiscoCheio)
{
    falhas_arquivo::instala();
    criacaoDoArquivo({[](int n) { falhas_arquivo::falhaNa(n, SQLITE_FULL); }, [] { return falhas_arquivo::disparou(); },
                      [] { falhas_arquivo::desarma(); }, [] { return falhas_arquivo::detail::estado().alcancados; },
                      QStringLiteral("ORA-01653")});
    falhas_arquivo::remove();
}

// An upgrade of a file (its version checked as it opens) failing at each
// point leaves the file as it was.
TEST(FalhasNaCriacao, AtualizacaoDoArquivo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("site.db"));
    hostdb::DemoOptions o;
    o.days = 0;
    hostdb::create(path, o);
    const QByteArray antes = hashDe(path);
    const int pontos = comFalhas(
        pontosDoBanco(), {QStringLiteral("upgrade"), path}, [] {},
        [&] {
            EXPECT_EQ(hashDe(path), antes);
            EXPECT_EQ(arquivosEm(dir.path()), QStringList{QStringLiteral("site.db")});
        },
        [] {});
    EXPECT_GT(pontos, 0);
}

// On the server: a session of the administrator on the test database.
class FalhasNaCriacaoNoServidor : public ::testing::Test {
protected:
    drivertest::ServerDatabase servidor;

    void SetUp() override
    {
        if (!servidor.make()) {
            if (qEnvironmentVariableIsEmpty("BA_TEST_PG"))
                GTEST_SKIP() << servidor.why();
            FAIL() << servidor.why();
        }
        admin = PQconnectdb(servidor.address().toUtf8().constData());
        ASSERT_EQ(PQstatus(admin), CONNECTION_OK) << PQerrorMessage(admin);
        PQsetNoticeProcessor(admin, [](void*, const char*) {}, nullptr);  // "drop cascades to ..."
    }
    void TearDown() override { PQfinish(admin); }

    QString valor(const char* sql)
    {
        PGresult* r = PQexec(admin, sql);
        const QString v = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0
                              ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QStringLiteral("<%1>").arg(PQerrorMessage(admin));
        PQclear(r);
        return v;
    }
    void executa(const char* sql)
    {
        PGresult* r = PQexec(admin, sql);
        EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(admin);
        PQclear(r);
    }
    QString esquemaZuvra() { return valor("SELECT count(*) FROM pg_namespace WHERE nspname LIKE 'ZUVRA%'"); }

    PGconn* admin = nullptr;
};

// A create failing at a point leaves no host schema on the server; the same
// create then builds it. The file it copies from is built first: of its
// points (tried above on the file) only a few are failed here; of the
// server's own, the first ones (schemas, tables), every 131st (tables,
// keys, indexes, the rows copied) and the last ones (sequences, rights,
// commit, statistics).
TEST_F(FalhasNaCriacaoNoServidor, CriacaoNosSeusPontos)
{
    const QStringList criar{QStringLiteral("create"), servidor.address(), QStringLiteral("--days"), QStringLiteral("0")};
    const auto apaga = [&] {
        executa("DO $$DECLARE s text; BEGIN FOR s IN SELECT nspname FROM pg_namespace WHERE nspname LIKE 'ZUVRA%' "
                "LOOP EXECUTE format('DROP SCHEMA %I CASCADE', s); END LOOP; END$$");
    };
    const Falha f = pontosDoBanco();
    const int total = contaPontos(f, criar);
    apaga();
    QTemporaryDir dir;
    f.arma(1 << 30);
    hostdb::DemoOptions o;
    o.days = 0;
    hostdb::create(dir.filePath(QStringLiteral("x.db")), o);
    const int doArquivo = f.alcancados();
    f.desarma();
    ASSERT_GT(total, doArquivo);
    std::vector<int> pontos{1, doArquivo};
    for (int n : escolhe(doArquivo + 1, total, 8, 131, 8))
        pontos.push_back(n);
    const auto versao = [&] {
        EXPECT_EQ(valor("SELECT max(\"VERSAO\") FROM \"ZUVRA\".\"HOSTDB_VERSAO\""), QStringLiteral("2"));
    };
    comFalhas(f, criar, versao, [&] { EXPECT_EQ(esquemaZuvra(), QStringLiteral("0")); }, apaga, pontos);
    std::printf("[ pontos   ] create on the server: %d (%d of the file)\n", total, doArquivo);
}

// An upgrade failing at its points leaves the server's objects as they were
// (here: without the error-text function it brings); the same upgrade then
// puts them in.
TEST_F(FalhasNaCriacaoNoServidor, AtualizacaoNosSeusPontos)
{
    hostdb::DemoOptions o;
    o.days = 0;
    hostdb::createOnServer(servidor.address(), o);
    const auto funcao = [&] {
        return valor("SELECT to_regprocedure('\"ZUVRA\".\"PKG_ERRO.MENSAGEM_ERRO\"(text)') IS NOT NULL");
    };
    const auto tira = [&] { executa("DROP FUNCTION \"ZUVRA\".\"PKG_ERRO.MENSAGEM_ERRO\"(text)"); };
    const QStringList atualizar{QStringLiteral("upgrade"), servidor.address()};
    const int total = contaPontos(pontosDoBanco(), atualizar);
    EXPECT_GT(total, 3);
    tira();
    comFalhas(
        pontosDoBanco(), atualizar, [&] { EXPECT_EQ(funcao(), QStringLiteral("t")); },
        [&] { EXPECT_EQ(funcao(), QStringLiteral("f")); }, tira, escolhe(1, total, 10, 7, 8));
    std::printf("[ pontos   ] upgrade: %d\n", total);
}

}  // namespace
