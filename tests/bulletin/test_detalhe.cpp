// The detail screen: the movement figures on a hand-made day, recomputation
// of the exits while typing, saving and the closing question.

#include "BulletinFixture.h"

#include <QGroupBox>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionGroupBox>

using namespace bt;

namespace {

struct Figuras {
    QString saldoAnterior, a, dentro, fora, b, c, abates, d;
    double saldo;  // stored into the row, unrounded
};

}  // namespace

// Day of the fixture (today), company 1 in SP, own slaughter:
//   entries (producer invoices of received orders slaughtered today)
//     cattle from SP 10, buffalo from SP 4, cattle from MG 6;
//     not counted: an order without reception (100), a third-party order
//     (50), an order slaughtered yesterday (30), another company (70);
//   slaughters (entry invoices issued today)
//     cattle from SP 9, buffalo from SP 3, cattle from MG 5;
//     not counted: a complement invoice (50), a cancelled settlement (40),
//     an invoice of yesterday (60), a third-party order (25).
//   predecessor: number 4 of the current year, balance 7.25.
// By hand, grouping 1 (cattle only): B = 10 + 6 = 16, abates = 9 + 5 = 14;
// grouping 0: B = 14 + 6 = 20, abates = 12 + 5 = 17.
class Detalhe : public BulletinTest {
protected:
    void SetUp() override {
        BulletinTest::SetUp();
        const double d = hoje();
        const int sp = propriedade(true), mg = propriedade(false);
        ordem(100, d);
        notaProdutor(100, 100, sp, d, 1, 10);
        notaProdutor(101, 100, sp, d, 5, 4);
        notaProdutor(102, 100, mg, d, 3, 6);
        ordem(101, d, QStringLiteral("P"), false);
        notaProdutor(103, 101, sp, d, 1, 100);
        ordem(102, d, QStringLiteral("T"));
        notaProdutor(104, 102, sp, d, 1, 50);
        ordem(103, d - 1);
        notaProdutor(105, 103, sp, d - 1, 1, 30);
        ordem(104, d, QStringLiteral("P"), true, 2);
        notaProdutor(106, 104, sp, d, 1, 70);

        acerto(100, 100);
        notaEntrada(1000, 100, sp, d, 1, 9);
        notaEntrada(1001, 100, sp, d, 5, 3);
        notaEntrada(1002, 100, mg, d, 3, 5);
        notaEntrada(1003, 100, sp, d, 2, 50, 1);
        notaEntrada(1005, 100, sp, d - 1, 4, 60);
        acerto(101, 100, 1);
        notaEntrada(1004, 101, sp, d, 4, 40);
        acerto(102, 102);
        notaEntrada(1006, 102, sp, d, 1, 25);
    }

    void anterior() {
        boletim({.id = 9, .data = hoje() - 1, .numero = 4, .ano = fmt::yearOf(fmt::today()), .saldo = "7.25"});
    }

    static Figuras figuras(TF_BoletimAbateDetalhe* w) {
        return {w->lblSaldoAnterior->text(), w->lblQuantidadeAnterior->text(), w->lblEntradaMesmaUF->text(),
                w->lblEntradaOutrasUF->text(), w->lblEntradaSoma->text(),      w->lblEntradaSubtotal->text(),
                w->lblSaidaAbates->text(),     w->lblSaidasSoma->text(),
                F_BoletimAbate->MainTable.fieldByName(QStringLiteral("SALDO_PROXIMO_BOLETIM")).asFloat()};
    }
};

