// The bulletin line maintenance window: opening from the list screen, new
// lines keyed from the sequence, the null checks, writing at once, write
// failures and closing (what it shares with the ICMS statement's window is
// in test_manutencao_janelas.cpp).

#include "ManutencaoFixture.h"

#include "bulletin/U_RelBoletimAbate.h"
#include "platform/db/FaultInjection.h"
#include "platform/format/Messages.h"

using namespace bt;

namespace {
// Columns of the grid.
enum { Localidade, Especie, Quantidade, Unitario, Tributado, Peso, Credito };

// Opens the maintenance window from the list screen and drives it as a user would, then checks the
// table in the database, since what the grid shows does not prove that anything was written. The
// column names above are grid positions from 0, in the order in which the cells are filled.
class ManutencaoBoletim : public ManutencaoTest {
protected:
    double linhasGravadas() { return conta(QStringLiteral("ZUVRA_PEC.REL_BOLETIM_ABATE")); }
    // Reads the sequence's position without drawing from it, as the tests use it: if it gives n,
    // the next line gets n + 1, and reading again afterwards gives n + 1.
    double chaveRel() { return proximaChave(QStringLiteral("ZUVRA_PEC.SQ_REL_BOLETIM_ABATE")); }
    // Runs fn on the window opened by the first speed button and tells whether it opened. Checks
    // inside fn do not run if it did not, so some tests also check the result.
    bool janela(const std::function<void(TF_RelBoletimAbate*)>& fn) {
        return naJanela<TF_RelBoletimAbate>(tela->SpeedButton1, fn);
    }
    // Types a whole line into the grid's current line.
    static void digitaLinha(TF_RelBoletimAbate* w, const QStringList& valores) {
        // A null string skips its column and leaves the cell untouched. An empty but non-null
        // string would still be typed.
        for (int i = 0; i < valores.size(); ++i)
            if (!valores[i].isNull())
                celula(w, i, valores[i]);
    }
};
}  // namespace

TEST_F(ManutencaoBoletim, OpensOnTheCurrentBulletinWithTheStagedLines) {
    prepara(true, false);
    const double staged = linhasGravadas();
    // The checks on row 0 need lines to be there. The count is also what the grid must show when
    // the window opens.
    ASSERT_GE(staged, 2);
    abreLista();
    const bool aberta = janela([&](TF_RelBoletimAbate* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Manutenção Boletim Abate"));
        EXPECT_EQ(w->B_Inserir->hint(), QStringLiteral("Novo"));
        EXPECT_EQ(w->B_Deletar->hint(), QStringLiteral("Excluir"));
        const QStringList titulos{"Localidade", "Espécie Gado", "Quantidade", "Valor Unitário",
                                  "Valor Tributado", "Peso", "Valor Credito"};
        // Stops here if the number of columns differs, because the loop below asks for a header
        // per title. An ASSERT in a lambda leaves only the lambda, not the test.
        ASSERT_EQ(w->DBGrid1->columnCount(), titulos.size());
        for (int i = 0; i < titulos.size(); ++i)
            EXPECT_EQ(w->DBGrid1->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString(), titulos[i]);
        EXPECT_EQ(w->Q_RelBoletimAbate.recordCount(), staged);
        // The lookup columns show the texts the lines keep; values "##0.00".
        EXPECT_TRUE(mostrado(w, 0, Localidade) == "DE" || mostrado(w, 0, Localidade) == "FE");
        EXPECT_FALSE(mostrado(w, 0, Especie).isEmpty());
        // Head counts are whole numbers, so with two decimals and the decimal comma they end in
        // ",00": 3 is shown as 3,00.
        EXPECT_TRUE(mostrado(w, 0, Quantidade).endsWith(QStringLiteral(",00"))) << mostrado(w, 0, Quantidade).toStdString();
        // Every species is offered, not only those of the bulletin's group.
        EXPECT_EQ(w->Query2.recordCount(), numero(QStringLiteral("SELECT COUNT(*) FROM ZUVRA_PEC.ESPECIE_GADO")));
        // Guards the check above: with no species outside group 1, a lookup filtered by group
        // would give the same count and pass unnoticed.
        EXPECT_GT(numero(QStringLiteral("SELECT COUNT(*) FROM ZUVRA_PEC.ESPECIE_GADO WHERE ID_GRUPO_ESPECIE <> 1")), 0);
    });
    EXPECT_TRUE(aberta);
}

