/*
 * Shows one library's fields at a time, each with a popup of that library's term lists, and
 * gathers the choices until OK. showLibrary fills a library's entry in m_dbFields from its present
 * links on the first visit and from the kept choices later, and each popup writes its changes back
 * there. save then goes through the entries, so a library that was never shown is not touched.
 * Table rows, m_fieldList and each vector of choices share one order, which must not change while
 * the dialog is open.
 */
#include "desktop/terms/QMLinkFieldsWithTermListsController.h"

#include "desktop/shell/popups/PopupLoaders.h"
#include "foundation/failure/StatusError.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "gateway/Accessors.h"
#include "gateway/FieldNames.h"
#include "widgets/frames/WindowFrame.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

int positionOf(const Quillmark::ITermLists& lists, const CBasePtr<Quillmark::ITermList>& list)
{
    if (!list)
        return 0;
    for (int i = 0; i < lists.GetListCount(); ++i) {
        // Matching by name rather than by pointer finds the list even if the two calls hand out
        // different objects for it.
        if (const auto candidate = lists.GetListAt(i); candidate && candidate->GetName() == list->GetName())
            return i + 1;
    }
    return 0;
}

} // namespace

QMLinkFieldsWithTermListsController::QMLinkFieldsWithTermListsController(ILibraryWindow* library,
                                                                         QWidget* parent)
    : QDialog(parent), m_dbNames(new QComboBox), m_table(new QTableWidget(0, 2))
{
    setWindowTitle(qLocalString("Link Term Lists"));
    auto* layout = new QVBoxLayout(this);
    auto* libraryRow = new QHBoxLayout;
    auto* libraryLabel = new QLabel(qLocalString("&Library:"));
    libraryLabel->setBuddy(m_dbNames);
    // As wide as the dialog, not as a long name of a library, which the dialog would follow past the screen.
    m_dbNames->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    libraryRow->addWidget(libraryLabel);
    libraryRow->addWidget(m_dbNames, 1);
    layout->addLayout(libraryRow);
    m_table->setHorizontalHeaderLabels({qLocalString("Field"), qLocalString("Term List")});
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(QComboBox().sizeHint().height() + 2);
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    // Tab goes from list to list and on to the buttons: the table only holds them, and Tab in its cells would
    // go round them without end.
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setTabKeyNavigation(false);
    // A few rows at least; the dialog opens showing many more where the screen has room (below).
    m_table->setMinimumSize(fontMetrics().averageCharWidth() * 55, fontMetrics().lineSpacing() * 6);
    layout->addWidget(m_table);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (save())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Read once, before showLibrary needs it: the position of a field here is its table row and
    // its place in every vector of m_dbFields.
    for (const auto& [field, label] : GetFieldList("Term List Fields"))
        m_fieldList.emplace_back(field, ToQString(label));
    m_libraries = LoadDBListIntoPopup(*m_dbNames);
    const auto shown = std::ranges::find_if(m_libraries, [&](const auto& open) { return open == library; });
    // A library that isn't among the open ones, or a null one, falls back to the first entry.
    const int first = shown != m_libraries.end() ? static_cast<int>(shown - m_libraries.begin()) : 0;
    m_dbNames->setCurrentIndex(first);
    connect(m_dbNames, &QComboBox::currentIndexChanged, this,
            &QMLinkFieldsWithTermListsController::showLibrary);
    // The popup's index was set before its signal was connected, so the first library has to be
    // shown by hand. m_curDBSelection is still -1 and lets it through.
    showLibrary(first);
    ResizeWithinScreen(*this, sizeHint() + QSize(0, fontMetrics().lineSpacing() * 14));
}

void QMLinkFieldsWithTermListsController::setChoice(int row, int choice)
{
    // The popup's own signal records the choice in m_dbFields. A row without a popup is ignored.
    if (auto* popup = qobject_cast<QComboBox*>(m_table->cellWidget(row, 1)))
        popup->setCurrentIndex(choice);
}

void QMLinkFieldsWithTermListsController::showLibrary(int index)
{
    // An index outside the list, a library closed meanwhile (its QPointer is null) and the library
    // already shown all leave the table as it is.
    if (index < 0 || index >= std::ssize(m_libraries) || !m_libraries[index] || index == m_curDBSelection)
        return;
    m_curDBSelection = index;
    ILibraryWindow& library = *m_libraries[index];
    m_pTermsList = GetTermLists(library.getUserDatabase().get());
    // Once a library that can't be changed has been shown, nothing is written.
    if (library.IsReadOnly())
        m_ok->setEnabled(false);
    std::vector<int>& choices = m_dbFields[index];
    // Only the first visit reads the links; a later one must keep what the user has chosen but not
    // yet saved.
    if (choices.empty()) {
        for (const auto& [field, name] : m_fieldList)
            choices.push_back(positionOf(*m_pTermsList, m_pTermsList->GetListForField(field)));
    }
    QStringList names = {qLocalString("<none>")};
    // A null list still takes a line with an empty name, so that popup index i + 1 keeps meaning
    // GetListAt(i), as save reads it.
    for (int i = 0; i < m_pTermsList->GetListCount(); ++i) {
        const auto list = m_pTermsList->GetListAt(i);
        names.push_back(list ? ToQString(list->GetName()) : QString());
    }
    m_table->setRowCount(static_cast<int>(m_fieldList.size()));
    for (int row = 0; row < std::ssize(m_fieldList); ++row) {
        auto* name = new QTableWidgetItem(m_fieldList[row].second);
        name->setFlags(Qt::ItemIsEnabled);
        m_table->setItem(row, 0, name);
        auto* popup = new QComboBox;
        popup->addItems(names);
        // Set before the signal is connected, so filling the table records nothing. The clamp
        // keeps a remembered choice inside the names now offered.
        popup->setCurrentIndex(std::clamp(choices[row], 0, static_cast<int>(names.size()) - 1));
        popup->setEnabled(!library.IsReadOnly());
        // Index and row are captured by value, since the popup outlives this call.
        connect(popup, &QComboBox::currentIndexChanged, this,
                [this, index, row](int choice) { m_dbFields[index].at(row) = choice; });
        // The table owns the popup and deletes the one it replaces, so popups from the library
        // shown before don't write to m_dbFields any more.
        m_table->setCellWidget(row, 1, popup);
        QWidget::setTabOrder(row > 0 ? m_table->cellWidget(row - 1, 1) : m_dbNames, popup);
    }
}

bool QMLinkFieldsWithTermListsController::save()
{
    bool saved = true;
    // Every row of a library shown is written, changed or not.
    for (const auto& [index, choices] : m_dbFields) {
        const ILibraryWindow* library = m_libraries.at(index);
        if (!library || choices.empty())
            continue;
        // A failure ends the work on its library only: &= doesn't short-circuit, so the next
        // library is still tried, and one failure makes the result false.
        saved &= RunReportingFailures([&] {
            const auto lists = GetTermLists(library->getUserDatabase().get());
            for (std::size_t row = 0; row < choices.size(); ++row) {
                const Field field = m_fieldList[row].first;
                // Choice 3 links the field to GetListAt(2), and choice 0 removes its link.
                const auto list = choices[row] > 0 ? lists->GetListAt(choices[row] - 1) : nullptr;
                FailOnError(list ? list->LinkField(field) : lists->UnlinkField(field));
            }
        });
    }
    return saved;
}
