// Every write path run with a failure injected at each of its database
// points in turn (statement, block step, commit), with the rollback of that
// failure failing in turn too, and with the file itself failing each of its
// writes (a full disk, an I/O error): after each failure the database holds
// exactly what it held before (or the whole work), the user saw one message,
// and the same screen then does the work when asked again. On the embedded
// file and on the server (BA_TEST_TARGET=server); the file's own failures
// on the file only.

#include "ManutencaoFixture.h"

#include "bulletin/U_BoletimAbateCertificadoII.h"
#include "bulletin/U_BoletimAbateCertificadoIV.h"
#include "bulletin/U_DocumentoICMS.h"
#include "bulletin/U_RelBoletimAbate.h"
#include "bulletin/U_RelDemonstICMS.h"

#include "bulletin/U_ObservacaoBoletim.h"
#include "bulletin/print/DadosFormulario.h"
#include "bulletin/print/RelatoriosLayout.h"
#include "data/U_Datamodule_Library.h"
#include "platform/db/FaultInjection.h"
#include "support/CopiaNoServidor.h"
#include "support/FalhasDeArquivo.h"

#include <QCryptographicHash>

#include <cstdio>

using namespace bt;

namespace {

const db::DbError kCheio(1653, QStringLiteral("ORA-01653: unable to extend table ZUVRA_PEC.BOLETIM_ABATE by 128 in "
                                              "tablespace ZUVRA_DADOS"));
// What a rollback that fails reports (the failure it undoes is the one shown).
const db::DbError kDesfazer(3113, QStringLiteral("ORA-03113: end-of-file on communication channel"));

template <typename Base>
class ComFalhas : public Base {
protected:
    using Base::database;
    using Base::tela;

    // The fixture's own statements run with no fault armed.
    void SetUp() override {
        Base::SetUp();
        if (this->HasFatalFailure())
            return;
        h = Base::banco.file();
        if (!h)
            servidor = std::make_unique<testdb::CopiaNoServidor>(Base::banco.where());
    }

    void TearDown() override {
        desarma();
        sqlite3_close(copia);
        servidor.reset();  // before the database goes
        Base::TearDown();
    }

    // The failure injected at the nth point of a path: a database error at
    // the driver's points, and with desfazerFalha the rollback of it failing
    // too. A fixture that fails the file instead overrides these three.
    virtual void arma(int n) {
        db::fault::failAt(n, kCheio);
        if (desfazerFalha)
            db::fault::failNextRollback(kDesfazer);
    }
    virtual bool disparou() { return db::fault::fired(); }
    virtual void desarma() {
        if (db::fault::rollbackFired())
            ++rollbacksFalhos;
        db::fault::disarm();
    }
    bool desfazerFalha = false;
    int rollbacksFalhos = 0;  // rollbacks that failed (and were tried again)
    QString esperado = QStringLiteral("ORA-01653");  // the raw message names it
    QString explicacao;  // and the dialog shows this, when given

