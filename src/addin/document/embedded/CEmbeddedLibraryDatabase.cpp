/*
 * Builds an in-memory library from the records that a document's citations carry, and sorts them
 * into groups. The records are read first, since stored groups name their members by keys that are
 * looked up among them. A RecordID is the record's index in m_records, so records are only ever
 * appended. Groups hold such IDs, and the group of unassigned records is worked out last from the
 * others. Changes to groups reach the document's settings only through StoreReferenceGroups.
 */
#include "addin/document/embedded/CEmbeddedLibraryDatabase.h"

#include "addin/document/CMDLSinkImp.h"
#include "addin/messages/InkMessageBox.h"
#include "foundation/text/TextPieces.h"

namespace {

enum class Text {
    AllReferences = 22019,
    UnassignedReferences = 22020,
    FirstCategory = 22021,
    SecondCategory = 22022,
    EmbeddedLibrary = 25040,
};

constexpr std::pair<std::wstring_view, std::wstring_view> kEscapeSequences[] = {
    {L"\t", L"^t"}, {L"\r", L"^p"}, {L"\n", L"^l"}};

} // namespace

CEmbeddedLibraryDatabase::CEmbeddedLibraryDatabase(WT::IDocument& document)
    : m_libraries(document.settings().libraryKeyMap.Get())
{
    LoadEmbeddedLibrary(document);
    LoadReferenceGroups(document);
}

// Keys tell records apart. Only one without keys is taken for another of the same author, year and title.
void CEmbeddedLibraryDatabase::LoadEmbeddedLibrary(WT::IDocument& document)
{
    std::set<std::wstring_view> read;
    std::set<std::array<std::wstring, 3>> descriptions;
    for (const WT::Citation& citation : GetEmbeddedCitations(document)) {
        // Repeated citations of one work mostly carry the same XML, so they are dropped here
        // before it is parsed.
        if (!read.insert(citation.RecordXML).second)
            continue;
        CEmbeddedLibraryRecord record(citation.RecordXML);
        // The description is noted for records with keys too, so that a later one without keys is
        // recognised as the same work.
        const bool looksNew = descriptions.insert({record.firstAuthor, record.year, record.title}).second;
        if (record.keys.empty() ? !looksNew : RecordForKeys(record.keys).has_value())
            continue;
        // The record is not yet appended, so the size is the index that it is about to get.
        for (const WT::RecordKey& key : record.keys)
            m_recordOfKey.emplace(key, WT::RecordID{static_cast<std::uint32_t>(m_records.size())});
        m_records.push_back(std::move(record));
    }
}

std::optional<WT::RecordID> CEmbeddedLibraryDatabase::RecordForKeys(const WT::RecordKeys& keys) const
{
    // The first key that is known decides, so one shared key is enough to make two records the
    // same.
    for (const WT::RecordKey& key : keys) {
        if (const auto found = m_recordOfKey.find(key); found != m_recordOfKey.end())
            return found->second;
    }
    return std::nullopt;
}

void CEmbeddedLibraryDatabase::LoadReferenceGroups(WT::IDocument& document)
{
    // These two must come first, as kAllReferences and kUnassignedReferences are fixed places in
    // m_groups.
    for (const Text name : {Text::AllReferences, Text::UnassignedReferences})
        m_groups.emplace_back(MakeReferenceGroup(LoadString(name))).isUserDefined = false;
    // The reference is to the set and not to the group, so it outlives a reallocation of m_groups.
    CEmbeddedLibraryRecordSet& all = *m_groups[kAllReferences].records;
    for (std::uint32_t number = 0; number < m_records.size(); ++number)
        all.AddRecord({number});
    all.Sort(CEmbeddedLibraryRecordSet::Author, true);

    WT::StoredSettings& settings = document.settings();
    // The document's own groups go before the default ones. The two built-in categories appear
    // only if neither setting exists; a stored list without groups adds none.
    auto& stored = settings.customReferenceGroups.Exists() ? settings.customReferenceGroups
                                                           : settings.defaultReferenceGroups;
    if (stored.Exists()) {
        for (const WT::ReferenceGroup& group : stored.Get())
            addStoredGroup(group);
    } else {
        for (const Text name : {Text::FirstCategory, Text::SecondCategory})
            m_groups.push_back(MakeReferenceGroup(LoadString(name)));
    }
    InitUnassignedReferencesReferenceGroup();
}

