// Pictures of the two line maintenance windows, the document dialog and the
// detail screen on a demo plant, for a visual check of the look; written when
// BA_SCREENSHOT_DIR names a folder (run under Xvfb).

#include "ManutencaoFixture.h"

#include "bulletin/U_DocumentoICMS.h"
#include "bulletin/U_RelBoletimAbate.h"
#include "bulletin/U_RelDemonstICMS.h"

#include <QDir>

using namespace bt;

namespace {
class ManutencaoTelas : public BulletinTest {
protected:
    void SetUp() override {
        pasta = qEnvironmentVariable("BA_SCREENSHOT_DIR");
        if (pasta.isEmpty())
            GTEST_SKIP() << "BA_SCREENSHOT_DIR not set";
        BulletinTest::SetUp();
    }
    QString pasta;
};
}  // namespace

TEST_F(ManutencaoTelas, WindowsOnADemoPlant) {
    // A demo plant of a few days in its own file; the list opens on its
    // last bulletin day.
    database.detach();
    hostdb::DemoOptions o;
    o.days = 4;
    banco.make(o);
    database.attach(banco.handle());
    usuario(QStringLiteral("ADMIN"));
    hostdb::setCurrentCompany(banco.connection(), 1);
    const double dia = numero(QStringLiteral("SELECT MAX(DATA) FROM ZUVRA_PEC.BOLETIM_ABATE WHERE CODIGO_EMPRESA = 1"));
    ASSERT_FALSE(std::isnan(dia));
    auto* t = abreLista();
    t->setDatas(dia, dia);
    t->B_LocalizaClick(t->B_Localiza);
    ASSERT_FALSE(t->MainTable.isEmpty());
    // Lines staged as the first printouts stage them.
    for (const char* chamada : {"ZUVRA_PEC.PKG_BOLETIM_ABATE.RELATORIO_BOLETIM_ABATE(:B, :D, :E, :G, :A, :T);",
                                "ZUVRA_PEC.PKG_BOLETIM_ABATE.RELATORIO_DEMONST_ICMS(:B, :D, :E, :G, 'SP', :A, :T);"}) {
        db::Query q;
        q.setSql({QStringLiteral("BEGIN"), QString::fromLatin1(chamada), QStringLiteral("COMMIT;"), QStringLiteral("END;")});
        q.paramByName("B").setAsFloat(t->MainTable.fieldByName("ID_BOLETIM_ABATE").asFloat());
        q.paramByName("D").setAsDate(dia);
        q.paramByName("E").setAsFloat(1);
        q.paramByName("G").setAsFloat(t->MainTable.fieldByName("ID_GRUPO_ESPECIE").asFloat());
        q.paramByName("A").setAsFloat(1);
        q.paramByName("T").setAsString(QStringLiteral("P"));
        q.execSQL();
    }
    auto grava = [&](QWidget* w, const char* nome) {
        QApplication::processEvents();
        EXPECT_TRUE(w->grab().save(QDir(pasta).filePath(QString::fromLatin1(nome))));
    };
    quandoAbrir<TF_RelBoletimAbate>([&](TF_RelBoletimAbate* w) {
        QApplication::setActiveWindow(w);
        grava(w, "manutencao_boletim.png");
        w->closeWith(QDialog::Rejected);
    });
    t->SpeedButton1->click();
    quandoAbrir<TF_RelDemonstICMS>([&](TF_RelDemonstICMS* w) {
        QApplication::setActiveWindow(w);
        w->DBGrid1->setCurrentIndex(w->DBGrid1->model()->index(0, 3));
        grava(w, "manutencao_demonstrativo.png");
        quandoAbrir<TF_DocumentoICMS>([&](TF_DocumentoICMS* d) {
            grava(d, "documento_icms.png");
            d->closeWith(QDialog::Rejected);
        }, w);
        w->DBGrid1DblClick(w->DBGrid1);
        w->closeWith(QDialog::Rejected);
    });
    t->SpeedButton2->click();
    quandoAbrir<TF_BoletimAbateDetalhe>([&](TF_BoletimAbateDetalhe* w) {
        QApplication::setActiveWindow(w);
        grava(w, "detalhe_boletim.png");
        dialogos.answers = {QMessageBox::No};
        w->B_Sair->click();
    });
    t->B_Altera->click();
}
