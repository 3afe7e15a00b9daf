// The ICMS statement maintenance window and its document dialog: the long
// document text, the double-click on the first "Número" column only,
// "&Cancela", the fourteen checks and writing at once.

#include "ManutencaoFixture.h"

#include "bulletin/U_DocumentoICMS.h"
#include "bulletin/U_RelDemonstICMS.h"

using namespace bt;

namespace {
// Drives the ICMS line window and its document dialog with clicks and key events, then compares
// the grid text, the recorded dialog calls and the stored row. The enumerators are grid column
// positions and also index `completa`, so a column moved in the grid must move in both. A test
// opens the list with `abreLista`, works on the window inside the `janela` callback and, except
// for the column test, reads the table once the callback has ended. Stored lines must be prepared
// before the list is opened. An ASSERT inside a callback leaves only that callback, and the test
// body goes on.
enum { DiaMes, Especie, SerieIcms, Numero, Municipio, Uf, Base, Aliquota, IcmsPago, NumeroNfe, Serie, ValorOperacao,
       IcmsIncidente, ContaGrafica };

class ManutencaoDemonstrativo : public ManutencaoTest {
protected:
    double linhasGravadas() { return conta(QStringLiteral("ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS")); }
    // The result tells whether the window opened. Without checking it, a callback that never ran
    // would pass unnoticed.
    bool janela(const std::function<void(TF_RelDemonstICMS*)>& fn) {
        return naJanela<TF_RelDemonstICMS>(tela->SpeedButton2, fn);
    }
    // One acceptable value for each column, in enum order. The amounts agree with each other: a
    // base of 1000 at 12 percent gives the 120 of `IcmsIncidente`. The "0" entries count as filled
    // in.
    const QStringList completa{"14/12/2026", "GNRE", "1", "DOC-7", "CAMPO GRANDE", "MS", "1000", "12", "0",
                               "4711", "1", "1000", "120", "0"};
};
}  // namespace

TEST_F(ManutencaoDemonstrativo, LongDocumentIsCutInTheGridWholeInTheDialogAndStaysWhole) {
    const double id = linhaComDocumentoLongo();
    abreLista();
    const bool aberta = janela([&](TF_RelDemonstICMS* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Manutenção Demonstrativo de Crédito do ICMS"));
        EXPECT_EQ(w->DBGrid1->columnCount(), 14);
        ASSERT_TRUE(w->Q_RelDemonstICMS.locate("ID_REL_DEMONSTRATIVO_ICMS", {id}));
        // `recNo()` counts from 1 and model rows from 0, so record 1 is row 0.
        const int linha = w->Q_RelDemonstICMS.recNo() - 1;
        EXPECT_EQ(mostrado(w, linha, Numero), longo.left(255));
        entra(w);
        const bool aberto = duploClique(w, Numero, [&](TF_DocumentoICMS* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Número"));
            EXPECT_EQ(d->DBMemo1->toPlainText(), longo);
            d->SpeedButton2->click();
        });
        EXPECT_TRUE(aberto);
        // Another field changed; the document stays whole.
        celula(w, Municipio, "DOURADOS");
        // Posting after a change to the city alone is the risky case: the grid holds just 255
        // characters of the document, and writing those back would lose the rest.
        posta(w);
        EXPECT_TRUE(dialogos.calls.empty()) << (dialogos.calls.empty() ? "" : dialogos.calls[0].text.toStdString());
    });
    EXPECT_TRUE(aberta);
    EXPECT_EQ(documentoGravado(id), longo);
    EXPECT_EQ(texto(QStringLiteral("SELECT CIDADE_ICMS FROM ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS WHERE "
                                   "ID_REL_DEMONSTRATIVO_ICMS = %1").arg(id)), QStringLiteral("DOURADOS"));
}

TEST_F(ManutencaoDemonstrativo, OnlyTheFirstNumeroColumnOpensTheDialog) {
    linhaComDocumentoLongo();
    abreLista();
    janela([&](TF_RelDemonstICMS* w) {
        entra(w);
        // `SerieIcms` is the direct neighbour of `Numero`, and `NumeroNfe` is the other number
        // column, so an off-by-one or a match on the wrong number column would show here.
        const std::pair<int, bool> casos[] = {{Numero, true}, {NumeroNfe, false}, {SerieIcms, false}, {Serie, false}};
        for (auto [coluna, abre] : casos) {
            const bool aberto = duploClique(w, coluna, [](TF_DocumentoICMS* d) { d->SpeedButton2->click(); });
            EXPECT_EQ(aberto, abre) << coluna;
        }
    });
}

