#pragma once

#include <QRectF>
#include <QString>

#include <vector>

class PdfDocument;

// Text chosen in a document: for each page in order, a range of its PdfPageText.
struct PdfSelection {
    struct Range {
        int page;
        int begin, end;

        bool operator==(const Range&) const = default;
    };

    std::vector<Range> ranges;

    bool isEmpty() const { return ranges.empty(); }
    QString text(const PdfDocument& document) const;
    // The rectangles of its lines on the page, in page space; none when it doesn't reach the page.
    std::vector<QRectF> lineRects(const PdfDocument& document, int page) const;
    // From one place of the text to another, in either order; empty ranges are left out.
    static PdfSelection between(const PdfDocument& document, int page, int index, int otherPage,
                                int otherIndex);

    bool operator==(const PdfSelection&) const = default;
};
