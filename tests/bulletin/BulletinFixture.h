#pragma once
// Fixture of the bulletin screen tests: a host database without movements
// (master data only: companies 1-3 in SP, users ADMIN, FISCAL, CONSULTA,
// species groups 1 BOVINOS and 2 BUBALINOS) attached as "Data_Base", the
// error dialog as exception hook, scripted message boxes, and helpers that
// add hand-made purchases, slaughters and bulletins.

#include "bulletin/U_BoletimAbate.h"
#include "bulletin/U_BoletimAbateDetalhe.h"
#include "errors/U_Erro.h"
#include "hostdb/Packages.h"
#include "hostdb/Schema.h"
#include "platform/db/Dataset.h"
#include "platform/format/Format.h"
#include "platform/ui/Application.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include "support/TargetDatabase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace bt {

inline QApplication& app() {
    static int argc = 1;
    static char name[] = "test_bulletin";
    static char* argv[] = {name, nullptr};
    static QApplication* a = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return QCoreApplication::instance() ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                            : new QApplication(argc, argv);
    }();
    return *a;
}

// Runs fn on the first visible modal window of type T, from the event loop
// (the screens show their windows modally). Fails the test when none opens.
template <typename T>
QPointer<QTimer> quandoAbrir(std::function<void(T*)> fn, QWidget* exceto = nullptr) {
    auto* t = new QTimer;
    t->setInterval(5);
    auto relogio = std::make_shared<QElapsedTimer>();
    relogio->start();
    QObject::connect(t, &QTimer::timeout, [t, fn, relogio, exceto] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* alvo = qobject_cast<T*>(w);
            if (alvo && alvo != exceto && alvo->isVisible() && alvo->isModal()) {
                t->stop();
                t->deleteLater();
                fn(alvo);
                return;
            }
        }
        if (relogio->elapsed() > 5000) {
            t->stop();
            t->deleteLater();
            ADD_FAILURE() << "no modal " << T::staticMetaObject.className() << " opened";
        }
    });
    t->start();
    return QPointer<QTimer>(t);
}

// Stops waiting for a window (when the action did not open it).
inline void desiste(QPointer<QTimer> t) {
    if (t) {
        t->stop();
        t->deleteLater();
    }
}

inline double hoje() { return std::floor(fmt::now()); }

