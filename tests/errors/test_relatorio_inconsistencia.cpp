// The printed list of the accounting-inconsistency window: its captions,
// columns and the description printed in full, and "&Imprime" on a machine
// without printers (the PDF offered instead, the window left open).

#include "data/TestDb.h"
#include "data/U_Datamodule_Library.h"
#include "errors/U_ProcessarContabilizacaoInconsistencia.h"
#include "framework/PrintScript.h"
#include "framework/ReportModel.h"
#include "hostdb/SessionState.h"
#include "platform/format/Format.h"
#include "platform/report/TextMetrics.h"
#include "platform/ui/Application.h"

#include <QFileInfo>
#include <QTemporaryDir>

// GoogleTest finds this overload through the namespace of its argument. QString lives in the
// global one, so the function must stay outside the anonymous namespace below, or failure messages
// lose the readable text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using fwtest::texts;
using fwtest::textsOf;

// Millimetres from the page's left edge to the origin of the column offsets used below: a column
// at 49.2 is expected at 6.35 + 49.2 = 55.55.
constexpr double kLeft = 6.35;

class RelatorioInconsistenciaTest : public ::testing::Test {
protected:
    // Runs before each test and must finish before a window is built: the tests construct the
    // window at once, on the data module, database and current company prepared here.
    void SetUp() override
    {
        testApp();
        qputenv("BOLETIMABATE_CONFIG", "/nonexistent/boletimabate.ini");
        dm = std::make_unique<TDataModule_Library>();
        dm->Database1.attach(db.handle());
        db.addCompany(7, QStringLiteral("Frigorífico Sete"));
        hostdb::setCurrentCompany(db.conn(), 7);
        // Three hundred words of seven characters with their space make 2100, or 2099 once the
        // last space is trimmed. Single spaces between words matter, because the wrapped lines are
        // later joined back with one space and compared with this text.
        for (int i = 0; i < 300; ++i)
            longa += QStringLiteral("conta%1 ").arg(i % 10);
        longa = longa.trimmed();
        db.inconsistencia(7, 45356, 1234, QStringLiteral("NF ENTRADA"), QStringLiteral("000123"),
                          QStringLiteral("Conta inexistente"));
        db.inconsistencia(7, 45357, 88, QStringLiteral("NF SAIDA"), QStringLiteral("000456"), longa);
        ui::setDialogService(&dialogs);
        // The hook keeps a pointer to this fixture, so TearDown has to remove it before the object
        // goes away.
        ui::Application::instance().setExceptionHook([this](std::exception_ptr e) {
            errors << ui::exceptionMessage(e);
        });
    }
    void TearDown() override
    {
        ui::setDialogService(nullptr);
        ui::Application::instance().setExceptionHook({});
    }

    // Members are destroyed from the last to the first, so the data module goes before the
    // database whose handle it was given. Keep db declared above dm.
    TestDb db;
    std::unique_ptr<TDataModule_Library> dm;
    QString longa;
    ui::ScriptedDialogs dialogs;
    QStringList errors;
};

