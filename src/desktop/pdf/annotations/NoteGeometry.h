#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

class QPainter;

// Geometry of page space: points, origin at the lower left, y up. A point lies in a rectangle when
// minimum ≤ coordinate < maximum.

// The edges that a resize handle moves; corners combine two.
enum EdgeMask : int { kNoEdge = 0, kLeftEdge = 1, kBottomEdge = 2, kRightEdge = 4, kTopEdge = 8 };

bool pointInRect(const QPointF& point, const QRectF& rect);
QPointF constrainPointInRect(QPointF point, const QRectF& boundary);
// Moved inside the boundary, and cut only where it is larger.
QRectF constrainRect(QRectF rect, const QRectF& boundary);
// Cut to the boundary; outside, a rectangle of no width or height on its nearest edge.
QRectF intersectionRect(const QRectF& rect, const QRectF& boundary);
// Whether the point lies within the tolerance of the line through a and b, near the segment.
bool pointNearLine(const QPointF& point, const QPointF& a, const QPointF& b, double tolerance);
int resizeHandleForPoint(const QPointF& point, const QRectF& rect, double handleSize);
// The smallest rectangle with whole-number edges that holds it.
QRectF integralRect(const QRectF& rect);
// Bounds of a path, or of its points grown a little when it is a straight horizontal or vertical stroke.
QRectF nonEmptyBounds(const QPolygonF& path);

// Colours of a selected note: the window has focus (active) or not.
QColor selectionHighlightColor(bool active);
QColor selectionHighlightInteriorColor(bool active);

// In the painter's current coordinates.
void drawResizeHandle(QPainter& painter, const QPointF& centre, double size, bool active);
void drawResizeHandles(QPainter& painter, const QRectF& rect, double size, bool active);

// The two-element dash (dash, gap) of a note border of width w.
QList<double> noteDashPattern(double width);