    // Every row of every table of the file (sequences included), or of the
    // host's tables on the server, as a hash.
    QByteArray estadoBanco() {
        if (!h)
            return servidor->digest();
        QCryptographicHash hash(QCryptographicHash::Sha256);
        QStringList tabelas;
        {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(h, "SELECT name FROM main.sqlite_master WHERE type = 'table' ORDER BY name", -1, &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW)
                tabelas << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            sqlite3_finalize(st);
        }
        for (const QString& t : tabelas) {
            hash.addData(t.toUtf8());
            sqlite3_stmt* st = nullptr;
            const QByteArray sql = QStringLiteral("SELECT * FROM main.\"%1\" ORDER BY 1").arg(t).toUtf8();
            if (sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
                ADD_FAILURE() << sqlite3_errmsg(h);
            while (st && sqlite3_step(st) == SQLITE_ROW)
                for (int i = 0; i < sqlite3_column_count(st); ++i) {
                    const auto* p = sqlite3_column_blob(st, i);
                    hash.addData(QByteArrayView(static_cast<const char*>(p), sqlite3_column_bytes(st, i)));
                    hash.addData("|");
                }
            sqlite3_finalize(st);
        }
        return hash.result();
    }

    // The file's own check; the server keeps its files sound itself.
    QString integridade() {
        if (!h)
            return QStringLiteral("ok");
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, "PRAGMA integrity_check", -1, &st, nullptr);
        const QString r = sqlite3_step(st) == SQLITE_ROW
                              ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))
                              : QString::fromUtf8(sqlite3_errmsg(h));
        sqlite3_finalize(st);
        return r;
    }

    // The fewest points a path may have: on the server a routine may run in
    // one call of a server function.
    static int pontosMinimos(int noArquivo) { return testdb::onServer() ? 1 : noArquivo; }

    // Runs the path with the nth point failing, n = 1, 2, ... until a run
    // passes untouched. After each failure: one message naming the injected
    // error, a sound file, and either the database exactly as before (then
    // the same screen, asked again, does the whole work) or, for a failure
    // after the commit (re-reading the list), the whole work done. preparado
    // builds the screen the path starts from; feito tells whether the whole
    // work is in the database. Returns the number of points of the path.
    struct Pontos {
        int total = 0;
        int depoisDoCommit = 0;
    };
    Pontos comFalhas(const std::function<void()>& preparado, const std::function<QStringList()>& caminho,
                     const std::function<bool()>& feito, const std::function<void()>& depoisDaFalha = {}) {
        preparado();
        const QByteArray antes = estadoBanco();
        Pontos p;
        for (int n = 1;; ++n) {
            SCOPED_TRACE(QStringLiteral("falha no ponto %1").arg(n).toStdString());
            arma(n);
            const QStringList erros = caminho();
            const bool falhou = disparou();
            desarma();
            if (!falhou) {
                EXPECT_EQ(erros, QStringList());
                EXPECT_TRUE(feito());
                p.total = n - 1;
                return p;
            }
            umaMensagemEArquivoSao(erros);
            if (estadoBanco() == antes) {
                if (depoisDaFalha)
                    depoisDaFalha();
                // The same screen, asked again, does the whole work.
                EXPECT_EQ(caminho(), QStringList());
                EXPECT_TRUE(feito());
            } else {
                EXPECT_TRUE(feito()) << "a failure left part of the work";
                ++p.depoisDoCommit;
            }
            // Back to the state before, for the next point.
            desfaz(antes);
            preparado();
            if (n > 400) {
                ADD_FAILURE() << "the path never passed";
                p.total = n;
                return p;
            }
        }
    }

    // One message naming the injected error, a sound file, no transaction left open.
    void umaMensagemEArquivoSao(const QStringList& erros) {
        EXPECT_EQ(erros.size(), 1) << erros.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(!erros.isEmpty() && erros.front().contains(esperado))
            << "shown: " << erros.join(QLatin1Char('\n')).toStdString();
        if (!explicacao.isEmpty() && F_Erro)
            EXPECT_TRUE(F_Erro->Memo1->toPlainText().contains(explicacao))
                << "the dialog showed: " << F_Erro->Memo1->toPlainText().toStdString();
        EXPECT_EQ(integridade(), QStringLiteral("ok"));
        EXPECT_FALSE(database.inTransaction());
    }

    // The same for a save made from a modal screen: abre opens the screen,
    // brings it to the point of saving and runs its argument there; grava is
    // the user's save. A failed save must leave the database as it was just
    // before it (keys drawn on opening are not part of the save), the screen
    // open with what was typed (intacto), and the same save, asked again
    // from that screen, does the work.
    Pontos naTela(const std::function<void(const std::function<void()>&)>& abre,
                  const std::function<QStringList()>& grava, const std::function<bool()>& feito,
                  const std::function<void()>& intacto) {
        const QByteArray inicio = estadoBanco();
        Pontos p;
        for (int n = 1;; ++n) {
            SCOPED_TRACE(QStringLiteral("falha no ponto %1").arg(n).toStdString());
            bool falhou = false, aberta = false;
            abre([&] {
                aberta = true;
                const QByteArray antes = estadoBanco();
                arma(n);
                const QStringList erros = grava();
                falhou = disparou();
                desarma();
                if (!falhou) {
                    EXPECT_EQ(erros, QStringList());
                    return;
                }
                umaMensagemEArquivoSao(erros);
                if (estadoBanco() == antes) {
                    intacto();
                    EXPECT_EQ(grava(), QStringList());
                } else {
                    ++p.depoisDoCommit;
                }
            });
            EXPECT_TRUE(aberta);
            EXPECT_TRUE(feito()) << (falhou ? "a failure left part of the work or the retry did not write" : "");
            if (!falhou || !aberta || n > 400) {
                EXPECT_FALSE(falhou) << "the path never passed";
                p.total = n - 1;
                return p;
            }
            desfaz(inicio);
        }
    }

    // The database as it was before the path ran: a copy taken at the start.
    void guarda() {
        if (!h)
            return servidor->guarda();
        sqlite3_close(copia);
        sqlite3_open(":memory:", &copia);
        sqlite3_backup* b = sqlite3_backup_init(copia, "main", h, "main");
        sqlite3_backup_step(b, -1);
        sqlite3_backup_finish(b);
    }
    void desfaz(const QByteArray& antes) {
        delete tela;
        tela = nullptr;
        if (h) {
            sqlite3_backup* b = sqlite3_backup_init(h, "main", copia, "main");
            sqlite3_backup_step(b, -1);
            sqlite3_backup_finish(b);
        } else {
            servidor->restaura();
        }
        ASSERT_EQ(estadoBanco(), antes);
    }
    sqlite3* copia = nullptr;
    sqlite3* h = nullptr;  // the file's handle; null on the server
    std::unique_ptr<testdb::CopiaNoServidor> servidor;

    static void informa(const char* caminho, const Pontos& p) {
        std::printf("[ pontos   ] %s: %d (%d after the commit)\n", caminho, p.total, p.depoisDoCommit);
        ::testing::Test::RecordProperty(caminho, p.total);
    }
};

