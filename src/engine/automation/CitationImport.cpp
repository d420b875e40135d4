/*
 * Brings the records embedded in citations into one library and reports their new XML and the
 * library's key map. importRecords makes one id for each citation, in the same order, and commits;
 * only then does ImportCitedRecords read the records back by those ids, so both lists have to keep
 * the same indexes.
 */
#include "engine/automation/CitationImport.h"

#include "citation/xml/RecordKeyXml.h"
#include "engine/automation/CitedRecord.h"
#include "engine/store/records/RecordImporter.h"
#include "foundation/xml/CXmlWriter.h"

namespace Engine {
namespace {

// The document's categories know the record by its old keys, until the next formatting maps them to the new.
std::wstring withFormerKeys(std::wstring xml, WT::RecordKeys former)
{
    constexpr std::wstring_view kOpening = L"<foreign-keys>";
    // Keys that the new XML has already are not repeated: of former keys A and B, with B current,
    // only A is added.
    for (const WT::RecordKey& current : WT::RecordKeysOf(xml))
        std::erase(former, current);
    CXmlWriter keys;
    WT::WriteRecordKeys(keys, former);
    // Put in front of the current keys, since FindOriginal takes the last key as the newest.
    return xml.insert(xml.find(kOpening) + kOpening.size(), Common::UTF8ToWide(keys.GetOutput()));
}

// Null for a citation without a record.
std::vector<RecordId> importRecords(std::span<const WT::Citation> citations, Library& library)
{
    const Libraries target{&library};
    std::unordered_map<std::wstring, RecordId> known;
    std::vector<RecordId> ids;
    RecordImporter importer(library.database());
    for (const WT::Citation& citation : citations) {
        const WT::RecordKeys keys = WT::RecordKeysOf(citation.RecordXML);
        // A reference into the map, null at first sight of a record. Setting it below lets later
        // citations of the same record reuse the id instead of importing again.
        RecordId& id = known[IdentityOf(keys, citation.RecordXML)];
        if (!id)
            id = FindOriginal(keys, target);
        if (!id) {
            const CitedRecord embedded = CitedRecord::Embedded(citation.RecordXML);
            if (!embedded.record().IsEmpty())
                id = importer.add(RecordDraft(embedded.record()));
        }
        ids.push_back(id);
    }
    importer.commit();
    return ids;
}

} // namespace

WT::ImportResult ImportCitedRecords(std::span<const WT::Citation> citations, Library& library)
{
    const std::vector<RecordId> ids = importRecords(citations, library);
    WT::ImportResult result;
    result.recordXML.resize(citations.size());
    for (std::size_t index = 0; index < ids.size(); ++index) {
        // The XML at this index stays empty.
        if (!ids[index])
            continue;
        result.recordXML[index] = withFormerKeys(CitedRecord::InLibrary(ids[index]).xml(),
                                                 WT::RecordKeysOf(citations[index].RecordXML));
        AddToKeyMap(result.libraryKeyMap, ids[index]);
    }
    return result;
}

} // namespace Engine
