#pragma once

#include <string>
#include <vector>

class QWidget;

// The texts of the controls and menu titles shown in `window` whose keys, the letters after their "&",
// another one also has: "L: &Library:, &Link Lists...". Empty when no two share one.
std::vector<std::string> SharedMnemonics(const QWidget& window);

// The shown controls of `window` that no key reaches: a button, check box or radio button whose text marks
// none ("QCheckBox Remember password"), but for buttons that read alike, a checkable group whose title marks
// none, and a field, pop-up or spin box that neither a label's nor a group's key reaches, nor Tab from a
// check box with a key before it or from a field with one beside it ("QLineEdit resolver"). A read-only
// field, which nothing is typed into, needs none.
std::vector<std::string> ControlsWithoutKeys(const QWidget& window);

// What keeps the shown items of `menus`, a menu bar or a menu, and of their submenus from being reached by a
// letter each: an item with no text or a string key for one ("File > IDS_OPEN"), one with no access key
// ("File > Close"), two of one menu with the same ("File: &Open..., &Open Recent"; ": &Copy, &Cut" for two
// items of a menu itself).
std::vector<std::string> MenuItemsWithoutTheirOwnKey(const QWidget& menus);

// What MenuItemsWithoutTheirOwnKey finds in the menus that the shown controls of `window` open, at a right
// click or as the menu of a button, each under the control whose menu it is: "QLineEdit: Delete".
std::vector<std::string> ContextMenuFaults(QWidget& window);

// What keeps the controls of `window` from the keyboard: one that takes Tab but that Tab, pressed from where
// the keyboard is until it comes round again, never reaches ("Tab misses QLineEdit title"), one that Tab
// doesn't leave ("Tab stays in QTextEdit notes"), and the keys that two controls share (as SharedMnemonics).
// Of a group of radio buttons Tab need reach only one, the arrows the others.
std::vector<std::string> KeyboardFaults(QWidget& window);

// Where Tab, pressed from the first control of `window` round to it again, goes back up to a control above
// one that it has reached already, as the eye doesn't read, rather than to the top of a column beside them:
// "Tab goes up from QPushButton Cancel to QComboBox language".
std::vector<std::string> TabOrderJumps(QWidget& window);

// Those of KeyboardFaults that keep a button of a row of buttons (QDialogButtonBox) of `window` from the
// keyboard: "Tab misses QPushButton Cancel", or that the window doesn't take the keyboard at all.
std::vector<std::string> ButtonsThatTabMisses(QWidget& window);