void digita(QLineEdit* e, const QString& texto) {
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, texto);
}

// The write paths of the list and detail screens, each run by the fixtures
// below under its own kind of failure.
class FalhasInjetadas : public ComFalhas<BulletinTest> {
protected:
    // "&Gerar": the day's bulletins (and their postings) in one block.
    void geracao() {
        const double d = hoje();
        ordem(100, d);
        notaProdutor(100, 100, propriedade(true), d, 1, 10);
        notaProdutor(101, 100, propriedade(false), d, 5, 4);
        guarda();
        const auto boletins = [&] { return numero(QStringLiteral("SELECT COUNT(*) FROM ZUVRA_PEC.BOLETIM_ABATE")); };
        const Pontos pontos = comFalhas([&] { abreLista(); },
                                        [&] { return errosDurante([&] { tela->B_Novo->click(); }); },
                                        [&] { return boletins() == 2; },
                                        [&] {
                                            EXPECT_TRUE(tela->B_Novo->isEnabled());
                                            EXPECT_EQ(tela->MainTable.recordCount(), 0);
                                        });
        EXPECT_GE(pontos.total, pontosMinimos(4));
        informa("geracao", pontos);
    }

    // "&Exclui": the bulletin, its three kinds of children and its postings
    // in one transaction.
    void exclusaoComFilhos() {
        boletim({.id = 1, .numero = 1});
        boletim({.id = 2, .numero = 2});
        for (int b : {1, 2}) {
            exec(QStringLiteral("INSERT INTO ZUVRA_PEC.BOLETIM_ABATE_CERTIFICADO(ID_BOLETIM_ABATE_CERTIFICADO, "
                                "ID_BOLETIM_ABATE, TIPO, NUMERO_CERTIFICADO, UF, VALOR_CREDITO) VALUES (%1, %1, 1, 'X', 'SP', 10)")
                     .arg(b));
            exec(QStringLiteral("INSERT INTO ZUVRA_PEC.REL_BOLETIM_ABATE(ID_REL_BOLETIM_ABATE, ID_BOLETIM_ABATE, "
                                "LOCALIDADE_UF, QUANTIDADE) VALUES (%1, %1, 'DE', 3)").arg(b));
            exec(QStringLiteral("INSERT INTO ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS(ID_REL_DEMONSTRATIVO_ICMS, ID_BOLETIM_ABATE, "
                                "UF) VALUES (%1, %1, 'MG')").arg(b));
            exec(QStringLiteral("INSERT INTO ZUVRA_FIS.LANCAMENTO_CONTABIL(ID_LANCAMENTO_CONTABIL, CODIGO_EMPRESA, DATA, "
                                "ID_BOLETIM_ABATE, ID_ESPECIE_GADO, CONTA_DEBITO, CONTA_CREDITO, VALOR) VALUES (%1, 1, :D, %1, "
                                "1, 'D', 'C', 1)").arg(b),
                 {testdb::dateParam(QStringLiteral("D"), hoje())});
        }
        guarda();
        const auto naPrimeira = [&] {
            abreLista();
            ASSERT_TRUE(tela->MainTable.locate(QStringLiteral("ID_BOLETIM_ABATE"), {1.0}));
        };
        const Pontos pontos = comFalhas(
            naPrimeira,
            [&] {
                dialogos.answers = {QMessageBox::Yes};
                return errosDurante([&] { tela->B_Exclui->click(); });
            },
            [&] {
                // Bulletin 1, its children and postings gone; bulletin 2 and its own kept.
                bool certo = true;
                for (const char* t : {"ZUVRA_PEC.BOLETIM_ABATE", "ZUVRA_PEC.BOLETIM_ABATE_CERTIFICADO",
                                      "ZUVRA_PEC.REL_BOLETIM_ABATE", "ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS",
                                      "ZUVRA_FIS.LANCAMENTO_CONTABIL"}) {
                    const QString contagem = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID_BOLETIM_ABATE = %2");
                    certo = certo && numero(contagem.arg(QLatin1String(t)).arg(1)) == 0 &&
                            numero(contagem.arg(QLatin1String(t)).arg(2)) == 1;
                }
                return certo;
            },
            [&] {
                EXPECT_EQ(tela->MainTable.recordCount(), 2);
                EXPECT_FALSE(tela->MainTable.updatesPending());
                EXPECT_EQ(tela->MainTable.fieldByName(QStringLiteral("ID_BOLETIM_ABATE")).asFloat(), 1);
            });
        EXPECT_GE(pontos.total, pontosMinimos(4));
        informa("exclusao com filhos", pontos);
    }

