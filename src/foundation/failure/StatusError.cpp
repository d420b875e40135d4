/*
 * Turns statuses into messages for the user, and carries failures either to the reporter's queue
 * or up the stack as exceptions. ReportOnError only queues, ThrowOnError only throws, and
 * FailOnError does both, marking the exception as reported. RunReportingFailures is where such
 * exceptions end: it queues what nobody has queued yet, and the mark keeps a failure from being
 * told twice. Cancelled counts as a failure for control flow, but is never queued here.
 */
#include "foundation/failure/StatusError.h"

#include "foundation/failure/FailureReporter.h"
#include "foundation/strings/LocalString.h"

#include <algorithm>

namespace OVServices {
namespace {

struct StatusText {
    Status status;
    const char* key;
};

// Searched from the top for each message, so the order matters only if a status is listed twice,
// when the first entry wins. The key is what wLocalString is given, so rewording one here changes
// what is looked up. Literals that stand side by side join into a single key.
constexpr StatusText kStatusTexts[] = {
    {Status::RecordLocked, "Service Error: Record Locked"},
    {Status::NeedLock, "Service Error: Need Lock"},
    {Status::Busy, "Service Error: Busy"},
    {Status::NotImplemented, "Service Error: Not Implemented"},
    {Status::NullParameter, "Service Error: Null Parameter"},
    {Status::MemoryError, "Service Error: Memory Error"},
    {Status::ConversionError, "Service Error: Conversion Error"},
    {Status::NoProperty, "Service Error: No Property"},
    {Status::WritePermission, "Service Error: Write Permission Error"},
    {Status::DiskFull, "The disk is full. Make room on it, and try again."},
    {Status::ConversionFailedReadOnly, "IDS_STATUS_CONVERSION_FAILED_RO"},
    {Status::ConversionFailed, "IDS_STATUS_CONVERSION_FAILED"},
    {Status::BadVersion, "IDS_STATUS_BAD_VERSION"},
    {Status::SharingViolation, "Service Error: Sharing Violation"},
    {Status::FileAccessDenied, "Service Error: File Access Denied"},
    {Status::CannotInitialize, "Service Error: Cannot Initialize Database Support"},
    {Status::DatabaseError, "Service Error: Database Error"},
    {Status::DatabaseDamaged, "Service Error: Database Seems Damaged"},
    {Status::DatabaseReadOnly, "Service Error: Database Is Read-Only"},
    {Status::TermAlreadyExists, "Service Error: Term Already Exists"},
    {Status::RemoteUnknownError, "Service Error Remote Connection: Unknown Error"},
    {Status::RemoteInitialization, "Service Error Remote Connection: Initialization"},
    {Status::RemoteHostDatabaseNotFound, "Service Error Remote Connection: Host DB Not Found"},
    {Status::RemoteRefused, "Service Error Remote Connection: Host Refused Connection"},
    {Status::RemoteUnableToConnect, "Service Error Remote Connection: Enable To Connect"},
    {Status::RemoteConnectionTimeout, "Service Error Remote Connection: Connection Timeout"},
    {Status::RemoteSend, "Service Error Remote Connection: Send"},
    {Status::RemoteReceive, "Service Error Remote Connection: Receive"},
    {Status::RemoteNetwork, "Service Error Remote Connection: Network"},
    {Status::RemoteDatabaseTimeout, "Service Error Remote Connection: Database Timeout"},
    {Status::RemoteSearch, "Service Error Remote Connection: Search"},
    {Status::RemoteReadRecord, "Service Error Remote Connection: Read Record"},
    {Status::RemoteBusy, "Service Error Remote Connection: DB Busy"},
    {Status::RemoteStopped, "Service Error Remote Connection: DB Stopped"},
    {Status::RemotePaused, "Service Error Remote Connection: DB Paused"},
    {Status::RemoteStopping, "Service Error Remote Connection: DB Stopping"},
    {Status::RemotePausing, "Service Error Remote Connection: DB Pausing"},
    {Status::RemoteDisconnected, "Service Error Remote Connection: Disconnected"},
    {Status::ScanInvalidFormat, "Service Error RTF Scan: Invalid file format"},
    {Status::ScanFileError, "Service Error RTF Scan: File Error reading or writing file"},
    {Status::ScanError, "Service Error RTF Scan: Encountered error while scanning paper"},
    {Status::ScanTooLarge, "The paper is far larger than any manuscript, and was not scanned."},
    {Status::ReferenceLimit, "Service Error: Database Reference Limit Reached"},
    {Status::CannotReplaceOpenDatabase, "Service Error: Cannot Replace Open Database"},
    {Status::DatabaseBusy, "Service Error: Database Is Busy"},
    {Status::CannotCreateDataFolder, "Service Error: Cannot Create Data Folder"},
    {Status::SourceImageMissing, "Service Error: Source Image Is Missing"},
    {Status::SourcePdfMissing, "Service Error: Source PDF Is Missing"},
    {Status::SourceDatabaseMissing, "Service Error: Source Database Is Missing"},
    {Status::LinkLimit, "IDS_PDF_LINK_LIMIT"},
    {Status::DataFolderMissing,
     "The library's data folder is missing. It holds the library's attached files and "
     "figures, and belongs beside the library: put it back, and try again."},
    {Status::FileTooLarge, "The file is far larger than any file of its kind, and was not read."},
    {Status::LibraryMoved,
     "The library has been moved, renamed or deleted since it was opened, so nothing more "
     "can be stored in it here. Close it, and open it where it is now."},
};

} // namespace

std::wstring StatusMessage(Status status)
{
    // A status without an entry isn't an error here: it gets the generic text, so a new status
    // works before it has words of its own.
    const auto found = std::ranges::find(kStatusTexts, status, &StatusText::status);
    return wLocalString(found == std::end(kStatusTexts) ? "Service Error: Generic" : found->key);
}

// The message is looked up when the exception is made, and what() then holds it as UTF-8. The
// status is kept beside it, so that a handler can decide by status and not by text.
StatusError::StatusError(Status status, bool reported)
    : std::runtime_error(Common::ToUTF8(StatusMessage(status))), m_status(status), m_reported(reported)
{
}

bool ReportOnError(Status status)
{
    // The status itself serves as the report's code, so a caller can withdraw the report with
    // clearError and the same status. Cancelled skips the queue but still gives false, so callers
    // stop as for a failure.
    if (status != Status::Ok && status != Status::Cancelled)
        FailureReporter::shared().reportFailure(static_cast<int>(status), StatusMessage(status));
    return status == Status::Ok;
}

void FailOnError(Status status)
{
    // For Cancelled nothing was queued, yet the exception is marked as reported all the same:
    // RunReportingFailures then returns false and the user sees no alert.
    if (!ReportOnError(status))
        throw StatusError(status, true);
}

void ThrowOnError(Status status)
{
    if (status != Status::Ok)
        throw StatusError(status);
}

} // namespace OVServices

void ReportException(const char* message)
{
    // An exception without a status is filed under Failed, with its own text in place of that
    // status's message. The text is read as UTF-8.
    FailureReporter::shared().reportFailure(static_cast<int>(Status::Failed), Common::UTF8ToWide(message));
}

bool RunReportingFailures(const std::function<void()>& action) noexcept
{
    try {
        // An empty function throws std::bad_function_call here, which is reported like any other
        // exception.
        action();
        return true;
    } catch (const StatusError& error) {
        // This handler must come before the one for std::exception, from which StatusError
        // derives: there the mark and the status would be lost, so that a reported failure would
        // be queued again and a cancellation shown as an error.
        if (!error.reported())
            ReportOnError(error.status());
    } catch (const std::exception& error) {
        ReportException(error.what());
    } catch (...) {
        // What was thrown is no std::exception and has no text to show, so the message for Failed
        // stands in.
        ReportOnError(Status::Failed);
    }
    return false;
}
