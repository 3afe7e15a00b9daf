// The error dialog: Translate on the ordinary and the accounting path, the
// exception hook, the clipboard text.

#include "data/TestDb.h"
#include "data/U_Datamodule_Library.h"
#include "errors/U_Erro.h"
#include "errors/U_ProcessarContabilizacaoInconsistencia.h"
#include "hostdb/SessionState.h"
#include "platform/db/sqlite/SqliteDriver.h"

#include <sqlite3.h>
#include "platform/format/Format.h"
#include "platform/ui/Application.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>

#include <functional>
#include <memory>

namespace {

// Runs fn on the first turn of the next modal loop.
void whenModal(std::function<void()> fn)
{
    // Call this before the statement that opens the dialog. That statement blocks until the dialog
    // closes, so fn is where a test reads the visible state, and fn must also close the dialog or
    // the test never continues.
    whenModalShown(std::move(fn));
}

// Fixture for the error dialog and the inconsistency window. Tests enter through Translate,
// directly or by way of the application's exception hook, and Translate picks the path from the
// message text. The ordinary path fetches a readable text, stores the raw message in
// sMensagemTecnica and runs the dialog modally; a message containing CTB_ONLINE leads to the
// window that lists accounting inconsistencies. As both calls block, tests copy what they need
// into locals from inside the modal loop and check it afterwards.
class ErroTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testApp();
        qputenv("BOLETIMABATE_CONFIG", "/nonexistent/boletimabate.ini");
        dm = std::make_unique<TDataModule_Library>();
        dm->Database1.attach(db.handle());
        erro = std::make_unique<TF_Erro>();
        // The hooks installed by the tests find the dialog through this global, so it must point
        // at the fixture's instance before any error is raised.
        F_Erro = erro.get();
    }
    void TearDown() override
    {
        F_Erro = nullptr;
        // The hook belongs to the application object and would outlive the test. It is removed
        // here, before the members are destroyed, so that no later error reaches a deleted dialog.
        ui::Application::instance().setExceptionHook({});
    }
    // Counts the rows in the table itself, so tests can check the clearing after the window is
    // gone.
    int inconsistencias() { return db.scalar(QStringLiteral("SELECT count(*) FROM ZUVRA_FIS.INCONSISTENCIA_CONTABILIZACAO")).toInt(); }

    // Destruction runs from the bottom up: the dialog, then the datamodule, then the database both
    // depend on.
    TestDb db;
    std::unique_ptr<TDataModule_Library> dm;
    std::unique_ptr<TF_Erro> erro;
};

