/*
 * Opens the bytes as a PDF the way the viewer does and checks what a view would rely on: at least
 * one page, finite page boxes, transforms that can be undone, and text whose boxes, lines and
 * words stay within its length. A PDF may be refused, but only with a reason. The checks run page
 * by page, and a small drawing of the first page comes last.
 */
#include "desktop/pdf/view/PdfDocument.h"
#include "fuzz/FuzzTargets.h"

#include <cmath>

namespace Fuzz {

namespace {

// Bounds the work for one input: of a PDF with 500 pages, only pages 0 to 19 are checked.
constexpr int kMostPages = 20;

bool isFinite(const QRectF& rect)
{
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width()) &&
           std::isfinite(rect.height());
}

} // namespace

void PdfPages(std::string_view bytes)
{
    // Starts as None, so a refusal that sets no reason fails the check below.
    PdfDocument::Problem problem = PdfDocument::Problem::None;
    const auto document =
        PdfDocument::fromBytes(QByteArray(bytes.data(), qsizetype(bytes.size())), "fuzzed.pdf", &problem);
    if (!document) {
        Check(problem != PdfDocument::Problem::None, "a file that can't be shown gives no reason");
        return;
    }
    Check(document->pageCount() > 0, "a document without pages is shown");
    for (int page = 0; page < std::min(document->pageCount(), kMostPages); ++page) {
        Check(document->pageSize(page).isValid() && isFinite(document->cropBox(page)), "a page has no size");
        Check(document->pageToShown(page).isInvertible(), "a page's place on screen can't be undone");
        const auto text = document->text(page);
        Check(text->boxes.size() == std::size_t(text->text.size()), "a character of the text has no box");
        for (const PdfPageText::Line& line : text->lines)
            Check(line.begin >= 0 && line.begin <= line.end && line.end <= text->text.size() &&
                      isFinite(line.bounds),
                  "a line lies outside the text");
        // The index may equal the text's length, and is 0 for a page without text, so wordAround
        // has to bear a position after the last character.
        const int middle = text->indexAt(document->cropBox(page).center());
        Check(middle >= 0 && middle <= text->text.size(), "a place of the text lies outside it");
        const auto [begin, end] = text->wordAround(middle);
        Check(begin <= end && end <= text->text.size(), "a word lies outside the text");
        for (const QRectF& rect : text->lineRects(0, int(text->text.size())))
            Check(isFinite(rect), "a selected line has no rectangle");
    }
    // Page 0 exists, as the page count was checked above. The result is dropped: drawing only has
    // to end without a fault.
    document->renderRect(0, document->cropBox(0), 0.05);
}

} // namespace Fuzz
