/*
 * Leads each citation of a document to an index in one list of cited records. Citations share an
 * index when what they carry has the same identity, or when they lead to the same library record.
 * addAll() looks up all of them first, settles which trashed records give way to cited duplicates,
 * and only then adds, as adding relies on both. EmbeddedRecords works apart from this: it picks
 * out the carried records that no library holds and remembers the answers between calls.
 */
#include "engine/automation/DocumentRecords.h"

#include "engine/query/DuplicateKey.h"
#include "engine/store/records/RecordStore.h"
#include "foundation/record/RecordXml.h"
#include "foundation/text/Utf8.h"

#include <unordered_set>

namespace Engine {
namespace {

// For a citation that carries no record.
std::wstring recordXmlOf(const WT::Citation& citation)
{
    // IDText stands in as the title, and a record number of 0 counts as none.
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

// The id must be one that a library holds. The key is passed in so that one serves for many
// records.
std::string duplicateKeyOf(DuplicateKey& key, const RecordId& id)
{
    const Library& library = Library::Holding(id);
    return key.of(RecordView(id.number, library.records().bytesOf(id.number)));
}

} // namespace

std::vector<int> DocumentRecords::addAll(std::span<const WT::Citation* const> citations)
{
    std::vector<Found> found;
    found.reserve(citations.size());
    for (const WT::Citation* citation : citations)
        found.push_back(find(*citation));
    // Needs all citations at once: the duplicate that replaces a trashed record may be cited only
    // later in the document.
    takeDuplicatesOutOfTheTrash(citations, found);
    std::vector<int> indexes;
    indexes.reserve(citations.size());
    for (std::size_t index = 0; index < citations.size(); ++index)
        indexes.push_back(citations[index]->Note.empty() ? add(*citations[index], found[index]) : -1);
    return indexes;
}

int DocumentRecords::add(const WT::Citation& citation)
{
    return add(citation, find(citation));
}

DocumentRecords::Found DocumentRecords::find(const WT::Citation& citation) const
{
    Found found{WT::RecordKeysOf(citation.RecordXML)};
    if (!citation.RecordXML.empty()) {
        found.original = FindOriginal(found.keys, m_libraries);
        if (!found.original)
            found.inTrash = FindOriginal(found.keys, m_libraries, Place::Trash);
    }
    return found;
}

void DocumentRecords::takeDuplicatesOutOfTheTrash(std::span<const WT::Citation* const> citations,
                                                  std::span<const Found> found)
{
    std::vector<RecordId> cited, trashed;
    for (std::size_t index = 0; index < citations.size(); ++index) {
        if (citations[index]->RecordXML.empty())
            continue;
        if (found[index].original)
            cited.push_back(found[index].original);
        else if (found[index].inTrash)
            trashed.push_back(found[index].inTrash);
    }
    // Spares reading the cited records when nothing cited is in the Trash.
    if (trashed.empty())
        return;
    DuplicateKey key(DuplicatesPreference());
    std::map<std::pair<const Library*, std::string>, RecordId> citedByKey;
    for (const RecordId& id : cited) {
        // Records with an empty key are left out, so a trashed one whose key is empty matches
        // nothing. If 12 and 15 share a key and 12 is cited first, 12 is the one kept.
        if (std::string text = duplicateKeyOf(key, id); !text.empty())
            citedByKey.try_emplace({&Library::Holding(id), std::move(text)}, id);
    }
    for (const RecordId& id : trashed) {
        // The library is part of the key, so a duplicate in another library doesn't count.
        const auto kept = citedByKey.find({&Library::Holding(id), duplicateKeyOf(key, id)});
        if (kept != citedByKey.end())
            m_keptFor.try_emplace(id, kept->second);
    }
}

int DocumentRecords::add(const WT::Citation& citation, const Found& found)
{
    // Most citations carry their record, which needs no copy.
    const std::wstring made = citation.RecordXML.empty() ? recordXmlOf(citation) : std::wstring();
    const std::wstring& xml = citation.RecordXML.empty() ? made : citation.RecordXML;
    // Tries the index that a new record would get. An identity seen before keeps its own, and
    // nothing more is looked up.
    const auto [known, isNew] =
        m_indexByIdentity.try_emplace(IdentityOf(found.keys, xml), std::ssize(m_records));
    int& index = known->second;
    if (!isNew)
        return index;

    if (const RecordId original = originalOf(citation, found)) {
        // A new identity may still lead to a known record. With 3 records, index is 3 at first; if
        // the original is already at 1, it becomes 1 and nothing is added. Only a new original
        // leaves it equal to the size.
        index = m_indexByOriginal.try_emplace(original, index).first->second;
        if (index == std::ssize(m_records))
            m_records.push_back(m_cache ? m_cache->inLibrary(original) : CitedRecord::InLibrary(original));
    } else {
        m_records.push_back(CitedRecord::Embedded(xml));
    }
    // Also when the record was known already, so that the keys of differing copies all lead to the
    // same index.
    for (const WT::RecordKey& key : found.keys)
        m_indexByKey.insert({{key.dbId, key.id}, {key, index}});
    return index;
}

int DocumentRecords::indexOf(const WT::RecordKeys& keys) const
{
    for (const WT::RecordKey& key : keys) {
        for (auto [entry, end] = m_indexByKey.equal_range({key.dbId, key.id}); entry != end; ++entry) {
            // Several keys may share dbId and id, so the whole key is compared; neither being less
            // means they are equal.
            if (const auto& [known, index] = entry->second; !(key < known) && !(known < key))
                return index;
        }
    }
    return -1;
}

RecordId DocumentRecords::originalOf(const WT::Citation& citation, const Found& found)
{
    if (!citation.RecordXML.empty()) {
        if (found.original)
            return found.original;
        // With nothing in the Trash the id is empty and finds nothing, as only trashed records are
        // entered. The citation then keeps the copy it carries.
        const auto kept = m_keptFor.find(found.inTrash);
        return kept != m_keptFor.end() ? kept->second : RecordId();
    }
    const std::vector<RecordId> matches = m_matcher.find(citation, m_libraries);
    // Only a single match counts. With none, or with several to choose from, the citation stands
    // for itself.
    return matches.size() == 1 ? matches.front() : RecordId();
}

std::vector<CitedRecord> EmbeddedRecords::of(std::span<const WT::Citation> citations,
                                             const Libraries& libraries)
{
    std::vector<Seen> now;
    for (const auto& library : libraries)
        now.push_back({library.get(), library->id(), library->changeCount()});
    // A library opened, closed, changed or listed in another order makes the two differ, and every
    // remembered answer goes. The stored pointers are only compared, never followed.
    if (now != m_libraries) {
        m_libraries = std::move(now);
        m_isHeld.clear();
    }
    std::vector<CitedRecord> records;
    std::unordered_set<std::wstring> seen;
    for (const WT::Citation& citation : citations) {
        const WT::RecordKeys keys = WT::RecordKeysOf(citation.RecordXML);
        std::wstring identity = IdentityOf(keys, citation.RecordXML);
        // Lists a record once per call, however often it is cited. The identity is copied here
        // because the next step moves it away.
        if (!seen.insert(identity).second)
            continue;
        const auto [known, isNew] = m_isHeld.try_emplace(std::move(identity));
        // Only an identity not yet asked about is looked up in the libraries.
        if (isNew)
            known->second = static_cast<bool>(FindOriginal(keys, libraries));
        if (!known->second)
            records.push_back(CitedRecord::Embedded(citation.RecordXML));
    }
    return records;
}

void EmbeddedRecords::forget()
{
    m_libraries.clear();
    m_isHeld.clear();
}

} // namespace Engine
