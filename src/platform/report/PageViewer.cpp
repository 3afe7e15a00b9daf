// The page viewer: draws the current page through the painter renderer.
#include "platform/report/PageViewer.h"

#include "platform/report/Render.h"
#include "platform/report/Report.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <cmath>
#include <limits>

namespace rpt {

namespace {

// A wait for the layout shows the busy cursor.
struct WaitCursor {
    // Override cursors stack, so each one set must be restored once; the destructor does that also
    // when the layout throws.
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

}  // namespace

PageViewer::PageViewer(QWidget* parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("ppViewer1"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
    // The layout goes on between events, one step at a time.
    slices_ = new QTimer(this);
    // A zero interval fires as soon as the event loop has nothing else waiting, so input and
    // paints get in between two steps.
    slices_->setInterval(0);
    connect(slices_, &QTimer::timeout, this, &PageViewer::runSlice);
}

PageViewer::~PageViewer() = default;

void PageViewer::setReport(Report* r)
{
    // The running job works on the old report, so it is ended before the pointer changes. Setting
    // the same report again leaves its layout running.
    if (r != report_)
        stopGeneration();
    report_ = r;
}

// While a step runs, a nested event loop (a dialog opened by a band event)
// runs no other step and replaces no job; a stop asked for meanwhile takes
// effect when the step returns.
struct PageViewer::Stepping {
    PageViewer& v;
    explicit Stepping(PageViewer& viewer) : v(viewer) { v.stepping_ = true; }
    ~Stepping()
    {
        // Cleared first: stopGeneration() would otherwise see a step still running and only set
        // the flag again.
        v.stepping_ = false;
        if (v.stopAfterStep_) {
            v.stopAfterStep_ = false;
            v.stopGeneration();
        }
    }
};

// The new job stays in a local until its first page is complete, so an exception on the way leaves
// job_, doc_ and page_ as they were.
void PageViewer::generate()
{
    if (!report_)
        throw ReportError(QStringLiteral("No report is attached to the viewer"));
    if (stepping_)
        throw ReportError(QStringLiteral("The report is being laid out"));
    setStatus(QStringLiteral("Gerando o relatório..."));
    std::unique_ptr<LayoutJob> job;
    bool stopped = false;
    try {
        const Stepping step(*this);
        job = std::make_unique<LayoutJob>(*report_);
        job->runUntil(1);
        // Read inside the block, because the destructor of step clears the flag at its end.
        stopped = stopAfterStep_;
    } catch (...) {
        // job_ and doc_ are still the earlier ones here: if they have pages, the status goes back
        // to describing those.
        setStatus(pagesReady() == 0 ? QStringLiteral("Erro ao gerar o relatório") : pageStatus());
        throw;
    }
    if (stopped)
        return;  // stopped while the first page was laid out: the new job goes too
    slices_->stop();
    job_ = std::move(job);
    failed_ = false;
    doc_ = Document();
    // With -1, setPage(0) counts as a change and emits pageChanged(1) even if the first page was
    // on view before.
    page_ = -1;
    // A report that ends within its first step moves into doc_ here, so setPage below already
    // shows the final count and no timer is started.
    adoptIfFinished();
    setPage(0);
    // The first page is painted before the layout goes on: at once when the
    // viewer is on screen; the steps start at that paint, or after a while
    // when the viewer paints nothing.
    if (job_)
        slices_->start(kFirstStepDelayMs);
    if (viewport()->isVisible())
        viewport()->repaint();
}

// Without a job this does nothing, so a finished document stays on view. A failed job still counts
// as one and goes together with its pages.
void PageViewer::stopGeneration()
{
    if (!job_)
        return;
    slices_->stop();
    // The step is still on the call stack and uses a job, so dropping job_ must wait for the
    // destructor of Stepping.
    if (stepping_) {
        stopAfterStep_ = true;
        return;
    }
    job_.reset();
    failed_ = false;
    doc_ = Document();
    page_ = 0;
    updateBars();
    viewport()->update();
    setStatus(pageStatus());
}

void PageViewer::setDocument(Document doc)
{
    if (stepping_)
        throw ReportError(QStringLiteral("The report is being laid out"));
    slices_->stop();
    job_.reset();
    failed_ = false;
    doc_ = std::move(doc);
    page_ = -1;
    setPage(0);
}

int PageViewer::pagesReady() const
{
    return job_ ? job_->pagesDone() : doc_.pageCount();
}

// The pointer leads into job_ or doc_, so it must not be kept across a step, a stop or a new
// document. It is null when page_ is -1 or no page is complete.
const Page* PageViewer::shownPage() const
{
    if (page_ < 0 || page_ >= pagesReady())
        return nullptr;
    return job_ ? &job_->page(page_) : &doc_.pages[size_t(page_)];
}

bool PageViewer::step(int pages, std::chrono::milliseconds budget)
{
    if (!job_ || stepping_)
        return false;
    try {
        const Stepping step(*this);
        job_->runUntil(pages, budget);
    } catch (...) {
        // The Stepping object is destroyed before this handler runs, so a stop asked for during
        // the step may already have dropped job_; there is then no failure to record.
        if (job_ && !failed_) {
            failed_ = true;
            slices_->stop();
            setStatus(pageStatus());
        }
        throw;
    }
    adoptIfFinished();
    return true;
}

void PageViewer::runJob(int pages)
{
    // A failed job is run again even if it has enough pages: that is how document() raises the
    // error again instead of returning a partial result.
    if (!job_ || (!failed_ && job_->pagesDone() >= pages))
        return;
    const WaitCursor wait;
    step(pages, std::chrono::milliseconds::max());
}

void PageViewer::runSlice()
{
    // The first tick came after the longer start delay; from here on the steps follow each other
    // directly. paintEvent reads a non-zero interval as "not started yet".
    slices_->setInterval(0);
    if (!job_ || failed_) {
        slices_->stop();
        return;
    }
    try {
        // No page target, so the time budget alone limits the step; a negative sliceMs counts as
        // 0.
        step(std::numeric_limits<int>::max(), std::chrono::milliseconds(std::max(0, sliceMs)));
    } catch (...) {
        // No caller could catch an exception in a timer slot, so it travels in the signal.
        emit generationFailed(std::current_exception());
    }
}

// job_ is dropped before the signal goes out, so receivers find isGenerating() false and
// pagesReady() counting doc_.
void PageViewer::adoptIfFinished()
{
    if (!job_ || !job_->finished())
        return;
    slices_->stop();
    doc_ = job_->takeDocument();
    job_.reset();
    // The page shown now prints its page count (none is shown yet when the
    // first step ended the layout).
    viewport()->update();
    if (page_ >= 0)
        setStatus(pageStatus());
    emit generationFinished(doc_.pageCount());
}

const Document& PageViewer::document()
{
    runJob(std::numeric_limits<int>::max());
    return doc_;
}

int PageViewer::pageCount()
{
    // After a failure this gives the number of pages made, where document() would raise the error.
    if (!failed_)
        runJob(std::numeric_limits<int>::max());
    return pagesReady();
}

void PageViewer::ensurePage(int index)
{
    // A failed layout offers the pages it made; its error was told.
    if (job_ && !failed_ && index >= job_->pagesDone())
        runJob(index + 1);
}

QString PageViewer::pageStatus() const
{
    const int ready = pagesReady();
    if (failed_)
        return ready == 0 ? QStringLiteral("Erro ao gerar o relatório")
                          : QStringLiteral("Página %1 de ... (erro ao gerar o relatório)").arg(page_ + 1);
    if (ready == 0)
        return job_ ? QStringLiteral("Gerando o relatório...") : QStringLiteral("Nenhuma página");
    if (job_)
        return QStringLiteral("Página %1 de ...").arg(page_ + 1);
    return QStringLiteral("Página %1 de %2").arg(page_ + 1).arg(ready);
}

void PageViewer::setPage(int index)
{
    // Layout comes before counting, as it may add pages or end the job. A negative index still
    // asks for the first page.
    ensurePage(std::max(index, 0));
    const int count = pagesReady();
    // std::clamp needs an upper bound of at least 0, hence the separate case for no pages. With 12
    // pages, index 98 becomes 11 and -1 becomes 0.
    index = count == 0 ? 0 : std::clamp(index, 0, count - 1);
    const bool changed = index != page_;
    page_ = index;
    updateBars();
    viewport()->update();
    if (changed)
        emit pageChanged(page_ + 1);
    setStatus(pageStatus());
}

void PageViewer::setStatus(const QString& s)
{
    if (s == status_)
        return;
    status_ = s;
    emit statusChanged(status_);
}

void PageViewer::firstPage() { setPage(0); }
void PageViewer::priorPage() { setPage(page_ - 1); }
void PageViewer::nextPage() { setPage(page_ + 1); }
// One below the maximum, because ensurePage adds 1 to the index and would overflow; setPage then
// clamps it to the last page.
void PageViewer::lastPage() { setPage(std::numeric_limits<int>::max() - 1); }
void PageViewer::gotoPage(int pageNo) { setPage(pageNo - 1); }

void PageViewer::setZoomSetting(ZoomSetting z)
{
    zoomSetting_ = z;
    updateBars();
    viewport()->update();
}

void PageViewer::setZoomPercentage(int percent)
{
    percent_ = std::clamp(percent, 1, 1000);
    zoomSetting_ = ZoomSetting::Percentage;
    updateBars();
    viewport()->update();
}

int PageViewer::zoomPercentage() const
{
    // Works back from the scale in effect, so it also holds for the fitted settings: 4 px/mm
    // against 3.78 at 100 % gives 106.
    return int(std::lround(pxPerMM() / kPxPerMM100 * 100.0));
}

double PageViewer::pxPerMM() const
{
    // Without a page, A4 portrait stands in, so the zoom and the bars still have a size to work
    // with.
    double w = 210.0, h = 297.0;
    if (const Page* p = shownPage()) {
        w = p->widthMM;
        h = p->heightMM;
    }
    const QSize vp = viewport()->size();
    // The floor of 10 pixels keeps the scale positive in a tiny viewport. A viewport 900 wide
    // leaves 840, which over 210 mm gives 4 px/mm.
    const double availW = std::max(10, vp.width() - 2 * kPageMargin);
    const double availH = std::max(10, vp.height() - 2 * kPageMargin);
    switch (zoomSetting_) {
    case ZoomSetting::PageWidth:
        return availW / w;
    case ZoomSetting::WholePage:
        return std::min(availW / w, availH / h);
    case ZoomSetting::Percentage:
        break;
    }
    return kPxPerMM100 * percent_ / 100.0;
}

QSize PageViewer::pagePixelSize() const
{
    double w = 210.0, h = 297.0;
    if (const Page* p = shownPage()) {
        w = p->widthMM;
        h = p->heightMM;
    }
    const double k = pxPerMM();
    return QSize(int(std::ceil(w * k)), int(std::ceil(h * k)));
}

void PageViewer::updateBars()
{
    const QSize page = pagePixelSize();
    const QSize vp = viewport()->size();
    const int contentW = page.width() + 2 * kPageMargin;
    const int contentH = page.height() + 2 * kPageMargin;
    // The range is what the page and its margins exceed the viewport by; at 0 the bar hides under
    // the as-needed policy.
    horizontalScrollBar()->setRange(0, std::max(0, contentW - vp.width()));
    horizontalScrollBar()->setPageStep(vp.width());
    verticalScrollBar()->setRange(0, std::max(0, contentH - vp.height()));
    verticalScrollBar()->setPageStep(vp.height());
}

void PageViewer::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    updateBars();
}

// The viewport narrows when a scroll bar appears: the page width and the
// ranges follow it.
bool PageViewer::viewportEvent(QEvent* e)
{
    if (e->type() == QEvent::Resize)
        updateBars();
    return QAbstractScrollArea::viewportEvent(e);
}

void PageViewer::scrollContentsBy(int, int)
{
    // Nothing is shifted: paintEvent derives the page's position from the bar values, so a full
    // repaint is enough.
    viewport()->update();
}

void PageViewer::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), QColor(160, 160, 160));
    const Page* shown = shownPage();
    if (!shown)
        return;
    // A non-zero interval means the steps still wait for this first paint. They are started from a
    // zero timer, after the paint is over, and the conditions are tested again because the job may
    // have ended or started stepping by then.
    if (job_ && !failed_ && slices_->interval() != 0)
        QTimer::singleShot(0, this, [this] {
            if (job_ && !failed_ && slices_->interval() != 0)
                slices_->start(0);
        });
    const QSize page = pagePixelSize();
    const int contentW = page.width() + 2 * kPageMargin;
    double x = kPageMargin - horizontalScrollBar()->value();
    // Narrower content is centred: a page of 800 in a viewport of 1000 starts at x = 100.
    // Vertically the page stays at the top margin.
    if (contentW < viewport()->width())
        x = (viewport()->width() - page.width()) / 2.0;
    const double y = kPageMargin - verticalScrollBar()->value();
    const QRectF paper(x, y, page.width(), page.height());
    p.fillRect(paper.translated(3, 3), QColor(90, 90, 90));
    p.fillRect(paper, Qt::white);
    // Keeps primitives that reach past the paper off the grey surround.
    p.setClipRect(paper);
    paintPage(p, *shown, pxPerMM(), QPointF(x, y));
}

bool PageViewer::print()
{
    return printWithDialog(document(), this);
}

}  // namespace rpt
