#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace WT {

// Identifies a record across libraries, as a <key> of its XML does. All UTF-8.
struct RecordKey {
    std::string app;  // "QM" for a desktop library, "QMWeb" for the online one.
    std::string dbId; // The library.
    std::string id;   // The record within it.
    std::string timestamp;

    bool operator==(const RecordKey&) const = default;
    // Timestamps count only when both keys have one.
    bool operator<(const RecordKey& other) const;
};

// A record, by all its keys.
using RecordKeys = std::vector<RecordKey>;

// The foreign keys of a <record> element, read without the rest of it.
RecordKeys RecordKeysOf(std::wstring_view recordXml);

struct LibraryKeyItem {
    std::string name;        // Of the library, in UTF-8.
    std::set<int> recordIds; // The records cited from it.

    bool operator==(const LibraryKeyItem&) const = default;
};

// By library identifier.
using LibraryKeyMap = std::map<std::string, LibraryKeyItem>;

} // namespace WT
