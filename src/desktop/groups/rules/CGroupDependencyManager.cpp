#include "desktop/groups/rules/CGroupDependencyManager.h"

#include "desktop/groups/rules/CSetSearchGroupTask.h"
#include "desktop/groups/rules/CSmartGroupTask.h"
#include "desktop/shell/idle/CIdleTaskManager.h"
#include "foundation/failure/StatusError.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseService.h"

#include <QDeadlineTimer>

using namespace OVServices;

namespace {

// No further task is begun after this, so that the window gets its turn.
constexpr std::chrono::milliseconds kSliceTime{5};
// Nor after so long of the window's pass of events in which the slice runs, so that the pass ends within a
// frame: after a paint of the rows that took 8 to 10 ms at a load of 10, a slice of 5 ms took the scroll of
// the first pages of a million 13 to 25 ms. A shorter slice after every paint spread the groups' work over
// more of those pages. Each slice does some work, so that the groups get on while the window paints without
// a pause.
constexpr std::chrono::milliseconds kPassTime{14};
constexpr std::chrono::milliseconds kLeastSlice{1};
// Fewer changed records than this are listed as they are, whatever the library's size.
constexpr std::ptrdiff_t kWholeLibraryFrom = 4096;

} // namespace

CGroupDependencyManager::CGroupDependencyManager(CBasePtr<IDatabase> database,
                                                 std::function<void()> completed)
    : m_database(std::move(database)), m_completed(std::move(completed))
{
    CDatabaseNotificationHelper::RegisterClient(m_database.get(), this);
}

void CGroupDependencyManager::RegisterGroup(const CBasePtr<IGroup>& group)
{
    const std::string id = group->GetID();
    const GroupType type = group->GetType();
    if (m_types.contains(id))
        return;
    if (type == GroupType::Smart)
        RegisterTask(std::make_unique<CSmartGroupTask>(m_database, group));
    else if (type == GroupType::Combined)
        RegisterTask(std::make_unique<CSetSearchGroupTask>(m_database, group));
    m_types.emplace(id, type);
    triggerDependents(id, type);
}

void CGroupDependencyManager::RegisterTask(std::unique_ptr<CGroupIdleTask> task)
{
    if (!m_types.emplace(task->groupId(), task->groupType()).second)
        return;
    task->setWoken([this] { StartIdling(); });
    task->setLibraryRecords([this] { return libraryRecords(); });
    task->setAwaited([this, id = task->groupId()] { return m_preferred == id; });
    killIfCircular(*m_tasks.emplace_back(std::move(task)));
    StartIdling();
}

void CGroupDependencyManager::ReportChange(std::string_view groupId)
{
    const auto known = m_types.find(groupId);
    if (known == m_types.end())
        return;
    if (CGroupIdleTask* task = findTask(groupId)) {
        task->HintForRuleChanged();
        killIfCircular(*task);
    }
    triggerDependents(groupId, known->second);
}

bool CGroupDependencyManager::isDead(std::string_view groupId) const
{
    const CGroupIdleTask* task = findTask(groupId);
    return task && task->isDead();
}

bool CGroupDependencyManager::hasDependents(std::string_view groupId) const
{
    return std::ranges::any_of(
        m_tasks, [&](const auto& task) { return std::ranges::count(task->GetDependencies(), groupId) > 0; });
}

// The engine takes deleted records out of every group itself.
void CGroupDependencyManager::OnRecordsChanged(const RecordChanges& changes)
{
    if (!changes.created.empty() || !changes.deleted.empty() || !changes.damaged.empty())
        m_libraryRecords = nullptr;
    const auto outsideTrash = [key = m_database->GetKey()](const RecordId& id) { return id.database == key; };
    const bool anyCreated = std::ranges::any_of(changes.created, outsideTrash);
    StartIdling();
    if (m_hint && m_hint->wholeLibrary) {
        m_hint->hint.anyCreated |= anyCreated;
        return;
    }
    const auto count = std::ranges::count_if(changes.created, outsideTrash) +
                       std::ranges::count_if(changes.changed, outsideTrash);
    // A change of most of the library, as a tool's of every reference, has the tasks look at all of it: a
    // list of a million changed ones, made here, held the window 80 ms.
    if (count >= std::max<std::ptrdiff_t>(kWholeLibraryFrom, m_database->GetRecordCount() / 2)) {
        m_hint = {{nullptr, anyCreated || (m_hint && m_hint->hint.anyCreated)}, true};
        return;
    }
    // An import's changes hold a million records: they are copied once.
    std::vector<RecordId> touched;
    touched.reserve(static_cast<std::size_t>(count));
    std::ranges::copy_if(changes.created, std::back_inserter(touched), outsideTrash);
    std::ranges::copy_if(changes.changed, std::back_inserter(touched), outsideTrash);
    auto records = GetDatabaseService()->CreateRecordList(touched);
    touched = {};
    if (m_hint) {
        ThrowOnError(m_hint->hint.records->AddRecords(*records));
        m_hint->hint.anyCreated |= anyCreated;
    } else {
        m_hint = {{std::move(records), anyCreated}, false};
    }
}

