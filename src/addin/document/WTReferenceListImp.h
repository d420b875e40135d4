#pragma once

#include "citation/DocumentSettings.h"
#include "citation/FormatResult.h"
#include "wordapi/Word.h"

#include <span>

// The bookmark on an entry, counted from 0, of a section's list; section 0 is the whole document.
std::wstring MakeReflistBookmarkName(int section, int entry);

// The field that holds the bibliography of a document or of one section.
class WTReferenceListImp {
public:
    WTReferenceListImp(Word::DocumentPtr document, Word::FieldPtr field, bool isSectionList)
        : m_document(std::move(document)), m_field(std::move(field)), m_isSectionList(isSectionList)
    {
    }

    // Without items it stays empty, and has no title either.
    void Update(std::span<const WT::RefListItem> items, std::span<const WT::GroupedRefListItem> groups,
                const WT::LayoutSpec& layout);
    void Empty();
    // Takes the empty paragraphs along that were made for it, and answers with the place where it stood.
    Word::RangePtr Delete();
    void Unlink() { m_field->Unlink(); }

    const Word::FieldPtr& GetField() const { return m_field; }

private:
    struct Entries {
        std::span<const WT::RefListItem> items;
        std::span<const int> bookmarkNumbers; // Where they run out, the entries count themselves.
        bool endsList;
    };

    void InsertReferenceListGroupHeading(const WT::GroupedRefListItem& group);
    void InsertReferenceListText(const Entries& entries, const Word::StylePtr& style,
                                 const WT::LayoutSpec& layout);
    void addBookmarks(const Word::RangePtr& text, const Entries& entries);
    void ActivateLinks();
    Word::RangePtr append(const CStyledString& text, const Word::StylePtr& style);

    Word::DocumentPtr m_document;
    Word::FieldPtr m_field;
    bool m_isSectionList;
};
