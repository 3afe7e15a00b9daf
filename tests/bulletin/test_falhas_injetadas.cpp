// Every write path run with a failure injected at each of its database
// points in turn (statement, block step, commit): after each failure the
// database holds exactly what it held before, the user saw one message, and
// the same screen then does the work when asked again.

#include "BulletinFixture.h"

#include "bulletin/U_ObservacaoBoletim.h"
#include "bulletin/print/DadosFormulario.h"
#include "bulletin/print/RelatoriosLayout.h"
#include "platform/db/FaultInjection.h"

#include <QCryptographicHash>

#include <cstdio>

using namespace bt;

namespace {

const db::DbError kCheio(1653, QStringLiteral("ORA-01653: unable to extend table ZUVRA_PEC.BOLETIM_ABATE by 128 in "
                                              "tablespace ZUVRA_DADOS"));

class FalhasInjetadas : public BulletinTest {
protected:
    void TearDown() override {
        db::fault::disarm();
        sqlite3_close(copia);
        BulletinTest::TearDown();
    }

    // Every row of every table of the file (sequences included), as a hash.
    QByteArray estadoBanco() {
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

    QString integridade() { return texto(QStringLiteral("PRAGMA integrity_check")); }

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
            db::fault::failAt(n, kCheio);
            const QStringList erros = caminho();
            const bool falhou = db::fault::fired();
            db::fault::disarm();
            if (!falhou) {
                EXPECT_EQ(erros, QStringList());
                EXPECT_TRUE(feito());
                p.total = n - 1;
                return p;
            }
            EXPECT_EQ(erros.size(), 1) << erros.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(!erros.isEmpty() && erros.front().contains(QStringLiteral("ORA-01653")))
                << "shown: " << erros.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(integridade(), QStringLiteral("ok"));
            EXPECT_FALSE(database.inTransaction());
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

    // The database as it was before the path ran: a copy taken at the start.
    void guarda() {
        sqlite3_open(":memory:", &copia);
        sqlite3_backup* b = sqlite3_backup_init(copia, "main", h, "main");
        sqlite3_backup_step(b, -1);
        sqlite3_backup_finish(b);
    }
    void desfaz(const QByteArray& antes) {
        delete tela;
        tela = nullptr;
        sqlite3_backup* b = sqlite3_backup_init(h, "main", copia, "main");
        sqlite3_backup_step(b, -1);
        sqlite3_backup_finish(b);
        ASSERT_EQ(estadoBanco(), antes);
    }
    sqlite3* copia = nullptr;

    static void informa(const char* caminho, const Pontos& p) {
        std::printf("[ pontos   ] %s: %d (%d after the commit)\n", caminho, p.total, p.depoisDoCommit);
        ::testing::Test::RecordProperty(caminho, p.total);
    }
};

TEST_F(FalhasInjetadas, Geracao) {
    const double d = hoje();
    ordem(100, d);
    notaProdutor(100, 100, propriedade(true), d, 1, 10);
    notaProdutor(101, 100, propriedade(false), d, 5, 4);
    guarda();
    const auto boletins = [&] { return numero(QStringLiteral("SELECT COUNT(*) FROM \"ZUVRA_PEC.BOLETIM_ABATE\"")); };
    const Pontos pontos = comFalhas([&] { abreLista(); },
                                 [&] { return errosDurante([&] { tela->B_Novo->click(); }); },
                                 [&] { return boletins() == 2; },
                                 [&] {
                                     EXPECT_TRUE(tela->B_Novo->isEnabled());
                                     EXPECT_EQ(tela->MainTable.recordCount(), 0);
                                 });
    EXPECT_GT(pontos.total, 3);
    informa("geracao", pontos);
}

TEST_F(FalhasInjetadas, ExclusaoComFilhos) {
    boletim({.id = 1, .numero = 1});
    boletim({.id = 2, .numero = 2});
    for (int b : {1, 2}) {
        exec(QStringLiteral("INSERT INTO \"ZUVRA_PEC.BOLETIM_ABATE_CERTIFICADO\"(ID_BOLETIM_ABATE_CERTIFICADO, "
                            "ID_BOLETIM_ABATE, TIPO, NUMERO_CERTIFICADO, UF, VALOR_CREDITO) VALUES (%1, %1, 1, 'X', 'SP', 10)")
                 .arg(b));
        exec(QStringLiteral("INSERT INTO \"ZUVRA_PEC.REL_BOLETIM_ABATE\"(ID_REL_BOLETIM_ABATE, ID_BOLETIM_ABATE, "
                            "LOCALIDADE_UF, QUANTIDADE) VALUES (%1, %1, 'DE', 3)").arg(b));
        exec(QStringLiteral("INSERT INTO \"ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS\"(ID_REL_DEMONSTRATIVO_ICMS, ID_BOLETIM_ABATE, "
                            "UF) VALUES (%1, %1, 'MG')").arg(b));
    }
    guarda();
    const auto naPrimeira = [&] {
        abreLista();
        ASSERT_TRUE(tela->MainTable.locate(QStringLiteral("ID_BOLETIM_ABATE"), {1.0}));
    };
    const Pontos pontos = comFalhas(naPrimeira,
                                 [&] {
                                     dialogos.answers = {QMessageBox::Yes};
                                     return errosDurante([&] { tela->B_Exclui->click(); });
                                 },
                                 [&] {
                                     // Bulletin 1 and its children gone, bulletin 2 and its children kept.
                                     bool certo = true;
                                     for (const char* t : {"BOLETIM_ABATE", "BOLETIM_ABATE_CERTIFICADO", "REL_BOLETIM_ABATE",
                                                           "REL_DEMONSTRATIVO_ICMS"}) {
                                         const QString contagem = QStringLiteral(
                                             "SELECT COUNT(*) FROM \"ZUVRA_PEC.%1\" WHERE ID_BOLETIM_ABATE = %2");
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
    EXPECT_GT(pontos.total, 3);
    informa("exclusao com filhos", pontos);
}

// The observation posts through the list's cached updates. A failed write
// keeps the typed text pending in the list's cache, and the next "&Gravar"
// writes it.
TEST_F(FalhasInjetadas, Observacao) {
    boletim({.id = 1});
    guarda();
    const auto grava = [&] {
        return errosDurante([&] {
            quandoAbrir<TF_ObservacaoBoletim>([&](TF_ObservacaoBoletim* w) {
                QApplication::setActiveWindow(w);
                w->DBMemo1->setFocus();
                w->DBMemo1->selectAll();
                QTest::keyClicks(w->DBMemo1, QStringLiteral("nota"));
                w->B_Sair->click();
                if (w->isVisible())
                    w->close();
            });
            tela->SpeedButton3->click();
        });
    };
    const Pontos pontos = comFalhas([&] { abreLista(); }, grava,
                                    [&] {
                                        return texto(QStringLiteral("SELECT OBSERVACAO FROM \"ZUVRA_PEC.BOLETIM_ABATE\" "
                                                                    "WHERE ID_BOLETIM_ABATE = 1")) == QStringLiteral("nota");
                                    },
                                    [&] {
                                        // Nothing typed is lost: the text waits for the retry.
                                        EXPECT_EQ(tela->MainTable.state(), db::DataState::Browse);
                                        EXPECT_TRUE(tela->MainTable.updatesPending());
                                        EXPECT_EQ(tela->MainTable.fieldByName(QStringLiteral("OBSERVACAO")).asString(),
                                                  QStringLiteral("nota"));
                                    });
    EXPECT_GT(pontos.total, 0);
    informa("observacao", pontos);
}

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
        const double id = numero(QStringLiteral("SELECT MIN(ID_BOLETIM_ABATE) FROM \"ZUVRA_PEC.BOLETIM_ABATE\""));
        exec(QStringLiteral("DELETE FROM \"ZUVRA_PEC.REL_BOLETIM_ABATE\""));
        exec(QStringLiteral("DELETE FROM \"ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS\""));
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
                                         return numero(QStringLiteral("SELECT COUNT(*) FROM \"ZUVRA_PEC.%1\" WHERE "
                                                                      "ID_BOLETIM_ABATE = %2")
                                                           .arg(tabela)
                                                           .arg(id)) > 0;
                                     });
            return pontos;
    }
};

TEST_F(FalhasEstagio, LinhasDoBoletim) {
    const Pontos pontos = estagia(false);
    EXPECT_GT(pontos.total, 3);
    informa("estagio do boletim", pontos);
}

TEST_F(FalhasEstagio, LinhasDoDemonstrativo) {
    const Pontos pontos = estagia(true);
    EXPECT_GT(pontos.total, 3);
    informa("estagio do demonstrativo", pontos);
}

}  // namespace
