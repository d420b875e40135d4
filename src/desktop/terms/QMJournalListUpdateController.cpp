/*
 * Lets the user pick the source field of each journal column, then reports the choice without
 * reading or writing any record itself. The constructor fills one popup per column from the list's
 * linked fields, and m_popups keeps them in column order. After the dialog is accepted, the caller
 * reads fieldsIDs and useSelectedRecordList while the dialog object still exists.
 */
#include "desktop/terms/QMJournalListUpdateController.h"

#include "desktop/shell/popups/PopupLoaders.h"
#include "foundation/strings/LocalString.h"
#include "widgets/forms/DefaultButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>

QMJournalListUpdateController::QMJournalListUpdateController(CBasePtr<Quillmark::ITermList> list,
                                                             int selectedCount, QWidget* parent)
    : QDialog(parent), m_useSelected(new QCheckBox(qLocalString("Only the &selected references")))
{
    setWindowTitle(qLocalString("Update Journal List"));
    const std::vector<Field> linked = list ? list->GetLinkedFields() : std::vector<Field>();
    auto* layout = new QFormLayout(this);
    static constexpr const char* kLabels[] = {"&Full journal name from:", "Abbreviation &1 from:",
                                              "Abbreviation &2 from:", "Abbreviation &3 from:"};
    for (std::size_t column = 0; column < std::size(kLabels); ++column) {
        auto* popup = new QComboBox;
        LoadSpecialFieldsIntoPopup(*popup, "Term List Fields",
                                   column < linked.size() ? linked[column] : Field::None, "<none>");
        layout->addRow(qLocalString(kLabels[column]), popup);
        m_popups.push_back(popup);
    }
    layout->addRow(QString(), m_useSelected);
    m_useSelected->setEnabled(selectedCount > 0);
    // With no selected reference the box is disabled, with one it can be ticked but starts clear,
    // and from two on it starts ticked.
    m_useSelected->setChecked(selectedCount > 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    QPushButton* update = buttons->addButton(qLocalString("&Update List"), QDialogButtonBox::AcceptRole);
    layout->addRow(buttons);
    MakeDefaultButton(*update);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

std::vector<Field> QMJournalListUpdateController::fieldsIDs() const
{
    // Four popups at none give an empty vector, on which the term lists' window stops before it
    // reads any record.
    std::vector<Field> fields;
    for (const QComboBox* popup : m_popups)
        fields.push_back(SelectedField(*popup));
    // A column left at none keeps its place, so that an abbreviation never becomes the full name.
    return std::ranges::all_of(fields, [](Field field) { return field == Field::None; })
               ? std::vector<Field>()
               : fields;
}

bool QMJournalListUpdateController::useSelectedRecordList() const
{
    return m_useSelected->isEnabled() && m_useSelected->isChecked();
}
