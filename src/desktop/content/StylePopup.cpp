/*
 * Fills a combo box with the favourite styles and the one in force, and passes a choice on. With
 * m_ownChoice unset it follows and changes the shared current style; once set, choices stay in
 * this pop-up. Each change ends in populateStylePopup(), which rebuilds the whole list.
 */
#include "desktop/content/StylePopup.h"

#include "desktop/content/ContentManagerFactory.h"
#include "desktop/content/manager/ContentPicker.h"
#include "foundation/strings/LocalString.h"
#include "widgets/forms/NarrowPopup.h"

namespace {

constexpr int kPickerItem = 0;
constexpr int kLeastLetters = 20;

ContentFiles& styles()
{
    return ContentManagerFactory::shared().files(ContentKind::Style);
}

} // namespace

StylePopup::StylePopup(QWidget* parent) : QComboBox(parent)
{
    setAccessibleName(qLocalString("Output Style"));
    setMaxVisibleItems(30);
    // As wide as where it stands, not as the longest name, which would take its window past the screen.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(kLeastLetters);
    ElidePopupText(*this); // The name whole in its tooltip.
    populateStylePopup();
    connect(&styles(), &ContentFiles::favoritesChanged, this, &StylePopup::populateStylePopup);
    connect(&styles(), &ContentFiles::currentItemChanged, this, &StylePopup::populateStylePopup);
    // The signal activated comes only from the user, so the rebuilding in populateStylePopup()
    // does not lead back here.
    connect(this, &QComboBox::activated, this, &StylePopup::doStyleMenu);
}

// The delegated constructor has filled the list with the shared style in view, so it is filled
// again once the own choice is known.
StylePopup::StylePopup(const QString& style) : StylePopup()
{
    m_ownChoice = styles().pathOf(style).empty() ? styles().currentItem() : style;
    populateStylePopup();
}

void StylePopup::setOwnChoice(const QString& style)
{
    m_ownChoice = style;
    populateStylePopup();
}

void StylePopup::populateStylePopup()
{
    const QString current = m_ownChoice.value_or(styles().currentItem());
    QStringList names = styles().getFavorites();
    if (!current.isEmpty() && !names.contains(current))
        names << current; // It stays current when its mark is taken away.

    clear();
    addItem(qLocalString("Select Another Style..."));
    insertSeparator(count());
    addItems(names);
    setCurrentText(current);
    setToolTip(current);
}

void StylePopup::doStyleMenu(int index)
{
    QString chosen = itemText(index);
    if (index == kPickerItem) {
        ContentPicker picker(styles(), this);
        // Cancelling gives an empty name, which changes nothing below.
        chosen = picker.exec() == QDialog::Accepted ? picker.chosenName() : QString();
    }
    if (!chosen.isEmpty() && m_ownChoice)
        m_ownChoice = chosen;
    else if (!chosen.isEmpty())
        styles().setCurrentItem(chosen);
    // Needed after a cancelled picker too, to show the style in force again in place of the
    // picker's entry.
    populateStylePopup();
}
