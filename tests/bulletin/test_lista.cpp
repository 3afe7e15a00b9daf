// The bulletin list screen: showing sequence and defaults, the listing and
// its filters, the "&Gerar" rule, the grouping box, deletion.

#include "BulletinFixture.h"

#include "bulletin/BoletimAbateSQL.h"
#include "framework/C_EntryGrid5.h"

#include <QAction>
#include <QCheckBox>
#include <QProcess>
#include <QRadioButton>

using namespace bt;

namespace {

QList<double> idsListados(TF_BoletimAbate* t) {
    QList<double> ids;
    db::Query& q = t->MainTable;
    for (q.first(); !q.eof(); q.next())
        ids << q.fieldByName(QStringLiteral("ID_BOLETIM_ABATE")).asFloat();
    std::sort(ids.begin(), ids.end());
    q.first();
    return ids;
}

}  // namespace

class Lista : public BulletinTest {};

TEST_F(Lista, ShowingSelectsSessionCompanyServerDateAndDefaults) {
    hostdb::setCurrentCompany(banco.connection(), 2);
    auto* t = abreLista();

    EXPECT_EQ(F_BoletimAbate, t);
    EXPECT_EQ(t->windowTitle(), QStringLiteral("Boletim Abate"));
    EXPECT_EQ(t->size(), QSize(879, 635));
    EXPECT_EQ(t->Q_Empresa.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat(), 2.0);
    EXPECT_EQ(t->DBLookupComboBox1->currentText(), QStringLiteral("( 02) FRIGORÍFICO VALE DO TIETÊ S.A."));
    EXPECT_EQ(t->Q_Empresa.fieldByName(QStringLiteral("RAZAO_EMPRESA")).asString(),
              QStringLiteral("FRIGORÍFICO VALE DO TIETÊ S.A."));
    EXPECT_EQ(t->dataInicial(), hoje());
    EXPECT_EQ(t->dataFinal(), hoje());
    EXPECT_TRUE(t->RadioGroup1->button(0)->isChecked());
    EXPECT_TRUE(t->CheckBox1->isChecked());
    EXPECT_TRUE(t->ChkBxGerarPorGrupoEspecie->isChecked());
    // An empty list leaves the grouping choice to the user.
    EXPECT_TRUE(t->ChkBxGerarPorGrupoEspecie->isEnabled());
    EXPECT_TRUE(t->MainTable.active());
    EXPECT_FALSE(t->ImprimeLetraContinuacao);

    EXPECT_EQ(t->B_Novo->text(), QStringLiteral("&Gerar"));
    EXPECT_EQ(t->B_Novo->hint(), QStringLiteral("Gerar Boletim Abate"));
    EXPECT_FALSE(t->Novo1->isVisible());
    EXPECT_FALSE(t->Novo1->isEnabled());
    EXPECT_TRUE(t->B_Pesquisa_Principal->isHidden());
    EXPECT_FALSE(t->B_Altera->isEnabled());
    EXPECT_FALSE(t->B_Exclui->isEnabled());
    EXPECT_FALSE(t->B_Print->isEnabled());

    ASSERT_EQ(t->DBGrid1->columnCount(), 3);
    const std::tuple<const char*, const char*, int> colunas[] = {
        {"NUMERO_ANO", "Número", 110}, {"DATA", "Data", 147}, {"DESCRICAO_GRUPO_ESPECIE", "Espécie", 470}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(t->DBGrid1->column(i).fieldName, QString::fromUtf8(std::get<0>(colunas[i])));
        EXPECT_EQ(t->DBGrid1->column(i).title, QString::fromUtf8(std::get<1>(colunas[i])));
        EXPECT_EQ(t->DBGrid1->column(i).width, std::get<2>(colunas[i]));
    }
    const std::tuple<ui::FlatButton*, const char*, int> barra[] = {
        {t->B_ImprimeBoletim, "Imprimir &Boletim", 150},
        {t->B_ImprimeDemonstrativo, "Imprimir &Demonstrativo", 150},
        {t->SpeedButton1, "Manutenção Boletim", 150},
        {t->SpeedButton2, "Manutenção Demonstrativo", 162},
        {t->SpeedButton3, "Observação Boletim", 150}};
    for (const auto& [b, texto, largura] : barra) {
        EXPECT_EQ(b->text(), QString::fromUtf8(texto));
        EXPECT_EQ(b->width(), largura);
    }
}