    // "Observação Boletim": "&Gravar" writes the text through the list's
    // cached updates; a failed write keeps the window open with the text,
    // and "&Gravar" again writes it once.
    void observacao() {
        boletim({.id = 1});
        guarda();
        TF_ObservacaoBoletim* janela = nullptr;
        const Pontos pontos = naTela(
            [&](const std::function<void()>& corpo) {
                if (!tela)
                    abreLista();
                bool aberta = false;
                quandoAbrir<TF_ObservacaoBoletim>([&](TF_ObservacaoBoletim* w) {
                    aberta = true;
                    janela = w;
                    QApplication::setActiveWindow(w);
                    w->DBMemo1->setFocus();
                    w->DBMemo1->selectAll();
                    QTest::keyClicks(w->DBMemo1, QStringLiteral("nota"));
                    corpo();
                    if (w->isVisible()) {
                        dialogos.answers = {QMessageBox::Yes};
                        w->close();
                    }
                });
                tela->SpeedButton3->click();
                EXPECT_TRUE(aberta);
            },
            [&] { return errosDurante([&] { janela->B_Sair->click(); }); },
            [&] {
                return texto(QStringLiteral("SELECT OBSERVACAO FROM ZUVRA_PEC.BOLETIM_ABATE WHERE ID_BOLETIM_ABATE = 1")) ==
                       QStringLiteral("nota");
            },
            [&] {
                // Nothing typed is lost: the window waits with the text.
                EXPECT_TRUE(janela->isVisible());
                EXPECT_EQ(janela->DBMemo1->toPlainText(), QStringLiteral("nota"));
            });
        EXPECT_GT(pontos.total, 0);
        EXPECT_EQ(tela ? tela->MainTable.updatesPending() : false, false);
        informa("observacao", pontos);
    }

    // "&Grava" of the detail screen: the bulletin row (and the balance it
    // carries) written in one transaction; a failure keeps the screen open on
    // what was typed.
    void gravacaoDoDetalhe() {
        boletim({.id = 10, .numero = 1, .agrupado = "1", .saidaEmPe = "2"});
        guarda();
        TF_BoletimAbateDetalhe* detalhe = nullptr;
        const auto gravado = [&] {
            return numero(QStringLiteral("SELECT QTDE_SAIDA_EMPE FROM ZUVRA_PEC.BOLETIM_ABATE WHERE ID_BOLETIM_ABATE = 10"));
        };
        const Pontos pontos = naTela(
            [&](const std::function<void()>& corpo) {
                naTelaDetalhe(10, [&](TF_BoletimAbateDetalhe* w) {
                    detalhe = w;
                    digita(w->DBEdit1, QStringLiteral("5"));
                    corpo();
                });
            },
            [&] {
                // The day has no movement: the balance goes to -5 and the
                // save asks first; "Sim" lets it reach the database.
                dialogos.answers = {QMessageBox::Yes};
                return errosDurante([&] { detalhe->B_Grava->click(); });
            },
            [&] { return gravado() == 5; },
            [&] {
                EXPECT_TRUE(detalhe->isVisible());
                EXPECT_EQ(detalhe->DBEdit1->text(), QStringLiteral("5"));
                EXPECT_EQ(F_BoletimAbate->MainTable.fieldByName(QStringLiteral("QTDE_SAIDA_EMPE")).asFloat(), 5);
            });
        EXPECT_GT(pontos.total, 0);
        informa("gravacao do detalhe", pontos);
    }

