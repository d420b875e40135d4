#include "web/sync/SyncSoapServer.h"

#include "web/SitePrefs.h"
#include "web/SoapConnection.h"

#include <memory>

CSyncSoapServer::CSyncSoapServer(OVServices::IProgress* progress)
    : m_call(CSitePrefs::Utf8Setting(CSitePrefs::kSyncServer), progress)
{
}

void CSyncSoapServer::Call(QMWebSync::Operation operation,
                           const CBasePtr<Transfer::ITransferDetails>& details, QMWebSync::response& reply)
{
    // The work writes only into its own reply, which a cancelled caller no longer reads.
    auto received = std::make_shared<QMWebSync::response>();
    Transfer::ITransferDetails* bag = details.get();
    m_call.Invoke(static_cast<int>(operation), [operation, bag, received](soap* context) {
        FailSoapError(QMWebSync::Call(context, operation, bag, *received));
    });
    reply.src = received->src;
    reply.error_ = received->error_;
    reply.fn_ = received->fn_;
}

void CSyncSoapServer::FreeReplies()
{
    soap* context = m_call.connection().context();
    soap_destroy(context);
    soap_end(context);
}
