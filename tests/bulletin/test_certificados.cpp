// Credit certificates of the detail screen: added, changed, abandoned and
// deleted in both sections, each written at once in its own transaction and
// kept when the detail screen is left without saving.

#include "BulletinFixture.h"

#include "bulletin/U_BoletimAbateCertificadoII.h"
#include "bulletin/U_BoletimAbateCertificadoIV.h"
#include "platform/format/Messages.h"

using namespace bt;

class Certificados : public BulletinTest {
protected:
    void SetUp() override {
        BulletinTest::SetUp();
        boletim({.id = 10, .numero = 1, .saldo = "0"});
    }

    struct Linha {
        double id;
        int tipo;
        QString numero, uf;
        double valor;
    };
    std::vector<Linha> gravados() {
        std::vector<Linha> out;
        for (const auto& r : banco.rows(QStringLiteral(
                 "SELECT ID_BOLETIM_ABATE_CERTIFICADO, TIPO, NUMERO_CERTIFICADO, UF, VALOR_CREDITO FROM "
                 "ZUVRA_PEC.BOLETIM_ABATE_CERTIFICADO WHERE ID_BOLETIM_ABATE = 10 ORDER BY 1")))
            out.push_back({r[0].toDouble(), r[1].toInt(), r[2].toString(), r[3].toString(), r[4].toDouble()});
        return out;
    }

    // Opens the detail screen on the bulletin, runs fn, then leaves it with
    // "&Sair" answering No: nothing of the bulletin row is saved.
    void naTelaDetalhe(const std::function<void(TF_BoletimAbateDetalhe*)>& fn) {
        if (!tela)
            abreLista();
        bool aberta = false;
        quandoAbrir<TF_BoletimAbateDetalhe>([&](TF_BoletimAbateDetalhe* w) {
            aberta = true;
            fn(w);
            dialogos.answers = {QMessageBox::No};
            w->B_Sair->click();
        });
        tela->B_Altera->click();
        EXPECT_TRUE(aberta);
    }

    // Runs fn in the certificate dialog that the action opens.
    template <typename T>
    void noDialogo(const std::function<void()>& acao, const std::function<void(T*)>& fn) {
        bool aberto = false;
        quandoAbrir<T>([&](T* d) {
            aberto = true;
            fn(d);
        });
        acao();
        EXPECT_TRUE(aberto);
    }

    static void digita(QLineEdit* e, const QString& texto) {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, texto);
    }

    double ultimaChave() {
        return banco.lastValue(QStringLiteral("ZUVRA_PEC.SQ_BOLETIM_ABATE_CERTIFICADO"));
    }
};

