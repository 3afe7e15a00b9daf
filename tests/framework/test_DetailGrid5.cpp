// The detail template: the four openings, save through cached updates in a
// transaction (and its failure), the closing question, delete, the exit
// handler before saving, the restricted mode and its restoration, the Enter rule.

#include "Drive.h"
#include "Fixture.h"
#include "Screens.h"

namespace fwtest {
namespace {

// Drives a real detail window over the item table. A test that opens the window queues a closure
// with inside() first and then calls an opening method such as AlteraRegistro; the closure runs
// while that call is blocked in the modal window. What the closure sees is carried out in locals
// captured by reference, and the expectations after the call judge both those locals and the state
// left once the window has closed.
class DetailGridTest : public DbTest {
protected:
    // Reads the table with its own SELECT, not through the screen's query, so it shows what was
    // stored and not what is waiting in cached updates. The order by ID makes index 1 the row with
    // ID 2 as long as no row has been deleted.
    QStringList nomes() { return names(QStringLiteral("SELECT NOME FROM ZUVRA_PEC.FW_ITEM ORDER BY ID")); }
    // A missing row gives a null string, so a comparison fails normally where first() on an empty
    // list would be undefined behaviour.
    QString valorDe(int id) {
        const QStringList v =
            names(QStringLiteral("SELECT VALOR FROM ZUVRA_PEC.FW_ITEM WHERE ID = %1").arg(id));
        return v.isEmpty() ? QString() : v.first();
    }
    // Runs fn inside the modal detail window, then makes sure it closes.
    void inside(TF_TesteDetalhe& d, std::function<void(TF_TesteDetalhe&)> fn) {
        // This must be queued before the opening call, which does not return until the window
        // closes. fn is copied into the callback, but d is held by reference and has to outlive
        // the modal run.
        whenModal([&d, fn](QWidget*) {
            // Qt gives keyboard focus to widgets of the active window, so without this the
            // hasFocus() checks and the typed keys in fn would not be dependable.
            QApplication::setActiveWindow(&d);
            QApplication::processEvents();
            fn(d);
            // Whatever fn left open is closed without saving.
            if (d.isVisible()) {
                // Setting the flag first lets close() go through without the closing question. The
                // Cancel case of ClosingQuestionAnswers arrives here with the window still open,
                // and the opening call would otherwise never return.
                d.NO_Update = true;
                d.close();
            }
        });
    }
    // Selecting everything first makes the first typed character replace the old text. Going
    // through key events keeps the edit's own input handling in play: "beta nova" typed here is
    // expected in the table as "BETA NOVA".
    static void retype(ui::DBEdit* e, const QString& text) {
        e->setFocus();
        e->selectAll();
        keyClicks(e, text);
    }
};

TEST_F(DetailGridTest, EditOpeningSavesInATransactionAndCloses) {
    Itens it;
    TF_TesteDetalhe d;
    d.bind(it.q);
    // Places the query on BETA, the row AlteraRegistro will open. It is the second name in the
    // expected list below.
    it.q.locate(QStringLiteral("ID"), {2.0});
    bool openedInEdit = false, focusOnFirst = false;
    inside(d, [&](TF_TesteDetalhe& d) {
        openedInEdit = it.q.state() == db::DataState::Edit;
        focusOnFirst = d.DBEdit2->hasFocus();
        retype(d.DBEdit2, QStringLiteral("beta nova"));
        mouseClick(d.B_Grava);
    });
    // Blocks until the window closes, so both flags have been filled in when the expectations read
    // them.
    d.AlteraRegistro(&it.q);
    EXPECT_TRUE(openedInEdit);
    EXPECT_TRUE(focusOnFirst);
    EXPECT_EQ(nomes(), (QStringList{"ALFA", "BETA NOVA", "GAMA", "DELTA"}));
    // Browse with no pending updates means the cached change was both applied and cleared. A
    // leftover entry would be sent again with the next save.
    EXPECT_EQ(it.q.state(), db::DataState::Browse);
    EXPECT_FALSE(it.q.updatesPending());
    EXPECT_FALSE(database.inTransaction());
    // One entry for each run of the commit hook. A save passes false; the delete test below
    // expects true.
    EXPECT_EQ(d.commits, (std::vector<bool>{false}));
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// The refusal comes from the database after the row has been posted, so the transaction has to be
// undone while the user's typing survives for a second try in the same window.
TEST_F(DetailGridTest, FailedSaveRollsBackAndKeepsTheRowInEdit) {
    Itens it;
    TF_TesteDetalhe d;
    d.bind(it.q);
    it.q.locate(QStringLiteral("ID"), {1.0});
    // The start values are the opposite of what is expected, so the test also fails if the closure
    // never runs.
    bool stillOpen = false, inEdit = false, inTransaction = true;
    QString typedName, typedValue;
    inside(d, [&](TF_TesteDetalhe& d) {
        retype(d.DBEdit2, QStringLiteral("ALFA 2"));
        retype(d.DBEdit3, QStringLiteral("-1"));   // the table refuses negative values
        mouseClick(d.B_Grava);
        stillOpen = d.isVisible();
        inEdit = it.q.state() == db::DataState::Edit;
        inTransaction = database.inTransaction();
        // Read after the failed save and before the correction: the rollback must undo the
        // database work without resetting the fields to ALFA and 10.
        typedName = it.q.fieldByName(QStringLiteral("NOME")).asString();
        typedValue = it.q.fieldByName(QStringLiteral("VALOR")).asString();
        // Corrected, the same row saves.
        retype(d.DBEdit3, QStringLiteral("7"));
        // The second save happens in the same opening, which shows that the refused update left
        // behind neither an open transaction nor a cached entry that blocks the next attempt.
        mouseClick(d.B_Grava);
    });
    d.AlteraRegistro(&it.q);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(inEdit);
    EXPECT_FALSE(inTransaction);
    EXPECT_EQ(typedName, QStringLiteral("ALFA 2"));
    EXPECT_EQ(typedValue, QStringLiteral("-1"));
    // Stops the test here if the count is wrong, because the next line indexes the list. One error
    // for two clicks also shows that the corrected save raised none.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("ORA-"))) << errors[0].toStdString();
    EXPECT_EQ(nomes().first(), QStringLiteral("ALFA 2"));
    EXPECT_EQ(valorDe(1), QStringLiteral("7"));
    EXPECT_EQ(d.commits, (std::vector<bool>{false}));   // the hook ran for the save that committed only
}

// Covers a failure that comes after the UPDATE has been sent but before the transaction is
// committed.
TEST_F(DetailGridTest, CommitHookFailureUndoesTheWrite) {
    Itens it;
    TF_TesteDetalhe d;
    d.bind(it.q);
    it.q.locate(QStringLiteral("ID"), {3.0});
    inside(d, [&](TF_TesteDetalhe& d) {
        // Replaces the hook for this window and must be in place before the click on B_Grava,
        // since the save calls it from within its transaction.
        d.OnCommit = [](bool) { throw db::Error(QStringLiteral("hook refused")); };
        retype(d.DBEdit2, QStringLiteral("GAMA 2"));
        mouseClick(d.B_Grava);
    });
    d.AlteraRegistro(&it.q);
    EXPECT_EQ(errors, QStringList{"hook refused"});
    // GAMA, not GAMA 2: the write had reached the database and was rolled back along with the
    // hook's failure.
    EXPECT_EQ(nomes(), (QStringList{"ALFA", "BETA", "GAMA", "DELTA"}));
    EXPECT_FALSE(database.inTransaction());
}

// Runs the same edit once for each answer: Yes saves and closes, No closes and drops the change,
// Cancel keeps the window and the typed row.
TEST_F(DetailGridTest, ClosingQuestionAnswers) {
    struct Case {
        QMessageBox::StandardButton answer;
        bool closes;
        QString stored;
    };
    const std::vector<Case> cases = {
        {QMessageBox::Yes, true, QStringLiteral("NOVO NOME")},
        {QMessageBox::No, true, QStringLiteral("BETA")},
        {QMessageBox::Cancel, false, QStringLiteral("BETA")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.answer));
        // The Yes case leaves NOVO NOME in the table, so the row is reset before the new query and
        // window are built. Otherwise the No case would find the wrong starting name.
        exec(QStringLiteral("UPDATE ZUVRA_PEC.FW_ITEM SET NOME = 'BETA' WHERE ID = 2"));
        dialogs.calls.clear();
        // The answer has to be queued before Esc is pressed, because the question is asked and
        // answered inside that key click.
        dialogs.answers = {c.answer};
        Itens it;
        TF_TesteDetalhe d;
        d.bind(it.q);
        it.q.locate(QStringLiteral("ID"), {2.0});
        bool closed = false, rowKept = false;
        inside(d, [&](TF_TesteDetalhe& d) {
            retype(d.DBEdit2, QStringLiteral("novo nome"));
            keyClick(d.DBEdit2, Qt::Key_Escape);   // Esc runs "&Sair"
            // Has to be read here: after a Cancel the window is still open, and inside() closes it
            // as soon as this closure ends.
            closed = !d.isVisible();
            rowKept = it.q.state() == db::DataState::Edit &&
                      it.q.fieldByName(QStringLiteral("NOME")).asString() == QLatin1String("NOVO NOME");
        });
        d.AlteraRegistro(&it.q);
        ASSERT_EQ(dialogs.calls.size(), 1u);
        EXPECT_EQ(dialogs.calls[0].text, QStringLiteral("Dados alterados. Deseja gravar o registro?"));
        EXPECT_EQ(dialogs.calls[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        EXPECT_EQ(closed, c.closes);
        // Checked for Cancel alone. After Yes or No the window has closed and the query has left
        // Edit, so rowKept is false there by design.
        if (!c.closes)
            EXPECT_TRUE(rowKept);
        EXPECT_EQ(nomes()[1], c.stored);
        // Holds for Cancel too, because the forced close in inside() discards the edit. No answer
        // may leave the query in Edit or with a cached change.
        EXPECT_EQ(it.q.state(), db::DataState::Browse);
        EXPECT_FALSE(it.q.updatesPending());
    }
}

// Uses one window for two openings, so the second also shows that the abandoned new row of the
// first left nothing behind.
TEST_F(DetailGridTest, InsertOpeningAndNovoWhoseSaveFails) {
    Itens it;
    TF_TesteDetalhe d;
    d.bind(it.q);
    // Closing an untouched new row asks nothing and leaves no row behind.
    bool inInsert = false;
    inside(d, [&](TF_TesteDetalhe& d) {
        inInsert = it.q.state() == db::DataState::Insert;
        mouseClick(d.B_Sair);
    });
    d.NovoRegistro(&it.q);
    EXPECT_TRUE(inInsert);
    EXPECT_TRUE(dialogs.calls.empty());
    // The four original rows. A fifth would mean the blank record was posted on closing.
    EXPECT_EQ(it.q.recordCount(), 4);

    // "&Novo" saves and starts the next row; one whose save fails starts none.
    int showsBefore = 0, showsAfterNovo = 0;
    int countAfterFailure = 0;
    bool failedInEdit = false;
    inside(d, [&](TF_TesteDetalhe& d) {
        // Taken after the window is up, so the difference measured later counts just the show
        // handler run caused by "&Novo".
        showsBefore = d.shows;
        retype(d.DBEdit1, QStringLiteral("5"));
        retype(d.DBEdit2, QStringLiteral("epsilon"));
        retype(d.DBEdit3, QStringLiteral("8"));
        mouseClick(d.B_Novo);
        showsAfterNovo = d.shows;
        retype(d.DBEdit1, QStringLiteral("1"));   // a key that exists
        retype(d.DBEdit2, QStringLiteral("repetido"));
        // The INSERT is refused for its duplicate key, so this click must stop at the failed row
        // and not go on to a blank one.
        mouseClick(d.B_Novo);
        countAfterFailure = it.q.recordCount();
        // Edit and not Insert: the row had already been posted to the query's cache when the
        // database refused it, and it is reopened for correction with its text intact.
        failedInEdit = it.q.state() == db::DataState::Edit &&
                       it.q.fieldByName(QStringLiteral("NOME")).asString() == QLatin1String("REPETIDO");
        // The refused row still counts as changed, so closing asks. No throws REPETIDO away, which
        // is why the final list ends at EPSILON.
        dialogs.answers = {QMessageBox::No};
        mouseClick(d.B_Sair);
    });
    d.NovoRegistro(&it.q);
    EXPECT_EQ(showsAfterNovo, showsBefore + 1);
    EXPECT_TRUE(failedInEdit);
    EXPECT_EQ(countAfterFailure, 6);   // 4 + the saved one + the failed one, no third
    // One error for two clicks on "&Novo": the first saved cleanly, the second hit the existing
    // key.
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(nomes(), (QStringList{"ALFA", "BETA", "GAMA", "DELTA", "EPSILON"}));
}

TEST_F(DetailGridTest, DeleteAsksAndFailedDeleteRestoresTheRow) {
    createTable(QStringLiteral("ZUVRA_PEC.FW_FILHO"),
                QStringLiteral(R"(("ID" NUMBER PRIMARY KEY, "ID_ITEM" NUMBER REFERENCES "ZUVRA_PEC.FW_ITEM"("ID")))"));
    // The child row points at item 1 alone, so BETA can be deleted while ALFA is held by the
    // foreign key.
    exec(QStringLiteral("INSERT INTO ZUVRA_PEC.FW_FILHO VALUES (1, 1)"));
    Itens it;
    TF_TesteDetalhe d;
    d.bind(it.q);
    it.q.locate(QStringLiteral("ID"), {2.0});
    dialogs.answers = {QMessageBox::No};
    // With true the method asks; with false, as in the later calls, it takes the third argument as
    // the answer.
    d.ExcluiRegistro(&it.q, true);
    EXPECT_EQ(dialogs.calls.at(0).text, QStringLiteral("Deseja excluir registro?"));
    EXPECT_EQ(dialogs.calls.at(0).buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(nomes().size(), 4);
    d.ExcluiRegistro(&it.q, false, QMessageBox::Cancel);
    EXPECT_EQ(nomes().size(), 4);
    dialogs.answers = {QMessageBox::Yes};
    d.ExcluiRegistro(&it.q, true);
    EXPECT_EQ(nomes(), (QStringList{"ALFA", "GAMA", "DELTA"}));
    // Three calls but one entry: the two refused ones never reached the commit hook.
    EXPECT_EQ(d.commits, (std::vector<bool>{true}));
    // ALFA has a child row: the delete fails, is rolled back, and the row returns.
    it.q.locate(QStringLiteral("ID"), {1.0});
    // Called directly and not from a click, so the failure comes out to the caller as an exception
    // and does not land in errors.
    EXPECT_THROW(d.ExcluiRegistro(&it.q, false, QMessageBox::Yes), db::DbError);
    EXPECT_FALSE(database.inTransaction());
    EXPECT_FALSE(it.q.updatesPending());
    // The query's own records and the table are compared separately. A row restored in the
    // database but missing from the grid would pass the second check and fail this one.
    EXPECT_EQ(column(it.q, QStringLiteral("NOME")), (QStringList{"ALFA", "GAMA", "DELTA"}));
    EXPECT_EQ(nomes(), (QStringList{"ALFA", "GAMA", "DELTA"}));
}

TEST_F(DetailGridTest, RejectedValueInTheExitHandlerStopsTheSave) {
    Itens it;
    TF_TesteDetalhe d;
    d.bind(it.q);
    int exits = 0;
    // Reads the field, not the edit's text, so the typed 500 has to be written to the record
    // before the handler runs. 500 exceeds 100 and the throw must stop the save.
    d.DBEdit3->onExit = [&](QObject*) {
        ++exits;
        if (it.q.fieldByName(QStringLiteral("VALOR")).asFloat() > 100)
            throw db::Error(QStringLiteral("Valor alto demais"));
    };
    it.q.locate(QStringLiteral("ID"), {1.0});
    bool open = false, focusBack = false, handlerBack = false;
    inside(d, [&](TF_TesteDetalhe& d) {
        retype(d.DBEdit3, QStringLiteral("500"));
        mouseClick(d.B_Grava);
        open = d.isVisible();
        focusBack = d.DBEdit3->hasFocus();
        // The template has to put the handler back even though it threw; a lost handler would let
        // the next save through unchecked.
        handlerBack = bool(d.DBEdit3->onExit);
    });
    d.AlteraRegistro(&it.q);
    // Evaluated after the window has closed, so it also shows that the forced close did not run
    // the handler again.
    EXPECT_EQ(exits, 1);   // run once by the template, not again by the focus change
    EXPECT_TRUE(open);
    EXPECT_TRUE(focusBack);
    EXPECT_TRUE(handlerBack);
    EXPECT_EQ(errors, QStringList{"Valor alto demais"});
    // The stored value is still the original 10, so nothing was written before the handler
    // refused.
    EXPECT_EQ(valorDe(1), QStringLiteral("10"));
}

// Opens the window twice without update permission and once with full permission, to show that the
// restriction takes hold and is then undone exactly.
TEST_F(DetailGridTest, RestrictedModeAndItsRestoration) {
    Itens it;
    TF_TesteDetalhe d;
    d.bind(it.q);
    d.SpeedButton4->setEnabled(false);   // a state of the screen's own, to come back as it was
    it.q.locate(QStringLiteral("ID"), {2.0});
    // The arguments deny insert, update and delete, in that order. Insert stays allowed here,
    // which is why adiciona is still enabled below while B_Novo is not.
    permissions(0, 1, 1);
    struct Seen {
        bool novo, grava, sair, speed, novo1, grava1, sair1, adiciona, modifica, exclui, gridReadOnly;
    };
    // The values are matched to the members of Seen by position, and all eleven are bool, so
    // swapping two would still compile and give wrong results.
    auto look = [](TF_TesteDetalhe& d) {
        return Seen{d.B_Novo->isEnabled(),  d.B_Grava->isEnabled(), d.B_Sair->isEnabled(),
                    d.SpeedButton4->isEnabled(), d.Novo1->isEnabled(), d.Grava1->isEnabled(),
                    d.Sair1->isEnabled(), d.Adiciona1->isEnabled(), d.Modifica1->isEnabled(),
                    d.Exclui1->isEnabled(), d.DBGrid1->isReadOnly()};
    };
    // Starts all false, which would satisfy the EXPECT_FALSE below without any look(). The
    // EXPECT_TRUE after it fails if the closure did not run.
    Seen restricted{};
    // A second restricted opening would go wrong if the template recorded the already disabled
    // controls as their normal state. The full opening further down would then find them disabled.
    for (int opening = 0; opening < 2; ++opening) {   // twice in a row
        inside(d, [&](TF_TesteDetalhe& d) {
            QApplication::processEvents();
            restricted = look(d);
            retype(d.DBEdit2, QStringLiteral("nada"));
            mouseClick(d.B_Sair);   // closes without asking
        });
        d.AlteraRegistro(&it.q);
        EXPECT_FALSE(restricted.novo || restricted.grava || restricted.speed || restricted.novo1 ||
                     restricted.grava1 || restricted.modifica || restricted.exclui);
        EXPECT_TRUE(restricted.sair && restricted.sair1 && restricted.adiciona && restricted.gridReadOnly);
        EXPECT_TRUE(dialogs.calls.empty());
        EXPECT_EQ(nomes()[1], QStringLiteral("BETA"));
        EXPECT_EQ(it.q.state(), db::DataState::Browse);
    }
    permissions(0, 0, 0);
    Seen after{};
    int shows = 0;
    inside(d, [&](TF_TesteDetalhe& d) {
        after = look(d);
        shows = d.shows;
        mouseClick(d.B_Sair);
    });
    // Read after the closure is queued but before NovoRegistro opens the window, so it is the
    // count before this showing.
    const int showsBefore = d.shows;
    d.NovoRegistro(&it.q);
    EXPECT_TRUE(after.novo && after.grava && after.novo1 && after.grava1 && after.adiciona && after.modifica &&
                after.exclui);
    EXPECT_FALSE(after.speed);         // disabled before the restricted mode, disabled after
    EXPECT_FALSE(after.gridReadOnly);
    EXPECT_EQ(shows, showsBefore + 1);   // the show handler is back
    // The list of remembered control states must be empty again, or a later opening could restore
    // stale ones.
    EXPECT_EQ(d.SavedObjectsCount, 0);
}

// The view opening switches saving off on the same window that other openings use, so the controls
// have to come back when it closes.
TEST_F(DetailGridTest, ViewOpeningDisablesSaveAndNewForItsDuration) {
    Itens it;
    TF_TesteDetalhe d;
    d.bind(it.q);
    bool grava = true, novo = true;
    inside(d, [&](TF_TesteDetalhe& d) {
        // Joined with "or", so a false result proves that the button and its menu item are both
        // disabled. The start value true fails the test if nothing was read.
        grava = d.B_Grava->isEnabled() || d.Grava1->isEnabled();
        novo = d.B_Novo->isEnabled() || d.Novo1->isEnabled();
        mouseClick(d.B_Sair);
    });
    d.ConsultaRegistro(&it.q);
    EXPECT_FALSE(grava);
    EXPECT_FALSE(novo);
    EXPECT_TRUE(d.B_Grava->isEnabled() && d.Grava1->isEnabled() && d.B_Novo->isEnabled() && d.Novo1->isEnabled());
    EXPECT_EQ(it.q.state(), db::DataState::Browse);
}

// Enter acts as Tab in a single-line edit but stays a line break in a memo. The list and dialog
// templates also move on from a memo.
TEST_F(DetailGridTest, EnterRule) {
    Itens it;
    TF_TesteDetalhe d;
    d.bind(it.q);
    it.q.locate(QStringLiteral("ID"), {1.0});
    bool movedOn = false, memoKept = false;
    inside(d, [&](TF_TesteDetalhe& d) {
        d.DBEdit2->setFocus();
        keyClick(d.DBEdit2, Qt::Key_Return);
        movedOn = d.DBEdit3->hasFocus();
        d.Memo1->setFocus();
        keyClicks(d.Memo1, QStringLiteral("a"));
        keyClick(d.Memo1, Qt::Key_Return);
        memoKept = d.Memo1->hasFocus() && d.Memo1->toPlainText().contains(QLatin1Char('\n'));
        // Lets the window close without saving if the typing above makes it ask.
        dialogs.answers = {QMessageBox::No};
        mouseClick(d.B_Sair);
    });
    d.AlteraRegistro(&it.q);
    EXPECT_TRUE(movedOn);
    EXPECT_TRUE(memoKept);
}

// Shown without a modal loop, since sorting needs no record opening and the clicks can be made
// directly.
TEST_F(DetailGridTest, TitleClickSortsTheGridsQuery) {
    Itens it;
    TF_TesteDetalhe d;
    d.bind(it.q);
    // Connects the grid's title clicks to the sort. It has to come before clickTitle below.
    d.LigaCliqueTitulo(d.DBGrid1);
    d.show();
    QApplication::processEvents();
    // Kept before the first click so that the expected text can be built as the original lines
    // plus what the sort adds.
    const QStringList own = it.q.sql();
    clickTitle(d.DBGrid1, 1);   // NOME
    // The WHERE marker comes whenever no ORDER BY marker was found.
    EXPECT_EQ(it.q.sql(), (own + QStringList{WhereMarker, OrderByMarker, "ORDER BY \"NOME\""}));
    EXPECT_EQ(column(it.q, QStringLiteral("NOME")), (QStringList{"ALFA", "BETA", "DELTA", "GAMA"}));
    clickTitle(d.DBGrid1, 3);   // VALOR: the ORDER BY line is replaced, no second WHERE marker
    EXPECT_EQ(it.q.sql(), (own + QStringList{WhereMarker, OrderByMarker, "ORDER BY \"VALOR\""}));
    EXPECT_EQ(column(it.q, QStringLiteral("NOME")), (QStringList{"GAMA", "ALFA", "DELTA", "BETA"}));
    // hide() sends no close event, so the closing logic of the window stays out of this test.
    d.hide();
}

}  // namespace
}  // namespace fwtest
