#include "engine/format/WorkKeys.h"

#include "engine/format/Disambiguation.h"
#include "engine/format/WorkOrder.h"

using namespace Orvane;

namespace Engine {

WorkKeys::WorkKeys(const CitationPrinter& printer, std::span<Work* const> works, const LoadRecords& load)
    : m_keys(works.size())
{
    constexpr std::size_t kBatch = 500;
    const BibStyleRec& style = printer.style();
    std::optional<SortKeyMaker> sortKeys;
    if (style.bibliography.sort.sortOrder == SortOrder::ByKeys) {
        sortKeys.emplace(style.bibliography.sort.fields, style.bibliography.sortEdited, printer.templates());
        m_sortKeys.resize(works.size());
    }
    const Switchable<InitialsFormat>& namesakes = style.citation.primaryAuthorsInitials;
    const bool comparesCitations = TellsCitationsApart(style.citation);
    const std::hash<std::wstring> hash;

    for (std::size_t begin = 0; begin < works.size(); begin += kBatch) {
        const auto batch = works.subspan(begin, std::min(kBatch, works.size() - begin));
        WithRecords(batch, load, false, [&] {
            for (Work* work : batch) {
                Keys& keys = m_keys[work->appearance];
                if (sortKeys)
                    m_sortKeys[work->appearance] = sortKeys->keyOf(*work);
                if (namesakes.on) {
                    const PersonName first = FirstAuthorOf(*work);
                    keys.surname = NameKey(first.surname);
                    keys.givenNames = NameKey(GivenNames(first, namesakes.code));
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

std::size_t WorkKeys::citation(const Work& work) const
{
    const Keys& keys = m_keys[work.appearance];
    return work.firstAuthorInitials ? keys.citationWithInitials : keys.citation;
}

} // namespace Engine
