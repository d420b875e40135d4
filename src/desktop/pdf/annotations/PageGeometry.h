#pragma once

#include <QPointF>
#include <QRectF>
#include <QTransform>

// Where page space (points, unrotated, y up, the file's own numbers) lies on a page's image: the crop box,
// turned clockwise by the rotation, at a number of pixels a point, with the origin at the image's top left.
// The one place that turns a page's coordinates into what is shown, and back; with one pixel a point it maps
// the rotated page's points, y down, as text boxes of the renderer come.
struct PageGeometry {
    QRectF cropBox;
    int rotation = 0; // 0, 90, 180 or 270
    double pixelsPerPoint = 1;

    QSizeF imageSize() const;
    QTransform imageTransform() const;
    QPointF toImage(const QPointF& point) const { return imageTransform().map(point); }
    QRectF toImage(const QRectF& rect) const { return imageTransform().mapRect(rect); }
    QPointF toPage(const QPointF& point) const { return imageTransform().inverted().map(point); }
    QRectF toPage(const QRectF& rect) const { return imageTransform().inverted().mapRect(rect); }
};

int normalizedRotation(int degrees);
