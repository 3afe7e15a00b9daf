// What both line maintenance windows do alike, one table of cases over the
// two: a cell typed with its editor still open is written whichever way the
// user leaves it, and "Excluir" deletes the current line at once, without a
// question (on an empty grid it does nothing).

#include "ManutencaoFixture.h"

#include "bulletin/U_RelBoletimAbate.h"

using namespace bt;

namespace {

class ManutencaoJanelas : public ManutencaoTest {
protected:
    // A window of the table: its lines' table and key, the column typed
    // into and the field it fills, and the list button that opens it.
    struct Janela {
        const char* nome;
        bool icms;
        QString tabela, chave, campo;
        int coluna;
    };
    const Janela boletim{"bulletin lines", false, QStringLiteral("ZUVRA_PEC.REL_BOLETIM_ABATE"),
                         QStringLiteral("ID_REL_BOLETIM_ABATE"), QStringLiteral("QUANTIDADE"), 2};
    const Janela demonstrativo{"ICMS statement lines", true, QStringLiteral("ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS"),
                               QStringLiteral("ID_REL_DEMONSTRATIVO_ICMS"), QStringLiteral("CIDADE_ICMS"), 4};

    QAbstractButton* botao(const Janela& j) const {
        return j.icms ? static_cast<QAbstractButton*>(tela->SpeedButton2) : static_cast<QAbstractButton*>(tela->SpeedButton1);
    }
    bool janela(const Janela& j, const std::function<void(TCF_ManutencaoLinhas*)>& fn) {
        return naJanela<TCF_ManutencaoLinhas>(botao(j), fn);
    }
    double linhasGravadas(const Janela& j) { return conta(j.tabela); }
    QString gravado(const Janela& j, double id) {
        return texto(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4").arg(j.campo, j.tabela, j.chave).arg(id));
    }

    // At least two complete lines of the window; returns the key of one.
    double duasLinhas(const Janela& j) {
        if (!j.icms) {
            prepara(true, false);
            EXPECT_GE(linhasGravadas(j), 2);
            return numero(QStringLiteral("SELECT MIN(ID_REL_BOLETIM_ABATE) FROM ZUVRA_PEC.REL_BOLETIM_ABATE"));
        }
        const double id = linhaComDocumentoLongo();
        // A copy of the line under another key.
        const QString copia = QStringLiteral(
            "CREATE TEMP TABLE COPIA AS SELECT * FROM %1 WHERE %2 = %3; UPDATE COPIA SET %2 = %2 + 1000; "
            "INSERT INTO %1 SELECT * FROM COPIA; DROP TABLE COPIA");
        banco.native(copia.arg(QStringLiteral("\"ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS\""),
                               QStringLiteral("ID_REL_DEMONSTRATIVO_ICMS")).arg(id),
                     copia.arg(QStringLiteral("\"ZUVRA_PEC\".\"REL_DEMONSTRATIVO_ICMS\""),
                               QStringLiteral("\"ID_REL_DEMONSTRATIVO_ICMS\"")).arg(id));
        return id;
    }
};

}  // namespace

TEST_F(ManutencaoJanelas, ATypedCellIsWrittenOnEveryWayOut) {
    // A cell of a line that is not in edit, typed with its editor still open,
    // then left in each way a user leaves it.
    enum class Saida { OutraLinha, Novo, Sair, Esc, Moldura, Documento };
    const std::pair<Saida, const char*> saidas[] = {
        {Saida::OutraLinha, "other line"}, {Saida::Novo, "Novo"},          {Saida::Sair, "&Sair"},
        {Saida::Esc, "Esc"},               {Saida::Moldura, "frame close"}, {Saida::Documento, "document dialog"}};
    for (const Janela* j : {&boletim, &demonstrativo}) {
        SCOPED_TRACE(j->nome);
        const double id = duasLinhas(*j);
        abreLista();
        int n = 90;
        for (const auto& [saida, nome] : saidas) {
            if (saida == Saida::Documento && !j->icms)
                continue;  // the document dialog is the ICMS window's
            SCOPED_TRACE(nome);
            const QString valor = j->icms ? QStringLiteral("CIDADE %1").arg(++n) : QString::number(++n);
            dialogos.calls.clear();
            janela(*j, [&, saida = saida](TCF_ManutencaoLinhas* w) {
                const int linhas = w->linhas().recordCount();
                ASSERT_GE(linhas, 2);
                // The windows' queries name no order: a server may give a
                // saved line back after the others.
                int linha = 0;
                while (linha < linhas && chaveDaLinha(w, j->chave, linha) != id)
                    ++linha;
                ASSERT_LT(linha, linhas);
                const int outra = linha == 0 ? 1 : 0;
                entra(w);
                vaiParaLinha(w, outra);
                digita(w, linha, j->coluna, valor);
                EXPECT_EQ(w->linhas().state(), db::DataState::Edit);  // typing put the line into edit
                switch (saida) {
                case Saida::OutraLinha: vaiParaLinha(w, outra); break;
                case Saida::Novo: w->B_Inserir->click(); break;
                case Saida::Sair: w->B_Sair->click(); break;
                case Saida::Esc:
                    // Esc pressed in the open cell editor, then again if the
                    // first one only ended the cell's typing.
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                    QApplication::processEvents();
                    if (w->isVisible())
                        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                    break;
                case Saida::Moldura: w->close(); break;
                case Saida::Documento: {
                    auto* icms = qobject_cast<TF_RelDemonstICMS*>(w);
                    ASSERT_NE(icms, nullptr);
                    EXPECT_TRUE(duploClique(icms, 3, [](TF_DocumentoICMS* d) { d->SpeedButton2->click(); }));
                    w->B_Sair->click();
                    break;
                }
                }
                if (saida != Saida::OutraLinha && saida != Saida::Novo)
                    EXPECT_FALSE(w->isVisible());
                EXPECT_TRUE(dialogos.calls.empty());
            });
            if (j->icms) {
                EXPECT_EQ(gravado(*j, id), valor);
                EXPECT_EQ(documentoGravado(id), longo);
            } else {
                EXPECT_EQ(numero(QStringLiteral("SELECT QUANTIDADE FROM ZUVRA_PEC.REL_BOLETIM_ABATE "
                                                "WHERE ID_REL_BOLETIM_ABATE = %1").arg(id)), n);
            }
        }
        delete tela;
        tela = nullptr;
        QApplication::processEvents();
    }
}

TEST_F(ManutencaoJanelas, ExcluirDeletesWithoutAQuestion) {
    for (const Janela* j : {&boletim, &demonstrativo}) {
        SCOPED_TRACE(j->nome);
        duasLinhas(*j);
        const double antes = linhasGravadas(*j);
        abreLista();
        dialogos.calls.clear();
        janela(*j, [&](TCF_ManutencaoLinhas* w) {
            w->B_Deletar->click();
            EXPECT_EQ(w->linhas().recordCount(), antes - 1);
        });
        EXPECT_TRUE(dialogos.calls.empty());
        EXPECT_EQ(linhasGravadas(*j), antes - 1);

        // An empty grid: nothing happens.
        exec(QStringLiteral("DELETE FROM %1").arg(j->tabela));
        janela(*j, [&](TCF_ManutencaoLinhas* w) {
            w->B_Deletar->click();
            EXPECT_EQ(w->linhas().recordCount(), 0);
        });
        EXPECT_TRUE(dialogos.calls.empty());
        EXPECT_EQ(linhasGravadas(*j), 0);
        delete tela;
        tela = nullptr;
        QApplication::processEvents();
    }
}
