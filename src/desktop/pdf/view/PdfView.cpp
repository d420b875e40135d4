/*
 * Shows a document's pages as one scrolled column, paints them from cached images and turns mouse
 * and keys into selection, links, scrolling and zooming. layOut places the page rectangles in
 * content pixels, and the scroll bar values turn these into viewport places, so painting, hit
 * testing and render requests rest on the same rectangles. A change of scale or layout goes
 * through keepInPlace, which lays out again and restores the reading position. Scrolling, resizing
 * and zooming schedule a render request; the images arrive in received, enter the cache and
 * trigger a repaint. Layers get input before the view's own handling, the last added first.
 */
#include "desktop/pdf/view/PdfView.h"

#include "desktop/pdf/view/PdfDocument.h"
#include "foundation/strings/LocalString.h"
#include "widgets/Look.h"
#include "widgets/urls/QMURL.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

#include <poppler-qt6.h>

namespace {

// In logical pixels, whatever the scale: the space between two pages, and the border around the
// whole column.
constexpr int kGap = 8, kMargin = 8;
// A page larger than this is rendered only where it shows, a tile grid at a time.
constexpr qint64 kMostPagePixels = 3000 * 3000;
// In device pixels; keyFor snaps the region of a large page to multiples of this.
constexpr int kTile = 512;
// 80 MiB. received drops the least recently used images beyond it.
constexpr qint64 kCacheBytes = 80 << 20;
constexpr double kWheelZoomStep = 1.1;

// Only web and mail addresses become links. linksOf drops the others, so a link with a file:
// address gets no hand cursor, no tooltip and no click; an address without a scheme is dropped
// too.
bool opensFromPdf(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == "http" || scheme == "https" || scheme == "mailto";
}

} // namespace

PdfView::PdfView(QWidget* parent) : QAbstractScrollArea(parent)
{
    // Without tracking, moves would come only while a button is down, and the cursor couldn't
    // change over text and links.
    viewport()->setMouseTracking(true);
    // Qt doesn't clear the viewport before painting, so paintEvent must fill the whole exposed
    // rectangle itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
}

PdfView::~PdfView() = default;

void PdfView::setDocument(std::shared_ptr<PdfDocument> document)
{
    if (document == m_document)
        return;
    // The document is shared and may live on elsewhere, so its signals must be cut from this view
    // while m_document still points to the old one.
    if (m_document)
        m_document->disconnect(this);
    m_document = std::move(document);
    resetForDocument();
    if (m_document) {
        connect(m_document.get(), &PdfDocument::pageNeedsUpdate, this,
                [this](int page, const QRectF& rect) { updatePage(page, rect); });
        // Nothing is changed here: the page sizes come anew from the document, and keepInPlace
        // lays them out around the current page.
        connect(m_document.get(), &PdfDocument::layoutChanged, this, [this] { keepInPlace([] {}); });
        // The cached images must go, because their keys can equal the wanted ones and they would
        // be taken for current.
        connect(m_document.get(), &PdfDocument::renderingChanged, this, [this] {
            m_cache.clear();
            m_cachedBytes = 0;
            viewport()->update();
            scheduleRenders();
        });
    }
    layOut();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    // Set after the scroll bars, whose changes run updateCurrentPage and may have picked another
    // page meanwhile.
    m_current = m_document ? 0 : -1;
    for (PdfViewLayer* layer : m_layers)
        layer->documentChanged();
    emit documentChanged();
    // Emitted even when the number is the same as before, since it now means a page of another
    // document.
    emit currentPageChanged(m_current);
    viewport()->update();
    scheduleRenders();
}

// Drops everything that belongs to the previous document, then starts a renderer on the new one's
// bytes. m_pressLink points into m_links, so the two are cleared together.
void PdfView::resetForDocument()
{
    m_renderer.reset();
    m_cache.clear();
    m_cachedBytes = 0;
    m_links.clear();
    m_grab = nullptr;
    m_selecting = false;
    m_pressLink = nullptr;
    m_selection = {};
    if (m_document) {
        m_renderer = std::make_unique<PdfRenderer>(m_document->bytes());
        connect(m_renderer.get(), &PdfRenderer::rendered, this, &PdfView::received);
        // A failure can arrive for a page that the document no longer has, hence the check of the
        // number.
        connect(m_renderer.get(), &PdfRenderer::failed, this, [this](const PdfRenderKey& key) {
            if (m_document && key.page < pageCount())
                m_document->markUndrawable(key.page);
        });
        connect(m_document.get(), &PdfDocument::pageUndrawable, m_renderer.get(), &PdfRenderer::forget);
    }
}

int PdfView::pageCount() const
{
    return m_document ? m_document->pageCount() : 0;
}

