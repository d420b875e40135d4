#include "widgets/tables/RowSelectionModel.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QSignalBlocker>

#include <algorithm>

namespace {

using RowRange = RowSelectionModel::RowRange;
using RowRanges = RowSelectionModel::RowRanges;

// About as many as take a few milliseconds to free.
constexpr qsizetype kFreedAtOnce = 8192;
// About as many as take Qt a few milliseconds to make its own: it holds all of so many.
constexpr std::size_t kGivenWhole = 4096;

RowRanges rowsOf(const QItemSelection& selection)
{
    RowRanges ranges;
    ranges.reserve(selection.size());
    for (const QItemSelectionRange& range : selection) {
        if (range.isValid())
            ranges.push_back({range.top(), range.bottom()});
    }
    return RowSelectionModel::merged(std::move(ranges));
}

// The rows that `keep` answers true for, from whether each is in `a` and in `b`.
template <typename Keep>
RowRanges combine(const RowRanges& a, const RowRanges& b, Keep keep)
{
    // Where either changes, each range's end one past its last row: in ascending order for each.
    const auto edgesOf = [](const RowRanges& ranges) {
        std::vector<int> edges;
        edges.reserve(2 * ranges.size());
        for (const auto& [first, last] : ranges)
            edges.insert(edges.end(), {first, last + 1});
        return edges;
    };
    const std::vector<int> edgesOfA = edgesOf(a), edgesOfB = edgesOf(b);
    std::vector<int> edges(edgesOfA.size() + edgesOfB.size());
    std::ranges::merge(edgesOfA, edgesOfB, edges.begin());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

    RowRanges result;
    std::size_t inA = 0, inB = 0;
    const auto holds = [](const RowRanges& ranges, std::size_t& index, int row) {
        while (index < ranges.size() && ranges[index].last < row)
            ++index;
        return index < ranges.size() && ranges[index].first <= row;
    };
    for (std::size_t edge = 0; edge + 1 < edges.size(); ++edge) {
        const int first = edges[edge], last = edges[edge + 1] - 1;
        if (!keep(holds(a, inA, first), holds(b, inB, first)))
            continue;
        if (!result.empty() && result.back().last + 1 == first)
            result.back().last = last;
        else
            result.push_back({first, last});
    }
    return result;
}

// The rows from the first of `ranges` to the last.
RowRanges spanOf(const RowRanges& ranges)
{
    return ranges.empty() ? RowRanges() : RowRanges{{ranges.front().first, ranges.back().last}};
}

} // namespace

RowSelectionModel::RowSelectionModel(QAbstractItemModel* model, QAbstractItemView* view)
    : QItemSelectionModel(nullptr, view), m_view(view)
{
    // Before Qt's own, which the model is given to after: Qt moves its copy of the selection with the rows.
    connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, &RowSelectionModel::handOver);
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &RowSelectionModel::handOver);
    connect(model, &QAbstractItemModel::rowsAboutToBeMoved, this, &RowSelectionModel::handOver);
    connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, &RowSelectionModel::handOver);
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &RowSelectionModel::letGo);
    connect(model, &QAbstractItemModel::modelReset, this, &RowSelectionModel::forget);
    connect(model, &QAbstractItemModel::layoutChanged, this, &RowSelectionModel::forget);
    connect(model, &QAbstractItemModel::rowsInserted, this, &RowSelectionModel::forget);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &RowSelectionModel::forget);
    connect(model, &QAbstractItemModel::rowsMoved, this, &RowSelectionModel::forget);
    // Qt's own changes, as when rows go.
    connect(this, &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_changing)
            forget();
    });
    m_freeing.setInterval(0);
    connect(&m_freeing, &QTimer::timeout, this, &RowSelectionModel::freeSome);
    setModel(model);
    if (m_view)
        m_view->viewport()->installEventFilter(this);
}

RowSelectionModel::RowRanges RowSelectionModel::merged(RowRanges ranges)
{
    std::ranges::sort(ranges, {}, &RowRange::first);
    RowRanges result;
    for (const RowRange& range : ranges) {
        if (!result.empty() && range.first <= result.back().last + 1)
            result.back().last = std::max(result.back().last, range.last);
        else
            result.push_back(range);
    }
    return result;
}

const RowSelectionModel::RowRanges& RowSelectionModel::selectedRowRanges() const
{
    if (!m_rows)
        m_rows = rowsOf(selection());
    return *m_rows;
}

bool RowSelectionModel::isRowSelected(int row) const
{
    const RowRanges& ranges = selectedRowRanges();
    const auto range = std::ranges::lower_bound(ranges, row, {}, &RowRange::last);
    return range != ranges.end() && range->first <= row;
}

void RowSelectionModel::select(const QItemSelection& selection, SelectionFlags command)
{
    selectRows(rowsOf(selection), command);
}

