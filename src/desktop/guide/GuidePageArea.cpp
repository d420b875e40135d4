#include "desktop/guide/GuidePageArea.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QtMath>

#include <cmath>
#include <numbers>

namespace {

// Where the eye is, in points before the page, for the perspective of the turn.
constexpr double kViewDistance = 1500;
// How far the page shrinks halfway through the turn.
constexpr double kSmallestScale = 0.75;
constexpr int kPageMargin = 28;

} // namespace

GuidePageArea::GuidePageArea(QWidget* parent) : QWidget(parent), m_page(new QLabel)
{
    m_page->setTextFormat(Qt::MarkdownText);
    m_page->setWordWrap(true);
    m_page->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_page->setMargin(kPageMargin);
    m_page->setAutoFillBackground(true);
    m_page->setBackgroundRole(QPalette::Base); // and so its text the Text, as the desktop's theme changes
    m_page->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
    setCursor(Qt::PointingHandCursor);
}

void GuidePageArea::setPage(const QString& markdown)
{
    m_page->setText(markdown);
}

QString GuidePageArea::pageText() const
{
    return m_page->text();
}

QPixmap GuidePageArea::snapshot(const QString& markdown)
{
    const QString shown = m_page->text();
    m_page->setText(markdown);
    m_page->resize(size());
    QPixmap picture = m_page->grab();
    m_page->setText(shown);
    return picture;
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

void GuidePageArea::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}
