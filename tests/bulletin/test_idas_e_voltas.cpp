// On the server, each printout of a bulletin and each screen action costs a
// bounded number of round trips, the same on a day of few purchases as on a
// day of ten times as many: the lookups of the rows go together and the
// routines run in the server. The count is the driver's, action by action,
// in a session of its own on each demo (so both see the same preparations).

#include "BulletinFixture.h"

#include "bulletin/print/ImpressaoLayout.h"
#include "bulletin/print/RelatoriosLayout.h"
#include "bulletin/print/U_ImprimeBoletim.h"
#include "bulletin/print/U_ImprimeDemonstrativo.h"
#include "platform/charprint/RDprint.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace boletim::print;

namespace {

// The demo's last day is left without bulletins, for "&Gerar".
const QDate kFim(2024, 3, 15);

double dia(const QDate& d) { return fmt::encodeDate(d.year(), d.month(), d.day()); }

struct Acao {
    std::string nome;
    int limite;  // round trips at most (0: not yet within the goal)
};
const Acao kAcoes[] = {
    {"pre-printed bulletin", 30},   {"pre-printed statement", 30}, {"layout bulletin", 30},
    {"layout statement", 30},       {"layout bulletin, ordinance", 30},
    {"list (Localiza)", 20},        {"Gerar (one day)", 20},       {"detail screen (open)", 20},
    {"detail screen (Grava)", 20},
    // The deletion's five statements, each prepared on first use, still
    // cost more than 20 in a new session: only that it does not grow is
    // asserted.
    {"list (Exclui)", 0},
};

struct Medida {
    std::map<std::string, long long> idas;
    int linhasDemonstrativo = 0;  // rows of the measured bulletin's statement
};

class IdasEVoltas : public ::testing::Test {
protected:
    testdb::TargetDatabase banco;
    db::Database database;

    // A demo of three days with the given head a day, attached as "Data_Base".
    void abre(double cabecas) {
        bt::app();
        hostdb::DemoOptions o;
        o.days = 3;
        o.endDate = kFim;
        o.headPerDay = cabecas;
        banco.make(o);
        hostdb::setSessionUser(banco.connection(), QStringLiteral("ADMIN"));
        hostdb::setCurrentCompany(banco.connection(), 1);
        database.setAliasName(QStringLiteral("Data_Base"));
        database.attach(banco.handle());
    }
    void fecha() {
        database.detach();
        banco.close();
    }

    long long conta(const std::function<void()>& acao) {
        const long long antes = banco.connection().roundTrips();
        acao();
        return banco.connection().roundTrips() - antes;
    }

    double escalar(const QString& sql) {
        auto c = banco.connection().open(sql, {});
        return c->next() ? c->value(0).toDouble() : 0;
    }

    // Every action once, in the same order, on the busiest own-slaughter
    // cattle bulletin of company 1.
    Medida mede(double cabecasPorDia) {
        abre(cabecasPorDia);
        Medida m;
        const double id = escalar(QStringLiteral(
            "SELECT MIN(ID_BOLETIM_ABATE) FROM ZUVRA_PEC.BOLETIM_ABATE WHERE CODIGO_EMPRESA = 1 AND ID_GRUPO_ESPECIE = 1 "
            "AND TIPO_ABATE = 'P'"));
        EXPECT_GT(id, 0);
        ui::ScriptedDialogs dialogos;
        ui::setDialogService(&dialogos);
        // An error in a screen's handler fails the test with its text.
        ui::Application::instance().setExceptionHook([](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& x) {
                ADD_FAILURE() << x.what();
            } catch (...) {
                ADD_FAILURE() << "an unknown exception in a screen";
            }
        });

        const Entrada entrada = carregaEntrada(id, 1.0);
        {
            ImpressaoBoletim imp;
            EstadoFormulario estado;
            imp.RDprint1.onFechar = [](const charprint::Document&) {};
            m.idas["pre-printed bulletin"] = conta([&] { EXPECT_TRUE(imp.Imprime(entrada, estado)); });
        }
        {
            ImpressaoDemonstrativo imp;
            EstadoFormulario estado;
            imp.RDprint2.onFechar = [](const charprint::Document&) {};
            m.idas["pre-printed statement"] = conta([&] { EXPECT_TRUE(imp.Imprime(entrada, estado)); });
            m.linhasDemonstrativo = imp.Q_DemonstrativoCreditoICMS.recordCount();
        }
        {
            ImpressoesLayout l;
            EntradaLayout e;
            e.idBoletim = id;
            e.codigoEmpresa = 1;
            e.agrupado = 1;
            m.idas["layout bulletin"] = conta([&] { EXPECT_GT(l.relatorios.preparaBoletim(e).generate().pageCount(), 0); });
            m.idas["layout statement"] =
                conta([&] { EXPECT_GT(l.relatorios.preparaDemonstrativo(e).generate().pageCount(), 0); });
            banco.exec(QStringLiteral("UPDATE ZUVRA_PEC.PARAMETROS SET PORTARIA_BOLETIM_ABATE = 1 WHERE CODIGO_EMPRESA = 1"));
            m.idas["layout bulletin, ordinance"] =
                conta([&] { EXPECT_GT(l.relatorios.preparaBoletim(e).generate().pageCount(), 0); });
        }

