/*
 * Finds a document's bibliography fields by their tags and makes room for new ones.
 * GetReferenceList and GetSectionReferenceList first call the matching Find method, and add a
 * field only when it finds none. The whole document's list is remembered in m_refListField and
 * checked again at each lookup, while section lists are searched for anew. The lists handed out
 * share m_written.
 */
#include "addin/document/ReferenceLists.h"

#include "addin/document/Fields.h"
#include "addin/document/WordApp.h"

namespace WT {

namespace {

// Mends a list field that was left half made.
bool IsQMRefListField(const Word::FieldPtr& field)
{
    // The whole code is replaced by the tag, so even a lookup can edit the document.
    if (field->Type() == Word::FieldType::Quote && HasTag(field, L" QUOTE QM.REFLIST "))
        field->Code()->SetText(kRefListTag);
    return HasTag(field, kRefListTag);
}

bool isFigureList(const Word::FieldPtr& field)
{
    return std::ranges::any_of(kFigureTypes,
                               [&](FigureTypes type) { return HasTag(field, GetFigureListTag(type)); });
}

// The blank line and the list's paragraph are text, as Return would make them after a closing heading such as
// "References", which they would otherwise carry on: the line as an empty heading, the list in its alignment.
Word::RangePtr afterBlankLine(const Word::DocumentPtr& document, const Word::RangePtr& place)
{
    // The first return ends the paragraph at the place, the second leaves the blank line, and the
    // list starts behind both.
    place->SetText(L"\r\r");
    const Word::RangePtr list = EndOf(place);
    const Word::StylePtr text = document->Styles()->Item(Word::BuiltinStyle::Normal);
    const Word::ParagraphPtr listParagraph = list->Paragraphs()->First();
    for (const Word::ParagraphPtr& paragraph : {listParagraph->Previous(), listParagraph}) {
        paragraph->SetStyle(text);
        // Drops what was set directly on the paragraph, such as centring, so that only the style
        // counts.
        paragraph->Format()->Reset();
    }
    return list;
}

// The end of a section's text, in front of an empty paragraph that carries the section break.
Word::RangePtr beforeEndingParagraph(const Word::RangePtr& section)
{
    const int mark = section->End() - 1;
    if (section->Paragraphs()->Last()->Range()->Start() != mark) {
        // Text shares the last paragraph with the break, so a return splits them. A break at 50
        // moves to 51, and 50 is then the end of the text.
        RangeAt(section, mark, mark)->SetText(L"\r");
        return RangeAt(section, mark, mark);
    }
    // The break already has a paragraph to itself, so the place is in front of the return before
    // it: 49 for a break at 50. In a section that holds only the break, max keeps the place from
    // slipping into the section before.
    const int position = std::max(mark - 1, section->Start());
    return RangeAt(section, position, position);
}

} // namespace

Word::FieldPtr ReferenceLists::lastField(const std::function<bool(const Word::FieldPtr&)>& accepts) const
{
    const Word::FieldsPtr fields = m_document->Fields();
    // From the end backwards, so of several matches the last one wins.
    Word::FieldPtr field = fields->Count() > 0 ? fields->Last() : nullptr;
    while (field && !accepts(field))
        field = field->Previous();
    return field;
}

Word::FieldPtr ReferenceLists::placeholder() const
{
    return lastField(
        [](const auto& field) { return IsPlaceholderField(field, L"[Insert Reference List here"); });
}

std::optional<WTReferenceListImp> ReferenceLists::FindReferenceList()
{
    // The fields are searched only when the remembered one is gone or has lost its tag; finding
    // none leaves it null.
    if (!gWordApp->IsObjectValid(m_refListField) || !IsQMRefListField(m_refListField))
        m_refListField = lastField(IsQMRefListField);
    if (!m_refListField)
        return std::nullopt;
    return WTReferenceListImp(m_document, m_refListField, false, &m_written);
}

WTReferenceListImp ReferenceLists::GetReferenceList()
{
    // The lookup sets m_refListField when it succeeds, so the field is set either way.
    if (!FindReferenceList())
        m_refListField = AddAddinField(makeRoomForList(), kRefListTag);
    return {m_document, m_refListField, false, &m_written};
}

Word::RangePtr ReferenceLists::makeRoomForList()
{
    if (const Word::FieldPtr field = placeholder())
        return RemoveField(field);
    const std::vector<Word::FieldPtr> fields = m_document->Fields()->Items();
    const auto figures = std::ranges::find_if(fields, isFigureList);
    if (figures == fields.end())
        return afterBlankLine(m_document, EndOf(m_document->Content()));
    const Word::RangePtr place = StartOf(MakeFieldRange(*figures));
    place->SetText(L"\r");
    // The new field replaces the range it gets, so the inserted return must not be in it.
    return StartOf(place);
}

Word::RangePtr ReferenceLists::GetReferenceListPlaceholderRange() const
{
    const Word::FieldPtr field = placeholder();
    return field ? field->Result() : nullptr;
}

bool ReferenceLists::RangeInReferenceList(const Word::RangePtr& range)
{
    return FindReferenceList() &&
           std::ranges::any_of(
               std::array{m_refListField->Code(), m_refListField->Result()},
               [&](const auto& part) { return range->InRange(part) || part->InRange(range); });
}

std::optional<WTReferenceListImp> ReferenceLists::FindSectionReferenceList(const Word::SectionPtr& section)
{
    std::vector<Word::FieldPtr> lists = section->Range()->Fields()->Items();
    std::erase_if(lists, [](const auto& field) {
        return field->Type() != Word::FieldType::Addin || !HasTag(field, kSectionRefListTag);
    });
    if (lists.empty())
        return std::nullopt;
    // Of three lists the first two go; with one, the span is empty.
    for (const Word::FieldPtr& earlier : std::span(lists).first(lists.size() - 1))
        earlier->Delete();
    return WTReferenceListImp(m_document, lists.back(), true, &m_written);
}

WTReferenceListImp ReferenceLists::GetSectionReferenceList(const Word::SectionPtr& section)
{
    if (std::optional<WTReferenceListImp> list = FindSectionReferenceList(section))
        return *list;
    return {m_document,
            AddAddinField(afterBlankLine(m_document, makeRoomInSection(section)), kSectionRefListTag), true,
            &m_written};
}

std::vector<WTReferenceListImp> ReferenceLists::FindAllReferenceLists()
{
    std::vector<WTReferenceListImp> lists;
    for (const Word::FieldPtr& field : m_document->Fields()->Items()) {
        if (const bool ofSection = HasTag(field, kSectionRefListTag); ofSection || IsQMRefListField(field))
            lists.emplace_back(m_document, field, ofSection, &m_written);
    }
    return lists;
}

Word::RangePtr ReferenceLists::makeRoomInSection(const Word::SectionPtr& section)
{
    Word::RangePtr vacated;
    // Deleted before the section's end is read, since the deletion can move it.
    if (std::optional<WTReferenceListImp> whole = FindReferenceList();
        whole && whole->GetField()->Result()->Sections()->First()->Index() == section->Index())
        vacated = whole->Delete();
    // A section before the last ends with a break, and its list must stay in front of that, even
    // if a place was vacated. In the last one the vacated place or the plain end will do.
    if (section->Index() < m_document->Sections()->Count())
        return beforeEndingParagraph(section->Range());
    return vacated ? vacated : EndOf(section->Range());
}

} // namespace WT
