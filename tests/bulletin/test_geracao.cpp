// "&Gerar": the host package generates the day's bulletins of the company,
// grouping and kind of slaughter, commits, and the list is queried again.

#include "BulletinFixture.h"

#include <QCheckBox>

using namespace bt;

class Geracao : public BulletinTest {
protected:
    // Entries of the day for company 1: cattle (group 1) and buffalo (group 2).
    void movimento(const QString& tipo, int base) {
        const double d = hoje();
        ordem(base, d, tipo);
        notaProdutor(base, base, propriedade(true), d, 1, 10);
        notaProdutor(base + 1, base, propriedade(true), d, 5, 4);
    }
    double boletins(const QString& filtro) {
        return numero(QStringLiteral("SELECT COUNT(*) FROM ZUVRA_PEC.BOLETIM_ABATE WHERE %1").arg(filtro));
    }
};

TEST_F(Geracao, ProprioGroupedCreatesOneBulletinPerGroupAndListsThem) {
    movimento(QStringLiteral("P"), 100);
    movimento(QStringLiteral("T"), 200);
    auto* t = abreLista();
    ASSERT_TRUE(t->B_Novo->isEnabled());
    t->B_Novo->click();

    EXPECT_EQ(boletins(QStringLiteral("TIPO_ABATE = 'P' AND AGRUPADO_GRUPO_ESPECIE = 1")), 2);
    EXPECT_EQ(boletins(QStringLiteral("TIPO_ABATE = 'T'")), 0);
    EXPECT_EQ(t->MainTable.recordCount(), 2);  // queried again
    EXPECT_FALSE(t->B_Novo->isEnabled());       // the day now has bulletins
    EXPECT_TRUE(t->ChkBxGerarPorGrupoEspecie->isChecked());
    EXPECT_FALSE(t->ChkBxGerarPorGrupoEspecie->isEnabled());
    EXPECT_FALSE(database.inTransaction());
    // Both balances are positive: no word about them.
    EXPECT_TRUE(dialogos.calls.empty());
}

// More head slaughtered than entered: the generation commits, then one
// message names the bulletins it produced with a negative balance, and only
// those (not another kind's bulletin of the same day).
TEST_F(Geracao, ReportsTheBulletinsItProducedWithANegativeBalance) {
    const double d = hoje();
    movimento(QStringLiteral("P"), 100);  // cattle 10, buffalo 4 entered
    acerto(100, 100);
    notaEntrada(1000, 100, propriedade(true), d, 1, 22);  // 22 cattle slaughtered
    boletim({.id = 900, .numero = 1, .grupo = 1, .tipo = "'T'", .saldo = "-5"});
    auto* t = abreLista();
    ASSERT_TRUE(t->B_Novo->isEnabled());
    t->B_Novo->click();

    EXPECT_EQ(boletins(QStringLiteral("TIPO_ABATE = 'P'")), 2);
    EXPECT_EQ(numero(QStringLiteral("SELECT SALDO_PROXIMO_BOLETIM FROM ZUVRA_PEC.BOLETIM_ABATE "
                                    "WHERE TIPO_ABATE = 'P' AND ID_GRUPO_ESPECIE = 1")),
              -12);
    ASSERT_EQ(dialogos.calls.size(), 1u);
    EXPECT_EQ(dialogos.calls[0].text,
              QStringLiteral("Boletins gerados com saldo negativo para o próximo boletim:\n001/%1 BOVINOS: -12")
                  .arg(fmt::yearOf(d)));
    EXPECT_EQ(dialogos.calls[0].icon, ui::DialogService::Icon::Warning);
    EXPECT_EQ(t->MainTable.recordCount(), 2);  // the list was queried again all the same
    EXPECT_FALSE(database.inTransaction());
}

TEST_F(Geracao, TerceiroUngroupedPassesKindAndFlag) {
    movimento(QStringLiteral("T"), 200);
    auto* t = abreLista();
    t->RadioGroup1->setItemIndex(int(boletim::Abate::Terceiro));
    t->ChkBxGerarPorGrupoEspecie->setChecked(false);
    t->B_Localiza->click();
    ASSERT_TRUE(t->B_Novo->isEnabled());
    t->B_Novo->click();

    EXPECT_EQ(boletins(QStringLiteral("TIPO_ABATE = 'T' AND AGRUPADO_GRUPO_ESPECIE = 0")), 1);
    EXPECT_EQ(boletins(QStringLiteral("1 = 1")), 1);
    EXPECT_EQ(t->MainTable.recordCount(), 1);
    EXPECT_FALSE(t->ChkBxGerarPorGrupoEspecie->isChecked());
}

