/*
 * Stands for one citation field, whose result shows the text and whose field data hold the
 * citations as XML. The parsed citations are kept with the field's revision, and GetData loads
 * them again when the two differ. Methods that change the field themselves therefore record the
 * new revision afterwards.
 */
#include "addin/document/WTFormattedCitation.h"

#include "addin/document/CitationFieldData.h"
#include "addin/document/Fields.h"
#include "addin/document/StyledText.h"
#include "addin/document/WordApp.h"
#include "citation/UnformattedSpec.h"
#include "citation/xml/CitationXml.h"

const std::vector<WT::Citation>& WTFormattedCitation::GetData()
{
    if (!isDataCurrent()) {
        std::vector<WT::Citation> citations;
        WT::LoadXML(GetFieldData(m_field), citations);
        keep(std::move(citations));
    }
    return m_citations;
}

void WTFormattedCitation::keep(std::vector<WT::Citation> citations)
{
    // Keeps the list from ever being empty after a load: where no citations are found, one warning
    // citation made from the visible text stands in.
    if (citations.empty())
        citations.push_back(WT::MakeWarningCite(m_field->Result()->Text()));
    for (WT::Citation& citation : citations) {
        for (std::wstring* text : {&citation.Prefix, &citation.Suffix, &citation.Pages}) {
            if (!text->empty())
                *text = WT::UnformattedSpec().FixUnescapedReserved(*text);
        }
    }
    m_citations = std::move(citations);
    m_revision = m_field->Revision();
}

void WTFormattedCitation::Update(const std::optional<CStyledString>& text,
                                 std::optional<std::vector<WT::Citation>> citations)
{
    if (text)
        setResult(*text);
    if (citations)
        SetFieldData(m_field, WT::StoreXML(*citations));
    // Has to come before keep, which records the revision: a later change to the field would make
    // the fresh data look outdated.
    m_field->Result()->SetNoProofing(true);
    if (citations)
        keep(std::move(*citations));
}

void WTFormattedCitation::setResult(const CStyledString& text)
{
    // The base font comes from the field's code, not from the result, whose characters may carry
    // the faces of the old text.
    InsertStyledText(m_field->Result(), text, GetFirstFont(m_field->Code()));
}

Word::RangePtr WTFormattedCitation::GetRange()
{
    const Word::FieldPtr link = GetEnclosingHyperlink(m_field);
    return MakeFieldRange(link ? link : m_field);
}

void WTFormattedCitation::ClearHyperlinks()
{
    ChangeLinks([&] {
        for (const Word::FieldPtr& field : GetRange()->Fields()->Items()) {
            if (field->Type() == Word::FieldType::Hyperlink)
                field->Unlink();
        }
    });
}

void WTFormattedCitation::ChangeLinks(const std::function<void()>& change)
{
    // Data that were outdated before the change must stay so, or the edit that made them so would
    // go unnoticed.
    const bool wasCurrent = isDataCurrent();
    change();
    // A link around the whole field moves it into a new one, which this no longer stands for.
    if (wasCurrent && gWordApp->IsObjectValid(m_field))
        m_revision = m_field->Revision();
}

void WTFormattedCitation::Delete()
{
    ClearHyperlinks(); // One around it would stay behind, empty.
    m_field->Delete();
}

void WTFormattedCitation::Unlink(const std::optional<std::wstring>& text)
{
    ClearHyperlinks();
    if (text)
        setResult(*text);
    // What remains is ordinary text, to be proofed again. This needs the field, so it precedes the
    // unlinking.
    m_field->Result()->SetNoProofing(false);
    m_field->Unlink();
}
