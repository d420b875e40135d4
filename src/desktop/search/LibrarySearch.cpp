#include "desktop/search/LibrarySearch.h"

#include "desktop/search/CGlobalSearchSettings.h"
#include "desktop/shell/groups/ILibraryGroups.h"
#include "desktop/shell/library/WindowMessages.h"
#include "foundation/failure/Alert.h"
#include "foundation/failure/StatusError.h"
#include "foundation/strings/LocalString.h"
#include "widgets/progress/ProgressCallback.h"

#include <algorithm>

using OVServices::IDatabase;
using OVServices::Status;

bool SearchesWholeLibrary(GroupKind kind)
{
    return kind == GroupKind::AllReferences || kind == GroupKind::Trash || kind == GroupKind::SearchResults ||
           kind == GroupKind::Shared;
}

std::wstring LibrarySearch::GetSearchTitle() const
{
    const GroupInfo group = groups().currentGroup();
    const std::wstring stem =
        wLocalString(group.kind == GroupKind::GroupSet ? "IDS_SEARCH_CONTROLLER_GROUPSET"
                     : group.kind == GroupKind::Smart  ? "IDS_SEARCH_CONTROLLER_GROUP"
                                                       : "IDS_SEARCH_CONTROLLER_SEARCH");
    return SearchesWholeLibrary(group.kind) ? stem : stem + L" - " + group.name;
}

SearchChoices<SearchScope> LibrarySearch::GetSearchOptionList() const
{
    const GroupKind kind = groups().currentGroup().kind;
    const char* whole = SearchesWholeLibrary(kind)    ? "Search Whole Library"
                        : kind == GroupKind::GroupSet ? "Search Whole Group Set"
                                                      : "Search Whole Group";
    return {{SearchScope::Whole, wLocalString(whole)},
            {SearchScope::AddToShowing, wLocalString("Add to showing references")},
            {SearchScope::Showing, wLocalString("Search showing references")},
            {SearchScope::OmitFromShowing, wLocalString("Omit from showing references")}};
}

SearchChoices<Field> LibrarySearch::GetFieldLists(SearchScope) const
{
    return CGlobalSearchSettings::GetFieldLists();
}

SearchChoices<SearchOp> LibrarySearch::GetSearchOperations(SearchScope, Field field) const
{
    return CGlobalSearchSettings::GetSearchOperations(field);
}

void LibrarySearch::ConvertSearchSpec(SearchSpec& spec)
{
    // An online database numbers its fields in its own way.
    const auto fields = CGlobalSearchSettings::GetFieldLists();
    for (SearchTerm& term : spec.terms) {
        const auto named = std::ranges::find(fields, term.fieldName, &SearchChoice<Field>::title);
        if (named != fields.end())
            term.field = named->id;
    }
}

void LibrarySearch::Search(const SearchSpec& spec)
{
    const bool whole = ScopeOf(spec) == SearchScope::Whole;
    const RecordList result = whole ? searchWholeScope(spec) : searchWithShowing(spec);
    if (!result)
        return;
    // No group can hold what is in the Trash.
    const bool inTrash = !whole && groups().isTrashActive();
    if (inTrash || !groups().postAutoGroup(GroupKind::SearchResults, *result))
        showDirectly(result, ShownList::Same);
}

bool LibrarySearch::QuickSearch(const SearchSpec& spec)
{
    // In the group chosen last, which it shows again, also after a list that was no group's.
    const GroupInfo group = groups().currentGroup();
    const bool everything = group.kind == GroupKind::AllReferences || group.kind == GroupKind::Trash;
    const RecordList found = DoSearch(spec, *databaseOf(group.kind == GroupKind::Trash),
                                      everything ? nullptr : groups().recordsOf(group.id));
    if (found)
        showDirectly(found, ShownList::Group);
    return bool(found);
}

ILibraryGroups& LibrarySearch::groups() const
{
    return *m_library.providers().find<ILibraryGroups>();
}

LibrarySearch::RecordList LibrarySearch::searchWholeScope(const SearchSpec& spec) const
{
    const GroupInfo group = groups().currentGroup();
    return DoSearch(spec, *m_library.getDatabase(),
                    SearchesWholeLibrary(group.kind) ? nullptr : groups().recordsOf(group.id));
}

LibrarySearch::RecordList LibrarySearch::searchWithShowing(const SearchSpec& spec) const
{
    const SearchScope scope = ScopeOf(spec);
    const RecordList showing = m_library.currentRecordList();
    const RecordList found = DoSearch(spec, *databaseOf(groups().isTrashActive()),
                                      scope == SearchScope::Showing ? showing : nullptr);
    if (!found || scope == SearchScope::Showing)
        return found;
    if (scope == SearchScope::AddToShowing)
        return showing->Union(*found);

    const RecordList rest = showing->Difference(*found);
    if (rest->GetCount() > 0)
        return rest;
    tell("IDS_SEARCH_CONTROLLER_DUPLICATE");
    return nullptr;
}

CBasePtr<IDatabase> LibrarySearch::databaseOf(bool ofTrash) const
{
    const CBasePtr<IDatabase> database = m_library.getDatabase();
    if (!ofTrash)
        return database;
    CBasePtr<IDatabase> trash;
    FailOnError(database->GetSecondaryDatabase(trash));
    return trash;
}

LibrarySearch::RecordList LibrarySearch::DoSearch(const SearchSpec& spec, IDatabase& database,
                                                  const RecordList& within) const
{
    const std::string query = spec.make_xml_query();
    if (query.empty())
        return nullptr;
    RecordList found;
    const Status status =
        database.Search(query, within.get(), Quillmark::CreateUndoableProgress().get(), found);
    if (status == Status::Ok && found->GetCount() > 0)
        return found;
    if (status == Status::Ok)
        tell("IDS_SEARCH_CONTROLLER_MSG");
    else if (status != Status::Cancelled)
        PresentError(wLocalString("IDS_SEARCH_FAILED", OVServices::StatusMessage(status)),
                     m_library.window());
    return nullptr;
}

void LibrarySearch::showDirectly(RecordList records, ShownList shows) const
{
    m_library.messages().Send(DisplayList{
        .records = std::move(records), .selected = m_library.GetSelectedRecordList(), .shows = shows});
}

void LibrarySearch::tell(std::string_view messageKey) const
{
    PresentAlert(
        {.kind = Alert::Kind::Information, .text = wLocalString(messageKey), .parent = m_library.window()});
}
