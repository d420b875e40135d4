/*
 * Carries failures between exceptions and statuses: Fail and RequireWritten throw a StatusError,
 * and StatusOfCurrentException turns what a catch block holds back into one Status, sorting system
 * errors through statusOf.
 */
#include "engine/core/Guard.h"

#include <cerrno>
#include <new>
#include <system_error>

namespace Engine {

namespace {

Status statusOf(const std::error_code& code)
{
    if (code == std::errc::permission_denied || code == std::errc::operation_not_permitted)
        return Status::FileAccessDenied;
    if (code == std::errc::no_space_on_device)
        return Status::DiskFull;
    if (code == std::errc::read_only_file_system || code == std::errc::file_too_large)
        return Status::WritePermission;
    if (code == std::errc::no_such_file_or_directory)
        return Status::NotFound;
    if (code == std::errc::file_exists)
        return Status::AlreadyExists;
    return Status::Failed;
}

} // namespace

void Fail(Status status)
{
    throw StatusError(status);
}

void RequireWritten(bool written)
{
    // errno is read only after a failure, since a call that succeeds may leave an old value there.
    if (!written)
        Fail(errno == ENOSPC ? Status::DiskFull : Status::WritePermission);
}

Status StatusOfCurrentException() noexcept
{
    try {
        // Rethrowing gives the handlers below the exception's type; with none in hand it would end
        // the process.
        throw;
    } catch (const StatusError& error) {
        // An error already marked as reported answers Cancelled in place of its own status.
        return error.reported() ? Status::Cancelled : error.status();
    } catch (const std::bad_alloc&) {
        return Status::MemoryError;
    } catch (const std::system_error& error) {
        return statusOf(error.code());
    } catch (...) {
        return Status::Failed;
    }
}

} // namespace Engine
