#pragma once

#include "web/SoapException.h"
#include "web/TransferDetails.h"

namespace QMWebSync {

// What the sync layer throws to its callers.
enum SyncStatus {
    kNoFailure = 0,
    kRegistration = 8,
    kAccessDenied = 11,
    kUnreachable = 12,
    kUnavailable = 13,
    kOtherFailure = 16,
    kStorageFull = 17,
    kCancelledSync = 18,
    // A downloaded file that is not the one the service listed, by its length or its checksum: only its
    // reference fails.
    kFileMismatch = 19,
    // A downloaded file that could not be written here, as on a full disk: only its reference fails. The
    // message is the system's reason.
    kFileUnwritable = 20,
};

// The status of a failed call, and its message for the user (empty when it was cancelled).
struct SyncFailure {
    int status;
    std::string message;
};
SyncFailure Translate(const CSoapException& failure);

// Stores the message (and a fault's code) in the bag and throws the status; returns only when the failure
// counts as none.
void TranslateSoapException(const CSoapException& failure, Transfer::ITransferDetails* details);

} // namespace QMWebSync