void RowSelectionModel::selectRows(const RowRanges& given, SelectionFlags command)
{
    if (!model() || command == NoUpdate)
        return;
    const RowRanges before = selectedRowRanges();
    const RowRanges anchor = command & Clear     ? RowRanges()
                             : command & Current ? m_anchor.value_or(before)
                                                 : before;
    RowRanges after = anchor;
    if (command & Toggle)
        after = combine(anchor, given, [](bool in, bool given) { return in != given; });
    else if (command & Deselect)
        after = combine(anchor, given, [](bool in, bool given) { return in && !given; });
    else if (command & Select)
        after = combine(anchor, given, [](bool in, bool given) { return in || given; });
    m_anchor = anchor;
    if (after == before)
        return;

    m_rows = std::move(after);
    if (m_rows->size() <= kGivenWhole || QAccessible::isActive()) {
        m_shown.reset();
        giveQt(*m_rows);
    } else {
        m_shown.emplace();
        showQt(currentIndex().row());
    }
    const RowRanges added = combine(*m_rows, before, [](bool in, bool was) { return in && !was; });
    const RowRanges removed = combine(before, *m_rows, [](bool was, bool in) { return was && !in; });
    constexpr std::size_t kToldRanges = 64;
    m_changing = true;
    emit selectionChanged(selectionOf(added.size() > kToldRanges ? spanOf(added) : added),
                          selectionOf(removed.size() > kToldRanges ? spanOf(removed) : removed));
    m_changing = false;
}

void RowSelectionModel::handOver()
{
    if (m_shown) {
        m_shown.reset();
        giveQt(*m_rows);
    }
}

void RowSelectionModel::showQt(int row)
{
    if (!m_shown)
        return;
    const RowRanges& rows = *m_rows;
    auto range = std::ranges::lower_bound(rows, row, {}, &RowRange::last);
    if (range == rows.end() || range->first > row) {
        // Qt's clearSelection does nothing while its copy is empty: with a range of it there, it asks here.
        if (!m_shown->empty())
            return;
        range = rows.begin();
    }
    const auto place = std::ranges::lower_bound(*m_shown, range->first, {}, &RowRange::first);
    if (place != m_shown->end() && *place == *range)
        return;
    m_shown->insert(place, *range);
    giveQt(*m_shown);
}

void RowSelectionModel::giveQt(const RowRanges& ranges)
{
    QSignalBlocker quiet(this);
    m_changing = true;
    // From nothing and to nothing Qt's own work follows the number of ranges. The last step makes them the
    // selection's own, as a change that doesn't go on from it would.
    m_released.push_back(std::exchange(m_given, selectionOf(ranges)));
    QItemSelectionModel::select(QItemSelection(), Clear);
    QItemSelectionModel::select(m_given, Select);
    QItemSelectionModel::select(QItemSelection(), Select);
    m_changing = false;
    m_freeing.start();
}

bool RowSelectionModel::eventFilter(QObject*, QEvent* event)
{
    // Before the view's own handling: whether the row pressed is selected tells a click that selects it alone
    // from a press on the selection, which a release makes a click or a move a drag.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
        showQt(m_view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).row());
        break;
    default: break;
    }
    return false;
}

void RowSelectionModel::clear()
{
    // From the rows that it holds, which Qt may be yet to have: Qt's own would tell only those of its copy.
    selectRows({}, Clear);
    clearCurrentIndex();
}

void RowSelectionModel::reset()
{
    m_shown.reset();
    forget();
    QItemSelectionModel::reset();
}

void RowSelectionModel::letGo()
{
    m_shown.reset();
    forget();
    if (!hasSelection())
        return;
    // While the indexes are valid Qt lets go of its ranges as they are; once the reset has made them invalid
    // it would first copy them all to drop the invalid ones. What was given stays until the reset has made
    // its indexes invalid, which frees them at no cost.
    QSignalBlocker quiet(this);
    m_changing = true;
    QItemSelectionModel::select(QItemSelection(), Clear);
    m_changing = false;
}

void RowSelectionModel::forget()
{
    handOver(); // What it goes on from.
    m_rows.reset();
    m_anchor.reset();
}

void RowSelectionModel::dispose(std::unique_ptr<QAbstractItemModel> model)
{
    m_shown.reset();
    if (m_view)
        m_view->viewport()->removeEventFilter(this);
    m_disposed = std::move(model);
    // Once what the view has asked to paint is painted: the update that it posted goes first.
    QMetaObject::invokeMethod(&m_freeing, qOverload<>(&QTimer::start), Qt::QueuedConnection);
}

void RowSelectionModel::freeSome()
{
    if (m_disposed && (hasSelection() || !m_given.isEmpty())) {
        // Qt's ranges share their indexes with those given, which free them in slices.
        QSignalBlocker quiet(this);
        m_changing = true;
        QItemSelectionModel::select(QItemSelection(), Clear);
        m_changing = false;
        m_released.push_back(std::exchange(m_given, {}));
        return;
    }
    if (m_released.empty()) {
        m_freeing.stop();
        if (m_disposed) {
            m_disposed.reset();
            deleteLater();
        }
        return;
    }
    QItemSelection& last = m_released.back();
    if (last.size() > kFreedAtOnce)
        last.resize(last.size() - kFreedAtOnce);
    else
        m_released.pop_back();
}

QItemSelection RowSelectionModel::selectionOf(const RowRanges& ranges) const
{
    QItemSelection selection;
    selection.reserve(ranges.size());
    const int lastColumn = model()->columnCount() - 1;
    for (const auto& [first, last] : ranges)
        selection.append({model()->index(first, 0), model()->index(last, lastColumn)});
    return selection;
}
