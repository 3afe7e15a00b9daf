#pragma once
// The band report engine: report, page setup, bands, data pipelines,
// elements and events. Layout (Report::generate) turns a report and its data
// into a Document of pages of primitives (PageModel.h); renderers
// (Render.h, PageViewer.h) only draw pages.
//
// Units are millimetres everywhere: element boxes are relative to their band
// (left from the left margin, top from the band's top).
//
// A layout reads like its table of elements:
//
//   rpt::Report r(QStringLiteral("ppReport2"));
//   r.page = rpt::PageSetup::legal(rpt::Orientation::Landscape);
//   r.page.setMargins(0.4, 1.3, 0.4, 6.35);                    // left, top, right, bottom
//   rpt::Pipeline lines(QStringLiteral("BDE_Linhas"), &query);  // never opened by the report
//
//   const rpt::Font f8{"Arial", 8}, f8b{"Arial", 8, true};
//   rpt::Band& head = r.addBand(rpt::BandKind::PageHeader, 26.7);
//   head.label("ANO",         {6.3, 17.2, 6.1, 3.7}, f8);
//   head.field(&lines, "ANO", {13.0, 17.2, 9.0, 3.7}, f8);
//   head.shape({5.8, 13.0, 295.5, 12.7});
//   head.vline(22.8, 16.9, 25.4);                               // x, from top, to top
//
//   rpt::Band& det = r.addBand(rpt::BandKind::Detail, 141.0);   // no pipeline: prints once
//   rpt::SubReport& sub = det.subReport({0, 2.9, 301.0, 130.0}, &lines);
//   rpt::Band& line = sub.report().addBand(rpt::BandKind::Detail, 4.2);
//   line.field(&lines, "BASE_CALCULO", {115.4, 0, 23.5, 3.7}, f8, rpt::Align::Right)
//       .displayFormat = "#,0.00;-#,0.00";
//   line.field(&lines, "DOCUMENTO_ICMS", {41.5, 0, 29.6, 3.7}, f8, rpt::Align::Right).wrap();
//
//   rpt::Band& sum = r.addBand(rpt::BandKind::Summary, 40.5);
//   rpt::Variable& annex = sum.variable("ppVariable208", {9.5, 9.0, 17.5, 4.0}, {"Arial", 9});
//   sum.beforePrint = [&](rpt::Band&) { annex.setValue(QStringLiteral("001/2026")); };
//
//   rpt::Document doc = r.generate();       // or a PageViewer / writePdf / printDocument
//
// Layout rules:
// - Page: page header (unless off on the first page), title band (first page
//   only), column header; then detail bands, one per pipeline row (once when
//   the report has no pipeline; none for an empty pipeline); the summary after
//   the last detail; the page footer at the foot of every page (unless off on
//   the last page). An empty pipeline still gives one page.
// - A band whose content is taller than its height grows (wrapping fields
//   with stretch, subreports). A band that does not fit on the rest of the
//   page moves whole to the next one, never over the footer. A band taller
//   than a whole page is split at the page foot; with keepTogether off a band
//   may split to fill the rest of the page. Text lines never split.
// - A subreport prints its own bands over its own pipeline inside its area of
//   the parent band. Output longer than the area grows it: elements of the
//   parent band below the area move down by the excess and frames and rules
//   crossing the area's foot lengthen with it, so no row is lost.
// - Rows of a subreport run over pages: a page breaks between two rows. With
//   a page footer band the subreport prints it under the last row of every
//   page it breaks on (the subtotal carried forward), with a page header band
//   above the first row of every page it continues on (the column headings
//   again, the subtotal brought forward); both print with the pipeline on the
//   last row printed before the break (Pipeline::sumTo adds the rows up to
//   it). Frames cut at such a break stay open at the cut. headingAbove keeps
//   the block's heading on the page of its first row.
// - A one-line figure (a number field or variable) wider than its box is
//   never cut: its type shrinks to fit, down to kMinFigurePoints, on the
//   baseline it had; past that it prints whole over its box. Texts are cut.
// - beforePrint of a band runs right before the band is laid out, every time
//   it prints (variables set there print with the band and with every band
//   after it).

#include "platform/report/PageModel.h"

#include "platform/db/Dataset.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace rpt {

// Error of the engine (unknown field of a pipeline, bad page setup, failed
// output); the text names what failed.
class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString& m) : std::runtime_error(m.toStdString()), message_(m) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// ---------------------------------------------------------------------------
// Page setup
enum class Orientation { Portrait, Landscape };
enum class PaperSize { A4, Legal, Custom };  // Legal is the "Ofício" sheet, 215.9 x 355.6 mm

struct PageSetup {
    PaperSize paper = PaperSize::A4;
    Orientation orientation = Orientation::Portrait;
    double paperWidth = 210.0;   // mm, as the paper stands in portrait
    double paperHeight = 297.0;
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    QString paperSource;         // tray name, passed to printers as a hint

