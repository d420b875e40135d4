#pragma once

#include "foundation/files/CPath.h"

#include <QImage>

class QPainter;

namespace Orvane {

// A picture from a file, such as a reference's figure, and its thumbnail.
class COVImage {
public:
    static constexpr int kThumbnailSide = 100;

    // Goes by the file's content, not its name. False, holding nothing, when it is no picture.
    bool load(const CPath& file);

    bool empty() const { return m_image.isNull(); }
    const QImage& image() const { return m_image; }
    const CPath& source() const { return m_source; }
    // The picture's own, which a very large one is held smaller than.
    QSize size() const { return m_size; }
    // Fits a square of kThumbnailSide and keeps the proportions; a small picture is not enlarged.
    QSize thumbnailSize() const;

    // Paints the thumbnail.
    void draw(QPainter& painter, QPoint topLeft = {}) const;

private:
    QImage m_image;
    QSize m_size;
    mutable QImage m_thumbnail; // At the resolution last painted in.
    CPath m_source;
};

} // namespace Orvane