TEST_F(ManutencaoBoletim, ButtonsOfTheListDoNothingWithoutBulletins) {
    exec(QStringLiteral("DELETE FROM ZUVRA_PEC.BOLETIM_ABATE"));
    auto* t = abreLista();
    // Both buttons open windows derived from TCF_ManutencaoLinhas, so one handler type covers the
    // two. If a window does open, the handler records the failure and closes it, so the test can
    // go on.
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(t->SpeedButton1), static_cast<QAbstractButton*>(t->SpeedButton2)}) {
        auto espera = quandoAbrir<TCF_ManutencaoLinhas>([](TCF_ManutencaoLinhas* w) {
            ADD_FAILURE() << "maintenance window opened";
            w->closeWith(QDialog::Rejected);
        });
        b->click();
        desiste(espera);
    }
}

// With no lines staged, entering the grid is enough to start one. The line already has its key,
// its bulletin and its group text, but the user has typed nothing.
TEST_F(ManutencaoBoletim, EnteringAnEmptyGridStartsAKeyedLineThatClosingWithoutTypingDrops) {
    abreLista();
    const double antes = chaveRel();
    const bool aberta = janela([&](TF_RelBoletimAbate* w) {
        entra(w);
        db::Query& q = w->Q_RelBoletimAbate;
        ASSERT_EQ(q.state(), db::DataState::Insert);
        EXPECT_EQ(q.fieldByName("ID_REL_BOLETIM_ABATE").asFloat(), antes + 1);
        EXPECT_EQ(q.fieldByName("ID_BOLETIM_ABATE").asFloat(), kBoletim);
        EXPECT_EQ(q.fieldByName("DESCRICAO_ESPECIE_GRUPO").asString(), QStringLiteral("BOVINOS"));
        w->B_Sair->click();
        EXPECT_FALSE(w->isVisible());
    });
    EXPECT_TRUE(aberta);
    // A line nobody typed in is dropped without the null check and without a question, so no
    // dialog may have appeared.
    EXPECT_TRUE(dialogos.calls.empty());
    EXPECT_EQ(linhasGravadas(), 0);
    EXPECT_EQ(chaveRel(), antes + 1);  // the drawn key is a gap
}

TEST_F(ManutencaoBoletim, FirstMissingValueStopsThePostAndKeepsTheLine) {
    abreLista();
    // Zero stands in two of the columns, so the first pass also proves that the check looks for
    // absent values and not for zero.
    const QStringList completa{"FE", "BOI", "3", "0", "1500", "720", "0"};  // zero is a value
    // Each case leaves one column empty: that line is refused.
    for (int vazia = -1; vazia < completa.size(); ++vazia) {
        // Dialogs are counted per case, so those of the case before have to go. The row count is
        // read again as well, because the complete line of the first pass was written.
        dialogos.calls.clear();
        const double antes = linhasGravadas();
        janela([&](TF_RelBoletimAbate* w) {
            entra(w);
            // The first pass finds an empty grid, the later ones find the line it wrote. Clicking
            // the insert button puts both on a new line.
            w->B_Inserir->click();
            QStringList valores = completa;
            // The value -1 empties nothing and serves as the control case: the complete line must
            // be accepted before the refusals mean anything.
            if (vazia >= 0)
                valores[vazia] = QString();
            digitaLinha(w, valores);
            posta(w);
            if (vazia < 0)
                return;
            // The refused line stays in the grid as typed, to be completed.
            db::Query& q = w->Q_RelBoletimAbate;
            EXPECT_EQ(q.state(), db::DataState::Insert) << vazia;
            // recNo counts from 1 and grid rows from 0, hence the subtraction.
            const int linha = q.recNo() - 1;
            for (int coluna = 0; coluna < completa.size(); ++coluna)
                EXPECT_EQ(mostrado(w, linha, coluna).isEmpty(), coluna == vazia) << vazia << " " << coluna;
        });
        if (vazia < 0) {
            EXPECT_TRUE(dialogos.calls.empty());
            EXPECT_EQ(linhasGravadas(), antes + 1);
            continue;
        }
        // Exactly one message, even though a single column was empty each time and six were
        // filled: the refusal is reported once and nothing is written.
        ASSERT_EQ(dialogos.calls.size(), 1u) << vazia;
        EXPECT_EQ(dialogos.calls[0].text, QStringLiteral("Valor não pode ser nulo!"));
        EXPECT_EQ(dialogos.calls[0].icon, ui::DialogService::Icon::Error);
        EXPECT_EQ(linhasGravadas(), antes) << vazia;
    }
}

