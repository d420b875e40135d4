/*
 * Writes formatted citations into their fields and links them to the entries of the reference
 * list. Split first gathers the citations that end up in one field. For each group DoCitation has
 * to run before DoHyperlink: it merges the fields, brings text and data up to date, and leaves the
 * wanted links, the text's length and whether present links may stay in members. DoHyperlink then
 * changes only the codes of links that already sit in the right places, or else takes them off and
 * makes new ones.
 */
#include "addin/document/results/CitationGroup.h"

#include "addin/document/Fields.h"
#include "addin/document/WTReferenceListImp.h"
#include "citation/CitationFormat.h"
#include "foundation/text/TextPieces.h"

namespace {

WT::Citation ApplyUpdates(WT::Citation citation, const WT::FormattedCitationResult& result)
{
    citation.Author = result.Author;
    citation.Year = result.Year;
    // The result gives 0 where there is no record number; the citation stores that as an empty
    // string.
    citation.RecNum = result.RecNum == L"0" ? L"" : result.RecNum;
    citation.IDText = result.IDText;
    // A citation that formats to nothing shows its note instead.
    citation.DisplayText = result.FormattedText.empty() ? citation.Note : result.FormattedText;
    // The embedded record may be the only copy there is.
    if (!result.RecordXML.empty())
        citation.RecordXML = result.RecordXML;
    return citation;
}

std::wstring LinkArguments(std::wstring_view bookmark, std::wstring_view tip)
{
    // In a HYPERLINK field, \l names the bookmark to go to and \o the screen tip.
    return L"\\l " + QuoteArgument(bookmark) + L" \\o " + QuoteArgument(tip);
}

// Moves the range's text, fields and all, into a new link.
void InsertHyperlinkField(const Word::RangePtr& text, std::wstring_view bookmark, std::wstring_view tip,
                          bool visible)
{
    const Word::RangePtr place = EndOf(text);
    const Word::FieldPtr link =
        place->Fields()->Add(place, Word::FieldType::Hyperlink, LinkArguments(bookmark, tip));
    // Read before the copied text brings its own formatting. A visible link gets this style back;
    // any other keeps the look of the citation.
    const Word::StylePtr linkStyle = link->Result()->Style();
    link->Result()->SetFormattedText(text);
    if (visible)
        link->Result()->SetStyle(linkStyle);
    // The original goes only after it has been copied into the link, nested fields included.
    text->Delete();
}

// The character after the field, or none at the end of its story.
wchar_t following(const Word::FieldPtr& field)
{
    const Word::RangePtr after = MakeFieldRange(field);
    after->Collapse(Word::CollapseDirection::End);
    after->MoveEnd(Word::Unit::Character, 1);
    const std::wstring text = after->Text();
    return text.empty() ? L'\0' : text.front();
}

} // namespace

std::vector<CitationGroup> CitationGroup::Split(const WT::CitationList& citations,
                                                std::span<const WT::FormattedCitationResult> results)
{
    std::vector<CitationGroup> groups;
    for (std::size_t first = 0, end = 0; first < citations.size(); first = end) {
        for (++end; end < citations.size(); ++end) {
            // A new group starts at a citation that neither continues the one before nor shares
            // its field. With fields A, A, B, C, where C is contiguous, the groups are A A and B
            // C. The results must match the citations one to one, as both are cut at the same
            // places.
            if (!citations[end].formatted.Contiguous &&
                citations[end].citation != citations[end - 1].citation)
                break;
        }
        groups.push_back(
            {std::span(citations).subspan(first, end - first), results.subspan(first, end - first)});
    }
    return groups;
}

