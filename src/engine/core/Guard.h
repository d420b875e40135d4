#pragma once

#include "foundation/failure/StatusError.h"
#include "services/Status.h"

#include <type_traits>

// Inside the engine failures are exceptions; at its boundary they are statuses.
namespace Engine {

[[noreturn]] void Fail(Status status);

inline void Require(bool condition, Status otherwise)
{
    if (!condition)
        Fail(otherwise);
}

// After writing a file or folder, which sets errno when it fails: fails for a full disk, or else for want of
// permission.
void RequireWritten(bool written);

// For use in a catch block.
Status StatusOfCurrentException() noexcept;

// Runs the body of an interface method. Answers what `action` answers (Ok when that is nothing), or the
// status of what it throws.
template <class Action>
Status Guard(Action&& action) noexcept
{
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<Action>>) {
            action();
            return Status::Ok;
        } else {
            return action();
        }
    } catch (...) {
        return StatusOfCurrentException();
    }
}

// The same for a method that answers a value and has no way to fail.
template <class Value, class Action>
Value GuardOr(Value fallback, Action&& action) noexcept
{
    try {
        return action();
    } catch (...) {
        return fallback;
    }
}

} // namespace Engine
