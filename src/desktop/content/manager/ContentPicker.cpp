/*
 * Wraps the list of one kind's files in a dialog with Choose and Cancel. The selection in the
 * controller is the only record of the choice: chosenName() reads it to enable Choose, to check
 * the file in accept(), and to answer the caller. The button and a double click both end in
 * accept(), which may refuse.
 */
#include "desktop/content/manager/ContentPicker.h"

#include "desktop/content/manager/ContentManagerController.h"
#include "foundation/failure/Alert.h"
#include "foundation/strings/LocalString.h"
#include "widgets/forms/DefaultButton.h"
#include "widgets/tables/QMKeyFriendlyTable.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

ContentPicker::ContentPicker(ContentFiles& files, QWidget* parent, const QString& prompt)
    : QDialog(parent),
      m_controller(new ContentManagerController(files, ContentManagerController::Mode::Picker))
{
    setWindowTitle(qLocalString(files.traits().pickerTitle));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    if (!prompt.isEmpty()) {
        auto* label = new QLabel(prompt);
        label->setWordWrap(true);
        // The list below keeps margins of its own, which the prompt takes on its other sides.
        const auto margin = [this](QStyle::PixelMetric metric) { return style()->pixelMetric(metric); };
        label->setContentsMargins(margin(QStyle::PM_LayoutLeftMargin), margin(QStyle::PM_LayoutTopMargin),
                                  margin(QStyle::PM_LayoutRightMargin), 0);
        layout->addWidget(label);
    }
    layout->addWidget(m_controller);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    QPushButton* choose = buttons->addButton(qLocalString("Choose"), QDialogButtonBox::AcceptRole);
    m_controller->addButton(buttons);
    MakeDefaultButton(*choose);

    const auto enableChoose = [this, choose] { choose->setEnabled(!chosenName().isEmpty()); };
    // Sets the first state by hand, as selectionChanged tells only of later changes.
    enableChoose();
    connect(m_controller, &ContentManagerController::selectionChanged, this, enableChoose);
    // accept() is virtual, so this connection still runs the override below with its check.
    connect(&m_controller->table(), &QAbstractItemView::doubleClicked, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Has to come before WA_Moved is cleared: placing a window sets that attribute, and QDialog
    // positions itself over its parent only while it is unset.
    m_controller->setWindowFrame();
    // It shares the manager's size, but opens over the window that asks, wherever the manager was.
    setAttribute(Qt::WA_Moved, false);
}

QString ContentPicker::chosenName() const
{
    // The first selected name in row order; value() gives an empty string for an empty list, where
    // at() would fail.
    return m_controller->selectedItems().value(0);
}

void ContentPicker::accept()
{
    const QString name = chosenName();
    const StyleTableDataSource& rows = m_controller->dataSource();
    // The row is -1 for a name that isn't shown, and the test then stops before itemAt(), which
    // needs a real row.
    if (const int row = rows.indexFromName(name); row >= 0 && !rows.itemAt(row).refusal.empty())
        return PresentError(wLocalString("IDS_CONTENT_FILE_REFUSED", name, rows.itemAt(row).refusal), this);
    QDialog::accept();
}