TEST_F(ManutencaoDemonstrativo, DialogTextReplacesTheDocumentAndTheGridShowsItsStart) {
    const double id = linhaComDocumentoLongo();
    // 300 characters with the change of letter before the cut: the grid must show 200 A and 55 B,
    // while the table must keep all 100 B.
    const QString novo = QString(200, QLatin1Char('A')) + QString(100, QLatin1Char('B'));
    abreLista();
    janela([&](TF_RelDemonstICMS* w) {
        ASSERT_TRUE(w->Q_RelDemonstICMS.locate("ID_REL_DEMONSTRATIVO_ICMS", {id}));
        entra(w);
        duploClique(w, Numero, [&](TF_DocumentoICMS* d) {
            d->DBMemo1->setFocus();
            // Typing replaces the selection; without it the new text would be mixed into the old
            // document and the comparison would fail.
            d->DBMemo1->selectAll();
            QTest::keyClicks(d->DBMemo1, novo);
            d->SpeedButton2->click();
        });
        EXPECT_EQ(mostrado(w, w->Q_RelDemonstICMS.recNo() - 1, Numero), novo.left(255));
        w->B_Sair->click();
        EXPECT_FALSE(w->isVisible());
    });
    EXPECT_EQ(documentoGravado(id), novo);
}

TEST_F(ManutencaoDemonstrativo, CancelaDropsEveryUnwrittenChangeOfTheLine) {
    const double id = linhaComDocumentoLongo();
    // Read before the window opens, as the value both rounds must come back to.
    const QString cidade = texto(QStringLiteral("SELECT CIDADE_ICMS FROM ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS WHERE "
                                                "ID_REL_DEMONSTRATIVO_ICMS = %1").arg(id));
    abreLista();
    // "&Cancela", and Esc as it.
    for (const bool esc : {false, true}) {
        SCOPED_TRACE(esc ? "Esc" : "&Cancela");
        janela([&](TF_RelDemonstICMS* w) {
            ASSERT_TRUE(w->Q_RelDemonstICMS.locate("ID_REL_DEMONSTRATIVO_ICMS", {id}));
            entra(w);
            // The first of two unwritten changes. The city is typed in the grid and the text in
            // the dialog, and cancelling the dialog must drop both.
            celula(w, Municipio, "OUTRA CIDADE");
            bool fechado = false;
            duploClique(w, Numero, [&](TF_DocumentoICMS* d) {
                d->DBMemo1->setFocus();
                QTest::keyClicks(d->DBMemo1, "XYZ");
                if (esc)
                    QTest::keyClick(d->DBMemo1, Qt::Key_Escape);
                else
                    d->SpeedButton1->click();
                // Recorded before the fallback click below, so a key that fails to close the
                // dialog is reported as a failure and the dialog still gets closed.
                fechado = !d->isVisible();
                if (!fechado)
                    d->SpeedButton1->click();
            });
            EXPECT_TRUE(fechado);
            db::Query& q = w->Q_RelDemonstICMS;
            // State, pending flag and field values are checked before `B_Sair`, because leaving
            // the window writes a line that is still in edit.
            EXPECT_EQ(q.state(), db::DataState::Browse);
            EXPECT_FALSE(q.updatesPending());
            EXPECT_EQ(q.fieldByName("CIDADE_ICMS").asString(), cidade);
            EXPECT_EQ(q.fieldByName("DOCUMENTO_ICMS").asString(), longo);
            w->B_Sair->click();
        });
    }
    // Read after both rounds, so it also shows that leaving the window wrote nothing of the
    // cancelled text.
    EXPECT_EQ(documentoGravado(id), longo);
    EXPECT_EQ(texto(QStringLiteral("SELECT CIDADE_ICMS FROM ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS WHERE "
                                   "ID_REL_DEMONSTRATIVO_ICMS = %1").arg(id)), cidade);
}

