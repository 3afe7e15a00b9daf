// The lookup dialogs driven as a user would: typing, choosing, clicking.

#include "data/TestDb.h"
#include "data/U_Datamodule_Library.h"
#include "lookup/C_PesquisaGlobal.h"
#include "lookup/C_PesquisaGlobal2.h"
#include "lookup/C_PesquisaGlobal5.h"
#include "platform/ui/Application.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>

#include <functional>
#include <memory>

namespace {

// Checks the search dialogs against a five-row table: which statement they build, what they bind,
// which row they return, and what happens on cancel, an empty result or a failing statement. Open
// blocks in a modal loop, so a test first queues its user actions with whenShown, then calls Open,
// and afterwards looks at what the actions copied into locals. The copies are needed because the
// query is closed again when Open returns. The fixture holds the database and the data module
// attached to it; Pesquisa1 adds a dialog whose whole statement the test supplies.
class Pesquisa : public ::testing::Test {
protected:
    void SetUp() override
    {
        testApp();
        qputenv("BOLETIMABATE_CONFIG", "/nonexistent/boletimabate.ini");
        db.createTable(QStringLiteral("ZUVRA.PESQ_TESTE"), QStringLiteral("(\"CODIGO\" NUMBER, \"NOME\" VARCHAR2(60))"));
        int codigo = 0;
        // The codes count from 1: BOI GORDO 1, VACA 2, AÇÃO 3, BOI MAGRO 4, novilho 5. The tests
        // rely on these codes, on exactly two names with BOI, and on the accented and the
        // lower-case name for the letter-case checks.
        for (const char* nome : {"BOI GORDO", "VACA", "AÇÃO", "BOI MAGRO", "novilho"})
            db.exec(QStringLiteral("INSERT INTO ZUVRA.PESQ_TESTE VALUES (:C, :N)"),
                    {testdb::param(QStringLiteral("C"), ++codigo), testdb::param(QStringLiteral("N"), QString::fromUtf8(nome))});
        dm = std::make_unique<TDataModule_Library>();
        dm->Database1.attach(db.handle());
    }
    // A test may install a dialog service that lives on its own stack; unhooking it here keeps
    // later tests from calling an object that is gone.
    void TearDown() override { ui::setDialogService(nullptr); }
    // Runs fn once the dialog is shown; closes it with Cancel when fn leaves it open.
    static void whenShown(ui::Form* dlg, std::function<void()> fn)
    {
        // The lambda runs later, from inside the loop of Open, so it keeps its own copy of fn. The
        // locals that fn refers to still live then, because the test is waiting in Open.
        whenModalShown([dlg, fn] {
            fn();
            // A dialog left open would keep Open from returning and hang the run. Rejected also
            // makes Open return an invalid value, which some tests expect.
            if (dlg->isVisible())
                dlg->closeWith(QDialog::Rejected);
        });
    }
    static void typeAndEnter(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // Declared before dm and so destroyed after it: the data module does not outlive the database
    // it is attached to. The dialog of the derived fixture goes before both.
    TestDb db;
    std::unique_ptr<TDataModule_Library> dm;
    // The key is selected twice, once under the name ROWID. Open counts columns from 1, so ROWID
    // is 1, CODIGO 2 and NOME 3; the grid counts from 0, which makes NOME column 2 there.
    const QString sql = QStringLiteral("SELECT CODIGO \"ROWID\", CODIGO, NOME FROM ZUVRA.PESQ_TESTE");
};

// The blanks around NOME in the order argument must be trimmed before the name is quoted, and the
// WHERE marker stays with nothing under it while no search has run. ROWID is left out of the field
// list and hidden in the grid, yet it still counts when a field is given by number.
TEST_F(Pesquisa, Variant5StatementLayoutAndDefaultFieldBeforeRowidLeaves)
{
    TF_PesquisaGlobal5 dlg;
    QStringList lines;
    QString field, op;
    QStringList fields;
    bool rowidHidden = false;
    whenShown(&dlg, [&] {
        lines = dlg.Query.sql();
        field = dlg.ComboBox1->currentText();
        op = dlg.ComboBox2->currentText();
        for (int i = 0; i < dlg.ComboBox1->count(); ++i)
            fields << dlg.ComboBox1->itemText(i);
        rowidHidden = dlg.DBGrid1->isColumnHidden(0);
    });
    EXPECT_FALSE(dlg.Open(sql, 2, 3, 3, pgStyle::pgWordSearch, QStringLiteral(" NOME ")).isValid());
    EXPECT_EQ(lines, (QStringList{QStringLiteral("SELECT * FROM ("), sql, QStringLiteral(")"),
                                  QStringLiteral("/* Clausula WHERE */"), QStringLiteral("/* Clausula ORDER BY */"),
                                  QStringLiteral("ORDER BY \"NOME\"")}));
    EXPECT_EQ(field, QStringLiteral("NOME")) << "field 3 counted with ROWID";
    EXPECT_EQ(op, QStringLiteral("Contendo"));
    EXPECT_EQ(fields, (QStringList{QStringLiteral("CODIGO"), QStringLiteral("NOME")}));
    EXPECT_TRUE(rowidHidden);
    EXPECT_FALSE(dlg.Query.active()) << "closed between lookups";
}

// The text vac matches VACA alone, so the dialog closes itself with that row and nobody presses
// OK. If it stayed open, whenShown would cancel it and toInt would give 0 instead of 2.
TEST_F(Pesquisa, Variant5SingleResultIsChosenAtOnce)
{
    TF_PesquisaGlobal5 dlg;
    whenShown(&dlg, [&] {
        EXPECT_FALSE(dlg.B_Localiza->isEnabled()) << "no text yet";
        typeAndEnter(dlg.Word_Search, QStringLiteral("vac"));
    });
    EXPECT_EQ(dlg.Open(sql, 2, 3, 3, pgStyle::pgWordSearch, {}).toInt(), 2);
}

// Two matches, codes 1 and 4, leave the choice to the user. OK on the first row in CODIGO order
// returns BOI GORDO, because the first number given to Open is 3, the position of NOME.
TEST_F(Pesquisa, Variant5SeveralResultsStayOnTheFirstRow)
{
    TF_PesquisaGlobal5 dlg;
    QStringList lines;
    QString bound;
    int rows = 0;
    whenShown(&dlg, [&] {
        typeAndEnter(dlg.Word_Search, QStringLiteral("  boi  "));
        lines = dlg.Query.sql();
        bound = dlg.Query.paramByName(TF_PesquisaGlobal2::parameterName()).value().toString();
        rows = dlg.Query.recordCount();
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.Query.recNo(), 1);
        dlg.OK1->trigger();
    });
    EXPECT_EQ(dlg.Open(sql, 3, 3, 3, pgStyle::pgWordSearch, QStringLiteral("CODIGO")).toString(),
              QStringLiteral("BOI GORDO"));
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(bound, QStringLiteral("%BOI%")) << "trimmed, upper case, between percent signs";
    // The six lines of the statement before a search plus one WHERE line, placed right after its
    // marker. ASSERT stops the test on another size, since the indexes below could run past the
    // list.
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[3], QStringLiteral("/* Clausula WHERE */"));
    EXPECT_EQ(lines[4], QStringLiteral("WHERE Upper(\"NOME\") LIKE :PESQUISA_VALOR"));
    EXPECT_EQ(lines[5], QStringLiteral("/* Clausula ORDER BY */"));
    EXPECT_EQ(lines[6], QStringLiteral("ORDER BY \"CODIGO\"")) << "the order stays";
}

