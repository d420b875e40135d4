/*
 * Lets the user pick one shared library from a list of owners. The constructor fills the tree from
 * the vector of libraries, a click on the header sorts the vector and fills the tree again, and
 * showDialog() turns the selected row back into an element of the vector. This works because row n
 * is always element n, so the vector must not be reordered without a call of fill().
 */
#include "desktop/sync/SharedLibraryDialogController.h"

#include "foundation/strings/LocalString.h"
#include "sharedkit/QMHelpContext.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kListWidth = 360;
constexpr int kListHeight = 220;

} // namespace

SharedLibraryDialogController::SharedLibraryDialogController(std::vector<QMWebSync::SharedItem> libraries,
                                                             QWidget* parent)
    : QDialog(parent), m_libraryList(std::move(libraries)), m_table(new QTreeWidget)
{
    setWindowTitle(qLocalString("IDS_SHARED_LIBRARY_TITLE"));
    setObjectName("sharedLibraryChooser");
    QMHelpContext::setSecretIdentity(this, "Open Shared Library");

    auto* intro = new QLabel(qLocalString("IDS_SHARED_LIBRARY_PROMPT"));
    intro->setWordWrap(true);
    m_table->setColumnCount(1);
    m_table->setHeaderLabels({qLocalString("IDS_SHARED_LIBRARY_COLUMN")});
    m_table->setRootIsDecorated(false);
    m_table->setMinimumSize(kListWidth, kListHeight);
    m_table->header()->setSectionsClickable(true);
    m_table->header()->setSortIndicatorShown(false);
    // Sorts the vector and not the tree: if the view sorted its own rows, a row's number would no
    // longer lead showDialog() to the right library.
    connect(m_table->header(), &QHeaderView::sectionClicked, this, [this] {
        QHeaderView* header = m_table->header();
        const Qt::SortOrder order =
            header->isSortIndicatorShown() && header->sortIndicatorOrder() == Qt::AscendingOrder
                ? Qt::DescendingOrder
                : Qt::AscendingOrder;
        header->setSortIndicatorShown(true);
        header->setSortIndicator(0, order);
        // By code points: the owners' addresses as they are, capitals first.
        std::ranges::sort(m_libraryList, [order](const auto& left, const auto& right) {
            // Swapping the operands keeps equal owners equal; a negated comparison would put each
            // before the other, which the sort doesn't allow.
            return order == Qt::AscendingOrder ? left.owner < right.owner : right.owner < left.owner;
        });
        fill();
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    // The fill() at the end of the constructor selects the first row, and the selection handler
    // connected below then enables the button. It has to be connected before that call. With no
    // libraries the button stays disabled.
    m_ok->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_table, &QTreeWidget::itemSelectionChanged, this,
            [this] { m_ok->setEnabled(!m_table->selectedItems().isEmpty()); });
    connect(m_table, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(m_table);
    layout->addWidget(buttons);
    fill();
}

void SharedLibraryDialogController::fill()
{
    const QTreeWidgetItem* current = m_table->currentItem();
    // The text is copied before clear(), which deletes the items and leaves `current` dangling.
    const QString chosen = current && current->isSelected() ? current->text(0) : QString();
    m_table->clear();
    for (const QMWebSync::SharedItem& library : m_libraryList)
        m_table->addTopLevelItem(new QTreeWidgetItem({QString::fromStdWString(library.owner)}));
    // The library chosen stays chosen through a sort, and the first is chosen at first, for Return to open.
    const QList<QTreeWidgetItem*> same =
        m_table->findItems(chosen, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // In an empty list topLevelItem(0) is null and nothing is selected.
    if (QTreeWidgetItem* choose = same.isEmpty() ? m_table->topLevelItem(0) : same.front())
        m_table->setCurrentItem(choose);
}

std::optional<QMWebSync::SharedItem> SharedLibraryDialogController::showDialog()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    QTreeWidgetItem* chosen = m_table->currentItem();
    // A current item need not be selected, so both are checked. The third row gives 2, the index
    // in the vector; no selection gives -1 and so no library.
    const int row = chosen && chosen->isSelected() ? m_table->indexOfTopLevelItem(chosen) : -1;
    if (row < 0 || row >= static_cast<int>(m_libraryList.size()))
        return std::nullopt;
    return m_libraryList[static_cast<std::size_t>(row)];
}