void CitationGroup::DoCitation(bool linksFollow)
{
    std::vector<WT::Citation> citations;
    CStyledString text, oldText;
    int runStart = 0; // A note divides a field into runs, each formatted by itself.
    std::size_t lastRun = 0;
    for (std::size_t index = 0; index < m_entries.size(); ++index) {
        const auto& [holder, old] = m_entries[index];
        citations.push_back(ApplyUpdates(old, m_results[index]));
        // Only the citation that opens a run carries text. Contiguous ones after it add just their
        // data and links.
        if (!old.Contiguous) {
            runStart = text.length();
            lastRun = index;
            text += citations.back().DisplayText;
            oldText += old.DisplayText;
        }
        // Offsets arrive counted from the run: behind a first run of 12 characters, a link at 3
        // becomes one at 15.
        if (m_results[index].Hyperlink.Length > 0)
            m_links.emplace_back(m_results[index].Hyperlink).Offset += runStart;
        // A citation from a further field has been taken over into the group's field, so its own
        // is deleted. The links then have to be made anew.
        if (index > 0 && holder != m_entries[index - 1].citation) {
            holder->Delete();
            linksFollow = false;
        }
    }

    // Asking what follows takes a range; most citations don't end in a full stop.
    if (const auto stop = DoubledFullStop(text.text(), L'.');
        stop && following(field()->GetField()) == L'.') {
        // The stop comes out of the whole text and out of the run that it ends, so that field and
        // data still agree. At 20 in the text, with the run starting at 12, it is at 8 in the run.
        text.Delete(static_cast<int>(*stop), 1);
        citations[lastRun].DisplayText.Delete(static_cast<int>(*stop) - runStart, 1);
        // A link that reached up to the deleted stop would now end one character beyond the text.
        for (WT::HyperlinkItem& link : m_links)
            link.Length = std::min(link.Length, text.length() - link.Offset);
    }

    m_length = text.length();
    // The visible text is read without the codes of links inside it.
    const bool textChanged = text != oldText || field()->GetField()->Result()->Text() != text.text();
    const bool dataChanged = citations != field()->GetData();
    // Present links can stay only if nothing needs writing, as new text would replace them.
    // Whether they fit is left for DoHyperlink to find out.
    m_mayKeepLinks = linksFollow && !textChanged && !dataChanged;
    if (m_mayKeepLinks)
        return;
    // Reached also when only the links are out of date; they come off, while text and data stay
    // untouched.
    field()->ClearHyperlinks();
    if (textChanged || dataChanged)
        field()->Update(textChanged ? std::optional(text) : std::nullopt, std::move(citations));
}

std::optional<std::vector<CitationGroup::PresentLink>>
CitationGroup::presentLinks(const Word::DocumentPtr& document, bool visible) const
{
    const Word::FieldPtr citation = field()->GetField();
    const Word::RangePtr text = citation->Result();
    const Word::RangePtr whole = MakeFieldRange(citation);
    std::vector<Word::FieldPtr> links = whole->Fields()->Items();
    // A link around the citation isn't among the fields inside it, so it is looked up by itself.
    if (const Word::FieldPtr around = GetEnclosingHyperlink(citation))
        links.insert(links.begin(), around);

    std::vector<PresentLink> present;
    std::wstring linkStyle;
    for (const Word::FieldPtr& link : links) {
        if (link->Type() != Word::FieldType::Hyperlink)
            continue;
        const Word::RangePtr shown = link->Result();
        if (linkStyle.empty())
            linkStyle = document->Styles()->Item(Word::BuiltinStyle::Hyperlink)->NameLocal();
        // One link with the wrong look is enough to have all of them made again.
        if ((shown->Style()->NameLocal() == linkStyle) != visible)
            return std::nullopt;
        const std::wstring code(Common::Trim(link->Code()->Text()));
        // A link around the field covers the whole text. One inside is measured in visible
        // characters, as the wanted links are: over the year in "(Smith, 2001)" it has offset 8
        // and length 4.
        if (whole->InRange(shown))
            present.push_back({{0, m_length, code}, link});
        else
            present.push_back({{static_cast<int>(RangeAt(text, text->Start(), shown->Start())->Text().size()),
                                static_cast<int>(shown->Text().size()), code},
                               link});
    }
    return present;
}

