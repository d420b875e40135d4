/*
 * Owns the three sets of content files and gives menus, managers and pickers access to them by
 * kind. The constructor makes the object findable, initialize() registers the commands and
 * submenus, start() sets the folders, and willQuit() destroys the manager windows. Showing a
 * manager or a picker begins with checkFolder(), which sets the folder again and reports a
 * failure, so callers get null or an empty name without having to report it themselves.
 */
#include "desktop/content/ContentManagerFactory.h"

#include "desktop/content/files/IContentEditors.h"
#include "desktop/content/manager/ContentCommands.h"
#include "desktop/content/manager/ContentManagerWindow.h"
#include "desktop/content/manager/ContentPicker.h"
#include "desktop/shell/commands/ListCommands.h"
#include "desktop/shell/features/Providers.h"
#include "foundation/failure/Alert.h"
#include "foundation/strings/LocalString.h"
#include "widgets/commands/CommandTarget.h"

#include <QApplication>

namespace {

constexpr Command kOutputStyles{"edit.outputStyles", "Output &Styles", "", "", Command::Kind::Submenu};
constexpr Command kImportFilters{"edit.importFilters", "&Import Filters", "", "", Command::Kind::Submenu};
constexpr Command kConnectionFiles{"edit.connectionFiles", "Co&nnection Files", "", "",
                                   Command::Kind::Submenu};

} // namespace

// The result of find() is dereferenced unchecked, so a factory must have been constructed before
// the first call.
ContentManagerFactory& ContentManagerFactory::shared()
{
    return *Providers::application().find<ContentManagerFactory>();
}

ContentManagerFactory::ContentManagerFactory()
{
    Providers::application().provide<ContentManagerFactory>(this);
}

// Defined here, where ContentManagerWindow is complete; the header only declares it, and the map's
// unique_ptrs need the whole type to delete it.
ContentManagerFactory::~ContentManagerFactory() = default;

ContentFiles& ContentManagerFactory::files(ContentKind kind)
{
    switch (kind) {
    case ContentKind::Connection: return m_connections;
    case ContentKind::Filter: return m_filters;
    // Leaves the switch for the return below, so that every path returns a reference.
    case ContentKind::Style: break;
    }
    return m_styles;
}

void ContentManagerFactory::initialize()
{
    Providers::application().provide<IStyleProvider>(&m_styles);
    CommandRegistry::add(
        {&kShowAll, &kShowSelected, &kHideSelected, &kQuickSearch, &kPrint, &kNewItem, &kEditItem});
    CommandTarget& target = CommandTarget::of(qApp);
    // The submenus are given as functions, so that the entries can be built from the files and
    // favourites of the moment.
    target.handleSubmenu(kOutputStyles, [this] { return menuEntries(ContentKind::Style); });
    target.handleSubmenu(kImportFilters, [this] { return menuEntries(ContentKind::Filter); });
    target.handleSubmenu(kConnectionFiles, [this] { return menuEntries(ContentKind::Connection); });
}

// Each kind is checked by itself: an unusable styles folder is reported and skips only the
// favourites, while filters and connections still get their turn.
void ContentManagerFactory::start()
{
    if (checkFolder(ContentKind::Style))
        m_styles.initFavorites();
    if (checkFolder(ContentKind::Filter))
        m_filters.filesDidChange();
    checkFolder(ContentKind::Connection);
}

void ContentManagerFactory::willQuit()
{
    // The windows hold references to the files of this object, so they go first.
    m_managers.clear();
}

ContentManagerWindow* ContentManagerFactory::showManager(ContentKind kind)
{
    if (!checkFolder(kind))
        return nullptr;
    // The first request for a kind creates an empty slot here. A visible manager is kept and its
    // files are refreshed; a hidden one is replaced by a new window.
    std::unique_ptr<ContentManagerWindow>& manager = m_managers[kind];
    if (manager && manager->isVisible())
        files(kind).filesDidChange();
    else
        manager = std::make_unique<ContentManagerWindow>(files(kind));
    BringToFront(manager.get());
    return manager.get();
}

QString ContentManagerFactory::showPicker(ContentKind kind, QWidget* parent, const QString& prompt)
{
    if (!checkFolder(kind))
        return {};
    ContentPicker picker(files(kind), parent, prompt);
    if (picker.exec() != QDialog::Accepted)
        return {};
    // Told only after an accepted dialog, so cancelling leaves the current item as it was.
    files(kind).didChoose(picker.chosenName());
    return picker.chosenName();
}

bool ContentManagerFactory::checkFolder(ContentKind kind)
{
    const bool usable = files(kind).setFolder();
    if (!usable)
        PresentError(wLocalString(TraitsOf(kind).folderInvalid));
    return usable;
}

// Builds the entries in a fixed order: the manager, a new document, the current file, and for
// styles the favourites. For filters and connections the list ends before the favourites.
std::vector<MenuEntry> ContentManagerFactory::menuEntries(ContentKind kind)
{
    // Those before the names of the files have keys.
    std::vector<MenuEntry> entries{{.title = qLocalString(TraitsOf(kind).openTitle),
                                    .run = [this, kind] { showManager(kind); },
                                    .titleHasKey = true}};
    // Null when there are no editors for the kind, which leaves out both the new and the edit
    // entry.
    IContentEditors* editors = EditorsOf(kind);
    if (editors && editors->canEdit(kind)) {
        entries.push_back({.title = qLocalString(TraitsOf(kind).newTitle),
                           .run = [editors, kind] { editors->newDocument(kind); },
                           .titleHasKey = true});
    }
    // The current file, when there is one to edit.
    const QString current = files(kind).currentItem();
    // A current name without a file gives an empty path and so no entry.
    if (editors && !files(kind).pathOf(current).empty()) {
        // This title is read for a key, so an ampersand in the name is doubled: Chem & Bio becomes
        // Chem && Bio. The favourites below are without titleHasKey and keep their names as they
        // are.
        entries.push_back({.title = qLocalString("EditCurrentItem", QString(current).replace('&', "&&")),
                           .run = [editors, kind, current] { editors->edit(kind, current); },
                           .titleHasKey = true});
    }
    if (kind != ContentKind::Style)
        return entries;
    // An empty entry between the commands and the favourites.
    entries.emplace_back();
    for (const QString& name : m_styles.getFavorites()) {
        entries.push_back({.title = name,
                           .run = [this, name] { m_styles.setCurrentItem(name); },
                           .checked = name == m_styles.currentItem()});
    }
    return entries;
}
