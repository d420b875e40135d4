#pragma once

#include <QPointF>
#include <QString>
#include <QTransform>

#include <optional>

class QKeyEvent;
class QMouseEvent;
class QPainter;

// Where the mouse is, for a layer of a PdfView.
struct PdfPointer {
    QMouseEvent* event; // viewport coordinates, buttons, modifiers
    int page;           // under the mouse; -1 between pages or beside them
    int nearestPage;    // the page nearest to the mouse, also between pages
    QPointF point;      // in the page space of `nearestPage`: points, unrotated, y up
};

// What draws over the pages of a PdfView and handles the mouse first, such as the notes. A layer that
// consumes a press gets the moves and the release that follow; the view does nothing with them meanwhile.
class PdfViewLayer {
public:
    virtual ~PdfViewLayer() = default;

    // After the page is drawn; the painter is in viewport coordinates and clipped to the page.
    virtual void paintPage(QPainter& painter, int page, const QTransform& pageToViewport)
    {
        (void)painter, (void)page, (void)pageToViewport;
    }
    // True consumes the event. Moves come without buttons too, for hovering; a layer that sets the cursor
    // consumes the move, or the view sets its own.
    virtual bool mousePress(const PdfPointer&) { return false; }
    virtual bool mouseMove(const PdfPointer&) { return false; }
    virtual bool mouseRelease(const PdfPointer&) { return false; }
    virtual bool mouseDoubleClick(const PdfPointer&) { return false; }
    virtual bool keyPress(QKeyEvent*) { return false; }
    // The tip for what is under the mouse: an empty text shows none, and no text leaves it to the view.
    virtual std::optional<QString> toolTip(const PdfPointer&) const { return std::nullopt; }
    // The view shows another document, or none.
    virtual void documentChanged() {}
};
