#pragma once

#include <string>
#include <vector>

class QMenuBar;
class QWidget;

// The texts of the controls and menu titles shown in `window` whose keys, the letters after their "&",
// another one also has: "L: &Library:, &Link Lists...". Empty when no two share one.
std::vector<std::string> SharedMnemonics(const QWidget& window);

// What keeps the shown items of `bar` and of their submenus from being reached by Alt and a letter each: an
// item with no text or a string key for one ("File > IDS_OPEN"), one with no access key ("File > Close"), two
// of one menu with the same ("File: &Open..., &Open Recent").
std::vector<std::string> MenuItemsWithoutTheirOwnKey(const QMenuBar& bar);