TEST_F(Detalhe, FiguresComputedByHand) {
    struct Caso {
        const char* nome;
        Boletim boletim;
        bool comAnterior;
        Figuras esperado;
    };
    const Caso casos[] = {
        {"predecessor present, grouping 1",
         {.id = 10, .numero = 5, .agrupado = "1", .saidaEmPe = "2", .saida1 = "1"}, true,
         {"4", "7", "10", "6", "16", "23", "14", "17", 23.25 - 17}},
        {"predecessor present, grouping 0",
         {.id = 10, .numero = 5, .agrupado = "0", .saidaEmPe = "2", .saida1 = "1"}, true,
         {"4", "7", "14", "6", "20", "27", "17", "20", 27.25 - 20}},
        {"predecessor absent",
         {.id = 10, .numero = 9, .agrupado = "1", .saidaEmPe = "2", .saida1 = "1"}, true,
         {"0", "0", "10", "6", "16", "16", "14", "17", 16.0 - 17}},
        {"number 1",
         {.id = 10, .numero = 1, .agrupado = "1", .saidaEmPe = "2", .saida1 = "1"}, true,
         {"-", "0", "10", "6", "16", "16", "14", "17", 16.0 - 17}},
        {"null exits",
         {.id = 10, .numero = 5, .agrupado = "1"}, true,
         {"4", "7", "10", "6", "16", "23", "14", "14", 23.25 - 14}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        exec(QStringLiteral("DELETE FROM ZUVRA_PEC.BOLETIM_ABATE"));
        if (c.comAnterior)
            anterior();
        boletim(c.boletim);
        delete tela;
        tela = nullptr;
        naTelaDetalhe(10, [&](TF_BoletimAbateDetalhe* w) {
            const Figuras f = figuras(w);
            EXPECT_EQ(f.saldoAnterior, c.esperado.saldoAnterior);
            EXPECT_EQ(f.a, c.esperado.a);
            EXPECT_EQ(f.dentro, c.esperado.dentro);
            EXPECT_EQ(f.fora, c.esperado.fora);
            EXPECT_EQ(f.b, c.esperado.b);
            EXPECT_EQ(f.c, c.esperado.c);
            EXPECT_EQ(f.abates, c.esperado.abates);
            EXPECT_EQ(f.d, c.esperado.d);
            EXPECT_DOUBLE_EQ(f.saldo, c.esperado.saldo);
        });
    }
}

// The figures are the bulletin's own: neither "Todos" in the list (whose
// code for everything else is third parties) nor another company chosen in
// the list since the last query changes them or the balance carried on.
TEST_F(Detalhe, FiguresFollowTheBulletinsOwnCompanyAndKind) {
    anterior();
    boletim({.id = 10, .numero = 5, .agrupado = "1", .saidaEmPe = "2", .saida1 = "1", .saldo = "6.25"});
    struct Caso {
        const char* nome;
        int abate;
        double outraEmpresa;  // 0: none chosen after the query
    } const casos[] = {{"Todos", 2, 0}, {"another company chosen", 0, 2}, {"Todos and another company", 2, 3}};
    abreLista();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(tela->Q_Empresa.locate(QStringLiteral("CODIGO_EMPRESA"), {1.0}));
        tela->RadioGroup1->setItemIndex(c.abate);
        tela->B_Localiza->click();
        if (c.outraEmpresa)
            ASSERT_TRUE(tela->Q_Empresa.locate(QStringLiteral("CODIGO_EMPRESA"), {c.outraEmpresa}));
        dialogos.calls.clear();
        naTelaDetalhe(10, [&](TF_BoletimAbateDetalhe* w) {
            const Figuras f = figuras(w);
            EXPECT_EQ(f.dentro, QStringLiteral("10"));
            EXPECT_EQ(f.fora, QStringLiteral("6"));
            EXPECT_EQ(f.abates, QStringLiteral("14"));
            EXPECT_EQ(f.d, QStringLiteral("17"));
            EXPECT_DOUBLE_EQ(f.saldo, 6.25);
            w->B_Sair->click();  // nothing changed: nothing to ask
        });
        EXPECT_TRUE(dialogos.calls.empty());
        EXPECT_EQ(numero(QStringLiteral("SELECT SALDO_PROXIMO_BOLETIM FROM ZUVRA_PEC.BOLETIM_ABATE WHERE "
                                        "ID_BOLETIM_ABATE = 10")),
                  6.25);
    }
}