void PdfView::goToPage(int page)
{
    if (!m_document || page < 0 || page >= pageCount())
        return;
    // Scrolling runs updateCurrentPage, which would choose the page that shows most. A short last
    // page can't reach the top of the view, so the one before it might win; with m_placing set,
    // the page asked for becomes the current one.
    m_placing = true;
    verticalScrollBar()->setValue(qRound(m_pageRects[page].top() - kMargin));
    m_placing = false;
    if (std::exchange(m_current, page) != page)
        emit currentPageChanged(page);
}

void PdfView::showPageRect(int page, const QRectF& rect)
{
    if (!m_document || page < 0 || page >= pageCount())
        return;
    const QRectF shown = pageToViewport(page).mapRect(rect);
    // A rectangle already wholly in view causes no scrolling, and the current page stays as it is.
    if (viewport()->rect().contains(shown.toAlignedRect()))
        return;
    m_placing = true;
    verticalScrollBar()->setValue(verticalScrollBar()->value() +
                                  qRound(shown.center().y() - viewport()->height() / 2.0));
    // Sideways the view moves only when the rectangle sticks out at a side; vertically it is
    // centred in any case by now.
    if (shown.left() < 0 || shown.right() > viewport()->width())
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() +
                                        qRound(shown.center().x() - viewport()->width() / 2.0));
    m_placing = false;
    if (std::exchange(m_current, page) != page)
        emit currentPageChanged(page);
}

std::vector<int> PdfView::visiblePages() const
{
    std::vector<int> pages;
    const auto [first, last] = visibleRange();
    for (int page = first; page <= last; ++page)
        pages.push_back(page);
    return pages;
}

// Clamps, then rounds down to a step: 1.3 / 0.25 is 5.2, floored to 5, which gives 1.25. A scale
// of 0.1 is first raised to 0.25.
double PdfView::acceptedScale(double scale)
{
    return std::clamp(std::floor(std::clamp(scale, kMinScale, kMaxScale) / kScaleStep) * kScaleStep,
                      kMinScale, kMaxScale);
}

void PdfView::setScaleFactor(double scale)
{
    scale = acceptedScale(scale);
    // Done before the comparison, so that asking for the scale that the view already has still
    // ends fitting, and later resizes leave it alone.
    m_fit = Fit::None;
    if (scale == m_scale)
        return;
    keepInPlace([&] { m_scale = scale; });
    emit scaleChanged(m_scale);
}

void PdfView::setFit(Fit fit)
{
    // Kept even without a document; resizeEvent applies it once there is one. A fitted scale
    // doesn't pass through acceptedScale, so it can lie between two steps.
    m_fit = fit;
    if (fit == Fit::None || !m_document)
        return;
    const double scale = fittingScale();
    if (scale == m_scale)
        return;
    keepInPlace([&] { m_scale = scale; });
    emit scaleChanged(m_scale);
}

// The scale at which the widest page fills the view's width less the margins. With a viewport 816
// pixels wide and a widest page of 600 points, that is (816 - 16) / (600 * 4/3) = 1. Fit::Page
// lowers it further when the current page would be too tall.
double PdfView::fittingScale() const
{
    if (!m_document)
        return m_scale;
    double width = viewport()->width() - 2 * kMargin;
    const double height = viewport()->height() - 2 * kMargin;
    double widest = 0, stacked = 0;
    for (int page = 0; page < pageCount(); ++page) {
        const QSizeF size = m_document->shownSize(page);
        widest = std::max(widest, size.width());
        stacked += size.height();
    }
    double scale = width / (widest * kPixelsPerPoint);
    // Pages taller than the view bring the vertical scroll bar, whose width they lose: counted now, they
    // aren't rendered first at a width that they lose at once.
    QWidget* verticalBar = verticalScrollBar()->parentWidget();
    // Only a bar that is still hidden is subtracted, as the viewport's width already lacks a
    // visible one.
    if (verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded && !verticalBar->isVisibleTo(this) &&
        stacked * scale * kPixelsPerPoint + (pageCount() - 1) * kGap > height)
        width -= verticalBar->sizeHint().width();
    scale = width / (widest * kPixelsPerPoint);
    if (m_fit == Fit::Page && m_current >= 0)
        scale = std::min(scale, height / (m_document->shownSize(m_current).height() * kPixelsPerPoint));
    return std::clamp(scale, kMinScale, kMaxScale);
}

void PdfView::rotatePage(int page, int degrees)
{
    if (!m_document || page < 0 || page >= pageCount())
        return;
    m_document->rotatePage(page, degrees);
    goToPage(page);
}

void PdfView::setSelection(const PdfSelection& selection, bool show)
{
    // The same selection still goes on when it is to be shown, because the user may have scrolled
    // away from it.
    if (selection == m_selection && !show)
        return;
    const PdfSelection old = std::exchange(m_selection, selection);
    // Pages of the old selection are repainted as well as those of the new one, or the old
    // highlight would stay on the screen.
    for (const PdfSelection* each : {&old, static_cast<const PdfSelection*>(&m_selection)}) {
        for (const PdfSelection::Range& range : each->ranges)
            updatePage(range.page);
    }
    if (show && !m_selection.isEmpty()) {
        const PdfSelection::Range& first = m_selection.ranges.front();
        const std::vector<QRectF> rects = m_selection.lineRects(*m_document, first.page);
        if (!rects.empty())
            showPageRect(first.page, rects.front());
    }
    if (old != m_selection)
        emit selectionChanged();
}

