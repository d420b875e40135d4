#include "desktop/search/CSearchController.h"

#include "desktop/search/CGlobalSearchSettings.h"
#include "desktop/shell/groups/GroupMessages.h"
#include "desktop/shell/groups/ILibraryGroups.h"
#include "desktop/shell/library/WindowMessages.h"
#include "foundation/strings/LocalString.h"

CSearchController::CSearchController(ILibraryWindow& library)
    : CGeneralController(library), m_library(library), m_librarySearch(library)
{
    CGlobalSearchSettings::LoadDefaults(m_spec);
    SetScope(m_spec, SearchScope::Whole);
    Listen(&CSearchController::UpdateSearchPage);
    Listen(&CSearchController::onQuickSearch);
}

std::wstring CSearchController::GetSearchCaption() const
{
    return wLocalString(isIdle() ? "IDS_SEARCH_CONTROLLER_SEARCH" : "IDS_SEARCH_CONTROLLER_CANCEL");
}

void CSearchController::SetSearchSpec(SearchSpec spec)
{
    m_spec = std::move(spec);
    if (!SearchesWholeLibrary(m_group.kind))
        m_lastSearches[m_group.id] = m_spec;
}

bool CSearchController::CanSearch() const
{
    return !isIdle() || CGlobalSearchSettings::ValidateSearchSpec(m_spec);
}

void CSearchController::Search()
{
    if (!isIdle()) {
        m_source->Pause(false);
        m_source->Cancel();
        return;
    }
    // A copy, since showing the result selects another group.
    const SearchSpec spec = m_spec;
    m_source->Search(spec);
}

void CSearchController::OnPauseResume()
{
    if (!isIdle())
        m_source->Pause(m_source->activity() == ISearchSource::Activity::Running);
}

bool CSearchController::CanConvertToSmartGroup() const
{
    return m_library.displayMode() != DisplayMode::Online && !m_library.IsReadOnly() &&
           m_source->SearchesLocally(ScopeOf(m_spec)) && CGlobalSearchSettings::ValidateSearchSpec(m_spec);
}

void CSearchController::ConvertToSmartGroup()
{
    SearchSpec spec = m_spec;
    SetScope(spec, SearchScope::Whole);
    m_library.providers().find<ILibraryGroups>()->postSmartGroup(
        wLocalString("IDS_SEARCH_CONTROLLER_CONVERT"), spec);
}

void CSearchController::UpdateSearchPage(const ActiveGroupChanged& message)
{
    const bool moved = message.group.id != m_group.id;
    m_group = message.group;
    if (moved) {
        ISearchSource* const other = m_findSource ? m_findSource(m_group) : nullptr;
        setSource(other ? *other : m_librarySearch);
        if (const auto last = m_lastSearches.find(m_group.id); last != m_lastSearches.end())
            m_spec = last->second;
        SetScope(m_spec, SearchScope::Whole);
        m_source->ConvertSearchSpec(m_spec);
    }
    emit pageChanged();
}

bool CSearchController::onQuickSearch(const QuickSearchRequest& message)
{
    return m_librarySearch.QuickSearch(message.search);
}

void CSearchController::setSource(ISearchSource& source)
{
    m_source->disconnect(this);
    m_source = &source;
    connect(m_source, &ISearchSource::activityChanged, this, &CSearchController::activityChanged);
}
