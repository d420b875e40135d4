#pragma once

#include "foundation/failure/StatusError.h"

namespace Engine {

// Why an online database gave no answer, in words for the user.
class RemoteError : public StatusError {
public:
    RemoteError(Status status, std::wstring message) : StatusError(status), m_message(std::move(message)) {}

    const std::wstring& message() const { return m_message; }

private:
    std::wstring m_message;
};

// A web server has refused a request for want of a login.
class AuthorizationRequired : public RemoteError {
public:
    AuthorizationRequired(std::wstring message, std::string realm)
        : RemoteError(Status::RemoteRefused, std::move(message)), m_realm(std::move(realm))
    {
    }

    const std::string& realm() const { return m_realm; }

private:
    std::string m_realm;
};

} // namespace Engine
