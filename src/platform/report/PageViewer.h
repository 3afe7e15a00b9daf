#pragma once
// The page viewer: a scroll area (both bars) that shows one page of a
// generated report at a zoom, with page navigation, status and printing.

#include "platform/report/PageModel.h"

#include <QAbstractScrollArea>
#include <QString>

#include <chrono>
#include <exception>
#include <memory>

class QTimer;

namespace rpt {

class Report;
class LayoutJob;

enum class ZoomSetting { PageWidth, WholePage, Percentage };

class PageViewer : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PageViewer(QWidget* parent = nullptr);
    ~PageViewer() override;

    // The report that generate() lays out; not owned. It must outlive a
    // layout in progress (stopGeneration() or another report ends it).
    void setReport(Report* r);
    Report* report() const { return report_; }
    // Lays out the attached report's first page and shows it; the rest is
    // laid out in steps of about sliceMs from the event loop, and the status
    // reads "Página 1 de ..." until the count is known. Errors of the first
    // page propagate (the viewer then keeps what it showed before); errors of
    // a later step stop the layout and come out through generationFailed.
    void generate();
    // Abandons a layout in progress: no more of it runs, and the viewer is
    // left empty (its pages were not all laid out).
    void stopGeneration();
    // Shows an already laid-out document.
    void setDocument(Document doc);
    // The whole document, laid out to its end first (printing and saving
    // take every page; a failed layout raises its error again).
    const Document& document();

    // Pages laid out so far; whether a layout is still going on.
    int pagesReady() const;
    bool isGenerating() const { return job_ != nullptr && !failed_; }
    // Milliseconds of layout per step of the event loop.
    int sliceMs = 10;
    // Wait for the first page's paint before the steps start (ms).
    static constexpr int kFirstStepDelayMs = 50;

    // The number of pages, once the layout has ended (waits for it).
    int pageCount();
    int absolutePageNo() const { return page_ + 1; }   // 1-based; 1 when empty
    // Navigation to a page not yet laid out lays the report out up to it
    // first: the page shown is always whole (its page count text, if any,
    // fills in when the layout ends).
    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();
    // Out-of-range numbers are clamped to the first or last page.
    void gotoPage(int pageNo);

    ZoomSetting zoomSetting() const { return zoomSetting_; }
    int zoomPercentage() const;          // the zoom in effect, in percent
    void setZoomSetting(ZoomSetting z);
    void setZoomPercentage(int percent); // also sets the setting to Percentage

    QString status() const { return status_; }
    // Print dialog, then prints; false when cancelled or nothing to print.
    bool print();

    // Space around the page, pixels.
    static constexpr int kPageMargin = 30;
    // Device pixels per millimetre at 100 % (96 dpi).
    static constexpr double kPxPerMM100 = 96.0 / 25.4;
    double pxPerMM() const;

signals:
    void pageChanged(int absolutePageNo);
    void statusChanged(const QString& status);
    // The layout started by generate() has ended with pageCount pages.
    void generationFinished(int pageCount);
    // A step of the layout after the first page failed; the pages laid out
    // before stay on view.
    void generationFailed(std::exception_ptr error);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* e) override;

private:
    void setPage(int index);
    // Lays out until the page at index is complete (or the end).
    void ensurePage(int index);
    void runJob(int pages);
    // One call into the layout; false when none ran (no job, or inside a step).
    bool step(int pages, std::chrono::milliseconds budget);
    struct Stepping;
    void runSlice();
    void adoptIfFinished();
    const Page* shownPage() const;
    QString pageStatus() const;
    void setStatus(const QString& s);
    void updateBars();
    QSize pagePixelSize() const;

    Report* report_ = nullptr;
    // While a layout runs its pages come from the job; once it ends they
    // move into doc_.
    std::unique_ptr<LayoutJob> job_;
    bool failed_ = false;
    bool stepping_ = false;
    bool stopAfterStep_ = false;
    QTimer* slices_ = nullptr;
    Document doc_;
    int page_ = 0;
    ZoomSetting zoomSetting_ = ZoomSetting::PageWidth;
    int percent_ = 100;
    QString status_;
};

}  // namespace rpt
