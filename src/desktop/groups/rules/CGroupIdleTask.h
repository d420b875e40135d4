#pragma once

#include "services/IDatabase.h"

#include <QDeadlineTimer>

#include <functional>

// Keeps the members of one group in step with its rule. CGroupDependencyManager tells it what has changed and
// gives it its turns; a new task is due.
class CGroupIdleTask {
public:
    using RecordList = CBasePtr<OVServices::IRecordList>;

    // The records that were created or changed since the last hint. All tasks share the list.
    struct Hint {
        RecordList records;
        bool anyCreated = false;
    };

    CGroupIdleTask(CBasePtr<OVServices::IDatabase> database, CBasePtr<OVServices::IGroup> group);
    virtual ~CGroupIdleTask() = default;

    const std::string& groupId() const { return m_groupId; }
    OVServices::GroupType groupType() const { return m_group->GetType(); }

    virtual void HintForExecute(const Hint& hint) = 0;
    // What is stored with the group, or the setting behind its rule, may be different now.
    virtual void HintForRuleChanged() {}
    // A group that it uses has changed, or come or gone.
    virtual void HintForGroupChanged() { trigger(); }
    // The groups that the rule names.
    virtual std::span<const std::string> GetDependencies() const { return {}; }
    // Whether the result depends on that group's members.
    virtual bool uses(std::string_view groupId, OVServices::GroupType type) const;
    // The rule names itself, through other groups: it is unusable until it is edited.
    virtual void Kill() {}

    void trigger() { m_due = true; }
    bool isDue() const { return m_due; }
    // Work on the pool is under way, at whose end, on the main thread, the task wakes: it is due again, and
    // what gives it its turns is told.
    virtual bool isWaiting() const { return false; }
    void setWoken(std::function<void()> woken) { m_woken = std::move(woken); }
    // Where the library's records come from, which all tasks share; else each asks the library itself.
    void setLibraryRecords(std::function<RecordList()> records) { m_libraryRecords = std::move(records); }
    // Whether the user is looking at the group now, and so waits for what the pool works out for it.
    void setAwaited(std::function<bool()> awaited) { m_awaited = std::move(awaited); }
    // Whether its last run failed.
    bool isDead() const { return m_dead; }
    // Does one slice of the work, which ends by the end of the turn that gives it, if not before. True when
    // the members have changed, or the task has died or revived.
    bool Execute(QDeadlineTimer turnEnd = QDeadlineTimer(QDeadlineTimer::Forever));
    // Whether its last slice left the rest of the turn to the window, its next piece of work being one that
    // can't stop midway and begins the next turn.
    bool yieldedTurn() const { return m_yielded; }

protected:
    // Answers whether the members have changed; a failure is thrown as a StatusError.
    virtual bool executeTask() = 0;
    virtual bool ExecuteCompleted() const { return true; }

    OVServices::IDatabase& database() const { return *m_database; }
    OVServices::IGroup& group() const { return *m_group; }
    // Empty when the group has none of that name.
    std::string rule(std::string_view name) const;
    // When the turn of the slice under way ends: a slice whose work can stop at any point stops there.
    const QDeadlineTimer& turnEnd() const { return m_turnEnd; }
    void yieldTurn() { m_yielded = true; }
    // For the end of the work on the pool.
    void wake();
    bool isAwaited() const { return m_awaited && m_awaited(); }
    // A failure is thrown as a StatusError. The list must not change.
    RecordList libraryRecords() const;

private:
    CBasePtr<OVServices::IDatabase> m_database;
    CBasePtr<OVServices::IGroup> m_group;
    std::string m_groupId;
    std::function<void()> m_woken;
    std::function<RecordList()> m_libraryRecords;
    std::function<bool()> m_awaited;
    QDeadlineTimer m_turnEnd{QDeadlineTimer::Forever};
    bool m_due = true;
    bool m_dead = false;
    bool m_yielded = false;
};

// What makes exactly the found ones of the tested records members, touching no others.
struct MembershipChange {
    CBasePtr<OVServices::IRecordList> joining;
    CBasePtr<OVServices::IRecordList> leaving;
};
MembershipChange MembershipChangeOf(const OVServices::IGroup& group, const OVServices::IRecordList& tested,
                                    const CBasePtr<OVServices::IRecordList>& found);
// Answers whether anything has changed; a failure is thrown as a StatusError.
bool ApplyMembershipChange(OVServices::IGroup& group, const MembershipChange& change);

inline bool MergeGroupMembership(OVServices::IGroup& group, const OVServices::IRecordList& tested,
                                 const CBasePtr<OVServices::IRecordList>& found)
{
    return ApplyMembershipChange(group, MembershipChangeOf(group, tested, found));
}
