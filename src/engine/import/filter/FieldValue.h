#pragma once

#include "services/FieldID.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine {

// What the lines of one record have given to one field.
//
// A tag that is repeated adds a line. Different tags append in lists and notes, and give the first and the
// last page; for any other field they are alternatives, of which the one whose row comes first in the filter
// is taken.
class FieldValue {
public:
    explicit FieldValue(Field field) : m_field(field) {}

    Field field() const { return m_field; }
    // `line` tells the lines of a record apart; the pieces of one line make one value.
    void add(std::string_view text, int tag, int rank, int line);
    std::string text() const;
    // The best of the alternatives that were passed over and say something else.
    std::string runnerUp() const;

private:
    struct Entry {
        std::string text;
        int tag;
        int rank;
        int line;
        bool isRepeated = false; // Of a name: another tag has given it too.
    };

    void addName(Entry name);
    // One for each tag, the best first.
    std::vector<Entry> alternatives() const;

    Field m_field;
    std::vector<Entry> m_entries;
    std::vector<std::pair<int, int>> m_namesOfTag; // How many names each tag has given.
};

} // namespace Engine
