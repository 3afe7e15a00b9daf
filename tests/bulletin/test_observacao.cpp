// The observation window: "&Gravar" and Esc write the observation at once;
// the frame's close button writes nothing; a failed write keeps the window
// and its text.

#include "BulletinFixture.h"

#include "bulletin/U_ObservacaoBoletim.h"

using namespace bt;

// Drives the observation window opened by the list's SpeedButton3, with real clicks and
// keystrokes, then compares the row in the database with MainTable's state, pending updates and
// field. quandoAbrir is given its handler before the click, and the handler has to run and close
// the window before the click returns, since the checks come right after it. The tests work on
// bulletin 1. The busy-database test also uses the parameter row of company 1 as a switch that
// makes writes to the bulletin fail and succeed again.
class Observacao : public BulletinTest {
protected:
    QString observacaoGravada() {
        return texto(QStringLiteral("SELECT OBSERVACAO FROM ZUVRA_PEC.BOLETIM_ABATE WHERE ID_BOLETIM_ABATE = 1"));
    }
    // The bulletin's row refuses updates while the parameter row of company 1
    // says so (a database that cannot take the write now).
    void recusaGravacao() {
        // The condition looks at PARAMETROS, not at the bulletin itself, so a plain UPDATE turns
        // the refusal on and off while the window is open. It has no company filter: a 9 in
        // CTB_ONLINE on whichever parameter row refuses the write.
        banco.refuseRows(QStringLiteral("OCUPADO"), QStringLiteral("UPDATE"), QStringLiteral("ZUVRA_PEC.BOLETIM_ABATE"),
                         QStringLiteral("EXISTS (SELECT 1 FROM ZUVRA_PEC.PARAMETROS P WHERE P.CTB_ONLINE = 9)"),
                         QStringLiteral("ORA-00054: resource busy and acquire with NOWAIT specified"));
    }
    // Has an effect on the bulletin only once recusaGravacao() has set up the rule: 9 matches its
    // condition, 0 does not.
    void ocupado(bool sim) {
        exec(QStringLiteral("UPDATE ZUVRA_PEC.PARAMETROS SET CTB_ONLINE = %1 WHERE CODIGO_EMPRESA = 1").arg(sim ? 9 : 0));
    }
};

TEST_F(Observacao, GravarAndEscWriteTheFrameCloseButtonDoesNot) {
    boletim({.id = 1});
    auto* t = abreLista();

    enum class Fecho { Gravar, Esc, Moldura };
    // The order matters, because each case starts from the text the one before left in the same
    // row. " e mais" is appended to "primeira linha", and " perdido" must vanish, so the third
    // case expects the second one's text again.
    const std::tuple<Fecho, QString, QString> casos[] = {
        {Fecho::Gravar, QStringLiteral("primeira linha"), QStringLiteral("primeira linha")},
        {Fecho::Esc, QStringLiteral(" e mais"), QStringLiteral("primeira linha e mais")},
        {Fecho::Moldura, QStringLiteral(" perdido"), QStringLiteral("primeira linha e mais")},
    };
    for (const auto& [fecho, digitado, esperado] : casos) {
        bool aberta = false;
        quandoAbrir<TF_ObservacaoBoletim>([&, fecho = fecho, digitado = digitado](TF_ObservacaoBoletim* w) {
            aberta = true;
            EXPECT_EQ(w->windowTitle(), QStringLiteral("Observação Boletim"));
            EXPECT_EQ(w->B_Sair->text(), QStringLiteral("&Gravar"));
            // The window puts the dataset in edit as it opens, before a key is typed.
            EXPECT_EQ(t->MainTable.state(), db::DataState::Edit);
            QApplication::setActiveWindow(w);
            w->DBMemo1->setFocus();
            // The expected texts assume typing at the end of what is already there.
            w->DBMemo1->moveCursor(QTextCursor::End);
            QTest::keyClicks(w->DBMemo1, digitado);
            switch (fecho) {
            case Fecho::Gravar: w->B_Sair->click(); break;
            case Fecho::Esc: QTest::keyClick(w->DBMemo1, Qt::Key_Escape); break;
            case Fecho::Moldura: w->close(); break;
            }
        });
        t->SpeedButton3->click();
        EXPECT_TRUE(aberta);
        EXPECT_EQ(observacaoGravada(), esperado);
        // Closing by the frame must also cancel the edit, so that the list shows what the database
        // holds.
        EXPECT_EQ(t->MainTable.state(), db::DataState::Browse);
        EXPECT_FALSE(t->MainTable.updatesPending());
        EXPECT_EQ(t->MainTable.fieldByName(QStringLiteral("OBSERVACAO")).asString(), esperado);
    }
}