// One open dialog runs the six searches in turn. The mode acts on both sides of the comparison:
// with RadioMinuscula the column becomes Lower("NOME") and NOVI is searched as novi, so novilho
// matches; with RadioIdentico neither side changes and NOVI finds nothing.
TEST_F(Pesquisa, LetterCaseModesAndAccentedLetters)
{
    TF_PesquisaGlobal2 dlg;
    struct Case { QRadioButton* radio; QString text; int rows; QString column; };
    std::vector<Case> cases = {
        {dlg.RadioMaiuscula, QStringLiteral("ação"), 0, QStringLiteral("Upper(\"NOME\")")},  // ç, ã stay lower case
        {dlg.RadioMaiuscula, QStringLiteral("AÇÃO"), 1, QStringLiteral("Upper(\"NOME\")")},
        {dlg.RadioMinuscula, QStringLiteral("NOVI"), 1, QStringLiteral("Lower(\"NOME\")")},
        {dlg.RadioIdentico, QStringLiteral("novi"), 1, QStringLiteral("\"NOME\"")},
        {dlg.RadioIdentico, QStringLiteral("NOVI"), 0, QStringLiteral("\"NOME\"")},
        {dlg.RadioIdentico, QStringLiteral("x' OR '1'='1"), 0, QStringLiteral("\"NOME\"")},
    };
    whenShown(&dlg, [&] {
        for (const Case& c : cases) {
            c.radio->setChecked(true);
            dlg.Word_Search->setText(c.text);
            dlg.B_Pesquisa->click();
            EXPECT_EQ(dlg.Query.recordCount(), c.rows) << c.text.toStdString();
            EXPECT_TRUE(dlg.Query.sqlText().contains(QStringLiteral("WHERE ") + c.column + QStringLiteral(" LIKE")));
            EXPECT_FALSE(dlg.Query.sqlText().contains(c.text)) << "the text is bound, never written";
        }
        // A new search replaces the condition of the one before, so a single marker is left after
        // six rounds.
        EXPECT_EQ(dlg.Query.sql().count(QStringLiteral("/* Clausula WHERE */")), 1);
    });
    dlg.Open(sql, 2, 3, 1, pgStyle::pgWordSearch);
}

