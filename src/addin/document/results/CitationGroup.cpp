#include "addin/document/results/CitationGroup.h"

#include "addin/document/Fields.h"
#include "addin/document/WTReferenceListImp.h"

namespace {

WT::Citation ApplyUpdates(WT::Citation citation, const WT::FormattedCitationResult& result)
{
    citation.Author = result.Author;
    citation.Year = result.Year;
    citation.RecNum = result.RecNum == L"0" ? L"" : result.RecNum;
    citation.IDText = result.IDText;
    citation.DisplayText = result.FormattedText.empty() ? citation.Note : result.FormattedText;
    // The embedded record may be the only copy there is.
    if (!result.RecordXML.empty())
        citation.RecordXML = result.RecordXML;
    return citation;
}

// Moves the range's text, fields and all, into a new link.
void InsertHyperlinkField(const Word::RangePtr& text, std::wstring_view bookmark, std::wstring_view tip,
                          bool visible)
{
    const Word::RangePtr place = EndOf(text);
    const Word::FieldPtr link = place->Fields()->Add(
        place, Word::FieldType::Hyperlink, L"\\l " + QuoteArgument(bookmark) + L" \\o " + QuoteArgument(tip));
    const Word::StylePtr linkStyle = link->Result()->Style();
    link->Result()->SetFormattedText(text);
    if (visible)
        link->Result()->SetStyle(linkStyle);
    text->Delete();
}

} // namespace

std::vector<CitationGroup> CitationGroup::Split(const WT::CitationList& citations,
                                                std::span<const WT::FormattedCitationResult> results)
{
    std::vector<CitationGroup> groups;
    for (std::size_t first = 0, end = 0; first < citations.size(); first = end) {
        for (++end; end < citations.size(); ++end) {
            if (!citations[end].formatted.Contiguous &&
                citations[end].citation != citations[end - 1].citation)
                break;
        }
        groups.push_back(
            {std::span(citations).subspan(first, end - first), results.subspan(first, end - first)});
    }
    return groups;
}

void CitationGroup::DoCitation()
{
    std::vector<WT::Citation> citations;
    CStyledString text, oldText;
    int runStart = 0; // A note divides a field into runs, each formatted by itself.
    for (std::size_t index = 0; index < m_entries.size(); ++index) {
        const auto& [holder, old] = m_entries[index];
        citations.push_back(ApplyUpdates(old, m_results[index]));
        if (!old.Contiguous) {
            runStart = text.length();
            text += citations.back().DisplayText;
            oldText += old.DisplayText;
        }
        if (m_results[index].Hyperlink.Length > 0)
            m_links.emplace_back(m_results[index].Hyperlink).Offset += runStart;
        if (index > 0 && holder != m_entries[index - 1].citation)
            holder->Delete();
    }

    field()->ClearHyperlinks();
    const bool textChanged = text != oldText || field()->GetField()->Result()->Text() != text.text();
    if (textChanged || citations != field()->GetData())
        field()->Update(textChanged ? std::optional(text) : std::nullopt, std::move(citations));
}

void CitationGroup::DoHyperlink(const Word::BookmarksPtr& bookmarks, bool bySection, bool visible)
{
    const Word::RangePtr result = field()->GetField()->Result();
    const int section = bySection ? result->Sections()->First()->Index() : 0;
    const int start = result->Start(), length = result->End() - start;
    // From the right, since each link moves what follows it. The style may have sorted the citations.
    std::ranges::sort(m_links, std::greater(), &WT::HyperlinkItem::Offset);
    int unlinked = length;
    field()->ChangeLinks([&] {
        for (const WT::HyperlinkItem& link : m_links) {
            const std::wstring bookmark = MakeReflistBookmarkName(section, link.RefIndex);
            if (link.Offset < 0 || link.Length > unlinked - link.Offset || !bookmarks->Exists(bookmark))
                continue;
            InsertHyperlinkField(link.Length == length ? MakeFieldRange(field()->GetField())
                                                       : RangeAt(result, start + link.Offset,
                                                                 start + link.Offset + link.Length),
                                 bookmark, link.ScreenTip, visible);
            unlinked = link.Offset;
        }
    });
}
