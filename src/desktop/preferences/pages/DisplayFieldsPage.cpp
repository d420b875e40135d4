/*
 * Edits the columns of the reference list: a popup for the field and a text box for the heading of
 * each. Loading goes from the stored ColumnLayout through show into the controls, and save reads
 * the controls back into a layout before it closes up the gaps. Between the two, a choice in a
 * popup runs fieldChosen, which rewrites that column's heading.
 */
#include "desktop/preferences/pages/DisplayFieldsPage.h"

#include "desktop/shell/popups/PopupLoaders.h"
#include "foundation/strings/LocalString.h"
#include "gateway/FieldNames.h"
#include "widgets/forms/WrappingCheckBox.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

// Columns 9 and 10 keep their places when the others close up.
constexpr int kClosingColumns = 8;

void loadPopup(QComboBox& popup, Field field)
{
    LoadSpecialFieldsIntoPopup(popup, "Display Fields", field);
    if (popup.findData(static_cast<int>(field)) < 0) {
        // A field that the list doesn't offer stays as it was stored.
        const std::wstring name = GetFieldName(field);
        popup.addItem(name.empty() ? qLocalString("IDS_PREFS_FIELD_NUMBER", static_cast<int>(field))
                                   : QString::fromStdWString(name),
                      static_cast<int>(field));
        // Selected again, since the first attempt came before the popup had this item.
        SelectField(popup, field);
    }
}

} // namespace

DisplayFieldsPage::DisplayFieldsPage()
    : m_multipleAuthors(new WrappingCheckBox(qLocalString("IDS_PREFS_MULTIPLE_AUTHORS")))
{
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(qLocalString("IDS_PREFS_COLUMN_FIELD")), 0, 1);
    grid->addWidget(new QLabel(qLocalString("IDS_PREFS_COLUMN_HEADING")), 0, 2);
    for (int column = 0; column < ColumnLayout::kSlots; ++column) {
        m_columns[column] = {new QComboBox, new QLineEdit};
        // Alt with the number's last figure, 0 for the tenth.
        QString number = QString::number(column + 1);
        // Before the last figure: "1" becomes "&1", and "10" becomes "1&0". The shortcut works
        // through the buddy set below.
        number.insert(number.size() - 1, '&');
        auto* label = new QLabel(qLocalString("IDS_PREFS_COLUMN_NUMBER", number));
        label->setBuddy(m_columns[column].field);
        grid->addWidget(label, column + 1, 0);
        grid->addWidget(m_columns[column].field, column + 1, 1);
        grid->addWidget(m_columns[column].heading, column + 1, 2);
        // Keeps its room when hidden, so that the rows don't shift.
        QSizePolicy policy = m_columns[column].heading->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        m_columns[column].heading->setSizePolicy(policy);
        // Qt emits activated for the user's choice only, not when code changes the selection, so
        // filling the popups in show doesn't replace stored headings with standard ones.
        connect(m_columns[column].field, &QComboBox::activated, this,
                [this, column] { fieldChosen(column); });
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    column().addLayout(grid);
    column().addWidget(m_multipleAuthors);
    column().addStretch();
}

void DisplayFieldsPage::load()
{
    show(ColumnLayout::stored());
    m_multipleAuthors->setChecked(Common::Preferences::bDisplayMultipleAuthors);
}

void DisplayFieldsPage::setDefaults()
{
    // Stored first: every window follows, and so does this panel, which would show the stored switch again.
    const ColumnLayout defaults = ColumnLayout::defaults();
    defaults.store();
    show(defaults);
    // Unlike the columns, the switch is only shown here and is stored by save.
    m_multipleAuthors->setChecked(Common::Preferences::bDisplayMultipleAuthors.defaultValue());
}

void DisplayFieldsPage::show(const ColumnLayout& layout)
{
    for (int column = 0; column < ColumnLayout::kSlots; ++column) {
        const ColumnLayout::Slot& slot = layout.columns[column];
        loadPopup(*m_columns[column].field, slot.field);
        m_columns[column].heading->setText(slot.heading);
        m_columns[column].heading->setVisible(ColumnLayout::hasHeading(slot.field));
    }
}

void DisplayFieldsPage::chooseField(int column, Field field)
{
    SelectField(*m_columns[column].field, field);
    // Selecting by code doesn't emit activated, so it is emitted here to run fieldChosen.
    emit m_columns[column].field->activated(m_columns[column].field->currentIndex());
}

// Replaces whatever heading the column had, including one the user typed. Two fields get a shorter
// heading than their name in the popup; one that takes no heading has its text cleared as well as
// hidden.
void DisplayFieldsPage::fieldChosen(int column)
{
    const Field field = SelectedField(*m_columns[column].field);
    QLineEdit& heading = *m_columns[column].heading;
    heading.setVisible(ColumnLayout::hasHeading(field));
    if (field == Field::ReferenceType)
        heading.setText(qLocalString("Ref Type"));
    else if (field == Field::SecondaryTitle)
        heading.setText(qLocalString("Journal"));
    else
        heading.setText(ColumnLayout::hasHeading(field) ? m_columns[column].field->currentText() : QString());
}

void DisplayFieldsPage::closeUpEmptyColumns(ColumnLayout& layout)
{
    const auto first = layout.columns.begin();
    std::vector<ColumnLayout::Slot> shown;
    std::copy_if(first, first + kClosingColumns, std::back_inserter(shown),
                 [](const ColumnLayout::Slot& slot) { return slot.field != Field::EmptySlot; });
    // Back to eight slots, so that the copy overwrites all the old ones. With Author, EmptySlot,
    // ReferenceType and five more empty, two slots remain; copying just those would leave
    // ReferenceType in the third place as well as the second.
    shown.resize(kClosingColumns);
    std::ranges::copy(shown, first);
    if (first->field == Field::EmptySlot)
        *first = {Field::Author, qLocalString("Author")};
}

bool DisplayFieldsPage::save()
{
    // Starts from the stored layout because the controls don't hold the widths. A column stored
    // with width 120 keeps it if its field is unchanged and gets 0 if another was chosen.
    ColumnLayout layout = ColumnLayout::stored();
    for (int column = 0; column < ColumnLayout::kSlots; ++column) {
        ColumnLayout::Slot& slot = layout.columns[column];
        const Field field = SelectedField(*m_columns[column].field);
        // A width belongs to the field that it was chosen for.
        slot = {field, ColumnLayout::hasHeading(field) ? m_columns[column].heading->text() : QString(),
                slot.field == field ? slot.width : 0};
    }
    // Only after the loop, which compares stored and chosen fields by position; slots move whole,
    // so heading and width stay with their field.
    closeUpEmptyColumns(layout);
    layout.storeWidths();
    Common::Preferences::bDisplayMultipleAuthors = m_multipleAuthors->isChecked();
    load();
    return true;
}