void PdfView::copySelection() const
{
    if (m_document && !m_selection.isEmpty())
        QApplication::clipboard()->setText(m_selection.text(*m_document));
}

// The factors apply from left to right: the page as shown, in points, then scaled to pixels, then
// moved to the page's corner. At a scale of 1.5 a point is 2 pixels, so the shown place (10, 20)
// of a page whose corner is at (8, 8) lands at (28, 48). An invalid page gives the identity.
QTransform PdfView::pageToViewport(int page) const
{
    if (!m_document || page < 0 || page >= pageCount())
        return {};
    const QRectF rect = pageRectInViewport(page);
    const double scale = pixelsPerPoint();
    return m_document->pageToShown(page) * QTransform::fromScale(scale, scale) *
           QTransform::fromTranslate(rect.left(), rect.top());
}

QRectF PdfView::pageRectInViewport(int page) const
{
    if (!m_document || page < 0 || page >= pageCount())
        return {};
    return m_pageRects[page].translated(centringOffset() - horizontalScrollBar()->value(),
                                        -verticalScrollBar()->value());
}

// The search finds the last page that starts at or above the point, or the first page for a point
// above them all. In the gap between two pages the closer one wins: if one ends at 1008 and the
// next starts at 1016, then 1010 belongs to the first and 1013 to the second. The point is given
// in the nearest page's space even when it lies outside that page, which lets a drag select beyond
// the edges.
PdfPointer PdfView::pointerAt(QPointF viewportPoint, QMouseEvent* event) const
{
    PdfPointer pointer{event, -1, -1, {}};
    if (!m_document)
        return pointer;
    const double y = viewportPoint.y() + verticalScrollBar()->value();
    const auto below = std::ranges::upper_bound(m_pageRects, y, {}, &QRectF::top);
    int nearest = std::max(0, int(below - m_pageRects.begin()) - 1);
    if (nearest + 1 < pageCount() && y - m_pageRects[nearest].bottom() > m_pageRects[nearest + 1].top() - y)
        ++nearest;
    pointer.nearestPage = nearest;
    if (pageRectInViewport(nearest).contains(viewportPoint))
        pointer.page = nearest;
    pointer.point = pageToViewport(nearest).inverted().map(viewportPoint);
    return pointer;
}

void PdfView::updatePage(int page, const QRectF& rect)
{
    if (!m_document || page < 0 || page >= pageCount())
        return;
    const QRectF shown = rect.isEmpty() ? pageRectInViewport(page) : pageToViewport(page).mapRect(rect);
    // The two extra pixels take in the page's shadow, drawn 1 to the right and 2 down, and the
    // rounding at the edges.
    viewport()->update(shown.toAlignedRect().adjusted(-2, -2, 2, 2));
}

void PdfView::addLayer(PdfViewLayer* layer)
{
    m_layers.push_back(layer);
    viewport()->update();
}

void PdfView::removeLayer(PdfViewLayer* layer)
{
    std::erase(m_layers, layer);
    // The layer isn't owned and may be destroyed after this, so a drag that it holds must not
    // reach it again.
    if (m_grab == layer)
        m_grab = nullptr;
    viewport()->update();
}

// Asks for the exact key, so an image at another scale that stands in for the page doesn't count.
// An undrawable page counts as done, since no image will come for it; without a document the
// answer is true.
bool PdfView::isRendered() const
{
    for (const int page : visiblePages()) {
        const PdfRenderKey key = keyFor(page);
        if (!m_document->isUndrawable(page) &&
            std::ranges::find(m_cache, key, &CacheEntry::key) == m_cache.end())
            return false;
    }
    return true;
}

// Stacks the pages from the top margin down. Two pages of 800 by 1000 pixels start at 8 and 1016,
// and the content is 816 by 2024. The rectangles end up sorted from top to bottom, which the
// binary searches in visibleRange and pointerAt depend on.
void PdfView::layOut()
{
    m_pageRects.clear();
    m_contentSize = {};
    if (m_document) {
        const double scale = pixelsPerPoint();
        double widest = 0, y = kMargin;
        for (int page = 0; page < pageCount(); ++page) {
            const QSizeF size = m_document->shownSize(page) * scale;
            widest = std::max(widest, size.width());
            m_pageRects.emplace_back(0, y, size.width(), size.height());
            y += size.height() + kGap;
        }
        // A second pass, because the widest page, around which the others are centred, is known
        // only after the first.
        for (QRectF& rect : m_pageRects)
            rect.moveLeft(kMargin + (widest - rect.width()) / 2);
        m_contentSize = QSizeF(widest + 2 * kMargin, y - kGap + kMargin);
    }
    updateScrollBars();
}

