#include "addin/dialogs/search/CFigureSearchDlg.h"

#include "foundation/image/COVImage.h"

#include <QFileIconProvider>
#include <QFrame>
#include <QPainter>
#include <QStyle>

namespace {

constexpr int kHelpId = 5020;
constexpr int kIconSide = 512;
constexpr int kLeastHeight = 80;

// The icon of its kind for a file that is no picture.
QPixmap figureImageForPathname(const std::wstring& path)
{
    if (path.empty())
        return {};
    if (Orvane::COVImage picture; picture.load(path))
        return QPixmap::fromImage(picture.image());
    return QFileIconProvider().icon(QFileInfo(ToQString(path))).pixmap(kIconSide);
}

} // namespace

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

CFigureSearchDlg::CFigureSearchDlg(FigureView* view)
    : CSearchDlg({"%@ Find Figures", kHelpId, "FindFiguresWindowFrame", "FindFiguresColumns",
                  "Recent Figure Searches", WT::SearchTarget::Figures},
                 view),
      m_view(view)
{
}

void CFigureSearchDlg::showDetail(WT::IRecordSet* records, std::optional<WT::RecordID> id)
{
    m_view->setImage(id ? figureImageForPathname(records->GetFigure(*id).Image) : QPixmap());
}

bool CFigureSearchDlg::SaveDialogData()
{
    m_figures = readSelected(pane().selectedCount(), &WT::IRecordSet::GetFigure);
    return true;
}
