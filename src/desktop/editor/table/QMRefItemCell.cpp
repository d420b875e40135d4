/*
 * Stacks a field's title above its view and paints the row's marks behind both. The highlight
 * fills the whole row first; over it comes a frame if the row is selected, or else a thin line
 * along the bottom. The frame's colour depends on the view's focus, so the row must be repainted
 * when that changes, as the table does on FocusOut.
 */
#include "desktop/editor/table/QMRefItemCell.h"
#include "widgets/forms/ElidingLabel.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr QMargins kInset(10, 5, 10, 5);
// The halves centre a one-pixel outline on whole pixels: on an unscaled display, a left edge at
// 3.5 covers column 3 alone.
constexpr QMarginsF kMarkInset(3.5, 1.5, 3.5, 1.5);
constexpr double kMarkRadius = 4;
constexpr int kMarkFillAlpha = 22;
// Translucent, so that text of any colour can be read on it.
constexpr QColor kHighlightColor(128, 193, 223, 150);

} // namespace

QMRefItemCell::QMRefItemCell(FieldView& view) : m_view(view), m_title(new ElidingLabel)
{
    // Ignored keeps a long title from forcing a minimum width on the row.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kInset);
    layout->setSpacing(1);
    layout->addWidget(m_title);
    // The cell becomes the widget's parent, by which the table's handleFileDrag recognises the
    // figure's row.
    layout->addWidget(&view.widget());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString QMRefItemCell::title() const
{
    return m_title->text();
}

void QMRefItemCell::setTitle(const QString& title)
{
    if (title == m_title->text())
        return;
    m_title->setText(title);
    m_view.widget().setAccessibleName(title);
}

void QMRefItemCell::setTitleFont(const QFont& font)
{
    m_title->setFont(font);
}

void QMRefItemCell::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

void QMRefItemCell::setHighlight(bool highlighted)
{
    if (std::exchange(m_highlighted, highlighted) != highlighted)
        update();
}

void QMRefItemCell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_highlighted)
        painter.fillRect(rect(), kHighlightColor);
    if (!m_selected) {
        painter.setPen(palette().color(QPalette::Window));
        painter.drawLine(kInset.left(), height() - 1, width() - kInset.right(), height() - 1);
        return;
    }
    QColor mark =
        palette().color(QPalette::Active, m_view.widget().hasFocus() ? QPalette::Highlight : QPalette::Mid);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(mark);
    // The pen already holds the opaque colour, so only the fill turns faint.
    mark.setAlpha(kMarkFillAlpha);
    painter.setBrush(mark);
    painter.drawRoundedRect(QRectF(rect()).marginsRemoved(kMarkInset), kMarkRadius, kMarkRadius);
}

void QMRefItemCell::mousePressEvent(QMouseEvent*)
{
    // setFocus would work despite NoFocus, so the policy is checked first.
    if (m_view.widget().focusPolicy() != Qt::NoFocus)
        m_view.widget().setFocus(Qt::MouseFocusReason);
}