void PdfView::updateScrollBars()
{
    const QSize area = viewport()->size();
    verticalScrollBar()->setPageStep(area.height());
    horizontalScrollBar()->setPageStep(area.width());
    // The range is what the view can't show at once: content 2024 high in a view of 600 scrolls
    // from 0 to 1424. Content that fits gets 0, so it can't be scrolled.
    verticalScrollBar()->setRange(0, std::max(0, qCeil(m_contentSize.height()) - area.height()));
    horizontalScrollBar()->setRange(0, std::max(0, qCeil(m_contentSize.width()) - area.width()));
}

// Centres content narrower than the view. It is added when places are worked out and isn't part of
// m_pageRects, so a resize that keeps the scale needs no new layout.
double PdfView::centringOffset() const
{
    return std::max(0.0, (viewport()->width() - m_contentSize.width()) / 2);
}

// The first and last page in view, both included. Without a document the last is before the first,
// so loops over the range do nothing.
std::pair<int, int> PdfView::visibleRange() const
{
    if (!m_document)
        return {0, -1};
    const double top = verticalScrollBar()->value(), bottom = top + viewport()->height();
    const auto first = std::ranges::lower_bound(m_pageRects, top, {}, &QRectF::bottom);
    const auto last = std::ranges::lower_bound(m_pageRects, bottom, {}, &QRectF::top);
    return {int(first - m_pageRects.begin()), int(last - m_pageRects.begin()) - 1};
}

// Takes the page with the greatest height in view. With pages at 8 to 1008 and 1016 to 2016 and a
// view of 600, scrolling to 700 shows 308 and 284 pixels, so the first stays current; at 720 it is
// 288 against 304 and the second takes over.
void PdfView::updateCurrentPage()
{
    if (!m_document || m_placing)
        return;
    const double top = verticalScrollBar()->value(), bottom = top + viewport()->height();
    int best = m_current;
    double most = -1;
    const auto [first, last] = visibleRange();
    for (int page = first; page <= last; ++page) {
        const double shown =
            std::min(bottom, m_pageRects[page].bottom()) - std::max(top, m_pageRects[page].top());
        // The half pixel lets the earlier page win a tie in spite of rounding.
        if (shown > most + 0.5)
            most = shown, best = page;
    }
    if (std::exchange(m_current, best) != best)
        emit currentPageChanged(best);
}

// Runs the change and lays out again, holding the view's top edge at the same fraction of the
// current page. A page at 8, 1000 high and scrolled to 508, is at 0.5; at twice the scale it is
// 2000 high and the view goes to 1008. Fractions are needed because margins and gaps don't grow
// with the scale.
void PdfView::keepInPlace(const std::function<void()>& change)
{
    const int page = std::max(m_current, 0);
    const bool placed = m_document && page < int(m_pageRects.size());
    const double within = placed ? (verticalScrollBar()->value() - m_pageRects[page].top()) /
                                       std::max(1.0, m_pageRects[page].height())
                                 : 0;
    // With nothing to scroll sideways the middle is taken, so a page that grows wider than the
    // view starts out centred.
    const double across = horizontalScrollBar()->maximum() > 0
                              ? double(horizontalScrollBar()->value()) / horizontalScrollBar()->maximum()
                              : 0.5;
    change();
    layOut();
    if (placed) {
        m_placing = true;
        verticalScrollBar()->setValue(qRound(m_pageRects[page].top() + within * m_pageRects[page].height()));
        horizontalScrollBar()->setValue(qRound(across * horizontalScrollBar()->maximum()));
        m_placing = false;
    }
    viewport()->update();
    scheduleRenders();
}

// Names the image that the page needs now. A page of at most kMostPagePixels gets a null region,
// which stands for the whole page; a larger one gets a single rectangle in device pixels around
// what shows.
PdfRenderKey PdfView::keyFor(int page) const
{
    PdfRenderKey key{
        page, devicePixelsPerPoint(), m_document->userRotation(page), {}, m_document->rendersAnnotations()};
    const QSizeF size = m_document->shownSize(page) * key.pixelsPerPoint;
    if (qint64(size.width()) * qint64(size.height()) <= kMostPagePixels)
        return key;
    // Only the tiles in view, and those beside them.
    const double ratio = devicePixelRatioF();
    const QRectF page_ = pageRectInViewport(page);
    QRectF shown = QRectF(viewport()->rect()).intersected(page_).translated(-page_.topLeft());
    shown = QRectF(shown.topLeft() * ratio, shown.size() * ratio).adjusted(-kTile, -kTile, kTile, kTile);
    // Snapping to the tile grid keeps the key the same over small scrolls, so the cached image
    // still matches. If 700 to 1500 shows, the extra tile makes it 188 to 2012, and the region
    // runs from 0 to 2048 or to the page's edge.
    const int left = std::max(0, int(shown.left()) / kTile * kTile);
    const int top = std::max(0, int(shown.top()) / kTile * kTile);
    const int right = std::min(int(size.width()), (int(shown.right()) / kTile + 1) * kTile);
    const int bottom = std::min(int(size.height()), (int(shown.bottom()) / kTile + 1) * kTile);
    // At least a pixel each way, so that the region can't turn into the null one, which means the
    // whole page.
    key.region = QRect(left, top, std::max(1, right - left), std::max(1, bottom - top));
    return key;
}

