/*
 * Spreads the notifications of each library to the clients registered for it. One helper per open
 * library is found by its key in a shared list, which helpers join when constructed and leave when
 * destroyed. The engine calls a helper, and tellClients passes the call to the clients one by one.
 * Clients may come and go meanwhile, so removal during a notification only blanks an entry, and
 * the outermost call clears the blanks.
 */
#include "gateway/DatabaseNotifications.h"

#include "foundation/failure/StatusError.h"
#include "services/IDatabase.h"

using namespace OVServices;

namespace Common {

namespace {

// Never destroyed: helpers and clients may outlive any static object.
std::vector<CDatabaseNotificationHelper*>& helpers()
{
    static auto& living = *new std::vector<CDatabaseNotificationHelper*>;
    return living;
}

} // namespace

CDatabaseNotificationClient::~CDatabaseNotificationClient()
{
    CDatabaseNotificationHelper::UnregisterClient(this);
}

void CDatabaseNotificationHelper::RegisterClient(IDatabase* database, CDatabaseNotificationClient* client)
{
    if (!database || !client)
        return;
    const auto found = std::ranges::find(helpers(), database->GetKey(), &CDatabaseNotificationHelper::m_key);
    // No check for duplicates: a client registered twice is told twice, and one UnregisterClient
    // removes both entries.
    if (found != helpers().end()) {
        (*found)->m_clients.push_back(client);
        return;
    }
    const auto helper = CreateInstance<CDatabaseNotificationHelper>(database->GetKey());
    // Added before the engine learns of the helper, so the first notification already finds the
    // client.
    helper->m_clients.push_back(client);
    database->AddNotifyCallback(helper);
}

void CDatabaseNotificationHelper::UnregisterClient(CDatabaseNotificationClient* client)
{
    for (CDatabaseNotificationHelper* helper : helpers()) {
        std::ranges::replace(helper->m_clients, client, nullptr);
        // Erasing during a notification would shift the entries under the index in tellClients,
        // and the next client would be skipped.
        if (helper->m_notificationDepth == 0)
            std::erase(helper->m_clients, nullptr);
    }
}

CDatabaseNotificationHelper::CDatabaseNotificationHelper(DatabaseKey key) : m_key(key)
{
    helpers().push_back(this);
}

CDatabaseNotificationHelper::~CDatabaseNotificationHelper()
{
    std::erase(helpers(), this);
}

void CDatabaseNotificationHelper::OnRecordsChanged(const RecordChanges& changes)
{
    tellClients([&](CDatabaseNotificationClient& client) { client.OnRecordsChanged(changes); });
}

void CDatabaseNotificationHelper::OnGroupChanged(std::string_view groupId)
{
    tellClients([&](CDatabaseNotificationClient& client) { client.OnGroupChanged(groupId); });
}

void CDatabaseNotificationHelper::OnGroupDeleted(std::string_view groupId)
{
    tellClients([&](CDatabaseNotificationClient& client) { client.OnGroupDeleted(groupId); });
}

void CDatabaseNotificationHelper::OnGroupSetsChanged()
{
    tellClients([](CDatabaseNotificationClient& client) { client.OnGroupSetsChanged(); });
}

void CDatabaseNotificationHelper::OnDatabaseClosed()
{
    // Opened again, the library has the same key but needs a helper of its own.
    m_key = DatabaseKey::None;
    // The key is cleared first, so a client that reopens the library and registers from this call
    // gets a new helper.
    tellClients(&CDatabaseNotificationClient::OnDatabaseClosed);
}

void CDatabaseNotificationHelper::tellClients(const std::function<void(CDatabaseNotificationClient&)>& tell)
{
    const CBasePtr<IDatabaseNotifyCallback> keepAlive(this); // A client may close the library.
    ++m_notificationDepth;
    // The count is taken once, so clients registered meanwhile are first told next time. An index
    // stays valid when push_back moves the entries; an iterator would not.
    for (std::size_t i = 0, count = m_clients.size(); i < count; ++i) {
        if (CDatabaseNotificationClient* client = m_clients[i])
            RunReportingFailures([&] { tell(*client); });
    }
    // With a notification inside another the depth goes from 2 to 1 here, and the blanks wait for
    // the outer loop.
    if (--m_notificationDepth == 0)
        std::erase(m_clients, nullptr);
}

} // namespace Common
