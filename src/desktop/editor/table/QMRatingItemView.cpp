#include "desktop/editor/table/QMRatingItemView.h"

#include "desktop/editor/model/EditedRecord.h"
#include "foundation/failure/StatusError.h"
#include "foundation/prefs/Preferences.h"
#include "widgets/rating/Stars.h"

#include <QMouseEvent>
#include <QPainter>

QMRatingItemView::QMRatingItemView(EditedRecord& record) : FieldView(record, Field::Rating)
{
    setFixedHeight(Stars::Side(fontMetrics()));
}

void QMRatingItemView::reload(bool)
{
    m_stars = Stars::FromText(m_record.field(m_field).text());
    update();
}

void QMRatingItemView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        setFixedHeight(Stars::Side(fontMetrics()));
    QWidget::changeEvent(event);
}

void QMRatingItemView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Stars::Paint(painter, {}, height(), m_stars, !m_record.isReadOnly(), palette().color(QPalette::Text));
}

void QMRatingItemView::mousePressEvent(QMouseEvent* event)
{
    const int stars = Stars::AfterClick(event->position().toPoint().x(), m_stars, height());
    if (event->button() != Qt::LeftButton || m_record.isReadOnly() || stars == m_stars)
        return;
    RunReportingFailures([&] { rate(m_record, stars); });
}

void QMRatingItemView::rate(EditedRecord& record, int stars)
{
    record.setMark(Field::Rating, Stars::ToText(stars));
    if (Common::Preferences::bReadIfRatingIsChanged)
        record.setMark(Field::ReadStatus, L"1");
}
