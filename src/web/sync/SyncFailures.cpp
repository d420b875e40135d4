#include "web/sync/SyncFailures.h"

#include "web/sync/SyncTransport.h"

#include "foundation/strings/LocalString.h"

namespace QMWebSync {

namespace {

constexpr size_t kLongestFaultText = 2000;

// A fault's text is the server's own, shown as it stands but for the characters that say nothing and steer
// a terminal, and cut to what an alert can show, at a character's edge.
std::string FaultText(const std::string& description)
{
    std::string text;
    for (const char each : description)
        if ((static_cast<unsigned char>(each) >= 0x20 && each != 0x7f) || each == '\n' || each == '\t')
            text += each;
    const auto blank = [](char each) { return each == ' ' || each == '\n' || each == '\t'; };
    while (!text.empty() && blank(text.back()))
        text.pop_back();
    size_t start = 0;
    while (start < text.size() && blank(text[start]))
        ++start;
    text.erase(0, start);
    if (text.size() > kLongestFaultText) {
        size_t end = kLongestFaultText;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        text.resize(end);
        text += "\u2026";
    }
    return text;
}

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
    case CSoapException::kCancelled: return {kCancelledSync, ""};
    case kDownloadTooLong:
        return {kFileMismatch,
                Common::LocalString("The online sync service sent a file longer than it listed.")};
    case CSoapException::kReplyTooLong:
        return {kOtherFailure, Common::LocalString("The online sync service sent a reply larger than 64 MB, "
                                                   "which Quillmark does not accept. The sync was stopped.")};
    case CSoapException::kFault: {
        const std::string& fault = failure.GetFaultCode();
        const int status = fault == "Server.SharedLibrary.internalEmailException"    ? kNoFailure
                           : fault == "Server.SyncException.accessDenied"            ? kAccessDenied
                           : fault == "Server.AuthenticationToken.registrationError" ? kRegistration
                           : fault == "Server.fileStorageLimitExceeded"              ? kStorageFull
                                                                                     : kOtherFailure;
        std::string text = FaultText(failure.GetDescription());
        // A fault that says nothing is told as an error of the sync's own.
        return {status, text.empty() && status != kNoFailure ? ErrorText(code, {}) : std::move(text)};
    }
    default: return {kOtherFailure, ErrorText(code, failure.GetDescription())};
    }
}

void TranslateSoapException(const CSoapException& failure, Transfer::ITransferDetails* details)
{
    const SyncFailure translated = Translate(failure);
    if (failure.GetErrorCode() == CSoapException::kFault)
        if (const int status = details->SetInfo(Transfer::akServerErrorCode, failure.GetFaultCode().c_str()))
            throw status;
    if (const int status = details->SetInfo(Transfer::akMessage, translated.message.c_str()))
        throw status;
    if (translated.status != kNoFailure)
        throw translated.status;
}

} // namespace QMWebSync
