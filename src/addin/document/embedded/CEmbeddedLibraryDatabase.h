#pragma once

#include "addin/document/embedded/CEmbeddedLibraryRecord.h"
#include "addin/document/embedded/CEmbeddedLibraryRecordSet.h"
#include "citation/ReferenceGroup.h"

#include <optional>

namespace WT {
class IDocument;
}

// A category of the bibliography, or one of the two groups that every document has.
struct CReferenceGroup {
    bool isUserDefined = true;
    WT::ReferenceHeadingKind kind = WT::ReferenceHeadingKind::Category;
    std::wstring name;
    WT::ReferenceHeadingAlignment alignment = WT::ReferenceHeadingAlignment::NotSet;
    CBasePtr<CEmbeddedLibraryRecordSet> records;
};

// The records that a document cites, each once, and the categories that they are in. It is read when it is
// made and changed in memory; only StoreReferenceGroups writes to the document.
class CEmbeddedLibraryDatabase {
public:
    // Places among the groups.
    static constexpr std::size_t kAllReferences = 0, kUnassignedReferences = 1, kFirstUserDefined = 2;

    explicit CEmbeddedLibraryDatabase(WT::IDocument& document);
    CEmbeddedLibraryDatabase(const CEmbeddedLibraryDatabase&) = delete;
    CEmbeddedLibraryDatabase& operator=(const CEmbeddedLibraryDatabase&) = delete;

    const CEmbeddedLibraryRecord& GetRecord(WT::RecordID id) const { return m_records.at(id.number); }
    // Author, year, title, reference type and category.
    WT::RecordSetRow GetRow(WT::RecordID id) const;
    std::wstring GetLibraryName(WT::RecordID id) const;

    std::vector<CReferenceGroup>& groups() { return m_groups; }
    // An empty one, not yet among the groups.
    CReferenceGroup MakeReferenceGroup(std::wstring name) const;
    // The first user-defined one; null for none.
    const CReferenceGroup* FindReferenceGroupContainingRecord(WT::RecordID id) const;
    // Works that group out anew, after the others have changed.
    void InitUnassignedReferencesReferenceGroup();
    // The user-defined ones become the document's own, in the place of an output style's.
    void StoreReferenceGroups(WT::IDocument& document) const;

private:
    void LoadEmbeddedLibrary(WT::IDocument& document);
    void LoadReferenceGroups(WT::IDocument& document);
    void addStoredGroup(const WT::ReferenceGroup& stored);
    std::optional<WT::RecordID> RecordForKeys(const WT::RecordKeys& keys) const;

    std::vector<CEmbeddedLibraryRecord> m_records;
    std::map<WT::RecordKey, WT::RecordID> m_recordOfKey;
    WT::LibraryKeyMap m_libraries;
    std::vector<CReferenceGroup> m_groups;
};

// A category's name as the user sees and types it: "^t", "^p" and "^l" are tab, return and line feed.
std::wstring EncodeEscapeSequences(std::wstring text);
std::wstring DecodeEscapeSequences(std::wstring text);