        TF_BoletimAbate* tela = CriaF_BoletimAbate(nullptr);
        tela->showModeless();
        QApplication::processEvents();
        tela->setDatas(dia(kFim.addDays(-3)), dia(kFim));
        m.idas["list (Localiza)"] = conta([&] { tela->B_Localiza->click(); });
        EXPECT_GT(tela->MainTable.recordCount(), 0);

        tela->setDatas(dia(kFim), dia(kFim));
        tela->B_Localiza->click();
        EXPECT_TRUE(tela->B_Novo->isEnabled());
        m.idas["Gerar (one day)"] = conta([&] { tela->B_Novo->click(); });
        EXPECT_GT(tela->MainTable.recordCount(), 0) << "generation created nothing";

        tela->setDatas(dia(kFim.addDays(-3)), dia(kFim));
        tela->B_Localiza->click();
        EXPECT_TRUE(tela->MainTable.locate(QStringLiteral("ID_BOLETIM_ABATE"), {id}));
        const long long antes = banco.connection().roundTrips();
        bool aberta = false;
        bt::quandoAbrir<TF_BoletimAbateDetalhe>([&](TF_BoletimAbateDetalhe* w) {
            aberta = true;
            m.idas["detail screen (open)"] = banco.connection().roundTrips() - antes;
            QApplication::setActiveWindow(w);
            w->DBEdit2->setFocus();
            w->DBEdit2->selectAll();
            QTest::keyClicks(w->DBEdit2, QStringLiteral("morte"));
            m.idas["detail screen (Grava)"] = conta([&] { w->B_Grava->click(); });
            EXPECT_FALSE(w->isVisible()) << "the detail screen did not save";
            if (w->isVisible()) {
                dialogos.answers = {QMessageBox::No};
                w->B_Sair->click();
            }
        });
        tela->B_Altera->click();
        EXPECT_TRUE(aberta);

        // The bulletin printed and edited above, with its lines, statement
        // and certificates.
        EXPECT_TRUE(tela->MainTable.locate(QStringLiteral("ID_BOLETIM_ABATE"), {id}));
        dialogos.answers = {QMessageBox::Yes};
        m.idas["list (Exclui)"] = conta([&] { tela->B_Exclui->click(); });
        EXPECT_EQ(escalar(QStringLiteral("SELECT COUNT(*) FROM ZUVRA_PEC.BOLETIM_ABATE WHERE ID_BOLETIM_ABATE = %1").arg(id)), 0)
            << "the bulletin was not deleted";
        delete tela;
        ui::Application::instance().setExceptionHook({});
        ui::setDialogService(nullptr);
        fecha();
        return m;
    }
};

TEST_F(IdasEVoltas, EachActionIsBoundedAndIndependentOfTheRows) {
    if (!testdb::onServer())
        GTEST_SKIP() << "round trips are the server's: the embedded file waits for none";
    const Medida pequeno = mede(3000);
    const Medida grande = mede(30000);
    ASSERT_GE(grande.linhasDemonstrativo, 5 * std::max(1, pequeno.linhasDemonstrativo))
        << "the larger day does not have more rows to print";
    for (const Acao& a : kAcoes) {
        SCOPED_TRACE(a.nome);
        std::printf("round trips  %-28s %6lld %6lld\n", a.nome.c_str(), pequeno.idas.count(a.nome) ? pequeno.idas.at(a.nome) : -1,
                    grande.idas.count(a.nome) ? grande.idas.at(a.nome) : -1);
        ASSERT_TRUE(pequeno.idas.count(a.nome) && grande.idas.count(a.nome)) << "not measured";
        EXPECT_EQ(pequeno.idas.at(a.nome), grande.idas.at(a.nome)) << "round trips grow with the rows ("
                                                                     << pequeno.linhasDemonstrativo << " and "
                                                                     << grande.linhasDemonstrativo << " statement rows)";
        if (a.limite > 0)
            EXPECT_LE(grande.idas.at(a.nome), a.limite);
        EXPECT_GT(grande.idas.at(a.nome), 0);
    }
}

}  // namespace
