#include "addin/prefs/QMPrefs.h"

#include "platform/settings/PreferenceDomain.h"

#include <algorithm>

ServerID GetActiveServerID()
{
    return QMPrefs::nActiveServer == static_cast<int>(ServerID::Online) ? ServerID::Online
                                                                        : ServerID::Desktop;
}

namespace QMPrefs {
namespace {

constexpr int kLongestScanInterval = 3600;
constinit Common::CPrefInt nScanInterval{"ScanInterval", 30};

} // namespace

PreferenceDomain& AddinDomain()
{
    return PreferenceDomain::named("com.marloworvane.inkw");
}

int ScanInterval()
{
    SetScanInterval(nScanInterval);
    return nScanInterval;
}

void SetScanInterval(int seconds)
{
    nScanInterval = std::clamp(seconds, 1, kLongestScanInterval);
}

} // namespace QMPrefs
