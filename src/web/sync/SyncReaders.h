#pragma once

#include "web/TransferDetails.h"
#include "web/sync/SyncChunk.h"
#include "web/sync/SyncOperations.h"

class CSyncSoapServer;

// The sync service's operations as sync uses them: each sends its request through the front object, reads
// what the reply holds into the bag (or the containers whose addresses the bag holds) and throws the status
// of a failure (QMWebSync::SyncStatus, or the bag's), after storing its message under
// "keyMessageRecordTransfer" and the service's code under "keyServerErrorCode", which each call empties
// first.
namespace QMWebSync {

using Bag = CBasePtr<Transfer::ITransferDetails>;

// A bag for the service that Settings.xml names: its address with this client's id, and the sizes of a page
// and of an expunge. For the copy of a library that someone shares, its id under "keyTeamGuid" and in the
// address, so that what is asked of the service is asked of that library.
Bag NewSyncBag(const std::string& sharedLibraryId = {});

// Signs in when the bag holds no token, renews one that ends within the hour, and points
// "keyFileAttachmentsXRPCServiceUrl" at "keyServerRecordTransfer" with the token.
void Authenticate(CSyncSoapServer& server, const Bag& details);
void GetSyncState(CSyncSoapServer& server, const Bag& details);
void GetAccountInfo(CSyncSoapServer& server, const Bag& details);
// The account's counts and limits, each under "key" and its name with a capital: "keyReferenceCount".
void GetCurrentUsage(CSyncSoapServer& server, const Bag& details);

// Appends the items after "keyAfterUSN" to the queue at "keySyncChunks" (expunged files and figures in
// front), and stores the highest number that they cover under "keyChunkHighUSN". A reply that is not whole
// is a failure: an empty page would read as a library without items.
void GetFilteredSyncChunk(CSyncSoapServer& server, const Bag& details);
// The references of "keyGUIDs" into the record map at "keyRecordMap", by GUID.
void GetReferences(CSyncSoapServer& server, const Bag& details);

// Each record of the map at "keyRecordMap" gets the GUID and number that the service gave it; a record
// that the service refused keeps its own and gets the service's reason in `failure`.
void CreateReference(CSyncSoapServer& server, const Bag& details);
void UpdateReference(CSyncSoapServer& server, const Bag& details);

// The rest put the new item's "keyGUID" (empty when the service gave none) and "keyUpdateSequenceNum".
void CreateGroup(CSyncSoapServer& server, const Bag& details);
void CreateGroupSet(CSyncSoapServer& server, const Bag& details);
void UpdateGroup(CSyncSoapServer& server, const Bag& details);
void UpdateGroupSet(CSyncSoapServer& server, const Bag& details);
void ExpungeReferences(CSyncSoapServer& server, const Bag& details);
void ExpungeGroup(CSyncSoapServer& server, const Bag& details);
void ExpungeGroupSet(CSyncSoapServer& server, const Bag& details);
void ExpungeResource(CSyncSoapServer& server, const Bag& details);
void CreateFileResource(CSyncSoapServer& server, const Bag& details);
void UpdateFileResource(CSyncSoapServer& server, const Bag& details);
void CreateFigureResource(CSyncSoapServer& server, const Bag& details);
void UpdateFigureResource(CSyncSoapServer& server, const Bag& details);
// Appends the feed's entries between "keyAfterUSN" and "keyBeforeUSN" of the library "keyTeamGuid" (or the
// account's, "keyUID") to the std::vector<Quillmark::SyncActivity> at "keyActivityList", and stores
// "keyLowUSN", "keyHighUSN" and "keyActivityCount".
void GetActivityFeed(CSyncSoapServer& server, const Bag& details);

// Adds the libraries that others share with the account to the SharedItemMap at "keySharedLibraryMap"; an id
// that is there already keeps its entry.
void ListSharedLibraries(CSyncSoapServer& server, const Bag& details);
// The groups that others share with the account, in the SharedItemMap at "keySharedGroupMap", which is
// emptied first.
void ListSharedGroups(CSyncSoapServer& server, const Bag& details);
// Appends the invitations and the members of the library "keyUID" to the SharedUserList at
// "keySharedUserList", in the service's order, and stores its "keyMaxSeats".
void GetLibraryDetails(CSyncSoapServer& server, const Bag& details);
// Appends the people whom the group "keyGroupID" is shared with to the list at "keySharedUserList".
void GetSharedGroupDetails(CSyncSoapServer& server, const Bag& details);
// A sharing call that only asks something of the service, such as InviteMembers: success is that nothing is
// thrown. The service's failure to send its e-mail is none; its message is under "keyMessageRecordTransfer".
void Request(CSyncSoapServer& server, Operation operation, const Bag& details);

// The file lands in DownloadFolder() under the resource's GUID.
void GetFileResourceData(CSyncSoapServer& server, const Bag& details);
void GetFigureResourceData(CSyncSoapServer& server, const Bag& details);

} // namespace QMWebSync