// Links in their places that only lead elsewhere now get their codes changed.
bool CitationGroup::keepLinks(const Word::DocumentPtr& document, std::span<const PlacedLink> wanted,
                              bool visible)
{
    const std::optional<std::vector<PresentLink>> present = presentLinks(document, visible);
    if (!present || present->size() != wanted.size())
        return false;
    // Compared index by index, so both lists must run from left to right. All places are checked
    // before any code changes; a mismatch leaves the document as it was.
    for (std::size_t index = 0; index < wanted.size(); ++index) {
        const PlacedLink& had = (*present)[index].place;
        if (had.offset != wanted[index].offset || had.length != wanted[index].length)
            return false;
    }
    field()->ChangeLinks([&] {
        for (std::size_t index = 0; index < wanted.size(); ++index) {
            if ((*present)[index].place.code == wanted[index].code)
                continue;
            const Word::RangePtr code = (*present)[index].field->Code();
            const std::wstring old = code->Text();
            const std::wstring_view trimmed = Common::Trim(old);
            // The trimmed view points into `old`, so the distance between the two is the number of
            // leading blanks. Only the part between the outer blanks is replaced.
            const auto leading = static_cast<std::size_t>(trimmed.data() - old.data());
            code->SetText(old.substr(0, leading) + wanted[index].code + old.substr(leading + trimmed.size()));
        }
    });
    return true;
}

void CitationGroup::DoHyperlink(const Word::DocumentPtr& document, const Word::BookmarksPtr& bookmarks,
                                bool bySection, bool visible)
{
    const Word::RangePtr result = field()->GetField()->Result();
    // With a reference list for each section, the link must lead to the list of the section in
    // which the citation stands.
    const int section = bySection ? result->Sections()->First()->Index() : 0;
    // From the right, since each link moves what follows it. The style may have sorted the citations.
    std::ranges::sort(m_links, std::greater(), &WT::HyperlinkItem::Offset);
    // Holds pointers into m_links, which must not be sorted or added to until the links are made.
    std::vector<std::pair<const WT::HyperlinkItem*, std::wstring>> planned;
    std::vector<PlacedLink> placed;
    int unlinked = m_length;
    for (const WT::HyperlinkItem& link : m_links) {
        std::wstring bookmark = MakeReflistBookmarkName(section, link.RefIndex);
        // `unlinked` is where the last accepted link starts, and the next one must end before it.
        // In 20 characters, a link at 10 of length 5 fits; one at 6 of length 5 has only 4 left
        // and is dropped, as is one whose bookmark doesn't exist.
        if (link.Offset < 0 || link.Length > unlinked - link.Offset || !bookmarks->Exists(bookmark))
            continue;
        placed.push_back({link.Offset, link.Length, L"HYPERLINK " + LinkArguments(bookmark, link.ScreenTip)});
        planned.emplace_back(&link, std::move(bookmark));
        unlinked = link.Offset;
    }
    if (m_mayKeepLinks) {
        // Gathered from the right, but keepLinks compares from the left.
        std::ranges::reverse(placed);
        if (keepLinks(document, placed, visible))
            return;
        // DoCitation left the old links in place for keepLinks, so they have to come off here
        // before new ones go in.
        field()->ClearHyperlinks();
    }

    // Read only now, as taking off links can shift the result.
    const int start = result->Start();
    field()->ChangeLinks([&] {
        for (const auto& [link, bookmark] : planned) {
            // A link over the entire text goes around the field itself, a shorter one into its
            // result.
            InsertHyperlinkField(link->Length == m_length ? MakeFieldRange(field()->GetField())
                                                          : RangeAt(result, start + link->Offset,
                                                                    start + link->Offset + link->Length),
                                 bookmark, link->ScreenTip, visible);
        }
    });
}
