#pragma once

#include "engine/core/RecordDraft.h"
#include "engine/store/LibraryExtension.h"
#include "engine/terms/AlphabeticalTerms.h"
#include "engine/terms/GatheredTerms.h"
#include "engine/terms/ListDefinition.h"
#include "engine/terms/TermRuns.h"

#include <array>
#include <future>
#include <map>
#include <unordered_set>

namespace Engine {

// A library's term lists. Looking up, completing and adding terms go through the tables' keys, so they never
// read a whole list; only the alphabetical order does, when it is asked for.
class TermStore final : public LibraryExtension {
public:
    using Term = Quillmark::Term;

    explicit TermStore(Library& library) : m_library(library) {}
    // Throws when the library is closed.
    static TermStore& Of(const Library& library);

    // Valid until a list is changed. In the order that they were made, whatever their rows.
    const std::vector<ListDefinition>& lists();
    // Throws NotFound. A list numbered anew is found by its earlier rows too.
    const ListDefinition& list(std::int64_t row);
    const ListDefinition* listNamed(std::string_view name);

    // Creates the list when its row is 0; takes its fields from other lists. Answers its row.
    std::int64_t saveList(Transaction& transaction, ListDefinition list);
    void deleteList(Transaction& transaction, std::int64_t row);

    bool contains(const ListDefinition& list, std::string_view text) const;
    // Whether a change stored aside that may bring terms to the list is being stored, whose terms the file
    // has only once it is.
    bool awaitsTerms(const ListDefinition& list) const;
    std::optional<Term> findJournal(const ListDefinition& list, std::string_view name) const;
    // See IAutoCompleteParser::StepTerm. Without `current`, counts from before the first.
    std::string step(const ListDefinition& list, std::string_view prefix, std::string_view current,
                     int steps) const;
    // Valid until the list's terms change. Once the changes stored aside that bring terms are stored; the
    // other look-ups answer what the file has meanwhile.
    const AlphabeticalTerms& alphabetical(const ListDefinition& list);

    // False when it is no valid term, or is there already.
    bool add(Transaction& transaction, const ListDefinition& list, const Term& term);
    bool remove(Transaction& transaction, const ListDefinition& list, std::string_view text);
    enum class JournalChange { None, Added, Completed };
    // Adds a journal; one known by any of its names is not entered again, but gets the abbreviations that it
    // lacks.
    JournalChange addJournal(Transaction& transaction, const ListDefinition& list, Term journal);
    // Gathers a record's terms, to be added by `addGathered` or at the commit. Of the texts of one key, that
    // of the lowest rank is added; without one, each record's come after those gathered before. Journals are
    // entered at once.
    void gather(Transaction& transaction, const ListDefinition& list, const RecordView& record,
                std::span<const Field> fields);
    void gather(Transaction& transaction, const RecordTerms& terms,
                std::optional<std::uint32_t> rank = std::nullopt);
    // As gather, but for the journals, which the caller gathers itself.
    void gatherPlainTerms(Transaction& transaction, const RecordTerms& terms);
    // Makes the terms that saving a record gathers, for a thread that reads records ahead of the one that
    // saves them (with TermUpdate::No) and gathers what it made.
    using Splitter = std::function<RecordTerms(const RecordDraft&)>;
    Splitter splitter();
    // Answers how many of all that the transaction has gathered were new. With a progress it serves the
    // window meanwhile, and throws Cancelled when the user cancels.
    int addGathered(Transaction& transaction, OVServices::IProgress* progress = nullptr);

    void onRecordSaved(Transaction& transaction, const RecordView& before, const RecordView& record,
                       TermUpdate update) override;
    bool readsChanged(Field field) override;
    // The terms of a change stored aside gather with no transaction, and go into the change's own.
    std::shared_ptr<NotedAside> notesAside(std::span<const Field> fields) override;

private:
    class NotedTerms;
    // Terms of one list sorted and written into its runs on a thread of their own.
    struct Spill {
        std::shared_future<void> done;
        std::size_t terms = 0; // Until done.
        GatheredTerms spare;   // Their memory once written, for more to gather into.
    };
    // What belongs to the open transaction, or to a change stored aside.
    struct Batch {
        Batch();
        ~Batch();
        // Whether the journal, by its key, is met first. It only spares look-ups, so it may forget what a
        // long import has met.
        bool meetsFirst(const std::string& journal);

        std::map<std::int64_t, GatheredTerms> terms;     // By list.
        std::map<std::int64_t, TermRuns> runs;           // What each list gathered before those.
        std::size_t inMemory = 0;                        // Of all the lists' terms.
        std::map<std::int64_t, std::size_t> gathered;    // Of each list, with repeats.
        std::map<std::int64_t, std::int64_t> renumbered; // Earlier rows of the lists numbered anew.
        std::unordered_set<std::string> journalsMet;     // Their keys.
        int added = 0;
        int editsInOrder = 0;       // Of the alphabetical orders known.
        std::uint32_t nextRank = 0; // Of a record gathered without one.
        // Each written after the other, which began before it. The next takes the place of the older.
        std::array<Spill, 2> spills;
        std::size_t olderSpill = 0;
        // Of a change stored aside: the journals that it brings, to be entered by the change.
        std::vector<RecordTerms::Journal> journals;
    };

    static bool isSpilling(const Spill& spill);
    // Once it has ended, ready for another; throws what writing it threw.
    static void collect(Spill& spill);
    // Until the terms taken out of memory are in their runs, serving the window through the progress: false
    // when the user cancelled meanwhile. Throws what writing them threw.
    static bool awaitSpills(Batch& batch, OVServices::IProgress* progress);
    // The plain terms, each record's of the rank given, those beyond the bound spilled into the runs. A wait
    // for a spill serves the window through `serving`. Without `renumbering`, the lists' rows are current.
    static void gatherPlain(Batch& batch, const RecordTerms& terms, std::uint32_t rank,
                            OVServices::IProgress* serving, const TermStore* renumbering);
    // For a thread of its own, of the file as this one opened it.
    AlphabeticalTerms::OpenReader readerOpener() const;
    // Call it before writing: what is remembered must not outlast a rollback.
    void join(Transaction& transaction);
    // The list's alphabetical order, if it is known and few terms were added or removed yet, to be changed as
    // a term is; otherwise it is read again when next asked for. Call it after the change is written.
    AlphabeticalTerms* alphabeticalToChange(std::int64_t row);
    // Terms of the list in the order of their keys, one of each key, in one statement.
    void enter(Transaction& transaction, std::int64_t row, TermRuns::Pairs terms);
    // Where the list's gathered terms go best: a list that others follow in the table, and that gathered far
    // more than it holds, is numbered after them first. Answers its row. `followed`: a list that comes after
    // it will have terms, though the table holds none of them yet.
    std::int64_t rowToEnter(Transaction& transaction, std::int64_t row, bool followed);
    std::int64_t numberAfterOthers(Transaction& transaction, std::int64_t row);
    // The row that a list has now.
    std::int64_t current(std::int64_t row) const;

    Library& m_library;
    std::optional<std::vector<ListDefinition>> m_lists;
    std::map<std::int64_t, AlphabeticalTerms> m_alphabetical;
    std::map<std::int64_t, std::int64_t> m_renumbered; // As Batch::renumbered, of the changes committed.
    std::optional<Batch> m_batch;
    // Of the changes stored aside whose terms the file has yet to have, by the lists that they may bring
    // terms to.
    std::map<std::int64_t, int> m_termsAside;
};

} // namespace Engine