TEST_F(Lista, CompanyListOffersOnlyPermittedCompanies) {
    usuario(QStringLiteral("CONSULTA"));  // granted company 1 only
    auto* t = abreLista();
    EXPECT_EQ(t->Q_Empresa.recordCount(), 1);
    EXPECT_EQ(t->DBLookupComboBox1->count(), 1);
}

TEST_F(Lista, ListingFollowsCompanyRangeAndKindOfSlaughter) {
    const double d = hoje();
    boletim({.id = 1, .data = d, .numero = 1, .tipo = "'P'"});
    boletim({.id = 2, .data = d, .numero = 2, .tipo = "'T'"});
    boletim({.id = 3, .data = d, .numero = 3, .tipo = "NULL"});
    boletim({.id = 4, .data = d - 1, .numero = 4, .tipo = "'P'"});
    boletim({.id = 5, .empresa = 2, .data = d, .numero = 5});
    boletim({.id = 6, .data = d, .numero = 6, .grupo = 99});  // group that does not exist
    auto* t = abreLista();

    struct Caso {
        int abate;
        double inicio;
        QList<double> esperados;
    };
    const Caso casos[] = {
        {0, d, {1, 3}},           // Próprio: null counts as own slaughter
        {1, d, {2}},              // Terceiro
        {2, d, {1, 2, 3}},        // Todos
        {0, d - 1, {1, 3, 4}},    // both ends of the range included
    };
    for (const auto& c : casos) {
        t->RadioGroup1->setItemIndex(c.abate);
        t->AdrockDateTimeEdit1->setDate(dataDe(c.inicio));
        t->B_Localiza->click();
        EXPECT_EQ(idsListados(t), c.esperados) << "abate " << c.abate;
    }

    // Another company is used from the next query on, not at once.
    t->RadioGroup1->setItemIndex(0);
    t->AdrockDateTimeEdit1->setDate(dataDe(d));
    t->B_Localiza->click();
    t->Q_Empresa.locate(QStringLiteral("CODIGO_EMPRESA"), {2.0});
    EXPECT_EQ(idsListados(t), QList<double>({1, 3}));
    t->B_Localiza->click();
    EXPECT_EQ(idsListados(t), QList<double>({5}));
}

// Under "Todos" a column tells each row's kind, so two bulletins of the same
// day and group differ at a glance; it sorts and filters as the other
// columns. A list of one kind does not show it.
TEST_F(Lista, KindColumnUnderTodos) {
    boletim({.id = 1, .numero = 1, .tipo = "'T'"});
    boletim({.id = 2, .numero = 1, .tipo = "'P'"});
    boletim({.id = 3, .numero = 2, .tipo = "NULL"});
    auto* t = abreLista();
    // Rows in the grid's order: the bulletin's id and the kind cell.
    auto linhas = [&] {
        QStringList out;
        const db::Field& id = t->MainTable.fieldByName(QStringLiteral("ID_BOLETIM_ABATE"));
        for (int r = 0; r < t->DBGrid1->model()->rowCount(); ++r)
            out << QStringLiteral("%1 %2").arg(t->MainTable.valueAt(r + 1, id).toInt())
                       .arg(t->DBGrid1->model()->data(t->DBGrid1->model()->index(r, 3)).toString());
        return out;
    };
    EXPECT_EQ(t->DBGrid1->columnCount(), 3);
    t->RadioGroup1->setItemIndex(int(boletim::Abate::Todos));
    EXPECT_EQ(t->DBGrid1->columnCount(), 3);  // the list still holds one kind
    t->B_Localiza->click();
    ASSERT_EQ(t->DBGrid1->columnCount(), 4);
    EXPECT_EQ(t->DBGrid1->column(3).fieldName, QStringLiteral("DESCRICAO_TIPO_ABATE"));
    EXPECT_EQ(t->DBGrid1->column(3).title, QStringLiteral("Abate"));
    QStringList vistas = linhas();
    std::sort(vistas.begin(), vistas.end());
    EXPECT_EQ(vistas, QStringList({QStringLiteral("1 Terceiro"), QStringLiteral("2 Próprio"),
                                   QStringLiteral("3 Próprio")}));

    // A click on its title sorts by it; the column stays.
    emit t->DBGrid1->titleClicked(3);
    ASSERT_EQ(t->DBGrid1->columnCount(), 4);
    vistas = linhas();
    ASSERT_EQ(vistas.size(), 3);
    EXPECT_EQ(vistas[2], QStringLiteral("1 Terceiro"));

    // The filter's clause names it after the closing parenthesis.
    QStringList filtrado = boletim::sql::mainTable();
    filtrado << WhereMarker << QStringLiteral("WHERE   \"DESCRICAO_TIPO_ABATE\" LIKE :FILTRO_1");
    t->MainTable.close();
    t->MainTable.setSql(filtrado);
    t->MainTable.paramByName(QStringLiteral("FILTRO_1")).setAsString(QStringLiteral("Terc%"));
    t->MainTable.open();
    EXPECT_EQ(linhas(), QStringList{QStringLiteral("1 Terceiro")});

    t->RadioGroup1->setItemIndex(int(boletim::Abate::Proprio));
    t->B_Localiza->click();
    EXPECT_EQ(t->DBGrid1->columnCount(), 3);
}