    static PageSetup a4(Orientation o = Orientation::Portrait);
    static PageSetup legal(Orientation o = Orientation::Portrait);
    void setMargins(double left, double top, double right, double bottom);
    // Paper as oriented.
    double pageWidth() const;
    double pageHeight() const;
    // Inside the margins.
    double printableWidth() const { return pageWidth() - marginLeft - marginRight; }
    double printableHeight() const { return pageHeight() - marginTop - marginBottom; }
};

// ---------------------------------------------------------------------------
// Data pipeline: a report's view of one dataset. The report never opens,
// closes or moves the dataset: a closed dataset counts as empty, and rows are
// read in place (Dataset::valueAt), so screens bound to it see nothing.
class Pipeline {
public:
    explicit Pipeline(const QString& userName = {}, db::Dataset* dataset = nullptr);
    Pipeline(const QString& userName, db::DataSource* source);

    QString userName;
    void setDataset(db::Dataset* ds) { dataset_ = ds; source_ = nullptr; }
    void setDataSource(db::DataSource* src) { source_ = src; dataset_ = nullptr; }
    db::Dataset* dataset() const;  // through the data source when bound to one

    // Fields the pipeline offers; empty means every field of the dataset.
    QStringList declaredFields;

    int recordCount() const;       // 0 when there is no dataset or it is closed
    // Current row during traversal (1-based), 0 outside it.
    int recNo() const { return recNo_; }
    void setRecNo(int n) { recNo_ = n; }

    // Values of the current row (the first row outside traversal); null when
    // there is no row. Unknown or undeclared names raise ReportError.
    db::Field& field(const QString& name) const;
    db::Value value(const QString& name) const;
    QString asString(const QString& name) const;
    double asFloat(const QString& name) const;      // null -> 0
    qint64 asInteger(const QString& name) const;    // null -> 0, rounded
    // Sum of a number field over rows 1..lastRow (nulls count 0).
    double sumTo(const QString& name, int lastRow) const;

private:
    int rowForRead() const;
    db::Dataset* dataset_ = nullptr;
    db::DataSource* source_ = nullptr;
    int recNo_ = 0;
};

// ---------------------------------------------------------------------------
// Elements
class Band;
class Report;
class SubReport;

enum class ElementKind { Label, Field, Memo, Variable, SystemData, Line, Shape, Image, CheckBox, SubReport };

// Placement relative to the band's printable width, applied at layout time
// (follows a turn to landscape): None keeps box.left.
enum class BandAlign { None, Left, Center, Right };

class Element {
public:
    explicit Element(ElementKind k) : kind_(k) {}
    virtual ~Element() = default;
    ElementKind kind() const { return kind_; }

    QString name;         // component name ("ppLabel12", "QRSysData2")
    RectMM box;
    bool visible = true;
    BandAlign bandAlign = BandAlign::None;
    Band* band() const { return band_; }

private:
    friend class Band;
    ElementKind kind_;
    Band* band_ = nullptr;
};

// Common text settings of labels, fields, memos, variables and system data.
class TextElement : public Element {
public:
    using Element::Element;
    Font font;
    Align align = Align::Left;
    QColor color = Qt::black;
    QColor background = Qt::transparent;  // transparent unless set
    bool wordWrap = false;  // break into lines at the box width (inside words when needed)
    bool stretch = false;   // grow the box to hold every wrapped line; else cut at the box
    // A one-line text that sizes itself (a caption) prints whole; one that
    // does not (a field, a variable) is cut at its box's width.
    bool autoSize = false;
    // Word wrap plus stretch, the usual multi-line data field.
    TextElement& wrap(bool grow = true) { wordWrap = true; stretch = grow; return *this; }
    // The text this element prints now.
    virtual QString text() const = 0;
    // Whether it prints a number now (a cut number is a wrong number).
    virtual bool isFigure() const { return false; }
};

// Smallest type a figure shrinks to before it prints over its box: the size
// of the smallest printed captions of the official forms, whose digits stay
// legible on a 300 dpi printer.
inline constexpr double kMinFigurePoints = 5.0;

// Fixed caption.
class Label : public TextElement {
public:
    Label() : TextElement(ElementKind::Label) { autoSize = true; }
    QString caption;
    QString text() const override { return caption; }
};

// Fixed text of several lines ("Discrimina-" / "ção do" / "Gado"), one under
// the other at the font's line spacing, each wrapped when wordWrap is on.
// Without wordWrap every given line prints whole, even past the box.
class Memo : public TextElement {
public:
    Memo() : TextElement(ElementKind::Memo) {}
    QStringList lines;
    QString text() const override { return lines.join(QLatin1Char('\n')); }
};

