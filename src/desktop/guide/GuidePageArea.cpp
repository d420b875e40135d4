#include "desktop/guide/GuidePageArea.h"

#include "desktop/guide/GuideText.h"

#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>
#include <utility>

namespace {

// Where the eye is, in points before the page, for the perspective of the turn.
constexpr double kViewDistance = 1500;
// How far the page shrinks halfway through the turn.
constexpr double kSmallestScale = 0.75;
constexpr QSize kPageSize{560, 380};
constexpr int kPageMargin = 28;
// The size that the pictures are drawn for, which they keep where the page has the room.
constexpr QSizeF kPictureSize{480, 180};

// The size of a picture in that room.
QSizeF PictureSizeIn(QSizeF room)
{
    return kPictureSize *
           std::min({1.0, room.width() / kPictureSize.width(), room.height() / kPictureSize.height()});
}

// A picture as drawn: its SVG, its size, the colour of its ink and its pixels to a point.
struct PictureLook {
    QByteArray svg;
    QSizeF size;
    QColor ink;
    double ratio = 1;

    bool operator==(const PictureLook&) const = default;
};

// On any thread.
QImage Draw(const PictureLook& look)
{
    QSvgRenderer renderer(QByteArray(look.svg).replace("currentColor", look.ink.name().toLatin1()));
    QImage drawn((look.size * look.ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    drawn.setDevicePixelRatio(look.ratio);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(), look.size));
    return drawn;
}

// A picture drawn on a thread of the pool, for a turn to come.
struct DrawnAhead {
    const PictureLook look;
    std::mutex mutex;
    QImage drawn; // Once it is.
};

} // namespace

// The picture of a side, drawn in the colour of the page's text wherever it is drawn in "currentColor", so
// that it follows a dark theme as the text does, and as large as its room holds, up to the size it was drawn
// for.
class GuidePicture : public QWidget {
public:
    void setPicture(QByteArray svg)
    {
        m_svg = std::move(svg);
        m_drawn = {};
        update();
    }
    const QByteArray& picture() const { return m_svg; }

    // Draws `svg` for a room of that size on a thread of the pool, where drawing it as the page turns to it
    // took 1 to 2 ms of the window's thread; that turn takes it if it was drawn by then, else draws it
    // itself.
    void drawAhead(QByteArray svg, QSizeF room)
    {
        auto ahead = std::make_shared<DrawnAhead>(
            PictureLook{std::move(svg), PictureSizeIn(room), ink(), devicePixelRatioF()});
        m_ahead = ahead;
        QThreadPool::globalInstance()->start([ahead] {
            QImage drawn = Draw(ahead->look);
            const std::scoped_lock lock(ahead->mutex);
            ahead->drawn = std::move(drawn);
        });
    }

    QSize sizeHint() const override { return kPictureSize.toSize(); }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_svg.isEmpty())
            return;
        QRectF frame(QPointF(), PictureSizeIn(size()));
        frame.moveCenter(QRectF(rect()).center());
        QPainter painter(this);
        painter.drawImage(frame.topLeft(), drawn(frame.size()));
    }

private:
    QColor ink() const { return palette().color(QPalette::Text); }

    // The picture at that size in the text's colour, drawn again only when one of them changes: the page is
    // painted again at each step of a turn and at each snapshot that a turn takes.
    const QImage& drawn(QSizeF size)
    {
        PictureLook look{m_svg, size, ink(), devicePixelRatioF()};
        if (m_drawn.isNull() || m_drawnLook != look) {
            m_drawn = takeAhead(look);
            if (m_drawn.isNull())
                m_drawn = Draw(look);
            m_drawnLook = std::move(look);
        }
        return m_drawn;
    }

    // What was drawn ahead in that look, if it has been.
    QImage takeAhead(const PictureLook& look)
    {
        if (!m_ahead || m_ahead->look != look)
            return {};
        const std::shared_ptr<DrawnAhead> ahead = std::exchange(m_ahead, nullptr);
        const std::scoped_lock lock(ahead->mutex);
        return std::move(ahead->drawn);
    }

    QByteArray m_svg;
    QImage m_drawn;
    PictureLook m_drawnLook;
    std::shared_ptr<DrawnAhead> m_ahead;
};

