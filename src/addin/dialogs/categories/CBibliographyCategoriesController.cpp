/*
 * Edits the database's groups in place, addressing them by index. Assigning references and
 * removing a group both change which references have a category, so both end by renewing the
 * unassigned group.
 */
#include "addin/dialogs/categories/CBibliographyCategoriesController.h"

void CBibliographyCategoriesController::OnAddReferencesToGroup(int index,
                                                               std::span<const WT::RecordID> records)
{
    for (const WT::RecordID id : records) {
        if (!group(kAllReferences).records->ContainsRecord(id))
            continue;
        // If the index is below kFirstCategory, no category matches and the reference simply
        // leaves them all.
        for (int category = kFirstCategory; category < groupCount(); ++category) {
            if (category == index)
                group(category).records->AddRecord(id);
            else
                group(category).records->RemoveRecord(id);
        }
    }
    m_database.InitUnassignedReferencesReferenceGroup();
}

void CBibliographyCategoriesController::OnAppendReferenceGroup()
{
    m_database.groups().push_back(m_database.MakeReferenceGroup({}));
}

void CBibliographyCategoriesController::OnRemoveReferenceGroup(int index)
{
    m_database.groups().erase(m_database.groups().begin() + index);
    m_database.InitUnassignedReferencesReferenceGroup();
}

void CBibliographyCategoriesController::OnMoveGroups(int from, int to)
{
    std::vector<CReferenceGroup>& groups = m_database.groups();
    CReferenceGroup moved = std::move(groups.at(from));
    groups.erase(groups.begin() + from);
    // Moving 1 to 3 in A B C D leaves A C D after the erasure, then gives A C D B.
    groups.insert(groups.begin() + to, std::move(moved));
}