void CEmbeddedLibraryDatabase::addStoredGroup(const WT::ReferenceGroup& stored)
{
    CReferenceGroup& group = m_groups.emplace_back(MakeReferenceGroup(Common::UTF8ToWide(stored.heading)));
    group.kind = stored.kind;
    group.alignment = stored.alignment;
    for (const WT::RecordKeys& keys : stored.records) {
        // Keys that match no cited record are passed over, so a group may come out smaller than it
        // was stored.
        if (const std::optional<WT::RecordID> id = RecordForKeys(keys))
            group.records->AddRecord(*id);
    }
}

CReferenceGroup CEmbeddedLibraryDatabase::MakeReferenceGroup(std::wstring name) const
{
    return {.name = std::move(name), .records = CreateInstance<CEmbeddedLibraryRecordSet>(*this)};
}

void CEmbeddedLibraryDatabase::InitUnassignedReferencesReferenceGroup()
{
    CEmbeddedLibraryRecordSet& unassigned = *m_groups[kUnassignedReferences].records;
    // Going through the sorted group of all references gives the unassigned ones the same order on
    // loading. On a later call, those already there keep their places and newly freed ones go to
    // the end.
    for (const WT::RecordID id : m_groups[kAllReferences].records->ids()) {
        if (FindReferenceGroupContainingRecord(id))
            unassigned.RemoveRecord(id);
        else
            unassigned.AddRecord(id);
    }
}

const CReferenceGroup* CEmbeddedLibraryDatabase::FindReferenceGroupContainingRecord(WT::RecordID id) const
{
    const auto found = std::ranges::find_if(m_groups, [&](const CReferenceGroup& group) {
        // Without the test for isUserDefined, the group of all references would be found for every
        // record. A record in several categories counts for the first of them.
        return group.isUserDefined && group.records->ContainsRecord(id);
    });
    return found == m_groups.end() ? nullptr : &*found;
}

WT::RecordSetRow CEmbeddedLibraryDatabase::GetRow(WT::RecordID id) const
{
    const CEmbeddedLibraryRecord& record = GetRecord(id);
    const CReferenceGroup* group = FindReferenceGroupContainingRecord(id);
    // As the list of categories shows it: a paragraph mark or a tab in a row would not be seen.
    return {id,           record.firstAuthor,   record.year,
            record.title, record.referenceType, group ? EncodeEscapeSequences(group->name) : L""};
}

std::wstring CEmbeddedLibraryDatabase::GetLibraryName(WT::RecordID id) const
{
    for (const WT::RecordKey& key : GetRecord(id).keys) {
        const auto library = m_libraries.find(key.dbId);
        // An id that is not a number is looked up as 0. If no key leads to a known library, the
        // general name for embedded records is used.
        if (library != m_libraries.end() &&
            library->second.recordIds.contains(static_cast<int>(Common::ParseInteger(key.id).value_or(0))))
            return Common::UTF8ToWide(library->second.name);
    }
    return LoadString(Text::EmbeddedLibrary);
}

void CEmbeddedLibraryDatabase::StoreReferenceGroups(WT::IDocument& document) const
{
    std::vector<WT::ReferenceGroup> stored;
    for (const CReferenceGroup& group : std::span(m_groups).subspan(kFirstUserDefined)) {
        stored.push_back({group.kind, Common::ToUTF8(group.name), group.alignment, {}});
        for (const WT::RecordID id : group.records->ids()) {
            // Members are stored by keys alone, so a record without any could not be found again
            // on loading.
            if (!GetRecord(id).keys.empty())
                stored.back().records.push_back(GetRecord(id).keys);
        }
    }
    document.settings().customReferenceGroups.Update(std::move(stored));
    // The groups just stored replace the default ones, which would otherwise remain beside them.
    document.settings().defaultReferenceGroups.Delete();
}

std::wstring EncodeEscapeSequences(std::wstring text)
{
    for (const auto& [character, escape] : kEscapeSequences)
        text = Common::ReplaceAll(text, character, escape);
    return text;
}

std::wstring DecodeEscapeSequences(std::wstring text)
{
    for (const auto& [character, escape] : kEscapeSequences)
        text = Common::ReplaceAll(text, escape, character);
    return text;
}
