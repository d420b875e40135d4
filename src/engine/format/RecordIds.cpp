/*
 * Splits record ids into parallel vectors as they are appended, looking each library up among
 * those already met, and puts an id together again on access.
 */
#include "engine/format/RecordIds.h"

#include "engine/core/Guard.h"

#include <algorithm>
#include <limits>

namespace Engine {

RecordIds::RecordIds(std::span<const RecordId> ids)
{
    reserve(ids.size());
    for (const RecordId& id : ids)
        push_back(id);
}

void RecordIds::push_back(const RecordId& id)
{
    auto found = std::ranges::find(m_databases, id.database);
    if (found == m_databases.end()) {
        // Up to 65535 libraries may be there already, so the new one's position is at most 65535
        // and fits its 16 bits.
        Require(m_databases.size() <= std::numeric_limits<std::uint16_t>::max(), Status::Failed);
        // The second library, from which on each record says which it is in.
        if (m_databases.size() == 1)
            m_databaseOf.assign(m_numbers.size(), 0);
        // The insertion may move the vector, so its result replaces the old iterator.
        found = m_databases.insert(m_databases.end(), id.database);
    }
    if (m_databases.size() > 1)
        m_databaseOf.push_back(static_cast<std::uint16_t>(found - m_databases.begin()));
    m_numbers.push_back(id.number);
}

RecordId RecordIds::operator[](std::size_t index) const
{
    return {.database = m_databases[m_databaseOf.empty() ? 0 : m_databaseOf[index]],
            .number = m_numbers[index]};
}

} // namespace Engine
