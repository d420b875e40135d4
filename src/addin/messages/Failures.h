#pragma once

#include <functional>
#include <stdexcept>

// In the add-in, a failure is a standard exception whose text, in UTF-8, is fit for the user.

// Ends a command without a message: the user has cancelled, or has been told already.
class CUserException : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

// Shows the text, then ends the command.
[[noreturn]] void RefuseCommand(std::wstring text);

// The guard around a command, an event or a slice of background work: what `action` throws is shown at
// once, and the answer is false then.
bool RunGuarded(const std::function<void()>& action) noexcept;