TEST_F(Lista, NumberAndFormatsOfTheListedRow) {
    boletim({.id = 1, .numero = 7, .saidaEmPe = "2.6", .saldo = "10.4"});
    auto* t = abreLista();
    ASSERT_EQ(t->MainTable.recordCount(), 1);
    EXPECT_EQ(t->MainTable.fieldByName(QStringLiteral("NUMERO_ANO")).asString(),
              QStringLiteral(" 007/%1").arg(fmt::yearOf(hoje())));
    EXPECT_EQ(t->MainTable.fieldByName(QStringLiteral("DESCRICAO_GRUPO_ESPECIE")).asString(), QStringLiteral("BOVINOS"));
    EXPECT_EQ(t->MainTable.fieldByName(QStringLiteral("QTDE_SAIDA_EMPE")).displayText(), QStringLiteral("3"));
    EXPECT_EQ(t->MainTable.fieldByName(QStringLiteral("SALDO_PROXIMO_BOLETIM")).displayText(), QStringLiteral("10"));
    EXPECT_TRUE(t->B_Altera->isEnabled());
    EXPECT_TRUE(t->B_Exclui->isEnabled());
}

// "&Gerar": right after showing it follows the insert permission alone; after
// "&Localiza" or a change of date it needs an empty list and one day.
TEST_F(Lista, GerarRuleAndPermission) {
    const double d = hoje();
    boletim({.id = 1, .data = d - 3});
    auto* t = abreLista();
    EXPECT_TRUE(t->B_Novo->isEnabled());  // empty list, one day

    t->AdrockDateTimeEdit1->setDate(dataDe(d - 3));
    EXPECT_FALSE(t->B_Novo->isEnabled());  // a range of days, judged on the list still shown
    t->AdrockDateTimeEdit2->setDate(dataDe(d - 3));
    EXPECT_TRUE(t->B_Novo->isEnabled());   // one day again, list not queried yet (empty)
    t->B_Localiza->click();
    EXPECT_FALSE(t->B_Novo->isEnabled());  // the day has a bulletin
    EXPECT_FALSE(t->Novo1->isEnabled());

    // Showing again: the template's rule runs last and follows the permission only.
    t->hide();
    t->showModeless();
    QApplication::processEvents();
    EXPECT_EQ(t->MainTable.recordCount(), 0);  // showing queries today again
    EXPECT_TRUE(t->B_Novo->isEnabled());
}

TEST_F(Lista, GerarStaysDisabledWithoutInsertPermission) {
    usuario(QStringLiteral("CONSULTA"));
    auto* t = abreLista();
    EXPECT_FALSE(t->B_Novo->isEnabled());
    t->B_Localiza->click();
    EXPECT_FALSE(t->B_Novo->isEnabled());  // empty list and one day are not enough
    t->AdrockDateTimeEdit1->setDate(dataDe(hoje() - 1));
    t->AdrockDateTimeEdit1->setDate(dataDe(hoje()));
    EXPECT_FALSE(t->B_Novo->isEnabled());
}