void PdfView::scheduleRenders()
{
    // Many calls in one turn of the event loop, as from a scroll that also resizes, end in one
    // request, made when the geometry has settled.
    if (std::exchange(m_rendersScheduled, true))
        return;
    QTimer::singleShot(0, this, [this] {
        m_rendersScheduled = false;
        requestRenders();
    });
}

void PdfView::requestRenders()
{
    if (!m_renderer)
        return;
    const auto [first, last] = visibleRange();
    const double top = verticalScrollBar()->value(), bottom = top + viewport()->height();
    std::vector<std::pair<double, int>> byShown;
    // The height in view is negated so that an ascending sort puts the page that shows most first;
    // equal heights go by page number.
    for (int page = first; page <= last; ++page)
        byShown.emplace_back(
            -(std::min(bottom, m_pageRects[page].bottom()) - std::max(top, m_pageRects[page].top())), page);
    std::ranges::sort(byShown);
    std::vector<int> pages;
    for (const auto& [shown, page] : byShown)
        pages.push_back(page);
    for (const int page : {last + 1, first - 1}) { // what scrolling shows next
        if (page >= 0 && page < pageCount())
            pages.push_back(page);
    }
    std::vector<PdfRenderKey> keys;
    for (const int page : pages) {
        if (m_document->isUndrawable(page))
            continue;
        const PdfRenderKey key = keyFor(page);
        // An image still in use moves to the front of the list, out of reach of the eviction at
        // the back. splice moves the node without copying the image.
        if (const auto cached = std::ranges::find(m_cache, key, &CacheEntry::key); cached != m_cache.end())
            m_cache.splice(m_cache.begin(), m_cache, cached);
        else
            keys.push_back(key);
    }
    m_renderer->request(std::move(keys));
}

void PdfView::received(const PdfRenderKey& key, const QImage& image)
{
    if (!m_document || key.page >= pageCount())
        return;
    m_cache.push_front({key, image});
    m_cachedBytes += image.sizeInBytes();
    // The newest image stays even if it alone exceeds the limit, or a page that big would never
    // show.
    while (m_cachedBytes > kCacheBytes && m_cache.size() > 1) {
        m_cachedBytes -= m_cache.back().image.sizeInBytes();
        m_cache.pop_back();
    }
    // An image that came too late for the current scale or region is kept in the cache, where
    // bestImage may still use it, but causes no repaint.
    if (key == keyFor(key.page)) {
        updatePage(key.page);
        emit pageRendered(key.page);
    }
}

// Returns the exact image if there is one, otherwise the whole-page image with the most pixels per
// point at the same rotation and annotation setting. Partial images serve only their exact key.
// The pointer leads into m_cache, so it holds only until that entry is dropped.
const PdfView::CacheEntry* PdfView::bestImage(int page, const PdfRenderKey& wanted) const
{
    const CacheEntry* best = nullptr;
    for (const CacheEntry& entry : m_cache) {
        if (entry.key == wanted)
            return &entry;
        if (entry.key.page == page && entry.key.userRotation == wanted.userRotation &&
            entry.key.annotations == wanted.annotations && entry.key.region.isNull() &&
            (!best || entry.key.pixelsPerPoint > best->key.pixelsPerPoint))
            best = &entry;
    }
    return best;
}

void PdfView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().color(QPalette::Dark));
    if (!m_document)
        return;
    const auto [first, last] = visibleRange();
    for (int page = first; page <= last; ++page)
        paintPage(painter, page, event->rect());
}