TEST_F(ErroTest, OrdinaryPathShowsTheDatabaseTextAndKeepsTheRawMessage)
{
    const QString raw = QStringLiteral("ORA-00942: table or view does not exist");
    // The expected text comes from the host database's own lookup, so the test holds whatever
    // wording that returns.
    const QString expected = hostdb::mensagemErro(db.conn(), raw);
    ASSERT_FALSE(expected.isEmpty());
    QString shown;
    bool visible = false;
    whenModal([&] {
        visible = erro->isVisible();
        shown = erro->Memo1->toPlainText();
        erro->SpeedButton1->click();
    });
    // Translate returns only after the click above has closed the dialog, which is why the
    // captured values can be checked from here on.
    erro->Translate(nullptr, std::make_exception_ptr(db::DbError(942, raw)));
    EXPECT_TRUE(visible);
    EXPECT_EQ(shown, expected);
    // The raw text is kept apart from the shown one because the copied technical information needs
    // it.
    EXPECT_EQ(erro->sMensagemTecnica, raw);
    EXPECT_FALSE(erro->isVisible());
    EXPECT_EQ(erro->windowTitle(), QStringLiteral("Mensagem"));
    EXPECT_TRUE(erro->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(erro->size(), QSize(479, 208));
}

TEST_F(ErroTest, HookSendsAnEscapingExceptionToTheDialogAndDropsSilentAbort)
{
    ui::Application::instance().setExceptionHook([](std::exception_ptr e) { F_Erro->Translate(nullptr, e); });
    int shown = 0;
    whenModal([&] {
        ++shown;
        erro->SpeedButton1->click();
    });
    // guard catches what the function throws and passes it to the hook, as for an exception
    // escaping from an event handler.
    ui::guard([] { throw db::DbError(1, QStringLiteral("ORA-00001: unique constraint (X) violated")); });
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(erro->sMensagemTecnica, QStringLiteral("ORA-00001: unique constraint (X) violated"));
    // Emptied so that text left by the first error cannot be mistaken for the abort having reached
    // Translate.
    erro->sMensagemTecnica.clear();
    ui::guard([] { throw db::Abort(); });
    // Gives a dialog that was merely postponed the chance to appear before the check.
    QCoreApplication::processEvents();
    EXPECT_TRUE(erro->sMensagemTecnica.isEmpty()) << "a silent abort reaches no dialog";
}

TEST_F(ErroTest, EnterInTheMemoCloses)
{
    bool closedByEnter = false;
    whenModal([&] {
        erro->Memo1->setFocus();
        // The key goes to the memo, which as a text editor has its own use for Enter; the dialog
        // has to act on it first.
        QTest::keyClick(erro->Memo1, Qt::Key_Return);
        closedByEnter = !erro->isVisible();
        // Should the key not work, the button ends the modal loop, so the test fails instead of
        // hanging.
        if (!closedByEnter)
            erro->SpeedButton1->click();
    });
    erro->Translate(nullptr, QStringLiteral("ORA-01403: no data found"));
    EXPECT_TRUE(closedByEnter);
}

TEST_F(ErroTest, EscCloses)
{
    bool closedByEsc = false;
    whenModal([&] {
        erro->Memo1->setFocus();
        // Sent to the memo as well, since that is where the focus is while the user reads the
        // message.
        QTest::keyClick(erro->Memo1, Qt::Key_Escape);
        closedByEsc = !erro->isVisible();
        if (!closedByEsc)
            erro->SpeedButton1->click();
    });
    erro->Translate(nullptr, QStringLiteral("ORA-01403: no data found"));
    EXPECT_TRUE(closedByEsc);
}

// An error raised while the dialog is shown (here by the dialog's own loop)
// joins the open dialog: one dialog, never a second modal loop on it.
TEST_F(ErroTest, OneDialogAtATime)
{
    ui::Application::instance().setExceptionHook([](std::exception_ptr e) { F_Erro->Translate(nullptr, e); });
    // Static because a Qt message handler is a plain function pointer: its lambda can capture
    // nothing but may use a static. It keeps its content between repeated runs, hence the clear.
    static QStringList avisos;
    avisos.clear();
    const QtMessageHandler anterior = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        avisos << m;
    });
    int aberturas = 0;
    whenModal([&] {
        ++aberturas;
        // The same error again and another one, while this one is shown.
        ui::guard([] { throw db::DbError(1, QStringLiteral("ORA-00001: unique constraint (X) violated")); });
        // Both guards must return at once, with the first dialog still open. A nested modal loop
        // would block here, before the click below.
        ui::guard([] { throw db::DbError(1403, QStringLiteral("ORA-01403: no data found")); });
        EXPECT_TRUE(erro->isVisible());
        erro->SpeedButton1->click();
    });
    ui::guard([] { throw db::DbError(1, QStringLiteral("ORA-00001: unique constraint (X) violated")); });
    QCoreApplication::processEvents();
    // The handler is process-wide, so the previous one is put back before the checks.
    qInstallMessageHandler(anterior);
    EXPECT_EQ(aberturas, 1);
    EXPECT_FALSE(erro->isVisible());
    // Qt warns with this phrase when exec is called on a dialog that is already running its loop.
    EXPECT_FALSE(avisos.join(QLatin1Char('\n')).contains(QStringLiteral("Recursive call"))) << avisos.join(QLatin1Char('\n')).toStdString();
    // Three errors arrive but two lines remain: the repeated ORA-00001 is dropped and the
    // ORA-01403 is appended after a line break.
    EXPECT_EQ(erro->sMensagemTecnica, QStringLiteral("ORA-00001: unique constraint (X) violated\r\nORA-01403: no data found"));
}

TEST_F(ErroTest, FailingTranslationLeavesTranslateWithoutShowing)
{
    // This error needs the database for its text, so without a connection Translate fails before
    // it has anything to show.
    dm->Database1.detach();
    bool shown = false;
    QTimer t;
    // No dialog is expected, so a repeating timer watches for one. If it does appear, the timer
    // closes it, and the test fails instead of blocking.
    QObject::connect(&t, &QTimer::timeout, [&] {
        if (erro->isVisible()) {
            shown = true;
            erro->SpeedButton1->click();
        }
    });
    t.start(0);
    EXPECT_ANY_THROW(erro->Translate(nullptr, QStringLiteral("ORA-00942: table or view does not exist")));
    // Translate may throw without ever running an event loop; this gives the timer at least one
    // turn.
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown);
}

