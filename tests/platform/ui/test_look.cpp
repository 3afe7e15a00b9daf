// The look of a template-like window: white strip, flat buttons with the
// picture above a bold navy caption. Saves the picture to /tmp/ui_look.png.

#include "QtEnv.h"

#include "platform/ui/DataControls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ToolBar.h"

#include <QImage>
#include <QVBoxLayout>

namespace {

// Builds a window like the screens' own, with a tool strip, a grid and three records, renders it
// to an image and checks sizes and colours in the pixels. The colours are judged by ranges and
// counts, not by comparison with a stored picture. The image is also written to disk for viewing.
TEST(Look, WhiteStripAndFlatButtonsWithNavyCaptions) {
    ui::Form f;
    f.setWindowTitle("Boletim Abate");
    f.setClientSize(619, 323);
    auto* l = new QVBoxLayout(&f);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    auto* strip = new ui::ToolBarStrip(&f);
    l->addWidget(strip);
    strip->addGap(5);
    const std::tuple<const char*, const char*, ui::Picture> buttons[] = {
        {"B_Novo", "&Novo", ui::Picture::New},          {"B_Altera", "&Altera", ui::Picture::Edit},
        {"B_Exclui", "&Exclui", ui::Picture::Delete},   {"|", "", ui::Picture::None},
        {"B_Localiza", "&Localiza", ui::Picture::Find}, {"B_Filtro", "&Filtro", ui::Picture::Filter},
        {"B_Print", "&Imprime", ui::Picture::Print},    {"|", "", ui::Picture::None},
        {"B_Sair", "&Sair", ui::Picture::Exit}};
    for (auto& [name, caption, pic] : buttons) {
        // A name of "|" stands for a divider; its caption and picture are not used.
        if (QString(name) == "|")
            strip->addDivider();
        else
            strip->addButton(name, caption, pic);
    }
    // Lets the saved picture show a disabled button beside the enabled ones.
    f.component<ui::FlatButton>("B_Exclui")->setEnabled(false);

    db::MemTable t;
    t.addField("NUMERO_ANO", db::FieldKind::String, 10);
    t.addField("DATA", db::FieldKind::String, 10);
    t.open();
    for (int i = 1; i <= 3; ++i) {
        t.append();
        // Pads the number to three digits: 1 gives " 001/2026", with a leading space.
        t.fieldByName("NUMERO_ANO").setAsString(QString(" %1/2026").arg(i, 3, 10, QChar('0')));
        t.fieldByName("DATA").setAsString(QString("0%1/03/2026").arg(i));
        t.post();
    }
    db::DataSource ds(&t);
    auto* grid = f.create<ui::DBGrid>("DBGrid1", &f);
    grid->addColumn("NUMERO_ANO", "Número", 110).titleAlignment = Qt::AlignCenter;
    grid->addColumn("DATA", "Data", 147).titleAlignment = Qt::AlignCenter;
    grid->setDataSource(&ds);
    l->addWidget(grid);
    // The layout must be done before the grab, since sizes and button positions are read below.
    ASSERT_TRUE(uitest::showActive(&f));

    const QImage img = f.grab().toImage();
    img.save("/tmp/ui_look.png");
    EXPECT_EQ(strip->height(), 37);
    EXPECT_EQ(strip->toolBar()->height(), 30);
    EXPECT_EQ(strip->topMargin()->height(), 5);
    // The strip is white above the buttons and on the right of them.
    EXPECT_EQ(img.pixelColor(2, 2), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(600, 20), QColor(Qt::white));

    // Caption pixels of "&Novo" are navy; picture pixels above them are coloured.
    ui::FlatButton* novo = f.component<ui::FlatButton>("B_Novo");
    // geometry() is relative to the button's parent, while the image has the form's coordinates.
    const QRect r = novo->geometry().translated(novo->parentWidget()->mapTo(&f, QPoint(0, 0)));
    int navy = 0, colourful = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // Pure navy (0, 0, 128) passes; white fails on red, black on blue. Only the lower half
            // counts.
            if (c.blue() > 90 && c.red() < 70 && c.green() < 70 && y > r.top() + r.height() / 2)
                ++navy;
            // White and greys have saturation 0. Navy would pass, so only the upper half is
            // searched.
            if (c.saturation() > 120 && y < r.top() + r.height() / 2)
                ++colourful;
        }
    EXPECT_GT(navy, 15);
    EXPECT_GT(colourful, 5);
    EXPECT_TRUE(novo->font().bold());
    // The grid belongs to the form, which outlives ds and t.
    grid->setDataSource(nullptr);
}

}  // namespace
