/*
 * Keeps an agent's link to its community: kJoin sets it from the first argument, kLeave clears it,
 * and an agent without a name can't join.
 */
#include "foundation/agents/CProxyAgent.h"

namespace Common {

long CProxyAgent::AcceptMessage(const std::string&, long code, AgentArguments* arguments)
{
    if (code == kLeave) {
        m_community = nullptr;
        return kAgentHandled;
    }
    const auto* community = FirstArgument<CCommunity*>(arguments);
    if (code != kJoin || !community || m_name.empty())
        return kAgentNotHandled;
    m_community = *community;
    return kAgentHandled;
}

} // namespace Common
