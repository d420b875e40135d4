#pragma once

class QComboBox;
class QString;

// The installed families, with `name` selected even if it isn't among them. Without a name, an item for
// mixed fonts comes first. Each item's data is its family.
void InitFontPopUpButton(QComboBox& popUp, const QString& name);
// 0 leaves the field empty.
void InitFontSizesComboBox(QComboBox& comboBox, int size);
// Tells the user when it holds no size that can be used.
bool IsFontSizeValid(QComboBox& comboBox);