TEST_F(ManutencaoDemonstrativo, ChecksInOrderWithTheirMessages) {
    // Indexed by check number, in step with `campoDaVerificacao`; a new check needs an entry at
    // the same position in both arrays and a higher loop bound.
    const char* mensagens[] = {
        "Preencha a data !", "Preencha a espÉcie do icms !", "Preencha a série icms !",
        "Preencha o documento icms !", "Preencha a cidade !", "Preencha a UF da cidade !",
        "Preencha a base de cálculo da nota !", "Preencha o icms pago !", "Preencha a alíquota de icms !",
        "Preencha o número da nfe!", "Preencha a série da nfe !", "Preencha o valor da operação !",
        "Preencha o icms incidente !", "Preencha a conta gráfica !",
    };
    // The grid's column order differs from the check order (rate before tax paid).
    const int campoDaVerificacao[] = {DiaMes, Especie, SerieIcms, Numero, Municipio, Uf, Base,
                                      IcmsPago, Aliquota, NumeroNfe, Serie, ValorOperacao, IcmsIncidente, ContaGrafica};
    abreLista();
    // Round k fills the fields of checks 0 to k-1. At k = 7 the fields up to the base are filled,
    // and the message must be the one for tax paid, although the rate, also empty, stands before
    // it in the grid.
    for (int k = 0; k < 14; ++k) {
        dialogos.calls.clear();
        janela([&](TF_RelDemonstICMS* w) {
            entra(w);
            // Every field from check k on is left empty: check k speaks.
            for (int j = 0; j < k; ++j)
                celula(w, campoDaVerificacao[j], completa[campoDaVerificacao[j]]);
            posta(w);
            // A refused post leaves the new line open for correction instead of dropping it.
            EXPECT_EQ(w->Q_RelDemonstICMS.state(), db::DataState::Insert);
        });
        // Counted after `janela` returns, so closing the window on the refused line must not add a
        // second message. It also guards the access to `calls[0]` below.
        ASSERT_EQ(dialogos.calls.size(), 1u) << k;
        EXPECT_EQ(dialogos.calls[0].text, QString::fromUtf8(mensagens[k]));
        EXPECT_EQ(dialogos.calls[0].icon, ui::DialogService::Icon::Error);
    }
    EXPECT_EQ(linhasGravadas(), 0);
}

TEST_F(ManutencaoDemonstrativo, NewLineWithTheDocumentOnlyFromTheDialogIsWritten) {
    abreLista();
    // The new line is expected to take the key one above the value read here, so nothing else may
    // draw from this sequence before `entra` starts the line.
    const double chave = proximaChave(QStringLiteral("ZUVRA_PEC.SQ_REL_DEMONSTRATIVO_ICMS")) + 1;
    janela([&](TF_RelDemonstICMS* w) {
        entra(w);  // an empty grid starts a keyed line
        ASSERT_EQ(w->Q_RelDemonstICMS.state(), db::DataState::Insert);
        EXPECT_EQ(w->Q_RelDemonstICMS.fieldByName("ID_REL_DEMONSTRATIVO_ICMS").asFloat(), chave);
        // `Numero` is left out, so only the text from the dialog can satisfy the document check.
        for (int c = 0; c < completa.size(); ++c)
            if (c != Numero)
                celula(w, c, completa[c]);
        duploClique(w, Numero, [&](TF_DocumentoICMS* d) {
            d->DBMemo1->setFocus();
            QTest::keyClicks(d->DBMemo1, "GNRE 1/2026");
            d->SpeedButton2->click();
        });
        // The grid was empty, so the new line is row 0.
        EXPECT_EQ(mostrado(w, 0, Numero), QStringLiteral("GNRE 1/2026"));
        w->B_Sair->click();
        EXPECT_FALSE(w->isVisible());
    });
    EXPECT_TRUE(dialogos.calls.empty());
    EXPECT_EQ(documentoGravado(chave), QStringLiteral("GNRE 1/2026"));
    // A typed "0" is a value, not an empty field: it passes the check and is stored as zero.
    EXPECT_EQ(numero(QStringLiteral("SELECT ICMS_PAGO FROM ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS WHERE "
                                    "ID_REL_DEMONSTRATIVO_ICMS = %1").arg(chave)), 0);
}

