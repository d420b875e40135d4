#pragma once

#include "services/Status.h"

#include <functional>
#include <stdexcept>
#include <string>

namespace OVServices {

// What the user is told about a status.
std::wstring StatusMessage(Status status);

// A failed status on its way up to whoever can deal with it.
class StatusError : public std::runtime_error {
public:
    explicit StatusError(Status status, bool reported = false);

    Status status() const { return m_status; }
    // Whether the failure reporter has it already.
    bool reported() const { return m_reported; }

private:
    Status m_status;
    bool m_reported;
};

// Queues the status's message with the failure reporter, unless it is Ok or Cancelled. True for Ok.
bool ReportOnError(Status status);
// Reports a failure and throws it as a StatusError.
void FailOnError(Status status);
// Throws without reporting, for callers that word the failure themselves.
void ThrowOnError(Status status);

} // namespace OVServices

using OVServices::FailOnError;
using OVServices::ReportOnError;
using OVServices::StatusError;
using OVServices::ThrowOnError;

void ReportException(const char* message);

// Runs `action` where no exception may pass, such as a slot or a timer. What it throws is reported,
// once; the answer is false then.
bool RunReportingFailures(const std::function<void()>& action) noexcept;