TEST_F(Pesquisa, Variant2NeverChoosesByItselfAndSortsByTitle)
{
    TF_PesquisaGlobal2 dlg;
    QString first;
    whenShown(&dlg, [&] {
        dlg.ComboBox2->setCurrentText(QStringLiteral("="));
        dlg.Word_Search->setText(QStringLiteral("vaca"));
        dlg.B_Pesquisa->click();
        EXPECT_TRUE(dlg.isVisible()) << "one row, still open";
        EXPECT_EQ(dlg.Query.recordCount(), 1);
        // With Contendo the empty text is bound as two percent signs, which match all five names,
        // while the WHERE line stays in the statement for the check below.
        dlg.Word_Search->clear();
        dlg.ComboBox2->setCurrentText(QStringLiteral("Contendo"));
        dlg.B_Pesquisa->click();
        emit dlg.DBGrid1->titleClicked(2);  // NOME
        emit dlg.DBGrid1->titleClicked(2);  // always ascending
        const QStringList lines = dlg.Query.sql();
        EXPECT_EQ(lines.last(), QStringLiteral("ORDER BY \"NOME\""));
        EXPECT_EQ(lines.count(QStringLiteral("/* Clausula ORDER BY */")), 1);
        EXPECT_TRUE(lines.contains(QStringLiteral("WHERE Upper(\"NOME\") LIKE :PESQUISA_VALOR"))) << "search kept";
        dlg.Query.first();
        first = dlg.Query.fieldByName(QStringLiteral("NOME")).asString();
        // The key goes to the grid, where Return accepts the current row. The call to first() has
        // made that AÇÃO, code 3, the lowest name in the NOME order.
        dlg.DBGrid1->setFocus();
        QTest::keyClick(dlg.DBGrid1, Qt::Key_Return);  // OK
    });
    EXPECT_EQ(dlg.Open(sql, 2, 3, 1, pgStyle::pgWordSearch).toInt(), 3);
    EXPECT_EQ(first, QStringLiteral("AÇÃO"));
}

// With pgSingle the rows are offered without a search. This statement has no ROWID, so position 1
// is CODIGO, and record 4 in CODIGO order is code 4.
TEST_F(Pesquisa, ListOnlyHidesTheSearch)
{
    TF_PesquisaGlobal5 dlg;
    whenShown(&dlg, [&] {
        EXPECT_TRUE(dlg.Panel1->isHidden());
        EXPECT_TRUE(dlg.B_Localiza->isHidden());
        EXPECT_FALSE(dlg.Pesquisar1->isEnabled());
        EXPECT_EQ(dlg.focusWidget(), dlg.DBGrid1);
        dlg.Query.setRecNo(4);
        dlg.B_OK->click();
    });
    EXPECT_EQ(dlg.Open(QStringLiteral("SELECT CODIGO, NOME FROM ZUVRA.PESQ_TESTE"), 1, 1, 1, pgStyle::pgSingle,
                       QStringLiteral("CODIGO")).toInt(),
              4);
}

