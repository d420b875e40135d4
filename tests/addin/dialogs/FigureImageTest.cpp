#include "addin/dialogs/search/CFigureSearchDlg.h"
#include "support/TemporaryFolder.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QUrl>

#include <gmock/gmock.h>

namespace {

// A thumbnail in the desktop's store, as a file manager makes it, of the file as it was at `modified`.
void StoreThumbnail(const CPath& file, QColor colour, const QDateTime& modified)
{
    const QByteArray address = QUrl::fromLocalFile(file.qstring()).toEncoded();
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/thumbnails/large";
    QDir().mkpath(folder);
    QImage thumbnail(256, 180, QImage::Format_RGB32);
    thumbnail.fill(colour);
    thumbnail.setText("Thumb::URI", address);
    thumbnail.setText("Thumb::MTime", QString::number(modified.toSecsSinceEpoch()));
    ASSERT_TRUE(thumbnail.save(folder + "/" +
                               QCryptographicHash::hash(address, QCryptographicHash::Md5).toHex() + ".png"));
}

QColor CentreOf(const QPixmap& image)
{
    return image.toImage().pixelColor(image.width() / 2, image.height() / 2);
}

} // namespace

// A picture shows as it is; a file that is none by the thumbnail that the desktop made of it, while the file
// is as the thumbnail shows it, and else by the icon of its kind.
TEST(FigureImage, IsThePictureOrTheDesktopsThumbnailOrTheIcon)
{
    const TemporaryFolder folder;
    const CPath picture = folder / "plot.png";
    QImage plot(600, 400, QImage::Format_RGB32);
    plot.fill(Qt::darkGreen);
    ASSERT_TRUE(plot.save(picture.qstring()));
    const QPixmap shown = FigureImageForPathname(picture.wide());
    EXPECT_EQ(shown.size(), QSize(600, 400));
    EXPECT_EQ(CentreOf(shown), QColor(Qt::darkGreen));

    const CPath drawing = folder.write("drawing.pdf", "%PDF-1.4\n");
    const QDateTime modified = QFileInfo(drawing.qstring()).lastModified();
    StoreThumbnail(drawing, Qt::magenta, modified);
    const QPixmap thumbnail = FigureImageForPathname(drawing.wide());
    EXPECT_EQ(thumbnail.size(), QSize(256, 180));
    EXPECT_EQ(CentreOf(thumbnail), QColor(Qt::magenta));

    // Of the file as it was before it changed.
    StoreThumbnail(drawing, Qt::magenta, modified.addSecs(-60));
    EXPECT_NE(FigureImageForPathname(drawing.wide()).size(), QSize(256, 180));

    EXPECT_TRUE(FigureImageForPathname(L"").isNull());
}