// A connection that was lost or did not open cannot be asked for the text,
// nor should a database whose disk is full or failing: the dialog shows the
// driver's own explanation (or, for a connection, a plain sentence with the
// message), with no database to answer.
TEST_F(ErroTest, AConnectionOrDiskErrorIsShownWithoutAskingTheDatabase)
{
    // Stays detached for every case, so an attempt to ask the database for the text would make
    // Translate throw.
    dm->Database1.detach();
    const QString perdida = QStringLiteral("A conexão com o servidor de banco de dados foi perdida (o servidor foi "
                                           "reiniciado ou a rede caiu). A operação não foi concluída.");
    // Each pair holds the raw message and the text to show. In the first two, the explanation
    // after the line break is shown without its ORA line. The third has no second line, so a
    // general sentence is put before the whole message. The last two take their raw text from the
    // driver's own disk errors.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("ORA-03113: end-of-file on communication channel (server closed the connection)\n") + perdida,
         perdida},
        {QStringLiteral("ORA-12541: connection to server on socket \"/x/.s.PGSQL.5432\" failed: No such file or "
                        "directory (TNS:no listener; host=/x)\nNenhum servidor de banco de dados responde."),
         QStringLiteral("Nenhum servidor de banco de dados responde.")},
        {QStringLiteral("ORA-12154: TNS:could not resolve the connect identifier specified (/x.db: unable to open)"),
         QStringLiteral("Não foi possível falar com o banco de dados.\nORA-12154: TNS:could not resolve the connect "
                        "identifier specified (/x.db: unable to open)")},
        {db::sqlite::diskError(SQLITE_FULL, {})->message(),
         QStringLiteral("Não há espaço livre no disco do banco de dados. A gravação foi desfeita e nada do que já estava "
                        "gravado se perdeu; libere espaço no disco e tente novamente.")},
        {db::sqlite::diskError(SQLITE_IOERR_FSYNC, {})->message(),
         QStringLiteral("Erro de leitura ou gravação no disco do banco de dados. A operação foi desfeita; verifique o "
                        "disco (ou avise o suporte) e tente novamente.")},
    };
    for (const auto& [raw, expected] : cases) {
        QString shown;
        // Serves one dialog only, so it is set up again for each case.
        whenModal([&] {
            shown = erro->Memo1->toPlainText();
            erro->SpeedButton1->click();
        });
        // The code is 0 throughout, so these errors can be recognised only by their text.
        erro->Translate(nullptr, std::make_exception_ptr(db::DbError(0, raw)));
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(erro->sMensagemTecnica, raw);
    }
}

TEST_F(ErroTest, ClipboardTextOfTheTechnicalInformation)
{
    // Two lines of translated text give two empty lines before the second
    // heading, whether or not the text ends with a line break.
    const QString twoLines = QStringLiteral("****** Mensagem Exibida ******\r\nLinha um\r\nLinha dois\r\n\r\n\r\n"
                                            "****** Mensagem Técnica ******\r\nORA-00942: table or view does not exist\r\n");
    // The memo texts differ in line endings and in the final break, but the copy always uses CR
    // LF. With an empty memo the two headings are still separated by two empty lines.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Linha um\nLinha dois"), twoLines},
        {QStringLiteral("Linha um\nLinha dois\n"), twoLines},
        {QStringLiteral("Linha um\r\nLinha dois\r\n"), twoLines},
        {QString(), QStringLiteral("****** Mensagem Exibida ******\r\n\r\n\r\n"
                                   "****** Mensagem Técnica ******\r\nORA-00942: table or view does not exist\r\n")},
    };
    for (const auto& [memo, clipboard] : cases) {
        erro->Memo1->setPlainText(memo);
        // Both parts are set by hand, so the copy can be tested without showing the dialog or
        // translating anything.
        erro->sMensagemTecnica = QStringLiteral("ORA-00942: table or view does not exist");
        erro->Copiarinformaestcnicas1->trigger();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), clipboard) << memo.toStdString();
    }
}