TEST_F(ManutencaoBoletim, LineLeftForAnotherIsWrittenAtOnceWithTheChosenTexts) {
    prepara(true, false);
    abreLista();
    janela([&](TF_RelBoletimAbate* w) {
        entra(w);
        w->B_Inserir->click();
        // Values are typed with the decimal comma: 1200,5 has to arrive in the table as 1200.5,
        // and 576,24 as 576.24.
        digitaLinha(w, {"FE", "VACA", "4", "1200,5", "4802", "1600", "576,24"});
        // Moving to another line is what posts this one; no button is pressed to save it.
        vaiParaLinha(w, 1);
        EXPECT_TRUE(dialogos.calls.empty());
        // Nothing may be waiting in the dataset: the line reached the database when it was left,
        // not when the window closes.
        EXPECT_FALSE(w->Q_RelBoletimAbate.updatesPending());
    });
    const QString onde = QStringLiteral("WHERE ID_BOLETIM_ABATE = %1 AND DESCRICAO_ESPECIE_GADO = 'VACA' AND "
                                        "LOCALIDADE_UF = 'FE'").arg(kBoletim);
    EXPECT_EQ(numero("SELECT VALOR_UNITARIO FROM ZUVRA_PEC.REL_BOLETIM_ABATE " + onde), 1200.5);
    EXPECT_EQ(numero("SELECT VALOR_CREDITO FROM ZUVRA_PEC.REL_BOLETIM_ABATE " + onde), 576.24);
    // The group text was not typed. The window supplies it, and it has to be stored with the line.
    EXPECT_EQ(texto("SELECT DESCRICAO_ESPECIE_GRUPO FROM ZUVRA_PEC.REL_BOLETIM_ABATE " + onde),
              QStringLiteral("BOVINOS"));
}

TEST_F(ManutencaoBoletim, ChangedLineIsWrittenWhenTheWindowCloses) {
    prepara(true, false);
    abreLista();
    // The lowest key picks one of the staged lines, so an existing row is changed here and not a
    // new one.
    const double id = numero("SELECT MIN(ID_REL_BOLETIM_ABATE) FROM ZUVRA_PEC.REL_BOLETIM_ABATE");
    janela([&](TF_RelBoletimAbate* w) {
        entra(w);
        ASSERT_TRUE(w->Q_RelBoletimAbate.locate("ID_REL_BOLETIM_ABATE", {id}));
        w->Q_RelBoletimAbate.edit();
        celula(w, Peso, "999");
        // The edited line has not been posted at this point, so closing has to post it. The query
        // after the window is gone shows that it did.
        QTest::keyClick(w->DBGrid1, Qt::Key_Escape);  // Esc closes, as "&Sair"
        EXPECT_FALSE(w->isVisible());
    });
    EXPECT_EQ(numero(QStringLiteral("SELECT PESO FROM ZUVRA_PEC.REL_BOLETIM_ABATE WHERE ID_REL_BOLETIM_ABATE = %1")
                         .arg(id)), 999);
}