    // A certificate of the detail screen written at once, in section II
    // (tipo 1) or IV (tipo 0): a new one and a changed one by the dialog's
    // "&Grava" (a failure keeps the dialog open with its fields), a deleted
    // one by the screen's button (a failure keeps it listed, and the same
    // button deletes it).
    void gravacaoDoCertificado(int tipo) {
        const bool secaoII = tipo == 1;
        const int existente = secaoII ? 501 : 502;
        boletim({.id = 10, .numero = 1, .saldo = "0"});
        exec(QStringLiteral("INSERT INTO ZUVRA_PEC.BOLETIM_ABATE_CERTIFICADO VALUES (501, 10, 1, 'A1', 'SP', 5)"));
        exec(QStringLiteral("INSERT INTO ZUVRA_PEC.BOLETIM_ABATE_CERTIFICADO VALUES (502, 10, 0, 'B1', 'GO', 7)"));
        guarda();
        const QByteArray inicio = estadoBanco();
        const auto linhas = [&](const QString& onde) {
            return numero(QStringLiteral("SELECT COUNT(*) FROM ZUVRA_PEC.BOLETIM_ABATE_CERTIFICADO WHERE ") + onde);
        };
        struct Caso {
            const char* nome;
            QString numeroDigitado, ufDigitada, valorDigitado;  // typed into the dialog
            QString gravado;  // the row the database then holds (or no longer, when deleted)
        };
        const Caso casos[] = {
            {"certificado novo", QStringLiteral("ab-123"), secaoII ? QString() : QStringLiteral("mg"),
             QStringLiteral("1234,5"),
             QStringLiteral("NUMERO_CERTIFICADO = 'AB-123' AND VALOR_CREDITO = 1234.5 AND ID_BOLETIM_ABATE = 10 AND "
                            "TIPO = %1").arg(tipo)},
            {"certificado alterado", QStringLiteral("a2"), QString(), QString(),
             QStringLiteral("ID_BOLETIM_ABATE_CERTIFICADO = %1 AND NUMERO_CERTIFICADO = 'A2'").arg(existente)},
            {"certificado excluido", QString(), QString(), QString(),
             QStringLiteral("ID_BOLETIM_ABATE_CERTIFICADO = %1").arg(existente)},
        };
        for (size_t c = 0; c < std::size(casos); ++c) {
            const Caso& caso = casos[c];
            SCOPED_TRACE(caso.nome);
            const bool exclui = c == 2;
            TF_BoletimAbateDetalhe* detalhe = nullptr;
            TCF_BoletimAbateCertificado* dialogo = nullptr;
            const Pontos pontos = naTela(
                [&](const std::function<void()>& corpo) {
                    naTelaDetalhe(10, [&](TF_BoletimAbateDetalhe* w) {
                        detalhe = w;
                        if (exclui) {
                            corpo();
                            return;
                        }
                        bool aberto = false;
                        quandoAbrir<TCF_BoletimAbateCertificado>([&](TCF_BoletimAbateCertificado* d) {
                            aberto = true;
                            dialogo = d;
                            digita(d->DBEdit1, caso.numeroDigitado);
                            if (!caso.ufDigitada.isNull())
                                digita(d->DBComboBox1->lineEdit(), caso.ufDigitada);
                            if (!caso.valorDigitado.isNull())
                                digita(d->DBEdit2, caso.valorDigitado);
                            corpo();
                            if (d->isVisible())
                                d->B_Sair->click();
                        });
                        if (c == 0)
                            (secaoII ? w->SpeedButton4 : w->SpeedButton2)->click();
                        else
                            (secaoII ? w->SpeedButton5 : w->SpeedButton3)->click();
                        EXPECT_TRUE(aberto);
                    });
                },
                [&] {
                    if (!exclui)
                        return errosDurante([&] { dialogo->B_Grava->click(); });
                    dialogos.answers = {QMessageBox::Yes};
                    return errosDurante([&] { (secaoII ? detalhe->SpeedButton6 : detalhe->SpeedButton7)->click(); });
                },
                [&] { return linhas(caso.gravado) == (exclui ? 0 : 1); },
                [&] {
                    db::Query& q = secaoII ? detalhe->Q_CertificadoII : detalhe->Q_CertificadoIV;
                    if (exclui) {
                        EXPECT_EQ(q.recordCount(), 1);
                        EXPECT_EQ(q.fieldByName(QStringLiteral("ID_BOLETIM_ABATE_CERTIFICADO")).asFloat(), existente);
                        return;
                    }
                    EXPECT_TRUE(dialogo->isVisible());
                    EXPECT_EQ(q.fieldByName(QStringLiteral("NUMERO_CERTIFICADO")).asString(), caso.numeroDigitado.toUpper());
                });
            EXPECT_GT(pontos.total, 0);
            informa((QByteArray(secaoII ? "II: " : "IV: ") + caso.nome).constData(), pontos);
            desfaz(inicio);
        }
    }
};

TEST_F(FalhasInjetadas, Geracao) { geracao(); }
TEST_F(FalhasInjetadas, ExclusaoComFilhos) { exclusaoComFilhos(); }
TEST_F(FalhasInjetadas, Observacao) { observacao(); }
TEST_F(FalhasInjetadas, GravacaoDoDetalhe) { gravacaoDoDetalhe(); }
TEST_F(FalhasInjetadas, GravacaoDoCertificado) { gravacaoDoCertificado(1); }
TEST_F(FalhasInjetadas, GravacaoDoCertificadoIV) { gravacaoDoCertificado(0); }

// The same paths when the rollback that undoes each failure fails in turn
// (once): the failure is still the one reported, and no transaction is left
// open with part of the work in it.
class FalhasAoDesfazer : public FalhasInjetadas {
protected:
    void SetUp() override {
        FalhasInjetadas::SetUp();
        desfazerFalha = true;
    }
    void TearDown() override {
        if (!HasFatalFailure() && !IsSkipped()) {
            EXPECT_GT(rollbacksFalhos, 0) << "no rollback was reached";
        }
        FalhasInjetadas::TearDown();
    }
};

TEST_F(FalhasAoDesfazer, Geracao) { geracao(); }
TEST_F(FalhasAoDesfazer, ExclusaoComFilhos) { exclusaoComFilhos(); }
TEST_F(FalhasAoDesfazer, Observacao) { observacao(); }
TEST_F(FalhasAoDesfazer, GravacaoDoDetalhe) { gravacaoDoDetalhe(); }