TEST_F(ErroTest, AccountingPathListsTheInconsistenciesThenClearsThem)
{
    db.addCompany(1, QStringLiteral("Frigorífico Um"));
    hostdb::setCurrentCompany(db.conn(), 1);
    const double day = fmt::encodeDate(2024, 3, 5);
    // Two entries for the current company. The first description has 300 characters, longer than
    // the grid shows, to test the cut.
    hostdb::state::setPendentes(db::driver::attach(db.handle())->session(), {{1, day, 10, QStringLiteral("NF"), QStringLiteral("123"),
                                               QString(300, QLatin1Char('x'))},
                                              {1, day, 11, QStringLiteral("NF"), QStringLiteral("124"),
                                               QStringLiteral("Conta contábil não cadastrada")}});
    int rows = -1;
    QString footer, empresa, periodo, descricao;
    bool memoShown = false;
    whenModal([&] {
        // The global is set only while the window exists, so it has to be read inside the modal
        // loop.
        auto* w = F_ProcessarContabilizacaoInconsistencia;
        ASSERT_NE(w, nullptr);
        rows = w->Q_Inconsistencia.recordCount();
        footer = w->lblTotal->text();
        empresa = w->sEmpresaContabil;
        periodo = w->sPeriodoContabil;
        w->Q_Inconsistencia.first();
        descricao = w->Q_Inconsistencia.fieldByName(QStringLiteral("DESCRICAO")).asString();
        memoShown = erro->isVisible();
        w->B_Sair->click();
    });
    // The marker CTB_ONLINE in the text is what selects the accounting path.
    erro->Translate(nullptr, QStringLiteral("ORA-20001: CTB_ONLINE: lançamento rejeitado"));
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(footer, QStringLiteral("Total:2"));
    // The caption has the upper-case form that NomeEmpresa gives, accents included.
    EXPECT_EQ(empresa, QStringLiteral("FRIGORÍFICO UM"));
    const QString today = fmt::dateToStr(fmt::now());
    // The period runs from today to today, although the entries are dated 5 March 2024.
    EXPECT_EQ(periodo, today + QStringLiteral(" a ") + today);
    EXPECT_EQ(descricao.size(), 250) << "the grid shows the first 250 characters";
    // The two paths exclude each other: the error dialog stays hidden while the inconsistencies
    // are listed.
    EXPECT_FALSE(memoShown);
    EXPECT_EQ(F_ProcessarContabilizacaoInconsistencia, nullptr);
    EXPECT_EQ(inconsistencias(), 0) << "cleared after the window";
}

TEST_F(ErroTest, AccountingPathWithoutInconsistenciesShowsNothing)
{
    bool anything = false;
    QTimer t;
    QObject::connect(&t, &QTimer::timeout, [&] {
        // Looks at any modal widget, so it would notice the error dialog as well as the
        // inconsistency window.
        if (QApplication::activeModalWidget()) {
            anything = true;
            QApplication::activeModalWidget()->close();
        }
    });
    t.start(0);
    erro->Translate(nullptr, QStringLiteral("ORA-20001: falha CTB_ONLINE"));
    EXPECT_FALSE(anything);
    EXPECT_EQ(inconsistencias(), 0);
    // An empty text shows that the marker was recognised: the ordinary path would have stored the
    // message here.
    EXPECT_TRUE(erro->sMensagemTecnica.isEmpty()) << "the raw message is not shown on this path";
}

TEST_F(ErroTest, AccountingPathFailingWhileTheWindowIsCreatedStillClears)
{
    db.addCompany(1, QStringLiteral("Frigorífico Um"));
    hostdb::setCurrentCompany(db.conn(), 1);
    hostdb::state::setPendentes(db::driver::attach(db.handle())->session(), {{1, fmt::encodeDate(2024, 3, 5), 10, QStringLiteral("NF"),
                                               QStringLiteral("123"), QStringLiteral("Conta inexistente")}});
    // The company caption cannot be read: the window's creation fails.
    db.renameTable(QStringLiteral("ZUVRA_FIS.EMPRESA"), QStringLiteral("ZUVRA_FIS.EMPRESA_OFF"));
    bool shown = false;
    QTimer t;
    QObject::connect(&t, &QTimer::timeout, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            shown = true;
            w->close();
        }
    });
    t.start(0);
    // The error from the window's creation reaches the caller; it is not turned into a dialog.
    EXPECT_ANY_THROW(erro->Translate(nullptr, QStringLiteral("ORA-20001: CTB_ONLINE: lançamento rejeitado")));
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown);
    // A window that failed to build must not leave the global pointing at it.
    EXPECT_EQ(F_ProcessarContabilizacaoInconsistencia, nullptr);
    // Clearing may not depend on the window having been shown, or these entries would turn up
    // again with the next accounting error. The count still works because only the company table
    // was renamed.
    EXPECT_EQ(inconsistencias(), 0) << "cleared before the error leaves";
}