TEST_F(ManutencaoBoletim, ClosingWithARefusedLineAsksBeforeDroppingIt) {
    abreLista();
    janela([&](TF_RelBoletimAbate* w) {
        entra(w);
        // Only the first column is filled, so the null check refuses the line as soon as closing
        // tries to post it.
        celula(w, Localidade, "DE");
        // "Não": the check's message, then the question; the window stays
        // with the line as typed.
        dialogos.answers = {QMessageBox::Ok, QMessageBox::No};
        // The answers are used up in order: Ok goes to the error message and No to the question
        // that follows it.
        w->B_Sair->click();
        EXPECT_TRUE(w->isVisible());
        ASSERT_EQ(dialogos.calls.size(), 2u);
        EXPECT_EQ(dialogos.calls[0].text, QStringLiteral("Valor não pode ser nulo!"));
        EXPECT_EQ(dialogos.calls[1].text, msg::text(msg::Id::DiscardUnwrittenQuestion));
        EXPECT_EQ(dialogos.calls[1].buttons, QMessageBox::Yes | QMessageBox::No);
        // The line is still being inserted and keeps its typed value, so the user can go on
        // filling it in.
        EXPECT_EQ(w->Q_RelBoletimAbate.state(), db::DataState::Insert);
        EXPECT_EQ(w->Q_RelBoletimAbate.fieldByName("LOCALIDADE_UF").asString(), QStringLiteral("DE"));
        // "Sim": the line is dropped and the window closes.
        dialogos.answers = {QMessageBox::Ok, QMessageBox::Yes};
        // The same line is refused again, so the message comes back first. Two new answers are
        // needed, and this time the second one lets the line go.
        w->B_Sair->click();
        EXPECT_FALSE(w->isVisible());
    });
    EXPECT_EQ(linhasGravadas(), 0);
}

// The delete fails each time it is sent, so without a way to discard it the window could not be
// closed. Each way of closing must therefore offer that way out.
TEST_F(ManutencaoBoletim, AWriteRefusedForGoodNeverTrapsTheUser) {
    // A line the database keeps refusing to delete (a child row refers to it).
    prepara(true, false);
    const double id = numero("SELECT MIN(ID_REL_BOLETIM_ABATE) FROM ZUVRA_PEC.REL_BOLETIM_ABATE");
    // The rule tests OLD because a deleted row has no new values, and it names one key, so the
    // other staged lines can still be deleted.
    banco.refuseRows(QStringLiteral("NAO_EXCLUI"), QStringLiteral("DELETE"), QStringLiteral("ZUVRA_PEC.REL_BOLETIM_ABATE"),
                     QStringLiteral("OLD.ID_REL_BOLETIM_ABATE = %1").arg(id),
                     QStringLiteral("ORA-02292: integrity constraint (ZUVRA_PEC.FK_FILHO) violated - child record found"));
    const double staged = linhasGravadas();
    abreLista();
    // The first round answers No to each question, the second Yes. The line can be located again
    // in the second round because the delete did not reach the database.
    for (const auto resposta : {QMessageBox::No, QMessageBox::Yes}) {
        janela([&](TF_RelBoletimAbate* w) {
            entra(w);
            ASSERT_TRUE(w->Q_RelBoletimAbate.locate("ID_REL_BOLETIM_ABATE", {id}));
            // Deleting is written at once, so the error comes from this click. The delete then
            // stays pending in the dataset, and that is what closing runs into.
            EXPECT_FALSE(erroDe([&] { w->B_Deletar->click(); }).isEmpty());
            ASSERT_TRUE(w->Q_RelBoletimAbate.updatesPending());
            // The exit button, Esc and the window's own close are tried in turn. With No the
            // window survives all three; with Yes the first one closes it and the loop ends.
            for (auto fecha : {std::function<void()>([&] { w->B_Sair->click(); }),
                               std::function<void()>([&] { QTest::keyClick(w->DBGrid1, Qt::Key_Escape); }),
                               std::function<void()>([&] { w->close(); })}) {
                if (!w->isVisible())
                    break;
                dialogos.calls.clear();
                dialogos.answers = {resposta};
                entra(w);  // the window is active again after the error dialog
                EXPECT_FALSE(erroDe(fecha).isEmpty());
                // Each attempt shows the database error and asks one question; the calls were
                // cleared just before, so earlier attempts do not count.
                ASSERT_EQ(dialogos.calls.size(), 1u);
                EXPECT_EQ(dialogos.calls[0].text, msg::text(msg::Id::DiscardUnwrittenQuestion));
                // No keeps the window open and Yes closes it, even though the write failed in both
                // cases.
                EXPECT_EQ(w->isVisible(), resposta == QMessageBox::No);
            }
        });
    }
    // Nothing was written: the refused line is still there.
    EXPECT_EQ(linhasGravadas(), staged);
}

