#pragma once

#include "foundation/agents/CCommunity.h"

namespace Common {

// A member that knows on whom it depends (its providers) and who depends on it, and refuses to close a cycle.
class CDependencyAgent : public CProxyAgent {
public:
    enum : long {
        kAddDependent = 1950,    // The sender asks to become a dependent.
        kRemoveDependent = 1951, // The sender stops being one.
        kDependsOn = 1952,       // With a name: is that a provider, directly or through others?
    };

    // Ranked, it keeps both lists in the order of adding, and a provider that is added twice counts twice.
    // Otherwise they are in the order of the names.
    CDependencyAgent(std::string name, bool ranked) : CProxyAgent(std::move(name)), m_ranked(ranked) {}

    // False when there is no such member, or it depends on this one.
    bool AddProvider(const std::string& provider);
    void RemoveAllProviders();

    const std::vector<std::string>& GetProviders() const { return m_providers; }
    const std::vector<std::string>& GetDependents() const { return m_dependents; }
    bool hasProvider(const std::string& name) const;
    bool hasDependent(const std::string& name) const;

    long AcceptMessage(const std::string& sender, long code, AgentArguments* arguments) override;

protected:
    // Asks the named members in turn, until the sum of their answers is `stopAt`.
    long sendTo(std::vector<std::string> names, long code, AgentArguments* arguments = nullptr,
                long stopAt = CCommunity::kAskEveryone);

private:
    void enter(std::vector<std::string>& names, const std::string& name) const;
    bool addDependent(const std::string& dependent);
    bool dependsOn(const std::string& candidate) const;

    bool m_ranked;
    std::vector<std::string> m_providers;
    std::vector<std::string> m_dependents;
};

} // namespace Common
