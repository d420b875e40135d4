#pragma once

#include "desktop/online/RemoteConnection.h"
#include "desktop/search/LibrarySearch.h"

class CGroupController;
class COnlineSearchMgr;

// What the search pane searches while an online group is selected: the group's database or, with the scope
// Showing, the references that have been retrieved from it.
class CRemoteSearchController final : public ISearchSource {
public:
    CRemoteSearchController(CGroupController& groups, COnlineSearchMgr& manager, std::wstring connectionName);

    // Reads the connection file, unless a retrieval is using it.
    void load();

    std::wstring GetSearchTitle() const override;
    SearchChoices<SearchScope> GetSearchOptionList() const override;
    SearchChoices<Field> GetFieldLists(SearchScope scope) const override;
    SearchChoices<SearchOp> GetSearchOperations(SearchScope scope, Field field) const override;
    bool SearchesLocally(SearchScope scope) const override;
    void ConvertSearchSpec(SearchSpec& spec) override;

    // Returns once the user has said which of the hits are to be retrieved.
    void Search(const SearchSpec& spec) override;
    Activity activity() const override;
    void Pause(bool paused) override;
    void Cancel() override;

    bool IsRunning() const { return activity() == Activity::Running; }
    // Puts the records that have arrived into the group.
    void ServiceConnection();

private:
    RemoteConnection& remote() const { return *m_connection; }
    void searchOnline(const SearchSpec& spec);
    void retrieve(const Quillmark::IRemoteDatabase::Hits& hits);
    void clearGroup();
    Status OnImportRecords(std::string_view recordsXml);
    void UpdateSearchStatus();

    CGroupController& m_groups;
    COnlineSearchMgr& m_manager;
    std::wstring m_name;
    std::unique_ptr<RemoteConnection> m_connection;
    LibrarySearch m_refine;
    // Where the retrieved records go, even after the window has turned to something else.
    CBasePtr<OVServices::IDatabase> m_database;
    std::string m_groupId;
    bool m_paused = false;
    Activity m_announced = Activity::Idle;
};
