// The user's permissions against every writing action of the module's
// windows: the observation and the lines of both maintenance windows.

#include "ManutencaoFixture.h"

#include "bulletin/U_DocumentoICMS.h"
#include "bulletin/U_ObservacaoBoletim.h"
#include "bulletin/U_RelBoletimAbate.h"
#include "bulletin/U_RelDemonstICMS.h"

using namespace bt;

namespace {
// Switches to the user CONSULTA under different mixes of three forbidding flags, then works the
// windows by click and key and checks that the database changed only where the flags allow it.
// Each test calls prepara() first, sets the flags next and opens the list last, so that the
// windows are built under the rights being tested. The tests that loop delete the screen after
// each case for the same reason. The enum names grid columns by position, so Quantidade is column
// 2.
enum { Localidade, Especie, Quantidade };

class Permissoes : public ManutencaoTest {
protected:
    // The demo user without rights, with the given flags (1 forbids).
    void permissoes(int noInsert, int noUpdate, int noDelete) {
        // The flags are written before usuario() switches to the user, so the switch already finds
        // the new rights.
        exec(QStringLiteral("UPDATE ZUVRA.PERMISSAO_USUARIO SET NO_INSERT = %1, NO_UPDATE = %2, NO_DELETE = %3 "
                            "WHERE USUARIO = 'CONSULTA'").arg(noInsert).arg(noUpdate).arg(noDelete));
        usuario(QStringLiteral("CONSULTA"));
    }
    // Counts the whole table, so callers compare a count from before an action with one from after
    // it.
    double linhas() { return conta(QStringLiteral("ZUVRA_PEC.REL_BOLETIM_ABATE")); }
    double quantidade(double id) {
        return numero(QStringLiteral("SELECT QUANTIDADE FROM ZUVRA_PEC.REL_BOLETIM_ABATE WHERE "
                                     "ID_REL_BOLETIM_ABATE = %1").arg(id));
    }
    QString observacao() {
        return texto(QStringLiteral("SELECT OBSERVACAO FROM ZUVRA_PEC.BOLETIM_ABATE WHERE ID_BOLETIM_ABATE = %1")
                         .arg(kBoletim));
    }
};
}  // namespace

