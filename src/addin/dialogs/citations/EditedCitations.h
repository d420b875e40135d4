#pragma once

#include "addin/document/IDocument.h"

struct EditedCitation {
    WT::Citation citation;
    int group = 0;      // Counts the document's citation fields.
    int citedCount = 1; // How many entries cite its record.
    std::wstring library;
    std::wstring recordKey; // Empty for a note, and when the record can't be read.

    bool isNote() const { return !citation.Note.empty(); }
};

// A copy of all citations of a document, to be edited and written back. The entries of a group follow each
// other, and the first of them carries the group's formatted text.
class EditedCitations {
public:
    explicit EditedCitations(WT::DocumentPtr document);

    int size() const { return static_cast<int>(m_entries.size()); }
    const EditedCitation& operator[](int index) const { return m_entries.at(index); }
    // For changes that leave its record as it is.
    WT::Citation& citation(int index) { return m_entries.at(index).citation; }
    const WT::CitationPtr& fieldOf(int index) const { return m_fields[m_entries.at(index).group]; }
    // The first entry of the field that holds the document's selection or lies in it; 0 for none.
    int entryAtSelection() const;

    int CountInGroup(int index) const;
    bool IsFirstInGroup(int index) const;
    bool IsLastInGroup(int index) const;
    struct Totals {
        int groups, citations, references;
    };
    Totals totals() const;

    // All stay within the entry's group.
    void swapWithNext(int index);
    void insertAfter(int index, const std::vector<WT::Citation>& citations);
    void replace(int index, const std::vector<WT::Citation>& citations);
    void remove(int index);

    // Writes each group into the field that it was read from, and deletes the fields of emptied groups, as
    // one undo step. The fields show their old text until they are formatted. True when any has changed.
    bool ApplyEditCitations();
    // Whether the document has changed since it was read.
    bool isOutdated() const;
    // Drops the edits.
    void reread();

private:
    EditedCitation makeEntry(WT::Citation citation, int group);
    void UpdateCitedCounts();

    WT::DocumentPtr m_document;
    std::uint64_t m_revision = 0;
    std::vector<WT::CitationPtr> m_fields; // By group.
    std::vector<EditedCitation> m_entries;
};