TEST_F(ErroTest, InconsistencyWindowKeysOfTheSimpleWindow)
{
    db.addCompany(1, QStringLiteral("Frigorífico Um"));
    hostdb::setCurrentCompany(db.conn(), 1);
    db.inconsistencia(1, 45356, 10, QStringLiteral("NF"), QStringLiteral("123"), QStringLiteral("Conta inexistente"));
    TF_ProcessarContabilizacaoInconsistencia w;
    // The constructor already runs the query; showModal is not needed for the rows to be there.
    ASSERT_EQ(w.Q_Inconsistencia.recordCount(), 1) << "opened when created";
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_NE(w.minimumSize(), w.maximumSize()) << "a fixed size cannot be maximised";
    db.addCompany(2, QStringLiteral("Frigorífico Dois"));
    // The company changes between creation and showing. If showing ran the creation code again,
    // the caption would become FRIGORÍFICO DOIS and the check at the end would fail.
    hostdb::setCurrentCompany(db.conn(), 2);
    int afterEnter = -1;
    bool closedByEsc = false;
    whenModal([&] {
        w.DBGrid1->setFocus();
        // The grid has six columns, numbered 0 to 5, so this is the last one and Enter has to wrap
        // round to 0.
        w.DBGrid1->setSelectedIndex(5);
        QTest::keyClick(w.DBGrid1, Qt::Key_Return);
        afterEnter = w.DBGrid1->selectedIndex();
        // Esc is sent to the grid, which has the focus, and must still close the window.
        QTest::keyClick(w.DBGrid1, Qt::Key_Escape);
        closedByEsc = !w.isVisible();
        if (!closedByEsc)
            w.B_Sair->click();
    });
    w.showModal();
    EXPECT_EQ(afterEnter, 0) << "Enter on the last column selects the first";
    EXPECT_TRUE(closedByEsc);
    EXPECT_EQ(w.sEmpresaContabil, QStringLiteral("FRIGORÍFICO UM")) << "showing does not run the creation again";
    EXPECT_EQ(w.lblTotal->text(), QStringLiteral("Total:1"));
}

TEST_F(ErroTest, LowerCaseMarkerTakesTheOrdinaryPath)
{
    bool dialog = false;
    whenModal([&] {
        dialog = erro->isVisible();
        erro->SpeedButton1->click();
    });
    // The marker is matched with regard to case, so ctb_online is treated like any other message.
    erro->Translate(nullptr, QStringLiteral("ORA-20001: ctb_online falhou"));
    EXPECT_TRUE(dialog);
    // Only the ordinary path stores the raw message, which confirms the choice a second time.
    EXPECT_EQ(erro->sMensagemTecnica, QStringLiteral("ORA-20001: ctb_online falhou"));
}

TEST(Inconsistencia, FooterCountsWithThousandsSeparators)
{
    // The count is passed in, so the text can be tested without a window or rows; 1234567 is
    // grouped with dots from the right.
    EXPECT_EQ(TF_ProcessarContabilizacaoInconsistencia::totalText(0), QStringLiteral("Total:0"));
    EXPECT_EQ(TF_ProcessarContabilizacaoInconsistencia::totalText(1234567), QStringLiteral("Total:1.234.567"));
}

TEST_F(ErroTest, CompanyCaptionForAllCompanies)
{
    // Code 0 stands for all companies, so the caption needs no company row and none is added.
    hostdb::setCurrentCompany(db.conn(), 0);
    TF_ProcessarContabilizacaoInconsistencia w;
    EXPECT_EQ(w.sEmpresaContabil, QStringLiteral("<Todas>"));
    EXPECT_EQ(w.DBGrid1->columnCount(), 6);
    EXPECT_EQ(w.DBGrid1->column(0).title, QStringLiteral("Empresa"));
    // The description is the last column, the one from which Enter returns to the first.
    EXPECT_EQ(w.DBGrid1->column(5).fieldName, QStringLiteral("DESCRICAO"));
}

}  // namespace
