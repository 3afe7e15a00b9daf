#pragma once
// Fixture of the line maintenance windows: one bulletin of company 1 with a
// same-state and an other-state purchase slaughtered today, its lines staged
// by the host package, the list screen open on it, and helpers that drive a
// window's grid as a user does.

#include "BulletinFixture.h"

#include "bulletin/C_ManutencaoLinhas.h"
#include "bulletin/U_DocumentoICMS.h"
#include "bulletin/U_RelDemonstICMS.h"

#include <QAbstractItemModel>

namespace bt {

class ManutencaoTest : public BulletinTest {
protected:
    static constexpr int kBoletim = 1;

    void SetUp() override {
        BulletinTest::SetUp();
        if (HasFatalFailure())
            return;
        const double d = hoje();
        boletim({.id = kBoletim, .data = d, .grupo = 1});
        const int sp = propriedade(true), mg = propriedade(false);
        ordem(100, d);
        notaProdutor(100, 100, sp, d, 1, 10);
        notaProdutor(101, 100, mg, d, 1, 6);
        acerto(100, 100);
        notaEntrada(1000, 100, sp, d, 1, 10);
        notaEntrada(1001, 100, mg, d, 1, 6);
    }

    // Stages the bulletin's lines through the host package's report routines.
    void prepara(bool linhasBoletim, bool linhasDemonstrativo) {
        const double d = hoje();
        auto bloco = [&](const QString& chamada, bool comUf) {
            db::Query q;
            q.setSql({QStringLiteral("BEGIN"), chamada, QStringLiteral("  COMMIT;"), QStringLiteral("END;")});
            q.paramByName(QStringLiteral("P_BOLETIM_ABATE")).setAsFloat(kBoletim);
            q.paramByName(QStringLiteral("P_DATA")).setAsDate(d);
            q.paramByName(QStringLiteral("P_CODIGO_EMPRESA")).setAsFloat(1);
            q.paramByName(QStringLiteral("P_GRUPO_ESPECIE")).setAsFloat(1);
            if (comUf)
                q.paramByName(QStringLiteral("P_UF")).setAsString(QStringLiteral("SP"));
            q.paramByName(QStringLiteral("P_GERAR_AGRUPADO_GRUPO_ESPECIE")).setAsFloat(1);
            q.paramByName(QStringLiteral("TIPO_ABATE")).setAsString(QStringLiteral("P"));
            q.execSQL();
        };
        if (linhasBoletim)
            bloco(QStringLiteral("  ZUVRA_PEC.PKG_BOLETIM_ABATE.RELATORIO_BOLETIM_ABATE(:P_BOLETIM_ABATE, :P_DATA, "
                                 ":P_CODIGO_EMPRESA, :P_GRUPO_ESPECIE, :P_GERAR_AGRUPADO_GRUPO_ESPECIE, :TIPO_ABATE);"),
                  false);
        if (linhasDemonstrativo)
            bloco(QStringLiteral("  ZUVRA_PEC.PKG_BOLETIM_ABATE.RELATORIO_DEMONST_ICMS(:P_BOLETIM_ABATE, :P_DATA, "
                                 ":P_CODIGO_EMPRESA, :P_GRUPO_ESPECIE, :P_UF, :P_GERAR_AGRUPADO_GRUPO_ESPECIE, "
                                 ":TIPO_ABATE);"),
                  true);
    }

    double conta(const QString& tabela, const QString& onde = QString()) {
        return numero(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID_BOLETIM_ABATE = %2 %3")
                          .arg(tabela).arg(kBoletim).arg(onde));
    }
    double proximaChave(const QString& sequencia) { return banco.lastValue(sequencia); }

    // Opens a maintenance window with the given button and runs fn in it
    // (from the window's own modal loop); the window is closed afterwards if
    // fn left it open. A window that does not open fails the test.
    template <typename Janela>
    bool naJanela(QAbstractButton* botao, const std::function<void(Janela*)>& fn) {
        bool aberta = false;
        auto espera = quandoAbrir<Janela>([&](Janela* w) {
            aberta = true;
            QApplication::setActiveWindow(w);
            fn(w);
            if (w->isVisible()) {
                w->linhas().cancelUpdates();
                w->closeWith(QDialog::Rejected);
            }
        });
        botao->click();
        desiste(espera);
        EXPECT_TRUE(aberta) << "no " << Janela::staticMetaObject.className() << " opened";
        return aberta;
    }