TEST_F(RelatorioInconsistenciaTest, ReportListsEveryRowWithTheDescriptionInFull)
{
    TF_ProcessarContabilizacaoInconsistencia w;
    rpt::Document doc = w.Relatorio.generate();
    // An assertion that ends the test, since the next line indexes the first page.
    ASSERT_EQ(doc.pageCount(), 1);
    const rpt::Page& p = doc.pages[0];
    EXPECT_DOUBLE_EQ(p.widthMM, 210.0);

    // The window was neither shown nor filled in, so both ends of the printed period are expected
    // to be today.
    const QString hoje = fmt::dateToStr(fmt::today());
    // The company was stored as "Frigorífico Sete"; the heading is expected in capitals, the
    // accented letter included.
    EXPECT_EQ(textsOf(p, QStringLiteral("pplbEmpresa")), QStringList{"FRIGORÍFICO SETE"});
    EXPECT_EQ(textsOf(p, QStringLiteral("pplbPeriodo")), QStringList{hoje + " a " + hoje});
    EXPECT_EQ(textsOf(p, QStringLiteral("ppSystemVariable1")), QStringList{hoje});
    EXPECT_EQ(textsOf(p, QStringLiteral("ppSystemVariable2")), QStringList{"1"});
    const QStringList all = textsOf(p);
    // The list compares whole strings, so "Empresa:" in the heading cannot stand in for the column
    // caption "Empresa". Position and repetition are not checked here.
    for (const char* t : {"Relação Inconsistências Contabilização", "Empresa:", "Período:", "Empresa", "Data",
                          "Chave", "Espécie", "Documento", "Descrição", "Zuvra - Sistemas Corporativos - RB",
                          "Emissão:", "Pag.:", "NF ENTRADA", "000456", "1234", "7"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(t))) << t;

    // Right-aligned numbers end where their boxes end; texts start at theirs.
    struct Box { const char* text; double left, right; };
    // An edge of -1 is not checked. For "1234" the right edge must be at 6.35 + 48.5 = 54.85 mm;
    // for "NF ENTRADA" the left edge must be at 55.55 mm.
    for (const Box& b : {Box{"1234", -1, 48.5}, Box{"88", -1, 48.5}, Box{"NF ENTRADA", 49.2, -1},
                         Box{"000123", 86.5, -1}, Box{"Conta inexistente", 108.0, -1}}) {
        SCOPED_TRACE(b.text);
        // Without this flag a text absent from the page would pass, as the loop would simply check
        // nothing.
        bool found = false;
        for (const rpt::TextItem& t : texts(p))
            if (t.text == QString::fromUtf8(b.text)) {
                found = true;
                if (b.left >= 0) {
                    EXPECT_NEAR(t.box.left, kLeft + b.left, 0.01);
                }
                if (b.right >= 0) {
                    EXPECT_NEAR(t.box.right(), kLeft + b.right, 0.01);
                    EXPECT_EQ(t.align, rpt::Align::Right);
                }
            }
        EXPECT_TRUE(found);
    }

    // The long description wraps into lines within its column, every word
    // kept (the grid shows 250 characters, the report all of them), and the
    // rows under it never overlap it.
    QStringList lines;
    double lastBottom = 0;
    const auto descricoes = texts(p, QStringLiteral("ppDBMemoDescricao"));
    ASSERT_FALSE(descricoes.empty());
    EXPECT_EQ(descricoes.front().text, QStringLiteral("Conta inexistente"));
    // Whatever is not the short description of the first row is taken as a wrapped line of the
    // long one, in page order.
    for (const rpt::TextItem& t : descricoes)
        if (t.text != QStringLiteral("Conta inexistente")) {
            EXPECT_NEAR(t.box.left, kLeft + 108.0, 0.01);
            lines << t.text;
            // The right limit is 6.35 + 108 + 85.5 = 199.85 mm, inside the 210 mm page.
            EXPECT_LE(t.box.right(), kLeft + 108.0 + 85.5 + 0.01);
            lastBottom = std::max(lastBottom, t.box.bottom());
        }
    EXPECT_GT(lines.size(), 10);
    // A word lost, repeated or broken across two lines would make the joined text differ.
    EXPECT_EQ(lines.join(QLatin1Char(' ')).simplified(), longa);
    // Guards the premise of the test: a text of 250 characters or fewer would not tell the report
    // from the grid.
    EXPECT_GT(longa.size(), 250);
    for (const rpt::TextItem& t : texts(p, QStringLiteral("ppSystemVariable1")))
        EXPECT_GT(t.box.top, lastBottom) << "the footer stays below the rows";
}

// A date with its time is wider than the "Data" column: it is cut at the
// column's box instead of printing over the key beside it.
TEST_F(RelatorioInconsistenciaTest, DateWithTimeStaysInItsColumn)
{
    // The fraction .75 gives the date a time of day, which makes its text longer than that of the
    // two rows from SetUp.
    db.inconsistencia(7, 45358.75, 99, QStringLiteral("NF"), QStringLiteral("000789"), QStringLiteral("Hora"));
    TF_ProcessarContabilizacaoInconsistencia w;
    const rpt::Document doc = w.Relatorio.generate();
    const auto datas = texts(doc.pages[0], QStringLiteral("ppDBTextData"));
    ASSERT_EQ(datas.size(), 3u);
    // A date as dd/mm/yyyy has 10 characters, so more than 10 shows that part of the time is still
    // printed.
    EXPECT_GT(datas.back().text.size(), 10) << "the date with its time, cut";
    for (const rpt::TextItem& t : datas) {
        SCOPED_TRACE(t.text.toStdString());
        // The first digit of a day, 01 to 31, must survive: the cut takes the end of the text, not
        // its beginning.
        EXPECT_TRUE(t.text.startsWith(QLatin1String("0")) || t.text.startsWith(QLatin1String("1")) ||
                    t.text.startsWith(QLatin1String("2")) || t.text.startsWith(QLatin1String("3")));
        // Measures the drawn characters, because a box within the column would not show text
        // running past it. The limit is 6.35 + 13.2 + 17.5 = 37.05 mm.
        EXPECT_LE(rpt::TextMetrics::originX(t) + rpt::TextMetrics::width(t.font, t.text), kLeft + 13.2 + 17.5 + 1e-6);
    }
}

