// Dialog service, guard and exception texts, wait cursor, language tables.

#include "QtEnv.h"

#include "platform/db/Dataset.h"
#include "platform/format/Format.h"
#include "platform/format/Messages.h"
#include "platform/ui/Application.h"
#include "platform/ui/Language.h"
#include "platform/ui/ToolBar.h"

#include <QAction>
#include <QGuiApplication>
#include <QTimer>

#include <memory>

namespace {

// Checks what the user gets to read and see from the ui helpers: dialog boxes, error texts, the
// wait cursor and captions in three languages. Most of it works on state shared by the whole
// process: the dialog service, the Application instance and the LanguageDispatcher, so what one
// test sets there would reach the next unless it is put back. This fixture installs a scripted
// service that records each call instead of opening a box. The MessageBoxes test runs without it
// and closes a real box from a timer.
struct ScriptedFixture : ::testing::Test {
    ui::ScriptedDialogs scripted;
    void SetUp() override { ui::setDialogService(&scripted); }
    // The service holds a bare pointer to a member of this fixture, so it must be dropped before
    // the fixture dies. The hook goes too, since a test may install a lambda that refers to its
    // own locals.
    void TearDown() override {
        ui::setDialogService(nullptr);
        ui::Application::instance().setExceptionHook({});
    }
};

using DialogService = ScriptedFixture;

TEST_F(DialogService, ScriptedAnswersAreConsumedInOrderThenTheFallback) {
    // Two answers for three questions: the first two calls use up No and Cancel, the third finds
    // the list empty and gets the fallback, Yes.
    scripted.answers = {QMessageBox::No, QMessageBox::Cancel};
    scripted.fallback = QMessageBox::Yes;
    const auto ync = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    EXPECT_EQ(ui::ask("Dados alterados. Deseja gravar o registro?", ync), QMessageBox::No);
    EXPECT_EQ(ui::ask("second", ync), QMessageBox::Cancel);
    EXPECT_EQ(ui::ask("third", QMessageBox::Yes | QMessageBox::No), QMessageBox::Yes);
    ui::showMessage("Valor não pode ser nulo!", ui::DialogService::Icon::Error);
    // Three questions and one plain message: showMessage goes through the same service, so it is
    // recorded as the fourth call, index 3.
    ASSERT_EQ(scripted.calls.size(), 4u);
    EXPECT_EQ(scripted.calls[0].text, "Dados alterados. Deseja gravar o registro?");
    EXPECT_EQ(scripted.calls[0].buttons, ync);
    EXPECT_EQ(scripted.calls[0].icon, ui::DialogService::Icon::Question);
    EXPECT_EQ(scripted.calls[3].icon, ui::DialogService::Icon::Error);
    EXPECT_EQ(scripted.calls[3].buttons, QMessageBox::Ok);
}

TEST_F(DialogService, GuardDropsAbortAndSendsOtherErrorsToTheHookOrAnErrorBox) {
    // An Abort means a silent stop: guard swallows it, and the empty call list shows that no box
    // was asked for.
    ui::guard([] { throw db::Abort(); });
    EXPECT_TRUE(scripted.calls.empty());

    // Without a hook: a plain error box with the message.
    ui::guard([] { throw db::DbError(942, "ORA-00942: table or view does not exist"); });
    ASSERT_EQ(scripted.calls.size(), 1u);
    EXPECT_EQ(scripted.calls[0].text, "ORA-00942: table or view does not exist");
    EXPECT_EQ(scripted.calls[0].icon, ui::DialogService::Icon::Error);

    // With a hook: the hook gets it, no box.
    QString seen;
    ui::Application::instance().setExceptionHook([&](std::exception_ptr e) { seen = ui::exceptionMessage(e); });
    ui::guard([] { throw db::Error("Field 'X' not found"); });
    EXPECT_EQ(seen, "Field 'X' not found");
    // Still the one call from the step without a hook, so hook and box exclude each other here.
    EXPECT_EQ(scripted.calls.size(), 1u);

    // A hook that fails itself ends in the box, never in the event loop.
    ui::Application::instance().setExceptionHook([](std::exception_ptr) { throw std::runtime_error("hook broke"); });
    ui::guard([] { throw std::runtime_error("first"); });
    ASSERT_EQ(scripted.calls.size(), 2u);
    // The box carries the hook's own error, not "first", the one that was handed to the hook.
    EXPECT_EQ(scripted.calls[1].text, "hook broke");
}

// The boxes the user sees: a box without a caption carries the module's
// title, else the title of the window it opens over; never the executable's
// or the host's name.
TEST(MessageBoxes, ACaptionlessBoxIsTitledByTheModuleOrItsWindow) {
    struct Case {
        const char* moduleTitle;
        const char* windowTitle;  // of the active window; null: none
        const char* caption;
        const char* shown;
    };
    const Case cases[] = {
        {"Boletim Abate", "Crédito a Utilizar (II)", "", "Boletim Abate"},
        {"Boletim Abate", nullptr, "", "Boletim Abate"},
        {"", "Crédito a Utilizar (II)", "", "Crédito a Utilizar (II)"},
        {"Boletim Abate", "Crédito a Utilizar (II)", "Atenção", "Atenção"},
    };
    // A name that is in none of the expected titles, so a title taken from the application name
    // fails the comparison.
    QCoreApplication::setApplicationName(QStringLiteral("zuvra-host"));
    ui::Application& app = ui::Application::instance();
    // The title belongs to the shared Application instance; it is kept here and set again after
    // the last case.
    const QString before = app.title();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.moduleTitle) + " / " + (c.windowTitle ? c.windowTitle : "-") + " / " + c.caption);
        app.setTitle(QString::fromUtf8(c.moduleTitle));
        std::unique_ptr<QWidget> window;
        if (c.windowTitle) {
            window = std::make_unique<QWidget>();
            window->setWindowTitle(QString::fromUtf8(c.windowTitle));
            // The window has to be the active one, not merely visible: in the third case its title
            // is what the box falls back to.
            ASSERT_TRUE(uitest::showActive(window.get()));
        } else {
            QApplication::setActiveWindow(nullptr);
        }
        QString title;
        bool seen = false;
        // showMessage returns only when the box is closed, so the test cannot act on it
        // afterwards. The timer fires within the box's own event loop every 5 ms, reads the title
        // and then ends the box.
        QTimer closer;
        closer.setInterval(5);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    seen = true;
                    title = box->windowTitle();
                    box->done(QMessageBox::Ok);
                }
        });
        closer.start();
        ui::showMessage(QStringLiteral("Registro gravado."), ui::DialogService::Icon::Information,
                        QString::fromUtf8(c.caption));
        // Tells a box with a wrong title from no box at all, which would leave the title empty as
        // well.
        EXPECT_TRUE(seen);
        EXPECT_EQ(title, QString::fromUtf8(c.shown));
    }
    app.setTitle(before);
}

