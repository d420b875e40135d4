/*
 * Builds a selection as one range per page and reads its text and rectangles back from the
 * document, which extracts a page's text when it isn't kept.
 */
#include "desktop/pdf/view/PdfSelection.h"

#include "desktop/pdf/view/PdfDocument.h"

QString PdfSelection::text(const PdfDocument& document) const
{
    QString joined;
    for (const Range& range : ranges) {
        if (!joined.isEmpty() && !joined.endsWith('\n'))
            joined += '\n';
        joined += document.text(range.page)->text.mid(range.begin, range.end - range.begin);
    }
    return joined;
}

std::vector<QRectF> PdfSelection::lineRects(const PdfDocument& document, int page) const
{
    for (const Range& range : ranges) {
        if (range.page == page)
            return document.text(page)->lineRects(range.begin, range.end);
    }
    return {};
}

PdfSelection PdfSelection::between(const PdfDocument& document, int page, int index, int otherPage,
                                   int otherIndex)
{
    // Pairs compare by page, then index, so a drag from page 3 back to page 2 is swapped to run
    // forwards.
    if (std::pair(otherPage, otherIndex) < std::pair(page, index))
        std::swap(page, otherPage), std::swap(index, otherIndex);
    PdfSelection selection;
    for (int at = page; at <= otherPage; ++at) {
        const int size = int(document.text(at)->text.size());
        const int begin = at == page ? index : 0, end = at == otherPage ? otherIndex : size;
        // A page with nothing selected gets no range, so two equal places give an empty selection.
        if (end > begin)
            selection.ranges.push_back({at, begin, end});
    }
    return selection;
}
