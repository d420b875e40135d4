#pragma once

#include "engine/store/Library.h"
#include "engine/terms/TermStore.h"

namespace Engine {

// The interface to one list of a TermStore.
class TermList final : public CBaseObject<Quillmark::ITermList> {
public:
    using Term = Quillmark::Term;

    TermList(Library& library, std::int64_t row) : m_library(&library), m_row(row) {}

    // Both throw when the list has gone.
    TermStore& store() const { return TermStore::Of(*m_library); }
    ListDefinition definition() const { return store().list(m_row); }

    std::string GetName() const override;
    Status Rename(std::string_view name) override;
    bool IsJournalList() const override;
    bool AppliesToReferenceType(RefType type) const override;
    bool IsAuthorList() const override;
    Quillmark::TermDelimiters GetDelimiters() const override;
    Status SetDelimiters(const Quillmark::TermDelimiters& delimiters) override;
    std::vector<Field> GetLinkedFields() const override;
    Status LinkField(Field field) override;

    int GetTermCount() const override;
    Term GetTerm(int index) const override;
    std::vector<int> GetLongestTerms(int column, int count) const override;
    std::optional<int> FindTerm(std::string_view text) const override;
    std::optional<Term> FindJournal(std::string_view name) const override;

    bool CanAddTerm(const Term& term, std::string_view replacing) const override;
    Status AddTerms(std::span<const Term> terms, int& added) override;
    Status ReplaceTerm(std::string_view oldText, const Term& term) override;
    Status DeleteTerms(std::span<const int> indexes, OVServices::IProgress* progress) override;
    Status ImportTerms(std::string_view path, OVServices::IProgress* progress, int& added) override;
    Status ExportTerms(std::string_view path) override;
    Status AddTermsFromRecords(const OVServices::IRecordList& records, std::span<const Field> fields,
                               OVServices::IProgress* progress, int& added) override;

private:
    ListDefinition definitionOrEmpty() const;
    const AlphabeticalTerms& terms() const { return store().alphabetical(store().list(m_row)); }
    // Stores nothing when `change` changes nothing, so that is no failure in a read-only library.
    Status changeDefinition(const std::function<void(ListDefinition&)>& change);
    // With `completeJournals`, a journal that is there already gets the abbreviations that it lacks.
    int addAll(std::span<const Term> terms, OVServices::IProgress* progress, bool completeJournals = false);

    CBasePtr<Library> m_library;
    std::int64_t m_row;
};

// Throws unless a list, other than that of `row`, may have the name.
void RequireFreeListName(TermStore& store, std::string_view name, std::int64_t row = 0);

} // namespace Engine
