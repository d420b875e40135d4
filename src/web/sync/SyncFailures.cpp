/*
 * Turns a failed call's exception into the status and the user's message that the sync layer deals
 * in. `Translate` picks both by the error code, and for a service's fault by the fault's own code.
 * `TranslateSoapException` builds on it: it stores the message in the caller's bag first and then
 * throws the status as a plain int, so a handler catches a number and finds the words in the bag.
 */
#include "web/sync/SyncFailures.h"

#include "web/sync/SyncTransport.h"

#include "foundation/strings/LocalString.h"

namespace QMWebSync {

namespace {

// The middle paragraph drops out when `SoapStatusText` has no words, so the first and the last
// stay one blank line apart.
std::string ErrorText(int code, const std::string& description)
{
    const std::string words = SoapStatusText(code, description);
    return Common::LocalString("A \"Sync\" error has occurred (") + std::to_string(code) + ").\n\n" +
           (words.empty() ? "" : words + "\n\n") +
           Common::LocalString("Consult Quillmark documentation or Help for more information.");
}

} // namespace

SyncFailure Translate(const CSoapException& failure)
{
    const int code = failure.GetErrorCode();
    switch (code) {
    case -1:
    case 1:
    case 3:
    case CSoapException::kTcpError:
    case CSoapException::kHttpError:
        return {kUnreachable,
                Common::LocalString("Quillmark could not connect to the online sync service.") + "\n\n" +
                    Common::LocalString("This may be due to a temporary Internet or Server error. "
                                        "Please try again.")};
    case 13:
    case 39:
        return {kUnavailable,
                Common::LocalString("The online sync service is unavailable.") + "\n\n" +
                    Common::LocalString("This online service or feature is not yet publicly available."
                                        "\n\nPlease try again later when it is.")};
    // The empty text still goes into the bag, as the message of a cancelled call.
    case CSoapException::kCancelled: return {kCancelledSync, ""};
    case kDownloadTooLong:
        return {kFileMismatch,
                Common::LocalString("The online sync service sent a file longer than it listed.")};
    case kDownloadUnwritable: return {kFileUnwritable, failure.GetDescription()};
    case CSoapException::kReplyTooLong:
        return {kOtherFailure, Common::LocalString("The online sync service sent a reply larger than 64 MB, "
                                                   "which Quillmark does not accept. The sync was stopped.")};
    case CSoapException::kFault: {
        const std::string& fault = failure.GetFaultCode();
        // Codes are compared whole and by letter case, and any other fault becomes kOtherFailure.
        // With kNoFailure, `TranslateSoapException` returns to its caller in place of throwing.
        const int status = fault == "Server.SharedLibrary.internalEmailException"    ? kNoFailure
                           : fault == "Server.SyncException.accessDenied"            ? kAccessDenied
                           : fault == "Server.AuthenticationToken.registrationError" ? kRegistration
                           : fault == "Server.fileStorageLimitExceeded"              ? kStorageFull
                                                                                     : kOtherFailure;
        std::string text = ShownFaultText(failure.GetDescription());
        // A fault that says nothing is told as an error of the sync's own.
        return {status, text.empty() && status != kNoFailure ? ErrorText(code, {}) : std::move(text)};
    }
    default: return {kOtherFailure, ErrorText(code, failure.GetDescription())};
    }
}

void TranslateSoapException(const CSoapException& failure, Transfer::ITransferDetails* details)
{
    const SyncFailure translated = Translate(failure);
    // The bag is filled before the throw, since nothing here runs after it. If the bag refuses a
    // value, its own status is thrown in place of the translated one.
    if (failure.GetErrorCode() == CSoapException::kFault)
        if (const int status = details->SetInfo(Transfer::akServerErrorCode, failure.GetFaultCode().c_str()))
            throw status;
    if (const int status = details->SetInfo(Transfer::akMessage, translated.message.c_str()))
        throw status;
    if (translated.status != kNoFailure)
        throw translated.status;
}

} // namespace QMWebSync
