/*
 * Finds the temporary citations in a paper's passages and later formats them. Scanning cuts each
 * passage at the delimiters, matches the members of each group against the libraries and sorts the
 * groups by their place in the paper. Formatting puts the resolved members of all papers into one
 * request, so that they are formatted together, and then picks out the texts of one paper. Members
 * that match nothing are written back as temporary citations.
 */
#include "engine/scan/CitationGroups.h"

#include "bibstyle/BibStyleRec.h"
#include "bibstyle/StyleFile.h"
#include "citation/CitationFormat.h"
#include "citation/UnformattedSpec.h"
#include "engine/core/Guard.h"
#include "engine/core/Progress.h"
#include "engine/format/Formatter.h"
#include "engine/format/FormatterCitation.h"
#include "engine/format/RecordsToFormat.h"
#include "engine/format/UserFormatContext.h"

namespace Engine {
namespace {

// Here begin and end count characters of the passage, with end one past the closing delimiter, so
// text[end] is the character that follows the group.
CitationGroup groupAt(const Passage& passage, std::size_t begin, std::size_t end)
{
    CitationGroup group{.noteId = passage.noteId, .beforeFullStop = passage.text[end] == L'.'};
    if (passage.noteId != 0) {
        // A group starts the note when nothing but blanks and tabs comes before it. After "See "
        // it is merely in the note.
        const bool first = passage.opensNote && passage.text.find_first_not_of(L" \t") == begin;
        group.place = first ? Citation::Place::StartOfNote : Citation::Place::InNote;
    }
    for (std::size_t index = begin; index < end; ++index) {
        const SourceRange place = passage.places[index];
        // Characters that touch in the source share one range, and a gap starts another: 5 to 6, 6
        // to 7 and 9 to 10 become 5 to 7 and 9 to 10. A group that is split up in the source thus
        // keeps several places.
        if (!group.places.empty() && group.places.back().end >= place.begin)
            group.places.back().end = place.end;
        else
            group.places.push_back(place);
    }
    return group;
}

// The formatter's text for the members that are resolved, then the notes, then the rest as a temporary
// citation.
CStyledString textOf(const CitationGroup& group, CStyledString formatted, const WT::UnformattedSpec& syntax)
{
    std::wstring unresolved;
    for (const CitationGroup::Member& member : group.members) {
        if (member.isNote())
            formatted.AddStyledText((formatted.empty() ? L"" : L" ") + member.match.citation.Note, {});
        else if (!member.isResolved())
            unresolved += (unresolved.empty() ? L"" : L";") + member.text;
    }
    if (!unresolved.empty())
        formatted.AddStyledText(syntax.MakeDelimited(unresolved), {});
    // Comes last, since the notes and the unresolved members decide how the text ends.
    if (const auto stop = DoubledFullStop(formatted.text(), group.beforeFullStop ? L'.' : L'\0'))
        formatted.Delete(static_cast<int>(*stop), 1);
    return formatted;
}

// Collects the citations of several papers into one request.
class RequestBuilder {
public:
    explicit RequestBuilder(const Orvane::BibStyleRec& style) : m_source(style) {}

    void beginPaper()
    {
        // Each paper counts its notes from its own start, so they are shifted by the last note
        // number used before it. If that was 12, note 3 of the next paper becomes 15.
        m_notesBefore = m_lastNote;
        ++m_paper;
    }

    // The index of the group's first citation; none when no member is resolved.
    std::optional<std::size_t> add(const CitationGroup& group)
    {
        std::optional<std::size_t> first;
        for (const CitationGroup::Member& member : group.members) {
            if (!member.isResolved())
                continue;
            Citation citation =
                FormatterCitation(member.match.citation, indexOf(member.match.records.front()));
            // False for the group's first resolved member and true for the rest, so it has to be
            // set before first is.
            citation.contiguous = first.has_value();
            citation.place = group.place;
            citation.section = m_paper;
            if (group.noteId != 0)
                m_lastNote = citation.noteId = m_notesBefore + group.noteId;
            first = first.value_or(m_request.citations.size());
            m_request.citations.push_back(std::move(citation));
        }
        return first;
    }

