#pragma once

#include "web/SoapCall.h"
#include "web/TransferDetails.h"
#include "web/sync/SyncOperations.h"

// The sync service as its callers see it: make one for an operation or a series of them, call, read the
// response, destroy it. The response's contents live in this object's context until its next call, which
// frees them, or until it is destroyed: what a caller keeps of them it copies out first.
//
//     CSyncSoapServer server(progress);
//     QMWebSync::response reply;
//     server.Call(QMWebSync::Operation::GetSyncState, details, reply); // throws CSoapException
class CSyncSoapServer {
public:
    explicit CSyncSoapServer(OVServices::IProgress* progress = nullptr);

    // The bag, and what it points at, is read on this thread before the work runs on another; a call that
    // the user cancels leaves them at once.
    void Call(QMWebSync::Operation operation, const CBasePtr<Transfer::ITransferDetails>& details,
              QMWebSync::response& reply);
    // From any thread: the call that waits ends at once with code 10000.
    void Cancel() { m_call.Cancel(); }
    // Between calls: frees what the last reply holds, which nothing may read afterwards, for an object that
    // is kept after its calls.
    void FreeReplies();

    static void ExitInstance() {}

private:
    Web::SoapCall m_call;
};
