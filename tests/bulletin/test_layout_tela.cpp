// "Imprimir &Boletim", "&Imprime" and "Imprimir &Demonstrativo" with
// "Imprime Layout Formulário" checked: the chosen layout of the current
// bulletin opens in the preview window.

#include "BulletinFixture.h"

#include "framework/U_Preview.h"
#include "platform/report/PageViewer.h"
#include "platform/report/Report.h"
#include "platform/report/Render.h"

namespace {

class LayoutTela : public bt::BulletinTest {
protected:
    // Opens the preview through a button and returns the report it showed
    // and the text dump of its pages. Once the pages are laid out, the
    // printout's reading of the database has ended although the window is
    // still open.
    std::pair<QString, QString> previewDe(QAbstractButton* botao) {
        auto resultado = std::make_shared<std::pair<QString, QString>>();
        auto espera = bt::quandoAbrir<TF_Preview>([this, resultado](TF_Preview* p) {
            rpt::Report* r = p->ppViewer1->report();
            resultado->first = r ? r->name : QStringLiteral("<none>");
            p->ppViewer1->generate();
            resultado->second = rpt::dumpText(p->ppViewer1->document());
            EXPECT_FALSE(database.inTransaction()) << "the preview holds the printout's reading open";
            p->B_Sair->click();
        });
        botao->click();
        bt::desiste(espera);
        EXPECT_FALSE(database.inTransaction());
        return *resultado;
    }
};

TEST_F(LayoutTela, ButtonsShowTheLayoutOfTheCompanyInThePreview) {
    Boletim b;
    b.id = 7;
    b.numero = 3;
    boletim(b);
    TF_BoletimAbate* t = abreLista();
    ASSERT_EQ(t->MainTable.recordCount(), 1);
    ASSERT_TRUE(t->CheckBox1->isChecked());

    auto [nome, dump] = previewDe(t->B_ImprimeBoletim);
    EXPECT_EQ(nome, QStringLiteral("ppReport1"));
    EXPECT_TRUE(dump.contains(QStringLiteral("\"BOLETIM DE ABATE\"")));
    EXPECT_TRUE(dump.contains(QStringLiteral(" x [myCheckBox1]")));

    exec(QStringLiteral("UPDATE ZUVRA_PEC.PARAMETROS SET PORTARIA_BOLETIM_ABATE = 2 WHERE CODIGO_EMPRESA = 1"));
    EXPECT_EQ(previewDe(t->B_Print).first, QStringLiteral("ppReport3"));

    auto [demo, dumpDemo] = previewDe(t->B_ImprimeDemonstrativo);
    EXPECT_EQ(demo, QStringLiteral("ppReport2"));
    EXPECT_TRUE(dumpDemo.contains(QStringLiteral("\"ANEXO AO BOLETIM DE ABATE\"")));
    EXPECT_TRUE(dumpDemo.contains(QStringLiteral("[ppVariable208]")));
}

TEST_F(LayoutTela, EmptyListPrintsNothing) {
    TF_BoletimAbate* t = abreLista();
    ASSERT_EQ(t->MainTable.recordCount(), 0);
    t->B_ImprimeBoletim->click();
    t->B_ImprimeDemonstrativo->click();
    EXPECT_EQ(t->Layouts, nullptr);
}

}  // namespace