TEST_F(Pesquisa, OpenFailsBeforeShowing)
{
    TF_PesquisaGlobal5 dlg;
    bool shown = false;
    // The timer fires only while events are being served. Had Open shown the dialog, its modal
    // loop would run this lambda, which notes the fact and closes the dialog so that the test
    // fails instead of hanging.
    QTimer::singleShot(0, [&] { shown = dlg.isVisible(); if (shown) dlg.closeWith(QDialog::Rejected); });
    EXPECT_THROW(dlg.Open(QStringLiteral("SELECT * FROM ZUVRA.NAO_EXISTE"), 1, 1, 1, pgStyle::pgWordSearch, {}),
                 db::DbError);
    // Open threw before a loop ran, so the timer is still pending. Serving it here sets shown, and
    // keeps the lambda from firing in a later test, when the locals it refers to are gone.
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown);
}

// Predicado returns the comparison and also leaves the text to bind in ValorPesquisa, so the
// second check must follow the first for the same case. Blanks are trimmed, as " 10 " gives 10,
// and percent signs are added only for the three LIKE operators. An operator outside the list
// falls back to =, so its own text does not reach the statement.
TEST(Predicado, ComparisonAndBoundValueByOperator)
{
    testApp();
    TF_PesquisaGlobal2 dlg;
    struct Case { QString op, value, comparison, bound; };
    const Case cases[] = {
        {QStringLiteral("Contendo"), QStringLiteral(" ab "), QStringLiteral("LIKE :PESQUISA_VALOR"), QStringLiteral("%ab%")},
        {QStringLiteral("Iniciado"), QStringLiteral("ab"), QStringLiteral("LIKE :PESQUISA_VALOR"), QStringLiteral("ab%")},
        {QStringLiteral("Finalizado"), QStringLiteral("ab"), QStringLiteral("LIKE :PESQUISA_VALOR"), QStringLiteral("%ab")},
        {QStringLiteral(">="), QStringLiteral(" 10 "), QStringLiteral(">= :PESQUISA_VALOR"), QStringLiteral("10")},
        {QStringLiteral("<>"), QStringLiteral("x"), QStringLiteral("<> :PESQUISA_VALOR"), QStringLiteral("x")},
        {QStringLiteral("= 1 OR 1"), QStringLiteral("x"), QStringLiteral("= :PESQUISA_VALOR"), QStringLiteral("x")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dlg.Predicado(c.op, c.value), c.comparison) << c.op.toStdString();
        EXPECT_EQ(dlg.ValorPesquisa, c.bound) << c.op.toStdString();
    }
}

class Pesquisa1 : public Pesquisa {
protected:
    void SetUp() override
    {
        // The base goes first, since the dialog needs the application object and its statement
        // needs the table.
        Pesquisa::SetUp();
        dlg = std::make_unique<TF_PesquisaGlobal>();
        dlg->Query.setSqlText(QStringLiteral(
            "select CODIGO, NOME from ZUVRA.PESQ_TESTE where upper(NOME) like :WordSearch"));
        // Counted from 1 over the selected columns, so Open returns NOME.
        dlg->ResultField = 2;
        dlg->WordSearch = true;
    }
    std::unique_ptr<TF_PesquisaGlobal> dlg;
};

