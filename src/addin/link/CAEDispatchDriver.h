#pragma once

#include "citation/automation/Dispatch.h"
#include "platform/events/EventConnection.h"

#include <chrono>
#include <memory>
#include <optional>

// A call to the desktop application has failed.
class COleDispatchException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Calls one object in the desktop application, for as long as that program runs.
class CAEDispatchDriver {
public:
    // How long the result of a format request that the application took is waited for; no longer than a call
    // while an EventConnection::LongestWait lives.
    static std::chrono::milliseconds FormatResultTimeout();

    explicit CAEDispatchDriver(std::shared_ptr<Platform::EventConnection> link, std::int64_t object = 0);

    // Whether any call is waiting for its reply.
    static bool IsWaiting();
    // What the user is told of a call that failed so.
    static std::string FailureMessage(Platform::EventError error);

    const std::shared_ptr<Platform::EventConnection>& link() const { return m_link; }

    // Waits for the reply, serving incoming events, and once the wait has taken long shows it with a Cancel,
    // which ends the call with CUserException. Throws COleDispatchException when the application doesn't
    // answer in time, or has gone; an answer that comes later goes to `lateAnswer`, or is dropped.
    template <class Call, class... Arguments>
    Automation::Reply invoke(Call call, const Arguments&... arguments) const
    {
        return InvokeHelper(Automation::MakeCall(m_object, call, arguments...));
    }
    Automation::Reply InvokeHelper(Platform::Event event,
                                   Platform::EventConnection::LateAnswer lateAnswer = {}) const;

    // Asks for no reply, and can't fail.
    template <class Call, class... Arguments>
    void notify(Call call, const Arguments&... arguments) const
    {
        post(Automation::MakeCall(m_object, call, arguments...));
    }
    void post(Platform::Event event) const;

private:
    bool hasLostObject() const;

    std::shared_ptr<Platform::EventConnection> m_link;
    std::int64_t m_object;
    int m_shutdownsBefore;
};
