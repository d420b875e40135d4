#include "engine/format/PageRange.h"

#include "foundation/text/TextPieces.h"
#include "foundation/text/Words.h"

using Common::Trim;
using Orvane::PageNumberFormat;

namespace Engine {
namespace {

constexpr std::wstring_view kDashes = L"-‐‑‒–—−";
constexpr std::wstring_view kDigits = L"0123456789";
constexpr std::wstring_view kRomanDigits = L"ivxlcdmIVXLCDM";
constexpr std::wstring_view kSpaces = L" \u00A0";

// "p." and "pp." as any case writes them, and the German "S.": nothing else is taken for one.
bool isPageLabel(std::wstring_view word)
{
    static constexpr std::wstring_view kLabels[] = {L"p.", L"P.", L"pp.", L"Pp.", L"PP.", L"S."};
    return std::ranges::find(kLabels, word) != std::end(kLabels);
}

// "S12" is the label "S" and the number "12".
struct Page {
    std::wstring_view label;
    std::wstring_view number;

    explicit Page(std::wstring_view text)
        : label(text.substr(0, text.find_last_not_of(kDigits) + 1)), number(text.substr(label.size()))
    {
    }
};

// 101–8, 321–28, 498–532, 1087–89, 1496–1504, 11564–615; all digits below 100 and from a hundred: 71–72,
// 100–104, 300–310.
std::wstring chicagoEnd(std::wstring_view first, std::wstring end)
{
    const std::size_t digits = first.size();
    if (end.size() != digits || digits < 3 || (first[digits - 2] == L'0' && first[digits - 1] == L'0'))
        return end;
    const std::size_t shared = std::ranges::mismatch(end, first).in1 - end.begin();
    const std::size_t fewest = first[digits - 2] == L'0' ? 1 : 2;
    std::wstring kept = end.substr(std::min(shared, digits - fewest));
    return digits == 4 && kept.size() >= 3 ? end : kept;
}

// Where the run of dashes between the first page and the last begins. Pages numbered within an article,
// such as "S21-1-S21-8", hold a dash of their own, and the middle one of three is between them.
std::size_t rangeDash(std::wstring_view range)
{
    std::vector<std::size_t> runs;
    for (std::size_t dash = range.find_first_of(kDashes); dash != range.npos;
         dash = range.find_first_of(kDashes, range.find_first_not_of(kDashes, dash)))
        runs.push_back(dash);
    if (runs.empty())
        return range.npos;
    return runs.size() == 3 ? runs[1] : runs[0];
}

// The run of dashes between two pages becomes one en dash.
std::wstring withEnDash(std::wstring range)
{
    const std::size_t dash = rangeDash(range);
    const std::size_t afterDash = range.find_first_not_of(kDashes, dash);
    if (dash == 0 || afterDash == range.npos)
        return range;
    return range.replace(dash, afterDash - dash, L"–");
}

// The dash between the pages becomes an en dash where asked: here, since an abbreviated range, such as
// "S21-1-8", no longer shows which of its dashes that is.
std::wstring formatRange(std::wstring_view range, PageNumberFormat format, bool chicago, bool enDash)
{
    const std::wstring asTyped = enDash ? withEnDash(std::wstring(range)) : std::wstring(range);
    const std::size_t dash = rangeDash(range);
    const std::size_t afterDash = range.find_first_not_of(kDashes, dash);
    if (afterDash == range.npos || dash == 0)
        return asTyped;
    const std::wstring firstText(Trim(range.substr(0, dash)));
    if (format == PageNumberFormat::FirstPage)
        return firstText;

    const Page first(firstText), last(Trim(range.substr(afterDash)));
    if (first.number.empty() || last.number.empty() || (!last.label.empty() && last.label != first.label))
        return asTyped;
    const std::size_t digits = first.number.size();
    std::wstring end(first.number.substr(0, digits - std::min(digits, last.number.size())));
    end += last.number;
    if (end.size() == digits && end < first.number)
        return asTyped;
    if (end == first.number)
        return firstText;
    const std::wstring between = enDash ? L"–" : std::wstring(1, range[dash]);
    if (chicago && last.label.empty())
        return firstText + between + chicagoEnd(first.number, std::move(end));

    // A label is the last page's too, as "S" of "S12-19"; words before the first, as "pp. " of "pp. 45-47",
    // aren't.
    const bool isPageLabel = first.label.find_first_of(L" \u00A0") == std::wstring_view::npos;
    if (format != PageNumberFormat::Minimal && format != PageNumberFormat::TwoDigits)
        return firstText + between + (isPageLabel ? std::wstring(first.label) : std::wstring()) + end;
    if (end.size() == digits) {
        const std::size_t shared = std::ranges::mismatch(end, first.number).in1 - end.begin();
        const std::size_t fewest = format == PageNumberFormat::TwoDigits ? 2 : 1;
        end.erase(0, std::min(shared, digits - std::min(digits, fewest)));
    }
    return firstText + between + end;
}

} // namespace

std::wstring FormatPages(std::wstring_view pages, PageNumberFormat format, const Orvane::FieldFormsRec& forms)
{
    const bool chicago = forms.chicagoRanges && format != PageNumberFormat::FirstPage;
    if (format == PageNumberFormat::AsTyped && !chicago && !forms.enDashRanges)
        return std::wstring(pages);
    std::wstring result;
    while (!pages.empty()) {
        const std::size_t end = std::min(pages.find_first_of(L",;"), pages.size());
        const std::size_t next = std::min(pages.find_first_not_of(L",; ", end), pages.size());
        result += formatRange(pages.substr(0, end), chicago ? PageNumberFormat::Full : format, chicago,
                              forms.enDashRanges);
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

std::size_t TypedPageLabel(std::wstring_view pages)
{
    // The label ends in its stop or, as some catalogues export "pp 12-19", in a blank; "S" wants its stop.
    const std::size_t end = std::min(pages.find_first_of(L". \u00A0"), pages.size());
    if (end == pages.size())
        return 0;
    const bool stopped = pages[end] == L'.';
    const std::wstring word(pages.substr(0, end));
    if (!isPageLabel(word + L'.') || (!stopped && word == L"S"))
        return 0;
    const std::size_t number = std::min(pages.find_first_not_of(kSpaces, end + stopped), pages.size());
    const std::wstring_view rest = pages.substr(number);
    // A number, or a word of Roman numerals, as "xii".
    const std::size_t roman = std::min(rest.find_first_not_of(kRomanDigits), rest.size());
    const bool numbered =
        !rest.empty() && (kDigits.find(rest.front()) != kDigits.npos ||
                          (roman > 0 && (roman == rest.size() || !Orvane::IsLetter(rest[roman]))));
    return numbered ? number : 0;
}

bool EndsInPageLabel(std::wstring_view text)
{
    text = text.substr(0, text.find_last_not_of(kSpaces) + 1);
    const std::size_t start = text.find_last_of(L" \u00A0\t\r([,;:") + 1;
    return isPageLabel(text.substr(start));
}

} // namespace Engine
