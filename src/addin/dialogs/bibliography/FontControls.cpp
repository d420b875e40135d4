/*
 * Fills the combo boxes for font and size and checks the size that was typed. Both fill functions
 * clear the box first, so they can be called again on it, and block its signals meanwhile, so that
 * filling isn't taken for a choice by the user.
 */
#include "addin/dialogs/bibliography/FontControls.h"

#include "foundation/strings/LocalString.h"
#include "widgets/numbers/NumberFieldValidator.h"

#include <QComboBox>
#include <QFontDatabase>

namespace {

constexpr int nSelectableFontSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
constexpr int kSmallestSize = 2, kLargestSize = 72;
constexpr int kFontNameLength = 24;

} // namespace

void InitFontPopUpButton(QComboBox& popUp, const QString& name)
{
    const QSignalBlocker quiet(popUp);
    popUp.clear();
    popUp.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    popUp.setMinimumContentsLength(kFontNameLength);
    for (const QString& family : QFontDatabase::families())
        popUp.addItem(family, family);
    // An empty name matches no family, so the item for mixed fonts is inserted with the empty name
    // as its data, which the search below then finds.
    if (popUp.findData(name) < 0)
        popUp.insertItem(0, name.isEmpty() ? qLocalString("MixedFonts") : name, name);
    popUp.setCurrentIndex(popUp.findData(name));
}

void InitFontSizesComboBox(QComboBox& comboBox, int size)
{
    const QSignalBlocker quiet(comboBox);
    comboBox.clear();
    comboBox.setEditable(true);
    comboBox.setInsertPolicy(QComboBox::NoInsert);
    comboBox.setCompleter(nullptr);
    comboBox.setMaxVisibleItems(std::size(nSelectableFontSizes));
    for (const int selectable : nSelectableFontSizes)
        comboBox.addItem(QString::number(selectable));
    const QString text = size == 0 ? QString() : QString::number(size);
    // A size that isn't listed, such as 13, gives index -1; the text is set afterwards because
    // changing the index would overwrite it.
    comboBox.setCurrentIndex(comboBox.findText(text));
    comboBox.setEditText(text);
}

bool IsFontSizeValid(QComboBox& comboBox)
{
    return NumberFieldValidator::isValueInRange(*comboBox.lineEdit(), kSmallestSize, kLargestSize);
}
