#include "desktop/content/StylePopup.h"

#include "desktop/content/ContentManagerFactory.h"
#include "foundation/strings/LocalString.h"

namespace {

constexpr int kPickerItem = 0;

ContentFiles& styles()
{
    return ContentManagerFactory::shared().files(ContentKind::Style);
}

} // namespace

StylePopup::StylePopup(QWidget* parent) : QComboBox(parent)
{
    setAccessibleName(qLocalString("Output Style"));
    setMaxVisibleItems(30);
    populateStylePopup();
    connect(&styles(), &ContentFiles::favoritesChanged, this, &StylePopup::populateStylePopup);
    connect(&styles(), &ContentFiles::currentItemChanged, this, &StylePopup::populateStylePopup);
    connect(this, &QComboBox::activated, this, &StylePopup::doStyleMenu);
}

void StylePopup::populateStylePopup()
{
    const QString current = styles().currentItem();
    QStringList names = styles().getFavorites();
    if (!current.isEmpty() && !names.contains(current))
        names << current; // It stays current when its mark is taken away.

    clear();
    addItem(qLocalString("Select Another Style..."));
    insertSeparator(count());
    addItems(names);
    setCurrentText(current);
}

void StylePopup::doStyleMenu(int index)
{
    if (index != kPickerItem)
        styles().setCurrentItem(itemText(index));
    else if (ContentManagerFactory::shared().showPicker(ContentKind::Style, this).isEmpty())
        populateStylePopup();
}