TEST_F(Detalhe, LayoutAndFocus) {
    anterior();
    boletim({.id = 10});
    naTelaDetalhe(10, [&](TF_BoletimAbateDetalhe* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Detalhes Boletim Abate"));
        EXPECT_EQ(w->size(), QSize(712, 481));
        EXPECT_TRUE(w->B_Novo->isHidden());
        EXPECT_FALSE(w->Novo1->isVisible());
        EXPECT_FALSE(w->Grava1->isVisible());
        EXPECT_FALSE(w->B_Grava->isHidden());
        EXPECT_EQ(w->focusWidget(), w->DBGrid1);
        EXPECT_EQ(w->DBGrid2->width(), 320);
    });
}

// Every row of the figure boxes lies inside its box, clear of the border and
// of the box's title, as the style draws them.
TEST_F(Detalhe, EveryRowLiesInsideItsBoxWithAMargin) {
    boletim({.id = 10});
    naTelaDetalhe(10, [&](TF_BoletimAbateDetalhe* w) {
        constexpr int margem = 2;
        for (QGroupBox* caixa : {w->GroupBox1, w->GroupBox2, w->GroupBox3, w->GroupBox4}) {
            SCOPED_TRACE(caixa->objectName().toStdString());
            QStyleOptionGroupBox opt;
            opt.initFrom(caixa);
            opt.text = caixa->title();
            opt.lineWidth = 1;
            opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            const QRect dentro =
                caixa->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxContents, caixa);
            const QRect livre = dentro.adjusted(margem, margem, -margem, -margem);
            const auto filhos = caixa->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
            ASSERT_FALSE(filhos.isEmpty());
            for (QWidget* filho : filhos)
                EXPECT_TRUE(livre.contains(filho->geometry()))
                    << filho->objectName().toStdString() << " at y " << filho->y() << ", free area from y "
                    << livre.top() << " to " << livre.bottom();
        }
        // The slaughter row and the standing exits below it do not meet.
        for (QWidget* abaixo : w->GroupBox2->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (abaixo != w->lblSaidaAbates && abaixo->objectName() != QLatin1String("Label10"))
                EXPECT_GE(abaixo->y(), w->lblSaidaAbates->geometry().bottom() + margem)
                    << abaixo->objectName().toStdString();
    });
}

TEST_F(Detalhe, ExitsRecomputeWhileTypingAndGravaSaves) {
    anterior();
    boletim({.id = 10, .numero = 5, .agrupado = "1", .saidaEmPe = "2", .saida1 = "1"});
    naTelaDetalhe(10, [&](TF_BoletimAbateDetalhe* w) {
        auto digita = [&](ui::DBEdit* e, const QString& texto) {
            e->setFocus();
            e->selectAll();
            QTest::keyClicks(e, texto);
        };
        digita(w->DBEdit1, QStringLiteral("5"));
        EXPECT_EQ(w->lblSaidasSoma->text(), QStringLiteral("17"));  // not yet: the edit still has the focus
        digita(w->DBEdit2, QStringLiteral("morte"));                 // leaving DBEdit1 recomputes
        EXPECT_EQ(w->lblSaidasSoma->text(), QStringLiteral("20"));
        EXPECT_EQ(w->DBText1->text(), QStringLiteral("3"));
        EXPECT_EQ(w->lblEntradaSubtotal->text(), QStringLiteral("23"));
        digita(w->DBEdit5, QStringLiteral("3"));
        // "&Grava" counts the quantity just typed before saving.
        w->B_Grava->click();
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(w->lblSaidasSoma->text(), QStringLiteral("23"));
    });
    EXPECT_DOUBLE_EQ(numero(QStringLiteral("SELECT SALDO_PROXIMO_BOLETIM FROM ZUVRA_PEC.BOLETIM_ABATE WHERE ID_BOLETIM_ABATE = 10")),
                     23.25 - 23);
    EXPECT_EQ(numero(QStringLiteral("SELECT QTDE_SAIDA_EMPE FROM ZUVRA_PEC.BOLETIM_ABATE WHERE ID_BOLETIM_ABATE = 10")), 5);
    EXPECT_EQ(numero(QStringLiteral("SELECT QUANTIDADE_SAIDA2 FROM ZUVRA_PEC.BOLETIM_ABATE WHERE ID_BOLETIM_ABATE = 10")), 3);
    EXPECT_EQ(texto(QStringLiteral("SELECT DESCRICAO_SAIDA1 FROM ZUVRA_PEC.BOLETIM_ABATE WHERE ID_BOLETIM_ABATE = 10")),
              QStringLiteral("MORTE"));
    EXPECT_EQ(tela->MainTable.state(), db::DataState::Browse);
    EXPECT_FALSE(tela->MainTable.updatesPending());
}

