#pragma once

#include "addin/document/embedded/CEmbeddedLibraryDatabase.h"

#include <span>

// The edits of a document's categories. A reference is in one of them or else among the unassigned ones.
class CBibliographyCategoriesController {
public:
    static constexpr int kAllReferences = CEmbeddedLibraryDatabase::kAllReferences;
    static constexpr int kFirstCategory = CEmbeddedLibraryDatabase::kFirstUserDefined;

    explicit CBibliographyCategoriesController(CEmbeddedLibraryDatabase& database) : m_database(database) {}

    int groupCount() const { return static_cast<int>(m_database.groups().size()); }
    CReferenceGroup& group(int index) const { return m_database.groups().at(index); }

    // Out of any other category. Ids that the document doesn't have are passed over.
    void OnAddReferencesToGroup(int index, std::span<const WT::RecordID> records);
    // Without a name yet.
    void OnAppendReferenceGroup();
    void OnRemoveReferenceGroup(int index);
    // `to` is its place afterwards.
    void OnMoveGroups(int from, int to);

private:
    CEmbeddedLibraryDatabase& m_database;
};
