#pragma once

#include "desktop/search/LibrarySearch.h"
#include "desktop/shell/controllers/CGeneralController.h"
#include "desktop/shell/groups/GroupInfo.h"

#include <map>

struct ActiveGroupChanged;
struct QuickSearchRequest;

// The searches of one library window. It follows the selected group, which decides what is searched, and
// remembers the last search in each. Other features find it through the library's providers().
class CSearchController : public Controller::CGeneralController {
    Q_OBJECT

public:
    // Answers the source for a group that isn't searched in the library, else null. A source stays its
    // maker's, and must live as long as the library is open.
    using SourceFinder = std::function<ISearchSource*(const GroupInfo&)>;

    explicit CSearchController(ILibraryWindow& library);

    void setSourceFinder(SourceFinder finder) { m_findSource = std::move(finder); }
    ISearchSource& source() const { return *m_source; }

    // What the search pane shows; the pane keeps it current. A group's or set's search comes back when it is
    // selected again, searched or not.
    const SearchSpec& GetSearchSpec() const { return m_spec; }
    void SetSearchSpec(SearchSpec spec);

    // While a search runs or is paused, the button that starts one cancels it.
    std::wstring GetSearchCaption() const;
    bool CanSearch() const;
    void Search();
    void OnPauseResume();

    bool CanConvertToSmartGroup() const;
    void ConvertToSmartGroup();

signals:
    // The source, its title or the search may be others now.
    void pageChanged();
    void activityChanged();

private:
    void UpdateSearchPage(const ActiveGroupChanged& message);
    bool onQuickSearch(const QuickSearchRequest& message);
    void setSource(ISearchSource& source);
    bool isIdle() const { return m_source->activity() == ISearchSource::Activity::Idle; }

    ILibraryWindow& m_library;
    LibrarySearch m_librarySearch;
    ISearchSource* m_source = &m_librarySearch;
    SourceFinder m_findSource;
    SearchSpec m_spec;
    GroupInfo m_group;
    std::map<std::string, SearchSpec> m_lastSearches; // By the id of the group or set.
};
