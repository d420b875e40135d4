/*
 * Edits a query that joins groups, with a grid row for each term. The constructor fills the rows
 * from the given query, and after that a change in the grid runs rowsChanged, which shows or hides
 * the note on deleted groups and updates OK. The rows hold the state being edited, and query()
 * builds its answer from them each time. What showTerms finds missing goes into m_deletedIds, by
 * which such rows are recognized later.
 */
#include "desktop/search/editors/OCreateFromGroupsDlg.h"

#include "desktop/search/editors/CCreateFromGroupsRow.h"
#include "desktop/search/rows/OSearchCriteriaGrid.h"
#include "desktop/shell/groups/ILibraryGroups.h"
#include "foundation/failure/StatusError.h"
#include "foundation/strings/LocalString.h"

#include <QLabel>

#include <utility>

namespace {

constexpr int kMinRows = 2, kMaxRows = 10;

} // namespace

// The grid's factory reads m_sets whenever it makes a row, so m_sets must stay declared before
// m_grid. A row added later offers the groups as they were when the dialog was made.
OCreateFromGroupsDlg::OCreateFromGroupsDlg(ILibraryWindow& library, bool isNew, const std::wstring& name,
                                           const CSetSearchQuery& query)
    : GroupEditorDialog("Create From Groups", library.window()),
      m_sets(library.providers().find<ILibraryGroups>()->groupSets()),
      m_grid(
          new OSearchCriteriaGrid(kMinRows, kMaxRows, [this] { return new CCreateFromGroupsRow(m_sets); })),
      m_deletedNote(new QLabel(qLocalString("IDS_CREATE_FROM_GROUPS_DELETED_NOTE")))
{
    setContents({new QLabel(qLocalString("Include references in:")), m_grid, m_deletedNote});
    m_grid->setControlAbove(nameField());
    showTerms(library, query);
    setGroupName(name.empty() ? wLocalString("IDS_NEW_CREATE_FROM_GROUPS_NAME") : name);
    setOkTitle(
        qLocalString(isNew ? "IDS_CREATE_FROM_GROUPS_CREATE_BUTTON" : "IDS_CREATE_FROM_GROUPS_SAVE_BUTTON"));
    // Connected after showTerms has filled the rows, so that they don't each run an update. The
    // call below sets the first state instead.
    connect(m_grid, &OSearchCriteriaGrid::changed, this, &OCreateFromGroupsDlg::rowsChanged);
    rowsChanged();
}

CSetSearchQuery OCreateFromGroupsDlg::query() const
{
    CSetSearchQuery query;
    for (const auto* row : m_grid->rows<CCreateFromGroupsRow>()) {
        // A row without a choice is skipped, so three rows with the middle one unchosen give two
        // terms.
        if (std::string id = row->groupId(); !id.empty())
            query.add_term(row->joint(), std::move(id));
    }
    return query;
}

void OCreateFromGroupsDlg::showTerms(ILibraryWindow& library, const CSetSearchQuery& query)
{
    // A stored group of more terms than the dialog can hold, damaged or made elsewhere, is edited anew, as
    // the grid would refuse to add them row by row. The group goes on being evaluated from its query.
    if (std::cmp_greater(query.terms().size(), kMaxRows))
        return;
    CBasePtr<OVServices::IGroups> groups;
    FailOnError(library.getUserDatabase()->GetGroups(groups));

    // The loop below steps through rows and terms together, so there must be a row for each term
    // before it starts.
    m_grid->setRowCount(static_cast<int>(query.terms().size()));
    const auto rows = m_grid->rows<CCreateFromGroupsRow>();
    auto row = rows.begin();
    for (const auto& [joint, id] : query.terms()) {
        CBasePtr<OVServices::IGroup> group;
        const bool exists = groups->GetGroup(id, group) == OVServices::Status::Ok;
        if (!exists)
            m_deletedIds.insert(id);
        (*row)->setJoint(joint);
        (*row++)->selectGroup(id, exists ? ToQString(group->GetName())
                                         : qLocalString("IDS_CREATE_FROM_GROUPS_DELETED"));
    }
}

void OCreateFromGroupsDlg::rowsChanged()
{
    m_deletedNote->setVisible(namesDeletedGroup());
    updateButtons();
}

bool OCreateFromGroupsDlg::isDefinitionValid() const
{
    // Counts the terms and not the rows: three rows with one group chosen give one term, fewer
    // than kMinRows, and OK stays disabled.
    return query().terms().size() >= kMinRows && !namesDeletedGroup();
}

bool OCreateFromGroupsDlg::namesDeletedGroup() const
{
    // Asks what the rows hold now. Choosing another group in a deleted one's row clears the
    // condition, and choosing the deleted item again brings it back, since its id stays in the
    // set.
    return std::ranges::any_of(m_grid->rows<CCreateFromGroupsRow>(),
                               [this](const auto* row) { return m_deletedIds.contains(row->groupId()); });
}
