#pragma once

#include "foundation/agents/CProxyAgent.h"

#include <map>

namespace Common {

// Holds agents by name and carries numbered messages between them, at once. Members may come and go
// while a message is being handled. A receiver that throws makes the answer kAgentFailed.
class CCommunity {
public:
    // The sender that receivers see when none is given.
    static constexpr char kOutsider[] = "outsider";
    static constexpr long kAskEveryone = kAgentFailed;

    CCommunity() = default;
    ~CCommunity();
    CCommunity(const CCommunity&) = delete;
    CCommunity& operator=(const CCommunity&) = delete;

    // False when the name is taken or the agent refuses.
    bool AddAgent(const CBasePtr<CProxyAgent>& agent);
    // False only when the member refuses to leave.
    bool RemoveMember(const std::string& name);
    CBasePtr<CProxyAgent> member(const std::string& name) const;
    std::size_t size() const { return m_members.size(); }

    // kAgentNotHandled when there is no such member.
    long MessageCallback(const std::string& sender, const std::string& target, long code,
                         AgentArguments* arguments = nullptr);
    // Asks the members in the order of their names, until the sum of their answers is `stopAt`.
    long BroadcastCallback(const std::string& sender, long code, AgentArguments* arguments = nullptr,
                           long stopAt = kAskEveryone, bool skipSender = false);

private:
    long deliver(const std::string& sender, const std::string& target, long code, AgentArguments* arguments);

    std::map<std::string, CBasePtr<CProxyAgent>> m_members;
};

} // namespace Common
