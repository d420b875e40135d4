/*
 * Orders record keys and pulls a record's foreign keys out of its XML by plain search, so that
 * just that element is parsed.
 */
#include "citation/RecordKey.h"

#include "citation/xml/RecordKeyXml.h"
#include "foundation/text/Utf8.h"

#include <tuple>

namespace WT {

bool RecordKey::operator<(const RecordKey& other) const
{
    if (const auto order = std::tie(app, dbId, id) <=> std::tie(other.app, other.dbId, other.id); order != 0)
        return order < 0;
    return !timestamp.empty() && !other.timestamp.empty() && timestamp < other.timestamp;
}

RecordKeys RecordKeysOf(std::wstring_view recordXml)
{
    constexpr std::wstring_view kOpening = L"<foreign-keys>", kClosing = L"</foreign-keys>";
    const std::size_t start = recordXml.find(kOpening);
    const std::size_t end = recordXml.find(kClosing, start);
    RecordKeys keys;
    // Covers both tags: when the opening one is missing, the second search starts at npos and
    // fails too.
    if (end == recordXml.npos)
        return keys;
    const std::string element = Common::ToUTF8(recordXml.substr(start, end + kClosing.size() - start));
    // After a failed read, whatever reached keys is dropped.
    return LoadObject(element, "foreign-keys", ReadRecordKeys(keys)) ? keys : RecordKeys();
}

} // namespace WT
