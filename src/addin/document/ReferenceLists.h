#pragma once

#include "addin/document/WTReferenceListImp.h"

#include <optional>

namespace WT {

// Where a document's bibliographies are, and where new ones go: one for the whole, or one to a section.
class ReferenceLists {
public:
    explicit ReferenceLists(Word::DocumentPtr document) : m_document(std::move(document)) {}

    std::optional<WTReferenceListImp> FindReferenceList();
    // A new one replaces a template's placeholder, else precedes the figure lists, else ends the text.
    WTReferenceListImp GetReferenceList();
    // Null when the document has no placeholder.
    Word::RangePtr GetReferenceListPlaceholderRange() const;
    bool RangeInReferenceList(const Word::RangePtr& range);

    // Of several in one section, the last is kept and the others are deleted.
    std::optional<WTReferenceListImp> FindSectionReferenceList(const Word::SectionPtr& section);
    // A new one ends the section, and replaces the whole document's if that stands there.
    WTReferenceListImp GetSectionReferenceList(const Word::SectionPtr& section);

    // Of both kinds.
    std::vector<WTReferenceListImp> FindAllReferenceLists();

private:
    Word::FieldPtr lastField(const std::function<bool(const Word::FieldPtr&)>& accepts) const;
    Word::FieldPtr placeholder() const;
    Word::RangePtr makeRoomForList();
    Word::RangePtr makeRoomInSection(const Word::SectionPtr& section);

    Word::DocumentPtr m_document;
    Word::FieldPtr m_refListField; // As last found.
    WrittenReferenceLists m_written;
};

} // namespace WT
