#pragma once

#include "citation/automation/Dispatch.h"

#include <chrono>
#include <memory>
#include <optional>

namespace Platform {
class EventConnection;
}

// A call to the desktop application has failed.
class COleDispatchException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Calls one object in the desktop application, for as long as that program runs.
class CAEDispatchDriver {
public:
    // While one lives, a call waits at most that long for its answer: for a test, which must not wait a
    // minute for a program that it has stopped.
    class LongestWait {
    public:
        explicit LongestWait(std::chrono::milliseconds longest);
        ~LongestWait();
        LongestWait(const LongestWait&) = delete;
        LongestWait& operator=(const LongestWait&) = delete;

    private:
        std::optional<std::chrono::milliseconds> m_before;
    };

    explicit CAEDispatchDriver(std::shared_ptr<Platform::EventConnection> link, std::int64_t object = 0);

    // Whether any call is waiting for its reply.
    static bool IsWaiting();

    const std::shared_ptr<Platform::EventConnection>& link() const { return m_link; }

    // Waits for the reply, serving incoming events, and once the wait has taken long shows it with a Cancel,
    // which ends the call with CUserException. Throws COleDispatchException when the application doesn't
    // answer in time, or has gone; an answer that comes later is dropped.
    template <class Call, class... Arguments>
    Automation::Reply invoke(Call call, const Arguments&... arguments) const
    {
        return InvokeHelper(Automation::MakeCall(m_object, call, arguments...));
    }
    Automation::Reply InvokeHelper(Platform::Event event) const;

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