    FormatRequest take(int startNumber)
    {
        m_request.startingNumber = startNumber;
        m_request.context = UserFormatContext(std::move(m_origins));
        return std::move(m_request);
    }

private:
    int indexOf(const RecordId& id)
    {
        // The next free index is the number of records so far, and an id that is known keeps its
        // own: A, B, A give 0, 1, 0. Records and origins must grow together, because one index
        // serves both.
        const auto [entry, isNew] = m_indexes.try_emplace(id, static_cast<int>(m_origins.size()));
        if (isNew) {
            m_request.records.push_back(m_source.load(id));
            m_origins.push_back(id);
        }
        return entry->second;
    }

    const RecordsToFormat m_source;
    FormatRequest m_request;
    std::vector<RecordId> m_origins;
    std::unordered_map<RecordId, int> m_indexes;
    int m_paper = 0;
    int m_notesBefore = 0;
    int m_lastNote = 0;
};

} // namespace

// A book cites some thousands of times; a paper of a few megabytes can hold millions of citations of a few
// bytes each, each kept in some hundreds and matched against the libraries.
constexpr std::size_t kMostCitations = 100'000;

CitationGroups FindCitationGroups(const std::vector<Passage>& passages, OVServices::IProgress* progress)
{
    const WT::UnformattedSpec syntax;
    const Libraries libraries = LibrariesInUse();
    CitationMatcher matcher;
    ProgressScope steps(progress, passages.size(), "Scanning the paper...");

    CitationGroups groups;
    for (const Passage& passage : passages) {
        const std::wstring_view text = passage.text;
        // The search goes on from the end of the last group. A group can't reach into the next
        // passage: without a closing delimiter, the rest of this one is left as it is.
        for (std::size_t open = 0, close = 0; (open = text.find(syntax.m_strOpen, close)) != text.npos;) {
            close = text.find(syntax.m_strClose, open + syntax.m_strOpen.size());
            if (close == text.npos)
                break;
            // With { and } as the delimiters, "{a {b}" is first opened at 0 and then at 3, which
            // makes the group "{b}".
            open =
                text.substr(0, close).rfind(syntax.m_strOpen); // A stray delimiter before it opens nothing.
            close += syntax.m_strClose.size();

            // The limit holds for all passages together and is tested before a group is built and
            // matched. One group too many fails the whole scan.
            Require(groups.size() < kMostCitations, Status::ScanTooLarge);
            CitationGroup group = groupAt(passage, open, close);
            std::wstring typed = syntax.StripDelimiters(text.substr(open, close - open));
            // Taken out of the copy alone, since the places are looked up by position in the
            // unchanged text.
            std::erase(typed, kNoCharacter);
            for (const std::wstring& member : syntax.ExtractCitations(typed))
                group.members.push_back({member, matcher.match(member, libraries, syntax)});
            groups.push_back(std::move(group));
        }
        steps.step();
    }
    // Passages needn't come in the order of the paper, and formatting takes the groups in the
    // order they have here.
    std::ranges::sort(groups, {}, [](const CitationGroup& group) { return group.places.front().begin; });
    return groups;
}

// The index must be that of one of the papers. The citations returned are those of that paper, but
// the bibliography is that of the whole request.
FormattedPaper FormatCitationGroups(std::span<const CitationGroups> papers, std::size_t index,
                                    const std::wstring& styleName, int startNumber)
{
    Orvane::BibStyleRec style;
    Require(Orvane::StyleUtils::GetStyleWithName(styleName, style), Status::NotFound);

    RequestBuilder request(style);
    std::vector<std::optional<std::size_t>> firstCitations;
    for (const CitationGroups& groups : papers) {
        request.beginPaper();
        for (const CitationGroup& group : groups) {
            // Each group is added, whichever paper it is from, but only those of the wanted paper
            // are noted. The comparison is by address, so the loop must go by reference.
            if (const auto first = request.add(group); &groups == &papers[index])
                firstCitations.push_back(first);
        }
    }
    FormatResult result = Format(style, request.take(startNumber));

    FormattedPaper paper{.bibliography = std::move(result.referenceList.entries)};
    const WT::UnformattedSpec syntax;
    auto first = firstCitations.begin();
    for (const CitationGroup& group : papers[index]) {
        // A group with neither a resolved member nor a note is left out, so nothing is returned to
        // replace it with. The iterator still moves on, as firstCitations has an entry for each
        // group.
        if (*first || std::ranges::any_of(group.members, &CitationGroup::Member::isNote))
            paper.citations.push_back(
                {group.places,
                 textOf(group, *first ? result.citations[**first].text : CStyledString(), syntax)});
        ++first;
    }
    return paper;
}

} // namespace Engine