// Letters typed into a quantity, then "&Grava": one message, in the user's
// language; the screen stays open on the edit and nothing is saved.
TEST_F(Detalhe, LettersInAQuantityShowOneMessageOnGrava) {
    boletim({.id = 10, .numero = 1, .agrupado = "1", .saidaEmPe = "2"});
    naTelaDetalhe(10, [&](TF_BoletimAbateDetalhe* w) {
        w->DBEdit1->setFocus();
        w->DBEdit1->selectAll();
        QTest::keyClicks(w->DBEdit1, QStringLiteral("abc"));
        const QStringList erros = errosDurante([&] { w->B_Grava->click(); });
        EXPECT_EQ(erros, QStringList{QStringLiteral("'abc' não é um valor numérico válido para o campo 'QTDE_SAIDA_EMPE'")});
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->focusWidget(), w->DBEdit1);
        EXPECT_EQ(w->DBEdit1->text(), QStringLiteral("abc"));
        // Corrected, the screen can be left.
        w->DBEdit1->selectAll();
        QTest::keyClicks(w->DBEdit1, QStringLiteral("2"));
    });
    EXPECT_EQ(numero(QStringLiteral("SELECT QTDE_SAIDA_EMPE FROM ZUVRA_PEC.BOLETIM_ABATE WHERE ID_BOLETIM_ABATE = 10")), 2);
}

