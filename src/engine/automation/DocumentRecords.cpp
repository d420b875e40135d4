#include "engine/automation/DocumentRecords.h"

#include "engine/query/DuplicateKey.h"
#include "engine/store/records/RecordStore.h"
#include "foundation/record/RecordXml.h"
#include "foundation/text/Utf8.h"

#include <unordered_set>

namespace Engine {
namespace {

std::wstring recordXmlOf(const WT::Citation& citation)
{
    if (!citation.RecordXML.empty())
        return citation.RecordXML;
    QMRecord record;
    record.SetField(Field::Author, citation.Author);
    record.SetField(Field::Year, citation.Year);
    record.SetField(Field::Title, citation.IDText);
    if (citation.recordNumber() != 0)
        record.SetField(Field::RecordNumber, citation.RecNum);
    std::string xml;
    AppendRecordXml(xml, record);
    return Common::UTF8ToWide(xml);
}

std::string duplicateKeyOf(DuplicateKey& key, const RecordId& id)
{
    const Library& library = Library::Holding(id);
    return key.of(RecordView(id.number, library.records().bytesOf(id.number)));
}

} // namespace

void DocumentRecords::takeDuplicatesOutOfTheTrash(std::span<const WT::Citation* const> citations)
{
    std::vector<RecordId> cited, trashed;
    for (const WT::Citation* citation : citations) {
        if (citation->RecordXML.empty())
            continue;
        const WT::RecordKeys keys = WT::RecordKeysOf(citation->RecordXML);
        if (const RecordId id = FindOriginal(keys, m_libraries))
            cited.push_back(id);
        else if (const RecordId inTrash = FindOriginal(keys, m_libraries, Place::Trash))
            trashed.push_back(inTrash);
    }
    if (trashed.empty())
        return;
    DuplicateKey key(DuplicatesPreference());
    std::map<std::pair<const Library*, std::string>, RecordId> citedByKey;
    for (const RecordId& id : cited) {
        if (std::string text = duplicateKeyOf(key, id); !text.empty())
            citedByKey.try_emplace({&Library::Holding(id), std::move(text)}, id);
    }
    for (const RecordId& id : trashed) {
        const auto kept = citedByKey.find({&Library::Holding(id), duplicateKeyOf(key, id)});
        if (kept != citedByKey.end())
            m_keptFor.try_emplace(id, kept->second);
    }
}

int DocumentRecords::add(const WT::Citation& citation)
{
    const WT::RecordKeys keys = WT::RecordKeysOf(citation.RecordXML);
    const std::wstring xml = recordXmlOf(citation);
    const auto [known, isNew] = m_indexByIdentity.try_emplace(IdentityOf(keys, xml), std::ssize(m_records));
    int& index = known->second;
    if (!isNew)
        return index;

    if (const RecordId original = originalOf(citation, keys)) {
        index = m_indexByOriginal.try_emplace(original, index).first->second;
        if (index == std::ssize(m_records))
            m_records.push_back(m_cache ? m_cache->inLibrary(original) : CitedRecord::InLibrary(original));
    } else {
        m_records.push_back(CitedRecord::Embedded(xml));
    }
    for (const WT::RecordKey& key : keys)
        m_indexByKey.insert({{key.dbId, key.id}, {key, index}});
    return index;
}

int DocumentRecords::indexOf(const WT::RecordKeys& keys) const
{
    for (const WT::RecordKey& key : keys) {
        for (auto [entry, end] = m_indexByKey.equal_range({key.dbId, key.id}); entry != end; ++entry) {
            if (const auto& [known, index] = entry->second; !(key < known) && !(known < key))
                return index;
        }
    }
    return -1;
}

RecordId DocumentRecords::originalOf(const WT::Citation& citation, const WT::RecordKeys& keys)
{
    if (!citation.RecordXML.empty()) {
        if (const RecordId original = FindOriginal(keys, m_libraries))
            return original;
        const auto kept = m_keptFor.find(FindOriginal(keys, m_libraries, Place::Trash));
        return kept != m_keptFor.end() ? kept->second : RecordId();
    }
    const std::vector<RecordId> matches = m_matcher.find(citation, m_libraries);
    return matches.size() == 1 ? matches.front() : RecordId();
}

std::vector<CitedRecord> EmbeddedOnly(std::span<const WT::Citation> citations, const Libraries& libraries)
{
    std::vector<CitedRecord> records;
    std::unordered_set<std::wstring> seen;
    for (const WT::Citation& citation : citations) {
        const WT::RecordKeys keys = WT::RecordKeysOf(citation.RecordXML);
        if (seen.insert(IdentityOf(keys, citation.RecordXML)).second && !FindOriginal(keys, libraries))
            records.push_back(CitedRecord::Embedded(citation.RecordXML));
    }
    return records;
}

} // namespace Engine
