#pragma once

#include "desktop/groups/rules/CGroupIdleTask.h"
#include "desktop/shell/idle/CIdleTask.h"
#include "gateway/DatabaseNotifications.h"

#include <map>
#include <memory>
#include <set>

// Keeps a library's computed groups current. It hears of every change, gathers what happens between two idle
// moments, and then runs the tasks that are due, each after those of the groups that it uses.
class CGroupDependencyManager : private CIdleTask, private CDatabaseNotificationClient {
public:
    // `completed` is called after a slice in which a group's members or state have changed.
    CGroupDependencyManager(CBasePtr<OVServices::IDatabase> database, std::function<void()> completed);

    // Makes a plain, smart or combined group known, with the task that its type needs. Once is enough.
    void RegisterGroup(const CBasePtr<OVServices::IGroup>& group);
    // For an automatic group. A second task for the same group is dropped.
    void RegisterTask(std::unique_ptr<CGroupIdleTask> task);
    // Has the group's task read its rule again, and the groups that use it recomputed.
    void ReportChange(std::string_view groupId);
    // This group, which the user is looking at, goes before the others.
    void prefer(std::string groupId) { m_preferred = std::move(groupId); }

    bool isDead(std::string_view groupId) const;
    // Whether a combined group names it.
    bool hasDependents(std::string_view groupId) const;

private:
    void OnRecordsChanged(const OVServices::RecordChanges& changes) override;
    void OnGroupChanged(std::string_view groupId) override { ReportChange(groupId); }
    void OnGroupDeleted(std::string_view groupId) override;
    void OnDatabaseClosed() override { StopIdling(); }
    bool OnIdleTask() override;
    bool IsWaiting() const override;

    CGroupIdleTask* findTask(std::string_view groupId) const;
    CGroupIdleTask* nextTask() const;
    bool isReady(const CGroupIdleTask& task) const;
    void triggerDependents(std::string_view groupId, OVServices::GroupType type);
    void killIfCircular(CGroupIdleTask& task) const;
    CGroupIdleTask::RecordList libraryRecords();
    QDeadlineTimer turnEnd() const;

    CBasePtr<OVServices::IDatabase> m_database;
    std::function<void()> m_completed;
    std::map<std::string, OVServices::GroupType, std::less<>> m_types;
    std::vector<std::unique_ptr<CGroupIdleTask>> m_tasks;
    std::string m_preferred;
    // What the tasks have not heard yet: those records, or the whole library, whose list they are given then.
    struct PendingHint {
        CGroupIdleTask::Hint hint;
        bool wholeLibrary = false;
    };
    std::optional<PendingHint> m_hint;
    // The library's records, which the tasks share until records come or go: at a million, each task's
    // own list of them held the window 15 to 45 ms.
    CGroupIdleTask::RecordList m_libraryRecords;
};
