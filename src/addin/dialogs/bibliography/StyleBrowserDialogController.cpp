/*
 * Lists the server's output styles in a sortable table and adds the chosen one to the favourites.
 * LoadDialogData fills the table and selects the style given to the constructor, if it is found;
 * SaveDialogData hands the selected name back to the server. The selection in the tree is the one
 * record of the choice: the state of the Ok button and the result are both read from it through
 * selectedStyle.
 */
#include "addin/dialogs/bibliography/StyleBrowserDialogController.h"

#include "addin/online/QMWebServer.h"
#include "citation/IServer.h"
#include "foundation/text/Collator.h"
#include "widgets/Icons.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kHelpId = 5021;
constexpr int kNameColumn = 0;
constexpr int kNameWidth = 320;
constexpr QSize kSize(560, 460);

class QMStyleInfo : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;

    // Styles that tie in the sorted column, such as two of the same category, are ordered by name.
    // The item must be in a tree, which supplies the sort column.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const auto compare = [&](int column) {
            return Collator::Default().compare(text(column).toStdWString(),
                                               other.text(column).toStdWString());
        };
        const int order = compare(treeWidget()->sortColumn());
        return (order != 0 ? order : compare(kNameColumn)) < 0;
    }
};

// Typing selects by the column that the list is sorted by.
class StyleList : public QTreeWidget {
public:
    void keyboardSearch(const QString& text) override
    {
        // Qt searches the column of the current index, so that index is moved to the sorted column
        // first. NoUpdate keeps the selection as it is while doing so.
        setCurrentItem(currentItem() ? currentItem() : topLevelItem(0), sortColumn(),
                       QItemSelectionModel::NoUpdate);
        QTreeWidget::keyboardSearch(text);
    }
};

} // namespace

StyleBrowserDialogController::StyleBrowserDialogController(std::wstring current)
    : CModalDialog("%@ Styles", kHelpId),
      m_current(std::move(current)),
      m_styles(new StyleList),
      m_status(new QLabel)
{
    m_styles->setHeaderLabels({qLocalString("Name"), qLocalString("Category")});
    m_styles->setRootIsDecorated(false);
    m_styles->setUniformRowHeights(true);
    m_styles->setAlternatingRowColors(true);
    m_styles->setAllColumnsShowFocus(true);
    m_styles->header()->resizeSection(kNameColumn, SideGrownWithText(m_styles->fontMetrics(), kNameWidth));
    // Set before sorting is enabled, because enabling it sorts at once by the column and order
    // that the header shows.
    m_styles->sortByColumn(kNameColumn, Qt::AscendingOrder);
    m_styles->setSortingEnabled(true);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true); // The folders' names may be long.
    content()->addWidget(m_styles, 1);
    content()->addWidget(m_status);
    okButton()->setText(qLocalString("C&hoose"));
    // Nothing is selected yet; the handler of itemSelectionChanged below enables the button once a
    // style is.
    okButton()->setEnabled(false);
    resize(kSize);
    // The online library's names alone, the desktop's with their categories: each its own layout.
    autosaveColumns(WT::IServer::CreateInstance == CreateServer_QMWeb ? "QMWStyleBrowserTableColumns"
                                                                      : "QMStyleBrowserTableColumns",
                    m_styles->header());

    connect(m_styles, &QTreeWidget::itemSelectionChanged, this,
            [this] { okButton()->setEnabled(!selectedStyle().empty()); });
    connect(m_styles, &QTreeWidget::itemDoubleClicked, this, &StyleBrowserDialogController::accept);
    // Sorting anew moves the current row, perhaps out of view, so the list scrolls after it.
    connect(m_styles->header(), &QHeaderView::sortIndicatorChanged, this,
            [this] { m_styles->scrollToItem(m_styles->currentItem()); });
}

void StyleBrowserDialogController::LoadDialogData()
{
    const WT::FullStyleList list = WT::IServer::CreateInstance()->GetFullStyleList();
    QList<QTreeWidgetItem*> items;
    // Names and categories are parallel lists. A server without categories must still give an
    // empty string for each name, since at() throws when the second list is shorter.
    for (std::size_t style = 0; style < list.names.size(); ++style)
        items.append(new QMStyleInfo({ToQString(list.names[style]), ToQString(list.categories.at(style))}));
    // The tree takes ownership of the items and sorts them; the list here keeps the server's order
    // and serves below to find the current style.
    m_styles->addTopLevelItems(items);
    // A server without categories, such as the online library, lists names alone.
    m_styles->setColumnHidden(1, std::ranges::all_of(list.categories, &std::wstring::empty));
    m_status->setText(qLocalString("Showing %d Styles from %@", items.size(), list.source));
    // Compared with the collator, so a name matches if it sorts as equal, even if spelled
    // differently. Without a match nothing is selected here.
    const auto current = std::ranges::find_if(items, [this](const QTreeWidgetItem* item) {
        return Collator::Default().compare(item->text(kNameColumn).toStdWString(), m_current) == 0;
    });
    if (current != items.end()) {
        m_styles->setCurrentItem(*current);
        m_styles->scrollToItem(*current);
    }
    m_styles->setFocus();
}

std::wstring StyleBrowserDialogController::selectedStyle() const
{
    // For an empty selection value(0) gives a null pointer, which becomes an empty name.
    const QTreeWidgetItem* const item = m_styles->selectedItems().value(0);
    return item ? item->text(kNameColumn).toStdWString() : std::wstring();
}

bool StyleBrowserDialogController::SaveDialogData()
{
    if (selectedStyle().empty())
        return false;
    WT::IServer::CreateInstance()->AddStyleToFavorites(selectedStyle());
    return true;
}
