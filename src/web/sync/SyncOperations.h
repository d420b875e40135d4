#pragma once

#include "web/TransferDetails.h"
#include "web/sync/SyncChunk.h"
#include "web/sync/SyncTransport.h"

namespace QMWebSync {

// The service's functions, by their call ids.
enum class Operation {
    Authenticate = 12,
    RefreshAuthentication = 13,
    GetSyncState = 17,
    GetReferences = 18,
    GetFilteredSyncChunk = 19,
    CreateReference = 20,
    UpdateReference = 21,
    CreateGroup = 22,
    CreateGroupSet = 23,
    UpdateGroup = 24,
    UpdateGroupSet = 25,
    ExpungeReferences = 26,
    ExpungeGroup = 27,
    ExpungeGroupSet = 28,
    ExpungeResource = 29,
    GetFileResourceData = 30,
    GetFigureResourceData = 31,
    CreateFigureResource = 32,
    CreateFileResource = 33,
    UpdateFigureResource = 34,
    UpdateFileResource = 35,
    GetAccountInfo = 36,
    GetCurrentUsage = 37,
    ListSharedLibraries = 38,
    InviteMembers = 39,
    GetLibraryDetails = 40,
    ReinviteMember = 41,
    RevokeMember = 42,
    UpdateSharedLibraryPermission = 43,
    GetSharedGroupDetails = 44,
    ShareGroup = 45,
    ListSharedGroups = 46,
    RevokeGroupMember = 47,
    GetActivityFeed = 48,
    UpdateSharedGroupPermission = 49,
    CreateAccount = 50,
};

// "ReferenceStore.getSyncState" and so on; empty for no operation.
const char* WireName(Operation operation);

// One call as it goes out: its request, built in the context, the address under
// "keyFileAttachmentsXRPCServiceUrl" and the name of a download. It holds nothing of the bag's, so that
// whoever sends it needs nothing of its caller's.
struct Outgoing {
    Operation operation;
    request message;
    // The calls of a reference upload, written as the runtime writes them: the request's in place of its own.
    // Shared with the run that wrote them ahead, which needn't keep a copy of its own.
    std::shared_ptr<const std::string> calls;
    std::string endpoint;
    // The GUID that names the file of a download; empty for the other calls.
    std::string download;
    // Its length as the service listed it; negative when it gave none.
    long downloadSize = -1;
    // The files that the request's attachments stream from.
    UploadFiles uploads;
};

// Reads the bag and builds the request: throws the bag's status for a value the call must have, and
// CSoapException for an upload whose file can't be read or a download whose name is no plain file's.
Outgoing Prepare(soap* context, Operation operation, const Transfer::ITransferDetails& details);
// Sends it and reads the reply: 0, or the runtime's status; throws CSoapException for an error in the reply.
int Send(soap* context, Outgoing& call, response& reply);

// The field of a member of "biblioContent": 0 for the reference type, -1 for the style runs, -2 for a name
// that is none; `multiple` for a list of values.
int ContentField(const std::string& name, bool& multiple);

// The calls of a reference upload (CreateReference or UpdateReference), one for each record of the map, as
// the runtime writes them: each a map "reference" in the call's list. Written after what `out` holds.
std::string WriteReferenceCalls(Operation operation, const RecordMap& records, std::string out = {});

} // namespace QMWebSync
