#pragma once

#include "engine/store/Library.h"
#include "engine/store/records/RecordList.h"
#include "engine/store/sql/ComputedList.h"
#include "foundation/search/SortSpec.h"

#include <functional>
#include <memory>
#include <unordered_set>

namespace Engine {

class NumberSet;
class SortOrder;

// The order in which a whole library was last sorted. Asking for it again costs only the records that have
// changed since, also in the next run.
class LibrarySort {
public:
    explicit LibrarySort(Library& library) : m_library(library) {}
    void load();
    void save(Transaction& transaction);
    // An order sorted afresh waits to be kept, which idle time sees to, so that the next opening finds it
    // even after this one ends unclosed.
    bool isSaveDue() const { return m_saveDue; }
    // `fields`, where known, are those that changed in the records of `changes.changed`, with
    // ReferenceType for the type: a record whose keys read none of them keeps its place.
    void noteChanges(const OVServices::RecordChanges& changes, const std::vector<Field>* fields = nullptr);

    // Whether the library keeps that order now, which `sorted` then answers with at once.
    bool keeps(const SortOrder& order) const;
    // Whether it keeps that order and `ids` are what `sorted` answers in it now, told without making them.
    bool keeps(const SortOrder& order, std::span<const RecordId> ids);
    // All records outside the Trash; equal ones by number. Waits for a sort in that order under way aside.
    std::vector<RecordId> sorted(const SortOrder& order, OVServices::IProgress* progress);
    // Those of `held`, so many at most, as `sorted` answers them: picked out of the kept order by number, the
    // ids of the others not made. Picking a quick search's 594,647 out of the million ids took the window 17
    // to 19 ms.
    std::vector<RecordId> sortedAmong(const SortOrder& order, const NumberSet& held, std::size_t count);

    using Sorted = std::function<void(Status status, std::vector<RecordId> sorted)>;
    // As sorted, without holding up the main thread: unless the library keeps that order, or can't be read
    // on other threads now, which `done` is told at once, its records are sorted on threads of the pool as
    // they are now, and `done` is told on the main thread, with what changed meanwhile in its place. It is
    // not told when the library closes first, and is told Cancelled when a sort aside in another order takes
    // the place of this one. A yielding sort's helpers leave the processor to other threads first.
    void sortAside(std::string_view sortXml, bool yielding, Sorted done);
    // The same for a list of the library's records, or of its Trash's, which `place` says: those changed
    // meanwhile take their places, those that have left that place are left out, and none is added. Picked
    // out of the library's order where it keeps that one or is sorting the library in it aside. One list is
    // sorted aside at a time: the next takes the place of the one before, which is told Cancelled.
    void sortAside(std::span<const RecordId> ids, Place place, std::string_view sortXml, bool yielding,
                   Sorted done);
    // As the library closes: the sorts under way aside stop, and their callers aren't told.
    void stopAside();
    // The whole library as it was last handed out in its order, where it keeps that order still and the list
    // is as it was handed, for all references shown again as they are: their million ids made afresh each
    // time, only to be found the same as those shown, took the window 13 to 20 ms of page faults. Null
    // otherwise, or while a sort of the library is under way aside.
    CBasePtr<OVServices::IRecordList> handedAgain(std::string_view sortXml);
    // The whole library in an order that `sortAside` answered with.
    void handedOut(CBasePtr<RecordList> list);

private:
    struct Aside;

    // Of `ids`, or where there are none of the library's `numbers`, whose ids are made on the pool's thread.
    std::shared_ptr<Aside> startAside(std::string_view sortXml, bool yielding, std::vector<RecordId> ids,
                                      std::vector<int> numbers, Place place, bool whole);
    void handOverAside(const std::shared_ptr<Aside>& aside);
    void noteChangesAside(Aside& aside, const OVServices::RecordChanges& changes,
                          const std::vector<Field>* fields) const;
    // Its order, whose numbers those are, becomes the library's, what changed meanwhile still to be placed.
    void adopt(const Aside& aside, std::vector<int> numbers);
    // Into the order of the rest, which `numbers` is, or of those that weren't changed: those of `changed`
    // that are in `place` now, or only those of them that `numbers` held.
    void place(std::vector<int>& numbers, const std::unordered_set<int>& changed, const SortOrder& order,
               Place place, bool takesInNew) const;
    void placeChangedRecords(const SortOrder& order);
    // Waits for a sort in that order under way aside, as `sorted` does; whether the library keeps that order
    // then, its changed records placed.
    bool awaitKept(const SortOrder& order, OVServices::IProgress* progress);

    Library& m_library;
    ComputedList m_order;                   // With no basis when it is of no use.
    std::vector<SortSpec::SortItem> m_keys; // Its keys, where known.
    std::unordered_set<int> m_changed;
    bool m_unsaved = false;
    bool m_saveDue = false;
    std::shared_ptr<Aside> m_aside;     // The whole library's sort under way aside.
    std::shared_ptr<Aside> m_listAside; // A list's.
    CBasePtr<RecordList> m_handed;      // With its changes' count as it was handed.
    std::uint64_t m_handedChanges = 0;
};

} // namespace Engine