void PdfView::paintPage(QPainter& painter, int page, const QRect& exposed)
{
    const QRectF rect = pageRectInViewport(page);
    if (!rect.intersects(exposed))
        return;
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.fillRect(rect.translated(1, 2), QColor(0, 0, 0, 60));
    painter.fillRect(rect, Qt::white);
    const PdfRenderKey wanted = keyFor(page);
    if (const CacheEntry* entry = bestImage(page, wanted)) {
        // Smoothing is for images that get stretched; one at the right scale is copied as it is
        // and stays sharp.
        painter.setRenderHint(QPainter::SmoothPixmapTransform,
                              entry->key.pixelsPerPoint != wanted.pixelsPerPoint);
        const double ratio = devicePixelRatioF();
        QRectF target = rect;
        if (!entry->key.region.isNull()) {
            const QRect region = entry->key.region;
            target =
                QRectF(rect.topLeft() + QPointF(region.topLeft()) / ratio, QSizeF(region.size()) / ratio);
        }
        // At a ratio of 1.5 a left edge of 10.3 is device pixel 15.45, rounded to 15, so the image
        // starts at 10.
        if (entry->key.pixelsPerPoint == wanted.pixelsPerPoint) {
            // Pixel for pixel, from a whole pixel: stretched over the page's rectangle, a fraction of a pixel
            // wider, it would double a column here and there and split the letters that it runs through.
            const QPointF origin(std::round(target.left() * ratio) / ratio,
                                 std::round(target.top() * ratio) / ratio);
            target = QRectF(origin, QSizeF(entry->image.size()) / ratio);
        }
        painter.drawImage(target, entry->image);
    } else if (m_document->isUndrawable(page)) {
        painter.setPen(TextColorOn(Qt::white));
        painter.drawText(rect.adjusted(24, 24, -24, -24), Qt::AlignCenter | Qt::TextWordWrap,
                         PdfDocument::undrawableMessage());
    }
    painter.setClipRect(rect);
    const std::vector<QRectF> selected = m_selection.lineRects(*m_document, page);
    if (!selected.empty()) {
        QColor highlight = palette().color(QPalette::Active, QPalette::Highlight);
        highlight.setAlpha(90);
        const QTransform toViewport = pageToViewport(page);
        for (const QRectF& line : selected)
            painter.fillRect(toViewport.mapRect(line), highlight);
    }
    const QTransform toViewport = pageToViewport(page);
    for (PdfViewLayer* layer : m_layers) {
        // Each layer gets its own saved state, so its pen, clip or transform doesn't carry over to
        // the next one.
        painter.save();
        layer->paintPage(painter, page, toViewport);
        painter.restore();
    }
    painter.restore();
}

void PdfView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (m_fit != Fit::None && m_document) {
        const double scale = fittingScale();
        if (scale != m_scale) {
            // This also sets the scroll bars and schedules the renders, so nothing below is needed
            // after it.
            keepInPlace([&] { m_scale = scale; });
            emit scaleChanged(m_scale);
            return;
        }
    }
    updateScrollBars();
    scheduleRenders();
}

// Runs on scrolling by the user and on the view's own changes of the scroll bars alike, which is
// why those that choose a page themselves set m_placing first.
void PdfView::scrollContentsBy(int, int)
{
    viewport()->update();
    updateCurrentPage();
    scheduleRenders();
}

void PdfView::mousePressEvent(QMouseEvent* event)
{
    const PdfPointer pointer = pointerAt(event->position(), event);
    for (auto layer = m_layers.rbegin(); layer != m_layers.rend(); ++layer) {
        if ((*layer)->mousePress(pointer)) {
            // The layer that takes the press gets the moves and the release too, wherever the
            // mouse goes.
            m_grab = *layer;
            return;
        }
    }
    if (event->button() != Qt::LeftButton || !m_document)
        return;
    m_pressPoint = event->position();
    m_pressLink = linkAt(pointer);
    if (m_sinceDoubleClick.isValid() && m_sinceDoubleClick.elapsed() < QApplication::doubleClickInterval() &&
        pointer.page >= 0) { // a third click takes the line
        m_sinceDoubleClick.invalidate();
        const auto text = m_document->text(pointer.page);
        const auto [begin, end] = text->lineAround(text->indexAt(pointer.point));
        // Returns without starting a drag, so moving the mouse after the third click leaves the
        // line selected.
        setSelection({{{pointer.page, begin, end}}});
        return;
    }
    if (event->modifiers() & Qt::ShiftModifier && !m_selection.isEmpty()) {
        // Shift keeps the anchor of the earlier press and moves only the other end.
        selectTo(pointer);
    } else {
        m_anchorPage = pointer.nearestPage;
        m_anchorIndex = m_document->text(m_anchorPage)->indexAt(pointer.point);
        clearSelection();
    }
    m_selecting = true;
}

void PdfView::mouseMoveEvent(QMouseEvent* event)
{
    const PdfPointer pointer = pointerAt(event->position(), event);
    if (m_grab) {
        m_grab->mouseMove(pointer);
        return;
    }
    for (auto layer = m_layers.rbegin(); layer != m_layers.rend(); ++layer) {
        if ((*layer)->mouseMove(pointer))
            return;
    }
    if (m_selecting && (event->buttons() & Qt::LeftButton)) {
        // A small tremble still counts as a click on the link; from the platform's drag distance
        // on, the press becomes a selection.
        if ((event->position() - m_pressPoint).manhattanLength() >= QApplication::startDragDistance())
            m_pressLink = nullptr;
        if (!m_pressLink) {
            // Past an edge, the pages come to meet the mouse.
            const int y = qRound(event->position().y());
            // The scrolling goes by how far out the mouse is: 30 pixels above the view scrolls up
            // by 30 for each move.
            if (y < 0 || y > viewport()->height())
                verticalScrollBar()->setValue(verticalScrollBar()->value() +
                                              (y < 0 ? y : y - viewport()->height()));
            // The pointer is worked out again, because the scrolling has put other text under the
            // mouse.
            selectTo(pointerAt(event->position(), event));
        }
        return;
    }
    setCursorFor(pointer);
}