// The date edits take a whole date typed over the selection, with or without
// the slashes; an impossible or incomplete one is refused with a message and
// keeps the focus and the text, never turned into another date.
TEST_F(Lista, DateEditsTakeAWholeTypedDateAndRefuseAnImpossibleOne) {
    auto* t = abreLista();
    QApplication::setActiveWindow(t);
    ui::DateEdit* e1 = t->AdrockDateTimeEdit1;
    ui::DateEdit* e2 = t->AdrockDateTimeEdit2;
    auto digita = [](ui::DateEdit* e, const QString& texto) {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, texto);
    };
    const std::pair<QString, QDate> validas[] = {
        {QStringLiteral("15/03/2024"), QDate(2024, 3, 15)},
        {QStringLiteral("01042024"), QDate(2024, 4, 1)},
        {QStringLiteral("29/02/2024"), QDate(2024, 2, 29)},
    };
    for (const auto& [texto, data] : validas) {
        digita(e1, texto);
        EXPECT_TRUE(errosDurante([&] { e2->setFocus(); }).isEmpty()) << texto.toStdString();
        EXPECT_EQ(e1->date(), data) << texto.toStdString();
        EXPECT_EQ(e1->text(), data.toString(QStringLiteral("dd/MM/yyyy")));
    }
    const QDate antes = e1->date();
    const std::pair<QString, QString> invalidas[] = {
        {QStringLiteral("31/02/2024"), QStringLiteral("31/02/2024")},
        {QStringLiteral("29022023"), QStringLiteral("29/02/2023")},
        {QStringLiteral("15/13/2024"), QStringLiteral("15/13/2024")},
        {QStringLiteral("15/03/20"), QStringLiteral("15/03/20__")},
    };
    for (const auto& [texto, mostrado] : invalidas) {
        QApplication::setActiveWindow(t);
        digita(e1, texto);
        const QStringList erros = errosDurante([&] { e2->setFocus(); });
        EXPECT_EQ(erros, QStringList{QStringLiteral("'%1' não é uma data válida").arg(mostrado)}) << texto.toStdString();
        EXPECT_EQ(t->focusWidget(), e1) << texto.toStdString();
        EXPECT_EQ(e1->displayText(), mostrado);
        EXPECT_EQ(e1->date(), antes);
    }
    // Corrected, the edit lets go.
    QApplication::setActiveWindow(t);
    digita(e1, QStringLiteral("28/02/2024"));
    EXPECT_TRUE(errosDurante([&] { e2->setFocus(); }).isEmpty());
    EXPECT_EQ(t->focusWidget(), e2);
    EXPECT_EQ(e1->date(), QDate(2024, 2, 28));
}

TEST_F(Lista, GroupingBoxFollowsTheCurrentRow) {
    boletim({.id = 1, .numero = 1, .agrupado = "1"});
    boletim({.id = 2, .numero = 2, .agrupado = "0"});
    boletim({.id = 3, .numero = 3, .agrupado = "NULL"});
    boletim({.id = 4, .numero = 4, .agrupado = "7"});
    auto* t = abreLista();
    QCheckBox* box = t->ChkBxGerarPorGrupoEspecie;
    auto vaiPara = [&](double id) {
        ASSERT_TRUE(t->MainTable.locate(QStringLiteral("ID_BOLETIM_ABATE"), {id}));
    };

    vaiPara(2);
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(box->isEnabled());
    vaiPara(3);  // null: the user chooses, the mark stays
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(box->isEnabled());
    box->setChecked(true);
    vaiPara(4);  // another value changes nothing
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(box->isEnabled());
    vaiPara(1);
    EXPECT_TRUE(box->isChecked());
    EXPECT_FALSE(box->isEnabled());
    vaiPara(4);
    EXPECT_TRUE(box->isChecked());
    EXPECT_FALSE(box->isEnabled());
}

