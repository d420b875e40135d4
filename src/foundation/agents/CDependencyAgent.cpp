/*
 * Keeps a network in which each link is written down twice, by the dependent in m_providers and by
 * the provider in m_dependents. The dependent asks by message, the provider checks for a cycle and
 * enters the link, and only then does the dependent enter its own side. The cycle check walks both
 * kinds of list, so it relies on the two agreeing.
 */
#include "foundation/agents/CDependencyAgent.h"

#include <algorithm>
#include <set>
#include <utility>

namespace Common {

bool CDependencyAgent::AddProvider(const std::string& provider)
{
    // No community, no such member or a cycle gives 0 here, and a throw in the provider gives -1.
    if (sendTo({provider}, kAddDependent) != kAgentHandled)
        return false;
    // Ranked, a second adding makes a second entry here, while the provider still lists this agent
    // once.
    if (m_ranked || !hasProvider(provider))
        enter(m_providers, provider);
    return true;
}

void CDependencyAgent::RemoveAllProviders()
{
    // The list is emptied before any message goes out, so receivers already see this agent without
    // providers.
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
        // Tested for each name, since handling a message may take this agent out of the community.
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
    // If A depends on B and B on C, then C asking A is refused here, because A already depends on
    // C.
    if (dependent == name() || dependsOn(dependent))
        return false;
    if (!hasDependent(dependent))
        enter(m_dependents, dependent);
    return true;
}

// Looks up from this agent through the providers and down from the candidate through the dependents, a step
// of each in turn, until the two meet or either runs out: the network comes from stored text, and whichever
// side is the smaller bounds the walk, as it is for an agent added above or below the ones before it.
bool CDependencyAgent::dependsOn(const std::string& candidate) const
{
    if (candidate == name())
        return false;
    std::set<std::string> above{name()}, below{candidate};
    std::vector<std::string> up = m_providers, down{candidate};
    if (std::ranges::find(up, candidate) != up.end())
        return true;
    above.insert(up.begin(), up.end());

    const auto step = [this](std::vector<std::string>& waiting, std::set<std::string>& seen,
                             const std::set<std::string>& other, bool upwards) {
        const std::string next = std::move(waiting.back());
        waiting.pop_back();
        const auto* agent =
            community() ? dynamic_cast<const CDependencyAgent*>(community()->member(next).get()) : nullptr;
        // A name that is no member, or another kind of agent, is a dead end.
        if (!agent)
            return false;
        for (const std::string& name : upwards ? agent->m_providers : agent->m_dependents) {
            if (other.contains(name))
                return true;
            // Each name waits at most once, so shared providers aren't walked again.
            if (seen.insert(name).second)
                waiting.push_back(name);
        }
        return false;
    };
    // An empty side has been followed to its end without meeting the other, which settles the
    // answer as no. A candidate without dependents ends the walk within one round.
    while (!up.empty() && !down.empty()) {
        if (step(up, above, below, true) || step(down, below, above, false))
            return true;
    }
    return false;
}

} // namespace Common