// Saving a balance that goes negative asks first, default "Não". No bulletin
// before number 5 here: C = B = 16, D = typed + 14 slaughtered + 1.
TEST_F(Detalhe, GravaAsksBeforeANegativeBalance) {
    boletim({.id = 10, .numero = 5, .agrupado = "1", .saida1 = "1"});
    auto gravado = [&](const char* coluna) {
        return texto(QStringLiteral("SELECT %1 FROM ZUVRA_PEC.BOLETIM_ABATE WHERE ID_BOLETIM_ABATE = 10").arg(
            QString::fromLatin1(coluna)));
    };
    auto digita = [&](TF_BoletimAbateDetalhe* w, const QString& texto) {
        w->DBEdit1->setFocus();
        w->DBEdit1->selectAll();
        QTest::keyClicks(w->DBEdit1, texto);
    };
    const QString pergunta = QStringLiteral("O saldo do boletim ficará negativo (-12). Gravar assim?");

    naTelaDetalhe(10, [&](TF_BoletimAbateDetalhe* w) {
        digita(w, QStringLiteral("13"));
        // "Não": the screen stays in edit and nothing is written.
        dialogos.answers = {QMessageBox::No};
        w->B_Grava->click();
        ASSERT_EQ(dialogos.calls.size(), 1u);
        EXPECT_EQ(dialogos.calls[0].text, pergunta);
        EXPECT_EQ(dialogos.calls[0].buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(dialogos.calls[0].defaultButton, QMessageBox::No);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(tela->MainTable.state(), db::DataState::Edit);
        EXPECT_FALSE(tela->MainTable.updatesPending());
        EXPECT_EQ(w->DBText1->text(), QStringLiteral("-12"));
        EXPECT_EQ(gravado("QTDE_SAIDA_EMPE"), QString());
        EXPECT_EQ(gravado("SALDO_PROXIMO_BOLETIM"), QString());

        // Leaving through "&Sair" and saving there asks the same; "Não" keeps
        // the window open, still in edit.
        dialogos.calls.clear();
        dialogos.answers = {QMessageBox::Yes, QMessageBox::No};
        w->B_Sair->click();
        ASSERT_EQ(dialogos.calls.size(), 2u);
        EXPECT_EQ(dialogos.calls[1].text, pergunta);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(tela->MainTable.state(), db::DataState::Edit);
        EXPECT_EQ(gravado("SALDO_PROXIMO_BOLETIM"), QString());

        // "Sim" saves as always and closes.
        dialogos.calls.clear();
        dialogos.answers = {QMessageBox::Yes};
        w->B_Grava->click();
        EXPECT_EQ(dialogos.calls.size(), 1u);
        EXPECT_FALSE(w->isVisible());
    });
    EXPECT_EQ(numero(QStringLiteral("SELECT SALDO_PROXIMO_BOLETIM FROM ZUVRA_PEC.BOLETIM_ABATE WHERE ID_BOLETIM_ABATE = 10")),
              -12);
    EXPECT_EQ(numero(QStringLiteral("SELECT QTDE_SAIDA_EMPE FROM ZUVRA_PEC.BOLETIM_ABATE WHERE ID_BOLETIM_ABATE = 10")), 13);

    // A balance of 0 or more, or a fraction of a head that shows as 0, saves
    // without a word.
    for (const char* saida : {"1", "0", "1.4"}) {
        dialogos.calls.clear();
        naTelaDetalhe(10, [&](TF_BoletimAbateDetalhe* w) {
            digita(w, fmt::formatFloat(QStringLiteral("0.0"), QString::fromLatin1(saida).toDouble()));
            w->B_Grava->click();
            EXPECT_FALSE(w->isVisible()) << saida;
        });
        EXPECT_TRUE(dialogos.calls.empty()) << saida;
        EXPECT_NEAR(numero(QStringLiteral("SELECT SALDO_PROXIMO_BOLETIM FROM ZUVRA_PEC.BOLETIM_ABATE "
                                          "WHERE ID_BOLETIM_ABATE = 10")),
                    1 - QString::fromLatin1(saida).toDouble(), 1e-9)
            << saida;
    }
}

TEST_F(Detalhe, ClosingAsksOnlyWhenTheStoredBalanceDiffers) {
    anterior();
    // Stored balance already C - D: nothing changed, nothing asked.
    boletim({.id = 10, .numero = 5, .agrupado = "1", .saidaEmPe = "2", .saida1 = "1", .saldo = "6.25"});
    // Stored balance outdated: the row is changed at once.
    boletim({.id = 11, .numero = 6, .agrupado = "1", .saidaEmPe = "2", .saida1 = "1", .saldo = "100"});
    const QString pergunta = QStringLiteral("Dados alterados. Deseja gravar o registro?");
    auto saldo = [&](int id) {
        return numero(QStringLiteral("SELECT SALDO_PROXIMO_BOLETIM FROM ZUVRA_PEC.BOLETIM_ABATE WHERE "
                                     "ID_BOLETIM_ABATE = %1").arg(id));
    };

    naTelaDetalhe(10, [&](TF_BoletimAbateDetalhe* w) {
        w->B_Sair->click();
        EXPECT_FALSE(w->isVisible());
    });
    EXPECT_TRUE(dialogos.calls.empty());

    // No: the window closes, nothing written, the row back to what was stored.
    naTelaDetalhe(11, [&](TF_BoletimAbateDetalhe* w) {
        dialogos.answers = {QMessageBox::No};
        w->B_Sair->click();
        EXPECT_FALSE(w->isVisible());
    });
    ASSERT_EQ(dialogos.calls.size(), 1u);
    EXPECT_EQ(dialogos.calls[0].text, pergunta);
    EXPECT_EQ(saldo(11), 100);
    EXPECT_EQ(tela->MainTable.fieldByName(QStringLiteral("SALDO_PROXIMO_BOLETIM")).asFloat(), 100);

    // Cancel keeps the window open; Yes then saves and closes.
    naTelaDetalhe(11, [&](TF_BoletimAbateDetalhe* w) {
        dialogos.answers = {QMessageBox::Cancel};
        w->B_Sair->click();
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(tela->MainTable.state(), db::DataState::Edit);
        dialogos.answers = {QMessageBox::Yes};
        w->B_Sair->click();
        EXPECT_FALSE(w->isVisible());
    });
    // Number 6 looks for number 5 of the year: bulletin 10, balance 6.25.
    EXPECT_DOUBLE_EQ(saldo(11), 6.25 + 16 - 17);
}