class Exclusao : public BulletinTest {
protected:
    void filhos(int boletimId, int base) {
        exec(QStringLiteral("INSERT INTO ZUVRA_PEC.BOLETIM_ABATE_CERTIFICADO(ID_BOLETIM_ABATE_CERTIFICADO, "
                            "ID_BOLETIM_ABATE, TIPO, NUMERO_CERTIFICADO, UF, VALOR_CREDITO) VALUES (%1, %2, 1, 'X', 'SP', 10)")
                 .arg(base).arg(boletimId));
        exec(QStringLiteral("INSERT INTO ZUVRA_PEC.REL_BOLETIM_ABATE(ID_REL_BOLETIM_ABATE, ID_BOLETIM_ABATE, "
                            "LOCALIDADE_UF, QUANTIDADE) VALUES (%1, %2, 'DE', 3)").arg(base).arg(boletimId));
        exec(QStringLiteral("INSERT INTO ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS(ID_REL_DEMONSTRATIVO_ICMS, ID_BOLETIM_ABATE, "
                            "UF) VALUES (%1, %2, 'MG')").arg(base).arg(boletimId));
    }
    double conta(const char* tabela, int boletimId) {
        return numero(QStringLiteral("SELECT COUNT(*) FROM ZUVRA_PEC.%1 WHERE ID_BOLETIM_ABATE = %2")
                          .arg(QLatin1String(tabela)).arg(boletimId));
    }
};

TEST_F(Exclusao, YesDeletesTheBulletinAndItsThreeKindsOfChildren) {
    boletim({.id = 1, .numero = 1});
    boletim({.id = 2, .numero = 2});
    filhos(1, 10);
    filhos(2, 20);
    auto* t = abreLista();
    ASSERT_TRUE(t->MainTable.locate(QStringLiteral("ID_BOLETIM_ABATE"), {1.0}));  // not the last one
    dialogos.answers = {QMessageBox::Yes};
    t->B_Exclui->click();

    ASSERT_EQ(dialogos.calls.size(), 1u);
    EXPECT_EQ(dialogos.calls[0].text, QStringLiteral("Deseja excluir o registro? "));
    EXPECT_EQ(dialogos.calls[0].caption, QStringLiteral("Atenção"));
    EXPECT_EQ(dialogos.calls[0].icon, ui::DialogService::Icon::Question);
    EXPECT_EQ(dialogos.calls[0].buttons, QMessageBox::Yes | QMessageBox::No);
    for (const char* tabela : {"BOLETIM_ABATE", "BOLETIM_ABATE_CERTIFICADO", "REL_BOLETIM_ABATE", "REL_DEMONSTRATIVO_ICMS"}) {
        EXPECT_EQ(conta(tabela, 1), 0) << tabela;
        EXPECT_EQ(conta(tabela, 2), 1) << tabela;
    }
    EXPECT_EQ(idsListados(t), QList<double>({2}));
    EXPECT_FALSE(t->MainTable.updatesPending());
}

TEST_F(Exclusao, NoChangesNothing) {
    boletim({.id = 1});
    filhos(1, 10);
    auto* t = abreLista();
    dialogos.answers = {QMessageBox::No};
    t->B_Exclui->click();
    for (const char* tabela : {"BOLETIM_ABATE", "BOLETIM_ABATE_CERTIFICADO", "REL_BOLETIM_ABATE", "REL_DEMONSTRATIVO_ICMS"})
        EXPECT_EQ(conta(tabela, 1), 1) << tabela;
    EXPECT_EQ(t->MainTable.recordCount(), 1);
}

