/*
 * Lays items out from left to right and breaks to a new line where the next one does not fit.
 * arrange does both the measuring and the placing, so heightForWidth and setGeometry agree on the
 * lines. The layout reports no height for width; instead setGeometry remembers the last width in
 * m_width, sizeHint gives the height for it, and a changed height invalidates the layout so that
 * it is asked again.
 */
#include "widgets/forms/WrappingRow.h"

#include <QStyle>
#include <QWidget>

#include <algorithm>

WrappingRow::WrappingRow(QWidget* parent) : QLayout(parent) {}

WrappingRow::~WrappingRow()
{
    // The layout owns its items, and takeAt gives null once none is left, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void WrappingRow::addStretch()
{
    // Marks the place of the next item to be added. There is one stretch only: a second call moves
    // it.
    m_stretch = count();
}

void WrappingRow::addItem(QLayoutItem* item)
{
    m_items.push_back(item);
    invalidate();
}

QLayoutItem* WrappingRow::itemAt(int index) const
{
    // Qt walks a layout by index until it gets null, so an index out of range has to give null.
    return index >= 0 && index < count() ? m_items[index] : nullptr;
}

QLayoutItem* WrappingRow::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem* item = m_items[index];
    m_items.erase(m_items.begin() + index);
    // Keeps the stretch before the same item. With the stretch at 2, taking item 0 makes it 1,
    // while taking item 2 leaves it, and the next item moves up behind it.
    if (m_stretch > index)
        --m_stretch;
    invalidate();
    return item;
}

int WrappingRow::spacingBetween(const QLayoutItem& before, const QLayoutItem& after,
                                Qt::Orientation direction) const
{
    // A spacing set on the layout wins; a negative one leaves the choice to the style.
    if (spacing() >= 0)
        return spacing();
    QWidget* parent = parentWidget();
    const QStyle* style = parent ? parent->style() : nullptr;
    if (!style)
        return 0;
    const int between =
        style->combinedLayoutSpacing(before.controlTypes(), after.controlTypes(), direction, nullptr, parent);
    // A style without a spacing for this pair of controls answers with a negative number, and its
    // general layout spacing serves instead.
    return between >= 0 ? between
                        : style->pixelMetric(direction == Qt::Horizontal ? QStyle::PM_LayoutHorizontalSpacing
                                                                         : QStyle::PM_LayoutVerticalSpacing,
                                             nullptr, parent);
}

QSize WrappingRow::sizeHint() const
{
    int width = 0;
    int height = 0;
    const QLayoutItem* before = nullptr;
    for (const QLayoutItem* item : m_items) {
        // Hidden controls count as empty and take neither width nor a gap.
        if (item->isEmpty())
            continue;
        width += item->sizeHint().width() + (before ? spacingBetween(*before, *item, Qt::Horizontal) : 0);
        height = std::max(height, item->sizeHint().height());
        before = item;
    }
    const QMargins margins = contentsMargins();
    const QSize line = QSize(width, height).grownBy(margins);
    // The width asked for is always that of a single line, so the row can widen again. The height
    // is one line's until a width has been given, then that of the lines at the last width.
    return {line.width(), m_width < 0 ? line.height() : heightForWidth(m_width)};
}

// The widest single item sets the least width, since each can have a line to itself. The height is
// sizeHint's, so that no line is squeezed out.
QSize WrappingRow::minimumSize() const
{
    int width = 0;
    for (const QLayoutItem* item : m_items) {
        if (!item->isEmpty())
            width = std::max(width, item->minimumSize().width());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), sizeHint().height()};
}

int WrappingRow::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    // arrange works inside the margins, so they are taken off the width and added back to the
    // height.
    return arrange(QRect(0, 0, width, 0).marginsRemoved(margins), false) + margins.top() + margins.bottom();
}

void WrappingRow::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(contentsRect(), true);
    if (rect.width() != m_width) {
        // sizeHint depends on m_width, so its height is read on both sides of the assignment.
        // Invalidating only when it differs, and only at a new width, keeps the layout from being
        // asked again without end.
        const int before = sizeHint().height();
        m_width = rect.width();
        if (sizeHint().height() != before)
            invalidate(); // Its window lays it out again, at the height of its lines.
    }
}

// Works in two passes: the first breaks the items into lines, the second adds up the heights and,
// if `place` is set, positions the items.
int WrappingRow::arrange(const QRect& rect, bool place) const
{
    struct Line {
        std::vector<std::pair<QLayoutItem*, int>> items; // with their widths
        int height = 0;
    };
    std::vector<Line> lines(1);
    int used = 0;
    const QLayoutItem* before = nullptr;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const int width = std::clamp(item->sizeHint().width(), item->minimumSize().width(), rect.width());
        const int gap = before ? spacingBetween(*before, *item, Qt::Horizontal) : 0;
        // The first item of a line is taken without asking whether it fits, so no line is left
        // empty before it. In a width of 200 with gaps of 6, items of 90, 80 and 60 break after
        // the second: 90 + 6 + 80 = 176 fits, 176 + 6 + 60 = 242 does not.
        if (!lines.back().items.empty() && used + gap + width > rect.width()) {
            lines.emplace_back();
            used = 0;
        } else {
            used += gap;
        }
        lines.back().items.emplace_back(item, width);
        // A line is as tall as its tallest item, measured at the width that the item gets.
        lines.back().height =
            std::max(lines.back().height,
                     item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height());
        used += width;
        before = item;
    }
    // One gap serves between all lines, taken from the first item paired with itself.
    const int between =
        m_items.empty() ? 0 : spacingBetween(*m_items.front(), *m_items.front(), Qt::Vertical);
    int top = rect.top();
    for (const Line& line : lines) {
        if (line.items.empty())
            continue;
        if (top != rect.top())
            top += between;
        if (place) {
            // The items after the stretch stand at the line's end.
            int end = rect.right() + 1;
            // Finds the line's first item from behind the stretch. Where the line has none, or no
            // stretch was added, this is the end of the line and all its items go to the left.
            const auto stretch = std::ranges::find_if(line.items, [&](const auto& each) {
                return std::ranges::find(m_items, each.first) - m_items.begin() >= m_stretch &&
                       m_stretch >= 0;
            });
            // Runs backwards from the right edge down to the stretch, as the last item's place is
            // the one known.
            for (auto each = line.items.rbegin(); each != std::make_reverse_iterator(stretch); ++each) {
                end -= each->second;
                each->first->setGeometry(QRect(end, top, each->second, line.height));
                if (each + 1 != std::make_reverse_iterator(stretch))
                    end -= spacingBetween(*(each + 1)->first, *each->first, Qt::Horizontal);
            }
            // The items before the stretch, or the whole line without one, run from the left edge.
            int left = rect.left();
            for (auto each = line.items.begin(); each != stretch; ++each) {
                if (each != line.items.begin())
                    left += spacingBetween(*(each - 1)->first, *each->first, Qt::Horizontal);
                each->first->setGeometry(QRect(left, top, each->second, line.height));
                left += each->second;
            }
        }
        top += line.height;
    }
    return top - rect.top();
}
