#include "web/sync/SyncSoapServer.h"

#include "web/SitePrefs.h"
#include "web/sync/SyncTransport.h"

#include <stdsoap2.h>

#include <memory>
#include <system_error>

CSyncSoapServer::CSyncSoapServer(OVServices::IProgress* progress)
    : m_call(CSitePrefs::Utf8Setting(CSitePrefs::kSyncServer), progress)
{
}

void CSyncSoapServer::Call(QMWebSync::Operation operation,
                           const CBasePtr<Transfer::ITransferDetails>& details, QMWebSync::response& reply)
{
    // The bag and what it points at are read here, before the work goes to the pool; the work sends what it
    // owns and writes only into its own reply, which a cancelled caller no longer reads.
    auto received = std::make_shared<QMWebSync::response>();
    m_call.InvokePrepared(static_cast<int>(operation), [&](soap* context) -> Web::SoapCall::Work {
        auto outgoing =
            std::make_shared<QMWebSync::Outgoing>(QMWebSync::Prepare(context, operation, *details));
        return [outgoing, received](soap* context) {
            const int status = QMWebSync::Send(context, *outgoing, *received);
            // The secure connection's reason, where that is what failed, or the system's, where a downloaded
            // file could not be written.
            if (status == QMWebSync::kDownloadUnwritable)
                FailSoapError(status, "", std::generic_category().message(context->errnum).c_str());
            const char* reason = status == CSoapException::kSslError ? soap_fault_string(context) : nullptr;
            FailSoapError(status, "", reason ? reason : "");
        };
    });
    reply.src = received->src;
    reply.error_ = received->error_;
    reply.fn_ = received->fn_;
}

void CSyncSoapServer::FreeReplies()
{
    m_call.FreeMemory();
}
