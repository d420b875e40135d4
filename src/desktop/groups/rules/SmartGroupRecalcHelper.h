#pragma once

#include "desktop/groups/rules/CGroupIdleTask.h"
#include "services/IDatabase.h"

#include <chrono>
#include <deque>

// The records that a group's search has still to test, and the testing of them in slices. The group changes
// once for each list of records, when all of it has been tested, as its slices have found.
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

    // The list must not change afterwards.
    void TrackChangedRecords(RecordList records);
    // Every record of the library is to be tested.
    void DoFullReset();
    bool NothingToRecalc() const { return !m_testsAll && m_pending.empty(); }

    // Tests one slice and answers whether the members have changed. After a failure, which is thrown, the
    // next slice starts over with the whole library.
    bool RecalcBatch(OVServices::IDatabase& database, OVServices::IGroup& group, std::string_view query);

private:
    bool testNextSlice(OVServices::IDatabase& database, OVServices::IGroup& group, std::string_view query);
    void resize(int tested, std::chrono::nanoseconds took);

    bool m_testsAll = false;
    std::deque<RecordList> m_pending;
    int m_tested = 0;          // How many of the first pending list.
    MembershipChange m_change; // What those ask of the group.
    int m_sliceSize = kFirstSlice;
};
