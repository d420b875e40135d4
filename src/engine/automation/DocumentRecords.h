#pragma once

#include "engine/automation/CitedRecord.h"

#include <span>
#include <unordered_map>

namespace Engine {

// The records that a document cites, each once: a library's current one where that is open, or else the copy
// that the citation carries.
class DocumentRecords {
public:
    // Records of libraries come from the cache, if there is one.
    DocumentRecords(Libraries libraries, CitationMatcher& matcher, CitedRecordCache* cache = nullptr)
        : m_libraries(std::move(libraries)), m_matcher(matcher), m_cache(cache)
    {
    }

    // The index of each citation's record, in their order, and -1 for a note, which has none. A record that
    // its library has moved to the Trash, where another that the document cites from that library duplicates
    // it, as Find Duplicates leaves the one it discarded, is cited as that other one: the work is listed
    // once.
    std::vector<int> addAll(std::span<const WT::Citation* const> citations);
    // The index of a citation's record. A citation that carries none and matches none stands for itself.
    int add(const WT::Citation& citation);
    // -1 when no citation that was added has one of those keys.
    int indexOf(const WT::RecordKeys& keys) const;

    const std::vector<CitedRecord>& all() const { return m_records; }

private:
    // Where the libraries have the record that a citation carries, looked up once for all that follows.
    struct Found {
        WT::RecordKeys keys;
        RecordId original;
        RecordId inTrash; // Where there is no original.
    };

    Found find(const WT::Citation& citation) const;
    void takeDuplicatesOutOfTheTrash(std::span<const WT::Citation* const> citations,
                                     std::span<const Found> found);
    int add(const WT::Citation& citation, const Found& found);
    RecordId originalOf(const WT::Citation& citation, const Found& found);

    Libraries m_libraries;
    CitationMatcher& m_matcher;
    CitedRecordCache* m_cache;
    std::map<RecordId, RecordId> m_keptFor; // By the record in the Trash.
    std::vector<CitedRecord> m_records;
    std::map<RecordId, int> m_indexByOriginal;
    std::unordered_map<std::wstring, int> m_indexByIdentity;
    std::multimap<std::pair<std::string, std::string>, std::pair<WT::RecordKey, int>> m_indexByKey;
};

// Of a document's records, those that none of the libraries has. Telling that a library holds one reads its
// record, so what was told of each stays known while the libraries are the same and unchanged: searching the
// same document again reads none of them.
class EmbeddedRecords {
public:
    std::vector<CitedRecord> of(std::span<const WT::Citation> citations, const Libraries& libraries);
    void forget();

private:
    struct Seen {
        const Library* library;
        std::string id;
        std::int64_t changeCount;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> m_libraries;
    std::unordered_map<std::wstring, bool> m_isHeld; // By the record's identity.
};

} // namespace Engine
