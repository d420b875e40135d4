#include "engine/format/PageRange.h"

#include "foundation/text/TextPieces.h"

using Common::Trim;
using Orvane::PageNumberFormat;

namespace Engine {
namespace {

constexpr std::wstring_view kDashes = L"-‐‑‒–—−";
constexpr std::wstring_view kDigits = L"0123456789";

// "S12" is the label "S" and the number "12".
struct Page {
    std::wstring_view label;
    std::wstring_view number;

    explicit Page(std::wstring_view text)
        : label(text.substr(0, text.find_last_not_of(kDigits) + 1)), number(text.substr(label.size()))
    {
    }
};

std::wstring formatRange(std::wstring_view range, PageNumberFormat format)
{
    const std::size_t dash = range.find_first_of(kDashes);
    const std::size_t afterDash = range.find_first_not_of(kDashes, dash);
    if (afterDash == range.npos || dash == 0)
        return std::wstring(range);
    const std::wstring firstText(Trim(range.substr(0, dash)));
    if (format == PageNumberFormat::FirstPage)
        return firstText;

    const Page first(firstText), last(Trim(range.substr(afterDash)));
    if (first.number.empty() || last.number.empty() || (!last.label.empty() && last.label != first.label))
        return std::wstring(range);
    const std::size_t digits = first.number.size();
    std::wstring end(first.number.substr(0, digits - std::min(digits, last.number.size())));
    end += last.number;
    if (end.size() == digits && end < first.number)
        return std::wstring(range);
    if (end == first.number)
        return firstText;

    if (format != PageNumberFormat::Minimal && format != PageNumberFormat::TwoDigits)
        return firstText + range[dash] + std::wstring(first.label) + end;
    if (end.size() == digits) {
        const std::size_t shared = std::ranges::mismatch(end, first.number).in1 - end.begin();
        const std::size_t fewest = format == PageNumberFormat::TwoDigits ? 2 : 1;
        end.erase(0, std::min(shared, digits - std::min(digits, fewest)));
    }
    return firstText + range[dash] + end;
}

} // namespace

std::wstring FormatPages(std::wstring_view pages, PageNumberFormat format)
{
    if (format == PageNumberFormat::AsTyped)
        return std::wstring(pages);
    std::wstring result;
    while (!pages.empty()) {
        const std::size_t end = std::min(pages.find_first_of(L",;"), pages.size());
        const std::size_t next = std::min(pages.find_first_not_of(L",; ", end), pages.size());
        result += formatRange(pages.substr(0, end), format);
        if (format == PageNumberFormat::FirstPage)
            break;
        result += pages.substr(end, next - end);
        pages.remove_prefix(next);
    }
    return result;
}

bool IsSeveralPages(std::wstring_view pages)
{
    return pages.find_first_of(kDashes) != pages.npos || pages.find_first_of(L",;") != pages.npos;
}

} // namespace Engine