GuidePageArea::GuidePageArea(QWidget* parent)
    : QWidget(parent), m_page(new QFrame), m_text(new GuideText), m_picture(new GuidePicture)
{
    m_page->setFrameShape(QFrame::StyledPanel);
    m_page->setAutoFillBackground(true);
    m_page->setBackgroundRole(QPalette::Base); // as the desktop's theme changes
    m_text->setForegroundRole(QPalette::Text);
    auto* column = new QVBoxLayout(m_page);
    column->setContentsMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin);
    column->addWidget(m_text);
    column->addWidget(m_picture, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
    setCursor(Qt::PointingHandCursor);
}

void GuidePageArea::setPage(const GuideSide& side)
{
    m_shown = {};
    m_text->setText(side.text);
    m_picture->setPicture(side.picture);
}

QString GuidePageArea::pageText() const
{
    return m_text->text();
}

QPixmap GuidePageArea::turnTo(const GuideSide& side)
{
    setPage(side);
    m_page->resize(size());
    m_page->layout()->activate();
    m_shown = m_page->grab();
    return m_shown;
}

void GuidePageArea::prepare(const GuideSide& side)
{
    // The picture takes what the text leaves of the page, which is laid out for the side that it shows.
    const int text = m_text->heightFor(side.text, m_text->width());
    m_picture->drawAhead(side.picture,
                         QSizeF(m_picture->width(), m_picture->height() + m_text->height() - text));
}

QPixmap GuidePageArea::shownPicture()
{
    return m_shown.isNull() || m_shown.devicePixelRatio() != devicePixelRatioF() ? grab() : m_shown;
}

QSize GuidePageArea::sizeHint() const
{
    return kPageSize;
}

void GuidePageArea::beginMotion(Motion motion, QPixmap from, QPixmap to)
{
    m_motion = motion;
    m_from = std::move(from);
    m_to = std::move(to);
    m_progress = 0;
    m_page->hide();
    update();
}

void GuidePageArea::setProgress(double progress)
{
    m_progress = progress;
    update();
}

void GuidePageArea::endMotion()
{
    m_motion = Motion::None;
    m_from = m_to = {};
    m_page->show();
    update();
}

double GuidePageArea::angle() const
{
    if (m_motion != Motion::Flip)
        return 0;
    // The side shown turns away to the edge, and the other comes round from the edge.
    const double turned = 180 * m_progress;
    return m_progress < 0.5 ? -turned : 180 - turned;
}

double GuidePageArea::scale() const
{
    if (m_motion != Motion::Flip)
        return 1;
    return 1 - (1 - kSmallestScale) * std::sin(std::numbers::pi * m_progress);
}

void GuidePageArea::paintEvent(QPaintEvent*)
{
    if (m_motion == Motion::None)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double width = this->width();
    if (m_motion == Motion::SlideForward || m_motion == Motion::SlideBack) {
        const double direction = m_motion == Motion::SlideForward ? 1 : -1;
        painter.drawPixmap(QPointF(-direction * width * m_progress, 0), m_from);
        painter.drawPixmap(QPointF(direction * width * (1 - m_progress), 0), m_to);
        return;
    }
    const QPointF centre = rect().center();
    QTransform turn;
    turn.translate(centre.x(), centre.y());
    turn.scale(scale(), scale());
    // A turn about the vertical axis, seen from kViewDistance before the page.
    const double radians = qDegreesToRadians(angle());
    turn = QTransform(std::cos(radians), 0, -std::sin(radians) / kViewDistance, 0, 1, 0, 0, 0, 1) * turn;
    turn.translate(-centre.x(), -centre.y());
    painter.setTransform(turn);
    painter.drawPixmap(0, 0, m_progress < 0.5 ? m_from : m_to);
}

void GuidePageArea::resizeEvent(QResizeEvent* event)
{
    m_shown = {};
    QWidget::resizeEvent(event);
}

void GuidePageArea::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::EnabledChange: m_shown = {}; break;
    default: break;
    }
    QWidget::changeEvent(event);
}

void GuidePageArea::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}
