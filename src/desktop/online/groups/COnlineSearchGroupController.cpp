/*
 * Joins online searching to one library window: it registers the group set, supplies the search
 * pane's sources, handles the commands and follows the display mode. Each connection has one
 * search in m_searches, made when its group first needs a source and kept as long as this
 * controller. The favourites decide which groups exist, so changes to them refresh the pane.
 * Entering the integrated mode discards the temporary library, after a question if it holds
 * records.
 */
#include "desktop/online/groups/COnlineSearchGroupController.h"

#include "desktop/content/ContentManagerFactory.h"
#include "desktop/groups/CGroupController.h"
#include "desktop/online/OnlineCommands.h"
#include "desktop/online/groups/COnlineSearchGroupSet.h"
#include "desktop/search/CSearchController.h"
#include "desktop/shell/groups/GroupMessages.h"
#include "desktop/shell/library/LibraryMessages.h"
#include "foundation/strings/LocalString.h"
#include "widgets/commands/CommandTarget.h"

#include <QTimer>

namespace {

constexpr int kManyFavorites = 500;

ContentFiles& connections()
{
    return ContentManagerFactory::shared().files(ContentKind::Connection);
}

} // namespace

// The group controller and the search controller are taken from the window's providers without a
// test, so both must be registered before this object is made.
COnlineSearchGroupController::COnlineSearchGroupController(ILibraryWindow& library, COnlineSearchMgr& manager)
    : CGeneralController(library),
      m_library(library),
      m_groups(*library.providers().find<CGroupController>()),
      m_manager(manager)
{
    auto set = std::make_unique<COnlineSearchGroupSet>(m_groups);
    // Taken before the move empties `set`. From then on the group controller owns the set, and
    // m_set only points to it.
    m_set = set.get();
    m_groups.RegisterSet(std::move(set));
    library.providers().find<CSearchController>()->setSourceFinder(
        std::bind_front(&COnlineSearchGroupController::sourceFor, this));

    connect(&connections(), &ContentFiles::favoritesChanged, this,
            &COnlineSearchGroupController::onFavoritesChanged);
    Listen(&COnlineSearchGroupController::confirmDiscard);
    Listen(&COnlineSearchGroupController::onModeChanged);
    messages().Listen<LibraryClosing>(this, [this](auto&) { cancelSearches(); });
    handleCommands();
}

void COnlineSearchGroupController::handleCommands()
{
    CommandTarget& target = CommandTarget::of(&m_library);
    target.handle(kOnlineSearch, [this] { chooseConnection(); }, [this] { return !m_library.IsReadOnly(); });
    target.handle(
        kCopyToLocalLibrary, [this] { copyToLocalLibrary(); },
        [this] {
            return m_library.displayMode() == DisplayMode::Online && !m_library.IsReadOnly() &&
                   !m_groups.isTrashActive() && m_library.selectedCount() > 0;
        });
}

void COnlineSearchGroupController::chooseConnection()
{
    const QString name =
        ContentManagerFactory::shared().showPicker(ContentKind::Connection, m_library.window());
    if (name.isEmpty())
        return;
    // Comes first, because the set makes its groups from the favourites, and the name is looked up
    // among those groups below.
    connections().addToFavorites(name);
    // The set is hidden only in the local mode, so the other modes stay as they are. If the change
    // is refused, the connection remains a favourite but no group is selected.
    if (m_groups.getMode() == DisplayMode::Local && !m_groups.changeMode(DisplayMode::Online))
        return;
    m_groups.selectGroup(m_set->GetSubPartFromName(name.toStdWString()));
}

void COnlineSearchGroupController::copyToLocalLibrary()
{
    // No group is made for the copies when copyRecordsLocal gives back nothing.
    if (const auto copies = m_groups.copyRecordsLocal(*m_library.GetSelectedRecordList()))
        m_groups.postAutoGroup(GroupKind::CopiedReferences, *copies);
}

ISearchSource* COnlineSearchGroupController::sourceFor(const GroupInfo& group)
{
    if (group.kind != GroupKind::OnlineSearch)
        return nullptr;
    // An existing search is returned as it stands, and a new one is built only for a name not yet
    // in the map. Adding to a std::map moves no element, so sources handed out before remain
    // valid.
    CRemoteSearchController& search =
        m_searches.try_emplace(group.name, m_groups, m_manager, group.name).first->second;
    search.load();
    m_library.revealPane(Pane::Search);
    return &search;
}

void COnlineSearchGroupController::onFavoritesChanged()
{
    // Nothing is lost by returning here, since onModeChanged calls this again after each change of
    // mode.
    if (!m_set->isShownIn(m_groups.getMode()))
        return;
    m_groups.refreshAll();
    // The order of the tests matters: the flag is set only once the limit is passed. With 500
    // favourites nothing happens, the 501st brings the warning, and later ones are silent for this
    // window.
    if (connections().getFavorites().size() > kManyFavorites && !std::exchange(m_hasWarnedOfFavorites, true))
        DisplayWarning(wLocalString("IDS_SEARCH_GROUP_WARNING", kManyFavorites));
}

void COnlineSearchGroupController::confirmDiscard(DisplayModeMayChange& question)
{
    using namespace Controller;
    // Only the integrated mode deletes the temporary library, so only then is there something to
    // lose. A change that another listener has already refused isn't asked about again.
    if (question.mode == DisplayMode::Integrated && !question.refused && m_set->hasTemporaryRecords())
        question.refused =
            DisplayWarning(wLocalString("IDS_ARE_YOU_SURE_DISCARD_ONLINE"), Buttons::OkCancel) != Answer::Ok;
}

void COnlineSearchGroupController::onModeChanged(const DisplayModeChanged& change)
{
    // A change between the local and the online mode lets the searches run on, because the
    // temporary library survives it.
    if (change.mode == DisplayMode::Integrated || change.oldMode == DisplayMode::Integrated)
        cancelSearches();
    // Once the window has let go of the temporary library's records.
    QTimer::singleShot(0, this, [this, before = m_groups.currentGroup()] {
        // A connection has another group in each library.
        if (before.kind == GroupKind::OnlineSearch &&
            m_groups.currentGroup().kind == GroupKind::AllReferences)
            m_groups.selectGroup(m_set->GetSubPartFromName(before.name));
        // Asks for the mode of this moment and not for change.mode, since the mode may have
        // changed again before the timer fired.
        if (m_groups.getMode() == DisplayMode::Integrated)
            m_set->deleteTempDatabase();
        onFavoritesChanged();
    });
}

// The cancelled searches stay in the map, and sourceFor hands them out again.
void COnlineSearchGroupController::cancelSearches()
{
    for (auto& [name, search] : m_searches)
        search.Cancel();
}
