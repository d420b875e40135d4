/*
 * Does the arithmetic for placing, hitting and resizing notes, and draws the handles of a selected
 * one. The functions hold no state and work on QRectF in page space, where y grows upwards, so
 * that top() is the smallest y and thus the lower edge on the page. Hit testing and drawing of
 * handles take the same size s and must agree on it.
 */
#include "desktop/pdf/annotations/NoteGeometry.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

// Unlike QRectF::contains, this leaves out the far edges, so a point on the border of two
// adjoining rectangles lies in just one: 10 is outside 0 to 10 and inside 10 to 20.
bool pointInRect(const QPointF& point, const QRectF& rect)
{
    const QRectF r = rect.normalized();
    return point.x() >= r.left() && point.x() < r.right() && point.y() >= r.top() && point.y() < r.bottom();
}

QPointF constrainPointInRect(QPointF point, const QRectF& boundary)
{
    // std::clamp needs its lower limit not to exceed the upper one; the max ensures that for a
    // boundary of negative size. The result may lie on the far edge, which pointInRect counts as
    // outside.
    point.setX(std::clamp(point.x(), boundary.left(), std::max(boundary.left(), boundary.right())));
    point.setY(std::clamp(point.y(), boundary.top(), std::max(boundary.top(), boundary.bottom())));
    return point;
}

QRectF constrainRect(QRectF rect, const QRectF& boundary)
{
    // The size is cut first, so that moving the rectangle to one edge can't push it over the
    // opposite one. In a boundary from 0 to 100, a rectangle from 90 to 120 keeps its width of 30
    // and moves to 70.
    rect.setWidth(std::min(rect.width(), boundary.width()));
    rect.setHeight(std::min(rect.height(), boundary.height()));
    if (rect.left() < boundary.left())
        rect.moveLeft(boundary.left());
    else if (rect.right() > boundary.right())
        rect.moveLeft(boundary.right() - rect.width());
    if (rect.top() < boundary.top())
        rect.moveTop(boundary.top());
    else if (rect.bottom() > boundary.bottom())
        rect.moveTop(boundary.bottom() - rect.height());
    return rect;
}

QRectF intersectionRect(const QRectF& rect, const QRectF& boundary)
{
    // Each edge is clamped by itself: 120 to 150 against 0 to 100 gives 100 and 100, so a width of
    // 0. The boundary must be normalized.
    const double x0 = std::clamp(rect.left(), boundary.left(), boundary.right());
    const double x1 = std::clamp(rect.right(), boundary.left(), boundary.right());
    const double y0 = std::clamp(rect.top(), boundary.top(), boundary.bottom());
    const double y1 = std::clamp(rect.bottom(), boundary.top(), boundary.bottom());
    return {x0, y0, x1 - x0, y1 - y0};
}

bool pointNearLine(const QPointF& p, const QPointF& a, const QPointF& b, double t)
{
    if (p.x() < std::min(a.x(), b.x()) - t || p.y() < std::min(a.y(), b.y()) - t ||
        p.x() > std::max(a.x(), b.x()) + t || p.y() > std::max(a.y(), b.y()) + t)
        return false;
    // The cross product is the distance from the line times the length of a to b; comparing
    // squares avoids the root. For a (0,0), b (10,0), p (5,2) and t 3 it is -20, and 400 < 9 * 100
    // holds. When a equals b both sides are 0 and the answer is false.
    const double c = (p.x() - a.x()) * (b.y() - a.y()) - (p.y() - a.y()) * (b.x() - a.x());
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    return c * c < t * t * (dx * dx + dy * dy);
}

int resizeHandleForPoint(const QPointF& point, const QRectF& rect, double s)
{
    if (!pointInRect(point, rect.adjusted(-s, -s, s, s)))
        return kNoEdge;
    const double midX = rect.center().x();
    const double midY = rect.center().y();
    // Corners come first, so they win where the squares of a small rectangle overlap. With a
    // rectangle from (0,0) to (100,50) and s 5, the point (98,2) hits the first entry and gives 4
    // | 2 = 6.
    const std::pair<QPointF, int> handles[] = {{{rect.right(), rect.top()}, kRightEdge | kBottomEdge},
                                               {{rect.right(), rect.bottom()}, kRightEdge | kTopEdge},
                                               {{rect.left(), rect.top()}, kLeftEdge | kBottomEdge},
                                               {{rect.left(), rect.bottom()}, kLeftEdge | kTopEdge},
                                               {{rect.right(), midY}, kRightEdge},
                                               {{midX, rect.top()}, kBottomEdge},
                                               {{midX, rect.bottom()}, kTopEdge},
                                               {{rect.left(), midY}, kLeftEdge}};
    for (const auto& [centre, mask] : handles)
        if (pointInRect(point, QRectF(centre.x() - s, centre.y() - s, 2 * s, 2 * s)))
            return mask;
    return kNoEdge;
}

QRectF integralRect(const QRectF& rect)
{
    const QRectF r = rect.normalized();
    const double x0 = std::floor(r.left());
    const double y0 = std::floor(r.top());
    return {x0, y0, std::ceil(r.right()) - x0, std::ceil(r.bottom()) - y0};
}

QRectF nonEmptyBounds(const QPolygonF& path)
{
    const QRectF bounds = path.boundingRect();
    // A rectangle without width or height counts as empty: a stroke from (0,5) to (10,5) gets a
    // height of 0.2. A path with no points stays empty.
    if (!bounds.isEmpty() || path.isEmpty())
        return bounds;
    return bounds.adjusted(-0.1, -0.1, 0.1, 0.1);
}

QColor selectionHighlightColor(bool active)
{
    return active ? QColor::fromRgbF(0.278477F, 0.467857F, 0.810941F)
                  : QColor::fromRgbF(0.46682F, 0.46682F, 0.46682F);
}

QColor selectionHighlightInteriorColor(bool active)
{
    return active ? QColor::fromRgbF(0.737118F, 0.837339F, 0.983108F, 0.8F)
                  : QColor::fromRgbF(0.827376F, 0.827376F, 0.827376F, 0.8F);
}

void drawResizeHandle(QPainter& painter, const QPointF& centre, double s, bool active)
{
    painter.save();
    painter.setPen(QPen(selectionHighlightColor(active), 0.25 * s));
    painter.setBrush(selectionHighlightInteriorColor(active));
    // The radius of 0.875 s and half the pen, 0.125 s, add up to s: the circle just fills the
    // square that resizeHandleForPoint tests.
    painter.drawEllipse(QRectF(centre.x() - 0.875 * s, centre.y() - 0.875 * s, 1.75 * s, 1.75 * s));
    painter.restore();
}

void drawResizeHandles(QPainter& painter, const QRectF& r, double s, bool active)
{
    const QPointF centres[] = {{r.left(), r.center().y()}, {r.center().x(), r.bottom()},
                               {r.center().x(), r.top()},  {r.right(), r.center().y()},
                               {r.left(), r.bottom()},     {r.left(), r.top()},
                               {r.right(), r.bottom()},    {r.right(), r.top()}};
    // Corners are drawn last and so lie over the side handles where they overlap.
    for (const QPointF& centre : centres)
        drawResizeHandle(painter, centre, s, active);
}

QList<double> noteDashPattern(double width)
{
    return {2 * (width + 4), width + 4};
}
