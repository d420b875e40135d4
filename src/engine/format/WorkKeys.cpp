#include "engine/format/WorkKeys.h"

#include "engine/format/Disambiguation.h"
#include "engine/format/WorkOrder.h"

using namespace Orvane;

namespace Engine {

WorkKeys::WorkKeys(const CitationPrinter& printer, std::span<Work* const> works, const LoadRecords& load,
                   std::span<const int> readingOrder)
{
    const BibStyleRec& style = printer.style();
    std::optional<SortKeyMaker> sortKeys;
    if (style.bibliography.sort.sortOrder == SortOrder::ByKeys) {
        sortKeys.emplace(style.bibliography.sort.fields, style.bibliography.sortEdited, printer.templates());
        m_sortKeys = SortKeys(works.size());
    }
    const Switchable<InitialsFormat>& namesakes = style.citation.primaryAuthorsInitials;
    const bool comparesCitations = TellsCitationsApart(style.citation);
    // A style that tells no citations apart compares none of these.
    if (namesakes.on || comparesCitations)
        m_keys.resize(works.size());
    const auto hash = [](const std::wstring& text) {
        const std::size_t whole = std::hash<std::wstring>()(text);
        return static_cast<std::uint32_t>(whole ^ whole >> 32);
    };
    // Each name once, which its works know by its number.
    std::unordered_map<std::wstring, std::uint32_t> names;
    const auto numberOf = [&](std::wstring name) {
        return names.try_emplace(std::move(name), static_cast<std::uint32_t>(names.size())).first->second;
    };

    std::vector<Work*> batch;
    for (std::size_t begin = 0; begin < works.size(); begin += kRecordBatch) {
        batch.clear();
        for (std::size_t i = begin; i < std::min(begin + kRecordBatch, works.size()); ++i)
            batch.push_back(readingOrder.empty() ? works[i] : works[readingOrder[i]]);
        WithRecords(batch, load, false, [&] {
            for (Work* work : batch) {
                if (sortKeys)
                    m_sortKeys.set(work->appearance, sortKeys->keyOf(*work));
                if (m_keys.empty())
                    continue;
                Keys& keys = m_keys[work->appearance];
                if (namesakes.on) {
                    const PersonName first = FirstAuthorOf(*work);
                    keys.surname = numberOf(NameKey(first.surname));
                    keys.givenNames = numberOf(NameKey(GivenNames(first, namesakes.code)));
                }
                if (!comparesCitations)
                    continue;
                keys.citation = hash(FirstCitationText(printer, *work));
                if (namesakes.on) {
                    work->firstAuthorInitials = namesakes.code;
                    keys.citationWithInitials = hash(FirstCitationText(printer, *work));
                    work->firstAuthorInitials.reset();
                }
            }
        });
    }
}

std::uint32_t WorkKeys::citation(const Work& work) const
{
    const Keys& keys = m_keys[work.appearance];
    return work.firstAuthorInitials ? keys.citationWithInitials : keys.citation;
}

} // namespace Engine
