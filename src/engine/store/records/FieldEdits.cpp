#include "engine/store/records/FieldEdits.h"

#include "engine/core/Guard.h"
#include "engine/core/Progress.h"
#include "engine/core/Registry.h"
#include "engine/store/Transaction.h"
#include "engine/store/records/BulkEdit.h"
#include "engine/store/records/RecordList.h"
#include "engine/store/records/RecordScan.h"
#include "engine/store/records/RecordStore.h"
#include "foundation/text/ServiceText.h"
#include "foundation/text/TextCase.h"
#include "foundation/text/Utf8.h"
#include "foundation/text/Words.h"
#include "services/IWordListService.h"

#include <QScopeGuard>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <deque>
#include <future>
#include <optional>

using namespace OVServices;
using Common::UTF8ToWide;

namespace Engine {

namespace {

bool isPlain(const CStyledString& text)
{
    return std::ranges::all_of(text.runs(), [](const auto& run) { return run.style == TextStyle{}; });
}

// The case pattern of `matched` laid on `text`: all capitals, all small, a capital first, or else letter by
// letter as far as the match goes.
std::wstring caseLike(std::wstring_view matched, std::wstring text)
{
    std::wstring letters;
    std::ranges::copy_if(matched, std::back_inserter(letters),
                         [](wchar_t c) { return Orvane::IsUpper(c) || Orvane::IsLower(c); });
    if (letters.empty())
        return text;
    const bool upper = std::ranges::all_of(letters, Orvane::IsUpper);
    const bool lower = std::ranges::all_of(letters, Orvane::IsLower);
    const bool capitalised =
        Orvane::IsUpper(letters.front()) && std::all_of(letters.begin() + 1, letters.end(), Orvane::IsLower);
    if (upper && letters.size() > 1)
        return Orvane::ToUpper(text);
    if (lower)
        return Orvane::ToLower(text);
    if (capitalised) {
        Orvane::MakeLower(text);
        if (const auto first = std::ranges::find_if(text, [](wchar_t c) { return Orvane::IsLower(c); });
            first != text.end())
            *first = Orvane::ToUpper(*first);
        return text;
    }
    for (std::size_t i = 0; i < std::min(matched.size(), text.size()); ++i) {
        if (Orvane::IsUpper(matched[i]))
            text[i] = Orvane::ToUpper(text[i]);
        else if (Orvane::IsLower(matched[i]))
            text[i] = Orvane::ToLower(text[i]);
    }
    return text;
}

// Whether a match begins and ends where words do, as a search for whole words has it: not within a word, of
// which an apostrophe between letters is part, so that a space or a hyphen is replaced between two words,
// where the search found it. Where the text to find begins or ends with a letter, as it mostly does, the
// match's side of that edge is a word's.
bool isWordEdge(std::wstring_view text, std::size_t start, std::size_t end, bool startsWithLetter,
                bool endsWithLetter)
{
    const auto inWord = [&](std::size_t index) { return Orvane::IsLetterOrContractor(text, index, true); };
    return (start == 0 || !inWord(start - 1) || !(startsWithLetter || inWord(start))) &&
           (end >= text.size() || !inWord(end) || !(endsWithLetter || inWord(end - 1)));
}

// What changes in one record: new texts of fields, or a new type, and how many changes that makes.
struct Change {
    std::vector<std::pair<Field, CStyledString>> fields;
    std::optional<RefType> type;
    int count = 0;
    // Once worked out, the fields that it sets, and their texts in the form that records keep, none where
    // they are empty: `fields` is let go of then.
    std::vector<Field> set;
    RecordDraft staged;
};
using Reckoner = std::function<Change(const RecordView&)>;

// What a change of many records works out before it stores them.
struct Plan {
    struct Changing {
        RecordId id;
        Change change;
        RefType type; // The record's before the change.
    };
    // What each scan's thread gathers.
    struct Gathered {
        // Only the records that change hold a change, in blocks that stay where they are as more come: one
        // for each record of a million took the window 100 ms to make.
        std::deque<Changing> changes;
        std::int64_t count = 0;
        std::vector<Field> fields;
        bool changesTypes = false;
    };
    std::deque<Gathered> gathered;
    // By number, each placed by the thread that found it: placing a million took the window 60 ms.
    std::vector<std::atomic<const Changing*>> changeOf;
    // Of all of them.
    std::vector<Field> fields;
    bool changesTypes = false;