// The same paths on a file whose writes fail in turn, one at a time, as a
// full disk or a failing disk fails them (SQLite's own write, sync and
// truncate of the database, its journal and its log).
class FalhasDoArquivo : public FalhasInjetadas, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        TESTDB_FILE_ONLY("the file's own writes fail");
        falhas_arquivo::instala();
        FalhasInjetadas::SetUp();
        // Said as the server says a full or failing disk, and explained.
        const bool cheio = GetParam() == SQLITE_FULL;
        esperado = cheio ? QStringLiteral("ORA-01653") : QStringLiteral("ORA-01114");
        explicacao = cheio ? QStringLiteral("Não há espaço livre no disco do banco de dados")
                           : QStringLiteral("Erro de leitura ou gravação no disco do banco de dados");
    }
    void TearDown() override {
        FalhasInjetadas::TearDown();
        if (!testdb::onServer())
            falhas_arquivo::remove();
    }
    void arma(int n) override { falhas_arquivo::falhaNa(n, GetParam()); }
    bool disparou() override { return falhas_arquivo::disparou(); }
    void desarma() override { falhas_arquivo::desarma(); }
};

TEST_P(FalhasDoArquivo, Geracao) { geracao(); }
TEST_P(FalhasDoArquivo, ExclusaoComFilhos) { exclusaoComFilhos(); }
TEST_P(FalhasDoArquivo, Observacao) { observacao(); }
TEST_P(FalhasDoArquivo, GravacaoDoDetalhe) { gravacaoDoDetalhe(); }

INSTANTIATE_TEST_SUITE_P(DiscoCheioEErroDeES, FalhasDoArquivo, ::testing::Values(SQLITE_FULL, SQLITE_IOERR_WRITE),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return std::string(i.param == SQLITE_FULL ? "DiscoCheio" : "ErroDeES");
                         });

// Staging of both layouts: the host package writes the printed lines on the
// first printing (an error there reaches the caller as one exception).
class FalhasEstagio : public FalhasInjetadas {
protected:
    hostdb::DemoOptions opcoesBanco() const override {
        hostdb::DemoOptions o;
        o.days = 3;
        o.endDate = QDate(2024, 3, 6);
        return o;
    }
    Pontos estagia(bool demonstrativo) {
        const double id = numero(QStringLiteral("SELECT MIN(ID_BOLETIM_ABATE) FROM ZUVRA_PEC.BOLETIM_ABATE"));
        exec(QStringLiteral("DELETE FROM ZUVRA_PEC.REL_BOLETIM_ABATE"));
        exec(QStringLiteral("DELETE FROM ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS"));
        guarda();
        const boletim::print::Entrada e = boletim::print::carregaEntrada(id, QVariant());
        boletim::print::EntradaLayout l;
        l.idBoletim = id;
        l.codigoEmpresa = e.boletim.num(QStringLiteral("CODIGO_EMPRESA"));
        l.ufEmpresa = e.empresa.text(QStringLiteral("UF"));
        l.abate = boletim::Abate::Proprio;
        l.agrupado = e.agrupado;
        const Pontos pontos = comFalhas([] {},
                                     [&]() -> QStringList {
                                         boletim::print::ImpressoesLayout impressoes;
                                         try {
                                             if (demonstrativo)
                                                 boletim::print::imprimeDemonstrativo(impressoes.relatorios, l,
                                                                                      boletim::print::Saida::Texto);
                                             else
                                                 boletim::print::imprimeBoletim(impressoes.relatorios, l,
                                                                                boletim::print::Saida::Texto);
                                         } catch (const std::exception& ex) {
                                             return {QString::fromUtf8(ex.what())};
                                         }
                                         return {};
                                     },
                                     [&] {
                                         const QString tabela = demonstrativo ? QStringLiteral("REL_DEMONSTRATIVO_ICMS")
                                                                              : QStringLiteral("REL_BOLETIM_ABATE");
                                         return numero(QStringLiteral("SELECT COUNT(*) FROM ZUVRA_PEC.%1 WHERE "
                                                                      "ID_BOLETIM_ABATE = %2")
                                                           .arg(tabela)
                                                           .arg(id)) > 0;
                                     });
            return pontos;
    }
};

TEST_F(FalhasEstagio, LinhasDoBoletim) {
    const Pontos pontos = estagia(false);
    EXPECT_GE(pontos.total, pontosMinimos(4));
    informa("estagio do boletim", pontos);
}

TEST_F(FalhasEstagio, LinhasDoDemonstrativo) {
    const Pontos pontos = estagia(true);
    EXPECT_GE(pontos.total, pontosMinimos(4));
    informa("estagio do demonstrativo", pontos);
}

}  // namespace

