#pragma once

#include "citation/automation/Dispatch.h"

#include <memory>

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
    explicit CAEDispatchDriver(std::shared_ptr<Platform::EventConnection> link, std::int64_t object = 0);

    // Whether any call is waiting for its reply.
    static bool IsWaiting();

    const std::shared_ptr<Platform::EventConnection>& link() const { return m_link; }

    // Waits for the reply, serving incoming events. Throws COleDispatchException.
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
