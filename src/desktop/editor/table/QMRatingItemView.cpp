/*
 * Shows a record's rating as a row of stars and turns clicks on them into a new rating. The star
 * count is read from the record's text only in reload; a click writes through rate to the record
 * and leaves m_stars alone, so the new count shows after the next reload.
 */
#include "desktop/editor/table/QMRatingItemView.h"

#include "desktop/editor/model/EditedRecord.h"
#include "foundation/failure/StatusError.h"
#include "foundation/prefs/Preferences.h"
#include "widgets/rating/Stars.h"

#include <QMouseEvent>
#include <QPainter>

QMRatingItemView::QMRatingItemView(EditedRecord& record) : FieldView(record, Field::Rating)
{
    // Painting and hit testing both take the stars' size from height(), so this keeps them in step
    // with the font.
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
    Stars::Paint(painter, {}, height(), m_stars, m_record.canMark(), palette().color(QPalette::Text));
}

void QMRatingItemView::mousePressEvent(QMouseEvent* event)
{
    const int x = event->position().toPoint().x();
    const int stars = Stars::AfterClick(x, m_stars, height());
    // A rating stored between two stars, as 90, shows as the higher: a click past the last makes it whole.
    if (event->button() != Qt::LeftButton || !m_record.canMark() || x <= 0 ||
        Stars::ToText(stars) == m_record.field(m_field).text())
        return;
    RunReportingFailures([&] { rate(m_record, stars); });
}

void QMRatingItemView::rate(EditedRecord& record, int stars)
{
    // The rating goes in first, so the read mark is set only once setMark has returned.
    record.setMark(Field::Rating, Stars::ToText(stars));
    if (Common::Preferences::bReadIfRatingIsChanged)
        record.setMark(Field::ReadStatus, L"1");
}