TEST_F(ManutencaoBoletim, ARefusedTypedCellKeepsItsLine) {
    prepara(true, false);
    abreLista();
    janela([&](TF_RelBoletimAbate* w) {
        entra(w);
        vaiParaLinha(w, 1);
        // The text "9x" is no number, but it is not judged while being typed. The refusal comes
        // when the click below makes the grid hand it over.
        digita(w, 0, Quantidade, "9x");
        const QString erro = erroDe([&] { w->B_Inserir->click(); });
        EXPECT_TRUE(erro.contains(QStringLiteral("9x"))) << erro.toStdString();
        // Named as the user sees the column, not by the field.
        EXPECT_TRUE(erro.contains(QStringLiteral("'Quantidade'"))) << erro.toStdString();
        EXPECT_FALSE(erro.contains(QStringLiteral("QUANTIDADE"))) << erro.toStdString();
        // The refusal stopped "Novo": no new line, the typed line is current.
        EXPECT_NE(w->Q_RelBoletimAbate.state(), db::DataState::Insert);
        // Record 1 is the grid's row 0, where the text was typed, so the user is still on the cell
        // to be corrected.
        EXPECT_EQ(w->Q_RelBoletimAbate.recNo(), 1);
    });
}

TEST_F(ManutencaoBoletim, FailedWriteIsShownAndTheLineStaysToBeCorrected) {
    // A server check that refuses implausible head counts.
    banco.refuseRows(QStringLiteral("QUANTIDADE_MAXIMA"), QStringLiteral("INSERT"), QStringLiteral("ZUVRA_PEC.REL_BOLETIM_ABATE"),
                     QStringLiteral("NEW.QUANTIDADE > 10000"),
                     QStringLiteral("ORA-02290: check constraint (ZUVRA_PEC.QUANTIDADE_MAXIMA) violated"));
    abreLista();
    janela([&](TF_RelBoletimAbate* w) {
        entra(w);
        // Each column has a value, so the null check passes and the line reaches the database,
        // where 50000 exceeds the limit of 10000.
        digitaLinha(w, {"DE", "BOI", "50000", "10", "20", "30", "40"});
        const QString erro = erroDe([&] { w->B_Sair->click(); });
        // Either the error code or the name of the check is enough, as databases word the message
        // differently.
        EXPECT_TRUE(erro.contains(QStringLiteral("ORA-02290")) || erro.contains(QStringLiteral("QUANTIDADE_MAXIMA")))
            << erro.toStdString();
        EXPECT_TRUE(w->isVisible());
        db::Query& q = w->Q_RelBoletimAbate;
        ASSERT_EQ(q.recordCount(), 1);
        // The failed insert is kept as a pending change with its values, not thrown away, which is
        // what makes a correction possible.
        EXPECT_TRUE(q.updatesPending());
        EXPECT_EQ(q.fieldByName("QUANTIDADE").asFloat(), 50000);
        EXPECT_EQ(q.fieldByName("DESCRICAO_ESPECIE_GADO").asString(), QStringLiteral("BOI"));
        // Corrected, the line is written.
        entra(w);
        celula(w, Quantidade, "50");
        // Posting sends the corrected line, now with 50 head, and clears the pending change. The
        // single row afterwards shows that the failed attempt left none behind.
        posta(w);
        EXPECT_FALSE(q.updatesPending());
    });
    EXPECT_EQ(numero(QStringLiteral("SELECT QUANTIDADE FROM ZUVRA_PEC.REL_BOLETIM_ABATE")), 50);
    EXPECT_EQ(linhasGravadas(), 1);
}

