#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// Finds a filter's tags at the start of lines.
class TagTable {
public:
    struct Match {
        int tag; // Its index in the list.
        std::size_t length;
    };

    explicit TagTable(std::vector<std::string> tags);

    // The longest. One that ends in a letter or digit must not be followed by another.
    std::optional<Match> match(std::string_view line) const;
    // Whether the line begins like one of the tags, but for its letters: "XY  -" does like "TI  -".
    bool looksTagged(std::string_view line) const;

private:
    std::vector<std::string> m_tags;
    std::array<std::vector<int>, 256> m_byFirstByte; // Longest first.
    std::vector<std::string> m_shapes;
};

} // namespace Engine
