#pragma once

#include <QIcon>
#include <QString>

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

// Something that the user can ask for. Each is declared once, as a constant in its feature's folder:
//
//     inline constexpr Command kCreateGroup{"groups.create", "Create &Group", "", "folder-new"};
struct Command {
    std::string_view id;
    std::string_view title;    // A string key.
    std::string_view shortcut; // As QKeySequence reads it; "; " parts several.
    std::string_view icon;     // As LoadIcon takes it.
    enum class Kind { Action, Toggle, Submenu } kind = Kind::Action;
};

// How a command shows itself now; filled in by whoever would handle it.
struct CommandState {
    bool enabled = true;
    bool checked = false;
    bool visible = true;
    QString title;                   // Empty for the declared one.
    std::optional<QString> shortcut; // For a command whose shortcut changes.
    std::optional<QIcon> icon;       // For a command whose icon changes, as a colour's swatch.
    std::optional<QString> toolTip;  // For a command that tells its toolbar button's pointer why it is off.
};

// An item of a submenu whose content is known only when it opens: the groups, the styles, recent files.
// Its title is shown as it stands, but for one that marks its access key, as a menu's own items do, with "&".
// One without a title is a separator.
struct MenuEntry {
    QString title;
    std::function<void()> run;
    bool enabled = true;
    bool checked = false;
    QString icon;
    std::vector<MenuEntry> children;
    bool titleHasKey = false;
};

// The commands that exist in this program. Menus leave out the ids that nobody has registered.
namespace CommandRegistry {

// The commands must live as long as the program. Registering one again changes nothing.
void add(std::initializer_list<const Command*> commands);
const Command* find(std::string_view id);
std::vector<const Command*> all();

} // namespace CommandRegistry
