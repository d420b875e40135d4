/*
 * Builds the dialog that picks the fields of a subject bibliography and, on OK, copies the picks
 * to the controller. A list row and the entry at the same index of a vector stand for one field.
 * The check boxes start from the controller's settings, while the list starts with nothing
 * selected. OK is enabled only while a row is selected, so a stored choice holds at least one
 * field.
 */
#include "desktop/terms/subject/QMSubjectFieldsController.h"

#include "desktop/terms/subject/SubjectBibController.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "gateway/FieldNames.h"
#include "widgets/frames/WindowFrame.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

QMSubjectFieldsController::QMSubjectFieldsController(SubjectBibController& controller, QWidget* parent)
    : QDialog(parent),
      m_controller(controller),
      m_table(new QListWidget),
      m_authors(new QCheckBox(qLocalString("List each &author separately"))),
      m_others(new QCheckBox(qLocalString("List each term of &other fields separately")))
{
    setWindowTitle(qLocalString("Subject Fields"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(qLocalString("Choose the fields whose terms head the subject bibliography:")));
    m_table->setSelectionMode(QAbstractItemView::MultiSelection);
    // A few rows at least; the dialog opens showing many more where the screen has room (below).
    m_table->setMinimumSize(fontMetrics().averageCharWidth() * 45, fontMetrics().lineSpacing() * 6);
    // Each field added here needs its list item in the same order, since storeDialogData finds a
    // row's field by index alone. Reference Type takes row 0, so the fields of the loop start at
    // row 1.
    m_fieldVector.push_back(Field::ReferenceType);
    m_table->addItem(qLocalString("Reference Type"));
    for (const auto& [field, label] : GetFieldList("Generic")) {
        m_fieldVector.push_back(field);
        m_table->addItem(ToQString(label));
    }
    layout->addWidget(m_table, 1);
    auto* selection = new QHBoxLayout;
    auto* selectAll = new QPushButton(qLocalString("Select A&ll"));
    auto* clear = new QPushButton(qLocalString("&Clear"));
    selection->addWidget(selectAll);
    selection->addWidget(clear);
    selection->addStretch();
    layout->addLayout(selection);
    layout->addWidget(m_authors);
    layout->addWidget(m_others);
    m_authors->setChecked(controller.settings.authorsSeparate);
    m_others->setChecked(controller.settings.othersSeparate);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    // The selection signal comes only with a change, so the button must start disabled to match
    // the empty selection.
    m_ok->setEnabled(false);
    layout->addWidget(buttons);
    connect(selectAll, &QPushButton::clicked, m_table, &QListWidget::selectAll);
    connect(clear, &QPushButton::clicked, m_table, &QListWidget::clearSelection);
    connect(m_table, &QListWidget::itemSelectionChanged, this,
            [this] { m_ok->setEnabled(!m_table->selectedItems().isEmpty()); });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // Stored first, so the choice is already in the controller when accept() closes the dialog
        // and announces the result.
        storeDialogData();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    ResizeWithinScreen(*this, sizeHint() + QSize(0, fontMetrics().lineSpacing() * 12));
}

void QMSubjectFieldsController::storeDialogData()
{
    m_controller.settings.authorsSeparate = m_authors->isChecked();
    m_controller.settings.othersSeparate = m_others->isChecked();
    // Replaces the earlier choice. Fields follow row order, not click order: clicking row 4 and
    // then row 0 stores row 0's field first.
    m_controller.chosenFields.clear();
    for (int row = 0; row < m_table->count(); ++row) {
        if (m_table->item(row)->isSelected())
            m_controller.chosenFields.push_back(m_fieldVector[row]);
    }
}
