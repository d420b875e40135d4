#pragma once

#include "desktop/groups/rules/CGroupIdleTask.h"

#include <deque>
#include <optional>

class AutoGroupSettings;

// Unfiled: the references that are in no plain group and, if the user so chooses, in no smart group.
class IUnfiledGroup : public CGroupIdleTask {
public:
    IUnfiledGroup(CBasePtr<OVServices::IDatabase> database, CBasePtr<OVServices::IGroup> group,
                  const AutoGroupSettings& settings);

    void HintForExecute(const Hint& hint) override;
    void HintForRuleChanged() override { testAll(); }
    void HintForGroupChanged() override;
    bool uses(std::string_view, OVServices::GroupType type) const override { return files(type); }

    // The records that one turn tests: a pass over a million in one took the window 70 ms.
    static constexpr int kSlice = 16 * 1024;

private:
    // A bit for each record number up to the highest that is filed.
    using Filed = std::vector<std::uint64_t>;
    // A list tested a slice at a time, by the filing as it was when the pass began; the group changes once,
    // at its end.
    struct Pass {
        RecordList records;
        bool all = false; // The library: members that aren't found leave.
        Filed filed;
        int tested = 0;
        // With room for all that it tests, given to the group at the end: grown a slice at a time, each
        // growth touched the whole afresh, up to 2,000 page faults in a turn at a million.
        std::vector<RecordId> found;
        bool endsNow = false; // All are tested, and the end has a turn of its own.
    };

    // The groups that file records. The first time, as the library opens and their members come from the
    // disk, they are read at a turn until a slice's members are read or the turn's time is up: reading 900
    // groups then took the window 50 ms at a million. Later they are in memory, and read in one turn.
    struct Gathering {
        std::vector<std::string> ids;
        std::size_t read = 0;
        Filed filed;
    };

    bool executeTask() override;
    bool ExecuteCompleted() const override
    {
        return !m_pass && !m_gathering && !m_testsAll && m_untested.empty();
    }
    // The pass under way is begun again, with the filing as it is now.
    void restartPass();
    void beginPass(RecordList records, bool all, Filed filed);
    bool testSlice();
    bool files(OVServices::GroupType type) const;
    // Once every group is read; until then, none.
    std::optional<Filed> filedNumbers();
    // Those whose filing has changed since the last run leave or join.
    bool followFiling(const Filed& filed);
    void testAll();

    const AutoGroupSettings& m_settings;
    bool m_testsAll = true;
    bool m_filingChanged = false;
    Filed m_filed;                     // As the last run found it.
    std::deque<RecordList> m_untested; // Created since the last run, while it doesn't test all.
    std::optional<Pass> m_pass;
    std::optional<Gathering> m_gathering; // Begun again as the groups change.
    bool m_gatheredOnce = false;
};