TEST(ExceptionMessage, TextOfEachKind) {
    // make_exception_ptr copies the object with its static type, so passing each exception through
    // a template keeps DbError a DbError and 42 a plain int.
    auto msg = [](auto&& ex) { return ui::exceptionMessage(std::make_exception_ptr(ex)); };
    EXPECT_EQ(msg(db::DbError(1, "ORA-00001: unique constraint (X) violated")), "ORA-00001: unique constraint (X) violated");
    EXPECT_EQ(msg(db::Error("Dataset not in edit or insert mode")), "Dataset not in edit or insert mode");
    EXPECT_EQ(msg(fmt::ConvertError("'31/02/2026' is not a valid date")), "'31/02/2026' is not a valid date");
    EXPECT_EQ(msg(std::runtime_error("plain")), "plain");
    // An int carries no message, so the general text stands in.
    EXPECT_EQ(msg(42), "Erro desconhecido");
}

TEST(LanguageDispatcher, DrivesThePlatformMessages) {
    // A quantity typed with letters: the field's error in the interface language.
    db::MemTable t(QStringLiteral("T"));
    t.addField(QStringLiteral("QTDE_SAIDA_EMPE"), db::FieldKind::Float);
    t.open();
    t.append();
    // Returns the text instead of letting the exception out, so one comparison per language is
    // enough; a value wrongly accepted shows up as "<no error>".
    auto error = [&] {
        try {
            t.fieldByName(QStringLiteral("QTDE_SAIDA_EMPE")).setAsString(QStringLiteral("abc"));
        } catch (const db::Error& e) {
            return e.message();
        }
        return QStringLiteral("<no error>");
    };
    auto& disp = ui::LanguageDispatcher::instance();
    // Language 1 comes last on purpose of order: the loop then leaves Portuguese active, which the
    // check after it and later tests rely on.
    const std::pair<int, QString> cases[] = {
        {3, "'abc' is not a valid floating point value for field 'QTDE_SAIDA_EMPE'"},
        {2, "'abc' no es un valor numérico válido para el campo 'QTDE_SAIDA_EMPE'"},
        {1, "'abc' não é um valor numérico válido para o campo 'QTDE_SAIDA_EMPE'"},
    };
    for (const auto& [language, text] : cases) {
        disp.setActiveLanguage(language);
        EXPECT_EQ(error(), text) << language;
    }
    EXPECT_EQ(msg::language(), 1);
}