TEST_F(Certificados, AddedInBothSectionsAreSavedAtOnceAndSurviveLeavingWithoutSaving) {
    const double chave = ultimaChave();
    naTelaDetalhe([&](TF_BoletimAbateDetalhe* w) {
        noDialogo<TF_BoletimAbateCertificadoII>([&] { w->SpeedButton4->click(); }, [&](TF_BoletimAbateCertificadoII* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Crédito a Utilizar (II)"));
            EXPECT_EQ(d->size(), QSize(345, 170));
            db::Query& q = w->Q_CertificadoII;
            // Keys are there before the user types anything; "SP" is proposed.
            EXPECT_EQ(q.state(), db::DataState::Insert);
            EXPECT_EQ(q.fieldByName(QStringLiteral("ID_BOLETIM_ABATE_CERTIFICADO")).asFloat(), chave + 1);
            EXPECT_EQ(q.fieldByName(QStringLiteral("ID_BOLETIM_ABATE")).asFloat(), 10);
            EXPECT_EQ(q.fieldByName(QStringLiteral("TIPO")).asFloat(), 1);
            EXPECT_EQ(q.fieldByName(QStringLiteral("UF")).asString(), QStringLiteral("SP"));
            EXPECT_EQ(d->DBComboBox1->currentText(), QStringLiteral("SP"));
            EXPECT_EQ(d->DBComboBox1->count(), 1);
            digita(d->DBEdit1, QStringLiteral("ab-123"));
            digita(d->DBEdit2, QStringLiteral("1234,5"));
            d->B_Grava->click();
        });
        // Written already, while the detail screen is still open.
        ASSERT_EQ(gravados().size(), 1u);
        EXPECT_EQ(w->Q_CertificadoII.recordCount(), 1);
        EXPECT_EQ(w->Q_CertificadoII.fieldByName(QStringLiteral("VALOR_CREDITO")).displayText(), QStringLiteral("1.234,50"));

        noDialogo<TF_BoletimAbateCertificadoIV>([&] { w->MenuItem1->trigger(); }, [&](TF_BoletimAbateCertificadoIV* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Crédito a Utilizar na Conta Gráfica (IV)"));
            db::Query& q = w->Q_CertificadoIV;
            EXPECT_EQ(q.fieldByName(QStringLiteral("TIPO")).asFloat(), 0);
            EXPECT_TRUE(q.fieldByName(QStringLiteral("UF")).isNull());  // no proposal
            EXPECT_EQ(d->DBComboBox1->count(), 26);
            EXPECT_EQ(d->DBComboBox1->findText(QStringLiteral("SP")), -1);
            digita(d->DBEdit1, QStringLiteral("x9"));
            digita(d->DBComboBox1->lineEdit(), QStringLiteral("mg"));
            digita(d->DBEdit2, QStringLiteral("10"));
            d->B_Grava->click();
        });
    });
    const auto linhas = gravados();
    ASSERT_EQ(linhas.size(), 2u);
    EXPECT_EQ(linhas[0].tipo, 1);
    EXPECT_EQ(linhas[0].numero, QStringLiteral("AB-123"));
    EXPECT_EQ(linhas[0].uf, QStringLiteral("SP"));
    EXPECT_DOUBLE_EQ(linhas[0].valor, 1234.5);
    EXPECT_EQ(linhas[1].tipo, 0);
    EXPECT_EQ(linhas[1].numero, QStringLiteral("X9"));
    EXPECT_EQ(linhas[1].uf, QStringLiteral("MG"));
    EXPECT_DOUBLE_EQ(linhas[1].valor, 10);
    EXPECT_FALSE(database.inTransaction());
}

TEST_F(Certificados, ChangedAbandonedAndDeleted) {
    exec(QStringLiteral("INSERT INTO ZUVRA_PEC.BOLETIM_ABATE_CERTIFICADO VALUES (501, 10, 1, 'A1', 'SP', 5)"));
    exec(QStringLiteral("INSERT INTO ZUVRA_PEC.BOLETIM_ABATE_CERTIFICADO VALUES (502, 10, 0, 'B1', 'GO', 7)"));
    const double chave = ultimaChave();
    naTelaDetalhe([&](TF_BoletimAbateDetalhe* w) {
        // Changed: section II by its button, section IV by a double-click on its grid.
        noDialogo<TF_BoletimAbateCertificadoII>([&] { w->SpeedButton5->click(); }, [&](TF_BoletimAbateCertificadoII* d) {
            EXPECT_EQ(w->Q_CertificadoII.state(), db::DataState::Edit);
            digita(d->DBEdit1, QStringLiteral("a2"));
            d->B_Grava->click();
        });
        EXPECT_EQ(gravados().at(0).numero, QStringLiteral("A2"));
        noDialogo<TF_BoletimAbateCertificadoIV>([&] { w->DBGrid2->onDblClick(w->DBGrid2); },
                                                 [&](TF_BoletimAbateCertificadoIV* d) {
                                                     digita(d->DBEdit2, QStringLiteral("8"));
                                                     d->B_Grava->click();
                                                 });

        // Abandoned: a new certificate left with "&Sair", answering No.
        noDialogo<TF_BoletimAbateCertificadoIV>([&] { w->SpeedButton2->click(); }, [&](TF_BoletimAbateCertificadoIV* d) {
            digita(d->DBEdit1, QStringLiteral("nunca"));
            dialogos.answers = {QMessageBox::No};
            d->B_Sair->click();
        });
        EXPECT_EQ(w->Q_CertificadoIV.recordCount(), 1);

        // Deleted: section II by its button, section IV by its grid menu.
        dialogos.calls.clear();
        dialogos.answers = {QMessageBox::Yes};
        w->SpeedButton6->click();
        ASSERT_EQ(dialogos.calls.size(), 1u);
        EXPECT_EQ(dialogos.calls[0].text, QStringLiteral("Deseja excluir registro?"));
        EXPECT_EQ(gravados().size(), 1u);  // at once
        dialogos.answers = {QMessageBox::No};
        w->MenuItem3->trigger();
        EXPECT_EQ(gravados().size(), 1u);  // refused
        EXPECT_EQ(w->Q_CertificadoII.recordCount(), 0);
        EXPECT_EQ(w->Q_CertificadoIV.recordCount(), 1);
    });
    const auto linhas = gravados();
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_EQ(linhas[0].id, 502);
    EXPECT_EQ(linhas[0].numero, QStringLiteral("B1"));
    EXPECT_DOUBLE_EQ(linhas[0].valor, 8);
    // The abandoned certificate consumed a key.
    EXPECT_EQ(ultimaChave(), chave + 1);
    EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM ZUVRA_PEC.BOLETIM_ABATE_CERTIFICADO WHERE "
                                    "NUMERO_CERTIFICADO = 'A2'")), 0);
}

