#include "engine/terms/TermStore.h"

#include "engine/core/Guard.h"
#include "engine/core/Progress.h"
#include "engine/core/RecordView.h"
#include "engine/store/Transaction.h"
#include "engine/store/sql/LibraryFile.h"
#include "foundation/text/Collator.h"
#include "foundation/text/TextPieces.h"
#include "services/DatabaseProperty.h"

#include <QScopeGuard>
#include <QThreadPool>

using Common::Trim;
using Quillmark::Term;

namespace Engine {

namespace {

// What saving the record brings to the lists.
RecordTerms termsSaved(std::span<const ListDefinition> lists, const RecordView& before,
                       const RecordView& record, TermUpdate update)
{
    const bool all = update == TermUpdate::Yes || record.type() != before.type();
    RecordTerms terms;
    std::vector<Field> changed;
    for (const ListDefinition& list : lists) {
        changed.clear();
        std::ranges::copy_if(list.fields, std::back_inserter(changed),
                             [&](Field field) { return all || record.text(field) != before.text(field); });
        if (!changed.empty())
            terms.add(list, changed, record.type(), [&record](Field field) { return record.text(field); });
    }
    return terms;
}

// Of all lists, in memory; beyond it, what the list with most has gathered waits in its runs.
constexpr std::size_t kMaxGathered = 250'000;
// Of those gathered and those being spilled: as many as one spill at a time let be, with up to twice the
// bound gathered while it was sorted.
constexpr std::size_t kMostInMemory = 4 * kMaxGathered;
// Of the terms entered in one statement, between which the window is served: 20,000 held it 20 to 30 ms on a
// busy machine.
constexpr std::size_t kMergedSlice = 8'192;
// Of one transaction, the changes of terms that are put into a list's alphabetical order as they are made.
// Each moves the terms after it (a millisecond or two of 350,000), so that a longer change, as an import of
// terms into a list whose window is open, has the order read again once it is asked for.
constexpr int kMaxEditsInOrder = 16;

// Of terms, past which a list is read on several threads.
constexpr std::int64_t kLongList = 65'536;
// Where the ranges of keys that a long list is read in begin, and the end of the last: no UTF-8 has the byte
// 0xFF. Each letter's are halved, so that the threads end close together.
constexpr std::string_view kKeyRanges[] = {
    "",   "a", "am", "b", "bm", "c", "cm", "d", "dm", "e", "em", "f",    "fm",  "g",
    "gm", "h", "hm", "i", "im", "j", "jm", "k", "km", "l", "lm", "m",    "mm",  "n",
    "nm", "o", "om", "p", "pm", "q", "qm", "r", "rm", "s", "sm", "t",    "tm",  "u",
    "um", "v", "vm", "w", "wm", "x", "xm", "y", "ym", "z", "zm", "\x80", "\xFF"};

// "J. Biol. Chem.", "J.Biol.Chem." and "J Biol Chem" are one name.
std::string journalKey(std::string_view name)
{
    std::string key = TermKey(name);
    std::erase_if(key, [](char c) { return c == '.' || c == ' '; });
    return key;
}

// Where the lists numbered anew show, by their rows: each where the row that it had first showed.
std::map<std::int64_t, std::int64_t> placesIn(Connection& sql)
{
    std::map<std::int64_t, std::int64_t> places;
    const std::string stored =
        sql.text("SELECT value FROM property WHERE id = ?", OVServices::DatabaseProperty::TermListPlaces)
            .value_or("");
    for (const std::string_view pair : Common::Split(stored, ' ')) {
        const std::vector<std::string_view> parts = Common::Split(pair, ':');
        const auto row = Common::ParseInteger(parts.front());
        const auto place = parts.size() == 2 ? Common::ParseInteger(parts.back()) : std::nullopt;
        if (row && place)
            places[*row] = *place;
    }
    return places;
}

Term termIn(const Rows& row)
{
    return {std::string(row.text(0)),
            {std::string(row.text(1)), std::string(row.text(2)), std::string(row.text(3))}};
}

// Of a valid term: its text and the abbreviations that its list takes, trimmed.
std::optional<std::array<std::string_view, 4>> columnsOf(const ListDefinition& list, const Term& term)
{
    if (!IsValidTermText(term.text))
        return std::nullopt;
    std::array<std::string_view, 4> columns = {Trim(term.text), "", "", ""};
    for (std::size_t i = 0; list.isJournalList && i < term.abbreviations.size(); ++i) {
        if (IsValidTermText(term.abbreviations[i]))
            columns[i + 1] = Trim(term.abbreviations[i]);
    }
    return columns;
}

// False when the list has it already.
bool insertIn(Connection& sql, const ListDefinition& list, const std::array<std::string_view, 4>& columns)
{
    const std::string key = TermKey(columns[0]);
    if (sql.run("INSERT OR IGNORE INTO term VALUES (?, ?, ?, ?, ?, ?)", list.row, key, columns[0], columns[1],
                columns[2], columns[3]) == 0)
        return false;
    for (const std::string_view name : columns) {
        if (list.isJournalList && !name.empty())
            sql.run("INSERT OR IGNORE INTO journal_name VALUES (?, ?, ?)", list.row, journalKey(name), key);
    }
    return true;
}

// Under which key the list held the trimmed text: an earlier version's, which stored terms with combining
// accents (and a term without may stand beside one), its own, or none.
enum class Removed { None, Earlier, Own };
Removed removeIn(Connection& sql, std::int64_t list, std::string_view trimmed)
{
    const auto removeKey = [&](const std::string& stored) {
        sql.run("DELETE FROM journal_name WHERE list = ? AND key = ?", list, stored);
        return sql.run("DELETE FROM term WHERE list = ? AND key = ?", list, stored) > 0;
    };
    const std::string key = TermKey(trimmed);
    if (const std::string earlier = UncomposedTermKey(trimmed); earlier != key && removeKey(earlier))
        return Removed::Earlier;
    return removeKey(key) ? Removed::Own : Removed::None;
}

std::optional<Term> journalIn(Connection& sql, std::int64_t list, std::string_view name)
{
    // A name may stand in several entries. The one that knows most abbreviations is of most use.
    Rows rows = sql.query(
        "SELECT text, abbreviation1, abbreviation2, abbreviation3 FROM journal_name CROSS JOIN term USING "
        "(list, key) "
        "WHERE list = ? AND name = ? "
        "ORDER BY (abbreviation1 = '') + (abbreviation2 = '') + (abbreviation3 = ''), key LIMIT 1",
        list, journalKey(Trim(name)));
    return rows.next() ? std::optional(termIn(rows)) : std::nullopt;
}

// A journal, `known` by one of its names or not: one known is not entered again, but gets the abbreviations
// that it lacks.
TermStore::JournalChange enterJournal(const std::optional<Term>& known, const Term& journal,
                                      const std::function<bool(const Term&)>& add,
                                      const std::function<bool(std::string_view text)>& remove)
{
    if (!known)
        return add(journal) ? TermStore::JournalChange::Added : TermStore::JournalChange::None;
    Term completed = *known;
    for (std::size_t i = 0; i < completed.abbreviations.size(); ++i) {
        if (completed.abbreviations[i].empty() &&
            journalKey(journal.abbreviations[i]) != journalKey(known->text))
            completed.abbreviations[i] = journal.abbreviations[i];
    }
    if (completed == *known || !remove(known->text))
        return TermStore::JournalChange::None;
    add(completed);
    return TermStore::JournalChange::Completed;
}

} // namespace

TermStore& TermStore::Of(const Library& library)
{
    return *library.extension<TermStore>();
}

const std::vector<ListDefinition>& TermStore::lists()
{
    if (m_lists)
        return *m_lists;
    Connection& sql = m_library.sql();
    std::vector<ListDefinition> lists;
    for (Rows rows = sql.query(
             "SELECT row, name, journals, delimiters, custom_delimiter FROM term_list ORDER BY row");
         rows.next();) {
        lists.push_back({rows.integer(0),
                         std::string(rows.text(1)),
                         rows.integer(2) != 0,
                         {static_cast<int>(rows.integer(3)), std::string(rows.text(4))},
                         {}});
    }
    for (ListDefinition& list : lists) {
        for (Rows rows = sql.query("SELECT field FROM term_link WHERE list = ? ORDER BY position", list.row);
             rows.next();)
            list.fields.push_back(static_cast<Field>(rows.integer(0)));
    }
    const auto places = placesIn(sql);
    std::ranges::sort(lists, {}, [&](const ListDefinition& list) {
        const auto place = places.find(list.row);
        return std::pair(place == places.end() ? list.row : place->second, list.row);
    });
    return m_lists.emplace(std::move(lists));
}

const ListDefinition& TermStore::list(std::int64_t row)
{
    const auto found = std::ranges::find(lists(), current(row), &ListDefinition::row);
    Require(found != lists().end(), Status::NotFound);
    return *found;
}

const ListDefinition* TermStore::listNamed(std::string_view name)
{
    const auto found = std::ranges::find(lists(), TermKey(Trim(name)),
                                         [](const ListDefinition& list) { return TermKey(list.name); });
    return found == lists().end() ? nullptr : &*found;
}

std::int64_t TermStore::saveList(Transaction& transaction, ListDefinition list)
{
    join(transaction);
    Connection& sql = transaction.sql();
    sql.run("INSERT OR REPLACE INTO term_list VALUES (NULLIF(?, 0), ?, ?, ?, ?)", list.row, list.name,
            list.isJournalList, list.delimiters.bits, list.delimiters.custom);
    const std::int64_t row = sql.lastInsertedRow();
    sql.run("DELETE FROM term_link WHERE list = ?", row);
    for (int position = 0; const Field field : list.fields)
        sql.run("INSERT OR REPLACE INTO term_link VALUES (?, ?, ?)", field, row, position++);
    m_lists.reset();
    return row;
}

void TermStore::deleteList(Transaction& transaction, std::int64_t row)
{
    join(transaction);
    Connection& sql = transaction.sql();
    sql.run("DELETE FROM journal_name WHERE list = ?", row);
    sql.run("DELETE FROM term WHERE list = ?", row);
    sql.run("DELETE FROM term_link WHERE list = ?", row);
    sql.run("DELETE FROM term_list WHERE row = ?", row);
    m_lists.reset();
    m_alphabetical.erase(row);
}

bool TermStore::contains(const ListDefinition& list, std::string_view text) const
{
    return m_library.sql()
        .integer("SELECT 1 FROM term WHERE list = ? AND key = ?", list.row, TermKey(Trim(text)))
        .has_value();
}

bool TermStore::awaitsTerms(const ListDefinition& list) const
{
    return m_termsAside.contains(list.row) && m_library.isChangingAside();
}

std::optional<Term> TermStore::findJournal(const ListDefinition& list, std::string_view name) const
{
    return journalIn(m_library.sql(), list.row, name);
}

std::string TermStore::step(const ListDefinition& list, std::string_view prefix, std::string_view current,
                            int steps) const
{
    const std::string first = TermKey(prefix);
    const std::string end = first + '\xFF'; // No UTF-8 has this byte.
    const std::string from = TermKey(current);
    const std::int64_t count = std::abs(std::int64_t{steps});
    Connection& sql = m_library.sql();
    // No term has a control character, so the least key after one is that key with 1 appended.
    Rows rows =
        steps > 0
            ? sql.query("SELECT text FROM term WHERE list = ? AND key >= ? AND key < ? ORDER BY key LIMIT ?",
                        list.row, std::max(first, from + '\x01'), end, count)
            : sql.query(
                  "SELECT text FROM term WHERE list = ? AND key >= ? AND key < ? ORDER BY key DESC LIMIT ?",
                  list.row, first, std::min(end, from), count);
    std::string term;
    while (rows.next())
        term = rows.text(0);
    return term;
}

const AlphabeticalTerms& TermStore::alphabetical(const ListDefinition& list)
{
    if (awaitsTerms(list))
        m_library.awaitChangeAside();
    if (const auto known = m_alphabetical.find(list.row); known != m_alphabetical.end())
        return known->second;
    // Only journals have abbreviations.
    const bool abbreviations = list.isJournalList;
    Connection& sql = m_library.sql();
    // Other connections don't see what this one has written.
    if (m_library.isBusy() ||
        !sql.integer("SELECT 1 FROM term WHERE list = ? LIMIT 1 OFFSET ?", list.row, kLongList)) {
        return m_alphabetical
            .try_emplace(list.row,
                         abbreviations ? sql.query("SELECT text, abbreviation1, abbreviation2, abbreviation3 "
                                                   "FROM term WHERE list = ?",
                                                   list.row)
                                       : sql.query("SELECT text FROM term WHERE list = ?", list.row),
                         abbreviations)
            .first->second;
    }
    // A long list is read in ranges of its keys on several threads: reading two million terms on one took
    // longer than making their sort keys on the others.
    const AlphabeticalTerms::OpenReader open = readerOpener();
    const AlphabeticalTerms::QueryPart query = [&](Connection& sql, std::size_t part) {
        const std::string_view from = kKeyRanges[part], to = kKeyRanges[part + 1];
        return abbreviations ? sql.query("SELECT text, abbreviation1, abbreviation2, abbreviation3 FROM term "
                                         "WHERE list = ? AND key >= ? AND key < ?",
                                         list.row, from, to)
                             : sql.query("SELECT text FROM term WHERE list = ? AND key >= ? AND key < ?",
                                         list.row, from, to);
    };
    return m_alphabetical.try_emplace(list.row, std::size(kKeyRanges) - 1, open, query, sql, abbreviations)
        .first->second;
}

bool TermStore::add(Transaction& transaction, const ListDefinition& list, const Term& term)
{
    const auto columns = columnsOf(list, term);
    if (!columns)
        return false;
    join(transaction);
    if (!insertIn(transaction.sql(), list, *columns))
        return false;
    if (AlphabeticalTerms* terms = alphabeticalToChange(list.row))
        terms->insert(terms->place((*columns)[0]), *columns);
    return true;
}

bool TermStore::remove(Transaction& transaction, const ListDefinition& list, std::string_view text)
{
    join(transaction);
    const std::string_view trimmed = Trim(text);
    switch (removeIn(transaction.sql(), list.row, trimmed)) {
    case Removed::None: return false;
    case Removed::Earlier: m_alphabetical.erase(list.row); return true;
    case Removed::Own: break;
    }
    const std::string key = TermKey(trimmed);
    if (AlphabeticalTerms* terms = alphabeticalToChange(list.row)) {
        // The text may differ from the term's in letter case, which puts it elsewhere. One with combining
        // accents may stand beside it under an earlier key.
        const auto isRemoved = [&](std::string_view text) {
            return TermKey(text) == key && UncomposedTermKey(text) == key;
        };
        std::size_t found = terms->place(trimmed);
        while (found < terms->size() && !isRemoved(terms->text(found)) &&
               Collator::Default().compare(terms->text(found), trimmed) == 0)
            ++found;
        if (found < terms->size() && isRemoved(terms->text(found)))
            terms->erase(found);
        else
            m_alphabetical.erase(list.row);
    }
    return true;
}

AlphabeticalTerms* TermStore::alphabeticalToChange(std::int64_t row)
{
    const auto known = m_alphabetical.find(row);
    if (known == m_alphabetical.end())
        return nullptr;
    if (++m_batch->editsInOrder > kMaxEditsInOrder) {
        m_alphabetical.erase(known);
        return nullptr;
    }
    return &known->second;
}

void TermStore::gather(Transaction& transaction, const ListDefinition& list, const RecordView& record,
                       std::span<const Field> fields)
{
    RecordTerms terms;
    terms.add(list, fields, record.type(), [&record](Field field) { return record.text(field); });
    gather(transaction, terms);
}

void TermStore::gather(Transaction& transaction, const RecordTerms& terms, std::optional<std::uint32_t> rank)
{
    if (terms.empty())
        return;
    join(transaction);
    const std::uint32_t ranked = rank.value_or(m_batch->nextRank++);
    for (const RecordTerms::Journal& journal : terms.journals) {
        if (m_batch->meetsFirst(journal.key))
            m_batch->added +=
                addJournal(transaction, list(journal.list), journal.names) == JournalChange::Added;
    }
    gatherPlain(*m_batch, terms, ranked, transaction.serving(), this);
}

void TermStore::gatherPlainTerms(Transaction& transaction, const RecordTerms& terms)
{
    if (std::ranges::all_of(terms.plain, [](const auto& list) { return list.second.size() == 0; }))
        return;
    join(transaction);
    gatherPlain(*m_batch, terms, m_batch->nextRank++, transaction.serving(), this);
}

bool TermStore::Batch::meetsFirst(const std::string& journal)
{
    if (journalsMet.size() >= kMaxGathered)
        journalsMet.clear();
    return journalsMet.insert(journal).second;
}

void TermStore::gatherPlain(Batch& batch, const RecordTerms& terms, std::uint32_t ranked,
                            OVServices::IProgress* serving, const TermStore* renumbering)
{
    for (const auto& [row, some] : terms.plain) {
        if (some.size() == 0)
            continue;
        // Its terms may have been split by an earlier definition.
        const std::int64_t now = renumbering ? renumbering->current(row) : row;
        batch.terms[now].add(some, ranked);
        batch.inMemory += some.size();
        batch.gathered[now] += some.size();
    }
    // Sorted and written on threads of their own while more are gathered, one list's at a time, two at once
    // at most: one sorted a million records' authors more slowly than they were read. While they are sorted,
    // more may gather rather than hold the window waiting for them, as long as all stay within the bound.
    while (batch.inMemory >= kMaxGathered) {
        Spill& older = batch.spills[batch.olderSpill];
        Spill& newer = batch.spills[batch.olderSpill ^ 1];
        const std::size_t spilling =
            (isSpilling(older) ? older.terms : 0) + (isSpilling(newer) ? newer.terms : 0);
        if (isSpilling(older) || (spilling > 0 && batch.inMemory + spilling > kMostInMemory)) {
            if (batch.inMemory + spilling < kMostInMemory)
                break;
            // Where the change serves the window, so does this wait: gathering a million's keywords
            // outran their sorting, which held it 50 ms.
            Spill& first = isSpilling(older) ? older : newer;
            const bool answered = ServeUntil(serving, first.done, OnCancel::WaitOn);
            collect(first);
            Require(answered, Status::Cancelled);
            continue;
        }
        collect(older);
        auto& [row, most] =
            *std::ranges::max_element(batch.terms, {}, [](const auto& list) { return list.second.size(); });
        batch.inMemory -= most.size();
        older.terms = most.size();
        // The list gathers on into the memory that the terms spilled before took, where growing it from
        // nothing moved what it held at each step, into pages new to the process.
        older.done =
            std::async(std::launch::async, [&runs = batch.runs[row], &spare = older.spare,
                                            before = newer.done,
                                            spilled = std::exchange(most, std::move(older.spare))]() mutable {
                const GatheredTerms::Firsts firsts = spilled.firstOfEachKey();
                // Written in turn: a list's runs lie in the order that they gathered.
                if (before.valid())
                    before.wait();
                runs.add(firsts.pairs, firsts.ranks);
                spilled.clear();
                spare = std::move(spilled);
            }).share();
        batch.olderSpill ^= 1;
    }
}

TermStore::Splitter TermStore::splitter()
{
    return [lists = lists()](const RecordDraft& record) {
        RecordTerms terms;
        for (const ListDefinition& list : lists)
            terms.add(list, list.fields, record.type, [&record](Field field) { return record.text(field); });
        return terms;
    };
}

// All that a list gathered, merged with what waits in its runs, in the order of the keys, which visits each
// page of the table once. The spelling of a term of the lowest rank wins. None is of a list of journals,
// which gather enters at once.
int TermStore::addGathered(Transaction& transaction, OVServices::IProgress* progress)
{
    if (!m_batch)
        return 0;
    // The last spills may have only begun: the window is served while they are sorted.
    Require(awaitSpills(*m_batch, progress), Status::Cancelled);
    // Let go of on a thread of the pool: removing the runs' file of a million's keywords held the window 20
    // to 30 ms, most of it waiting for the disk.
    struct Merged {
        std::map<std::int64_t, GatheredTerms> terms;
        std::map<std::int64_t, TermRuns> runs;
    };
    auto merged =
        std::make_shared<Merged>(std::exchange(m_batch->terms, {}), std::exchange(m_batch->runs, {}));
    const auto freeAside =
        qScopeGuard([&merged] { QThreadPool::globalInstance()->start([gone = std::move(merged)] {}); });
    m_batch->inMemory = 0;
    // Every list numbered anew before any terms are entered: numbering one writes the pages of the lists'
    // own tables, which entering the terms of another first would have sent to the log meanwhile, and SQLite
    // reads back all that the log took after a page written there again at the commit.
    std::map<std::int64_t, std::int64_t> targets;
    bool followed = false; // By a list numbered after the others, whose terms are entered after these.
    for (const auto& [row, gathered] : merged->terms) {
        list(row); // Throws for one that has gone meanwhile.
        m_alphabetical.erase(row);
        const std::int64_t target = rowToEnter(transaction, row, followed);
        followed = followed || target != row;
        targets[row] = target;
    }
    for (auto& [row, gathered] : merged->terms) {
        const std::int64_t target = targets[row];
        const auto waiting = merged->runs.find(row);
        GatheredTerms::Firsts sorted;
        // Sorted, and written after the runs that wait, while the window is served: writing the last of a
        // million's keywords held it 40 to 50 ms.
        Require(ServeWhile(progress,
                           [&] {
                               sorted = gathered.firstOfEachKey();
                               if (waiting != merged->runs.end()) {
                                   waiting->second.add(sorted.pairs, sorted.ranks);
                                   sorted = {};
                                   gathered = {};
                               }
                           }),
                Status::Cancelled);
        const auto enterSlice = [&](TermRuns::Pairs some) {
            ServeWindow(progress);
            enter(transaction, target, some);
        };
        if (waiting == merged->runs.end()) {
            const TermRuns::Pairs all = sorted.pairs;
            for (std::size_t start = 0; start < all.size(); start += kMergedSlice)
                enterSlice(all.subspan(start, std::min(kMergedSlice, all.size() - start)));
            continue;
        }
        waiting->second.merge(kMergedSlice, enterSlice);
    }
    ServeWindow(progress); // Apart from the commit, which follows.
    return m_batch->added;
}

void TermStore::enter(Transaction& transaction, std::int64_t row, TermRuns::Pairs terms)
{
    m_batch->added += transaction.sql().run(
        "INSERT OR IGNORE INTO term SELECT ?, first, second, '', '', '' FROM text_pairs(?)", row,
        TextPairs{terms});
}

// SQLite seeks each key that goes before the rows of another list from the table's root, and shares pages
// among its neighbours there; at the table's end it does neither. So a list that gathered many more terms
// than it holds is numbered after the others first, where the update of a million references' authors, in
// an emptied list before the keywords, took half the time to enter them (1.0 to 1.1 s against 1.9 to 3.0 s).
std::int64_t TermStore::rowToEnter(Transaction& transaction, std::int64_t row, bool followed)
{
    const std::size_t gathered = m_batch->gathered[row];
    if (gathered < kMaxGathered)
        return row;
    Connection& sql = transaction.sql();
    const std::int64_t held =
        sql.integer("SELECT count(*) FROM (SELECT 1 FROM term WHERE list = ? LIMIT ?)", row, gathered / 2)
            .value_or(0);
    if (held * 2 >= static_cast<std::int64_t>(gathered) ||
        (!followed && !sql.integer("SELECT 1 FROM term WHERE list > ? LIMIT 1", row)))
        return row;
    return numberAfterOthers(transaction, row);
}

// The list keeps its name, fields, terms and place among the lists, which the table of places keeps.
std::int64_t TermStore::numberAfterOthers(Transaction& transaction, std::int64_t row)
{
    Connection& sql = transaction.sql();
    sql.run("INSERT INTO term_list SELECT NULL, name, journals, delimiters, custom_delimiter FROM term_list "
            "WHERE row = ?",
            row);
    const std::int64_t moved = sql.lastInsertedRow();
    sql.run("UPDATE term_link SET list = ? WHERE list = ?", moved, row);
    sql.run(
        "INSERT OR FAIL INTO term SELECT ?, key, text, abbreviation1, abbreviation2, abbreviation3 FROM term "
        "WHERE list = ? ORDER BY key",
        moved, row);
    sql.run("DELETE FROM term WHERE list = ?", row);
    sql.run("DELETE FROM term_list WHERE row = ?", row);

    std::map<std::int64_t, std::int64_t> places = placesIn(sql);
    const auto earlier = places.find(row);
    places[moved] = earlier == places.end() ? row : earlier->second;
    std::vector<std::string> stored;
    for (const auto& [numbered, place] : places) {
        if (sql.integer("SELECT 1 FROM term_list WHERE row = ?", numbered))
            stored.push_back(std::to_string(numbered) + ':' + std::to_string(place));
    }
    sql.run("INSERT OR REPLACE INTO property VALUES (?, ?)", OVServices::DatabaseProperty::TermListPlaces,
            Common::Join(stored, " "));

    m_batch->renumbered[row] = moved;
    m_lists.reset();
    return moved;
}

std::int64_t TermStore::current(std::int64_t row) const
{
    const auto follow = [&row](const std::map<std::int64_t, std::int64_t>& renumbered) {
        const auto found = renumbered.find(row);
        if (found == renumbered.end())
            return false;
        row = found->second;
        return true;
    };
    // Each number given anew is higher than those before it.
    while (follow(m_renumbered) || (m_batch && follow(m_batch->renumbered))) {
    }
    return row;
}

void TermStore::onRecordSaved(Transaction& transaction, const RecordView& before, const RecordView& record,
                              TermUpdate update)
{
    if (update != TermUpdate::No)
        gather(transaction, termsSaved(lists(), before, record, update));
}

// The terms that a change of many stored aside brings, gathered while it is stored and entered in its own
// transaction, after its records. Once they are gathered, a reader of their own looks up which of them the
// lists lack, in the tables as the changes stored before this one leave them, which add terms and remove
// none, while the change writes its records, and the change enters only those.
class TermStore::NotedTerms final : public NotedAside {
public:
    NotedTerms(std::vector<ListDefinition> lists, AlphabeticalTerms::OpenReader openReader,
               std::function<void()> ended)
        : m_lists(std::move(lists)), m_openReader(std::move(openReader)), m_ended(std::move(ended))
    {
    }

