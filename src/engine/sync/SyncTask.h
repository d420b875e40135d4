#pragma once

#include "web/sync/SyncReaders.h"
#include "web/sync/SyncSoapServer.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <future>
#include <vector>

namespace Engine {

// Runs the service's operations of a sync on a thread of the pool, one call at a time, and reports on the
// thread that asked. Every call first makes sure that the account is signed in. The bag and what it points
// at belong to the call until the report.
class SyncTask {
public:
    using Operation = void (*)(CSyncSoapServer&, const QMWebSync::Bag&);
    // 0, or the status that the call threw.
    using Report = std::function<void(int status)>;

    SyncTask() = default;
    // Ends the call in flight and waits for its thread; its report is not made.
    ~SyncTask();
    SyncTask(const SyncTask&) = delete;
    SyncTask& operator=(const SyncTask&) = delete;

    // The bag must outlive the call; nothing else may use it meanwhile.
    void Invoke(std::vector<Operation> operations, const QMWebSync::Bag& details, Report report);
    // Work that is done during each call while the run writes nothing: asked for as each call goes, and
    // waited for before the call reports.
    void setBetweenCalls(std::function<std::shared_future<void>()> work) { m_betweenCalls = std::move(work); }
    bool isBusy() const { return m_running.valid(); }
    // Whether the work beside the call in flight is being done.
    bool isWorkingBetweenCalls() const
    {
        return m_between.valid() && m_between.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
    }
    // Ends the call in flight at once, and keeps any later one from going, one that the pool has yet to begin
    // among them: the server's cancel counts only for a call under way.
    void Cancel()
    {
        m_cancelled = true;
        m_server.Cancel();
    }

private:
    CSyncSoapServer m_server;
    std::atomic<bool> m_cancelled = false;
    std::function<std::shared_future<void>()> m_betweenCalls;
    std::shared_future<void> m_between;
    QObject m_receiver;
    std::future<void> m_running;
};

} // namespace Engine