class BulletinTest : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        ASSERT_TRUE(dir.isValid());
        banco.make(opcoesBanco());
        database.setAliasName(QStringLiteral("Data_Base"));
        database.attach(banco.handle());
        usuario(QStringLiteral("ADMIN"));
        hostdb::setCurrentCompany(banco.connection(), 1);
        ui::setDialogService(&dialogos);
        F_Erro = new TF_Erro;
        ui::Application::instance().setExceptionHook(
            [](std::exception_ptr e) { F_Erro->Translate(nullptr, e); });
    }

    void TearDown() override {
        delete tela;
        tela = nullptr;
        ui::Application::instance().setExceptionHook({});
        delete F_Erro;
        F_Erro = nullptr;
        ui::setDialogService(nullptr);
        database.detach();
        banco.close();
    }

    // The database a test starts from: master data only, unless a fixture
    // asks for demo movements.
    virtual hostdb::DemoOptions opcoesBanco() const {
        hostdb::DemoOptions o;
        o.days = 0;
        return o;
    }

    void usuario(const QString& u) { hostdb::setSessionUser(banco.connection(), u); }

    // Opens the detail screen on the listed bulletin id ("&Altera") and runs
    // fn inside it; a window fn leaves open is closed without saving.
    void naTelaDetalhe(double id, const std::function<void(TF_BoletimAbateDetalhe*)>& fn) {
        if (!tela)
            abreLista();
        ASSERT_TRUE(tela->MainTable.locate(QStringLiteral("ID_BOLETIM_ABATE"), {id}));
        bool aberta = false;
        quandoAbrir<TF_BoletimAbateDetalhe>([&](TF_BoletimAbateDetalhe* w) {
            aberta = true;
            QApplication::setActiveWindow(w);
            fn(w);
            if (w->isVisible()) {
                dialogos.answers = {QMessageBox::No};
                w->B_Sair->click();
            }
        });
        tela->B_Altera->click();
        EXPECT_TRUE(aberta);
    }

    // Statements and queries of the fixture, through the test's own session
    // on the database (Oracle SQL, dates bound as parameters).
    void exec(const QString& sql, const std::vector<db::BoundParam>& p = {}) {
        try {
            banco.exec(sql, p);
        } catch (const std::exception& e) {
            throw std::runtime_error(("fixture: " + QString::fromUtf8(e.what()) + " in " + sql).toStdString());
        }
    }

    // First column of the first row (NaN for no row or NULL).
    double numero(const QString& sql, const std::vector<db::BoundParam>& p = {}) { return banco.number(sql, p); }
    QString texto(const QString& sql, const std::vector<db::BoundParam>& p = {}) { return banco.text(sql, p); }

    // A bulletin row; nulls for the columns given as NaN / empty.
    struct Boletim {
        int id = 1;
        int empresa = 1;
        double data = hoje();
        int numero = 5;
        int ano = 0;  // 0: the year of data
        int grupo = 1;
        QString agrupado = QStringLiteral("1");  // "1", "0" or "NULL"
        QString tipo = QStringLiteral("'P'");    // "'P'", "'T'" or "NULL"
        QString saidaEmPe = QStringLiteral("NULL"), saida1 = QStringLiteral("NULL"), saida2 = QStringLiteral("NULL");
        QString saldo = QStringLiteral("NULL");
    };
    void boletim(const Boletim& b) {
        const int ano = b.ano ? b.ano : fmt::yearOf(b.data);
        exec(QStringLiteral("INSERT INTO ZUVRA_PEC.BOLETIM_ABATE(ID_BOLETIM_ABATE, CODIGO_EMPRESA, DATA, NUMERO, ANO, "
                            "ID_GRUPO_ESPECIE, AGRUPADO_GRUPO_ESPECIE, TIPO_ABATE, QTDE_SAIDA_EMPE, QUANTIDADE_SAIDA1, "
                            "QUANTIDADE_SAIDA2, SALDO_PROXIMO_BOLETIM) VALUES (%1, %2, :D, %3, %4, %5, %6, %7, %8, %9, %10, %11)")
                 .arg(b.id).arg(b.empresa).arg(b.numero).arg(ano).arg(b.grupo)
                 .arg(b.agrupado, b.tipo, b.saidaEmPe, b.saida1, b.saida2, b.saldo),
             {testdb::dateParam(QStringLiteral("D"), b.data)});
    }

    // Rural properties of the demo master data: one in SP, one elsewhere.
    int propriedade(bool sp) {
        return int(numero(QStringLiteral(
            "SELECT MIN(P.ID_PROPRIEDADE_RURAL) FROM ZUVRA_PEC.PROPRIEDADE_RURAL P JOIN ZUVRA_FIN.CEP C "
            "ON C.CEP = P.CEP JOIN ZUVRA_FIN.CIDADE CI ON CI.ID_CIDADE = C.CODIGO_CIDADE WHERE CI.UF %1 'SP'")
                              .arg(sp ? QStringLiteral("=") : QStringLiteral("<>"))));
    }
    int dono(int prop) {
        return int(numero(QStringLiteral("SELECT ID_ENTIDADE FROM ZUVRA_PEC.PROPRIEDADE_RURAL WHERE "
                                         "ID_PROPRIEDADE_RURAL = %1").arg(prop)));
    }

    // A purchase order slaughtered on day, of company and kind, with or
    // without a cattle reception.
    void ordem(int id, double dia, const QString& tipo = QStringLiteral("P"), bool recebida = true, int empresa = 1) {
        exec(QStringLiteral("INSERT INTO ZUVRA_PEC.ORDEM_COMPRA_GADO(ID_ORDEM_COMPRA_GADO, CODIGO_EMPRESA, DATA_ORDEM, "
                            "DATA_ABATE, TIPO_ABATE) VALUES (%1, %2, :D, :D, '%3')")
                 .arg(id).arg(empresa).arg(tipo),
             {testdb::dateParam(QStringLiteral("D"), dia)});
        if (recebida)
            exec(QStringLiteral("INSERT INTO ZUVRA_PEC.RECEBIMENTO_GADO(ID_RECEBIMENTO_GADO, ID_ORDEM_COMPRA_GADO, "
                                "DATA_RECEBIMENTO) VALUES (%1, %1, :D)").arg(id),
                 {testdb::dateParam(QStringLiteral("D"), dia)});
    }
    // A producer invoice of an order, from a property, with one item.
    void notaProdutor(int id, int ordemId, int prop, double dia, int especie, double quantidade) {
        exec(QStringLiteral("INSERT INTO ZUVRA_PEC.NOTA_FISCAL_PRODUTOR(ID_NOTA_FISCAL_PRODUTOR, ID_ORDEM_COMPRA_GADO, "
                            "ID_ENTIDADE, ID_PROPRIEDADE_RURAL, NUMERO_NOTA_FISCAL_PRODUTOR, DATA_EMISSAO, ALIQUOTA_ICMS) "
                            "VALUES (%1, %2, %3, %4, %1, :D, 12)")
                 .arg(id).arg(ordemId).arg(dono(prop)).arg(prop),
             {testdb::dateParam(QStringLiteral("D"), dia)});
        exec(QStringLiteral("INSERT INTO ZUVRA_PEC.ITEM_NOTA_FISCAL_PRODUTOR(ID_ITEM_NOTA_FISCAL_PRODUTOR, "
                            "ID_NOTA_FISCAL_PRODUTOR, ID_ESPECIE_GADO, QUANTIDADE, VALOR) VALUES (%1, %1, %2, %3, 1000)")
                 .arg(id).arg(especie).arg(quantidade));
    }
    // A settlement of an order with one slaughter lot; returns nothing, keys = id.
    void acerto(int id, int ordemId, int cancelado = 0) {
        exec(QStringLiteral("INSERT INTO ZUVRA_PEC.ACERTO(ID_ACERTO, ID_ORDEM_COMPRA_GADO, VALOR_BRUTO, ICMS_ORIGEM, "
                            "CANCELADO) VALUES (%1, %2, 10000, 0, %3)").arg(id).arg(ordemId).arg(cancelado));
        exec(QStringLiteral("INSERT INTO ZUVRA_PEC.LOTE_ABATE(ID_LOTE_ABATE, ID_ORDEM_COMPRA_GADO, NUMERO_LOTE) "
                            "VALUES (%1, %2, %1)").arg(id).arg(ordemId));
        exec(QStringLiteral("INSERT INTO ZUVRA_PEC.ACERTO_LOTE(ID_ACERTO, ID_LOTE_ABATE) VALUES (%1, %1)").arg(id));
    }
    // An entry invoice of the plant issued on day, linked to a settlement,
    // with one species item (and the lot price of that species).
    void notaEntrada(int seq, int acertoId, int prop, double dia, int especie, double quantidade,
                     int complemento = 0) {
        const int forn = dono(prop);
        exec(QStringLiteral("INSERT INTO ZUVRA_MAT.NOTA_ENTRADA(SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, "
                            "DATA_EMISSAO, CODIGO_FORNECEDOR, ID_PROPRIEDADE_RURAL, COMPLEMENTO) VALUES (%1, 1, %1, :D, %2, "
                            "%3, %4)").arg(seq).arg(forn).arg(prop).arg(complemento),
             {testdb::dateParam(QStringLiteral("D"), dia)});
        exec(QStringLiteral("INSERT INTO ZUVRA_PEC.ACERTO_NOTA_FISCAL(ID_ACERTO, SEQUENCIAL_NOTA_ENTRADA) VALUES (%1, %2)")
                 .arg(acertoId).arg(seq));
        exec(QStringLiteral("INSERT INTO ZUVRA_PEC.ITEM_ESPECIE_NOTA(ID_ITEM_ESPECIE_NOTA, SEQUENCIAL_NOTA_ENTRADA, "
                            "ID_ESPECIE_GADO, QUANTIDADE, VALOR_UNITARIO, ALIQUOTA_ICMS, VALOR_TOTAL) VALUES (%1, %1, %2, "
                            "%3, 100, 12, 1000)").arg(seq).arg(especie).arg(quantidade));
        exec(QStringLiteral("INSERT INTO ZUVRA_PEC.LOTE_ABATE_PRECO(ID_LOTE_ABATE_PRECO, ID_LOTE_ABATE, "
                            "ID_ESPECIE_GADO_NOTA, QUANTIDADE, PESO) VALUES (%1, %2, %3, %4, 500)")
                 .arg(seq).arg(acertoId).arg(especie).arg(quantidade));
    }

    // Creates the list screen and shows it (modeless), as the export does.
    TF_BoletimAbate* abreLista() {
        tela = CriaF_BoletimAbate(nullptr);
        tela->showModeless();
        QApplication::processEvents();
        return tela;
    }

    // Runs a click that shows an error through the error dialog and returns
    // the text the dialog showed ("" when none opened).
    QString erroDe(const std::function<void()>& acao) {
        auto visto = std::make_shared<QString>();
        auto espera = quandoAbrir<TF_Erro>([visto](TF_Erro* e) {
            *visto = e->Memo1->toPlainText();
            e->SpeedButton1Click();
        });
        acao();
        desiste(espera);
        return *visto;
    }

    // Runs an action and closes every error dialog that opens meanwhile (and
    // while the events it left are processed); returns the raw message of
    // each, in order.
    QStringList errosDurante(const std::function<void()>& acao) {
        QStringList vistos;
        QTimer t;
        t.setInterval(5);
        QObject::connect(&t, &QTimer::timeout, [&] {
            if (F_Erro && F_Erro->isVisible()) {
                vistos << F_Erro->sMensagemTecnica;
                F_Erro->SpeedButton1Click();
            }
        });
        t.start();
        acao();
        QElapsedTimer relogio;
        relogio.start();
        while (relogio.elapsed() < 100)
            QApplication::processEvents();
        return vistos;
    }

    QTemporaryDir dir;
    testdb::TargetDatabase banco;
    db::Database database;
    ui::ScriptedDialogs dialogos;
    TF_BoletimAbate* tela = nullptr;
};

}  // namespace bt
