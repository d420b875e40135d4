/*
 * Shows the file of the selected figure and hands over the figures that were picked. Each change
 * of selection reaches showDetail, which finds an image by trying the picture itself, the
 * desktop's thumbnail and the file type's icon in turn, and gives it to FigureView to paint.
 */
#include "addin/dialogs/search/CFigureSearchDlg.h"

#include "foundation/image/COVImage.h"

#include <QCryptographicHash>
#include <QFileIconProvider>
#include <QFrame>
#include <QPainter>
#include <QStandardPaths>
#include <QStyle>
#include <QUrl>

namespace {

constexpr int kHelpId = 5020;
constexpr int kIconSide = 512;
constexpr int kLeastHeight = 80;

// The largest of the thumbnails that the desktop's file managers keep of the file, by the freedesktop.org
// convention: named by the hash of its address, and only one that was made of the file as it is now.
QPixmap thumbnailImageForPathname(const QString& path)
{
    const QFileInfo file(path);
    // The hash is taken over the encoded address of the absolute path, with a space as %20.
    // Hashing the plain path would give a name that no file manager uses.
    const QByteArray address = QUrl::fromLocalFile(file.absoluteFilePath()).toEncoded();
    const QString name = QCryptographicHash::hash(address, QCryptographicHash::Md5).toHex() + ".png";
    const QString store =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/thumbnails/";
    // Goes from the largest size down, so the first match is the best one.
    for (const char* size : {"xx-large", "x-large", "large", "normal"}) {
        const QImage thumbnail(store + size + "/" + name);
        // The time is compared in whole seconds, as the thumbnail stores it. A thumbnail without
        // that entry reads as 0 and so doesn't match an ordinary file.
        if (!thumbnail.isNull() &&
            thumbnail.text("Thumb::MTime").toLongLong() == file.lastModified().toSecsSinceEpoch())
            return QPixmap::fromImage(thumbnail);
    }
    return {};
}

} // namespace

QPixmap FigureImageForPathname(const std::wstring& path)
{
    if (path.empty())
        return {};
    if (Orvane::COVImage picture; picture.load(path))
        return QPixmap::fromImage(picture.image());
    if (QPixmap thumbnail = thumbnailImageForPathname(ToQString(path)); !thumbnail.isNull())
        return thumbnail;
    // Reached for files that are no readable picture and have no current thumbnail.
    return QFileIconProvider().icon(QFileInfo(ToQString(path))).pixmap(kIconSide);
}

// A picture, scaled down if it doesn't fit.
class FigureView : public QFrame {
public:
    FigureView()
    {
        setFrameShape(StyledPanel);
        setMinimumHeight(kLeastHeight);
    }

    void setImage(QPixmap image)
    {
        m_image = std::move(image);
        update();
    }

private:
    void paintEvent(QPaintEvent* event) override
    {
        QFrame::paintEvent(event);
        // Bounding the space by the image's own size keeps small pictures from being enlarged. In
        // an area of 400 by 400, an image of 1000 by 500 is drawn at 400 by 200, while one of 200
        // by 100 keeps its size. Without an image the size is empty and only the frame shows.
        const QSize size =
            m_image.size().scaled(contentsRect().size().boundedTo(m_image.size()), Qt::KeepAspectRatio);
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QStyle::alignedRect(layoutDirection(), Qt::AlignCenter, size, contentsRect()),
                           m_image);
    }

    QPixmap m_image;
};

CFigureSearchDlg::CFigureSearchDlg() : CFigureSearchDlg(new FigureView) {}

// Takes the view as a parameter because the base class and m_view both need it, and the base is
// built first.
CFigureSearchDlg::CFigureSearchDlg(FigureView* view)
    : CSearchDlg({"%@ Find Figures", kHelpId, "FindFiguresWindowFrame", "FindFiguresColumns",
                  "Recent Figure Searches", WT::SearchTarget::Figures},
                 view),
      m_view(view)
{
}

void CFigureSearchDlg::showDetail(WT::IRecordSet* records, std::optional<WT::RecordID> id)
{
    m_view->setImage(id ? FigureImageForPathname(records->GetFigure(*id).Image) : QPixmap());
}

bool CFigureSearchDlg::SaveDialogData()
{
    // Figures have no upper limit, so the whole selection is read.
    m_figures = readSelected(pane().selectedCount(), &WT::IRecordSet::GetFigure);
    return true;
}
