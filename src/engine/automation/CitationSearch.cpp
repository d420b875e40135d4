/*
 * Finds the records that a search text stands for, in libraries and among those embedded in a
 * document. Text with a record number marker goes to the citation matcher first, and its author,
 * year and ID text are searched for as words only if that finds nothing; other text is searched
 * for as words at once. Library ids and embedded records stay apart up to the FoundRecords that is
 * returned.
 */
#include "engine/automation/CitationSearch.h"

#include "citation/QueryTerms.h"
#include "engine/automation/FoundRecords.h"
#include "engine/core/Progress.h"
#include "engine/query/FieldNames.h"
#include "engine/query/QueryMatcher.h"
#include "engine/store/records/RecordScan.h"
#include "engine/store/records/RecordSearch.h"
#include "foundation/text/TextPieces.h"
#include "foundation/text/Utf8.h"

namespace Engine {
namespace {

struct Hits {
    std::vector<RecordId> ids;
    std::vector<CitedRecord> embedded;
};

Query queryOf(std::wstring_view text)
{
    Query query;
    for (auto [term, isPhrase] : WT::QueryTerms(text)) {
        // Words match by their beginning anyway, so a closing asterisk adds nothing. A lone one
        // leaves an empty term, which is skipped.
        if (term.ends_with(L'*'))
            term.pop_back();
        if (term.empty())
            continue;
        query.terms.push_back({.comparison = isPhrase ? Comparison::Contains : Comparison::WordBeginsWith,
                               .value = Common::ToUTF8(term)});
        query.nodes.push_back({Query::Step::Term, query.terms.size() - 1});
        // Joins the new term to all before it; the numbers are indexes into nodes. Three terms
        // give T0, T1, And(0, 1), T2, And(2, 3), so the last node always stands for the whole
        // query.
        if (const std::size_t count = query.nodes.size(); count > 1)
            query.nodes.push_back({Query::Step::And, count - 2, count - 1});
    }
    return query;
}

Hits searchWords(std::wstring_view text, const Libraries& libraries, std::span<const CitedRecord> embedded)
{
    const Query query = queryOf(text);
    Hits hits;
    if (query.terms.empty())
        return hits;
    for (const auto& library : libraries)
        std::ranges::copy(SearchRecords(*library, Place::Library, query, nullptr, nullptr),
                          std::back_inserter(hits.ids));
    const TypeNames typeNames;
    const AttachmentHits noAttachments(query.terms.size());
    QueryMatcher matcher(query, typeNames, noAttachments);
    std::ranges::copy_if(embedded, std::back_inserter(hits.embedded), [&](const CitedRecord& record) {
        return matcher.matches(RecordView(record.number(), record.pack()));
    });
    return hits;
}

Hits search(std::wstring text, const Libraries& libraries, std::span<const CitedRecord> embedded,
            CitationMatcher& matcher)
{
    const WT::UnformattedSpec syntax;
    if (text.starts_with(syntax.m_strOpen) && text.ends_with(syntax.m_strClose))
        text = syntax.StripDelimiters(text);
    // Not for the "#" of "C#".
    const std::size_t marker = (L' ' + text).find(L' ' + syntax.m_strRecNumMarker);
    if (marker == text.npos)
        return searchWords(text, libraries, embedded);

    const CitationMatcher::Match match = matcher.match(text, libraries, syntax);
    Hits hits{match.records, {}};
    std::ranges::copy_if(embedded, std::back_inserter(hits.embedded), [&](const CitedRecord& record) {
        // Without a parsed citation there is nothing to compare with, and no embedded record is
        // taken.
        return match.isCitation && record.fits(match.citation);
    });
    if (!hits.ids.empty() || !hits.embedded.empty())
        return hits;
    const WT::Citation& cited = match.citation;
    return searchWords(cited.Author + L' ' + cited.Year + L' ' + cited.IDText, libraries, embedded);
}

std::vector<RecordId> withFigure(const std::vector<RecordId>& ids)
{
    // One flag for each id, set by index, so the result keeps the order of the ids whatever order
    // the scan goes in. Elements of char can be written independently, which those of a vector of
    // bool can't.
    std::vector<char> hasFigure(ids.size());
    ProgressScope silent(nullptr, ids.size(), {});
    ScanRecords(ids, silent, [&] {
        return [&](std::size_t index, const RecordView& record) {
            hasFigure[index] = !record.text(Field::Figure).empty();
        };
    });
    std::vector<RecordId> kept;
    for (std::size_t index = 0; index < ids.size(); ++index) {
        if (hasFigure[index])
            kept.push_back(ids[index]);
    }
    return kept;
}

} // namespace

CBasePtr<WT::IRecordSet> SearchForCitations(const WT::SearchSpec& spec, const Libraries& libraries,
                                            std::span<const CitedRecord> embedded, CitationMatcher& matcher)
{
    // Trimmed first, as the delimiters are looked for at the very ends.
    Hits hits = search(std::wstring(Common::Trim(spec.Query)), libraries, embedded, matcher);
    if (spec.Target == WT::SearchTarget::Figures)
        hits = {withFigure(hits.ids), {}}; // A document carries no files with its records.
    return CreateInstance<FoundRecords>(std::move(hits.ids), std::move(hits.embedded));
}

} // namespace Engine
