/*
 * Turns a status into a yes or no for the caller and reports a failure on the way.
 */
#include "desktop/groups/sets/SaveErrors.h"

#include "foundation/failure/FailureReporter.h"
#include "foundation/failure/StatusError.h"
#include "foundation/strings/LocalString.h"

bool CheckStatus(std::string_view whatKey, Status status)
{
    // Cancelled is not reported, yet still returns false, so callers treat the change as not made.
    if (status != Status::Ok && status != Status::Cancelled) {
        FailureReporter::shared().reportFailure(
            static_cast<int>(status), wLocalString(whatKey) + L"\r\r" + OVServices::StatusMessage(status));
    }
    return status == Status::Ok;
}