// A field of a pipeline's current row, with an optional display format: a
// number format for numbers ("#,0.00;-#,0.00", "0 %"), a date format for
// dates ("dd/mm/yyyy"), an edit mask for texts ("00.000.000/0000-00;0;").
// Without a format: the field's own display text. Null prints empty.
class DataField : public TextElement {
public:
    DataField() : TextElement(ElementKind::Field) {}
    Pipeline* pipeline = nullptr;
    QString fieldName;
    QString displayFormat;
    QString text() const override;
    bool isFigure() const override;  // a number column

private:
    // The field resolved once per dataset (a listing reads it on every row).
    mutable const db::Field* field_ = nullptr;
    mutable const db::Dataset* fieldOf_ = nullptr;
    mutable QString fieldName_;
    mutable unsigned generation_ = 0;
};

// A value set in code (band events) and printed with an optional display
// format. onCalc, when set, computes it each time its band prints.
class Variable : public TextElement {
public:
    Variable() : TextElement(ElementKind::Variable) {}
    QVariant value;         // number, text, or a date as fmt::DateTime with isDate
    bool isDate = false;
    QString displayFormat;
    std::function<void(Variable&)> onCalc;
    void setValue(const QVariant& v) { value = v; }
    QString text() const override;
    bool isFigure() const override;  // holds a number (not a date)
};

// System data: printing date-time, page number, page count.
enum class SystemDataKind { DateTime, Date, Time, PageNumber, PageCount, PageNofM };
class SystemData : public TextElement {
public:
    SystemData() : TextElement(ElementKind::SystemData) {}
    SystemDataKind what = SystemDataKind::DateTime;
    QString displayFormat;  // date formats for the date kinds; "Página %1 de %2" style for PageNofM
    QString text() const override;  // as printed on the current page of the running layout
};

// Line from (box.left, box.top) to (box.right(), box.bottom()): give a zero
// height for a horizontal line, a zero width for a vertical one.
class Line : public Element {
public:
    Line() : Element(ElementKind::Line) {}
    double widthPt = 0.75;
    QColor color = Qt::black;
};

class Shape : public Element {
public:
    Shape() : Element(ElementKind::Shape) {}
    ShapeItem::Kind shape = ShapeItem::Rectangle;
    double penPt = 0.75;
    QColor pen = Qt::black;
    QColor fill = Qt::transparent;
    double radius = 2.0;
};

class Image : public Element {
public:
    Image() : Element(ElementKind::Image) {}
    QImage picture;          // empty: nothing prints
    bool stretch = true;
};

class CheckBox : public Element {
public:
    CheckBox() : Element(ElementKind::CheckBox) {}
    bool checked = false;
};

// ---------------------------------------------------------------------------
enum class BandKind { Title, PageHeader, ColumnHeader, Detail, Summary, PageFooter };

class Band {
public:
    Band(BandKind kind, double h) : height(h), kind_(kind) {}
    BandKind kind() const { return kind_; }
    Report* report() const { return report_; }

    QString name;
    double height;                 // mm, before growth
    bool visible = true;
    bool printOnFirstPage = true;  // page header and footer
    bool printOnLastPage = true;
    bool keepTogether = true;      // move whole to the next page rather than split
    QColor background = Qt::transparent;

    std::function<void(Band&)> beforePrint;
    std::function<void(Band&)> afterPrint;

    // Owned elements, in drawing order.
    template <class T>
    T& add(std::unique_ptr<T> e)
    {
        T& ref = *e;
        static_cast<Element&>(ref).band_ = this;
        elements_.push_back(std::move(e));
        return ref;
    }
    void remove(Element* e);
    const std::vector<std::unique_ptr<Element>>& elements() const { return elements_; }
    Element* find(const QString& name) const;

    // Builders reading like a layout table.
    Label& label(const QString& caption, RectMM box, Font f = {}, Align a = Align::Left);
    Memo& text(const QStringList& lines, RectMM box, Font f = {}, Align a = Align::Left);
    DataField& field(Pipeline* p, const QString& fieldName, RectMM box, Font f = {}, Align a = Align::Left,
                     const QString& displayFormat = {});
    Variable& variable(const QString& name, RectMM box, Font f = {}, Align a = Align::Left);
    SystemData& systemData(SystemDataKind what, RectMM box, Font f = {}, Align a = Align::Left);
    Line& hline(double top, double fromLeft, double toLeft, double widthPt = 0.75);
    Line& vline(double left, double fromTop, double toTop, double widthPt = 0.75);
    Shape& shape(RectMM box, ShapeItem::Kind k = ShapeItem::Rectangle, double penPt = 0.75);
    Image& image(RectMM box, const QImage& picture = {});
    CheckBox& checkBox(RectMM box);
    SubReport& subReport(RectMM area, Pipeline* pipeline = nullptr);

private:
    friend class Report;
    BandKind kind_;
    Report* report_ = nullptr;
    std::vector<std::unique_ptr<Element>> elements_;
};