namespace {


// The line maintenance windows write each change at once (a posted line, a
// deleted line); a failure keeps the change pending in the window, which
// stays open when asked not to drop it, and closing it again writes it.
class FalhasManutencao : public ComFalhas<ManutencaoTest> {
protected:
    struct Escrita {
        const char* nome;
        // Brings the window to where the change starts (a new line's key is
        // drawn here, not by the write).
        std::function<void(TCF_ManutencaoLinhas*)> inicia;
        // Makes the change in the window, from the line of the smallest key.
        std::function<void(TCF_ManutencaoLinhas*)> altera;
        // Whether the database holds the change.
        std::function<bool()> feito;
        // The change as the window keeps it after a failed write.
        std::function<void(TCF_ManutencaoLinhas*)> pendente;
    };

    // Each write run with every point failing in turn. The first write is
    // the change's own (for a line: leaving it by closing the window); the
    // retry closes the window again, as "&Sair".
    template <typename Janela>
    void escritas(const std::function<QAbstractButton*()>& botao, const QString& tabela,
                  const std::function<std::vector<Escrita>(double)>& casos) {
        const double id = numero(QStringLiteral("SELECT MIN(ID_%1) FROM ZUVRA_PEC.%1").arg(tabela));
        const QString chave = QStringLiteral("ID_") + tabela;
        guarda();
        const QByteArray inicio = estadoBanco();
        for (const Escrita& e : casos(id)) {
            SCOPED_TRACE(e.nome);
            Janela* janela = nullptr;
            bool alterou = false;
            const Pontos pontos = naTela(
                [&](const std::function<void()>& corpo) {
                    if (!tela)
                        abreLista();
                    naJanela<Janela>(botao(), [&](Janela* w) {
                        janela = w;
                        alterou = false;
                        entra(w);
                        ASSERT_TRUE(w->linhas().locate(chave, {id}));
                        if (e.inicia)
                            e.inicia(w);
                        corpo();
                    });
                },
                [&] {
                    dialogos.answers = {QMessageBox::No};  // keep the window when the write fails
                    // Back in the window (the error box had the focus).
                    QApplication::setActiveWindow(janela);
                    janela->DBGrid1->setFocus();
                    return errosDurante([&] {
                        if (!std::exchange(alterou, true))
                            e.altera(janela);
                        if (janela->isVisible())
                            QTest::keyClick(janela->DBGrid1, Qt::Key_Escape);
                    });
                },
                e.feito,
                [&] {
                    EXPECT_TRUE(janela->isVisible());
                    EXPECT_TRUE(janela->linhas().updatesPending());
                    e.pendente(janela);
                });
            EXPECT_GT(pontos.total, 0);
            informa((Janela::staticMetaObject.className() + QByteArray(": ") + e.nome).constData(), pontos);
            desfaz(inicio);
        }
    }

