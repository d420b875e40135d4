/*
 * Lets the user put together a list of fields and confirm it, after which the caller reads the
 * fields and the choice of references from the dialog. m_fieldIDs is the list itself and the table
 * only mirrors it, so a table row is also an index into the vector. Changes therefore go through
 * onAddField and onDeleteField, which rebuild the table and bring the buttons up to date.
 */
#include "desktop/terms/QMAddTermsFromFieldsController.h"

#include "desktop/shell/popups/PopupLoaders.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "gateway/FieldNames.h"
#include "widgets/forms/DefaultButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

QMAddTermsFromFieldsController::QMAddTermsFromFieldsController(CBasePtr<Quillmark::ITermList> list,
                                                               int selectedCount, bool isReadOnly,
                                                               QWidget* parent)
    : QDialog(parent),
      m_isReadOnly(isReadOnly),
      m_table(new QListWidget),
      m_addField(new QComboBox),
      m_deleteField(new QPushButton(qLocalString("&Remove Field"))),
      m_update(new QPushButton(qLocalString("&Update List"))),
      m_useSelected(new QCheckBox(qLocalString("Only the &selected references")))
{
    setWindowTitle(qLocalString("Update Term List"));
    // Without a list the dialog starts with no fields and an empty name in its heading.
    if (list)
        m_fieldIDs = list->GetLinkedFields();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        qLocalString("Add terms to \"%@\" from fields:", list ? ToQString(list->GetName()) : QString())));
    layout->addWidget(m_table);
    auto* row = new QHBoxLayout;
    LoadSpecialFieldsIntoPopup(*m_addField, "Term List Fields", Field::None, "Add Field");
    row->addWidget(m_addField, 1);
    row->addWidget(m_deleteField);
    layout->addLayout(row);
    layout->addWidget(m_useSelected);
    // One selected reference makes the choice available but leaves it off; from two on it starts
    // switched on. With none selected it is off and can't be changed.
    m_useSelected->setEnabled(selectedCount > 0);
    m_useSelected->setChecked(selectedCount > 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    buttons->addButton(m_update, QDialogButtonBox::AcceptRole);
    layout->addWidget(buttons);
    MakeDefaultButton(*m_update);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The activated signal comes from the user's choice and not from setCurrentIndex, so going
    // back to the first entry does not run this again.
    connect(m_addField, &QComboBox::activated, this, [this] {
        onAddField(SelectedField(*m_addField));
        m_addField->setCurrentIndex(0);
    });
    connect(m_deleteField, &QPushButton::clicked, this, &QMAddTermsFromFieldsController::onDeleteField);
    connect(m_table, &QListWidget::itemSelectionChanged, this, &QMAddTermsFromFieldsController::setControls);
    // Comes last, as it uses the widgets made above; it also sets the buttons' first state.
    reloadTable();
}

bool QMAddTermsFromFieldsController::useSelectedRecordList() const
{
    return m_useSelected->isEnabled() && m_useSelected->isChecked();
}

void QMAddTermsFromFieldsController::onAddField(Field field)
{
    // A field can be in the list only once, and Field::None is no field to add.
    if (field == Field::None || std::ranges::count(m_fieldIDs, field) > 0)
        return;
    m_fieldIDs.push_back(field);
    reloadTable();
}

void QMAddTermsFromFieldsController::onDeleteField()
{
    const int row = m_table->currentRow();
    // The current row can remain after its selection is gone, so both are checked before anything
    // is erased.
    if (row < 0 || row >= std::ssize(m_fieldIDs) || m_table->selectedItems().isEmpty())
        return;
    m_fieldIDs.erase(m_fieldIDs.begin() + row);
    reloadTable();
}

void QMAddTermsFromFieldsController::reloadTable()
{
    m_table->clear();
    for (const Field field : m_fieldIDs)
        m_table->addItem(QString::fromStdWString(GetFieldName(field)));
    // Clearing the table drops its selection without a selection signal, so the buttons are
    // updated by hand. Remove stays disabled until a row is picked again.
    setControls();
}

void QMAddTermsFromFieldsController::setControls()
{
    // An empty list can't be confirmed, and a read-only one can be neither changed nor confirmed.
    m_update->setEnabled(!m_fieldIDs.empty() && !m_isReadOnly);
    m_deleteField->setEnabled(!m_table->selectedItems().isEmpty() && !m_isReadOnly);
    m_addField->setEnabled(!m_isReadOnly);
}
