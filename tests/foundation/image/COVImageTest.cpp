#include "foundation/image/COVImage.h"
#include "support/TemporaryFolder.h"

#include <QImageReader>
#include <QPainter>
#include <gtest/gtest.h>

TEST(Image, DrawsAThumbnailThatKeepsItsProportions)
{
    const TemporaryFolder folder;
    const CPath file = folder / "misnamed.jpg";
    Orvane::COVImage image;
    const std::pair<QSize, QSize> cases[] = {
        {{400, 200}, {100, 50}}, {{80, 60}, {80, 60}}, {{2, 900}, {1, 100}}};
    for (const auto& [size, thumbnail] : cases) {
        QImage picture(size, QImage::Format_RGB32), canvas(120, 120, QImage::Format_RGB32);
        picture.fill(Qt::red);
        canvas.fill(Qt::white);
        ASSERT_TRUE(picture.save(file.qstring(), "PNG") && image.load(file));
        EXPECT_EQ(image.size(), size);
        QPainter painter(&canvas);
        image.draw(painter);
        EXPECT_EQ(canvas.pixelColor(thumbnail.width() - 1, thumbnail.height() - 1), Qt::red);
        EXPECT_EQ(canvas.pixelColor(thumbnail.width(), 0), Qt::white);
        EXPECT_EQ(canvas.pixelColor(0, thumbnail.height()), Qt::white);
    }
    EXPECT_FALSE(image.load(folder.write("text.png", "no picture")));
    EXPECT_TRUE(image.empty() && image.source().empty());
}

// A picture of two colours, one bit a pixel as a drawing or a scan is often kept, keeps them in its
// thumbnail, where Qt's scaling dithered it into black and white dots.
TEST(Image, AThumbnailKeepsTheColoursOfAPictureOfOneBitAPixel)
{
    const TemporaryFolder folder;
    const CPath file = folder / "drawing.png";
    QImage picture(400, 200, QImage::Format_Mono);
    picture.setColorTable({QColor(Qt::blue).rgb(), QColor(Qt::yellow).rgb()});
    picture.fill(0);
    ASSERT_TRUE(picture.save(file.qstring(), "PNG"));
    Orvane::COVImage image;
    ASSERT_TRUE(image.load(file));
    ASSERT_EQ(image.image().depth(), 1) << "as the file holds it";
    QImage canvas(120, 120, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    image.draw(painter);
    for (const QPoint pixel : {QPoint(0, 0), QPoint(50, 25), QPoint(51, 26), QPoint(99, 49)})
        EXPECT_EQ(canvas.pixelColor(pixel), Qt::blue) << pixel.x() << "," << pixel.y();
    EXPECT_EQ(canvas.pixelColor(100, 0), Qt::white);
}

// Qt holds no picture past its bound, 128 MB, which a photograph of 48 megapixels passes: it is read smaller,
// its own size kept.
TEST(Image, APictureOfMorePixelsThanQtHoldsIsHeldSmaller)
{
    const TemporaryFolder folder;
    const CPath file = folder / "photo.jpg";
    QImage picture(1600, 1200, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(file.qstring(), "JPEG"));
    const int bound = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(4); // Megabytes, which the picture's 7.3 pass.
    Orvane::COVImage image;
    const bool loaded = image.load(file);
    QImageReader::setAllocationLimit(bound);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(image.size(), QSize(1600, 1200));
    EXPECT_LT(image.image().sizeInBytes(), 4 << 20);
    EXPECT_EQ(image.thumbnailSize(), QSize(100, 75));
    QImage canvas(120, 120, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    image.draw(painter);
    const QColor corner = canvas.pixelColor(99, 74); // As JPEG keeps red.
    EXPECT_TRUE(corner.red() > 200 && corner.green() < 50) << corner.name().toStdString();
    EXPECT_EQ(canvas.pixelColor(100, 0), Qt::white);
}
