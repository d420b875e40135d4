/*
 * Lists the citations either as an outline, with a heading over each group, or as a flat list
 * sorted by count or library. Rows and entries of m_citations are tied by index: m_items leads
 * from entry to row, the value under kEntryRole from row to entry, and a heading has no such
 * value. The order is kept in the header's sort indicator alone, and RefreshList() builds the rows
 * anew from it. It has to run when entries are added, removed or moved, as the indexes shift; for
 * a changed text refreshDisplayText() is enough.
 */
#include "addin/dialogs/citations/CitationOutline.h"

#include "addin/dialogs/citations/EditedCitations.h"
#include "citation/UnformattedSpec.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/Collator.h"
#include "foundation/text/QtText.h"
#include "widgets/Icons.h"
#include "widgets/tables/PaletteColours.h"

#include <QHeaderView>

#include <numeric>

namespace {

enum Column { kCitation, kCount, kLibrary };

constexpr int kEntryRole = Qt::UserRole;
constexpr int kCitationWidth = 440, kCountWidth = 70;

} // namespace

CitationOutline::CitationOutline(const EditedCitations& citations) : m_citations(citations)
{
    setHeaderLabels({qLocalString("Citation"), qLocalString("Count"), qLocalString("Library")});
    setUniformRowHeights(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setAllColumnsShowFocus(true);
    // Widths for text of the usual size, grown with a large one, and each as wide as its heading.
    for (const auto [column, width] : {std::pair(kCitation, kCitationWidth), std::pair(kCount, kCountWidth)})
        header()->resizeSection(
            column, std::max(SideGrownWithText(fontMetrics(), width), header()->sectionSizeHint(column)));
    header()->setSectionsMovable(false);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(kCitation, Qt::AscendingOrder);
    // Connected after the indicator is first set, which would otherwise build the list inside the
    // constructor. The selection is read before the old rows go, so the same citation stays
    // selected.
    connect(header(), &QHeaderView::sortIndicatorChanged, this,
            [this] { RefreshList(GetSelectedCitationID()); });
}

bool CitationOutline::isOutlined() const
{
    return header()->sortIndicatorSection() == kCitation;
}

bool CitationOutline::isSortedAscending() const
{
    return header()->sortIndicatorOrder() == Qt::AscendingOrder;
}

std::vector<int> CitationOutline::sortedEntries() const
{
    std::vector<int> order(m_citations.size());
    // For the citation column this is already the order wanted, and neither branch below touches
    // it.
    std::iota(order.begin(), order.end(), 0);
    if (const int column = header()->sortIndicatorSection(); column == kCount) {
        // Ties go by entry, as this sort isn't stable. Counts of 2, 1, 2 give the order 1, 0, 2,
        // and reversed 2, 0, 1.
        std::ranges::sort(order, {},
                          [this](int entry) { return std::pair(m_citations[entry].citedCount, entry); });
    } else if (column == kLibrary) {
        std::ranges::sort(order, [this](int a, int b) {
            const int difference =
                Collator::Default().compare(m_citations[a].library, m_citations[b].library);
            return difference != 0 ? difference < 0 : a < b;
        });
    }
    if (!isSortedAscending())
        std::ranges::reverse(order);
    return order;
}

void CitationOutline::RefreshList(int selected)
{
    {
        // Clearing and selecting would report changes while m_items is incomplete. The one signal
        // after this block is sent even if the same index is selected again, so that listeners
        // load what the entry now holds.
        const QSignalBlocker quiet(this);
        clear();
        m_items.assign(m_citations.size(), nullptr);
        const WT::UnformattedSpec syntax;
        QTreeWidgetItem* parent = invisibleRootItem();
        std::vector<QTreeWidgetItem*> headings;
        for (const int entry : sortedEntries()) {
            // A group opens with whichever of its ends comes first. For groups of entries 0, 1 and
            // 2 alone, headings are made at 0 and 2 when ascending, and at 2 and 1 when
            // descending.
            const bool opensGroup =
                isSortedAscending() ? m_citations.IsFirstInGroup(entry) : m_citations.IsLastInGroup(entry);
            if (isOutlined() && opensGroup)
                parent = headings.emplace_back(addHeading(entry));
            const EditedCitation& edited = m_citations[entry];
            m_items[entry] =
                new QTreeWidgetItem(parent, {ToQString(syntax.MakeUnformatted(edited.citation)),
                                             QString::number(edited.citedCount), ToQString(edited.library)});
            m_items[entry]->setData(kCitation, kEntryRole, entry);
        }
        expandAll();
        // Once all rows stand: a span lays out the rows added before it, which for each heading in turn was
        // quadratic in the rows of a long document.
        for (QTreeWidgetItem* heading : headings)
            heading->setFirstColumnSpanned(true);
        // An index past the end, as after the last citation was removed, selects the new last one.
        if (selected != kNone && !m_items.empty())
            setCurrentItem(m_items[std::min(selected, m_citations.size() - 1)]);
    }
    emit itemSelectionChanged();
}

QTreeWidgetItem* CitationOutline::addHeading(int entry)
{
    // In descending order the group is entered at its last entry, but the heading's text is read
    // from its first.
    while (!m_citations.IsFirstInGroup(entry))
        --entry;
    const std::wstring& formatted = m_citations[entry].citation.DisplayText.text();
    auto* const heading = new PaletteTreeItem(
        this, {formatted.empty() ? qLocalString("(No formatted text)") : ToQString(formatted)},
        {.background = QPalette::AlternateBase});
    QFont bold = font();
    bold.setBold(true);
    heading->setFont(kCitation, bold);
    heading->setFlags(Qt::ItemIsEnabled);
    return heading;
}

void CitationOutline::refreshDisplayText(int entry)
{
    // Changes the text in place, so the selection stays and no listener is told to load the entry
    // again.
    m_items.at(entry)->setText(kCitation, ToQString(WT::MakeUnformatted(m_citations[entry].citation)));
}

bool CitationOutline::isHeading(const QModelIndex& index) const
{
    return index.isValid() && GetCitationID(itemFromIndex(index)) == kNone;
}

// NoUpdate keeps the present selection when a heading is clicked, where the usual command would
// clear it.
QItemSelectionModel::SelectionFlags CitationOutline::selectionCommand(const QModelIndex& index,
                                                                      const QEvent* event) const
{
    return isHeading(index) ? QItemSelectionModel::NoUpdate : QTreeWidget::selectionCommand(index, event);
}

QModelIndex CitationOutline::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const bool upwards = action == MoveUp || action == MovePageUp;
    QModelIndex next = QTreeWidget::moveCursor(action, modifiers);
    // Home lands on the first heading and goes down from there to the first citation. Up from that
    // citation meets the heading, finds nothing above it and stays put. An invalid index is no
    // heading, which ends the loop.
    while (isHeading(next))
        next = upwards ? indexAbove(next) : indexBelow(next);
    // Above the first heading there is nothing to go to.
    return next.isValid() ? next : currentIndex();
}

int CitationOutline::GetCitationID(const QTreeWidgetItem* item) const
{
    // Without the isValid() test below, a heading would read as entry 0.
    const QVariant entry = item ? item->data(kCitation, kEntryRole) : QVariant();
    return entry.isValid() ? entry.toInt() : kNone;
}