TEST_F(ManutencaoBoletim, TypedCellsAndEnterMoveAlongTheLine) {
    abreLista();
    janela([&](TF_RelBoletimAbate* w) {
        entra(w);
        // Starts on the quantity, so the two values typed below land in neighbouring columns
        // through Enter alone.
        w->DBGrid1->setCurrentIndex(w->DBGrid1->model()->index(0, Quantidade));
        // Typing opens the cell editor; Enter hands the text over and selects the next column.
        for (const auto& [texto, coluna] : {std::pair{QStringLiteral("7"), Unitario}, {QStringLiteral("12,5"), Tributado}}) {
            // The first key goes to the grid and opens the editor, which then has the focus. The
            // remaining keys and Enter have to go to the focused widget: for "12,5" that is "1" to
            // the grid and "2,5" to the editor.
            QTest::keyClicks(w->DBGrid1, texto.left(1));
            QTest::keyClicks(QApplication::focusWidget(), texto.mid(1));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            // The move to the next column may be queued, so events run before the selected column
            // is read.
            QApplication::processEvents();
            EXPECT_EQ(w->DBGrid1->selectedIndex(), coluna);
        }
        EXPECT_EQ(w->Q_RelBoletimAbate.fieldByName("QUANTIDADE").asFloat(), 7);
        EXPECT_EQ(w->Q_RelBoletimAbate.fieldByName("VALOR_UNITARIO").asFloat(), 12.5);
        // From the last column Enter goes back to the first.
        w->DBGrid1->setSelectedIndex(Credito);
        QTest::keyClick(w->DBGrid1, Qt::Key_Return);
        EXPECT_EQ(w->DBGrid1->selectedIndex(), Localidade);
    });
    EXPECT_TRUE(dialogos.calls.empty());
}

// A refused cell typed and then left by a click on another line: one error
// dialog, however the focus moves meanwhile.
TEST_F(ManutencaoBoletim, ARefusedCellLeftByAClickShowsOneDialog) {
    prepara(true, false);
    // A Qt message handler is a plain function pointer, so the lambda can capture nothing and the
    // list has to be static. It is cleared in case the test runs more than once in a process.
    static QStringList avisos;
    avisos.clear();
    const QtMessageHandler anterior = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        avisos << m;
    });
    abreLista();
    QStringList erros;
    janela([&](TF_RelBoletimAbate* w) {
        entra(w);
        // The click below goes to the second line, so there must be one.
        ASSERT_GE(w->Q_RelBoletimAbate.recordCount(), 2);
        vaiParaLinha(w, 0);
        digita(w, 0, Quantidade, "abc");
        erros = errosDurante([&] {
            // Clicks the middle of a cell in row 1, a real mouse event on the viewport, so the
            // focus leaves the open editor as it would for a user. The refused text then holds up
            // the change of line.
            QTest::mouseClick(w->DBGrid1->viewport(), Qt::LeftButton, {},
                              w->DBGrid1->visualRect(w->DBGrid1->model()->index(1, Localidade)).center());
        });
    });
    // The former handler is put back before the first ASSERT, since a failed one returns from the
    // test and would leave this handler installed for the tests that follow.
    qInstallMessageHandler(anterior);
    ASSERT_EQ(erros.size(), 1) << erros.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(erros[0].contains(QStringLiteral("'abc'")) && erros[0].contains(QStringLiteral("'Quantidade'")))
        << erros[0].toStdString();
    // Qt's own warnings are checked too, because leaving a cell from inside the handling of its
    // error could re-enter the view without showing a second dialog.
    EXPECT_FALSE(avisos.join(QLatin1Char('\n')).contains(QStringLiteral("Recursive call")))
        << avisos.join(QLatin1Char('\n')).toStdString();
}

