#pragma once

#include "services/FieldID.h"

#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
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

    // The names that a tag has given, and how many of its entries no other tag has given too.
    struct TagNames {
        int tag;
        int given = 0;
        int alone = 0;
    };

    void addName(Entry name);
    TagNames& namesOf(int tag);
    void markRepeated(std::size_t at);
    void indexAlone();
    // One for each tag, the best first.
    std::vector<Entry> alternatives() const;

    // A record may hold a million values of a field: none is looked for among all the others.
    Field m_field;
    std::vector<Entry> m_entries;
    std::unordered_set<std::string> m_texts; // Of a field of no names, what its entries hold.
    std::vector<std::size_t> m_firstTagAt;   // Of a field of names, where the first tag's entries are.
    std::vector<TagNames> m_namesOfTag;
    int m_alone = 0; // Of all the tags.
    // The places of the names that no other tag has given too, by their surnames, once a second tag gives
    // one.
    std::unordered_map<std::wstring, std::set<std::size_t>> m_aloneBySurname;
    bool m_indexed = false;
};

} // namespace Engine
