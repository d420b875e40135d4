#pragma once

#include "desktop/search/ISearchSource.h"
#include "desktop/shell/groups/GroupInfo.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "desktop/shell/library/WindowMessages.h"

class ILibraryGroups;

// Whether, with such a row selected, the search pane searches the whole library and not the row's records.
bool SearchesWholeLibrary(GroupKind kind);

// Searches a library, or the group or group set that is selected in it.
class LibrarySearch final : public ISearchSource {
public:
    explicit LibrarySearch(ILibraryWindow& library) : m_library(library) {}

    std::wstring GetSearchTitle() const override;
    SearchChoices<SearchScope> GetSearchOptionList() const override;
    SearchChoices<Field> GetFieldLists(SearchScope) const override;
    SearchChoices<SearchOp> GetSearchOperations(SearchScope, Field field) const override;
    bool SearchesLocally(SearchScope) const override { return true; }
    void ConvertSearchSpec(SearchSpec& spec) override;

    // The hits become the group of search results.
    void Search(const SearchSpec& spec) override;
    // The hits are shown in place of the selected group, of whatever kind. False when there are none.
    bool QuickSearch(const SearchSpec& spec);

private:
    using RecordList = ILibraryWindow::RecordList;

    ILibraryGroups& groups() const;
    RecordList searchWholeScope(const SearchSpec& spec) const;
    RecordList searchWithShowing(const SearchSpec& spec) const;
    // The library's, or its Trash's, which is a database of its own.
    CBasePtr<OVServices::IDatabase> databaseOf(bool ofTrash) const;
    // Null, after telling the user, when it fails or finds nothing. Without `within` it searches everything.
    RecordList DoSearch(const SearchSpec& spec, OVServices::IDatabase& database,
                        const RecordList& within) const;
    void showDirectly(RecordList records, ShownList shows) const;
    void tell(std::string_view messageKey) const;

    ILibraryWindow& m_library;
};