    Noting ahead(const RecordView& before, const RecordView& record) override
    {
        RecordTerms terms = termsSaved(m_lists, before, record, TermUpdate::Changed);
        if (terms.plain.empty() && terms.journals.empty())
            return nullptr;
        return [this, terms = std::move(terms)] {
            const std::uint32_t ranked = m_batch.nextRank++;
            for (const RecordTerms::Journal& journal : terms.journals) {
                if (m_batch.meetsFirst(journal.key))
                    m_batch.journals.push_back(journal);
            }
            gatherPlain(m_batch, terms, ranked, nullptr, nullptr);
        };
    }

    Write noted() override
    {
        awaitSpills(m_batch, nullptr);
        m_batch.inMemory = 0;
        const std::map<std::int64_t, GatheredTerms> gathered = std::exchange(m_batch.terms, {});
        std::map<std::int64_t, TermRuns> runs = std::exchange(m_batch.runs, {});
        std::vector<New> lacked = lookUp(gathered, runs, *m_openReader());
        return [lacked = std::move(lacked), journals = std::exchange(m_batch.journals, {}),
                lists = m_lists](Connection& sql) {
            for (const New& fresh : lacked) {
                std::vector<std::array<std::string_view, 2>> pairs;
                pairs.reserve(fresh.terms.size());
                for (const auto& [key, text] : fresh.terms)
                    pairs.push_back({key, text});
                sql.run("INSERT OR IGNORE INTO term SELECT ?, first, second, '', '', '' FROM text_pairs(?)",
                        fresh.list, TextPairs{pairs});
            }
            for (const RecordTerms::Journal& journal : journals) {
                const ListDefinition& list = *std::ranges::find(lists, journal.list, &ListDefinition::row);
                enterJournal(
                    journalIn(sql, list.row, journal.names.text), journal.names,
                    [&](const Term& term) {
                        const auto columns = columnsOf(list, term);
                        return columns && insertIn(sql, list, *columns);
                    },
                    [&](std::string_view text) {
                        return removeIn(sql, list.row, Trim(text)) != Removed::None;
                    });
            }
        };
    }

