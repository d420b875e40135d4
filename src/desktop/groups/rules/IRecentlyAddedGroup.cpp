/*
 * Turns the chosen number of days into a search with a fixed starting time, which m_recalc runs
 * over the library and then over changed records. Because that time doesn't move by itself, the
 * query is rebuilt once it is too old.
 */
#include "desktop/groups/rules/IRecentlyAddedGroup.h"

#include "desktop/groups/rules/AutoGroupSettings.h"
#include "foundation/search/SearchSpec.h"

using namespace OVServices;
using Clock = std::chrono::system_clock;

namespace {

// References also leave the group by growing old, which takes a look at all of them.
constexpr std::chrono::minutes kQueryLifetime{5};

} // namespace

IRecentlyAddedGroup::IRecentlyAddedGroup(CBasePtr<IDatabase> database, CBasePtr<IGroup> group,
                                         const AutoGroupSettings& settings)
    : CGroupIdleTask(std::move(database), std::move(group)), m_settings(settings)
{
    m_recalc.setWake([this] { wake(); });
    m_recalc.setLibraryRecords([this] { return libraryRecords(); });
    startOver();
}

void IRecentlyAddedGroup::HintForExecute(const Hint& hint)
{
    // The age is looked at only when a hint comes, not by a timer.
    if (Clock::now() - m_queryTime > kQueryLifetime)
        startOver();
    // Just after a start over this list is dropped, since the whole library will be tested anyway.
    m_recalc.TrackChangedRecords(hint.records);
    trigger();
}

void IRecentlyAddedGroup::startOver()
{
    m_queryTime = Clock::now();
    // For 30 days at second 1,700,000,000 this is 1,700,000,000 - 2,592,000, giving
    // "SSE-1697408000".
    const std::time_t since = Clock::to_time_t(m_queryTime - std::chrono::days(m_settings.recentDays()));
    SearchSpec search;
    search.terms.emplace_back(SearchOp::And, Field::AddedToLibrary, L"Added to Library",
                              SearchOp::GreaterOrEqual, L"SSE-" + std::to_wstring(since));
    m_query = search.make_xml_query();
    m_recalc.DoFullReset();
    trigger();
}