TEST_F(Exclusao, FailureLeavesBulletinAndChildrenInPlace) {
    boletim({.id = 1});
    filhos(1, 10);
    exec(QStringLiteral("INSERT INTO ZUVRA_FIS.LANCAMENTO_CONTABIL(ID_LANCAMENTO_CONTABIL, CODIGO_EMPRESA, DATA, "
                        "ID_BOLETIM_ABATE, ID_ESPECIE_GADO, CONTA_DEBITO, CONTA_CREDITO, VALOR) VALUES (1, 1, :D, 1, 1, 'D', "
                        "'C', 1)"),
         {testdb::dateParam(QStringLiteral("D"), 1)});
    // The bulletin's own deletion fails after its children and postings went.
    banco.refuseRows(QStringLiteral("TRAVA"), QStringLiteral("DELETE"), QStringLiteral("ZUVRA_PEC.BOLETIM_ABATE"),
                     QStringLiteral("OLD.ID_BOLETIM_ABATE = 1"), QStringLiteral("FOREIGN KEY constraint failed"));
    auto* t = abreLista();
    dialogos.answers = {QMessageBox::Yes};
    const QString mostrado = erroDe([&] { t->B_Exclui->click(); });
    EXPECT_FALSE(mostrado.isEmpty());
    for (const char* tabela : {"BOLETIM_ABATE", "BOLETIM_ABATE_CERTIFICADO", "REL_BOLETIM_ABATE", "REL_DEMONSTRATIVO_ICMS"})
        EXPECT_EQ(conta(tabela, 1), 1) << tabela;
    EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM ZUVRA_FIS.LANCAMENTO_CONTABIL WHERE ID_BOLETIM_ABATE = 1")), 1);
    EXPECT_EQ(t->MainTable.recordCount(), 1);
    EXPECT_FALSE(t->MainTable.updatesPending());
}

// The accounting postings of a generated bulletin go with it: generating the
// day again posts the slaughter once.
TEST_F(Exclusao, DeletedBulletinTakesItsPostingsAndTheDayIsPostedOnceAgain) {
    const double d = hoje();
    exec(QStringLiteral("UPDATE ZUVRA_PEC.PARAMETROS SET CTB_ONLINE = 1 WHERE CODIGO_EMPRESA = 1"));
    const int sp = propriedade(true);
    ordem(100, d);
    notaProdutor(100, 100, sp, d, 1, 10);
    acerto(100, 100);
    notaEntrada(1000, 100, sp, d, 1, 10);
    const auto lancamentos = [&] {
        return numero(QStringLiteral("SELECT COUNT(*) FROM ZUVRA_FIS.LANCAMENTO_CONTABIL WHERE CODIGO_EMPRESA = 1"));
    };
    const auto valor = [&] {
        return numero(QStringLiteral("SELECT SUM(VALOR) FROM ZUVRA_FIS.LANCAMENTO_CONTABIL WHERE CODIGO_EMPRESA = 1"));
    };
    auto* t = abreLista();
    t->B_Novo->click();
    ASSERT_EQ(t->MainTable.recordCount(), 1);
    const double postados = lancamentos(), total = valor();
    ASSERT_GT(postados, 0) << "the fixture posts nothing";
    dialogos.answers = {QMessageBox::Yes};
    t->B_Exclui->click();
    EXPECT_EQ(t->MainTable.recordCount(), 0);
    EXPECT_EQ(lancamentos(), 0);
    t->B_Novo->click();
    EXPECT_EQ(t->MainTable.recordCount(), 1);
    EXPECT_EQ(lancamentos(), postados);
    EXPECT_DOUBLE_EQ(valor(), total);
    EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM ZUVRA_FIS.LANCAMENTO_CONTABIL L WHERE NOT EXISTS (SELECT 1 FROM "
                                    "ZUVRA_PEC.BOLETIM_ABATE B WHERE B.ID_BOLETIM_ABATE = L.ID_BOLETIM_ABATE)")), 0);
}

TEST_F(Exclusao, WithoutDeletePermissionNothingIsAsked) {
    usuario(QStringLiteral("FISCAL"));
    boletim({.id = 1});
    auto* t = abreLista();
    EXPECT_FALSE(t->B_Exclui->isEnabled());
    t->Exclui1->trigger();
    EXPECT_TRUE(dialogos.calls.empty());
    EXPECT_EQ(conta("BOLETIM_ABATE", 1), 1);
}

