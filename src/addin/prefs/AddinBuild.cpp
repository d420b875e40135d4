#include "addin/prefs/AddinBuild.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr int kPrimaryHost = 16;

AddinBuild g_build = AddinBuild::Word16;

} // namespace

const AddinBuildTraits& TraitsOf(AddinBuild build)
{
    return *std::ranges::find(kAddinBuilds, build, &AddinBuildTraits::build);
}

const AddinBuildTraits& CurrentAddinBuild()
{
    return TraitsOf(g_build);
}

void SetCurrentAddinBuild(AddinBuild build)
{
    g_build = build;
}

bool StartsIn(const AddinBuildTraits& build, int hostVersion)
{
    return hostVersion <= build.newestHost || (build.alsoPrimaryHost && hostVersion == kPrimaryHost);
}
