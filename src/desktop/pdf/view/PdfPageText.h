#pragma once

#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

// The text of one page with the box of each character, in page space (points, unrotated, y up, from the crop
// box's lower left corner). Words are joined by spaces and lines end in '\n'; those get a box of no width
// after the character before them.
struct PdfPageText {
    struct Line {
        int begin, end; // [begin, end) of `text`, without the '\n'
        QRectF bounds;
    };

    // In single precision: a page's text is kept, and there are many characters.
    struct Box {
        float x = 0, y = 0, width = 0, height = 0;

        Box() = default;
        Box(const QRectF& rect) : x(rect.x()), y(rect.y()), width(rect.width()), height(rect.height()) {}
        operator QRectF() const { return {x, y, width, height}; }
    };

    QString text;
    std::vector<Box> boxes; // one per QChar of `text`

    QRectF box(int index) const { return boxes[index]; }
    std::vector<Line> lines;

    // The place between two characters nearest to the point: an index from 0 to text.size().
    int indexAt(QPointF point) const;
    // The start and end of the word around the index (or just before it), and of its line.
    std::pair<int, int> wordAround(int index) const;
    std::pair<int, int> lineAround(int index) const;
    // One rectangle for each line that [begin, end) touches, as wide as the characters it has of them.
    std::vector<QRectF> lineRects(int begin, int end) const;
    // Which way [begin, end) is written, as a page's rotation counts it: 0 left to right, 90 upwards, 180
    // right to left, 270 downwards. None for a single character, which tells no way.
    std::optional<int> writing(int begin, int end) const;
};