TEST_F(RelatorioInconsistenciaTest, ImprimeWithoutPrinterOffersThePdfAndKeepsTheWindow)
{
    QTemporaryDir dir;
    // Registers itself as the printing environment on construction and unregisters when the test
    // ends, so it has to exist before the button is clicked.
    printtest::ScriptedPrinting printing;   // no printer installed
    const QString file = dir.filePath(QStringLiteral("inconsistencias.pdf"));
    printing.saveAnswers = {file};
    // Yes accepts the PDF, Ok closes the message naming the file, and No declines the second
    // offer.
    dialogs.answers = {QMessageBox::Yes, QMessageBox::Ok, QMessageBox::No};
    TF_ProcessarContabilizacaoInconsistencia w;
    bool open1 = false, open2 = false;
    // Has to be set up before showModal, which does not return until the click on B_Sair closes
    // the window. Visibility is read inside for the same reason.
    whenModalShown([&] {
        w.B_Imprime->click();
        open1 = w.isVisible();
        w.B_Imprime->click();   // declined: nothing written, nothing asked
        open2 = w.isVisible();
        w.B_Sair->click();
    });
    w.showModal();
    EXPECT_TRUE(open1);
    EXPECT_TRUE(open2);
    ASSERT_EQ(dialogs.calls.size(), 3u);
    EXPECT_TRUE(dialogs.calls[0].text.contains(QStringLiteral("Nenhuma impressora")));
    EXPECT_EQ(dialogs.calls[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_TRUE(dialogs.calls[1].text.contains(QStringLiteral("inconsistencias.pdf")));
    EXPECT_TRUE(dialogs.calls[2].text.contains(QStringLiteral("Nenhuma impressora")));
    // Two clicks but one save dialog: declining the offer must not ask for a file name.
    EXPECT_EQ(printing.suggested.size(), 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    // The PDF holds the report: title, captions and rows where the layout put them.
    ASSERT_TRUE(QFileInfo::exists(file));
    // The words come from pdftotext, split at spaces, so the search uses texts of a single word.
    // If the tool gives no output, the flags below stay false and the test fails.
    const auto words = printtest::pdfWords(file);
    bool documento = false, especie = false;
    for (const printtest::Word& wd : words) {
        if (wd.text == QStringLiteral("000123")) {
            documento = true;
            // The tolerance is wider than the 0.01 used on the layout, as the position is read
            // back from the PDF in points and converted to millimetres.
            EXPECT_NEAR(wd.xMin, kLeft + 86.5, 0.3);
        }
        if (wd.text == QStringLiteral("Espécie")) {
            especie = true;
            EXPECT_NEAR(wd.xMin, kLeft + 49.5, 0.3);
        }
    }
    EXPECT_TRUE(documento);
    EXPECT_TRUE(especie);
}

TEST_F(RelatorioInconsistenciaTest, FailureToWriteThePdfReachesTheErrorDialogAndKeepsTheWindow)
{
    printtest::ScriptedPrinting printing;
    // The folder does not exist, so writing fails after the user has accepted the offer and chosen
    // a name.
    printing.saveAnswers = {QStringLiteral("/nonexistent/folder/x.pdf")};
    dialogs.answers = {QMessageBox::Yes};
    TF_ProcessarContabilizacaoInconsistencia w;
    bool open = false;
    whenModalShown([&] {
        w.B_Imprime->click();
        open = w.isVisible();
        w.B_Sair->click();
    });
    w.showModal();
    EXPECT_TRUE(open);
    // The failure must arrive once through the exception hook, not as a scripted dialog, and its
    // message must name the file.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("x.pdf"))) << errors[0].toStdString();
}

}  // namespace
