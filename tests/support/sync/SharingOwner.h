#pragma once

#include "support/sync/LoopbackSyncServer.h"
#include "web/TransferDetails.h"
#include "web/sync/SyncOperations.h"

#include <string>

// The owner of an online library of a LoopbackSyncServer, signed in, who shares it as the share dialog does.
class SharingOwner {
public:
    explicit SharingOwner(const LoopbackSyncServer& server, const char* user = LoopbackSyncServer::kUser,
                          const char* password = LoopbackSyncServer::kPassword);

    // The library's id on the server, which its people's copies name.
    std::wstring libraryId() const;
    void invite(const std::string& email, bool readOnly);
    // Of the one person of the library.
    void permit(bool readOnly);
    void revoke();
    // A group of the library, by its GUID, with someone else.
    void shareGroup(const std::string& guid, const std::string& email);

private:
    void toThePerson(QMWebSync::Operation operation);

    CBasePtr<Transfer::ITransferDetails> m_bag;
};