    void ended() override { m_ended(); }

private:
    // A list's terms that its table lacks, each a key and its text.
    struct New {
        std::int64_t list = 0;
        std::vector<std::array<std::string, 2>> terms;
    };

    // What each list gathered, merged with what waits in its runs, in the order of the keys, which visits
    // each page of the table once. The spelling of a term of the lowest rank wins.
    static std::vector<New> lookUp(const std::map<std::int64_t, GatheredTerms>& gathered,
                                   std::map<std::int64_t, TermRuns>& runs, Connection& sql)
    {
        std::vector<New> lacked;
        for (const auto& [row, terms] : gathered) {
            New& fresh = lacked.emplace_back(row);
            const auto look = [&, row = row](TermRuns::Pairs some) {
                // Bound in place: the statement reads it as it steps, after the line that binds it.
                const TextPairs pairs{some};
                for (Rows rows = sql.queryInPlace("SELECT first, second FROM text_pairs(?) WHERE NOT EXISTS "
                                                  "(SELECT 1 FROM term WHERE list = ? AND key = first)",
                                                  pairs, row);
                     rows.next();)
                    fresh.terms.push_back({std::string(rows.text(0)), std::string(rows.text(1))});
            };
            const GatheredTerms::Firsts sorted = terms.firstOfEachKey();
            const auto waiting = runs.find(row);
            if (waiting == runs.end()) {
                const TermRuns::Pairs all = sorted.pairs;
                for (std::size_t start = 0; start < all.size(); start += kMergedSlice)
                    look(all.subspan(start, std::min(kMergedSlice, all.size() - start)));
                continue;
            }
            waiting->second.add(sorted.pairs, sorted.ranks);
            waiting->second.merge(kMergedSlice, look);
        }
        return lacked;
    }

