/*
 * Turns a request's citations into printed text and reference lists, by way of a scope within
 * which works are numbered and told apart together. Building a scope collects the cited works,
 * orders the bibliography and then disambiguates in that order, so a finished scope is ready to
 * print. Format uses one scope for the document, or one for each section formatted by itself, and
 * prints the citations before it makes the lists. FormatBibliography prints no citations and hands
 * over the entries one by one, from the request's records or from those a callback loads.
 */
#include "engine/format/Formatter.h"

#include "engine/format/Bibliography.h"
#include "engine/format/Disambiguation.h"
#include "engine/format/FootnoteCitations.h"
#include "engine/format/InTextCitations.h"
#include "engine/format/WorkKeys.h"

#include <numeric>

using namespace Orvane;

namespace Engine {
namespace {

// Citations that are numbered and told apart together: those of a document, or of one section.
class Scope {
public:
    Scope(const BibStyleRec& style, const FormatRequest& request, std::span<const int> citations)
        : Scope(style, request, CitedWorks(style, request, citations), {})
    {
    }

    // With `load`, the works hold their records only while they are compared or printed, and the list of the
    // works in their appearance goes once the bibliography has them in its order.
    Scope(const BibStyleRec& style, const FormatRequest& request, CitedWorks cited, const LoadRecords& load,
          std::vector<int> readingOrder = {}, const KeptSortKey& kept = {})
        : m_style(style),
          m_cited(std::move(cited)),
          m_templates(style, request.context),
          m_citations(m_templates),
          m_keys(load ? std::optional<WorkKeys>(std::in_place, m_citations, m_cited.works(), load,
                                                std::move(readingOrder))
                      : std::nullopt),
          m_bibliography(m_citations, request, m_cited, m_keys ? m_keys->takeSortKeys() : SortKeys(), kept)
    {
        // Disambiguation needs the bibliography's order, so it comes after all members are built.
        // Exchanging m_keys for nullopt moves the keys into a temporary, which frees them once the
        // works are told apart, not with the scope.
        if (m_keys) {
            m_cited.forgetAppearance();
            Disambiguate(m_citations, m_bibliography.order(), *std::exchange(m_keys, std::nullopt), load);
        } else {
            Disambiguate(m_citations, m_bibliography.order());
        }
    }

    void formatCitations(std::vector<FormattedCitation>& results)
    {
        // InTextCitations remembers which works it has printed, so one object must serve all the
        // citations, in order. The first citation of a multiple decides the form of the whole.
        InTextCitations inText(m_citations, m_cited.works());
        FootnoteCitations inNotes(m_citations, m_cited.works());
        for (const MultipleCitation& multiple : m_cited.multiples()) {
            if (HasFootnoteForm(m_style, *multiple.front().citation))
                inNotes.format(multiple, results);
            else
                inText.format(multiple, results);
        }
    }

    // Of one section's citations or of all, which it links to their entries.
    ReferenceList makeList(std::optional<int> section, std::vector<FormattedCitation>& results) const
    {
        std::vector<CitedWork> citations;
        for (const MultipleCitation& multiple : m_cited.multiples()) {
            if (!section || multiple.front().citation->section == section)
                citations.insert(citations.end(), multiple.begin(), multiple.end());
        }
        return m_bibliography.makeList(citations, results);
    }

    void printAll(const std::function<void(BibliographyEntry)>& take, const LoadRecords& load)
    {
        m_bibliography.printAll(take, load);
    }

private:
    // Each member is built from those above it: the keys from the printer and the works, the
    // bibliography from all three. Reordering the declarations would pass on objects not yet
    // built.
    const BibStyleRec& m_style;
    CitedWorks m_cited;
    TemplatePrinter m_templates;
    CitationPrinter m_citations;
    std::optional<WorkKeys> m_keys;
    Bibliography m_bibliography;
};

std::map<int, std::vector<int>> citationsBySection(const FormatRequest& request)
{
    std::map<int, std::vector<int>> sections;
    // A contiguous citation goes with the one before it, whatever its own section. Sections 1, 2,
    // 2 with the second contiguous give {1: [0, 1], 2: [2]}.
    for (int i = 0, section = 0; i < std::ssize(request.citations); ++i) {
        if (i == 0 || !request.citations[i].contiguous)
            section = request.citations[i].section;
        sections[section].push_back(i);
    }
    return sections;
}

} // namespace

FormatResult Format(const BibStyleRec& style, const FormatRequest& request)
{
    FormatResult result;
    // Formatters write results by citation index, so the vector needs its full size first.
    result.citations.resize(request.citations.size());
    const auto lists =
        request.sectionCount > 1 ? style.sections.sectionFormatting : SectionFormatting::OneList;

    // A scope for each section starts numbers and disambiguation afresh. With asIfBothButNot the
    // document is formatted as a whole below, and only the overall list is left out.
    if (lists == SectionFormatting::ListPerSection && !style.sections.asIfBothButNot) {
        for (const auto& [section, citations] : citationsBySection(request)) {
            Scope scope(style, request, citations);
            scope.formatCitations(result.citations);
            result.sectionLists[section] = scope.makeList(section, result.citations);
        }
        return result;
    }

    std::vector<int> all(request.citations.size());
    std::iota(all.begin(), all.end(), 0);
    Scope scope(style, request, all);
    scope.formatCitations(result.citations);
    if (lists != SectionFormatting::ListPerSection)
        result.referenceList = scope.makeList(std::nullopt, result.citations);
    if (lists != SectionFormatting::OneList) {
        for (const auto& [section, citations] : citationsBySection(request))
            result.sectionLists[section] = scope.makeList(section, result.citations);
    }
    return result;
}

void FormatBibliography(const BibStyleRec& style, const FormatRequest& request,
                        const std::function<void(BibliographyEntry)>& take, const KeptSortKey& kept)
{
    Scope(style, request, CitedWorks(request), {}, {}, kept).printAll(take, {});
}

void FormatBibliography(const BibStyleRec& style, const FormatRequest& request, std::vector<RefType> types,
                        const std::function<void(BibliographyEntry)>& take, const LoadRecords& load,
                        std::vector<int> readingOrder)
{
    CitedWorks cited(types);
    // Swapping with an empty vector gives the memory back before the scope is built; clear() would
    // keep the capacity.
    std::vector<RefType>().swap(types);
    Scope(style, request, std::move(cited), load, std::move(readingOrder)).printAll(take, load);
}

} // namespace Engine
