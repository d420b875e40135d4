#pragma once

#include <compare>
#include <cstdint>
#include <functional>

namespace OVServices {

// Tells the open databases apart; a library and its Trash have one each. It derives from the
// library's canonical path, so it is the same in the next run and differs for a copy.
enum class DatabaseKey : std::uint64_t { None = 0 };

// Names one record in one database. foundation/record/RecordIdText.h has its text form.
struct RecordId {
    DatabaseKey database = DatabaseKey::None;
    std::int32_t number = 0;

    explicit operator bool() const { return number != 0; }
    auto operator<=>(const RecordId&) const = default;
};

} // namespace OVServices

using OVServices::RecordId;

template <>
struct std::hash<RecordId> {
    std::size_t operator()(const RecordId& id) const noexcept
    {
        return static_cast<std::size_t>(id.database) + static_cast<std::size_t>(id.number);
    }
};
