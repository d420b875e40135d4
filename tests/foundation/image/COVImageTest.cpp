#include "foundation/image/COVImage.h"
#include "support/TemporaryFolder.h"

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