void PdfView::updateCursor()
{
    const QPoint at = viewport()->mapFromGlobal(QCursor::pos());
    if (m_grab || m_selecting || !viewport()->rect().contains(at) ||
        QGuiApplication::mouseButtons() != Qt::NoButton)
        return;
    // A made-up move without buttons takes the usual path, so the layers get their say on the
    // cursor before the view.
    QMouseEvent move(QEvent::MouseMove, at, viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     QGuiApplication::keyboardModifiers());
    mouseMoveEvent(&move);
}

void PdfView::mouseReleaseEvent(QMouseEvent* event)
{
    const PdfPointer pointer = pointerAt(event->position(), event);
    // The grab is cleared before the call, so it is already over when the layer handles the
    // release.
    if (PdfViewLayer* grab = std::exchange(m_grab, nullptr)) {
        grab->mouseRelease(pointer);
        return;
    }
    for (auto layer = m_layers.rbegin(); layer != m_layers.rend(); ++layer) {
        if ((*layer)->mouseRelease(pointer))
            return;
    }
    m_selecting = false;
    // Comparing pointers is enough: linksOf fills a page's list once and doesn't touch it again
    // until the document changes. Only a press and release on the same link follow it.
    if (const Link* link = std::exchange(m_pressLink, nullptr); link && link == linkAt(pointer))
        follow(*link);
}

void PdfView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const PdfPointer pointer = pointerAt(event->position(), event);
    for (auto layer = m_layers.rbegin(); layer != m_layers.rend(); ++layer) {
        if ((*layer)->mouseDoubleClick(pointer)) {
            m_grab = *layer;
            return;
        }
    }
    if (event->button() != Qt::LeftButton || !m_document || pointer.page < 0)
        return;
    const auto text = m_document->text(pointer.page);
    const auto [begin, end] = text->wordAround(text->indexAt(pointer.point));
    // Where there is no word the range is empty, and the selection is cleared rather than set to
    // an empty range.
    setSelection(end > begin ? PdfSelection{{{pointer.page, begin, end}}} : PdfSelection{});
    // Starts the time within which mousePressEvent takes the next press for a third click.
    m_sinceDoubleClick.start();
    m_selecting = false;
}

void PdfView::keyPressEvent(QKeyEvent* event)
{
    for (auto layer = m_layers.rbegin(); layer != m_layers.rend(); ++layer) {
        if ((*layer)->keyPress(event))
            return;
    }
    if (!m_document)
        return QAbstractScrollArea::keyPressEvent(event);
    switch (event->key()) {
    case Qt::Key_Home:
        if (event->modifiers() & Qt::ControlModifier)
            return goToPage(0);
        break;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier)
            return goToPage(pageCount() - 1);
        break;
    case Qt::Key_Space:
        return verticalScrollBar()->triggerAction(event->modifiers() & Qt::ShiftModifier
                                                      ? QAbstractSlider::SliderPageStepSub
                                                      : QAbstractSlider::SliderPageStepAdd);
    default: break;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void PdfView::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier) || !m_document)
        return QAbstractScrollArea::wheelEvent(event);
    // Qt reports 120 for a notch of a common wheel.
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0) { // what is under the mouse stays there
        const PdfPointer under = pointerAt(event->position());
        // At least a quarter a notch, the least step of a scale.
        const double wheeled = m_scale * std::pow(kWheelZoomStep, steps);
        // From 1, a notch up gives max(1.1, 1.25) = 1.25. From 4 it gives 4.4, which acceptedScale
        // rounds down to 4.25. Without the least step, 1.1 would be rounded back to 1 and the
        // wheel would do nothing.
        setScaleFactor(steps > 0 ? std::max(wheeled, m_scale + 0.25) : std::min(wheeled, m_scale - 0.25));
        // The zoom has kept the page's place, not the mouse's: the remembered point is mapped at
        // the new scale, and the view scrolls by its distance from the mouse.
        const QPointF now = pageToViewport(under.nearestPage).map(under.point);
        m_placing = true;
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() +
                                        qRound(now.x() - event->position().x()));
        verticalScrollBar()->setValue(verticalScrollBar()->value() + qRound(now.y() - event->position().y()));
        m_placing = false;
        // The current page wasn't followed while m_placing was set, so it is brought up to date
        // here.
        updateCurrentPage();
    }
    event->accept();
}

