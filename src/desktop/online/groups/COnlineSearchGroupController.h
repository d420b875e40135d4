#pragma once

#include "desktop/online/CRemoteSearchController.h"
#include "desktop/shell/controllers/CGeneralController.h"

#include <map>

class COnlineSearchGroupSet;
struct DisplayModeChanged;
struct DisplayModeMayChange;

// Online searching in one library window: it gives the groups pane the online set, and the search pane a
// source for each of its groups.
class COnlineSearchGroupController : public Controller::CGeneralController {
public:
    COnlineSearchGroupController(ILibraryWindow& library, COnlineSearchMgr& manager);

private:
    void handleCommands();
    // Lets the user pick a connection, makes it a favourite and selects its group.
    void chooseConnection();
    void copyToLocalLibrary();
    ISearchSource* sourceFor(const GroupInfo& group);
    void onFavoritesChanged();
    void confirmDiscard(DisplayModeMayChange& question);
    void onModeChanged(const DisplayModeChanged& change);
    void cancelSearches();

    ILibraryWindow& m_library;
    CGroupController& m_groups;
    COnlineSearchMgr& m_manager;
    COnlineSearchGroupSet* m_set;
    std::map<std::wstring, CRemoteSearchController> m_searches; // By the name of the connection.
    bool m_hasWarnedOfFavorites = false;
};