// "Novo" when the next key cannot be drawn (a busy database): the real error
// is shown, not a missing sequence, and no keyless line is left in the grid.
TEST_F(ManutencaoBoletim, NovoWithoutAKeyAddsNoLine) {
    // The fault points exist only in the embedded driver, so the test is limited to that database.
    TESTDB_FILE_ONLY("a busy database made by the embedded driver's fault points");
    prepara(true, false);
    const double staged = linhasGravadas();
    abreLista();
    janela([&](TF_RelBoletimAbate* w) {
        entra(w);
        const int antes = w->Q_RelBoletimAbate.recordCount();
        // Makes the next statement fail as a locked resource would. It is armed right before the
        // click, so that no earlier statement uses it up.
        db::fault::failAt(1, db::DbError(54, QStringLiteral("ORA-00054: resource busy and acquire with NOWAIT specified")),
                          db::fault::Point::Statement);
        const QStringList erros = errosDurante([&] { w->B_Inserir->click(); });
        // Proves that the click got as far as the database. Without this, an error from somewhere
        // else could pass for the planned one.
        EXPECT_TRUE(db::fault::fired());
        // Disarmed before any further statement, so the second attempt runs against a working
        // database.
        db::fault::disarm();
        ASSERT_EQ(erros.size(), 1) << erros.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(erros[0].contains(QStringLiteral("ORA-00054"))) << erros[0].toStdString();
        EXPECT_FALSE(erros[0].contains(QStringLiteral("não existe"))) << erros[0].toStdString();
        EXPECT_NE(w->Q_RelBoletimAbate.state(), db::DataState::Insert);
        EXPECT_EQ(w->Q_RelBoletimAbate.recordCount(), antes);
        // Asked again, "Novo" adds a keyed line.
        w->B_Inserir->click();
        EXPECT_EQ(w->Q_RelBoletimAbate.state(), db::DataState::Insert);
        EXPECT_FALSE(w->Q_RelBoletimAbate.fieldByName("ID_REL_BOLETIM_ABATE").isNull());
        // Drops the new line, so closing has nothing to post and the row count can be compared
        // with the one at the start.
        w->Q_RelBoletimAbate.cancel();
    });
    EXPECT_EQ(linhasGravadas(), staged);
}

// A line written after another user deleted the bulletin: the message says so.
TEST_F(ManutencaoBoletim, AWriteAfterTheBulletinWasDeletedSaysSo) {
    prepara(true, false);
    abreLista();
    janela([&](TF_RelBoletimAbate* w) {
        entra(w);
        // The deletes run while the window is open with its lines already loaded, as another
        // user's would. The lines go first and the bulletin after them, so none is left pointing
        // at a deleted bulletin.
        exec(QStringLiteral("DELETE FROM ZUVRA_PEC.REL_BOLETIM_ABATE WHERE ID_BOLETIM_ABATE = %1").arg(kBoletim));
        exec(QStringLiteral("DELETE FROM ZUVRA_PEC.BOLETIM_ABATE WHERE ID_BOLETIM_ABATE = %1").arg(kBoletim));
        vaiParaLinha(w, 0);
        // The grid still shows the line as it was loaded, so editing works as usual and the loss
        // is noticed only when the change is posted.
        w->Q_RelBoletimAbate.edit();
        celula(w, Peso, "999");
        const QStringList erros = errosDurante([&] { posta(w); });
        ASSERT_EQ(erros.size(), 1) << erros.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(erros[0], QStringLiteral("O boletim de abate foi excluído por outro usuário. Consulte novamente."));
        // The change can no longer be written, so closing asks whether to discard it. Yes lets the
        // window go; errors shown on the way are caught here but not checked.
        dialogos.answers = {QMessageBox::Yes};
        errosDurante([&] { w->B_Sair->click(); });
        EXPECT_FALSE(w->isVisible());
    });
    // The failed write must not bring the line back for a bulletin that is gone.
    EXPECT_EQ(linhasGravadas(), 0);
}
