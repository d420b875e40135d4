/*
 * Edits the casing and the omitted items of one field at a time, chosen in a popup. The casing
 * popup and the list hold the state of the field shown until it is stored: choosing another field
 * first stores them under the previous one, remembered in m_iLastFieldID, and then shows the new
 * one. StoreData writes the field on display, so the two paths together cover the fields visited.
 * LoadData must forget the previous field, or the old controls would be written into the newly
 * loaded document.
 */
#include "desktop/filtereditor/pages/FilterFieldEditPage.h"

#include "desktop/shell/popups/PopupLoaders.h"
#include "foundation/strings/LocalString.h"
#include "widgets/forms/ActionRerouter.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Position in the casing popup, and its stored letter.
constexpr struct {
    const char* title;
    const char* letter;
} kCasings[] = {{"Headline", "H"}, {"Sentence", "S"}, {"Lowercase", "L"}, {"Do NOT Lowercase", "D"}};
// Index of the "D" entry in kCasings, which has to follow that entry if the table is reordered.
// The constructor fills the popup in the table's order, so an index is valid for both.
constexpr int kUnchanged = 3;
// The name fields, by their places in the generic order, whose case is not changed.
constexpr int kNameFieldPositions[] = {0, 3, 12, 17, 43};
// Ends each item in the stored list, the last one too: "and" and "in" are stored as "and\rin\r".
constexpr QChar kItemEnd = u'\r';

} // namespace

FilterFieldEditPage::FilterFieldEditPage()
    : m_fieldEditingPopUp(new QComboBox),
      m_fieldCasingPopUp(new QComboBox),
      m_selOmittedItems(new QListWidget),
      m_editOmitText(new QLineEdit),
      m_btnAdd(new QPushButton(qLocalString("Add"))),
      m_btnRemove(new QPushButton(qLocalString("Remove")))
{
    for (const auto& casing : kCasings)
        m_fieldCasingPopUp->addItem(qLocalString(casing.title));
    // Both the text and the list start empty, so there is nothing to add or remove. The
    // connections below enable each button as soon as there is.
    m_btnAdd->setEnabled(false);
    m_btnRemove->setEnabled(false);
    // Which field the page shows, and an item typed but not yet added, change no filter.
    ActionRerouter::ignore(*m_fieldEditingPopUp);
    ActionRerouter::ignore(*m_editOmitText);

    auto* form = new QFormLayout;
    form->addRow(qLocalString("Field:"), m_fieldEditingPopUp);
    form->addRow(qLocalString("Change the case to:"), m_fieldCasingPopUp);
    auto* add = new QHBoxLayout;
    add->addWidget(m_editOmitText, 1);
    add->addWidget(m_btnAdd);
    add->addWidget(m_btnRemove);
    auto* items = new QVBoxLayout;
    items->addLayout(add);
    items->addWidget(m_selOmittedItems);
    form->addRow(qLocalString("Leave out:"), items);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);

    connect(m_fieldEditingPopUp, &QComboBox::activated, this, &FilterFieldEditPage::OnSelChangedFieldEditing);
    connect(m_editOmitText, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_btnAdd->setEnabled(!text.isEmpty()); });
    connect(m_editOmitText, &QLineEdit::returnPressed, this, &FilterFieldEditPage::OnBtnClickedAdd);
    connect(m_selOmittedItems, &QListWidget::itemSelectionChanged, this,
            [this] { m_btnRemove->setEnabled(!m_selOmittedItems->selectedItems().isEmpty()); });
    connect(m_btnAdd, &QPushButton::clicked, this, &FilterFieldEditPage::OnBtnClickedAdd);
    connect(m_btnRemove, &QPushButton::clicked, this, &FilterFieldEditPage::OnBtnClickedRemove);
}

void FilterFieldEditPage::LoadData(FilterEditorDocument& document)
{
    m_pDoc = &document;
    m_iLastFieldID = Field::None; // What the page showed before is not the document's now.
    LoadSpecialFieldsIntoPopup(*m_fieldEditingPopUp, "Generic", Field::Title);
    // The popup sends activated only when the user chooses, so the first field is shown by a
    // direct call.
    OnSelChangedFieldEditing();
}

