/*
 * Loads two choices for the automatic groups from database properties at construction; the setters
 * write a property first and change the copy in memory only if that succeeds.
 */
#include "desktop/groups/rules/AutoGroupSettings.h"

#include "foundation/failure/StatusError.h"
#include "foundation/text/TextPieces.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseExtension.h"

using namespace OVServices;

namespace {

// A property that can't be read or isn't a number gives 0, which the constructor takes as false or
// as the first range, 1 day.
std::int64_t read(IDatabase& database, DatabaseProperty property)
{
    std::string text;
    const Status status = GetDatabaseExtension()->GetDatabaseProperty(database, property, text);
    return status == Status::Ok ? Common::ParseInteger(text).value_or(0) : 0;
}

bool write(IDatabase& database, DatabaseProperty property, std::int64_t value)
{
    // A read-only library counts as written, so the setters still change the value in memory.
    return database.IsReadOnly() || ReportOnError(GetDatabaseExtension()->SetDatabaseProperty(
                                        database, property, std::to_string(value)));
}

} // namespace

AutoGroupSettings::AutoGroupSettings(CBasePtr<IDatabase> database) : m_database(std::move(database))
{
    m_includesSmartGroups = read(*m_database, DatabaseProperty::UnfiledIncludesSmartGroups) == 1;
    // A stored 2 gives 14 days; an index outside the array leaves the default of 1.
    if (const auto range = read(*m_database, DatabaseProperty::RecentlyAddedRange);
        range >= 0 && range < std::ssize(kRangesInDays))
        m_recentDays = kRangesInDays[range];
}

void AutoGroupSettings::setIncludesSmartGroups(bool includes)
{
    if (write(*m_database, DatabaseProperty::UnfiledIncludesSmartGroups, includes))
        m_includesSmartGroups = includes;
}

void AutoGroupSettings::setRecentDays(int days)
{
    const auto range = std::ranges::find(kRangesInDays, days) - kRangesInDays.begin();
    if (write(*m_database, DatabaseProperty::RecentlyAddedRange, range))
        m_recentDays = days;
}