TEST_F(Geracao, TodosGeneratesThirdPartySlaughter) {
    movimento(QStringLiteral("T"), 200);
    auto* t = abreLista();
    t->RadioGroup1->setItemIndex(int(boletim::Abate::Todos));
    t->B_Localiza->click();
    t->B_Novo->click();
    EXPECT_EQ(boletins(QStringLiteral("TIPO_ABATE = 'T'")), 2);
    EXPECT_EQ(boletins(QStringLiteral("NVL(TIPO_ABATE, 'P') = 'P'")), 0);
}

TEST_F(Geracao, FailureCommitsNothingAndShowsTheTranslatedMessage) {
    // No movement on the day: the package refuses.
    auto* t = abreLista();
    ASSERT_TRUE(t->B_Novo->isEnabled());
    const QString mostrado = erroDe([&] { t->B_Novo->click(); });
    EXPECT_TRUE(mostrado.startsWith(QStringLiteral("Não há movimento de gado"))) << mostrado.toStdString();
    EXPECT_FALSE(mostrado.contains(QStringLiteral("ORA-")));
    EXPECT_TRUE(F_Erro->sMensagemTecnica.contains(QStringLiteral("ORA-20003")));
    EXPECT_EQ(boletins(QStringLiteral("1 = 1")), 0);
    EXPECT_FALSE(database.inTransaction());
}

TEST_F(Geracao, FailureInsideTheRoutineRollsBackWhatItWrote) {
    movimento(QStringLiteral("P"), 100);
    // The second bulletin the routine inserts is refused by the database.
    banco.refuseRows(QStringLiteral("RECUSA"), QStringLiteral("INSERT"), QStringLiteral("ZUVRA_PEC.BOLETIM_ABATE"),
                     QStringLiteral("NEW.ID_GRUPO_ESPECIE = 2"), QStringLiteral("recusado"));
    auto* t = abreLista();
    const QString mostrado = erroDe([&] { t->B_Novo->click(); });
    EXPECT_FALSE(mostrado.isEmpty());
    EXPECT_EQ(boletins(QStringLiteral("1 = 1")), 0);
    EXPECT_EQ(t->MainTable.recordCount(), 0);
}

// "&Gerar" of a day that already has bulletins: when the list shows them the
// routine's advice stands (delete them first); when it does not, they were
// made elsewhere (here: the same routine on the test's own session) since the
// list was queried, and the message says to query again.
TEST_F(Geracao, TheLosingGerarSaysToQueryAgainWhenTheListDoesNotShowTheDay) {
    movimento(QStringLiteral("P"), 100);
    auto* t = abreLista();
    ASSERT_EQ(t->MainTable.recordCount(), 0);
    ASSERT_TRUE(t->B_Novo->isEnabled());
    exec(QStringLiteral("BEGIN ZUVRA_PEC.PKG_BOLETIM_ABATE.GERAR_BOLETIM_ABATE(:D, 1, 1, 'P'); COMMIT; END;"),
         {testdb::dateParam(QStringLiteral("D"), hoje())});
    ASSERT_EQ(boletins(QStringLiteral("1 = 1")), 2);

    QString mostrado = erroDe([&] { t->B_Novo->click(); });
    EXPECT_TRUE(mostrado.contains(QStringLiteral("foram gerados em outra estação depois da última consulta")))
        << mostrado.toStdString();
    EXPECT_TRUE(mostrado.contains(QStringLiteral("Consulte novamente"))) << mostrado.toStdString();
    EXPECT_FALSE(mostrado.contains(QStringLiteral("Exclua"))) << mostrado.toStdString();
    EXPECT_EQ(boletins(QStringLiteral("1 = 1")), 2);
    EXPECT_EQ(t->MainTable.recordCount(), 0);  // a failed generation does not query again

    // Queried, the list shows the day; the template's rule (as after a save)
    // enables "&Gerar" again, and the routine's own advice is shown.
    t->B_Localiza->click();
    ASSERT_EQ(t->MainTable.recordCount(), 2);
    t->Ativa_Desativa_Botoes();
    ASSERT_TRUE(t->B_Novo->isEnabled());
    mostrado = erroDe([&] { t->B_Novo->click(); });
    EXPECT_TRUE(mostrado.contains(QStringLiteral("Exclua os boletins do dia antes de gerar novamente")))
        << mostrado.toStdString();
    EXPECT_EQ(boletins(QStringLiteral("1 = 1")), 2);
}