void FilterFieldEditPage::StoreData(FilterEditorDocument&)
{
    store(SelectedField(*m_fieldEditingPopUp));
}

void FilterFieldEditPage::OnSelChangedFieldEditing()
{
    const Field field = SelectedField(*m_fieldEditingPopUp);
    // The popup already stands at the new field while the other controls still hold the old one's
    // values. They are stored under the old field before showField overwrites them.
    if (m_iLastFieldID != Field::None && m_iLastFieldID != field && m_pDoc)
        store(m_iLastFieldID);
    m_iLastFieldID = field;
    // The test goes by position in the popup, not by field: position 3 is in kNameFieldPositions
    // and disables the casing, position 4 is not and enables it.
    m_fieldCasingPopUp->setEnabled(
        std::ranges::count(kNameFieldPositions, m_fieldEditingPopUp->currentIndex()) == 0);
    showField(field);
}

void FilterFieldEditPage::showField(Field field)
{
    if (!m_pDoc)
        return;
    const auto modifier = static_cast<std::uint32_t>(field);
    const QString letter = m_pDoc->GetParam(Parameter::FieldCase, modifier);
    // The stored letter is looked up in kCasings: "S" gives index 1, whereas an empty or unknown
    // letter finds nothing and selects kUnchanged.
    const auto casing =
        std::ranges::find(kCasings, letter, [](const auto& casing) { return QString(casing.letter); });
    m_fieldCasingPopUp->setCurrentIndex(casing == std::end(kCasings) ? kUnchanged
                                                                     : casing - std::begin(kCasings));
    // The terminator after the last item would give an empty part at the end, which SkipEmptyParts
    // drops: "and\rin\r" gives two items.
    m_selOmittedItems->clear();
    m_selOmittedItems->addItems(
        m_pDoc->GetParam(Parameter::OmittedItems, modifier).split(kItemEnd, Qt::SkipEmptyParts));
}

void FilterFieldEditPage::store(Field field)
{
    if (!m_pDoc || field == Field::None)
        return;
    const auto modifier = static_cast<std::uint32_t>(field);
    const int casing = m_fieldCasingPopUp->currentIndex();
    // The popup's index is -1 when nothing is selected, which must not reach kCasings; an empty
    // letter is stored then.
    m_pDoc->SetParam(Parameter::FieldCase, casing < 0 ? QString() : QString(kCasings[casing].letter),
                     modifier);
    QString list;
    for (const QString& item : items())
        list += item + kItemEnd;
    m_pDoc->SetParam(Parameter::OmittedItems, list, modifier);
}

QStringList FilterFieldEditPage::items() const
{
    QStringList items;
    for (int row = 0; row < m_selOmittedItems->count(); ++row)
        items << m_selOmittedItems->item(row)->text();
    return items;
}

void FilterFieldEditPage::OnBtnClickedAdd()
{
    const QString text = m_editOmitText->text();
    // Return gets here even while the Add button is disabled. The test also holds for an empty
    // text, so neither that nor mere blanks are added. Other text is added untrimmed, because
    // spaces around an item can be part of what is to be left out.
    if (std::ranges::all_of(text, [](QChar c) { return c == u' ' || c == u'\t'; }))
        return;
    m_selOmittedItems->addItem(text);
    m_editOmitText->clear();
    // The entry field is ignored by the ActionRerouter, so the page itself reports the change to
    // the list.
    if (m_pDoc)
        m_pDoc->setDocumentEdited(true);
}

void FilterFieldEditPage::OnBtnClickedRemove()
{
    const QList<QListWidgetItem*> selected = m_selOmittedItems->selectedItems();
    if (selected.isEmpty())
        return;
    // The text is copied because the selected item is among those deleted below.
    const QString text = selected.front()->text();
    // Removes each item with exactly this text, duplicates included: with "and", "And", "and" in
    // the list and "and" selected, only "And" remains. Deleting a QListWidgetItem also takes it
    // out of its list.
    for (QListWidgetItem* item :
         m_selOmittedItems->findItems(text, Qt::MatchExactly | Qt::MatchCaseSensitive))
        delete item;
    if (m_pDoc)
        m_pDoc->setDocumentEdited(true);
}
