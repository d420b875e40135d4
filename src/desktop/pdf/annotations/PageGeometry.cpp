/*
 * Builds the affine map from page space to image pixels: the rotation is reduced to a quarter
 * turn, which picks the matrix and decides whether width and height swap.
 */
#include "desktop/pdf/annotations/PageGeometry.h"

int normalizedRotation(int degrees)
{
    // Adding 4 keeps negatives in range: -90 gives -1, then 3, so 270; 450 gives 90.
    return (((degrees / 90) % 4 + 4) % 4) * 90;
}

QSizeF PageGeometry::imageSize() const
{
    const bool turned = normalizedRotation(rotation) % 180 != 0;
    const QSizeF size = turned ? cropBox.size().transposed() : cropBox.size();
    return size * pixelsPerPoint;
}

QTransform PageGeometry::imageTransform() const
{
    const double s = pixelsPerPoint;
    const double left = cropBox.left();
    const double bottom = cropBox.top(); // the least y
    const double w = cropBox.width();
    const double h = cropBox.height();
    switch (normalizedRotation(rotation)) {
    case 90: return {0, s, s, 0, -bottom * s, -left * s};
    case 180: return {-s, 0, 0, s, (w + left) * s, -bottom * s};
    case 270: return {0, -s, -s, 0, (h + bottom) * s, (w + left) * s};
    default: return {s, 0, 0, -s, -left * s, (h + bottom) * s};
    }
}