// Three lookups on one dialog: OK on a row, cancel, and OK with no row. Their order matters, as
// the second checks that the values of the first are kept and the third that they are dropped.
TEST_F(Pesquisa1, SearchModesBindTheParameterAndOkFillsResults)
{
    QString bound;
    int rows = 0;
    whenShown(dlg.get(), [&] {
        EXPECT_EQ(dlg->Query.recordCount(), 5) << "empty text matches all";
        // This mode matches the beginning of the name: the text is trimmed, put in upper case and
        // followed by one percent sign, so BOI% finds two rows, and last() lands on BOI MAGRO.
        dlg->RadioButton2->setChecked(true);
        typeAndEnter(dlg->Word_Search, QStringLiteral(" boi "));
        bound = dlg->Query.paramByName(QStringLiteral("WordSearch")).value().toString();
        rows = dlg->Query.recordCount();
        EXPECT_EQ(dlg->focusWidget(), dlg->DBGrid1);
        dlg->Query.last();
        dlg->OK1->trigger();
    });
    EXPECT_EQ(dlg->Open().toString(), QStringLiteral("BOI MAGRO"));
    EXPECT_EQ(bound, QStringLiteral("BOI%"));
    EXPECT_EQ(rows, 2);
    // GetResults counts from 1 and answers although the query is closed, so it gives values kept
    // from the accepted row.
    EXPECT_EQ(dlg->GetResults(1).toInt(), 4);
    EXPECT_EQ(dlg->GetResults(2).toString(), QStringLiteral("BOI MAGRO"));
    EXPECT_FALSE(dlg->Query.active());

    // Cancelled after an earlier OK: the earlier row's values stay.
    whenShown(dlg.get(), [&] { dlg->Cancela1->trigger(); });
    EXPECT_FALSE(dlg->Open().isValid());
    EXPECT_EQ(dlg->GetResults(2).toString(), QStringLiteral("BOI MAGRO"));
    EXPECT_EQ(dlg->Word_Search->text(), QString()) << "emptied on show";

    // OK on an empty result: nothing picked, every result null, none left
    // over from the earlier row.
    int shownRows = -1;
    whenShown(dlg.get(), [&] {
        typeAndEnter(dlg->Word_Search, QStringLiteral("nenhum assim"));
        shownRows = dlg->Query.recordCount();
        dlg->OK1->trigger();
    });
    EXPECT_FALSE(dlg->Open().isValid());
    EXPECT_EQ(shownRows, 0);
    for (int i = 1; i <= 2; ++i)
        EXPECT_FALSE(dlg->GetResults(i).isValid()) << i;
    EXPECT_ANY_THROW(dlg->GetResults(3));
}

// The text o leaves codes 1, 3, 4 and 5, as VACA has no o. The first row therefore tells the
// direction: 1 when ascending, 5 when descending, and 1 again at the third click.
TEST_F(Pesquisa1, TitleClickAlternatesTheDirection)
{
    QStringList firsts, statements;
    whenShown(dlg.get(), [&] {
        typeAndEnter(dlg->Word_Search, QStringLiteral("o"));
        for (int i = 0; i < 3; ++i) {
            emit dlg->DBGrid1->titleClicked(0);  // CODIGO
            statements << dlg->Query.sqlText();
            dlg->Query.first();
            firsts << dlg->Query.fieldByName(QStringLiteral("CODIGO")).asString();
        }
    });
    dlg->Open();
    EXPECT_THAT(statements[0].toStdString(), ::testing::EndsWith("order by \"CODIGO\" ASC /* ORDER ASC */"));
    EXPECT_THAT(statements[1].toStdString(), ::testing::EndsWith("order by \"CODIGO\" DESC /* ORDER DESC */"));
    EXPECT_THAT(statements[2].toStdString(), ::testing::EndsWith("order by \"CODIGO\" ASC /* ORDER ASC */"));
    // The second click replaces the clause of the first, while the where part in front of it
    // stays.
    EXPECT_EQ(statements[1].count(QStringLiteral("order by")), 1);
    EXPECT_THAT(statements[1].toStdString(), ::testing::HasSubstr("where upper(NOME) like :WordSearch"));
    EXPECT_EQ(firsts, (QStringList{QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("1")}));
}

// This statement already has an order by inside its parentheses, and sorting it by a title fails.
// The dialog must report that through the dialog service, put the earlier text back and open it
// again, so that all 5 rows are still there.
TEST_F(Pesquisa1, FailingSortReportsErroNoFiltroAndRestores)
{
    ui::ScriptedDialogs dialogs;
    ui::setDialogService(&dialogs);
    const QString original =
        QStringLiteral("select * from (select CODIGO, NOME from ZUVRA.PESQ_TESTE order by NOME) x");
    dlg->Query.setSqlText(original);
    // The statement has no :WordSearch parameter to bind.
    dlg->WordSearch = false;
    int rows = 0;
    whenShown(dlg.get(), [&] {
        emit dlg->DBGrid1->titleClicked(1);
        rows = dlg->Query.recordCount();
    });
    dlg->Open();
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].text, QStringLiteral("Erro no filtro!"));
    EXPECT_EQ(dlg->Query.sqlText(), original);
    EXPECT_EQ(rows, 5) << "reopened on the previous statement";
}

}  // namespace
