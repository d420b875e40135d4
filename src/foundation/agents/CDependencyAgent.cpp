#include "foundation/agents/CDependencyAgent.h"

#include <algorithm>
#include <set>
#include <utility>

namespace Common {

bool CDependencyAgent::AddProvider(const std::string& provider)
{
    if (sendTo({provider}, kAddDependent) != kAgentHandled)
        return false;
    if (m_ranked || !hasProvider(provider))
        enter(m_providers, provider);
    return true;
}

void CDependencyAgent::RemoveAllProviders()
{
    sendTo(std::exchange(m_providers, {}), kRemoveDependent);
}

bool CDependencyAgent::hasProvider(const std::string& name) const
{
    return std::ranges::find(m_providers, name) != m_providers.end();
}

bool CDependencyAgent::hasDependent(const std::string& name) const
{
    return std::ranges::find(m_dependents, name) != m_dependents.end();
}

long CDependencyAgent::AcceptMessage(const std::string& sender, long code, AgentArguments* arguments)
{
    switch (code) {
    case kAddDependent: return addDependent(sender) ? kAgentHandled : kAgentNotHandled;
    case kRemoveDependent: std::erase(m_dependents, sender); return kAgentHandled;
    case kDependsOn: {
        const auto* candidate = FirstArgument<std::string>(arguments);
        return candidate && dependsOn(*candidate) ? kAgentHandled : kAgentNotHandled;
    }
    default: return CProxyAgent::AcceptMessage(sender, code, arguments);
    }
}

long CDependencyAgent::sendTo(std::vector<std::string> names, long code, AgentArguments* arguments,
                              long stopAt)
{
    long total = 0;
    for (const std::string& target : names) {
        if (community())
            total += community()->MessageCallback(name(), target, code, arguments);
        if (total == stopAt)
            break;
    }
    return total;
}

void CDependencyAgent::enter(std::vector<std::string>& names, const std::string& name) const
{
    names.insert(m_ranked ? names.end() : std::ranges::lower_bound(names, name), name);
}

bool CDependencyAgent::addDependent(const std::string& dependent)
{
    if (dependent == name() || dependsOn(dependent))
        return false;
    if (!hasDependent(dependent))
        enter(m_dependents, dependent);
    return true;
}

// Visits each provider once, however many ways lead to it: the network comes from stored text.
bool CDependencyAgent::dependsOn(const std::string& candidate) const
{
    std::set<std::string> seen;
    std::vector<std::string> waiting = m_providers;
    while (!waiting.empty()) {
        const std::string next = std::move(waiting.back());
        waiting.pop_back();
        if (next == candidate)
            return true;
        if (!community() || !seen.insert(next).second)
            continue;
        if (const auto* agent = dynamic_cast<const CDependencyAgent*>(community()->member(next).get()))
            waiting.insert(waiting.end(), agent->m_providers.begin(), agent->m_providers.end());
    }
    return false;
}

} // namespace Common
