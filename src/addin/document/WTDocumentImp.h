/*
 * Holds all that the add-in knows of one open document: its settings, reference lists and state,
 * and what was found out about its fields. Citations are cached at two levels, the list by the
 * document's revision and the single field by its own, so a change in one place makes the next
 * walk examine again just the fields whose revision moved.
 */
#pragma once

#include "addin/document/IDocument.h"

#include <unordered_map>

class WTDocumentImp final : public CBaseObject<WT::IDocument> {
public:
    WTDocumentImp(Word::DocumentPtr document, int id);

    Word::DocumentPtr GetWordDocument() override { return m_document; }
    bool IsValidDocument() override;
    Word::SelectionPtr GetSelection() override { return m_document->ActiveWindow()->Selection(); }
    std::wstring GetDocName() override { return m_document->Name(); }
    int GetDocID() override { return m_id; }

    WT::StoredSettings& settings() override { return m_settings; }
    WT::ReferenceLists& referenceLists() override { return m_referenceLists; }
    WT::DocumentState& GetDocState() override { return m_state; }

    std::vector<Word::RangePtr> GetStoryRanges() override;
    std::vector<WT::CitationPtr> GetCitations() override;
    WT::CitationPtr GetFieldCitation(const Word::FieldPtr& field) override;

    void InsertCitationGroup(const Word::RangePtr& range, const CStyledString& text,
                             std::vector<WT::Citation> citations) override;
    void InsertFormatted(const Word::RangePtr& range, const CStyledString& text,
                         std::vector<WT::Citation> citations) override;

    bool NeedsBackgroundTask() override;
    void DoHideFieldCodesPref() override;

private:
    void moveCaretBehind(const Word::RangePtr& inserted);

    // Members are initialised in this order: the lists need the document, and the settings need
    // both.
    Word::DocumentPtr m_document;
    int m_id;
    WT::ReferenceLists m_referenceLists;
    WT::StoredSettings m_settings;
    WT::DocumentState m_state;

    // What a field was found to be, which only a change of its revision can change.
    struct KnownField {
        Word::FieldPtr field; // Held, so that no other takes its address.
        std::uint64_t revision = 0;
        bool isCitation = false;
        // Made at the first request and then kept, so callers get the same object across
        // revisions.
        WT::CitationPtr citation;
    };
    std::unordered_map<const Word::Field*, KnownField> m_knownFields;
    std::vector<WT::CitationPtr> m_citations;
    // Empty before the first walk, and so equal to no revision.
    std::optional<std::uint64_t> m_citationsRevision;
};