TEST(WaitCursor, RestoredOnEveryExitPath) {
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        ui::WaitCursor w;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    try {
        // Qt keeps override cursors on a stack. Two are pushed here, so a null cursor after the
        // catch proves that unwinding popped both.
        ui::WaitCursor outer;
        ui::WaitCursor inner;
        throw db::DbError(942, "ORA-00942: table or view does not exist");
    } catch (const db::DbError&) {
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    ui::ScriptedDialogs scripted;
    // guard reports the error in a box; the scripted service takes it, so the test does not wait
    // for a user.
    ui::setDialogService(&scripted);
    ui::guard([] {
        ui::WaitCursor w;
        throw std::runtime_error("x");
    });
    ui::setDialogService(nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(LanguageTable, CaptionsHintsAndStringsFollowTheActiveLanguage) {
    auto& disp = ui::LanguageDispatcher::instance();
    disp.setActiveLanguage(1);
    QWidget window;
    // Button and action live on the stack but are children of the window. Declared after it, they
    // are destroyed first and leave its child list; the other way round the window would delete
    // them itself.
    ui::FlatButton button(&window);
    QAction action(&window);
    ui::LanguageTable lang(&window);
    lang.caption(&window, ui::Tr("Boletim Abate"));
    lang.caption(&button, ui::Tr("&Novo", "&Nuevo", "&New"));
    lang.caption(&action, ui::Tr("&Sair", "&Salir", "E&xit"));
    // A null target is accepted and skipped.
    lang.caption(nullptr, ui::Tr("ignored"));
    lang.hint(&button, ui::Tr("Cria um novo registro"));
    lang.string("IDS_0", ui::Tr("Listagem ", "Listado", "Report"));
    lang.string("IDS_1", ui::Tr("Só português"));

    struct Case {
        int language;
        QString button, action, ids0;
    };
    const Case cases[] = {
        {1, "&Novo", "&Sair", "Listagem "},
        {2, "&Nuevo", "&Salir", "Listado"},
        {3, "&New", "E&xit", "Report"},
        {7, "&Novo", "&Sair", "Listagem "},  // out of range: Portuguese
    };
    for (const Case& c : cases) {
        // Nothing is called on the table itself: the dispatcher's change alone makes it set the
        // captions again.
        disp.setActiveLanguage(c.language);
        EXPECT_EQ(button.text(), c.button) << c.language;
        EXPECT_EQ(action.text(), c.action) << c.language;
        EXPECT_EQ(lang.string("IDS_0"), c.ids0) << c.language;
        EXPECT_EQ(lang.string("IDS_1"), "Só português") << c.language;  // missing variants fall back
        EXPECT_EQ(window.windowTitle(), "Boletim Abate");
        EXPECT_EQ(button.toolTip(), "Cria um novo registro");
    }
    // The last case asked for 7, and the dispatcher reports 1: the number itself is corrected, not
    // just the texts.
    EXPECT_EQ(disp.activeLanguage(), 1);
}

TEST(LanguageTable, ATableGoneOrATargetGoneIsNotTouched) {
    auto& disp = ui::LanguageDispatcher::instance();
    disp.setActiveLanguage(1);
    QWidget window;
    // On the heap, unlike the other button, so that it can be deleted while the table still lists
    // it.
    auto* b = new ui::FlatButton(&window);
    ui::FlatButton keep(&window);
    {
        ui::LanguageTable lang(&window);
        lang.caption(b, ui::Tr("&Novo", "&Nuevo", "&New"));
        lang.caption(&keep, ui::Tr("&Sair", "&Salir", "E&xit"));
        delete b;
        disp.setActiveLanguage(2);  // the deleted target is skipped
        EXPECT_EQ(keep.text(), "&Salir");
    }
    disp.setActiveLanguage(3);  // the table is gone: it no longer applies
    // Still the Spanish text although the language is now 3, as the table went out of scope while
    // 2 was active.
    EXPECT_EQ(keep.text(), "&Salir");
    disp.setActiveLanguage(1);
}

}  // namespace
