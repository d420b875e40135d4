/*
 * Turns points into places in a page's text, and places into words, lines, rectangles and a
 * writing direction, from the boxes that run in step with the characters. Since y goes up, a
 * rectangle's top() is its lower edge and bottom() its upper one.
 */
#include "desktop/pdf/view/PdfPageText.h"

#include <algorithm>
#include <cmath>

namespace {

// 0 inside the box; for one spanning 10 to 20 by 0 to 10, the point (23, 14) is 3 and 4 away, so
// 5.
double distanceTo(const QRectF& box, QPointF point)
{
    const double dx = std::max({box.left() - point.x(), 0.0, point.x() - box.right()});
    const double dy = std::max({box.top() - point.y(), 0.0, point.y() - box.bottom()});
    return std::hypot(dx, dy);
}

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == '\'' || c == '-' || c == '_';
}

} // namespace

int PdfPageText::indexAt(QPointF point) const
{
    if (lines.empty())
        return 0;
    // Below all the text is its end, above it its start (y goes up).
    double lowest = lines.front().bounds.top(), highest = lines.front().bounds.bottom();
    for (const Line& line : lines)
        lowest = std::min(lowest, line.bounds.top()), highest = std::max(highest, line.bounds.bottom());
    if (point.y() < lowest)
        return int(text.size());
    if (point.y() > highest)
        return 0;
    const Line* nearest = &lines.front();
    double best = distanceTo(nearest->bounds, point);
    for (const Line& line : lines) {
        if (const double distance = distanceTo(line.bounds, point); distance < best)
            best = distance, nearest = &line;
    }
    // The first character whose centre lies right of the point wins: in a box from 10 to 16, x 12
    // gives the place before it and 14 a later one.
    for (int index = nearest->begin; index < nearest->end; ++index) {
        if (point.x() < box(index).center().x())
            return index;
    }
    return nearest->end;
}

std::pair<int, int> PdfPageText::wordAround(int index) const
{
    index = std::clamp(index, 0, int(text.size()));
    const auto wordAt = [&](int at) { return at < text.size() && isWordCharacter(text[at]); };
    if (!wordAt(index) && index > 0 && wordAt(index - 1)) // just after a word
        --index;
    // Anything else, such as a space, stands alone; in "cat dog" index 3 has already stepped back
    // to 2 and gives {0, 3}.
    if (index < text.size() && !isWordCharacter(text[index]))
        return {index, index + 1};
    int begin = index, end = index;
    while (begin > 0 && isWordCharacter(text[begin - 1]))
        --begin;
    while (end < text.size() && isWordCharacter(text[end]))
        ++end;
    return {begin, end};
}

std::pair<int, int> PdfPageText::lineAround(int index) const
{
    for (const Line& line : lines) {
        // The end counts too, so the place at a '\n' belongs to the line it ends.
        if (index >= line.begin && index <= line.end)
            return {line.begin, line.end};
    }
    return {index, index};
}

std::vector<QRectF> PdfPageText::lineRects(int begin, int end) const
{
    std::vector<QRectF> rects;
    for (const Line& line : lines) {
        const int from = std::max(begin, line.begin), to = std::min(end, line.end);
        if (from >= to)
            continue;
        QRectF united;
        for (int index = from; index < to; ++index) {
            // Boxes of no width, as spaces have, are left out, so a line with nothing else gives
            // no rectangle.
            if (!box(index).isEmpty())
                united = united.isNull() ? box(index) : united.united(box(index));
        }
        if (!united.isNull())
            rects.push_back(united);
    }
    return rects;
}

std::optional<int> PdfPageText::writing(int begin, int end) const
{
    std::optional<QPointF> first, last;
    for (int index = std::max(begin, 0); index < std::min(end, int(boxes.size())); ++index) {
        if (box(index).isEmpty())
            continue;
        if (!first)
            first = box(index).center();
        last = box(index).center();
    }
    if (!first || *first == *last)
        return std::nullopt;
    const QPointF along = *last - *first;
    // The longer axis decides: from (10, 50) to (12, 90) is 2 across and 40 up, so 90.
    if (std::abs(along.x()) >= std::abs(along.y()))
        return along.x() > 0 ? 0 : 180;
    return along.y() > 0 ? 90 : 270;
}
