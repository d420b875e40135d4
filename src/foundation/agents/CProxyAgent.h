#pragma once

#include "services/IBase.h"

#include <any>
#include <string>
#include <vector>

namespace Common {

class CCommunity;

// What goes with a message; its code says which types. A receiver may append results.
using AgentArguments = std::vector<std::any>;

// Answers to a message. A message to many is answered with the sum.
constexpr long kAgentHandled = 1, kAgentNotHandled = 0, kAgentFailed = -1;

// A named member of a CCommunity. Make it with CreateInstance.
class CProxyAgent : public CBaseObject<Orvane::IBase> {
public:
    enum : long {
        kJoin = 1, // With the CCommunity*.
        kLeave = 2,
    };

    explicit CProxyAgent(std::string name) : m_name(std::move(name)) {}

    const std::string& name() const { return m_name; }
    // Null while it is no member.
    CCommunity* community() const { return m_community; }

    // An override passes on the codes that it doesn't know. There may be no arguments.
    virtual long AcceptMessage(const std::string& sender, long code, AgentArguments* arguments);

private:
    friend class CCommunity;

    std::string m_name;
    CCommunity* m_community = nullptr; // Not counted, or the two would keep each other alive.
};

// The first argument; null when there is none or it has another type.
template <class T>
const T* FirstArgument(const AgentArguments* arguments)
{
    return arguments && !arguments->empty() ? std::any_cast<T>(&arguments->front()) : nullptr;
}

} // namespace Common
