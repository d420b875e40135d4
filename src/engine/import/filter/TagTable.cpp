/*
 * Prepares the tags once, on construction, for two questions: match() looks through the tags that
 * share the line's first byte, and looksTagged() compares shapes. No tag may be empty, since its
 * first byte is taken.
 */
#include "engine/import/filter/TagTable.h"

namespace Engine {

namespace {

constexpr std::size_t kLongestShape = 40;

bool isWordCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c));
}

// "A" for each capital or digit, and one "a" for a run of small letters.
std::string shapeOf(std::string_view text)
{
    // "TI  - " gives "AA  - ", and "Title: new" gives "Aa: a".
    std::string shape;
    for (const char c : text.substr(0, kLongestShape)) {
        if (c < 'a' || c > 'z')
            shape += isWordCharacter(c) ? 'A' : c;
        else if (!shape.ends_with('a'))
            shape += 'a';
    }
    return shape;
}

bool beginsWithTag(std::string_view line, std::string_view tag)
{
    return line.starts_with(tag) &&
           (line.size() == tag.size() || !isWordCharacter(tag.back()) || !isWordCharacter(line[tag.size()]));
}

} // namespace

TagTable::TagTable(std::vector<std::string> tags) : m_tags(std::move(tags))
{
    for (int i = 0; i < std::ssize(m_tags); ++i) {
        m_byFirstByte[static_cast<unsigned char>(m_tags[i].front())].push_back(i);
        // Any sentence begins like a tag that is just a word.
        const std::string shape = shapeOf(m_tags[i]);
        // A single capital or digit is left out as well, for the same reason.
        if (!shape.ends_with('a') && shape != "A" && std::ranges::count(m_shapes, shape) == 0)
            m_shapes.push_back(shape);
    }
    // With the tags "T" and "T -", the line "T - x" would fit both, so the longer must be tried
    // first.
    for (std::vector<int>& indexes : m_byFirstByte)
        std::ranges::sort(indexes, std::greater(), [this](int i) { return m_tags[i].size(); });
}

std::optional<TagTable::Match> TagTable::match(std::string_view line) const
{
    if (line.empty())
        return {};
    for (const int i : m_byFirstByte[static_cast<unsigned char>(line.front())]) {
        if (beginsWithTag(line, m_tags[i]))
            return Match{i, m_tags[i].size()};
    }
    return {};
}

bool TagTable::looksTagged(std::string_view line) const
{
    const std::string start = shapeOf(line);
    // A shape that ends in a capital or digit needs a space or the end after it: "AA" fits "XY
    // new" but neither "XYZ" nor "XY: new".
    return std::ranges::any_of(m_shapes, [&](const std::string& shape) {
        return start.starts_with(shape) &&
               (!shape.ends_with('A') || start.size() == shape.size() || start[shape.size()] == ' ');
    });
}

} // namespace Engine