// A list that fails to open again is empty: its row actions (toolbar, menu
// and the bottom bar) go off with it and come back with the rows.
TEST_F(Lista, AListThatFailsToOpenTurnsItsRowActionsOff) {
    boletim({.id = 1});
    auto* t = abreLista();
    const auto acoes = [t] {
        QList<bool> on;
        for (QWidget* w : std::initializer_list<QWidget*>{t->B_Altera, t->B_Exclui, t->B_Print, t->B_ImprimeBoletim,
                                                          t->B_ImprimeDemonstrativo, t->SpeedButton1, t->SpeedButton2,
                                                          t->SpeedButton3})
            on << w->isEnabled();
        for (QAction* a : {t->Altera1, t->Exclui1, t->Imprime1})
            on << a->isEnabled();
        return on;
    };
    const QList<bool> todas(11, true), nenhuma(11, false);
    ASSERT_EQ(acoes(), todas);

    const auto renomeia = [this](const char* de, const char* para) {
        banco.native(QStringLiteral(R"(ALTER TABLE "ZUVRA_PEC.%1" RENAME TO "ZUVRA_PEC.%2")").arg(QLatin1String(de), QLatin1String(para)),
                     QStringLiteral(R"(ALTER TABLE "ZUVRA_PEC"."%1" RENAME TO "%2")").arg(QLatin1String(de), QLatin1String(para)));
    };
    renomeia("GRUPO_ESPECIE", "GRUPO_ESPECIE_FORA");
    EXPECT_FALSE(erroDe([&] { t->B_Localiza->click(); }).isEmpty());
    EXPECT_FALSE(t->MainTable.active());
    EXPECT_EQ(acoes(), nenhuma);

    renomeia("GRUPO_ESPECIE_FORA", "GRUPO_ESPECIE");
    EXPECT_TRUE(erroDe([&] { t->B_Localiza->click(); }).isEmpty());
    EXPECT_EQ(t->MainTable.recordCount(), 1);
    EXPECT_EQ(acoes(), todas);

    // A query that returns no row leaves them off as well.
    t->AdrockDateTimeEdit1->setDate(dataDe(hoje() - 1));
    t->AdrockDateTimeEdit2->setDate(dataDe(hoje() - 1));
    t->B_Localiza->click();
    EXPECT_EQ(t->MainTable.recordCount(), 0);
    EXPECT_EQ(acoes(), nenhuma);
}

// The server restarted under the open screen: the next "&Localiza" says the
// connection was lost (shown without asking the server) and leaves an empty
// list without row actions; the one after lists again on a new session.
TEST_F(Lista, ARestartOfTheServerCostsOneMessage) {
    if (!banco.server() || qEnvironmentVariableIsEmpty("BA_TEST_PG_CTL"))
        GTEST_SKIP() << "needs the server target and a server to restart (BA_TEST_PG_CTL)";
    boletim({.id = 1});
    auto* t = abreLista();
    ASSERT_EQ(t->MainTable.recordCount(), 1);
    const QString ctl = qEnvironmentVariable("BA_TEST_PG_CTL");
    ASSERT_EQ(QProcess::execute(ctl, {QStringLiteral("stop")}), 0);
    ASSERT_EQ(QProcess::execute(ctl, {QStringLiteral("start")}), 0);

    const QString mostrado = erroDe([&] { t->B_Localiza->click(); });
    EXPECT_TRUE(mostrado.startsWith(QStringLiteral("A conexão com o servidor de banco de dados foi perdida")))
        << mostrado.toStdString();
    EXPECT_TRUE(F_Erro->sMensagemTecnica.startsWith(QLatin1String("ORA-03113"))) << F_Erro->sMensagemTecnica.toStdString();
    EXPECT_FALSE(t->MainTable.active());
    EXPECT_FALSE(t->B_Altera->isEnabled());
    EXPECT_FALSE(t->SpeedButton1->isEnabled());

    EXPECT_TRUE(erroDe([&] { t->B_Localiza->click(); }).isEmpty());
    EXPECT_EQ(t->MainTable.recordCount(), 1);
    EXPECT_TRUE(t->B_Altera->isEnabled());
    EXPECT_TRUE(t->SpeedButton1->isEnabled());
    // The session is the user's and the company's again: the list's company
    // query and the permissions answer as before.
    EXPECT_EQ(numero(QStringLiteral("SELECT ZUVRA.PKG_ZUVRA.GET_EMPRESA FROM DUAL")), 1);
}