// Letters typed into the credit value, then "&Grava": one message in the
// user's language, the dialog stays open and nothing is written.
TEST_F(Certificados, LettersInTheValueShowOneMessageOnGrava) {
    naTelaDetalhe([&](TF_BoletimAbateDetalhe* w) {
        noDialogo<TF_BoletimAbateCertificadoII>([&] { w->SpeedButton4->click(); }, [&](TF_BoletimAbateCertificadoII* d) {
            digita(d->DBEdit1, QStringLiteral("c1"));
            digita(d->DBEdit2, QStringLiteral("abc"));
            const QStringList erros = errosDurante([&] { d->B_Grava->click(); });
            // The message names the field as the screen labels it.
            EXPECT_EQ(erros,
                      QStringList{QStringLiteral("'abc' não é um valor numérico válido para o campo 'Valor do Crédito'")});
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(d->focusWidget(), d->DBEdit2);
            // An amount as the field shows it, thousands separators included.
            digita(d->DBEdit2, QStringLiteral("1.234,50"));
            d->B_Grava->click();
        });
    });
    const auto linhas = gravados();
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_DOUBLE_EQ(linhas[0].valor, 1234.5);
}

// A value that is not a number never keeps the clerk in the dialog: each way
// out shows the refusal once, then asks before dropping what was typed.
// "Não" stays with the text as typed; "Sim" leaves without writing anything.
TEST_F(Certificados, AValueThatIsNotANumberNeverTrapsTheUser) {
    using Saida = std::function<void(TF_BoletimAbateCertificadoII*)>;
    const std::pair<const char*, Saida> saidas[] = {
        {"&Sair", [](TF_BoletimAbateCertificadoII* d) { d->B_Sair->click(); }},
        {"Esc", [](TF_BoletimAbateCertificadoII* d) { QTest::keyClick(d->DBEdit2, Qt::Key_Escape); }},
        {"frame close", [](TF_BoletimAbateCertificadoII* d) { d->close(); }},
    };
    const QString recusa = QStringLiteral("'abc' não é um valor numérico válido para o campo 'Valor do Crédito'");
    naTelaDetalhe([&](TF_BoletimAbateDetalhe* w) {
        for (const auto& [nome, sai] : saidas) {
            SCOPED_TRACE(nome);
            noDialogo<TF_BoletimAbateCertificadoII>([&] { w->SpeedButton4->click(); }, [&, &sai = sai](TF_BoletimAbateCertificadoII* d) {
                QApplication::setActiveWindow(d);
                digita(d->DBEdit1, QStringLiteral("c1"));
                digita(d->DBEdit2, QStringLiteral("abc"));
                for (const auto resposta : {QMessageBox::No, QMessageBox::Yes}) {
                    dialogos.calls.clear();
                    dialogos.answers = {resposta};
                    // The error box took the keyboard; when it closes the
                    // window manager gives it back to the dialog.
                    QApplication::setActiveWindow(d);
                    EXPECT_EQ(QApplication::focusWidget(), d->DBEdit2);
                    EXPECT_EQ(errosDurante([&] { sai(d); }), QStringList{recusa});
                    EXPECT_EQ(dialogos.calls.size(), 1u);
                    if (!dialogos.calls.empty())
                        EXPECT_EQ(dialogos.calls[0].text, msg::text(msg::Id::DiscardUnwrittenQuestion));
                    EXPECT_EQ(d->isVisible(), resposta == QMessageBox::No);
                    if (resposta == QMessageBox::No)
                        EXPECT_EQ(d->DBEdit2->text(), QStringLiteral("abc"));
                }
                if (d->isVisible())
                    d->QDialog::done(0);  // a failed case must not leave the modal loop running
            });
            EXPECT_NE(w->Q_CertificadoII.state(), db::DataState::Insert);
        }
    });
    EXPECT_TRUE(gravados().empty());
    EXPECT_FALSE(database.inTransaction());
}

