/*
 * Turns the selection in Word into the citations it touches and into a search query.
 * GetSelectedCitations walks the fields of the selection and falls back on GetEnclosingCitation
 * only when none of them is a citation; GetSelectedFormattedCitations flattens that result. None
 * of these functions changes the document or moves the selection.
 */
#include "addin/commands/citations/SelectedCitations.h"

#include "addin/document/Fields.h"

namespace {

constexpr int kLongestQuery = 255;

} // namespace

std::vector<WT::CitationPtr> GetSelectedCitations(WT::IDocument& document)
{
    std::vector<WT::CitationPtr> citations;
    for (const Word::FieldPtr& field : document.GetSelection()->Fields()->Items()) {
        if (WT::CitationPtr citation = document.GetFieldCitation(field))
            citations.push_back(std::move(citation));
    }
    if (const WT::CitationPtr enclosing = citations.empty() ? GetEnclosingCitation(document) : nullptr)
        citations.push_back(enclosing);
    return citations;
}

WT::CitationPtr GetEnclosingCitation(WT::IDocument& document)
{
    const Word::SelectionPtr selection = document.GetSelection();
    // Only the selection's first paragraph is searched, which spares a walk over the document's
    // fields.
    for (const Word::FieldPtr& field : selection->Paragraphs()->First()->Range()->Fields()->Items()) {
        const Word::RangePtr whole = MakeFieldRange(field);
        // With a field from 10 to 30, a caret at 10 or at 30 is passed over, while one at 11 or a
        // selection of exactly 10 to 30 counts as inside.
        if (!selection->InRange(whole) || selection->End() == whole->Start() ||
            selection->Start() == whole->End())
            continue;
        if (WT::CitationPtr citation = document.GetFieldCitation(field))
            return citation;
    }
    return nullptr;
}

std::vector<WT::Citation> GetSelectedFormattedCitations(WT::IDocument& document)
{
    std::vector<WT::Citation> citations;
    for (const WT::CitationPtr& field : GetSelectedCitations(document))
        std::ranges::copy(field->GetData(), std::back_inserter(citations));
    return citations;
}

std::wstring GetQueryFromSelection(WT::IDocument& document)
{
    const Word::SelectionPtr selection = document.GetSelection();
    if (selection->Type() != Word::SelectionType::Normal || selection->Paragraphs()->Count() > 1 ||
        selection->End() - selection->Start() > kLongestQuery)
        return {};
    std::wstring query = selection->Text();
    // Paragraph marks go and tabs become spaces, so "Smith\t2001\r" is searched as "Smith 2001".
    std::erase_if(query, [](wchar_t character) { return character == L'\r' || character == L'\n'; });
    std::ranges::replace(query, L'\t', L' ');
    return query;
}
