// The column listing: columns copied from a grid (positions, widths,
// alignment per variant), the turn to landscape at 718 pixels with the
// footer shift, the leave-out rule, an empty dataset, the logo read once, and
// the list template's "&Imprime" previewing it.

#include "Fixture.h"
#include "ReportModel.h"
#include "Screens.h"

#include "framework/U_Listagem5.h"
#include "framework/U_Preview.h"
#include "platform/report/PageViewer.h"
#include "platform/report/Report.h"

namespace fwtest {
namespace {

// The page margin in millimetres. Boxes on a laid-out page count from the paper's edge, so it is
// taken off before they are compared with positions inside a band.
constexpr double kMargin = 10.0;

// Converts at 96 pixels to the inch: 25.4 mm gives 96, and 10 mm gives about 37.8.
double px(double mm) { return mm * 96.0 / 25.4; }

// A flat copy of a header element, so that a test can compare columns without going through the
// band.
struct Placed {
    QString caption;
    int left, width;
    bool right;
};

std::vector<Placed> captions(TF_Listagem5& l) {
    std::vector<Placed> out;
    // The alignment is a set of flags, so the horizontal bit is picked out and any vertical flags
    // are ignored.
    for (const auto& e : l.ColumnHeaderBand1.elements)
        out.push_back({e->caption, e->left, e->width, bool(e->alignment & Qt::AlignRight)});
    return out;
}

class ListagemTest : public DbTest {};

// The first column starts at 1 and the next ones at left + width + 10: 1 + 60 + 10 = 71, 71 + 200
// + 10 = 281, 281 + 100 + 10 = 391.
TEST_F(ListagemTest, ColumnsCopyTheGridTenPixelsApartInPortrait) {
    TF_TesteLista s;
    s.MainTable.open();
    TF_Listagem5 l;
    l.CriaRelatorio(s.DBGrid1);
    struct Want {
        const char* caption;
        int left, width;
        bool right;
        const char* field;
        size_t rows;   // printed texts: a null date prints nothing
    };
    const Want want[] = {{"Código", 1, 60, true, "ID", 3},
                         {"Nome", 71, 200, false, "NOME", 3},
                         {"Data", 281, 100, false, "DATA", 2},
                         {"Valor", 391, 90, true, "VALOR", 3}};
    // Both bands are checked for size before the loop indexes them by column.
    ASSERT_EQ(l.ColumnHeaderBand1.elements.size(), std::size(want));
    ASSERT_EQ(l.DetailBand1.elements.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(want[i].caption);
        const QRElement& cap = *l.ColumnHeaderBand1.elements[i];
        const QRElement& txt = *l.DetailBand1.elements[i];
        EXPECT_EQ(cap.caption, QString::fromUtf8(want[i].caption));
        EXPECT_EQ(cap.left, want[i].left);
        EXPECT_EQ(cap.width, want[i].width);
        EXPECT_TRUE(cap.font.bold());
        EXPECT_EQ(txt.left, want[i].left);
        EXPECT_EQ(txt.width, want[i].width);
        EXPECT_EQ(txt.dataField, QString::fromLatin1(want[i].field));
        EXPECT_EQ(bool(txt.alignment & Qt::AlignRight), want[i].right);
    }
    EXPECT_EQ(l.orientation(), TF_Relatorio_Default5::Orientation::Portrait);
    // The listing borrows the grid's dataset and keeps a pointer to it, so the screen has to
    // outlive the report.
    EXPECT_EQ(l.DataSet, &s.MainTable);

    // The laid-out page: the captions and each row's texts at the same
    // millimetres, one detail line per row under the column header.
    rpt::Document doc = l.report().generate();
    ASSERT_EQ(doc.pageCount(), 1);
    const rpt::Page& p = doc.pages[0];
    EXPECT_DOUBLE_EQ(p.widthMM, 210.0);
    for (size_t i = 0; i < std::size(want); ++i) {
        // Printed texts are found by the name of the element that produced them: a caption prints
        // once, a detail element once for each row with a value.
        const auto cap = texts(p, l.ColumnHeaderBand1.elements[i]->name);
        const auto rows = texts(p, l.DetailBand1.elements[i]->name);
        ASSERT_EQ(cap.size(), 1u);
        ASSERT_EQ(rows.size(), want[i].rows) << "rows with VALOR >= 6";
        EXPECT_NEAR(px(cap[0].box.left - kMargin), want[i].left, 0.01);
        EXPECT_NEAR(px(rows[0].box.left - kMargin), want[i].left, 0.01);
        EXPECT_NEAR(px(rows[0].box.width), want[i].width, 0.01);
        // Left out for the date column: a null date prints nothing, so its second text may lie two
        // lines below the first. One line is 17 pixels, about 4.5 mm.
        if (want[i].rows == 3) {
            EXPECT_NEAR(rows[1].box.top - rows[0].box.top, 17 * 25.4 / 96, 0.01);
        }
        EXPECT_EQ(rows[0].align, want[i].right ? rpt::Align::Right : rpt::Align::Left);
    }
    EXPECT_EQ(textsOf(p, l.DetailBand1.elements[1]->name), (QStringList{"ALFA", "BETA", "DELTA"}));
    EXPECT_EQ(textsOf(p, QStringLiteral("QRLabel6")), QStringList{"Página:"});
    EXPECT_EQ(textsOf(p, QStringLiteral("QRSysData2")), QStringList{"1"});
}

TEST_F(ListagemTest, LandscapeTurnAt718PixelsShiftsTheFooter) {
    struct Case {
        const char* name;
        std::vector<int> widths;
        bool landscape;
    };
    // A column ends at left + width. 1 + 717 = 718 still fits and 1 + 718 = 719 does not. With two
    // columns the second starts at 311, and 311 + 407 = 718; a third after 300 and 300 starts at
    // 621 and ends at 821.
    const std::vector<Case> cases = {
        {"one column ending at 718", {717}, false},
        {"one column ending at 719", {718}, true},
        {"two columns ending at 718", {300, 407}, false},
        {"third column passes 718", {300, 300, 200}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TF_Listagem5 l;
        for (size_t i = 0; i < c.widths.size(); ++i)
            EXPECT_TRUE(l.AdicionaColuna(QStringLiteral("C%1").arg(i), c.widths[i], QStringLiteral("NOME"), false));
        EXPECT_EQ(l.orientation() == TF_Relatorio_Default5::Orientation::Landscape, c.landscape);
        // The footer moves by as much as the column limit grows: 718 + 328 = 1046, the limit in
        // landscape.
        const int shift = c.landscape ? 328 : 0;
        EXPECT_EQ(l.QRLabel5->left, 393 + shift);
        EXPECT_EQ(l.QRSysData1->left, 451 + shift);
        EXPECT_EQ(l.QRLabel6->left, 624 + shift);
        EXPECT_EQ(l.QRSysData2->left, 678 + shift);
        EXPECT_EQ(l.QRLabel4->left, 0) << "the system's name stays";

        rpt::Document doc = l.report().generate();
        ASSERT_EQ(doc.pageCount(), 1);
        const rpt::Page& p = doc.pages[0];
        // The width of an A4 sheet standing or lying. It is checked on the generated page, so the
        // orientation has to reach the layout and not just the property.
        EXPECT_DOUBLE_EQ(p.widthMM, c.landscape ? 297.0 : 210.0);
        const auto pagina = texts(p, QStringLiteral("QRLabel6"));
        ASSERT_EQ(pagina.size(), 1u);
        EXPECT_NEAR(px(pagina[0].box.left - kMargin), 624 + shift, 0.01);
        // The page number and the title stay right-aligned to the band.
        const auto numero = texts(p, QStringLiteral("QRSysData2"));
        ASSERT_EQ(numero.size(), 1u);
        // These two are judged by their right edge, which must follow the wider band; their left
        // edge depends on the width of the text.
        EXPECT_NEAR(numero[0].box.right(), p.widthMM - kMargin, 0.05);
        const auto titulo = texts(p, QStringLiteral("QRLabel1"));
        ASSERT_EQ(titulo.size(), 1u);
        EXPECT_NEAR(titulo[0].box.right(), p.widthMM - kMargin, 0.05);
    }
}

// A ends at 601, so the next start is 611. B would end at 1111 and is refused; C ends at 1011 and
// fits. The start after C is 1021, where D would end at 1121.
TEST_F(ListagemTest, LeftOutColumnLeavesRoomForANarrowerOne) {
    TF_Listagem5 l;
    EXPECT_TRUE(l.AdicionaColuna(QStringLiteral("A"), 600, QStringLiteral("ID"), true));
    EXPECT_FALSE(l.AdicionaColuna(QStringLiteral("B"), 500, QStringLiteral("NOME"), false))
        << "611 + 500 passes 1046 even in landscape";
    EXPECT_TRUE(l.AdicionaColuna(QStringLiteral("C"), 400, QStringLiteral("DATA"), false));
    EXPECT_FALSE(l.AdicionaColuna(QStringLiteral("D"), 100, QStringLiteral("VALOR"), false));
    const auto c = captions(l);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].caption, QStringLiteral("A"));
    EXPECT_EQ(c[1].caption, QStringLiteral("C"));
    EXPECT_EQ(c[1].left, 611) << "where the left-out column would have started";
    // A refused column must be missing from the detail band too, or captions and values would no
    // longer pair up by index.
    ASSERT_EQ(l.DetailBand1.elements.size(), 2u);
    EXPECT_EQ(l.DetailBand1.elements[1]->dataField, QStringLiteral("DATA"));
    // 721, not 1049: further columns past the portrait limit must not shift the footer again.
    EXPECT_EQ(l.QRLabel5->left, 393 + 328) << "the page turned once";
}

TEST_F(ListagemTest, VariantsChooseColumnsAndAlignment) {
    TF_TesteLista s;
    s.DBGrid1->declaredColumn(2).visible = false;   // DATA hidden
    // The change to the declared column takes effect on the grid with this call.
    s.DBGrid1->applyColumns();
    s.MainTable.open();
    struct Case {
        TF_Listagem5::GridKind kind;
        QStringList captions;
        std::vector<bool> right;
    };
    // The first two kinds list the hidden date column as well, and BandedView skips it. DataGrid
    // aligns by field, with numbers to the right, while the other two align all columns to the
    // right.
    const Case cases[] = {
        {TF_Listagem5::GridKind::DataGrid, {"Código", "Nome", "Data", "Valor"}, {true, false, false, true}},
        {TF_Listagem5::GridKind::TableView, {"Código", "Nome", "Data", "Valor"}, {true, true, true, true}},
        {TF_Listagem5::GridKind::BandedView, {"Código", "Nome", "Valor"}, {true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        TF_Listagem5 l;
        l.CriaRelatorio(s.DBGrid1, c.kind);
        QStringList got;
        std::vector<bool> right;
        for (const Placed& p : captions(l)) {
            got << p.caption;
            right.push_back(p.right);
        }
        EXPECT_EQ(got, c.captions);
        EXPECT_EQ(right, c.right);
    }
}

TEST_F(ListagemTest, EmptyDatasetGivesOnePageWithHeaderCaptionsAndFooter) {
    TF_TesteLista s(100);
    s.MainTable.open();
    // Guards the purpose of the test: with a row present, the checks on the detail band would mean
    // something else.
    ASSERT_TRUE(s.MainTable.isEmpty());
    TF_Listagem5 l;
    l.CriaRelatorio(s.DBGrid1);
    // CriaRelatorio builds the columns; here the title is set afterwards by the caller.
    l.QRLabel1->caption = QStringLiteral("Listagem Itens");
    rpt::Document doc = l.report().generate();
    ASSERT_EQ(doc.pageCount(), 1);
    const rpt::Page& p = doc.pages[0];
    EXPECT_EQ(textsOf(p, QStringLiteral("QRLabel1")), QStringList{"Listagem Itens"});
    for (const auto& e : l.ColumnHeaderBand1.elements)
        EXPECT_EQ(textsOf(p, e->name), QStringList{e->caption});
    // The detail elements exist but print nothing, not even one blank line for a missing record.
    for (const auto& e : l.DetailBand1.elements)
        EXPECT_TRUE(textsOf(p, e->name).isEmpty());
    EXPECT_EQ(textsOf(p, QStringLiteral("QRLabel4")), QStringList{" ZUVRA - Sistemas Corporativos"});
    EXPECT_EQ(textsOf(p, QStringLiteral("QRSysData2")), QStringList{"1"});
}

// The grid has a column but no source to take fields from, so no elements are created. The report
// must still lay out a page without a dataset.
TEST_F(ListagemTest, GridWithoutDatasetLeavesTheBandsEmpty) {
    ui::DBGrid grid;
    grid.addColumn(QStringLiteral("ID"), QStringLiteral("Código"), 60);
    TF_Listagem5 l;
    l.CriaRelatorio(&grid);
    EXPECT_TRUE(l.ColumnHeaderBand1.elements.empty());
    EXPECT_EQ(l.DataSet, nullptr);
    EXPECT_EQ(l.report().generate().pageCount(), 1);
}

TEST_F(ListagemTest, LogoIsReadOnceAndPrintsOnEveryPage) {
    // Enough rows for three pages.
    for (int i = 10; i < 160; ++i)
        exec(QStringLiteral("INSERT INTO ZUVRA_PEC.FW_ITEM VALUES (%1, 'ITEM %1', NULL, 50)").arg(i));
    // The 150 added rows have VALOR 50 and pass the default bound, which makes 153 with the
    // original three. At 17 pixels a row, an upright A4 page holds at most 66, so three pages are
    // needed.
    TF_TesteLista s;
    s.MainTable.open();
    TF_Listagem5 l;
    int reads = 0;
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::red);
    // A function and not an image, so the report decides when to load it. The counter shows how
    // often it does.
    l.Logotipo = [&]() -> std::optional<QImage> {
        ++reads;
        return logo;
    };
    l.CriaRelatorio(s.DBGrid1);
    rpt::Document doc = l.report().generate();
    ASSERT_GE(doc.pageCount(), 3);
    for (const rpt::Page& p : doc.pages) {
        EXPECT_EQ(images(p), 1) << "page " << p.number;
        EXPECT_EQ(textsOf(p, QStringLiteral("QRSysData2")), QStringList{QString::number(p.number)});
    }
    // A second layout of the same report must reuse the loaded image: the count below stays at 1
    // across both runs and all their pages.
    l.report().generate();
    EXPECT_EQ(reads, 1);

    // A logo that fails to load prints nothing, and the report still prints.
    TF_Listagem5 failing;
    // The exception has to be caught inside the report; if it escaped from generate(), a missing
    // logo would stop the whole listing.
    failing.Logotipo = []() -> std::optional<QImage> { throw std::runtime_error("no logo"); };
    failing.CriaRelatorio(s.DBGrid1);
    rpt::Document d2 = failing.report().generate();
    EXPECT_EQ(images(d2.pages[0]), 0);
}

// A list screen that keeps the template's "&Imprime".
class TF_ListaComImpressao : public TF_TesteLista {
public:
    // Without a grid the print button does nothing, as the title test of the list template shows.
    TF_ListaComImpressao() { Grid = DBGrid1; }
    // Names the template's version directly and so steps past the override in TF_TesteLista, which
    // just records the title.
    void ImprimeListagem(ui::DBGrid* g, const QString& t) override { TF_EntryGrid5::ImprimeListagem(g, t); }
};

TEST_F(ListagemTest, ImprimeOfTheListScreenPreviewsTheListing) {
    TF_ListaComImpressao s;
    s.show();
    QApplication::processEvents();
    ASSERT_TRUE(s.B_Print->isEnabled());
    QStringList title, firstRow;
    int pages = 0;
    whenModal([&](QWidget* w) {
        auto* pv = qobject_cast<TF_Preview*>(w);
        ASSERT_NE(pv, nullptr);
        QApplication::setActiveWindow(pv);
        pv->NumEdit1->setFocus();
        QApplication::processEvents();
        // Read while the preview is open and copied into locals, because the preview is closed
        // before the expectations run.
        pages = pv->ppViewer1->pageCount();
        // Keeps pages[0] from being read on an empty document; the page count below then reports
        // the failure.
        if (pages > 0) {
            title = textsOf(pv->ppViewer1->document().pages[0], QStringLiteral("QRLabel1"));
            firstRow = textsOf(pv->ppViewer1->document().pages[0], QStringLiteral("QRDBText_2"));
        }
        // Ends the modal preview, which lets the click on B_Print below return.
        pv->B_Sair->click();
    }, &s);
    mouseClick(s.B_Print);
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(title, QStringList{"Listagem Itens"});
    // The second detail element is the name column, so this holds one text per row of the first
    // page, in the query's order.
    EXPECT_EQ(firstRow, (QStringList{"ALFA", "BETA", "DELTA"}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    s.close();
}

}  // namespace
}  // namespace fwtest
