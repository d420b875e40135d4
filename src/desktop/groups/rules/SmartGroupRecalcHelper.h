#pragma once

#include "services/IDatabase.h"

#include <deque>

// The records that a group's search has still to test, and the testing of them in slices. The group changes
// once for each list of records, when all of it has been tested.
class SmartGroupRecalcHelper {
public:
    using RecordList = CBasePtr<OVServices::IRecordList>;

    // Enough for the engine to use several threads, and few enough for one to be done within a frame or two.
    static constexpr int kBatchSize = 16 * 1024;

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

    bool m_testsAll = false;
    std::deque<RecordList> m_pending;
    int m_tested = 0;   // How many of the first pending list.
    RecordList m_found; // The hits among those.
};