    // Enters the grid as a click into it does.
    static void entra(TCF_ManutencaoLinhas* w) {
        QApplication::setActiveWindow(w);
        w->DBGrid1->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
    }
    // Types text into a cell of the current line, as the cell editor hands it over.
    static void celula(TCF_ManutencaoLinhas* w, int coluna, const QString& texto) {
        QAbstractItemModel* m = w->DBGrid1->model();
        const int linha = std::max(w->linhas().recNo() - 1, 0);
        ASSERT_TRUE(m->setData(m->index(linha, coluna), texto, Qt::EditRole)) << coluna << texto.toStdString();
    }
    static QString mostrado(TCF_ManutencaoLinhas* w, int linha, int coluna) {
        QAbstractItemModel* m = w->DBGrid1->model();
        return m->data(m->index(linha, coluna), Qt::DisplayRole).toString();
    }
    // Types text into a cell as a user does: a click on the cell, the first
    // key opens the cell editor, the rest go into it; the editor stays open.
    static void digita(TCF_ManutencaoLinhas* w, int linha, int coluna, const QString& texto) {
        QAbstractItemModel* m = w->DBGrid1->model();
        const QModelIndex i = m->index(linha, coluna);
        QTest::mouseClick(w->DBGrid1->viewport(), Qt::LeftButton, {}, w->DBGrid1->visualRect(i).center());
        QApplication::processEvents();
        QTest::keyClicks(w->DBGrid1, texto.left(1));
        QTest::keyClicks(QApplication::focusWidget(), texto.mid(1));
        ASSERT_NE(w->DBGrid1->openEditor(), nullptr);
    }
    // The key of a line of the grid.
    static double chaveDaLinha(TCF_ManutencaoLinhas* w, const QString& campo, int linha) {
        db::Query& q = w->linhas();
        return q.valueAt(linha + 1, q.fieldByName(campo)).toDouble();
    }
    // Posts the current line as leaving it does (a refused post ends quietly).
    static void posta(TCF_ManutencaoLinhas* w) {
        ui::guard([w] { w->linhas().post(); });
    }
    // Moves the grid to another line, as a click on it does.
    static void vaiParaLinha(TCF_ManutencaoLinhas* w, int linha) {
        w->DBGrid1->setCurrentIndex(w->DBGrid1->model()->index(linha, 0));
        QApplication::processEvents();
    }
    // The ICMS statement window's helpers.
    QString documentoGravado(double id) {
        return texto(QStringLiteral("SELECT DOCUMENTO_ICMS FROM ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS "
                                    "WHERE ID_REL_DEMONSTRATIVO_ICMS = %1").arg(id));
    }
    // A staged line whose document text is 300 characters long; returns its key.
    double linhaComDocumentoLongo() {
        prepara(false, true);
        const double id = numero("SELECT MIN(ID_REL_DEMONSTRATIVO_ICMS) FROM ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS");
        EXPECT_FALSE(std::isnan(id)) << "no statement line staged";
        // Fields the staged line may lack get a value, so that it passes the checks.
        exec(QStringLiteral("UPDATE ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS SET DOCUMENTO_ICMS = '%1', "
                            "DATA_ICMS = COALESCE(DATA_ICMS, :D), ESPECIE_ICMS = COALESCE(ESPECIE_ICMS, 'GNRE'), "
                            "SERIE_ICMS = COALESCE(SERIE_ICMS, '1'), CIDADE_ICMS = COALESCE(CIDADE_ICMS, 'CAMPO GRANDE'), "
                            "UF = COALESCE(UF, 'MS'), BASE_CALCULO = COALESCE(BASE_CALCULO, 0), "
                            "ALIQUOTA_ICMS = COALESCE(ALIQUOTA_ICMS, 12), ICMS_PAGO = COALESCE(ICMS_PAGO, 0), "
                            "NUMERO_NFE = COALESCE(NUMERO_NFE, 1), SERIE = COALESCE(SERIE, '1'), "
                            "VALOR_OPERACAO = COALESCE(VALOR_OPERACAO, 0), ICMS_INCIDENTE = COALESCE(ICMS_INCIDENTE, 0), "
                            "CONTA_GRAFICA = COALESCE(CONTA_GRAFICA, 0) WHERE ID_REL_DEMONSTRATIVO_ICMS = %2")
                 .arg(longo).arg(id),
             {testdb::dateParam(QStringLiteral("D"), hoje())});
        return id;
    }
    // Double-clicks a cell of the current line; returns whether the dialog opened.
    static bool duploClique(TF_RelDemonstICMS* w, int coluna, const std::function<void(TF_DocumentoICMS*)>& fn) {
        bool aberto = false;
        auto espera = quandoAbrir<TF_DocumentoICMS>([&](TF_DocumentoICMS* d) {
            aberto = true;
            QApplication::setActiveWindow(d);
            fn(d);
        }, w);
        const QModelIndex i = w->DBGrid1->model()->index(std::max(w->linhas().recNo() - 1, 0), coluna);
        w->DBGrid1->setCurrentIndex(i);
        QTest::mouseDClick(w->DBGrid1->viewport(), Qt::LeftButton, {}, w->DBGrid1->visualRect(i).center());
        desiste(espera);
        return aberto;
    }
    const QString longo = QString(150, QLatin1Char('1')) + QString(150, QLatin1Char('2'));
};

}  // namespace bt