bool PdfView::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip || !m_document)
        return QAbstractScrollArea::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const PdfPointer pointer = pointerAt(help->pos());
    std::optional<QString> tip;
    // The first layer with an answer decides. An empty string is an answer as well: it hides the
    // tooltip and keeps the link's from showing.
    for (auto layer = m_layers.rbegin(); layer != m_layers.rend() && !tip; ++layer)
        tip = (*layer)->toolTip(pointer);
    if (!tip) {
        const Link* link = linkAt(pointer);
        tip = !link             ? QString()
              : link->page >= 0 ? Common::qLocalString("Page %1").arg(link->page + 1)
                                : link->url.toDisplayString();
    }
    if (tip->isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), *tip, viewport());
    return true;
}

void PdfView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    // paintEvent takes the background and the highlight from the palette.
    if (event->type() == QEvent::PaletteChange)
        viewport()->update();
}

// Reads a page's links on first use and keeps them. References and pointers into the result last
// until resetForDocument, since a std::map doesn't move its elements when others are added.
const std::vector<PdfView::Link>& PdfView::linksOf(int page) const
{
    const auto found = m_links.find(page);
    if (found != m_links.end())
        return found->second;
    // The entry is made before the page is read, so a page that can't be read or has no links
    // isn't tried again.
    std::vector<Link>& links = m_links[page];
    const std::unique_ptr<Poppler::Page> popplerPage = m_document->poppler().page(page);
    if (!popplerPage)
        return links;
    // Poppler's link areas are fractions of the page as the file turns it.
    const auto fromPoppler = [this](int page) {
        QSizeF fileShown = m_document->pageSize(page);
        // A quarter turn swaps the sides: a page of 600 by 800 turned by 90 degrees shows as 800
        // by 600, and the fractions refer to that.
        if (m_document->fileRotation(page) % 180 != 0)
            fileShown.transpose();
        return QTransform::fromScale(fileShown.width(), fileShown.height()) *
               m_document->pageToFileShown(page).inverted();
    };
    const QTransform toPage = fromPoppler(page);
    for (const auto& popplerLink : popplerPage->links()) {
        Link link{toPage.mapRect(popplerLink->linkArea().normalized())};
        if (popplerLink->linkType() == Poppler::Link::Goto) {
            const auto& go = static_cast<const Poppler::LinkGoto&>(*popplerLink);
            // Links into other files are left out.
            if (go.isExternal())
                continue;
            const Poppler::LinkDestination destination = go.destination();
            // Poppler counts pages from 1, the view from 0.
            link.page = destination.pageNumber() - 1;
            if (link.page < 0 || link.page >= pageCount())
                continue;
            // Left unset when the destination names no height; follow then stays at the top of the
            // page.
            if (destination.isChangeTop())
                link.top = fromPoppler(link.page).map(QPointF(destination.left(), destination.top())).y();
        } else if (popplerLink->linkType() == Poppler::Link::Browse) {
            link.url = QUrl(static_cast<const Poppler::LinkBrowse&>(*popplerLink).url());
            if (!opensFromPdf(link.url))
                continue;
        } else {
            continue;
        }
        links.push_back(link);
    }
    return links;
}

const PdfView::Link* PdfView::linkAt(const PdfPointer& pointer) const
{
    if (pointer.page < 0)
        return nullptr;
    for (const Link& link : linksOf(pointer.page)) {
        if (link.area.contains(pointer.point))
            return &link;
    }
    return nullptr;
}

void PdfView::follow(const Link& link)
{
    if (link.page >= 0) {
        goToPage(link.page);
        if (!link.top)
            return;
        // Mapped after goToPage has scrolled, so the distance is from the new position; the target
        // ends up kMargin below the view's top edge.
        const QPointF top = pageToViewport(link.page).map(QPointF(0, *link.top));
        verticalScrollBar()->setValue(verticalScrollBar()->value() + qRound(top.y()) - kMargin);
        return;
    }
    QMURL::LaunchURL(link.url.toString().toStdWString());
}

void PdfView::selectTo(const PdfPointer& pointer)
{
    // The anchor is -1 until a press has set it, as when the selection came from setSelection
    // alone.
    if (m_anchorPage < 0 || pointer.nearestPage < 0)
        return;
    const int index = m_document->text(pointer.nearestPage)->indexAt(pointer.point);
    setSelection(PdfSelection::between(*m_document, m_anchorPage, m_anchorIndex, pointer.nearestPage, index));
}

void PdfView::setCursorFor(const PdfPointer& pointer)
{
    Qt::CursorShape shape = Qt::ArrowCursor;
    // A link wins over the text beneath it.
    if (linkAt(pointer))
        shape = Qt::PointingHandCursor;
    else if (pointer.page >= 0) { // the page's text is read once the mouse comes over it
        const auto text = m_document->text(pointer.page);
        for (const PdfPageText::Line& line : text->lines) {
            if (line.bounds.contains(pointer.point)) {
                shape = Qt::IBeamCursor;
                break;
            }
        }
    }
    viewport()->setCursor(shape);
}
