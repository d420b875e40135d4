#pragma once

#include "desktop/groups/rules/CGroupIdleTask.h"
#include "services/IDatabase.h"

#include <chrono>
#include <deque>
#include <functional>
#include <memory>

// The records that a group's search has still to test, and the testing of them in slices. The group changes
// once for each list of records, when all of it has been tested, as its slices have found. A list longer
// than a slice is searched aside, on the pool, as the library is when that search begins, and what it found
// is handed to the group in slices too, or to a group that has none as it is, in the turn that the search
// ends: at a million references a slice that read its records from the disk held the window 150 ms, and a
// copy of the million found 24 ms. Where the engine can't search it aside, it is tested in slices as a short
// one.
class SmartGroupRecalcHelper {
public:
    using RecordList = CBasePtr<OVServices::IRecordList>;

    // A slice is sized so that it takes about kSliceTime, by the time that the slice before took for its
    // records: a search of every field takes several times as long for each record as one of a year, and a
    // busy machine several times as long as an idle one. A slice of 16,384 records, enough for the engine to
    // use eight threads, took 21 to 110 ms at a million references on a busy machine, and stalled the window
    // as long.
    static constexpr std::chrono::milliseconds kSliceTime{20};
    static constexpr int kFirstSlice = 8192;
    static constexpr int kLeastSlice = 512;
    static constexpr int kMostSlice = 16 * 1024;

    // Called on the main thread when a search aside has ended, after which the next batch goes on.
    void setWake(std::function<void()> wake) { m_wake = std::move(wake); }
    // Where the library's records come from when all are tested; else from the library itself.
    void setLibraryRecords(std::function<RecordList()> records) { m_libraryRecords = std::move(records); }
    // Whether a search aside is under way, until which there is nothing to do.
    bool isWaiting() const { return m_aside && !m_aside->ended; }

    // The list must not change afterwards.
    void TrackChangedRecords(RecordList records);
    // Every record of the library is to be tested.
    void DoFullReset();
    bool NothingToRecalc() const { return !m_testsAll && m_pending.empty(); }

    // Tests one slice and answers whether the members have changed. After a failure, which is thrown, the
    // next slice starts over with the whole library. A search aside that the user waits for, as the shown
    // group's, goes promptly: yielding, a new smart group's search of every field of a million took 200 to
    // 235 ms on eight niced threads, where the window's own took 100 to 135 ms on fifteen.
    bool RecalcBatch(OVServices::IDatabase& database, OVServices::IGroup& group, std::string_view query,
                     bool awaited);

private:
    // What a search aside of the first pending list has found, and how much of that the slices have taken.
    struct Aside {
        bool ended = false;
        bool inSlices = false; // Not searched aside, but to be tested in slices here.
        OVServices::Status status = OVServices::Status::Ok;
        std::vector<RecordId> found; // In the order of the list searched.
        std::size_t taken = 0;
        std::function<void()> wake;
    };

    void searchAside(OVServices::IDatabase& database, std::string_view query, bool awaited);
    bool testNextSlice(OVServices::IDatabase& database, OVServices::IGroup& group, std::string_view query);
    // Those that the search aside found among the slice, which follows the slices before.
    RecordList foundAside(const OVServices::IRecordList& slice) const;
    void resize(int tested, std::chrono::nanoseconds took);

    bool m_testsAll = false;
    std::deque<RecordList> m_pending;
    int m_tested = 0;          // How many of the first pending list.
    MembershipChange m_change; // What those ask of the group.
    int m_sliceSize = kFirstSlice;
    std::shared_ptr<Aside> m_aside; // Of the first pending list.
    std::function<void()> m_wake;
    std::function<RecordList()> m_libraryRecords;
};
