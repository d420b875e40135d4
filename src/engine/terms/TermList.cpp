/*
 * Carries out the calls on one list, which is known only by its row and looked up in the library's
 * TermStore anew each time. What fails inside is thrown: Guard turns that into a Status for the
 * methods that change something, and GuardOr into an empty answer for those that only read.
 * Changes to the store are made within a Transaction whose commit comes last, so a throw on the
 * way skips it. Small changes of the definition go through changeDefinition, and terms from
 * callers and files through addAll.
 */
#include "engine/terms/TermList.h"

#include "engine/core/Guard.h"
#include "engine/core/Progress.h"
#include "engine/store/Transaction.h"
#include "engine/store/records/RecordScan.h"
#include "engine/terms/TermFile.h"
#include "foundation/text/Collator.h"
#include "foundation/text/TextPieces.h"
#include "services/ITermLists.h"

using Common::Trim;
using OVServices::IProgress;
using Quillmark::Term;
using Quillmark::TermDelimiters;

namespace Engine {

// A namesake with the same row is the list itself, so a list can be given its own name again.
// CreateList leaves the row at 0.
void RequireFreeListName(TermStore& store, std::string_view name, std::int64_t row)
{
    Require(IsValidTermText(name, Quillmark::ITermLists::kMaxNameLength), Status::Failed);
    const ListDefinition* namesake = store.listNamed(name);
    Require(!namesake || namesake->row == row, Status::AlreadyExists);
}

std::string TermList::GetName() const
{
    return definitionOrEmpty().name;
}

Status TermList::Rename(std::string_view name)
{
    return changeDefinition([&](ListDefinition& list) {
        // Checked within the change, so that a refused name throws before anything is saved.
        RequireFreeListName(store(), name, list.row);
        list.name = Trim(name);
    });
}

bool TermList::IsJournalList() const
{
    return definitionOrEmpty().isJournalList;
}

bool TermList::AppliesToReferenceType(RefType type) const
{
    return definitionOrEmpty().appliesTo(type);
}

bool TermList::IsAuthorList() const
{
    return definitionOrEmpty().isAuthorList();
}

TermDelimiters TermList::GetDelimiters() const
{
    return definitionOrEmpty().delimiters;
}

Status TermList::SetDelimiters(const TermDelimiters& delimiters)
{
    return changeDefinition([&](ListDefinition& list) { list.delimiters = delimiters; });
}

std::vector<Field> TermList::GetLinkedFields() const
{
    return definitionOrEmpty().fields;
}

Status TermList::LinkField(Field field)
{
    return changeDefinition([&](ListDefinition& list) {
        Require(IsStoredField(field), Status::NotFound);
        // Linking a field a second time leaves the definition as it was, so changeDefinition
        // stores nothing and the call still succeeds.
        if (std::ranges::count(list.fields, field) == 0)
            list.fields.push_back(field);
    });
}

int TermList::GetTermCount() const
{
    return GuardOr(0, [&] { return static_cast<int>(terms().size()); });
}

Term TermList::GetTerm(int index) const
{
    return GuardOr(Term{}, [&] { return terms().term(index); });
}

std::vector<int> TermList::GetLongestTerms(int column, int count) const
{
    return GuardOr(std::vector<int>(), [&] {
        std::vector<int> indexes;
        // A negative column, or a count of zero or less, gives no indexes and doesn't reach the
        // store.
        if (column < 0 || count <= 0)
            return indexes;
        for (const std::size_t index : terms().longest(column, count))
            indexes.push_back(static_cast<int>(index));
        return indexes;
    });
}

std::optional<int> TermList::FindTerm(std::string_view text) const
{
    return GuardOr(std::optional<int>(), [&]() -> std::optional<int> {
        const AlphabeticalTerms& all = terms();
        // The number of terms stands for "not found": in a list of 5, a place from 0 to 4 is an
        // index, and 5 becomes nullopt.
        const std::size_t found = all.place(Trim(text));
        return found == all.size() ? std::nullopt : std::optional(static_cast<int>(found));
    });
}

std::optional<Term> TermList::FindJournal(std::string_view name) const
{
    return GuardOr(std::optional<Term>(), [&] { return store().findJournal(store().list(m_row), name); });
}

// Equal keys mean that the term only changes its spelling, as from "smith" to "Smith"; the list
// does contain it then, but as the very term to be replaced. Blank abbreviations pass, since a
// journal needn't have them all, while the term's own text must be valid.
bool TermList::CanAddTerm(const Term& term, std::string_view replacing) const
{
    const auto isFit = [](const std::string& abbreviation) {
        return Trim(abbreviation).empty() || IsValidTermText(abbreviation);
    };
    return GuardOr(false, [&] {
        return IsValidTermText(term.text) && std::ranges::all_of(term.abbreviations, isFit) &&
               (TermKey(Trim(term.text)) == TermKey(replacing) || !store().contains(definition(), term.text));
    });
}

Status TermList::AddTerms(std::span<const Term> terms, int& added)
{
    // Set before anything can throw, so that a failed call reports none added.
    added = 0;
    return Guard([&] { added = addAll(terms, nullptr); });
}

Status TermList::ReplaceTerm(std::string_view oldText, const Term& term)
{
    return Guard([&] {
        const ListDefinition list = definition();
        Require(IsValidTermText(term.text), Status::Failed);
        Transaction transaction(*m_library);
        // The old term goes first, or a new spelling with the same key would be refused as already
        // there. If the new one is refused because of another term, the throw comes before the
        // commit that would make the removal last.
        Require(store().remove(transaction, list, oldText), Status::NotFound);
        Require(store().add(transaction, list, term), Status::TermAlreadyExists);
        transaction.commit();
    });
}

Status TermList::DeleteTerms(std::span<const int> indexes, IProgress* progress)
{
    return Guard([&] {
        const ListDefinition list = definition();
        // All indexes are turned into texts before the first removal, because each removal moves
        // up the terms behind it: of a, b, c and d, with 2 and 3 to be deleted, d would be at 2
        // once c had gone. The texts are copies, which don't depend on the list that is changing.
        std::vector<std::string> texts;
        for (const int index : indexes)
            texts.emplace_back(terms().text(index));
        ProgressScope steps(progress, 0, "IDS_ENGINE_DELETING_TERMS");
        Transaction transaction(*m_library);
        for (const std::string& text : texts) {
            // The result is ignored: an index given twice finds its term gone the second time, and
            // that is no failure.
            store().remove(transaction, list, text);
            steps.step();
        }
        transaction.commit();
    });
}

Status TermList::ImportTerms(std::string_view path, IProgress* progress, int& added)
{
    added = 0;
    // Unlike AddTerms, an import also completes journals that are already listed.
    return Guard([&] { added = addAll(ReadTermFile(std::string(path)), progress, true); });
}

Status TermList::ExportTerms(std::string_view path)
{
    return Guard([&] { WriteTermFile(std::string(path), terms().all()); });
}

// The records are read on several threads, split there, and gathered a window at a time, so that what waits
// to be gathered stays small. Each record's terms are ranked by its place in the list, which says which
// spelling of a term comes first, so that the windows follow the order that the records lie in, and are
// read in one pass; journals, which are entered as they are met, are met in the list's order.
Status TermList::AddTermsFromRecords(const OVServices::IRecordList& records, std::span<const Field> fields,
                                     IProgress* progress, int& added)
{
    constexpr std::size_t kWindow = 65'536;
    added = 0;
    return Guard([&] {
        const ListDefinition list = definition();
        const auto copy = records.Copy(); // The progress window lets other code run.
        // The span looks into the copy, which therefore has to live until the last window is read.
        const std::span<const RecordId> listed = copy->GetRecordIDs();
        std::vector<std::uint32_t> places(listed.size());
        std::iota(places.begin(), places.end(), 0);
        // Only the places are sorted, not the records: numbers 9, 4 and 7 at places 0, 1 and 2
        // give the order 1, 2, 0. The place settles ties, so a record listed twice keeps its order
        // too.
        if (!list.isJournalList)
            std::ranges::sort(places, {},
                              [&](std::uint32_t place) { return std::pair(listed[place].number, place); });
        ProgressScope steps(progress, listed.size(), "IDS_ENGINE_ADDING_TERMS");
        // Its readers see the library as the transaction does, which writes no record, and read meanwhile.
        std::optional<ScanSnapshot> snapshot;
        // A single record that is Nowhere, or a busy library, means doing without a snapshot;
        // ScanRecords then gets null.
        if (!m_library->isBusy() && std::ranges::all_of(listed, [&](const RecordId& id) {
                return m_library->placeOf(id) != Place::Nowhere;
            }))
            snapshot.emplace(*m_library);
        Transaction transaction(*m_library);
        std::vector<RecordId> ids;
        std::vector<RecordTerms> window;
        for (std::size_t start = 0; start < places.size(); start += kWindow) {
            // The last window takes what is left: 150,000 records make two windows of 65,536 and
            // one of 18,928.
            const auto some = std::span(places).subspan(start, std::min(kWindow, places.size() - start));
            ids.clear();
            for (const std::uint32_t place : some)
                ids.push_back(listed[place]);
            // Each record's terms go into the memory that an earlier window's took, rather than each into
            // memory of its own, allocated on a reading thread and freed on this one.
            window.resize(some.size());
            // Resizing keeps the elements of the window before, whose terms would otherwise be
            // gathered again under the wrong ranks.
            std::ranges::for_each(window, &RecordTerms::clear);
            ScanRecords(
                ids, steps,
                [&] {
                    // The position counts within this window's ids, so each record fills an
                    // element of its own and the readers need no lock among them.
                    return [&](std::size_t position, const RecordView& record) {
                        window[position].add(list, fields, record.type(),
                                             [&record](Field field) { return record.text(field); });
                    };
                },
                snapshot ? &*snapshot : nullptr);
            // Back on the calling thread, position i leads through some[i] to the place in the
            // caller's list, which is the rank, wherever sorting has put the record.
            for (std::size_t i = 0; i < some.size(); ++i)
                store().gather(transaction, window[i], some[i]);
        }
        // The number added is known only here, after the last window, and is handed out once the
        // commit has succeeded.
        const int count = store().addGathered(transaction);
        transaction.commit();
        added = count;
    });
}

// For a list that has gone, this gives an empty name, no fields and no journal list, which the
// plain getters pass on.
ListDefinition TermList::definitionOrEmpty() const
{
    return GuardOr(ListDefinition{}, [this] { return definition(); });
}

Status TermList::changeDefinition(const std::function<void(ListDefinition&)>& change)
{
    return Guard([&] {
        // The change works on a copy, so it may throw halfway without touching the store's
        // definition, and the copy can be compared with that to see whether a Transaction is
        // needed at all.
        ListDefinition list = definition();
        change(list);
        if (list == store().list(m_row))
            return;
        Transaction transaction(*m_library);
        store().saveList(transaction, std::move(list));
        transaction.commit();
    });
}

// Returns how many terms counted as added, each as 0 or 1; those that the store turns down are
// passed over without an error.
int TermList::addAll(std::span<const Term> terms, IProgress* progress, bool completeJournals)
{
    const ListDefinition list = definition();
    ProgressScope steps(progress, terms.size(), "IDS_ENGINE_ADDING_TERMS");
    Transaction transaction(*m_library);
    int added = 0;
    // A journal already listed that gets abbreviations from a file counts as well: its names are new.
    for (const Term& term : terms) {
        added += list.isJournalList && completeJournals
                     ? store().addJournal(transaction, list, term) != TermStore::JournalChange::None
                     : store().add(transaction, list, term);
        steps.step();
    }
    // One commit covers all the terms, so a throw at any of them comes before it.
    transaction.commit();
    return added;
}

} // namespace Engine
