/*
 * Turns the text of a term into the two strings it lives by, one to show and one to sort and
 * compare by, and orders lists of terms. Normalize works in wide characters, where the character
 * classes apply, and stores UTF-8 again. SetUpAuthor rewrites both strings as they stand, through
 * the transform service. Sort compares packed integers when every term has a rank, and the keys
 * themselves otherwise.
 */
#include "desktop/terms/subject/termCriteria.h"

#include "foundation/text/Utf8.h"
#include "services/ITransformService.h"

#include <algorithm>
#include <cstdint>
#include <cwctype>

namespace {

constexpr std::size_t kNumberWidth = 20;

void setUpAuthor(const Quillmark::ITransformService& transform, Field field, std::string& text)
{
    // Without a form from the service, the text stays as it was.
    if (auto form = transform.TransformTermText(field, text))
        text = std::move(*form);
}

} // namespace

void termCriteria::Normalize(std::wstring& text, bool upperCase)
{
    // Any character above 127 counts as the start of the term, whatever its class; only ASCII ones
    // that are neither letter nor digit are dropped.
    const auto kept = std::ranges::find_if(
        text, [](wchar_t c) { return c > 127 || std::iswalnum(static_cast<wint_t>(c)); });
    text.erase(text.begin(), kept);
    if (upperCase) {
        for (wchar_t& c : text)
            c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    }
    std::wstring shrunk;
    shrunk.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The last white space of a run is the one that stays: of a space and then a line break,
        // the line break is left for RemoveInternalLineBreaks to turn into "; ".
        const bool runGoesOn = i + 1 < text.size() && std::iswspace(static_cast<wint_t>(text[i])) &&
                               std::iswspace(static_cast<wint_t>(text[i + 1]));
        if (!runGoesOn)
            shrunk += text[i];
    }
    while (!shrunk.empty() && std::iswspace(static_cast<wint_t>(shrunk.back())))
        shrunk.pop_back();
    text = std::move(shrunk);
}

void termCriteria::Normalize()
{
    std::wstring text = Common::UTF8ToWide(displayText), key = text;
    Normalize(key, true);
    Normalize(text, false);
    // After Normalize, which has taken the line breaks at the end; before it, they would leave a
    // trailing "; ". The key doesn't pass through here.
    RemoveInternalLineBreaks(text);
    displayText = Common::ToUTF8(text);
    // "42" becomes eighteen zeros and 42, the same key as "0042", so the two are one term. An
    // empty key counts as all digits and becomes twenty zeros; a key of twenty digits or more
    // stays as it is.
    if (std::ranges::all_of(key,
                            [](wchar_t c) { return c <= 255 && std::iswdigit(static_cast<wint_t>(c)); }) &&
        key.size() < kNumberWidth)
        key.insert(0, kNumberWidth - key.size(), L'0');
    sortKey = Common::ToUTF8(key);
}

void termCriteria::RemoveInternalLineBreaks(std::wstring& text)
{
    std::wstring joined;
    for (const wchar_t c : text) {
        if (std::iswcntrl(static_cast<wint_t>(c)))
            joined += L"; ";
        else
            joined += c;
    }
    text = std::move(joined);
}

void termCriteria::SetUpAuthor(const Quillmark::ITransformService& transform)
{
    setUpAuthor(transform, field, sortKey);
    setUpAuthor(transform, field, displayText);
    if (displayText.ends_with(','))
        displayText.pop_back();
}

void termCriteria::Sort(std::vector<const termCriteria*>& terms, bool byCount, bool ascending)
{
    // One term without a rank is enough to compare all by their keys, as a rank says nothing
    // against a term that has none.
    if (!std::ranges::all_of(terms, [](const termCriteria* term) { return term->keyRank >= 0; })) {
        std::ranges::sort(terms, [byCount, ascending](const termCriteria* a, const termCriteria* b) {
            if (byCount && a->recordCount() != b->recordCount())
                return ascending == (a->recordCount() < b->recordCount());
            return ascending == (a->sortKey < b->sortKey);
        });
        return;
    }
    // Sorted beside their terms, which are read once each: two million terms far apart in memory took
    // seconds to compare.
    std::vector<std::pair<std::uint64_t, const termCriteria*>> keyed;
    keyed.reserve(terms.size());
    for (const termCriteria* term : terms) {
        const std::uint64_t count = byCount ? static_cast<std::uint64_t>(term->recordCount()) : 0;
        // The count takes the upper half and the rank the lower, so one comparison orders by count
        // and then by key: count 3 with rank 0 comes after count 2 with any rank. Without byCount
        // the upper half is zero.
        keyed.emplace_back(count << 32 | static_cast<std::uint32_t>(term->keyRank), term);
    }
    std::ranges::sort(keyed, {}, &std::pair<std::uint64_t, const termCriteria*>::first);
    // No two have one rank, so the other way is the reverse.
    if (!ascending)
        std::ranges::reverse(keyed);
    std::ranges::transform(keyed, terms.begin(), &std::pair<std::uint64_t, const termCriteria*>::second);
}
