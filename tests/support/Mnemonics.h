#pragma once

#include <string>
#include <vector>

class QWidget;

// The texts of the controls and menu titles shown in `window` whose keys, the letters after their "&",
// another one also has: "L: &Library:, &Link Lists...". Empty when no two share one.
std::vector<std::string> SharedMnemonics(const QWidget& window);
