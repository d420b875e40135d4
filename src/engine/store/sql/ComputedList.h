#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Engine {

class Connection;

// Record numbers that took time to work out, kept from one run to the next. Losing them loses only that time.
struct ComputedList {
    static constexpr std::int64_t kNeverRight = -1;

    std::int64_t changeCount = kNeverRight; // Library::changeCount when the list was right.
    std::string basis;                      // Whatever else it depends on.
    std::vector<int> numbers;

    static ComputedList Load(Connection& sql, std::string_view name);
    void store(Connection& sql, std::string_view name) const;
    static void Remove(Connection& sql, std::string_view name);
};

} // namespace Engine