// A saved amount of 1.000 or more, shown with its thousands dot, changed in
// one digit: every way out stores it (the closing ones after "Sim" to the
// save question), without any error.
TEST_F(Certificados, AChangedThousandsAmountIsStoredOnEveryWayOut) {
    using Saida = std::function<void(TF_BoletimAbateCertificadoII*)>;
    const std::pair<const char*, Saida> saidas[] = {
        {"&Grava", [](TF_BoletimAbateCertificadoII* d) { d->B_Grava->click(); }},
        {"&Sair", [](TF_BoletimAbateCertificadoII* d) { d->B_Sair->click(); }},
        {"Esc", [](TF_BoletimAbateCertificadoII* d) { QTest::keyClick(d->DBEdit2, Qt::Key_Escape); }},
        {"frame close", [](TF_BoletimAbateCertificadoII* d) { d->close(); }},
    };
    for (const auto& [nome, sai] : saidas) {
        SCOPED_TRACE(nome);
        exec(QStringLiteral("DELETE FROM ZUVRA_PEC.BOLETIM_ABATE_CERTIFICADO"));
        exec(QStringLiteral("INSERT INTO ZUVRA_PEC.BOLETIM_ABATE_CERTIFICADO VALUES (501, 10, 1, 'A1', 'SP', 1234.5)"));
        naTelaDetalhe([&, &nome = nome, &sai = sai](TF_BoletimAbateDetalhe* w) {
            noDialogo<TF_BoletimAbateCertificadoII>([&] { w->SpeedButton5->click(); }, [&](TF_BoletimAbateCertificadoII* d) {
                QApplication::setActiveWindow(d);
                ASSERT_EQ(d->DBEdit2->text(), QStringLiteral("1.234,50"));
                d->DBEdit2->setFocus();
                d->DBEdit2->setCursorPosition(7);  // after the "5"
                QTest::keyClick(d->DBEdit2, Qt::Key_Backspace);
                QTest::keyClicks(d->DBEdit2, QStringLiteral("6"));
                ASSERT_EQ(d->DBEdit2->text(), QStringLiteral("1.234,60"));
                dialogos.calls.clear();
                dialogos.answers = {QMessageBox::Yes};
                EXPECT_EQ(errosDurante([&] { sai(d); }), QStringList{});
                EXPECT_EQ(dialogos.calls.size(), std::string_view(nome) == "&Grava" ? 0u : 1u);
                EXPECT_FALSE(d->isVisible());
                if (d->isVisible())
                    d->QDialog::done(0);  // a failed case must not leave the modal loop running
            });
        });
        const auto linhas = gravados();
        ASSERT_EQ(linhas.size(), 1u);
        EXPECT_DOUBLE_EQ(linhas[0].valor, 1234.6);
    }
    EXPECT_FALSE(database.inTransaction());
}

TEST_F(Certificados, ChangeInAnEmptyPaneStartsANewCertificate) {
    const double chave = ultimaChave();
    naTelaDetalhe([&](TF_BoletimAbateDetalhe* w) {
        noDialogo<TF_BoletimAbateCertificadoII>([&] { w->Modifica1->trigger(); }, [&](TF_BoletimAbateCertificadoII* d) {
            EXPECT_EQ(w->Q_CertificadoII.state(), db::DataState::Insert);
            EXPECT_EQ(w->Q_CertificadoII.fieldByName(QStringLiteral("ID_BOLETIM_ABATE_CERTIFICADO")).asFloat(), chave + 1);
            digita(d->DBEdit1, QStringLiteral("c1"));
            d->B_Grava->click();
        });
    });
    ASSERT_EQ(gravados().size(), 1u);
    EXPECT_EQ(gravados()[0].uf, QStringLiteral("SP"));
}
