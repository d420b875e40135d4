/*
 * Reads the works' records in batches and reduces each work to small comparable values: a sort
 * key, numbers for its first author's names and hashes of its first citation. The style decides
 * which of these are made, and the arrays for the others stay empty. Results are stored by a
 * work's appearance, so the order of reading doesn't show in them.
 */
#include "engine/format/WorkKeys.h"

#include "engine/format/Disambiguation.h"
#include "engine/format/WorkOrder.h"

using namespace Orvane;

namespace Engine {

WorkKeys::WorkKeys(const CitationPrinter& printer, std::span<Work* const> works, const LoadRecords& load,
                   std::vector<int> readingOrder)
{
    const BibStyleRec& style = printer.style();
    std::optional<SortKeyMaker> sortKeys;
    if (style.bibliography.sort.sortOrder == SortOrder::ByKeys) {
        sortKeys.emplace(style.bibliography.sort.fields, style.bibliography.sortEdited, printer.templates());
        // Sized beforehand, since keys are set by appearance and may arrive in any order.
        m_sortKeys = SortKeys(works.size());
    }
    const Switchable<InitialsFormat>& namesakes = style.citation.primaryAuthorsInitials;
    const bool comparesCitations = TellsCitationsApart(style.citation);
    // A style that tells no citations apart compares none of these.
    if (namesakes.on)
        m_names.resize(works.size());
    if (comparesCitations)
        m_citations.resize(works.size());
    // Folds the upper half of a 64-bit hash into the lower: 0x0000000500000003 gives 3 ^ 5 = 6.
    const auto hash = [](const std::wstring& text) {
        const std::size_t whole = std::hash<std::wstring>()(text);
        return static_cast<std::uint32_t>(whole ^ whole >> 32);
    };
    // Each name once, which its works know by its number.
    std::unordered_map<std::wstring, std::uint32_t> names;
    // The first name gets 0, the next new one 1, and a repeated name its earlier number. The
    // numbers tell equality, not alphabetical order.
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
                if (namesakes.on) {
                    const PersonName first = FirstAuthorOf(*work);
                    // Hides the map of the same name in this block; numberOf still uses the map,
                    // which it captured.
                    Names& names = m_names[work->appearance];
                    names.surname = numberOf(NameKey(first.surname));
                    names.givenNames = numberOf(NameKey(GivenNames(first, namesakes.code)));
                }
                if (!comparesCitations)
                    continue;
                Citations& citations = m_citations[work->appearance];
                citations.plain = hash(FirstCitationText(printer, *work));
                if (namesakes.on) {
                    // Set just for this second printing and cleared after it, because citation()
                    // later chooses between the two hashes by whether the work has initials.
                    work->firstAuthorInitials = namesakes.code;
                    citations.withInitials = hash(FirstCitationText(printer, *work));
                    work->firstAuthorInitials.reset();
                }
            }
        });
    }
}

std::uint32_t WorkKeys::citation(const Work& work) const
{
    // Needs a style that tells citations apart, as m_citations is empty otherwise.
    const Citations& citations = m_citations[work.appearance];
    return work.firstAuthorInitials ? citations.withInitials : citations.plain;
}

} // namespace Engine