TEST_F(Permissoes, EachWritingActionFollowsItsFlag) {
    prepara(true, false);
    const double id = numero("SELECT MIN(ID_REL_BOLETIM_ABATE) FROM ZUVRA_PEC.REL_BOLETIM_ABATE");
    // Read once, before the loop, so the refused typing case must run before the allowed one. The
    // other way round, it would find the quantity already changed.
    const double quantidadeAntes = quantidade(id);
    enum class Acao { DigitaLinha, Novo, Excluir, Observacao };
    // Novo and Excluir each need the update right besides their own, hence the two "no update"
    // cases that save nothing. The allowed cases forbid rights the action does not need, to show
    // that those do not block it. The order counts: "Excluir, delete allowed" removes the line
    // that the earlier cases locate by id, so only the observation cases, which do not need that
    // line, may follow it.
    const struct {
        Acao acao;
        const char* nome;
        int noInsert, noUpdate, noDelete;
        bool grava;
    } casos[] = {
        {Acao::DigitaLinha, "typing a line, no update", 0, 1, 0, false},
        {Acao::DigitaLinha, "typing a line, update allowed", 1, 0, 1, true},
        {Acao::Novo, "Novo, no insert", 1, 0, 0, false},
        {Acao::Novo, "Novo, no update", 0, 1, 0, false},
        {Acao::Novo, "Novo, insert allowed", 0, 0, 1, true},
        {Acao::Excluir, "Excluir, no delete", 0, 0, 1, false},
        {Acao::Excluir, "Excluir, no update", 0, 1, 0, false},
        {Acao::Excluir, "Excluir, delete allowed", 1, 0, 0, true},
        {Acao::Observacao, "observation, no update", 0, 1, 0, false},
        {Acao::Observacao, "observation, update allowed", 1, 0, 1, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        permissoes(c.noInsert, c.noUpdate, c.noDelete);
        auto* t = abreLista();
        ASSERT_FALSE(t->MainTable.isEmpty());
        const double linhasAntes = linhas();
        const QString observacaoAntes = observacao();
        dialogos.calls.clear();
        if (c.acao == Acao::Observacao) {
            bool aberta = false;
            // The window opens with or without the update right. Without it the memo is read-only,
            // so the same keys leave the text alone and B_Sair has nothing to write.
            quandoAbrir<TF_ObservacaoBoletim>([&](TF_ObservacaoBoletim* w) {
                aberta = true;
                QApplication::setActiveWindow(w);
                w->DBMemo1->setFocus();
                QTest::keyClicks(w->DBMemo1, QStringLiteral("nota"));
                EXPECT_EQ(w->DBMemo1->isReadOnly(), !c.grava);
                w->B_Sair->click();
            });
            t->SpeedButton3->click();
            EXPECT_TRUE(aberta);
            EXPECT_EQ(observacao() != observacaoAntes, c.grava);
            EXPECT_EQ(t->MainTable.state(), db::DataState::Browse);
        } else {
            naJanela<TF_RelBoletimAbate>(t->SpeedButton1, [&](TF_RelBoletimAbate* w) {
                entra(w);
                // A failed ASSERT leaves only this lambda, not the test.
                ASSERT_TRUE(w->Q_RelBoletimAbate.locate("ID_REL_BOLETIM_ABATE", {id}));
                switch (c.acao) {
                case Acao::DigitaLinha: {
                    // recNo() counts from 1 and model rows from 0, so record 1 is row 0.
                    const QModelIndex i = w->DBGrid1->model()->index(w->Q_RelBoletimAbate.recNo() - 1, Quantidade);
                    w->DBGrid1->setCurrentIndex(i);
                    QTest::keyClicks(w->DBGrid1, QStringLiteral("7"));
                    // The first key opens the cell's editor, which takes the focus, and the second
                    // goes to that editor. Without the update right the focus stays on the grid
                    // and nothing more is typed.
                    if (QApplication::focusWidget() != w->DBGrid1)
                        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7"));
                    break;
                }
                case Acao::Novo:
                    w->B_Inserir->click();
                    EXPECT_EQ(w->Q_RelBoletimAbate.state() == db::DataState::Insert, c.grava);
                    // The cells are filled only if a new line was started; otherwise the typing
                    // could land on an existing line.
                    if (w->Q_RelBoletimAbate.state() == db::DataState::Insert)
                        for (const auto& [coluna, texto] : std::initializer_list<std::pair<int, QString>>{
                                 {0, "DE"}, {1, "BOI"}, {2, "1"}, {3, "1"}, {4, "1"}, {5, "1"}, {6, "1"}})
                            celula(w, coluna, texto);
                    break;
                case Acao::Excluir: w->B_Deletar->click(); break;
                case Acao::Observacao: break;
                }
                w->B_Sair->click();
                EXPECT_FALSE(w->isVisible());
            });
            // Compared after the window has closed, so that whatever leaving it writes is
            // included. With 12 lines before, an allowed Novo expects 13 and a refused one 12.
            switch (c.acao) {
            case Acao::DigitaLinha: EXPECT_EQ(quantidade(id) != quantidadeAntes, c.grava); break;
            case Acao::Novo: EXPECT_EQ(linhas(), linhasAntes + (c.grava ? 1 : 0)); break;
            case Acao::Excluir: EXPECT_EQ(linhas(), linhasAntes - (c.grava ? 1 : 0)); break;
            case Acao::Observacao: break;
            }
        }
        EXPECT_TRUE(dialogos.calls.empty());
        // The next case changes the flags, so its list must be built anew. The pointer is cleared
        // so that nothing reaches the deleted screen, and t must not be used from here on.
        delete tela;
        tela = nullptr;
        QApplication::processEvents();
    }
}

// The grid's own keys start a new line only with the insert right, also
// when updating is allowed (the "+" button is disabled either way then).
TEST_F(Permissoes, TheGridsKeysStartANewLineOnlyWithTheInsertRight) {
    prepara(true, false);
    enum class Tecla { Insert, DownOnTheLastLine };
    const struct {
        Tecla tecla;
        const char* nome;
        int noInsert;
    } casos[] = {
        {Tecla::Insert, "Insert, no insert", 1},
        {Tecla::DownOnTheLastLine, "Down on the last line, no insert", 1},
        {Tecla::Insert, "Insert, insert allowed", 0},
        {Tecla::DownOnTheLastLine, "Down on the last line, insert allowed", 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Update and delete stay allowed, so the insert flag alone decides the result.
        permissoes(c.noInsert, 0, 0);
        auto* t = abreLista();
        ASSERT_FALSE(t->MainTable.isEmpty());
        const double linhasAntes = linhas();
        dialogos.calls.clear();
        naJanela<TF_RelBoletimAbate>(t->SpeedButton1, [&](TF_RelBoletimAbate* w) {
            entra(w);
            db::Query& q = w->Q_RelBoletimAbate;
            const int n = q.recordCount();
            // With at least two lines, the last line is not also the first, so the Down case has
            // to move there.
            ASSERT_GE(n, 2);
            if (c.tecla == Tecla::DownOnTheLastLine)
                vaiParaLinha(w, n - 1);
            // Makes sure that the key pressed below is what starts the new line.
            ASSERT_NE(q.state(), db::DataState::Insert);
            w->DBGrid1->setFocus();
            QTest::keyClick(w->DBGrid1, c.tecla == Tecla::Insert ? Qt::Key_Insert : Qt::Key_Down);
            EXPECT_EQ(q.state() == db::DataState::Insert, c.noInsert == 0);
            // The unsaved line counts as a record: with 3 lines, an allowed key gives 4.
            EXPECT_EQ(q.recordCount(), n + (c.noInsert == 0 ? 1 : 0));
            // Drops the started line before leaving, so nothing is saved and the table keeps its
            // count for the next case.
            q.cancel();
            w->B_Sair->click();
            EXPECT_FALSE(w->isVisible());
        });
        EXPECT_EQ(linhas(), linhasAntes);
        EXPECT_TRUE(dialogos.calls.empty());
        delete tela;
        tela = nullptr;
        QApplication::processEvents();
    }
}

TEST_F(Permissoes, TheIcmsWindowFollowsTheFlagsToo) {
    prepara(false, true);
    const double antes = conta(QStringLiteral("ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS"));
    // One line at least is needed, so that there is something to delete and row 0 exists for the
    // check of its flags.
    ASSERT_GE(antes, 1);
    permissoes(1, 1, 1);
    auto* t = abreLista();
    naJanela<TF_RelDemonstICMS>(t->SpeedButton2, [&](TF_RelDemonstICMS* w) {
        entra(w);
        EXPECT_EQ(w->Q_RelDemonstICMS.state(), db::DataState::Browse);
        EXPECT_FALSE(w->B_Inserir->isEnabled());
        EXPECT_FALSE(w->B_Deletar->isEnabled());
        EXPECT_FALSE(w->DBGrid1->model()->flags(w->DBGrid1->model()->index(0, 4)) & Qt::ItemIsEditable);
        // Qt ignores click() on a disabled button, so these two calls must change nothing. The
        // Insert key does not pass through the buttons and has to be refused by the grid itself.
        w->B_Inserir->click();
        w->B_Deletar->click();
        QTest::keyClick(w->DBGrid1, Qt::Key_Insert);
        EXPECT_EQ(w->Q_RelDemonstICMS.state(), db::DataState::Browse);
        w->B_Sair->click();
        EXPECT_FALSE(w->isVisible());
    });
    EXPECT_TRUE(dialogos.calls.empty());
    EXPECT_EQ(conta(QStringLiteral("ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS")), antes);
}

// Without the update right a double-click on "Número" shows the document,
// read-only, instead of an error.
TEST_F(Permissoes, TheDocumentOpensReadOnlyWithoutTheUpdateRight) {
    prepara(false, true);
    // All lines get the same text, so it does not matter which one the grid shows in row 0.
    exec(QStringLiteral("UPDATE ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS SET DOCUMENTO_ICMS = 'GNRE 77'"));
    permissoes(1, 1, 1);
    auto* t = abreLista();
    naJanela<TF_RelDemonstICMS>(t->SpeedButton2, [&](TF_RelDemonstICMS* w) {
        entra(w);
        bool aberto = false;
        // Registered before the double-click, because the dialog is handled and closed while that
        // click is still being processed.
        auto espera = quandoAbrir<TF_DocumentoICMS>([&](TF_DocumentoICMS* d) {
            aberto = true;
            EXPECT_EQ(d->DBMemo1->toPlainText(), QStringLiteral("GNRE 77"));
            EXPECT_TRUE(d->DBMemo1->isReadOnly());
            d->DBMemo1->setFocus();
            QTest::keyClicks(d->DBMemo1, QStringLiteral("X"));
            EXPECT_EQ(d->DBMemo1->toPlainText(), QStringLiteral("GNRE 77"));
            d->SpeedButton2->click();
        }, w);
        const QModelIndex i = w->DBGrid1->model()->index(0, 3);
        w->DBGrid1->setCurrentIndex(i);
        // The event goes to the viewport, where an item view receives its mouse input and whose
        // coordinates visualRect() uses.
        const QStringList erros = errosDurante(
            [&] { QTest::mouseDClick(w->DBGrid1->viewport(), Qt::LeftButton, {}, w->DBGrid1->visualRect(i).center()); });
        // If the dialog never opened, this ends the wait, and the check of aberto reports the
        // failure.
        desiste(espera);
        EXPECT_EQ(erros, QStringList());
        EXPECT_TRUE(aberto);
        EXPECT_EQ(w->Q_RelDemonstICMS.state(), db::DataState::Browse);
        w->B_Sair->click();
    });
    EXPECT_TRUE(dialogos.calls.empty()) << (dialogos.calls.empty() ? "" : dialogos.calls[0].text.toStdString());
    EXPECT_EQ(texto(QStringLiteral("SELECT MIN(DOCUMENTO_ICMS) FROM ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS")),
              QStringLiteral("GNRE 77"));
}
