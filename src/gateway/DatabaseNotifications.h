#pragma once

#include "services/IDatabaseNotifyCallback.h"

#include <functional>
#include <vector>

namespace OVServices {
class IDatabase;
}

namespace Common {

// Base of whatever hears of the changes in a library and its Trash. It unregisters when destroyed, and may
// do either inside a notification. What it throws is reported, and the other clients are still told.
class CDatabaseNotificationClient {
public:
    CDatabaseNotificationClient() = default;
    CDatabaseNotificationClient(const CDatabaseNotificationClient&) = delete;
    CDatabaseNotificationClient& operator=(const CDatabaseNotificationClient&) = delete;
    virtual ~CDatabaseNotificationClient();

    // Once for each transaction, however many records it created, changed and deleted.
    virtual void OnRecordsChanged(const OVServices::RecordChanges&) {}
    virtual void OnGroupChanged(std::string_view /*groupId*/) {}
    virtual void OnGroupDeleted(std::string_view /*groupId*/) {}
    virtual void OnGroupSetsChanged() {}
    virtual void OnDatabaseClosed() {}
};

// Passes one library's notifications on to its clients, in the order in which they registered.
// The engine owns it.
class CDatabaseNotificationHelper final : public CBaseObject<OVServices::IDatabaseNotifyCallback> {
public:
    static void RegisterClient(OVServices::IDatabase* database, CDatabaseNotificationClient* client);
    // From every library.
    static void UnregisterClient(CDatabaseNotificationClient* client);

    explicit CDatabaseNotificationHelper(OVServices::DatabaseKey key);
    ~CDatabaseNotificationHelper() override;

    void OnRecordsChanged(const OVServices::RecordChanges& changes) override;
    void OnGroupChanged(std::string_view groupId) override;
    void OnGroupDeleted(std::string_view groupId) override;
    void OnGroupSetsChanged() override;
    void OnDatabaseClosed() override;

private:
    void tellClients(const std::function<void(CDatabaseNotificationClient&)>& tell);

    OVServices::DatabaseKey m_key;
    // A client that has left is null until no notification is under way.
    std::vector<CDatabaseNotificationClient*> m_clients;
    int m_notificationDepth = 0;
};

} // namespace Common

using Common::CDatabaseNotificationClient;
using Common::CDatabaseNotificationHelper;
