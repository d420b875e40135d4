/*
 * Tests how a community passes messages to its agents and how agents depend on one another. Each
 * Speaker adds an entry to a string that travels with the message, so one comparison shows who was
 * asked and in which order. The dependency tests link agents by name and check that a link is
 * refused when it would close a cycle.
 */
#include "foundation/agents/CDependencyAgent.h"

#include <gmock/gmock.h>

#include <random>
#include <set>

using namespace Common;
using testing::ElementsAre;

namespace {

constexpr long kSpeak = 1000;

struct Speaker : CDependencyAgent {
    using CDependencyAgent::CDependencyAgent;

    long AcceptMessage(const std::string& sender, long code, AgentArguments* arguments) override
    {
        if (code != kSpeak)
            return CDependencyAgent::AcceptMessage(sender, code, arguments);
        (*FirstArgument<std::string*>(arguments))->append(sender + '>' + name() + ' ');
        // Runs after the entry is written, so a hook that throws still leaves its trace in the
        // string.
        onSpeak();
        return kAgentHandled;
    }

    // Does nothing by default, since calling an empty std::function would throw.
    std::function<void()> onSpeak = [] {};
};

// Callers may drop the result, as the community keeps the agent itself.
CBasePtr<Speaker> join(CCommunity& community, std::string name, bool ranked = false)
{
    auto agent = CreateInstance<Speaker>(std::move(name), ranked);
    EXPECT_TRUE(community.AddAgent(agent));
    return agent;
}

} // namespace

TEST(Community, BroadcastsByNameWhileMembersLeave)
{
    CCommunity community;
    join(community, "c");
    join(community, "a");
    const auto b = join(community, "b");
    std::string heard;
    AgentArguments arguments{&heard};

    // The limit of 2 stops the call after a and b, so c hears nothing. An empty sender appears as
    // "outsider".
    EXPECT_EQ(community.BroadcastCallback("", kSpeak, &arguments, 2), 2);
    EXPECT_EQ(community.BroadcastCallback("b", kSpeak, &arguments, CCommunity::kAskEveryone, true), 2);
    EXPECT_EQ(heard, "outsider>a outsider>b b>a b>c ");

    b->onSpeak = [] { throw std::runtime_error("no"); };
    EXPECT_EQ(community.MessageCallback("", "b", kSpeak, &arguments), kAgentFailed);
    // b removes itself and c while the broadcast is under way. Only a and b get to answer, so the
    // count is 2.
    b->onSpeak = [&] { community.RemoveMember("b"), community.RemoveMember("c"); };
    EXPECT_EQ(community.BroadcastCallback("", kSpeak, &arguments), 2);
    EXPECT_EQ(community.MessageCallback("", "b", kSpeak, &arguments), kAgentNotHandled);

    for (const char* name : {"a", ""}) {
        const auto refused = CreateInstance<Speaker>(name, false);
        EXPECT_FALSE(community.AddAgent(refused));
        EXPECT_EQ(refused->community(), nullptr);
    }
}

TEST(DependencyAgents, KeepTheirOrderAndRefuseCycles)
{
    CCommunity community;
    const auto ranked = join(community, "ranked", true), named = join(community, "named");
    const auto y = join(community, "y"), z = join(community, "z");
    // z is added twice: the ranked agent keeps both entries in order, the other sorts by name and
    // keeps one.
    for (const char* provider : {"z", "y", "z"})
        EXPECT_TRUE(ranked->AddProvider(provider) && named->AddProvider(provider));
    EXPECT_THAT(ranked->GetProviders(), ElementsAre("z", "y", "z"));
    EXPECT_THAT(named->GetProviders(), ElementsAre("y", "z"));

    const auto top = join(community, "top");
    EXPECT_TRUE(top->AddProvider("named"));
    // top needs named and named needs z, so either of them would lead back to z. Also refused are
    // z itself, a name without a member and an empty name.
    for (const char* provider : {"z", "named", "top", "nobody", ""})
        EXPECT_FALSE(z->AddProvider(provider)) << provider;

    // Breaks the path from top to z, so that z may now depend on top.
    named->RemoveAllProviders();
    EXPECT_THAT(z->GetDependents(), ElementsAre("ranked"));
    EXPECT_TRUE(z->AddProvider("top"));
}

TEST(DependencyAgents, RefuseExactlyTheProvidersThatCloseACycle)
{
    // Random networks, grown in random order, against reachability worked out here.
    std::mt19937 random(11);
    for (int network = 0; network < 20; ++network) {
        CCommunity community;
        constexpr int kAgents = 12;
        std::vector<CBasePtr<Speaker>> agents;
        for (int i = 0; i < kAgents; ++i)
            agents.push_back(join(community, std::to_string(i), i % 2 == 0));
        std::vector<std::set<int>> providers(kAgents);
        // Follows the accepted links from one agent to another. An agent reaches itself at once,
        // so depending on oneself counts as a cycle.
        const auto reaches = [&](int from, int to) {
            std::vector<int> waiting{from};
            std::set<int> seen;
            while (!waiting.empty()) {
                const int next = waiting.back();
                waiting.pop_back();
                if (next == to)
                    return true;
                if (seen.insert(next).second)
                    waiting.insert(waiting.end(), providers[next].begin(), providers[next].end());
            }
            return false;
        };
        for (int attempt = 0; attempt < 40; ++attempt) {
            const int dependent = int(random() % kAgents), provider = int(random() % kAgents);
            // Once 3 depends on 5, for example, 5 on 3 must be refused, because reaches(3, 5) is
            // true.
            const bool closes = reaches(provider, dependent);
            EXPECT_EQ(agents[dependent]->AddProvider(std::to_string(provider)), !closes)
                << network << ": " << dependent << " on " << provider;
            if (!closes)
                providers[dependent].insert(provider);
        }
    }
}