    // A numeric column changed to 999 in the line of the smallest key, and
    // the line deleted.
    std::vector<Escrita> alteraEExclui(double id, const QString& tabela, const QString& coluna, int celulaGrid) {
        const QString onde = QStringLiteral("FROM ZUVRA_PEC.%1 WHERE ID_%1 = %2").arg(tabela).arg(id);
        return {{"linha alterada", {},
                 [=](TCF_ManutencaoLinhas* w) {
                     w->linhas().edit();
                     celula(w, celulaGrid, QStringLiteral("999"));
                 },
                 [=, this] { return numero(QStringLiteral("SELECT %1 ").arg(coluna) + onde) == 999; },
                 [=](TCF_ManutencaoLinhas* w) { EXPECT_EQ(w->linhas().fieldByName(coluna).asFloat(), 999); }},
                {"linha excluida", {}, [](TCF_ManutencaoLinhas* w) { w->B_Deletar->click(); },
                 [=, this] { return numero(QStringLiteral("SELECT COUNT(*) ") + onde) == 0; },
                 [=](TCF_ManutencaoLinhas* w) {
                     EXPECT_FALSE(w->linhas().locate(QStringLiteral("ID_") + tabela, {id}));
                 }}};
    }
};

TEST_F(FalhasManutencao, LinhasDoBoletim) {
    prepara(true, false);
    escritas<TF_RelBoletimAbate>([&] { return tela->SpeedButton1; }, QStringLiteral("REL_BOLETIM_ABATE"), [&](double id) {
        auto casos = alteraEExclui(id, QStringLiteral("REL_BOLETIM_ABATE"), QStringLiteral("PESO"), 5);
        casos.push_back({"linha nova", [](TCF_ManutencaoLinhas* w) { w->B_Inserir->click(); },
                         [](TCF_ManutencaoLinhas* w) {
                             const QStringList valores{"FE", "VACA", "4", "1200,5", "4802", "1600", "576,24"};
                             for (int i = 0; i < valores.size(); ++i)
                                 celula(w, i, valores[i]);
                         },
                         [&] {
                             return numero(QStringLiteral("SELECT COUNT(*) FROM ZUVRA_PEC.REL_BOLETIM_ABATE WHERE "
                                                          "DESCRICAO_ESPECIE_GADO = 'VACA' AND VALOR_CREDITO = 576.24")) == 1;
                         },
                         [](TCF_ManutencaoLinhas* w) {
                             EXPECT_EQ(w->linhas().fieldByName(QStringLiteral("VALOR_CREDITO")).asFloat(), 576.24);
                         }});
        return casos;
    });
}

TEST_F(FalhasManutencao, LinhasDoDemonstrativo) {
    prepara(false, true);
    // Fields the staged line may lack get a value, so that it passes the checks.
    exec(QStringLiteral("UPDATE ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS SET DOCUMENTO_ICMS = COALESCE(DOCUMENTO_ICMS, 'GNRE 1'), "
                        "DATA_ICMS = COALESCE(DATA_ICMS, :D), ESPECIE_ICMS = COALESCE(ESPECIE_ICMS, 'GNRE'), "
                        "SERIE_ICMS = COALESCE(SERIE_ICMS, '1'), CIDADE_ICMS = COALESCE(CIDADE_ICMS, 'CAMPO GRANDE'), "
                        "UF = COALESCE(UF, 'MS'), BASE_CALCULO = COALESCE(BASE_CALCULO, 0), "
                        "ALIQUOTA_ICMS = COALESCE(ALIQUOTA_ICMS, 12), ICMS_PAGO = COALESCE(ICMS_PAGO, 0), "
                        "NUMERO_NFE = COALESCE(NUMERO_NFE, 1), SERIE = COALESCE(SERIE, '1'), "
                        "VALOR_OPERACAO = COALESCE(VALOR_OPERACAO, 0), ICMS_INCIDENTE = COALESCE(ICMS_INCIDENTE, 0), "
                        "CONTA_GRAFICA = COALESCE(CONTA_GRAFICA, 0)"),
         {testdb::dateParam(QStringLiteral("D"), hoje())});
    escritas<TF_RelDemonstICMS>([&] { return tela->SpeedButton2; }, QStringLiteral("REL_DEMONSTRATIVO_ICMS"), [&](double id) {
        auto casos = alteraEExclui(id, QStringLiteral("REL_DEMONSTRATIVO_ICMS"), QStringLiteral("BASE_CALCULO"), 6);
        // A new statement line typed cell by cell.
        casos.push_back({"linha nova", [](TCF_ManutencaoLinhas* w) { w->B_Inserir->click(); },
                         [](TCF_ManutencaoLinhas* w) {
                             const QStringList valores{QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")),
                                                       "GNRE", "1", "DOC-7", "CAMPO GRANDE", "MS", "1000", "12", "0",
                                                       "4711", "1", "1000", "120", "0"};
                             for (int i = 0; i < valores.size(); ++i)
                                 celula(w, i, valores[i]);
                         },
                         [&] {
                             return numero(QStringLiteral("SELECT COUNT(*) FROM ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS WHERE "
                                                          "DOCUMENTO_ICMS = 'DOC-7' AND NUMERO_NFE = 4711")) == 1;
                         },
                         [](TCF_ManutencaoLinhas* w) {
                             EXPECT_EQ(w->linhas().fieldByName(QStringLiteral("DOCUMENTO_ICMS")).asString(),
                                       QStringLiteral("DOC-7"));
                         }});
        // The whole document text typed in its dialog ("&OK"), written as
        // the line is left.
        const QString documento = QString(200, QLatin1Char('D')) + QString(100, QLatin1Char('E'));
        casos.push_back({"documento", {},
                         [documento](TCF_ManutencaoLinhas* w) {
                             auto* janela = static_cast<TF_RelDemonstICMS*>(w);
                             bool aberto = false;
                             quandoAbrir<TF_DocumentoICMS>([&](TF_DocumentoICMS* d) {
                                 aberto = true;
                                 QApplication::setActiveWindow(d);
                                 d->DBMemo1->setFocus();
                                 d->DBMemo1->selectAll();
                                 QTest::keyClicks(d->DBMemo1, documento);
                                 d->SpeedButton2->click();
                             }, janela);
                             janela->DBGrid1->setSelectedIndex(3);
                             janela->DBGrid1DblClick(janela->DBGrid1);
                             EXPECT_TRUE(aberto);
                             // Back in the window, as the user is once the dialog closed.
                             QApplication::setActiveWindow(janela);
                             janela->DBGrid1->setFocus();
                         },
                         [=, this] {
                             return texto(QStringLiteral("SELECT DOCUMENTO_ICMS FROM ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS "
                                                         "WHERE ID_REL_DEMONSTRATIVO_ICMS = %1").arg(id)) == documento;
                         },
                         [documento](TCF_ManutencaoLinhas* w) {
                             EXPECT_EQ(w->linhas().fieldByName(QStringLiteral("DOCUMENTO_ICMS")).asString(), documento);
                         }});
        return casos;
    });
}

}  // namespace
