#pragma once

#include "services/IDatabase.h"

#include <array>

// The user's choices for the Unfiled and Recently Added groups, kept with the library. In a read-only one
// they last until it closes.
class AutoGroupSettings {
public:
    // The library stores an index into this.
    static constexpr std::array kRangesInDays{1, 7, 14, 30};

    explicit AutoGroupSettings(CBasePtr<OVServices::IDatabase> database);

    // Whether a reference that only smart groups hold counts as filed.
    bool includesSmartGroups() const { return m_includesSmartGroups; }
    int recentDays() const { return m_recentDays; }

    // A failure is reported and changes nothing.
    void setIncludesSmartGroups(bool includes);
    void setRecentDays(int days);

private:
    CBasePtr<OVServices::IDatabase> m_database;
    bool m_includesSmartGroups = false;
    int m_recentDays = kRangesInDays.front();
};