void CGroupDependencyManager::OnGroupDeleted(std::string_view groupId)
{
    const auto known = m_types.find(groupId);
    if (known == m_types.end())
        return;
    std::erase_if(m_tasks, [&](const auto& task) { return task->groupId() == groupId; });
    triggerDependents(groupId, known->second);
    m_types.erase(known);
}

bool CGroupDependencyManager::OnIdleTask()
{
    if (m_database->IsBusy())
        return false;
    if (auto pending = std::exchange(m_hint, std::nullopt)) {
        // The library as it is now, with the records created since.
        if (pending->wholeLibrary)
            pending->hint.records = libraryRecords();
        for (const auto& task : m_tasks)
            task->HintForExecute(pending->hint);
    }

    bool changed = false;
    CGroupIdleTask* task = nextTask();
    for (const QDeadlineTimer deadline = turnEnd(); task && !deadline.hasExpired(); task = nextTask()) {
        if (task->Execute(deadline)) {
            changed = true;
            triggerDependents(task->groupId(), task->groupType());
        }
        if (task->yieldedTurn())
            break;
    }
    // A task that waits for work on the pool wakes this when that ends; parked meanwhile, it is no turn of
    // the window's thread, and the application still counts as busy.
    if (!task && !IsWaiting())
        StopIdling();
    if (changed)
        m_completed();
    return task != nullptr;
}

QDeadlineTimer CGroupDependencyManager::turnEnd() const
{
    const auto inPass = CIdleTaskManager::shared().timeInPass();
    return QDeadlineTimer(inPass ? std::clamp(kPassTime - *inPass, kLeastSlice, kSliceTime) : kSliceTime);
}

CGroupIdleTask::RecordList CGroupDependencyManager::libraryRecords()
{
    if (!m_libraryRecords)
        ThrowOnError(m_database->GetAllRecords(m_libraryRecords));
    return m_libraryRecords;
}

bool CGroupDependencyManager::IsWaiting() const
{
    return std::ranges::any_of(m_tasks, &CGroupIdleTask::isWaiting);
}

CGroupIdleTask* CGroupDependencyManager::findTask(std::string_view groupId) const
{
    const auto found = std::ranges::find(m_tasks, groupId, &CGroupIdleTask::groupId);
    return found == m_tasks.end() ? nullptr : found->get();
}

CGroupIdleTask* CGroupDependencyManager::nextTask() const
{
    if (CGroupIdleTask* preferred = findTask(m_preferred); preferred && isReady(*preferred))
        return preferred;
    const auto found = std::ranges::find_if(m_tasks, [this](const auto& task) { return isReady(*task); });
    return found == m_tasks.end() ? nullptr : found->get();
}

bool CGroupDependencyManager::isReady(const CGroupIdleTask& task) const
{
    return task.isDue() && std::ranges::none_of(m_tasks, [&](const auto& other) {
               return other->isDue() && task.uses(other->groupId(), other->groupType());
           });
}

void CGroupDependencyManager::triggerDependents(std::string_view groupId, GroupType type)
{
    for (const auto& task : m_tasks) {
        if (task->uses(groupId, type))
            task->HintForGroupChanged();
    }
    StartIdling();
}

void CGroupDependencyManager::killIfCircular(CGroupIdleTask& task) const
{
    std::set<const CGroupIdleTask*> seen;
    for (std::vector<const CGroupIdleTask*> open{&task}; !open.empty();) {
        const CGroupIdleTask* next = open.back();
        open.pop_back();
        for (const std::string& id : next->GetDependencies()) {
            const CGroupIdleTask* provider = findTask(id);
            if (provider == &task)
                return task.Kill();
            if (provider && seen.insert(provider).second)
                open.push_back(provider);
        }
    }
}
