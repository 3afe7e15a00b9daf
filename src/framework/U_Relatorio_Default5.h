#pragma once
// TF_Relatorio_Default5: the base page layout of the banded listings. A4,
// 10 mm margins, Arial 10 pt; a page header with the company logo, the title
// and a rule, and a page footer with the system's name, the emission
// date-time and the page number.
//
// The layout is kept as the designer placed it: bands whose elements sit at
// screen pixels (96 to the inch) within the band, so that building rules
// written in pixels (the 718-pixel portrait width, the footer shift of 328)
// hold exactly. report() turns it into a report of the engine, in millimetres.

#include "platform/db/Dataset.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace rpt {
class Report;
class Pipeline;
class Image;
}

// One element of a band, in pixels within the band.
struct QRElement {
    enum class Kind {
        Label,          // fixed caption
        DBText,         // a field of the report's dataset (display text)
        SysDateTime,    // date and time of printing
        SysPageNumber,  // the page number
        Image,          // a picture, stretched into its box
        Rule,           // a horizontal line across its box's top
    };
    QString name;
    Kind kind = Kind::Label;
    int left = 0, top = 0, width = 0, height = 0;
    QString caption;
    QString dataField;
    Qt::Alignment alignment = Qt::AlignLeft;
    // Right-aligned to the band: the box ends at the band's right edge.
    bool alignToBand = false;
    QFont font;
    QColor background = Qt::transparent;
    bool enabled = true;
    QImage picture;

    int right() const { return left + width; }

    // An element of a kind at a place (pixels within its band).
    static QRElement at(const QString& name, Kind kind, int left, int top, int width, int height);
};

struct QRBand {
    enum class Type { PageHeader, ColumnHeader, Detail, PageFooter };
    QString name;
    Type type = Type::Detail;
    int height = 0;
    QColor color = Qt::white;
    bool frameTop = false;   // a rule along the band's top edge
    std::vector<std::unique_ptr<QRElement>> elements;

    QRElement* add(QRElement e);
    void remove(const QRElement* e);
    QRElement* find(const QString& name) const;
    // Left + width of the rightmost element (0 when the band is empty).
    int rightmost() const;
};

class TF_Relatorio_Default5 : public QObject {
    Q_OBJECT
public:
    // Screen pixels per inch of the layout and the printable widths of the
    // detail band on an A4 page with 10 mm margins.
    static constexpr int PixelsPerInch = 96;
    static constexpr int PortraitWidth = 718;
    static constexpr int LandscapeExtra = 328;

    explicit TF_Relatorio_Default5(QObject* parent = nullptr);
    ~TF_Relatorio_Default5() override;

    static double mm(double pixels) { return pixels * 25.4 / PixelsPerInch; }

    // ---- page
    enum class Orientation { Portrait, Landscape };
    Orientation orientation() const { return orientation_; }
    void setOrientation(Orientation o) { orientation_ = o; }
    // Width of the bands in pixels for the current orientation.
    int bandWidth() const;
    QString ReportTitle = QStringLiteral("Visualização");

    // ---- data
    db::Dataset* DataSet = nullptr;

    // ---- bands and named elements
    QRBand QRBand2;     // page header
    QRBand QRBand4;     // page footer
    QRElement* QRImage1 = nullptr;
    QRElement* QRLabel1 = nullptr;
    QRElement* QRShape2 = nullptr;
    QRElement* QRLabel4 = nullptr;
    QRElement* QRLabel5 = nullptr;
    QRElement* QRSysData1 = nullptr;
    QRElement* QRLabel6 = nullptr;
    QRElement* QRSysData2 = nullptr;
    QRElement* ShapeRodape = nullptr;

    // Bands from top to bottom.
    virtual std::vector<QRBand*> bands();

    // ---- company logo: loaded into QRImage1 at most once per report, the
    // first time the report is printed or a page header is; errors ignored.
    std::function<std::optional<QImage>()> Logotipo;
    void CarregaLogotipo();
    bool logoLoaded() const { return logoLoaded_; }

    // The engine's report for this layout, built from the bands on first
    // use (build the layout first); the dataset is read, never moved.
    rpt::Report& report();
    // Previews the report in the preview window (modal) under ReportTitle,
    // zoomed to show the whole page.
    void Preview(QWidget* parent = nullptr);

    static QFont arial(int points, bool bold = false);

protected:
    // The listing overrides the header and footer measures.
    void setHeaderHeight(int height, int titleTop, int logoHeight, int ruleTop);
private:
    void buildReport();
    Orientation orientation_ = Orientation::Portrait;
    bool logoLoaded_ = false;
    std::unique_ptr<rpt::Pipeline> pipeline_;
    std::unique_ptr<rpt::Report> report_;
    rpt::Image* logo_ = nullptr;   // QRImage1 in the built report
};
