// The page viewer: draws the current page through the painter renderer.
#include "platform/report/PageViewer.h"

#include "platform/report/Render.h"
#include "platform/report/Report.h"

#include <QEvent>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

namespace rpt {

PageViewer::PageViewer(QWidget* parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("ppViewer1"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
}

PageViewer::~PageViewer() = default;

void PageViewer::setReport(Report* r)
{
    report_ = r;
}

void PageViewer::generate()
{
    if (!report_)
        throw ReportError(QStringLiteral("No report is attached to the viewer"));
    setStatus(QStringLiteral("Gerando o relatório..."));
    try {
        setDocument(report_->generate());
    } catch (...) {
        setStatus(doc_.pages.empty() ? QStringLiteral("Erro ao gerar o relatório")
                                     : QStringLiteral("Página %1 de %2").arg(page_ + 1).arg(pageCount()));
        throw;
    }
}

void PageViewer::setDocument(Document doc)
{
    doc_ = std::move(doc);
    page_ = -1;
    setPage(0);
}

void PageViewer::setPage(int index)
{
    const int count = pageCount();
    index = count == 0 ? 0 : std::clamp(index, 0, count - 1);
    const bool changed = index != page_;
    page_ = index;
    updateBars();
    viewport()->update();
    if (changed)
        emit pageChanged(page_ + 1);
    setStatus(count == 0 ? QStringLiteral("Nenhuma página") : QStringLiteral("Página %1 de %2").arg(page_ + 1).arg(count));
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
void PageViewer::lastPage() { setPage(pageCount() - 1); }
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
    return int(std::lround(pxPerMM() / kPxPerMM100 * 100.0));
}

double PageViewer::pxPerMM() const
{
    double w = 210.0, h = 297.0;
    if (!doc_.pages.empty()) {
        w = doc_.pages[size_t(page_)].widthMM;
        h = doc_.pages[size_t(page_)].heightMM;
    }
    const QSize vp = viewport()->size();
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
    if (!doc_.pages.empty()) {
        w = doc_.pages[size_t(page_)].widthMM;
        h = doc_.pages[size_t(page_)].heightMM;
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
    viewport()->update();
}

void PageViewer::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), QColor(160, 160, 160));
    if (doc_.pages.empty())
        return;
    const QSize page = pagePixelSize();
    const int contentW = page.width() + 2 * kPageMargin;
    double x = kPageMargin - horizontalScrollBar()->value();
    if (contentW < viewport()->width())
        x = (viewport()->width() - page.width()) / 2.0;
    const double y = kPageMargin - verticalScrollBar()->value();
    const QRectF paper(x, y, page.width(), page.height());
    p.fillRect(paper.translated(3, 3), QColor(90, 90, 90));
    p.fillRect(paper, Qt::white);
    p.setClipRect(paper);
    paintPage(p, doc_.pages[size_t(page_)], pxPerMM(), QPointF(x, y));
}

bool PageViewer::print()
{
    return printWithDialog(doc_, this);
}

}  // namespace rpt
