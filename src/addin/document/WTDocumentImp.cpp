/*
 * Finds the citations of one Word document and puts new ones into it. GetCitations walks the
 * fields of the stories and hands them to GetFieldCitation, which decides once per field revision
 * whether a field is a citation and keeps the object that stands for it. The finished list is
 * reused until the document's revision changes. Insertion goes through the same lookup, so a new
 * field is known from the start.
 */
#include "addin/document/WTDocumentImp.h"

#include "addin/document/Fields.h"
#include "addin/document/StyledText.h"
#include "addin/document/WTFormattedCitation.h"
#include "addin/document/WordApp.h"
#include "addin/prefs/QMPrefs.h"

WTDocumentImp::WTDocumentImp(Word::DocumentPtr document, int id)
    : m_document(std::move(document)),
      m_id(id),
      m_referenceLists(m_document),
      m_settings(m_document, m_referenceLists),
      m_state(*this)
{
}

bool WTDocumentImp::IsValidDocument()
{
    return gWordApp && gWordApp->IsObjectValid(m_document);
}

std::vector<Word::RangePtr> WTDocumentImp::GetStoryRanges()
{
    using enum Word::StoryType;
    const Word::StoryRangesPtr all = m_document->StoryRanges();
    std::vector<Word::RangePtr> stories;
    // The order here is the order in which GetCitations lists what it finds. Item gives the first
    // range of a type, and further ones of that type follow through NextStoryRange.
    for (const Word::StoryType type : {MainText, Footnotes, ClosingNotes, TextFrame}) {
        for (auto story = all->Exists(type) ? all->Item(type) : nullptr; story;
             story = story->NextStoryRange())
            stories.push_back(story);
    }
    return stories;
}

std::vector<WT::CitationPtr> WTDocumentImp::GetCitations()
{
    if (m_citationsRevision == m_document->Revision())
        return m_citations;
    // Entries hold their fields, and nothing else takes them out, so fields that are gone would
    // pile up here.
    std::erase_if(m_knownFields,
                  [](const auto& entry) { return !gWordApp->IsObjectValid(entry.second.field); });
    m_citations.clear();
    for (const Word::RangePtr& story : GetStoryRanges()) {
        for (const Word::FieldPtr& field : story->Fields()->Items()) {
            if (WT::CitationPtr citation = GetFieldCitation(field))
                m_citations.push_back(std::move(citation));
        }
    }
    // Read after the walk, so that a revision that moved during it doesn't force another walk at
    // the next call.
    m_citationsRevision = m_document->Revision();
    return m_citations;
}

WT::CitationPtr WTDocumentImp::GetFieldCitation(const Word::FieldPtr& field)
{
    if (!field)
        return nullptr;
    KnownField& known = m_knownFields[field.get()];
    // A new entry has a null field and is examined at once. When a known field changes, its
    // citation object stays, since that compares revisions itself before it trusts its data.
    if (const std::uint64_t revision = field->Revision(); !known.field || known.revision != revision) {
        known.field = field;
        known.revision = revision;
        // Reading the type is cheaper than reading the code, and rules out the links in and around citations.
        known.isCitation = field->Type() == Word::FieldType::Addin && HasTag(field, kCitationTag);
    }
    if (!known.isCitation)
        return nullptr;
    if (!known.citation)
        known.citation = CreateInstance<WTFormattedCitation>(field);
    return known.citation;
}

void WTDocumentImp::InsertCitationGroup(const Word::RangePtr& range, const CStyledString& text,
                                        std::vector<WT::Citation> citations)
{
    // Without live formatting the text goes in as plain characters, and the citation data are
    // dropped.
    if (m_settings.LiveFormattingEnabled())
        return InsertFormatted(range, text, std::move(citations));
    InsertStyledText(range, text, GetFirstFont(range));
    moveCaretBehind(range);
}

void WTDocumentImp::InsertFormatted(const Word::RangePtr& range, const CStyledString& text,
                                    std::vector<WT::Citation> citations)
{
    const Word::FieldPtr field = AddAddinField(range, kCitationTag);
    // Relies on the tag just given to the field: GetFieldCitation returns null for a field that it
    // doesn't take for a citation.
    GetFieldCitation(field)->Update(text, std::move(citations));
    moveCaretBehind(MakeFieldRange(field));
}

void WTDocumentImp::moveCaretBehind(const Word::RangePtr& inserted)
{
    const Word::SelectionPtr selection = GetSelection();
    // A stretch of selected text, or a caret elsewhere, stays where the user put it.
    if (selection->Type() == Word::SelectionType::InsertionPoint && selection->InRange(inserted))
        selection->SetRange(inserted->End(), inserted->End());
}

bool WTDocumentImp::NeedsBackgroundTask()
{
    // Until settings are stored, the scan flags follow the preferences, so without the first check
    // they could hold for a document that the add-in doesn't look after.
    return m_settings.IsInkwDocument() && !m_state.pendingFormat() && !m_document->ReadOnly() &&
           m_document->ProtectionType() == Word::ProtectionType::None &&
           (m_settings.ScanUnformattedEnabled() || m_settings.ScanChangesEnabled());
}

void WTDocumentImp::DoHideFieldCodesPref()
{
    const Word::ViewPtr view = m_document->ActiveWindow()->View();
    // Codes are hidden here but never shown: with the preference off the view stays as it is. The
    // comparison relies on the numeric order of the view types.
    if (QMPrefs::bHideFieldCodes && m_settings.IsInkwDocument() && view->Type() <= Word::ViewType::Web)
        view->SetShowFieldCodes(false);
}
