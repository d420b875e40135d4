#include "foundation/image/COVImage.h"

#include <QImageReader>
#include <QPainter>

#include <cmath>

namespace Orvane {

namespace {

// Half of what Qt lets one picture take, at four bytes a pixel; none where Qt sets no bound.
double mostPixelsHeld()
{
    const int megabytes = QImageReader::allocationLimit();
    return megabytes > 0 ? double(megabytes) * (1 << 20) / 4 / 2 : 0;
}

} // namespace

bool COVImage::load(const CPath& file)
{
    QImageReader reader(file.qstring());
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    // A picture of more pixels than Qt holds whole, as a photograph of many megapixels, is read smaller, as
    // those whose form allows it can be: what is shown of it is a thumbnail, or what fits a window.
    const QSize stored = reader.size();
    const double pixels = double(stored.width()) * stored.height(), most = mostPixelsHeld();
    if (!stored.isEmpty() && most > 0 && pixels > most)
        reader.setScaledSize((QSizeF(stored) * std::sqrt(most / pixels)).toSize().expandedTo({1, 1}));
    m_image = reader.read();
    m_size = reader.transformation() & QImageIOHandler::TransformationRotate90 ? stored.transposed() : stored;
    if (empty() || m_size.isEmpty())
        m_size = m_image.size();
    m_thumbnail = {};
    m_source = empty() ? CPath() : file;
    return !empty();
}

QSize COVImage::thumbnailSize() const
{
    if (std::max(m_size.width(), m_size.height()) <= kThumbnailSide)
        return m_size;
    return m_size.scaled(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio).expandedTo({1, 1});
}

void COVImage::draw(QPainter& painter, QPoint topLeft) const
{
    if (empty())
        return;
    const QSize pixels = thumbnailSize() * painter.device()->devicePixelRatio();
    if (m_thumbnail.size() != pixels) {
        // Qt scales a picture of one bit a pixel into one bit again, dithering in black and white what the
        // smoothing blends, whatever its two colours: it is scaled in full colour.
        const QImage source =
            m_image.depth() == 1 ? m_image.convertToFormat(QImage::Format_ARGB32_Premultiplied) : m_image;
        m_thumbnail = source.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    painter.drawImage(QRect(topLeft, thumbnailSize()), m_thumbnail);
}

} // namespace Orvane
