// The observation window: "&Gravar" and Esc write the observation at once;
// the frame's close button writes nothing.

#include "BulletinFixture.h"

#include "bulletin/U_ObservacaoBoletim.h"

using namespace bt;

class Observacao : public BulletinTest {
protected:
    QString observacaoGravada() {
        return texto(QStringLiteral("SELECT OBSERVACAO FROM ZUVRA_PEC.BOLETIM_ABATE WHERE ID_BOLETIM_ABATE = 1"));
    }
};

TEST_F(Observacao, GravarAndEscWriteTheFrameCloseButtonDoesNot) {
    boletim({.id = 1});
    auto* t = abreLista();

    enum class Fecho { Gravar, Esc, Moldura };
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
            EXPECT_EQ(t->MainTable.state(), db::DataState::Edit);
            QApplication::setActiveWindow(w);
            w->DBMemo1->setFocus();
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
    desiste(espera);
    EXPECT_EQ(t->MainTable.state(), db::DataState::Browse);
}
