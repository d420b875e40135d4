#pragma once

#include "services/RecordId.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Engine {

// The ids of a list's records as a long list keeps them beside its works: each record's number, and which
// library it is in only where the list has more than one, so that a million of them take 4 MB, not 16.
class RecordIds {
public:
    RecordIds() = default;
    explicit RecordIds(std::span<const RecordId> ids);

    void reserve(std::size_t count) { m_numbers.reserve(count); }
    void push_back(const RecordId& id);
    std::size_t size() const { return m_numbers.size(); }
    RecordId operator[](std::size_t index) const;

private:
    std::vector<std::int32_t> m_numbers;
    std::vector<OVServices::DatabaseKey> m_databases; // Each once.
    std::vector<std::uint16_t> m_databaseOf;          // Into m_databases, by index; empty while it has one.
};

} // namespace Engine
