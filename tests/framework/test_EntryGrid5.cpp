// The list template: button rule with each permission, title-click sort and
// the filter action in both orders, kept criteria, failed filters, the
// listing title and the Enter rule.

#include "Drive.h"
#include "Fixture.h"
#include "Screens.h"

#include "framework/C_FiltroGlobal2.h"
#include "platform/ui/Language.h"

#include <QPlainTextEdit>

namespace fwtest {
namespace {

// Runs the list screen against the item table. A test picks the permissions and the lower bound
// for VALOR, shows the screen so that it opens its query and applies the button rule, then clicks
// titles or the filter button. The resulting SQL is compared line by line as well as the rows,
// because later sorts and filters find their place in the text by its marker lines.
class EntryGridTest : public DbTest {
protected:
    // The events are processed so that work started by the showing is finished before a test reads
    // buttons or rows.
    void show(TF_TesteLista& s) {
        s.show();
        QApplication::processEvents();
    }
    // Runs the filter dialog with these rows.
    void filtra(TF_TesteLista& s, const std::vector<Criterio>& rows, bool ok = true, bool clear = false) {
        // Queued before the click, because the filter dialog blocks inside it. The arguments are
        // copied into the callback. With clear set, the new rows take the place of the kept
        // criteria.
        whenModal([rows, ok, clear](QWidget* w) {
            auto* d = qobject_cast<TF_FiltroGlobal2*>(w);
            ASSERT_NE(d, nullptr);
            preencheFiltro(d, rows, ok, clear);
        });
        mouseClick(s.B_Filtro);
    }
    // Builds an expected SQL text as the base lines followed by the added sections. The comparison
    // is exact, so the order matters: the WHERE section stands ahead of the ORDER BY section.
    static QStringList with(QStringList a, const QStringList& b) { return a + b; }
};

TEST_F(EntryGridTest, ButtonRuleFollowsPermissionsAndRows) {
    struct Case {
        const char* name;
        int noInsert, noDelete;
        double minimo;          // 100 leaves the list empty
        bool openedBefore;      // the query was open before the showing read the flags
        bool novo, altera, exclui, imprime;
    };
    // New depends on the insert permission alone, even in an empty list. Change and print need at
    // least one row, and delete needs a row plus its permission. The bound 6 leaves ALFA, BETA and
    // DELTA, since GAMA has 5.
    const std::vector<Case> cases = {
        {"all permitted, rows", 0, 0, 6, false, true, true, true, true},
        {"no insert", 1, 0, 6, false, false, true, true, true},
        {"no delete", 0, 1, 6, false, true, true, false, true},
        {"no delete, query open before", 0, 1, 6, true, true, true, false, true},
        {"empty result", 0, 0, 100, false, true, false, false, false},
        {"empty result, no insert", 1, 0, 100, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        permissions(c.noInsert, 0, c.noDelete);
        TF_TesteLista s(c.minimo);
        // The rows are then already loaded when the flags are read, so the rule has to be applied
        // again on showing and cannot rely on the opening of the query.
        if (c.openedBefore)
            s.MainTable.open();
        show(s);
        EXPECT_EQ(s.B_Novo->isEnabled(), c.novo);
        EXPECT_EQ(s.B_Altera->isEnabled(), c.altera);
        EXPECT_EQ(s.B_Exclui->isEnabled(), c.exclui);
        EXPECT_EQ(s.B_Print->isEnabled(), c.imprime);
        // The menu items must agree with their buttons, or a shortcut could start an action whose
        // button is disabled.
        EXPECT_EQ(s.Novo1->isEnabled(), c.novo);
        EXPECT_EQ(s.Altera1->isEnabled(), c.altera);
        EXPECT_EQ(s.Exclui1->isEnabled(), c.exclui);
        EXPECT_EQ(s.Imprime1->isEnabled(), c.imprime);
        EXPECT_TRUE(s.B_Filtro->isEnabled() && s.B_Sair->isEnabled() && s.Filtro1->isEnabled());
        s.close();
    }
}

TEST_F(EntryGridTest, HiddenButtonKeepsItsStateAndDisabledItemDoesNothing) {
    permissions(0, 0, 1);
    TF_TesteLista s;
    // Set before showing, so the rule meets an already hidden button when it runs.
    s.B_Altera->setVisible(false);
    s.B_Altera->setEnabled(false);
    show(s);
    EXPECT_FALSE(s.B_Altera->isEnabled());   // rows exist, but a hidden button is left alone
    EXPECT_FALSE(s.Altera1->isEnabled());
    // Ctrl+Del on a disabled "&Exclui" does nothing; Ins on an enabled "&Novo" runs it.
    s.activateWindow();
    // Shortcuts are delivered to the active window, so without this the zero count for Ctrl+Del
    // would prove nothing. The Ins key that follows confirms that shortcuts do arrive.
    QApplication::setActiveWindow(&s);
    s.DBGrid1->setFocus();
    keyClick(s.DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
    keyClick(s.DBGrid1, Qt::Key_Insert);
    EXPECT_EQ(s.exclui, 0);
    EXPECT_EQ(s.novo, 1);
}

// The sort comes first, so the later filter has to be inserted in the middle of the text and not
// appended.
TEST_F(EntryGridTest, SortThenFilterKeepsBothSections) {
    TF_TesteLista s;
    show(s);
    EXPECT_EQ(column(s.MainTable, QStringLiteral("NOME")),
              (QStringList{"ALFA", "BETA", "DELTA"}));
    clickTitle(s.DBGrid1, 1);   // Nome
    // No filter exists yet, but the WHERE marker is written anyway. It reserves the place ahead of
    // ORDER BY where the filter below goes.
    EXPECT_EQ(s.MainTable.sql(), with(listaSql(), {WhereMarker, OrderByMarker, "ORDER BY \"NOME\""}));
    clickTitle(s.DBGrid1, 3);   // Valor: only the ORDER BY line changes
    EXPECT_EQ(s.MainTable.sql(), with(listaSql(), {WhereMarker, OrderByMarker, "ORDER BY \"VALOR\""}));
    EXPECT_EQ(column(s.MainTable, QStringLiteral("NOME")), (QStringList{"ALFA", "DELTA", "BETA"}));
    clickTitle(s.DBGrid1, 3);   // the same title again: still ascending
    EXPECT_EQ(column(s.MainTable, QStringLiteral("NOME")), (QStringList{"ALFA", "DELTA", "BETA"}));

    // A criterion holds the connector, the field, the operator and up to two values; the first row
    // has no connector. NOME above ALFA drops ALFA from ALFA, DELTA, BETA and keeps the order by
    // value.
    filtra(s, {{"", "NOME", "MAIOR", "ALFA", ""}});
    EXPECT_EQ(s.MainTable.sql(), with(listaSql(), {WhereMarker, "WHERE ", "  \"NOME\" > :FILTRO_1", OrderByMarker,
                                                   "ORDER BY \"VALOR\""}));
    // :MINIMO kept its value by position: GAMA (5) stays out.
    EXPECT_EQ(column(s.MainTable, QStringLiteral("NOME")), (QStringList{"DELTA", "BETA"}));
    // The accepted criterion is kept on the screen so that the next filter dialog can start from
    // it.
    EXPECT_EQ(s.Q_Criterio_Filtro2.recordCount(), 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(EntryGridTest, FilterThenSortAndCriteriaKeptForTheNextFilter) {
    TF_TesteLista s;
    show(s);
    filtra(s, {{"", "NOME", "DIFERENTE", "ALFA", ""}});
    EXPECT_EQ(s.MainTable.sql(), with(listaSql(), {WhereMarker, "WHERE ", "  \"NOME\" <> :FILTRO_1"}));
    // The WHERE marker is already there from the filter, so the sort adds its own marker and line
    // and no second WHERE marker.
    clickTitle(s.DBGrid1, 3);
    EXPECT_EQ(s.MainTable.sql(), with(listaSql(), {WhereMarker, "WHERE ", "  \"NOME\" <> :FILTRO_1", OrderByMarker,
                                                   "ORDER BY \"VALOR\""}));
    EXPECT_EQ(column(s.MainTable, QStringLiteral("NOME")), (QStringList{"DELTA", "BETA"}));

    // The next filter starts on the kept row; deleting it and pressing OK
    // removes the filter section and keeps the sort at the end.
    int keptRows = -1;
    QString keptField;
    // Written out here and not through filtra(), because the dialog's starting rows have to be
    // read before they are changed.
    whenModal([&](QWidget* w) {
        auto* d = qobject_cast<TF_FiltroGlobal2*>(w);
        keptRows = d->Q_Criterio.recordCount();
        keptField = d->Q_Criterio.fieldByName(QStringLiteral("CAMPO")).asString();
        mouseClick(d->DBNavigator1->button(ui::DBNavigator::Delete));
        mouseClick(d->B_OK);
    });
    mouseClick(s.B_Filtro);
    EXPECT_EQ(keptRows, 1);
    EXPECT_EQ(keptField, QStringLiteral("NOME"));
    // The WHERE marker goes together with the filter. A list that was sorted but never filtered
    // still has it, so the two texts differ although they select the same rows.
    EXPECT_EQ(s.MainTable.sql(), with(listaSql(), {OrderByMarker, "ORDER BY \"VALOR\""}));
    EXPECT_EQ(column(s.MainTable, QStringLiteral("NOME")), (QStringList{"ALFA", "DELTA", "BETA"}));
    EXPECT_EQ(s.Q_Criterio_Filtro2.recordCount(), 0);
    // Pressing OK with no criteria is accepted as removing the filter, with no error box.
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(EntryGridTest, CriteriaJoinWithoutParenthesesAndValuesAreBound) {
    // A bound of 0 lets GAMA in with its value of 5; the default bound would have hidden the row
    // the first criterion looks for.
    TF_TesteLista s(0);
    show(s);
    // GAMA, or (starting with B and dated 01/03 to 06/03): AND binds first.
    filtra(s, {{"", "NOME", "IGUAL", "GAMA", ""},
               {"OU", "NOME", "INICIADO", "B", ""},
               {"E", "DATA", "ENTRE", "01/03/2024", "06/03/2024"}});
    // Three criteria need four parameters because ENTRE takes two. No parentheses are written, so
    // the result rests on SQL's own precedence.
    EXPECT_EQ(s.MainTable.sql(),
              with(listaSql(), {WhereMarker, "WHERE ", "  \"NOME\" = :FILTRO_1", "OR  \"NOME\" LIKE :FILTRO_2",
                                "AND  \"DATA\" BETWEEN :FILTRO_3 AND :FILTRO_4"}));
    EXPECT_EQ(column(s.MainTable, QStringLiteral("NOME")), (QStringList{"BETA", "GAMA"}));
    // The wildcard is added to the bound value, not to the SQL text.
    EXPECT_EQ(s.MainTable.paramByName(QStringLiteral("FILTRO_2")).asString(), QStringLiteral("B%"));

    // A value that looks like SQL stays a value; DENTRO takes a list; NULO none.
    filtra(s, {{"", "NOME", "DENTRO", "'ALFA', DELTA", ""}, {"OU", "DATA", "NULO", "", ""}}, true, true);
    // The list is split into one parameter per item, with or without quotes around it. Numbering
    // starts again at 1 because the earlier criteria were cleared.
    EXPECT_EQ(s.MainTable.sqlLine(s.MainTable.sqlCount() - 2), QStringLiteral("  \"NOME\" IN (:FILTRO_1,:FILTRO_2)"));
    EXPECT_EQ(s.MainTable.sqlLine(s.MainTable.sqlCount() - 1), QStringLiteral("OR  \"DATA\" IS NULL "));
    EXPECT_EQ(column(s.MainTable, QStringLiteral("NOME")), (QStringList{"ALFA", "DELTA"}));
    filtra(s, {{"", "NOME", "CONTENDO", "' OR 1=1 --", ""}}, true, true);
    // The text is searched for literally and no name contains it. If it had been pasted into the
    // statement, the condition would have let every row through.
    EXPECT_TRUE(s.MainTable.isEmpty());
    EXPECT_FALSE(s.MainTable.sqlText().contains(QStringLiteral("1=1")));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(EntryGridTest, FailedOrCancelledFilterChangesNothing) {
    struct Case {
        const char* name;
        std::vector<Criterio> rows;
        bool ok;
        QString message;
    };
    // An empty message stands for a case that shows no dialog. INICIADO is given a valid date and
    // is still refused, because a pattern cannot be applied to a date; "abc" fails when the
    // criteria are tried against the database.
    const std::vector<Case> cases = {
        {"cancelled", {{"", "NOME", "IGUAL", "BETA", ""}}, false, {}},
        {"invalid date", {{"", "DATA", "IGUAL", "31/02/2024", ""}}, true,
         QStringLiteral("Data Inválida!\n\rFormato válido : DD/MM/AAAA")},
        {"LIKE on a date", {{"", "DATA", "INICIADO", "01/03/2024", ""}}, true,
         QStringLiteral("Data Inválida!\n\rFormato válido : DD/MM/AAAA")},
        {"ENTRE needs two dates", {{"", "DATA", "ENTRE", "01/03/2024", ""}}, true,
         QStringLiteral("Data Inválida!\n\rFormato válido : DD/MM/AAAA")},
        {"test fails in the database", {{"", "VALOR", "MAIOR", "abc", ""}}, true,
         QStringLiteral("Erro no Critério de Seleção!")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.calls.clear();
        TF_TesteLista s;
        show(s);
        // A working filter and sort are set up first, so each failure has both sections, the rows
        // and a kept criterion that it could damage.
        filtra(s, {{"", "NOME", "DIFERENTE", "ALFA", ""}});
        clickTitle(s.DBGrid1, 1);
        const QStringList before = s.MainTable.sql();
        filtra(s, c.rows, c.ok);
        EXPECT_EQ(s.MainTable.sql(), before);
        // The rows are compared as well as the text: the query must still be open with its old
        // parameter values, not just have its SQL put back.
        EXPECT_EQ(column(s.MainTable, QStringLiteral("NOME")), (QStringList{"BETA", "DELTA"}));
        ASSERT_EQ(s.Q_Criterio_Filtro2.recordCount(), 1);   // the earlier criteria stay kept
        s.Q_Criterio_Filtro2.first();
        // None of the refused rows uses DIFERENTE, so this operator proves that the kept criterion
        // is the earlier one.
        EXPECT_EQ(s.Q_Criterio_Filtro2.fieldByName(QStringLiteral("OPERADOR")).asString(), QStringLiteral("DIFERENTE"));
        if (c.message.isEmpty()) {
            EXPECT_TRUE(dialogs.calls.empty());
        } else {
            ASSERT_EQ(dialogs.calls.size(), 1u);
            EXPECT_EQ(dialogs.calls[0].text, c.message);
            EXPECT_EQ(dialogs.calls[0].icon, ui::DialogService::Icon::Error);
        }
        // The database failure is turned into the dialog's message and must not also reach the
        // general error handler.
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        s.close();
    }
}

TEST_F(EntryGridTest, ListingTitleFollowsTheLanguage) {
    TF_TesteLista s;
    show(s);
    mouseClick(s.B_Print);   // no grid set: nothing
    EXPECT_TRUE(s.listagens.isEmpty());
    // The print action works on this grid. Until it is set, the click above has nothing to list.
    s.Grid = s.DBGrid1;
    mouseClick(s.B_Print);
    ui::LanguageDispatcher::instance().setActiveLanguage(2);
    mouseClick(s.B_Print);
    EXPECT_EQ(s.B_Sair->text(), QStringLiteral("&Salir"));
    // The dispatcher is a single shared object, so the language is put back before the test ends;
    // otherwise later tests would see Spanish captions.
    ui::LanguageDispatcher::instance().setActiveLanguage(1);
    // The Spanish title has no space before the name and the other one does. Both are compared
    // exactly as produced.
    EXPECT_EQ(s.listagens, (QStringList{"Listagem Itens", "ListadoItens"}));
    EXPECT_EQ(s.B_Sair->text(), QStringLiteral("&Sair"));
}

TEST_F(EntryGridTest, EnterMovesOnOrToTheNextColumn) {
    TF_TesteLista s;
    show(s);
    s.activateWindow();
    QApplication::setActiveWindow(&s);
    s.Edit1->setFocus();
    keyClick(s.Edit1, Qt::Key_Return);
    EXPECT_TRUE(s.Edit2->hasFocus());
    s.DBGrid1->setFocus();
    // Index 3 is the last of the four columns, so Enter wraps round to 0; the next Enter makes an
    // ordinary step to 1.
    s.DBGrid1->setSelectedIndex(3);
    keyClick(s.DBGrid1, Qt::Key_Return);
    EXPECT_EQ(s.DBGrid1->selectedIndex(), 0);
    keyClick(s.DBGrid1, Qt::Key_Return);
    EXPECT_EQ(s.DBGrid1->selectedIndex(), 1);
}

TEST_F(EntryGridTest, EnterMovesOnFromAMultiLineEditorToo) {
    TF_TesteLista s;
    // The panel becomes the parent of the memo and deletes it, so the test does not.
    auto* memo = new QPlainTextEdit(s.component<QWidget>(QStringLiteral("Panel1")));
    s.component<QWidget>(QStringLiteral("Panel1"))->layout()->addWidget(memo);
    // Places the memo right after Edit2 in the focus chain, since moving on follows that order.
    QWidget::setTabOrder(s.Edit2, memo);
    show(s);
    s.activateWindow();
    QApplication::setActiveWindow(&s);
    memo->setFocus();
    memo->setPlainText(QStringLiteral("nota"));
    // A plain text editor would normally take this key as a line break, so the form has to act on
    // it first. The detail window leaves the key to its memo.
    keyClick(memo, Qt::Key_Return);
    EXPECT_FALSE(memo->hasFocus());
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("nota"));  // no line break typed
}

}  // namespace
}  // namespace fwtest