TEST_F(Observacao, EmptyListOpensNothing) {
    auto* t = abreLista();
    auto espera = quandoAbrir<TF_ObservacaoBoletim>([](TF_ObservacaoBoletim* w) {
        ADD_FAILURE() << "observation window opened";
        w->close();
    });
    t->SpeedButton3->click();
    // The handler should not have run, so its wait is ended here and cannot catch a window opened
    // later.
    desiste(espera);
    EXPECT_EQ(t->MainTable.state(), db::DataState::Browse);
}

// "&Gravar" on a busy database: one message, the window stays open with the
// text, and "&Gravar" again writes it once. Closing by the frame after a
// failure asks before the text is dropped ("No" keeps the window).
TEST_F(Observacao, AFailedWriteKeepsTheWindowAndItsText) {
    boletim({.id = 1});
    recusaGravacao();
    auto* t = abreLista();
    // The retry round comes first and clears the observation at its end, so the second round also
    // starts without text.
    for (const bool retenta : {true, false}) {
        SCOPED_TRACE(retenta ? "gravar de novo" : "fechar pela moldura");
        ocupado(true);
        bool aberta = false;
        quandoAbrir<TF_ObservacaoBoletim>([&](TF_ObservacaoBoletim* w) {
            aberta = true;
            QApplication::setActiveWindow(w);
            w->DBMemo1->setFocus();
            w->DBMemo1->selectAll();
            QTest::keyClicks(w->DBMemo1, QStringLiteral("nota"));
            const QStringList erros = errosDurante([&] { w->B_Sair->click(); });
            EXPECT_EQ(erros.size(), 1) << erros.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(w->DBMemo1->toPlainText(), QStringLiteral("nota"));
            EXPECT_NE(observacaoGravada(), QStringLiteral("nota"));
            // The database accepts writes again before either branch, so in the frame round the
            // text is lost through the answer "Yes" and not through another refusal.
            ocupado(false);
            if (retenta) {
                EXPECT_EQ(errosDurante([&] { w->B_Sair->click(); }), QStringList());
                EXPECT_FALSE(w->isVisible());
                return;
            }
            dialogos.answers = {QMessageBox::No};
            w->close();
            EXPECT_TRUE(w->isVisible()) << "dropped without asking";
            ASSERT_EQ(dialogos.calls.size(), 1u);
            EXPECT_EQ(dialogos.calls.back().text,
                      QStringLiteral("As alterações que não puderam ser gravadas serão descartadas. Deseja fechar assim mesmo?"));
            dialogos.answers = {QMessageBox::Yes};
            w->close();
            EXPECT_FALSE(w->isVisible());
        });
        t->SpeedButton3->click();
        EXPECT_TRUE(aberta);
        // QString() compares equal to an empty string, so a cleared or null observation passes.
        EXPECT_EQ(observacaoGravada(), retenta ? QStringLiteral("nota") : QString());
        EXPECT_FALSE(t->MainTable.updatesPending());
        EXPECT_EQ(t->MainTable.state(), db::DataState::Browse);
        if (retenta) {
            // Written once: the next "&Localiza" finds it, nothing is pending.
            t->B_Localiza->click();
            EXPECT_EQ(t->MainTable.fieldByName(QStringLiteral("OBSERVACAO")).asString(), QStringLiteral("nota"));
            exec(QStringLiteral("UPDATE ZUVRA_PEC.BOLETIM_ABATE SET OBSERVACAO = NULL WHERE ID_BOLETIM_ABATE = 1"));
            t->B_Localiza->click();
        }
        // The next round expects exactly one dialog, so those of this round must not be counted
        // with it.
        dialogos.calls.clear();
    }
}
