#pragma once
// The page viewer: a scroll area (both bars) that shows one page of a
// generated report at a zoom, with page navigation, status and printing.

#include "platform/report/PageModel.h"

#include <QAbstractScrollArea>
#include <QString>

namespace rpt {

class Report;

enum class ZoomSetting { PageWidth, WholePage, Percentage };

class PageViewer : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PageViewer(QWidget* parent = nullptr);
    ~PageViewer() override;

    // The report that generate() lays out; not owned.
    void setReport(Report* r);
    Report* report() const { return report_; }
    // Lays out the attached report and shows its first page. Errors of the
    // layout propagate; the viewer then keeps what it showed before.
    void generate();
    // Shows an already laid-out document.
    void setDocument(Document doc);
    const Document& document() const { return doc_; }

    int pageCount() const { return doc_.pageCount(); }
    int absolutePageNo() const { return page_ + 1; }   // 1-based; 1 when empty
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

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* e) override;

private:
    void setPage(int index);
    void setStatus(const QString& s);
    void updateBars();
    QSize pagePixelSize() const;

    Report* report_ = nullptr;
    Document doc_;
    int page_ = 0;
    ZoomSetting zoomSetting_ = ZoomSetting::PageWidth;
    int percent_ = 100;
    QString status_;
};

}  // namespace rpt
