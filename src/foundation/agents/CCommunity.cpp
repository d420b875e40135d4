/*
 * Both ways of sending end in deliver, which looks the receiver up by name and calls its
 * AcceptMessage directly. Membership is kept on two sides, in the map here and as a plain pointer
 * in the agent, so joining, leaving and destruction each have to update both.
 */
#include "foundation/agents/CCommunity.h"

namespace Common {
namespace {

constexpr char kOwnName[] = "community";

} // namespace

CCommunity::~CCommunity()
{
    // Agents are counted and may outlive the community, so their plain pointers to it are cleared.
    for (const auto& [name, agent] : m_members)
        agent->m_community = nullptr;
}

bool CCommunity::AddAgent(const CBasePtr<CProxyAgent>& agent)
{
    AgentArguments arguments{this};
    if (!agent || m_members.contains(agent->name()) ||
        agent->AcceptMessage(kOwnName, CProxyAgent::kJoin, &arguments) == kAgentNotHandled)
        return false;
    m_members.emplace(agent->name(), agent);
    return true;
}

bool CCommunity::RemoveMember(const std::string& name)
{
    // This copy keeps the agent, and the name used for the erase below, alive until the end.
    const CBasePtr<CProxyAgent> agent = member(name);
    if (!agent)
        return true;
    if (agent->AcceptMessage(kOwnName, CProxyAgent::kLeave, nullptr) == kAgentNotHandled)
        return false;
    // Clears the pointer even when an override handled kLeave without passing it on.
    agent->m_community = nullptr;
    m_members.erase(agent->name());
    return true;
}

CBasePtr<CProxyAgent> CCommunity::member(const std::string& name) const
{
    const auto found = m_members.find(name);
    return found == m_members.end() ? nullptr : found->second;
}

long CCommunity::MessageCallback(const std::string& sender, const std::string& target, long code,
                                 AgentArguments* arguments)
{
    try {
        return deliver(sender, target, code, arguments);
    } catch (const std::exception&) {
        return kAgentFailed;
    }
}

long CCommunity::BroadcastCallback(const std::string& sender, long code, AgentArguments* arguments,
                                   long stopAt, bool skipSender)
{
    long total = 0;
    try {
        // Goes on by name, since handling the message may remove any member.
        std::string name;
        for (auto next = m_members.begin(); next != m_members.end(); next = m_members.upper_bound(name)) {
            // Set before the skip below, or upper_bound would find the sender again and the loop
            // would never get past it.
            name = next->first;
            if (skipSender && name == sender)
                continue;
            // Calls deliver and not MessageCallback, so a throw ends the broadcast with
            // kAgentFailed instead of adding -1 to the sum.
            total += deliver(sender, name, code, arguments);
            if (total == stopAt)
                break;
        }
    } catch (const std::exception&) {
        return kAgentFailed;
    }
    return total;
}

long CCommunity::deliver(const std::string& sender, const std::string& target, long code,
                         AgentArguments* arguments)
{
    // Holding the agent here lets it leave the community while it handles the message.
    const CBasePtr<CProxyAgent> agent = member(target);
    return agent ? agent->AcceptMessage(sender.empty() ? kOutsider : sender, code, arguments)
                 : kAgentNotHandled;
}

} // namespace Common