// ---------------------------------------------------------------------------
class Report {
public:
    explicit Report(const QString& name = {});
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    QString name;
    QString title = QStringLiteral("Visualização");  // caption of the preview and of the PDF
    PageSetup page;
    Pipeline* pipeline = nullptr;   // detail rows; null: the detail band prints once
    QString deviceType = QStringLiteral("Screen");

    // Report events: before layout starts, after it ends.
    std::function<void(Report&)> beforePrint;
    std::function<void(Report&)> afterPrint;

    // One band per kind; adding a kind again replaces the band.
    Band& addBand(BandKind kind, double height);
    Band* band(BandKind kind) const;
    std::vector<Band*> bands() const;   // in printing order

    // Element by name, also inside subreports; nullptr when missing.
    Element* findElement(const QString& name) const;
    template <class T>
    T* find(const QString& name) const { return dynamic_cast<T*>(findElement(name)); }

    // Lays the report out over its data. Errors of the data (unknown field)
    // raise ReportError; errors of band events propagate as thrown.
    Document generate();

    // Running layout state, for system data and events: page being laid out
    // (1-based) and the printing date-time (fixed when generation starts).
    int currentPage() const { return currentPage_; }
    double printDateTime() const { return printDateTime_; }
    // Fixes the printing date-time (tests, reprints); 0 uses the clock.
    void setPrintDateTime(double dt) { fixedDateTime_ = dt; }

private:
    friend class Layout;
    friend class SystemData;
    std::vector<std::unique_ptr<Band>> bands_;
    int currentPage_ = 0;
    int pageCount_ = 0;
    double printDateTime_ = 0;
    double fixedDateTime_ = 0;
};

// A report inside a fixed area of a parent band, with its own pipeline and
// bands (title, detail, summary; page bands are ignored). Its area grows when
// its output is longer (see the layout rules above).
class SubReport : public Element {
public:
    SubReport() : Element(ElementKind::SubReport), child_(std::make_unique<Report>()) {}
    Report& report() { return *child_; }
    const Report& report() const { return *child_; }
    bool keepTogether = false;  // move whole (with its heading) to the next page when it fits on one
    // Height of the block's heading just above the area: it never stays on a
    // page without the first row, and moves with a kept-together area.
    double headingAbove = 0;

private:
    std::unique_ptr<Report> child_;
};

// A layout in steps, for a viewer that shows the first page while the rest
// is laid out. The steps make the same pass as Report::generate (which is a
// job run to its end), so the pages come out the same. Between steps nothing
// of the layout runs; the report and its data must stay as they are (the
// row count is read when the job starts).
//
//   rpt::LayoutJob job(report);                  // beforePrint, first page's top
//   job.runUntil(1);                             // the first page is complete
//   while (!job.runUntil(INT_MAX, std::chrono::milliseconds(10))) { ... }
//   rpt::Document doc = job.takeDocument();
//
// A step that throws leaves the job failed: later steps raise the same error.
// A job destroyed before its end is abandoned: no more events run (not the
// report's afterPrint) and the pipelines have left their traversal.
class Layout;
class LayoutJob {
public:
    explicit LayoutJob(Report& r);   // errors of the page setup and of beforePrint propagate
    ~LayoutJob();
    LayoutJob(const LayoutJob&) = delete;
    LayoutJob& operator=(const LayoutJob&) = delete;

    // Lays out until `pages` pages are complete or the report ends; with a
    // budget, also stops once it is spent (checked between detail rows, at
    // least one row a call). Returns finished().
    bool runUntil(int pages, std::chrono::milliseconds budget = std::chrono::milliseconds::max());
    bool runToEnd();
    bool finished() const;
    bool failed() const { return bool(error_); }

    // Complete pages: no later row changes them. Before the end their page
    // count texts read "..."; the end fills them in.
    int pagesDone() const;
    const Page& page(int index) const;  // 0 <= index < pagesDone()
    // The document once finished (raises the job's error when it failed).
    Document takeDocument();

private:
    std::unique_ptr<Layout> layout_;
    std::exception_ptr error_;
    bool running_ = false;
};

// Number of the running layout pass, 0 outside one: cached lookups of
// elements are valid within one pass only (a dataset may be reopened between).
unsigned layoutGeneration();

// Text of a value through a display format, as DataField and Variable print
// it: numbers with fmt::formatFloat, dates with fmt::formatDateTime, texts
// through an edit mask (mask;keepLiterals;blank).
QString formatValue(const QVariant& v, db::FieldKind kind, const QString& displayFormat);
// Applies an edit mask to a text: "00.000.000/0000-00;0;" turns
// "12345678000195" into "12.345.678/0001-95".
QString applyEditMask(const QString& mask, const QString& text);

}  // namespace rpt
