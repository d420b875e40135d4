#include "desktop/library/window/WindowCommands.h"

#include "desktop/library/LibraryCommands.h"
#include "desktop/library/list/QMLibraryView.h"
#include "desktop/library/window/LibraryPanes.h"
#include "desktop/library/window/QMLibraryWindow.h"
#include "desktop/shell/groups/ILibraryGroups.h"
#include "desktop/shell/messages/ApplicationMessages.h"
#include "foundation/strings/LocalString.h"
#include "widgets/commands/CommandRouter.h"

namespace {

constexpr struct {
    Pane pane;
    const Command& command;
    const char *show, *hide;
} kBars[] = {
    {Pane::Groups, kShowHideGroups, "Show Gr&oups", "Hide Gr&oups"},
    {Pane::Search, kShowHideSearch, "Show &Search", "Hide &Search"},
};

constexpr std::pair<DisplayMode, const Command&> kModes[] = {
    {DisplayMode::Local, kLocalMode},
    {DisplayMode::Online, kOnlineMode},
    {DisplayMode::Integrated, kIntegratedMode},
};

// The groups and the search panel open and close in all windows together.
struct BarToggled : ApplicationBroadcast {
    Pane pane = Pane::Groups;
    bool open = false;
};

} // namespace

WindowCommands::WindowCommands(ILibraryWindow& library, QMLibraryWindow& window)
    : CGeneralController(library), m_library(library), m_panes(window.panes())
{
    CommandTarget& commands = CommandTarget::of(&library);
    commands.handleSubmenu(kLayout, [this] { return layoutEntries(); });
    commands.handle(kShowPreview, [this] { m_panes.revealPreview(); });
    commands.handle(
        kShowHidePreview, [this] { m_panes.togglePanel(); },
        [this](CommandState& state) {
            if (m_panes.activeConfiguration() == LibraryPanes::kListOnly)
                state.title = qLocalString("Show &Reference Panel");
        });
    connect(&m_panes, &LibraryPanes::configurationChanged, this, [&window] {
        window.tableView().setFocus();
        CommandRouter::shared().invalidate();
    });
    handleBars();
    handleDisplayModes();
}

void WindowCommands::handleBars()
{
    for (const auto& bar : kBars) {
        if (!m_panes.hasPane(bar.pane))
            continue;
        CommandTarget::of(&m_library)
            .handle(
                bar.command, [this, &bar] { m_panes.setBarOpen(bar.pane, !m_panes.barIsOpen(bar.pane)); },
                [this, &bar](CommandState& state) {
                    state.title = qLocalString(m_panes.barIsOpen(bar.pane) ? bar.hide : bar.show);
                });
    }

    const auto barsChanged = [this] {
        if (auto* groups = m_library.providers().find<ILibraryGroups>())
            groups->setPaneOpen(m_panes.barIsOpen(Pane::Groups));
        CommandRouter::shared().invalidate();
    };
    connect(&m_panes, &LibraryPanes::barOpenChanged, this, barsChanged);
    barsChanged();

    Controller::MessageBus& application = Controller::MessageBus::application();
    connect(&m_panes, &LibraryPanes::barOpenChanged, this, [&application](Pane pane, bool open) {
        application.Send(BarToggled{.pane = pane, .open = open});
    });
    application.Listen<BarToggled>(this, [this](const BarToggled& change) {
        if (m_panes.barIsOpen(change.pane) != change.open)
            m_panes.setBarOpen(change.pane, change.open);
    });
}

void WindowCommands::handleDisplayModes()
{
    auto* groups = m_library.providers().find<ILibraryGroups>();
    // Without online searching there is only the one mode.
    if (!groups || !CommandRegistry::find("tools.onlineSearch"))
        return;
    for (const auto& [mode, command] : kModes) {
        CommandTarget::of(&m_library)
            .handle(
                command, [groups, mode] { groups->changeMode(mode); },
                [this, mode](CommandState& state) {
                    state.checked = m_library.displayMode() == mode;
                    state.enabled = mode == DisplayMode::Local || !m_library.IsReadOnly();
                });
    }
}

std::vector<MenuEntry> WindowCommands::layoutEntries() const
{
    std::vector<MenuEntry> entries;
    for (const auto& [number, title] : LibraryPanes::kLayouts) {
        entries.push_back({.title = qLocalString(title),
                           .run = [this, number] { m_panes.setConfigurationAtIndex(number); },
                           .checked = number == m_panes.activeConfiguration(),
                           .titleHasKey = true});
    }
    return entries;
}
