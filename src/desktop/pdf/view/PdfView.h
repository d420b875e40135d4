#pragma once

#include "desktop/pdf/view/PdfRenderer.h"
#include "desktop/pdf/view/PdfSelection.h"
#include "desktop/pdf/view/PdfViewLayer.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QUrl>

#include <list>
#include <map>
#include <memory>
#include <optional>

class PdfDocument;

// Shows the pages of a PdfDocument one below the other. Pages are rendered on a worker, the visible ones
// first, into a bounded cache; until a page's image comes, the view shows what it has of it, at another
// scale or blank. A scale of 1 shows a page at its size on a 96 dpi screen.
//
// Layers (such as the notes) draw over each page and see the mouse and keys first (PdfViewLayer).
class PdfView : public QAbstractScrollArea {
    Q_OBJECT

public:
    enum class Fit { None, Width, Page };
    static constexpr double kPixelsPerPoint = 96.0 / 72.0;
    static constexpr double kMinScale = 0.25, kMaxScale = 64;

    explicit PdfView(QWidget* parent = nullptr);
    ~PdfView() override;

    // Null shows nothing. The view holds the document while it shows it.
    void setDocument(std::shared_ptr<PdfDocument> document);
    PdfDocument* document() const { return m_document.get(); }
    const std::shared_ptr<PdfDocument>& sharedDocument() const { return m_document; }

    // The page that most of the view shows; -1 without a document.
    int currentPage() const { return m_current; }
    void goToPage(int page);
    // Scrolls so that the rectangle of the page (page space) is in view, centred when it wasn't.
    void showPageRect(int page, const QRectF& rect);
    bool canGoToNextPage() const { return m_document && m_current + 1 < pageCount(); }
    bool canGoToPreviousPage() const { return m_document && m_current > 0; }
    void goToNextPage() { goToPage(m_current + 1); }
    void goToPreviousPage() { goToPage(m_current - 1); }
    int pageCount() const;
    // The pages in view, in order.
    std::vector<int> visiblePages() const;

    double scaleFactor() const { return m_scale; }
    // The scale that the view takes for this one: within kMinScale and kMaxScale, in steps of kScaleStep
    // (rounding down).
    static double acceptedScale(double scale);
    static constexpr double kScaleStep = 0.25;
    // At the accepted scale; ends fitting. Fitting takes the scale that fits, within the limits.
    void setScaleFactor(double scale);
    Fit fit() const { return m_fit; }
    void setFit(Fit fit);
    // Turns the page by a multiple of 90 degrees, keeping it in view.
    void rotatePage(int page, int degrees);

    const PdfSelection& selection() const { return m_selection; }
    // Scrolls to it when asked.
    void setSelection(const PdfSelection& selection, bool show = false);
    void clearSelection() { setSelection({}); }
    // Puts the selected text on the clipboard.
    void copySelection() const;

    // Page space of the page to the viewport.
    QTransform pageToViewport(int page) const;
    // The page in the viewport; null without a document.
    QRectF pageRectInViewport(int page) const;
    // The page under the point, or -1; and the one nearest to it, with the point in its page space.
    PdfPointer pointerAt(QPointF viewportPoint, QMouseEvent* event = nullptr) const;
    // Repaints only that rectangle of the page (page space; an empty one is the whole page).
    void updatePage(int page, const QRectF& rect = {});
    // Sets the cursor for where the mouse stands, as a move there would, after what a press does there has
    // changed without the mouse moving, as when a tool is chosen.
    void updateCursor();

    // Not owned; the last added sees events first and draws last.
    void addLayer(PdfViewLayer* layer);
    void removeLayer(PdfViewLayer* layer);

    // The cache's images; for measuring.
    qint64 cachedBytes() const { return m_cachedBytes; }
    // Whether the image of each visible page at the current scale is there.
    bool isRendered() const;

signals:
    void documentChanged();
    void currentPageChanged(int page);
    void scaleChanged(double scale);
    void selectionChanged();
    // An image of a visible page arrived and was painted in.
    void pageRendered(int page);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Link {
        QRectF area; // page space
        int page = -1;
        std::optional<double> top; // page space; none for the top of the page
        QUrl url;
    };
    struct CacheEntry {
        PdfRenderKey key;
        QImage image;
    };

    double pixelsPerPoint() const { return m_scale * kPixelsPerPoint; }
    double devicePixelsPerPoint() const { return pixelsPerPoint() * devicePixelRatioF(); }
    void layOut();
    void updateScrollBars();
    double fittingScale() const;
    double centringOffset() const;
    std::pair<int, int> visibleRange() const;
    void updateCurrentPage();
    void scheduleRenders();
    void requestRenders();
    PdfRenderKey keyFor(int page) const;
    void received(const PdfRenderKey& key, const QImage& image);
    const CacheEntry* bestImage(int page, const PdfRenderKey& wanted) const;
    void paintPage(QPainter& painter, int page, const QRect& exposed);
    const std::vector<Link>& linksOf(int page) const;
    const Link* linkAt(const PdfPointer& pointer) const;
    void follow(const Link& link);
    void selectTo(const PdfPointer& pointer);
    void setCursorFor(const PdfPointer& pointer);
    void keepInPlace(const std::function<void()>& change);
    void resetForDocument();

    std::shared_ptr<PdfDocument> m_document;
    std::unique_ptr<PdfRenderer> m_renderer;
    std::list<CacheEntry> m_cache; // the most recently used first
    qint64 m_cachedBytes = 0;
    bool m_rendersScheduled = false;

    std::vector<QRectF> m_pageRects; // in the content, at the current scale
    QSizeF m_contentSize;
    double m_scale = 1;
    Fit m_fit = Fit::Width;
    int m_current = -1;
    bool m_placing = false;

    std::vector<PdfViewLayer*> m_layers;
    PdfViewLayer* m_grab = nullptr;

    PdfSelection m_selection;
    bool m_selecting = false;
    int m_anchorPage = -1, m_anchorIndex = 0;
    QPointF m_pressPoint;
    const Link* m_pressLink = nullptr;
    QElapsedTimer m_sinceDoubleClick;
    mutable std::map<int, std::vector<Link>> m_links;
};
