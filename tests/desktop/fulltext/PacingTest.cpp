/*
 * Checks how access to web domains is shared out among numbered tasks over time. The fixture
 * replaces the clock with a number that the tests move by hand, so delays of many seconds pass at
 * once and exactly. A granted request yields a key, which the fixture keeps by task for the later
 * release or renewal.
 */
#include "desktop/fulltext/engine/FullTextDomainAccessMgr.h"

namespace {

// The rules' delays, in seconds: 2 between two tasks, 0.5 for the same task, 30 for a holder that goes quiet.
struct Pacing : testing::Test {
    Pacing()
    {
        DomainAccessRules rules;
        rules.defaultFrequency = {2.0, 0.5, 30.0};
        rules.unrestricted = {L"free.org"};
        rules.knownKeys = {L"free.org"};
        pacing.SetRules(rules);
    }

    // The key is kept only on a grant, so a refused attempt can't overwrite the one that the task
    // needs to release what it holds.
    bool obtain(const std::wstring& url, long task)
    {
        std::wstring key;
        const bool granted = pacing.ObtainAccess(url, task, key, false);
        if (granted)
            keys[task] = key;
        return granted;
    }
    void release(long task) { pacing.ReleaseAccess(keys[task], task); }
    void pass(double seconds)
    {
        now += seconds;
        pacing.Refresh();
    }

    // Declared before pacing, because members are built in that order and the clock handed to
    // pacing reads this value.
    double now = 1000;
    CFullTextDomainAccessMgr pacing{[this] { return now; }};
    std::map<long, std::wstring> keys;
};

TEST_F(Pacing, ADomainServesOneTaskAtATimeAndOpensAfterItsDelays)
{
    EXPECT_TRUE(obtain(L"https://a.pub.com/1", 1));
    EXPECT_FALSE(obtain(L"https://b.pub.com/2", 2)) << "the same last two labels";
    EXPECT_TRUE(obtain(L"https://other.example/3", 2)) << "another domain";
    release(1);
    pass(1);
    EXPECT_FALSE(obtain(L"https://b.pub.com/2", 3)) << "within the delay between tasks";
    EXPECT_TRUE(obtain(L"https://a.pub.com/4", 1)) << "the same task, after its own shorter delay";
    // Task 1 took the domain again at 1001, so the 30 seconds count from there. The other domain
    // was taken at 1000, which leaves 29.
    EXPECT_NEAR(pacing.OpensIn(L"https://b.pub.com/2", 3), 30, 1e-9) << "held: only the override opens it";
    EXPECT_NEAR(pacing.OpensIn(L"https://other.example/5", 3), 29, 1e-9) << "held a second longer";
    release(1);
    EXPECT_NEAR(pacing.OpensIn(L"https://a.pub.com/6", 1), 0.5, 1e-9) << "to the task that let it go";
    EXPECT_NEAR(pacing.OpensIn(L"https://b.pub.com/2", 3), 2, 1e-9) << "to any other";
    EXPECT_EQ(pacing.OpensIn(L"https://free.org/7", 3), 0) << "unrestricted";
    EXPECT_EQ(pacing.OpensIn(L"https://third.example/8", 3), 0) << "nobody's";
    pass(2.5);
    EXPECT_TRUE(obtain(L"https://b.pub.com/2", 3));
}

TEST_F(Pacing, AHolderThatGoesQuietLosesTheDomainAfterTheOverride)
{
    EXPECT_TRUE(obtain(L"https://a.pub.com/1", 1));
    // Times run 1000 for the grant, 1020 for the renewal, 1040 for the refusal and 1051 for the
    // takeover. The last is 31 seconds after the renewal, just past the 30 of the override.
    pass(20);
    EXPECT_TRUE(pacing.RenewAccess(keys[1], 1));
    pass(20);
    EXPECT_FALSE(obtain(L"https://b.pub.com/2", 2)) << "renewed 20 seconds ago";
    pass(11);
    EXPECT_TRUE(obtain(L"https://b.pub.com/2", 2));
    EXPECT_FALSE(pacing.RenewAccess(keys[1], 1)) << "no longer its own";
}

TEST_F(Pacing, UnrestrictedHostsAreNeverPacedAndOnlyAnsweredRefusalsAreCounted)
{
    EXPECT_TRUE(obtain(L"https://doi.free.org/1", 1));
    EXPECT_TRUE(keys[1].empty()) << "nothing recorded";
    EXPECT_TRUE(obtain(L"https://doi.free.org/2", 2));
    EXPECT_TRUE(obtain(L"relative/path", 2)) << "no host, no pacing";

    EXPECT_TRUE(obtain(L"https://x.pub.com/a", 1));
    // The refusals fall at 1000, 1001.5 and 1003, so the report counts three, and 3 seconds from
    // first to last. The quiet question that follows must add no entry.
    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_FALSE(obtain(L"https://x.pub.com/b", 2));
        now += 1.5;
    }
    std::wstring domain, host;
    EXPECT_FALSE(pacing.CanObtainAccess(L"https://x.pub.com/c", 2, domain, host, true)) << "quiet";
    std::string stats;
    pacing.GenerateLogStats(stats);
    EXPECT_EQ(
        stats,
        R"(<blocked-link times-blocked="3" total-ticks="3" domain="pub.com">https://x.pub.com/b</blocked-link>)");
    stats.clear();
    pacing.GenerateLogStats(stats);
    EXPECT_EQ(stats, "") << "taken once";
}

} // namespace
