#include "foundation/image/COVImage.h"

#include <QImageReader>
#include <QPainter>

namespace Orvane {

bool COVImage::load(const CPath& file)
{
    QImageReader reader(file.qstring());
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    m_image = reader.read();
    m_thumbnail = {};
    m_source = empty() ? CPath() : file;
    return !empty();
}

QSize COVImage::thumbnailSize() const
{
    if (std::max(m_image.width(), m_image.height()) <= kThumbnailSide)
        return size();
    return size().scaled(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio).expandedTo({1, 1});
}

void COVImage::draw(QPainter& painter, QPoint topLeft) const
{
    if (empty())
        return;
    const QSize pixels = thumbnailSize() * painter.device()->devicePixelRatio();
    if (m_thumbnail.size() != pixels)
        m_thumbnail = m_image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    painter.drawImage(QRect(topLeft, thumbnailSize()), m_thumbnail);
}

} // namespace Orvane
