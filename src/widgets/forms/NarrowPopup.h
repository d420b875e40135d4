#pragma once

class QComboBox;
class QString;

// Keeps a pop-up whose items may be as long as a user makes them, as the names of fields, no wider than
// `letters` letters of its font where an item is longer, rather than as wide as the item, which took its
// window past the screen. A longer item shows cut short with an ellipsis, and whole in the pop-up's list and
// in its tooltip. Called again once the items change.
void KeepPopupNarrow(QComboBox& popup, int letters);

// Has the pop-up show its current item cut short with an ellipsis where the pop-up is narrower than the item,
// and whole in its tooltip then, rather than cut off at its edge.
void ElidePopupText(QComboBox& popup);

// The current item as the pop-up shows it.
QString ShownPopupText(const QComboBox& popup);