    Batch m_batch;
    std::vector<ListDefinition> m_lists;
    AlphabeticalTerms::OpenReader m_openReader;
    std::function<void()> m_ended;
};

std::shared_ptr<NotedAside> TermStore::notesAside(std::span<const Field> fields)
{
    std::vector<std::int64_t> rows;
    for (const ListDefinition& list : lists()) {
        if (std::ranges::any_of(fields, [&](Field field) {
                return std::ranges::find(list.fields, field) != list.fields.end();
            }))
            rows.push_back(list.row);
    }
    for (const std::int64_t row : rows)
        ++m_termsAside[row];
    // An order read while the change is stored would lack its terms.
    return std::make_shared<NotedTerms>(lists(), readerOpener(), [this, rows] {
        for (const std::int64_t row : rows) {
            if (--m_termsAside[row] == 0)
                m_termsAside.erase(row);
            m_alphabetical.erase(row);
        }
    });
}

AlphabeticalTerms::OpenReader TermStore::readerOpener() const
{
    return [path = m_library.path(), opened = m_library.file().identity(),
            mode = m_library.file().readerMode()] { return LibraryFile::OpenReader(path, opened, mode); };
}

bool TermStore::readsChanged(Field field)
{
    return std::ranges::any_of(lists(), [field](const ListDefinition& list) {
        return std::ranges::find(list.fields, field) != list.fields.end();
    });
}

TermStore::JournalChange TermStore::addJournal(Transaction& transaction, const ListDefinition& list,
                                               Term journal)
{
    return enterJournal(
        findJournal(list, journal.text), journal,
        [&](const Term& term) { return add(transaction, list, term); },
        [&](std::string_view text) { return remove(transaction, list, text); });
}

bool TermStore::isSpilling(const Spill& spill)
{
    return spill.done.valid() && spill.done.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

void TermStore::collect(Spill& spill)
{
    spill.terms = 0;
    if (spill.done.valid())
        std::exchange(spill.done, {}).get();
}

bool TermStore::awaitSpills(Batch& batch, OVServices::IProgress* progress)
{
    bool answered = true;
    for (const std::size_t spill : {batch.olderSpill, batch.olderSpill ^ 1}) {
        if (batch.spills[spill].done.valid())
            answered = ServeUntil(progress, batch.spills[spill].done, OnCancel::WaitOn) && answered;
    }
    for (Spill& spill : batch.spills)
        collect(spill);
    return answered;
}

TermStore::Batch::Batch() = default;

TermStore::Batch::~Batch()
{
    // What they take and put back is the batch's.
    for (const Spill& spill : spills) {
        if (spill.done.valid())
            spill.done.wait();
    }
}

void TermStore::join(Transaction& transaction)
{
    if (m_batch)
        return;
    m_batch.emplace();
    transaction.beforeCommit(
        [this, &transaction](OVServices::IProgress* progress) { addGathered(transaction, progress); });
    transaction.afterCommit([this] {
        m_renumbered.merge(m_batch->renumbered);
        m_batch.reset();
    });
    transaction.afterRollback([this] {
        m_batch.reset();
        m_lists.reset();
        m_alphabetical.clear();
    });
}

} // namespace Engine