    const Changing& changing(int number) const
    {
        return *changeOf[static_cast<std::size_t>(number)].load(std::memory_order_relaxed);
    }
    const Change& of(int number) const { return changing(number).change; }
};

// Freed on a thread of the pool: for 100,000 records that took the window 40 to 70 ms.
std::shared_ptr<Plan> newPlan()
{
    return {new Plan,
            [](const Plan* plan) { QThreadPool::globalInstance()->start([plan] { delete plan; }); }};
}

void apply(const Change& change, RecordDraft& record)
{
    for (const Field field : change.set)
        record.copyField(field, change.staged);
    if (change.type)
        record.type = *change.type;
}

// Whether the change may be stored aside (RecordStore::editAside): one of no type and of no field of links,
// whose terms are gathered first, with the record's type and the fields that they are of.
bool mayGoAside(const Plan& plan, std::size_t changed)
{
    return changed >= RecordStore::kStoredAsideFrom && !plan.changesTypes &&
           std::ranges::none_of(plan.fields, [](Field field) {
               return std::ranges::find(kLinkFields, field) != std::end(kLinkFields);
           });
}

// The record as its fields of `read` were before the change, of none (which the change tells of as changed),
// and after it.
struct Saving {
    std::string before, after;

    Saving(const Plan::Changing& changing, std::span<const Field> read)
    {
        RecordDraft was, is;
        for (const Field field : changing.change.set) {
            if (std::ranges::find(read, field) != read.end())
                is.copyField(field, changing.change.staged);
        }
        was.type = is.type = changing.type;
        before = was.pack();
        after = is.pack();
    }
};

// What the extensions note of a slice of the changed records, in their order: made on a thread of the pool,
// or where none has taken it when it is noted, by the thread that notes them.
struct NotedSlice {
    std::span<const int> numbers;
    std::atomic<bool> taken = false;
    std::vector<NotedAside::Noting> noted;
    std::exception_ptr failure;
    std::promise<void> made;
    std::future<void> end = made.get_future();
};

constexpr std::size_t kNotedSlice = 4'096;
// Of slices made at once, ahead of the one noted.
constexpr std::size_t kSlicesAhead = 4;

using Notes = std::vector<std::shared_ptr<NotedAside>>;

void makeNoted(const Plan& plan, std::span<const Field> read, const Notes& notes, NotedSlice& slice)
{
    slice.noted.reserve(slice.numbers.size() * notes.size());
    for (const int number : slice.numbers) {
        const Saving saving(plan.changing(number), read);
        const RecordView before(number, saving.before), after(number, saving.after);
        for (const auto& note : notes)
            slice.noted.push_back(note->ahead(before, after));
    }
}

// Noted in the records' order while the next slices are made: made on one thread alone, the terms of a
// million's keywords took it 400 ms.
void noteAhead(const Plan& plan, std::span<const int> changed, std::span<const Field> read,
               const Notes& notes)
{
    std::deque<std::shared_ptr<NotedSlice>> coming;
    // What a thread of the pool makes reads the plan and the notes: none outlives this.
    const auto waitForAll = qScopeGuard([&coming] {
        for (const auto& slice : coming) {
            if (slice->taken.exchange(true))
                slice->end.wait();
        }
    });
    std::size_t next = 0;
    const auto makeNext = [&] {
        auto slice = std::make_shared<NotedSlice>();
        slice->numbers = changed.subspan(next, std::min(kNotedSlice, changed.size() - next));
        next += slice->numbers.size();
        QThreadPool::globalInstance()->start([&plan, read, &notes, slice] {
            if (slice->taken.exchange(true))
                return;
            try {
                makeNoted(plan, read, notes, *slice);
            } catch (...) {
                slice->failure = std::current_exception();
            }
            slice->made.set_value();
        });
        coming.push_back(std::move(slice));
    };
    while (coming.size() < kSlicesAhead && next < changed.size())
        makeNext();
    while (!coming.empty()) {
        const std::shared_ptr<NotedSlice> slice = coming.front();
        if (!slice->taken.exchange(true)) {
            coming.pop_front();
            makeNoted(plan, read, notes, *slice);
        } else {
            slice->end.wait();
            coming.pop_front();
            if (slice->failure)
                std::rethrow_exception(slice->failure);
        }
        if (next < changed.size())
            makeNext();
        for (const NotedAside::Noting& noting : slice->noted) {
            if (noting)
                noting();
        }
    }
}

// What the change brings to the extensions that read its fields, as saving each record would, such as the
// names and keywords of the term lists: made on a thread of its own while the change is stored, and written
// in its own transaction, after the records, so that the file has both or neither. The extensions that make
// nothing of it aside are told in a transaction of their own.
AsideNotes gatherNotes(Library& library, const std::shared_ptr<const Plan>& plan,
                       std::span<const int> changed, IProgress* progress)
{
    Notes notes;
    std::vector<LibraryExtension*> others;
    std::vector<Field> read;
    for (const auto& extension : library.extensions()) {
        std::vector<Field> reads;
        for (const Field field : plan->fields) {
            if (extension->readsChanged(field)) {
                reads.push_back(field);
                if (std::ranges::find(read, field) == read.end())
                    read.push_back(field);
            }
        }
        if (reads.empty())
            continue;
        if (auto noted = extension->notesAside(reads))
            notes.push_back(std::move(noted));
        else
            others.push_back(extension.get());
    }
    if (!others.empty()) {
        ProgressScope steps(progress, changed.size(), "IDS_ENGINE_CHANGING");
        Transaction transaction(library, Transaction::Durability::Deferred);
        transaction.serveThrough(progress);
        for (const int number : changed) {
            steps.step();
            const Saving saving(plan->changing(number), read);
            const RecordView before(number, saving.before), after(number, saving.after);
            for (LibraryExtension* other : others)
                other->onRecordSaved(transaction, before, after, TermUpdate::Changed);
        }
        transaction.commit(progress);
    }
    if (notes.empty())
        return {};
    AsideNotes aside;
    aside.ended = [notes] {
        for (const auto& note : notes)
            note->ended();
    };
    aside.writes =
        std::async(std::launch::async, [plan, changed = std::vector<int>(changed.begin(), changed.end()),
                                        read, notes] {
            noteAhead(*plan, changed, read, notes);
            std::vector<NotedAside::Write> writes;
            for (const auto& note : notes)
                writes.push_back(note->noted());
            return writes;
        }).share();
    return aside;
}

// The user's change-case list: phrases, as acronyms, that a change of case leaves as they are written.
std::vector<std::wstring> keptByChangeOfCase()
{
    std::vector<std::wstring> phrases;
    using Quillmark::IWordListService;
    if (const auto lists = Service<IWordListService>(ServiceID::WordLists)) {
        for (const std::string& phrase : lists->GetWords(IWordListService::List::ChangeCase))
            phrases.push_back(UTF8ToWide(phrase));
    }
    return phrases;
}

// Works out on several threads what changes in each record, then stores those that change, with the names
// and keywords that they bring to the term lists: many, aside (RecordStore::editAside), the terms in the
// same transaction; else in one transaction. Answers the sum of the counts. The reckoner must be safe to call
// on several threads at once.
std::int64_t storeChanges(const IRecordList& records, IProgress* progress, const Reckoner& reckon)
{
    const std::span<const RecordId> ids = records.GetRecordIDs();
    if (ids.empty())
        return 0;
    Library& library = Library::Holding(ids.front());
    // Worked out from what the change before it made once that is stored, which takes it back should it fail.
    library.awaitChangeAside(progress);
    const std::shared_ptr<Plan> plan = newPlan();
    const int last = std::ranges::max(ids, {}, &RecordId::number).number;
    plan->changeOf = std::vector<std::atomic<const Plan::Changing*>>(static_cast<std::size_t>(last) + 1);
    {
        ProgressScope steps(progress, ids.size(), "IDS_ENGINE_SEARCHING");
        ScanRecords(ids, steps, [&] {
            return [&gathered = plan->gathered.emplace_back(), &changeOf = plan->changeOf, &reckon,
                    ids](std::size_t position, const RecordView& record) {
                Change change = reckon(record);
                if (change.fields.empty() && !change.type)
                    return;
                gathered.count += change.count;
                gathered.changesTypes = gathered.changesTypes || change.type;
                // Converted here, on this thread, so that storing them only copies them.
                change.set.reserve(change.fields.size());
                for (auto& [field, text] : change.fields) {
                    change.staged.setStyledText(field, std::exchange(text, {}));
                    change.set.push_back(field);
                    if (std::ranges::find(gathered.fields, field) == gathered.fields.end())
                        gathered.fields.push_back(field);
                }
                change.fields = {};
                const Plan::Changing& changing =
                    gathered.changes.emplace_back(ids[position], std::move(change), record.type());
                changeOf[static_cast<std::size_t>(changing.id.number)].store(&changing,
                                                                             std::memory_order_relaxed);
            };
        });
    }
    std::int64_t count = 0;
    std::size_t changing = 0;
    for (const Plan::Gathered& gathered : plan->gathered) {
        count += gathered.count;
        changing += gathered.changes.size();
        plan->changesTypes = plan->changesTypes || gathered.changesTypes;
        for (const Field field : gathered.fields) {
            if (std::ranges::find(plan->fields, field) == plan->fields.end())
                plan->fields.push_back(field);
        }
    }
    // Their numbers in order, read from those placed: sorting a million took the window 100 to 200 ms,
    // reading the list again out of its order 100 ms, making a list of their ids and copying it 30 ms.
    std::vector<int> changed;
    changed.reserve(changing);
    for (std::size_t number = 0; number < plan->changeOf.size(); ++number) {
        if (plan->changeOf[number].load(std::memory_order_relaxed))
            changed.push_back(static_cast<int>(number));
    }
    ServeWindow(progress);
    if (library.canChangeAside() && mayGoAside(*plan, changed.size())) {
        AsideNotes notes = gatherNotes(library, plan, changed, progress);
        // A change before it may take back where the records are; one that only sets fields, it goes after.
        if (!library.mayGoAfterAside())
            library.awaitChangeAside();
        // In the numbers' order where the list is of one place, as a rule: in the list's, as the window
        // sorts it by author, each look-up of a million went all over memory (30 to 40 ms); the ids of the
        // plan lie all over it too.
        const DatabaseKey key = ids.front().database;
        if (std::ranges::all_of(ids, [&](const RecordId& id) { return id.database == key; })) {
            for (const int number : changed)
                Require(library.placeOf({key, number}) != Place::Nowhere, Status::NotFound);
        } else {
            for (const RecordId& id : ids) {
                if (plan->changeOf[static_cast<std::size_t>(id.number)].load(std::memory_order_relaxed))
                    Require(library.placeOf(id) != Place::Nowhere, Status::NotFound);
            }
        }
        // Revised without a draft of each record: the threads that revise the records ahead of the writer
        // made one of every field of each.
        library.records().editAside(
            std::move(changed),
            [plan](int number) -> PendingEdit::Setting {
                const Change& change = plan->of(number);
                return {change.staged, change.set};
            },
            plan->fields, std::move(notes));
        return count;
    }
    std::vector<RecordId> changedIds;
    changedIds.reserve(changed.size());
    for (const int number : changed)
        changedIds.push_back(plan->changing(number).id);
    EditRecords(
        *CreateInstance<RecordList>(std::move(changedIds)), progress,
        [&](Transaction&, int number, RecordDraft& record) { apply(plan->of(number), record); },
        TermUpdate::Changed, DiskWait::Aside);
    return count;
}

} // namespace

int ReplaceMatches(CStyledString& text, const IDatabaseExtension::Replacement& how)
{
    return ReplaceMatches(text, how, FromServiceText(how.replacement));
}

int ReplaceMatches(CStyledString& text, const IDatabaseExtension::Replacement& how,
                   const CStyledString& replacement)
{
    const std::wstring find = UTF8ToWide(how.find);
    if (find.empty() || text.length() < static_cast<int>(find.size()))
        return 0;
    const std::wstring& original = text.text();
    const std::wstring haystack = how.matchCase ? original : Orvane::ToLower(original);
    const std::wstring needle = how.matchCase ? find : Orvane::ToLower(find);
    const bool plain = isPlain(replacement);
    const bool startsWithLetter = Orvane::IsLetter(find.front()),
               endsWithLetter = Orvane::IsLetter(find.back());

    // Both from front to back: a field of many runs and many matches would take a time that grows with the
    // square of its length.
    CStyledPieces matches(text), kept(text);
    CStyledString result;
    int count = 0;
    std::size_t done = 0;
    for (std::size_t at = haystack.find(needle); at != haystack.npos; at = haystack.find(needle, at)) {
        const std::size_t end = at + needle.size();
        if (how.wholeWords && !isWordEdge(original, at, end, startsWithLetter, endsWithLetter)) {
            ++at;
            continue;
        }
        const std::wstring_view matched = std::wstring_view(original).substr(at, needle.size());
        std::wstring words =
            how.retainCapitalisation ? caseLike(matched, replacement.text()) : replacement.text();
        const CStyledString was = matches.Mid(static_cast<int>(at), static_cast<int>(needle.size()));
        const CStyledString piece =
            plain ? CStyledString(words, was.styleAt(0)) : CStyledString::FromRuns(words, replacement.runs());
        // What it already reads, as "cell" by "cell" where the case isn't matched, is no change.
        if (piece != was) {
            result += kept.Mid(static_cast<int>(done), static_cast<int>(at - done));
            result += piece;
            done = end;
            ++count;
        }
        at = end;
    }
    if (count > 0) {
        result += kept.Mid(static_cast<int>(done), text.length());
        text = std::move(result);
    }
    return count;
}

int ChangeField(const IRecordList& records, const IDatabaseExtension::FieldChange& change,
                IProgress* progress)
{
    using Edit = IDatabaseExtension::FieldChange::Edit;
    Require(IsStoredField(change.field), Status::NotFound);
    const CStyledString text = FromServiceText(change.text);
    const std::vector<std::wstring> keptPhrases =
        change.edit == Edit::ChangeCase ? keptByChangeOfCase() : std::vector<std::wstring>{};
    return static_cast<int>(storeChanges(records, progress, [&](const RecordView& record) -> Change {
        const CStyledString before = RecordDraft::StyledText(record, change.field);
        CStyledString after;
        switch (change.edit) {
        case Edit::InsertAfter:
            after = before;
            if (change.spaceBefore)
                after += L' ';
            after += text;
            break;
        case Edit::InsertBefore:
            after = text;
            if (change.spaceAfter)
                after += L' ';
            after += before;
            break;
        case Edit::Replace: after = text; break;
        case Edit::Clear: break;
        case Edit::ChangeCase:
            after = before;
            Orvane::SetCase(after, static_cast<Orvane::TextCases>(change.textCase), keptPhrases);
            break;
        }
        if (after == before)
            return {};
        return {{{change.field, std::move(after)}}, std::nullopt, 1};
    }));
}

int MoveField(const IRecordList& records, const IDatabaseExtension::FieldMove& move, IProgress* progress)
{
    using Place = IDatabaseExtension::FieldMove::Place;
    // The record number can only be copied.
    const bool fromNumber = move.source == Field::RecordNumber && move.copy;
    Require((IsStoredField(move.source) || fromNumber) && IsStoredField(move.destination) &&
                move.source != move.destination,
            Status::NotFound);
    return static_cast<int>(storeChanges(records, progress, [&](const RecordView& record) -> Change {
        CStyledString source = fromNumber ? CStyledString(std::to_wstring(record.number()))
                                          : RecordDraft::StyledText(record, move.source);
        CStyledString destination = RecordDraft::StyledText(record, move.destination);
        if (source.empty() && (move.place != Place::Replace || move.skipEmptySources || destination.empty()))
            return {};
        // A copy over what the destination reads already changes nothing.
        if (move.place == Place::Replace && move.copy && source == destination)
            return {};
        if (move.place == Place::After && !destination.empty())
            destination += L' ';
        if (move.place == Place::Before && !destination.empty())
            source += L' ';
        switch (move.place) {
        case Place::After: destination += source; break;
        case Place::Before: destination = source + destination; break;
        case Place::Replace: destination = source; break;
        }
        Change change{{{move.destination, std::move(destination)}}, std::nullopt, 1};
        if (!move.copy)
            change.fields.emplace_back(move.source, CStyledString());
        return change;
    }));
}

std::int64_t ReplaceText(const IRecordList& records, std::span<const Field> fields, bool excluding,
                         const IDatabaseExtension::Replacement& how, IProgress* progress)
{
    Require(!how.find.empty(), Status::NullParameter);
    const CStyledString replacement = FromServiceText(how.replacement);
    return storeChanges(records, progress, [&](const RecordView& record) {
        Change change;
        for (const auto& value : record.values()) {
            const bool listed = std::ranges::find(fields, value.field) != fields.end();
            if (listed == excluding || !IsStoredField(value.field))
                continue;
            // Of the value alone: with a draft of every field of each record, the scan of a change of text in
            // the titles took half as long again.
            CStyledString text = RecordDraft::StyledText(value);
            if (const int count = ReplaceMatches(text, how, replacement); count > 0) {
                change.fields.emplace_back(value.field, std::move(text));
                change.count += count;
            }
        }
        return change;
    });
}

std::int64_t ChangeType(const IRecordList& records, RefType from, RefType to, IProgress* progress)
{
    return storeChanges(records, progress, [&](const RecordView& record) -> Change {
        if (record.type() != from || from == to)
            return {};
        return {{}, to, 1};
    });
}

} // namespace Engine