TEST_F(ManutencaoDemonstrativo, NumeroTakes255CharactersAndDiaMesADayOfTheBulletinsYear) {
    abreLista();
    const double chave = proximaChave(QStringLiteral("ZUVRA_PEC.SQ_REL_DEMONSTRATIVO_ICMS")) + 1;
    int ano = 0, mes = 0, dia = 0;
    // Only the year is used; month and day are there because `decodeDate` fills all three.
    fmt::decodeDate(hoje(), ano, mes, dia);
    janela([&](TF_RelDemonstICMS* w) {
        entra(w);
        QStringList valores = completa;
        // Typed without a year, unlike the date in `completa`. The stored value must be 13
        // December of the year of `hoje()`.
        valores[DiaMes] = QStringLiteral("13/12");
        valores[Numero] = longo;  // 300 characters
        for (int c = 0; c < valores.size(); ++c)
            celula(w, c, valores[c]);
        // The cell editor takes no more either.
        w->DBGrid1->setCurrentIndex(w->DBGrid1->model()->index(0, Numero));
        // F2 opens the cell editor here because the document was already cut to 255 characters and
        // fits the cell; a longer one would open the dialog.
        QTest::keyClick(w->DBGrid1, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(w->DBGrid1->openEditor());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->maxLength(), 255);
        w->B_Sair->click();
        EXPECT_FALSE(w->isVisible());
    });
    EXPECT_TRUE(dialogos.calls.empty());
    EXPECT_EQ(documentoGravado(chave), longo.left(255));
    EXPECT_EQ(numero(QStringLiteral("SELECT DATA_ICMS FROM ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS WHERE "
                                    "ID_REL_DEMONSTRATIVO_ICMS = %1").arg(chave)), fmt::encodeDate(ano, 12, 13));
}

// A document longer than the cell is never cut by an edit of the cell:
// typing into the cell, or F2, opens the document dialog instead, and the
// whole text stays.
TEST_F(ManutencaoDemonstrativo, ALongDocumentIsEditedInItsDialogNeverInTheCell) {
    const double id = linhaComDocumentoLongo();
    abreLista();
    janela([&](TF_RelDemonstICMS* w) {
        ASSERT_TRUE(w->Q_RelDemonstICMS.locate("ID_REL_DEMONSTRATIVO_ICMS", {id}));
        entra(w);
        const int linha = w->Q_RelDemonstICMS.recNo() - 1;
        const QModelIndex celulaNumero = w->DBGrid1->model()->index(linha, Numero);
        // The two keys that would normally start editing a cell: F2, and a letter typed straight
        // into it.
        for (const auto tecla : {Qt::Key_F2, Qt::Key_X}) {
            SCOPED_TRACE(tecla == Qt::Key_F2 ? "F2" : "a letter");
            w->DBGrid1->setCurrentIndex(celulaNumero);
            bool aberto = false;
            // Set up before the key is sent, since the key is what opens the dialog.
            auto espera = quandoAbrir<TF_DocumentoICMS>([&](TF_DocumentoICMS* d) {
                aberto = true;
                EXPECT_EQ(d->DBMemo1->toPlainText(), longo);
                d->SpeedButton2->click();
            }, w);
            QTest::keyClick(w->DBGrid1, tecla);
            // Gives the dialog up to 50 times 10 ms, about half a second, to appear from the event
            // loop.
            for (int i = 0; i < 50 && !aberto; ++i)
                QTest::qWait(10);
            // The callback holds references to locals of this round, so the wait must not outlive
            // it.
            desiste(espera);
            EXPECT_TRUE(aberto);
            EXPECT_EQ(w->DBGrid1->openEditor(), nullptr) << "the cell opened for a text it cannot hold";
        }
        // Even a text put into the cell keeps the rest of the document.
        w->Q_RelDemonstICMS.edit();
        // Exactly 255 characters: Z and characters 2 to 255 of the document. Characters 256 to 300
        // are not in the cell and must come from the stored text.
        celula(w, Numero, QStringLiteral("Z") + longo.mid(1, 254));
        posta(w);
        w->B_Sair->click();
    });
    // The edited start joined to the untouched tail, 300 characters in all.
    EXPECT_EQ(documentoGravado(id), QStringLiteral("Z") + longo.mid(1));
}
