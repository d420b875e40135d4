#pragma once

#include "citation/DocumentSettings.h"
#include "citation/FormatResult.h"
#include "wordapi/Word.h"

#include <span>

// The bookmark on an entry, counted from 0, of a section's list; section 0 is the whole document.
std::wstring MakeReflistBookmarkName(int section, int entry);

// What was last written into the document's lists, so that the next update writes only the entries that
// differ. A list is known by its field's revision, which no other field or later state of it has.
struct WrittenReferenceLists {
    struct List {
        std::uint64_t revision = 0; // The field's, right after.
        std::vector<WT::RefListItem> items;
        WT::LayoutSpec layout;
        bool linksAddresses = false;
    };
    std::vector<List> lists;
};

// The field that holds the bibliography of a document or of one section.
class WTReferenceListImp {
public:
    WTReferenceListImp(Word::DocumentPtr document, Word::FieldPtr field, bool isSectionList,
                       WrittenReferenceLists* written = nullptr)
        : m_document(std::move(document)),
          m_field(std::move(field)),
          m_isSectionList(isSectionList),
          m_written(written)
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
    void addBookmarks(const Word::RangePtr& text, const Entries& entries, int firstNumber = 0);
    void ActivateLinks(const Word::RangePtr& text);
    Word::RangePtr append(const CStyledString& text, const Word::StylePtr& style);

    // Rewrites only the entries between those that are as they were, if the list is as last written.
    bool updateChangedEntries(std::span<const WT::RefListItem> items, const Word::StylePtr& style,
                              const WT::LayoutSpec& layout, bool linksAddresses);
    void replaceEntries(const Word::RangePtr& region, const Entries& entries, int first,
                        const Word::StylePtr& style, const WT::LayoutSpec& layout, bool linksAddresses);
    void renumberBookmarks(int firstParagraph, std::span<const WT::RefListItem> items, int from, int removed);
    // The revision that the field had before.
    void remember(std::uint64_t before, std::span<const WT::RefListItem> items, const WT::LayoutSpec& layout,
                  bool linksAddresses);

    Word::DocumentPtr m_document;
    Word::FieldPtr m_field;
    bool m_isSectionList;
    WrittenReferenceLists* m_written;
};
