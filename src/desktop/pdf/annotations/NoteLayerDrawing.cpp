/*
 * Paints a page's notes in page coordinates and in list order, so that a later note covers an
 * earlier one, and renders an area of a page to an image with the same notes on it. On the screen
 * the edited note is left to its editor, the active one gets its highlight, and the selected area
 * goes on top. The image has none of these marks.
 */
#include "desktop/pdf/annotations/NoteLayer.h"

#include "desktop/pdf/annotations/NoteGeometry.h"
#include "desktop/pdf/view/PdfDocument.h"
#include "desktop/pdf/view/PdfView.h"

#include <QPainter>

// The notes drawn over the pages, as the view shows them and as they are copied and printed.

void NoteLayer::paintPage(QPainter& painter, int page, const QTransform& pageToViewport)
{
    if (!m_notes || page >= m_notes->pageCount())
        return;
    painter.setTransform(pageToViewport, true);
    const std::shared_ptr<PdfNote> active = m_active.lock();
    const std::shared_ptr<PdfNote> edited = m_edited.lock();
    if (!m_hideNotes) {
        for (const std::shared_ptr<PdfNote>& note : m_notes->notes(page))
            if (note != edited || !m_editor)
                note->paint(painter, note == active);
        if (active && !m_editor && m_notes->pageOf(active.get()) == page)
            active->paintSelectionHighlight(painter, scale(), m_view.hasFocus());
    }
    // A repaint may mean that the page was scrolled or zoomed, so the editor is placed again. It
    // is queued because moving a widget during the paint would ask for another paint.
    if (m_editor && edited && m_notes->pageOf(edited.get()) == page)
        QMetaObject::invokeMethod(this, [this] { placeEditor(); }, Qt::QueuedConnection);
    if (m_tool == Tool::Select && !m_selectionRect.isEmpty() && page == m_selectionPage) {
        // The page is dimmed outside the rectangle, and the rectangle has its handles.
        QPainterPath outside;
        outside.addRect(pageBox(page));
        outside.addRect(m_selectionRect);
        // A point inside the rectangle lies within both outlines, an even count, so it stays
        // clear.
        outside.setFillRule(Qt::OddEvenFill);
        painter.fillPath(outside, QColor(0, 0, 0, 100));
        painter.setRenderHint(QPainter::Antialiasing);
        drawResizeHandles(painter, m_selectionRect, 4 / scale(), m_view.hasFocus());
    }
}

QImage NoteLayer::picture(int page, const QRectF& rect, double pixelsPerPoint,
                          OVServices::IProgress* progress) const
{
    PdfDocument* document = m_view.document();
    if (!document)
        return {};
    if (!m_notes || m_hideNotes || page >= m_notes->pageCount())
        return document->renderRect(page, rect, pixelsPerPoint, {}, progress);
    return document->renderRect(
        page, rect, pixelsPerPoint,
        [&](QPainter& painter) {
            for (const std::shared_ptr<PdfNote>& note : m_notes->notes(page))
                note->paint(painter);
        },
        progress);
}
