#include "desktop/library/list/ReferenceList.h"

#include "desktop/library/CLibraryController.h"
#include "desktop/library/list/QMLibraryHeaderView.h"
#include "desktop/library/list/QMLibraryView.h"
#include "foundation/failure/StatusError.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseExtension.h"
#include "services/IDatabaseService.h"
#include "services/IRecordListExtension.h"
#include "widgets/progress/ProgressCallback.h"

#include <QPointer>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScrollBar>

#include <numeric>

using OVServices::DatabaseProperty;
using OVServices::IRecordList;

namespace {

// A library of so many that hasn't kept its order shows its rows before they are sorted: sorting a million
// afresh reads all of them, half a second or more. Fewer are sorted in less than the rows shown meanwhile and
// the connections that read aside cost: 100,000 in 70 to 90 ms.
int g_sortAsideFrom = 200'000;
// A click on a header sorts aside a library of a quarter as many, as the window has nothing else to show
// meanwhile: on the main thread 100,000 held it 60 to 134 ms, aside it answers in 3 to 4.
constexpr int kClickSortsAsideFromShare = 4;
// A list of a fortieth as many, 5,000, is sorted on other threads, or picked out of the library's kept order:
// the Trash's quarter of a million held the window 336 to 380 ms. Fewer are sorted in a few milliseconds.
constexpr int kListSortsAsideFromShare = 40;
// A sort aside that ends within a frame of the rows' last paint, as while the user scrolls, is shown at the
// next scroll, whose page is then painted sorted, or a frame after that paint: shown at once, its rows were
// painted right after the page before them, both in one turn of the window's thread (19 to 22 ms at a
// million).
constexpr std::chrono::milliseconds kFrame{16};

ReferenceList::RecordList listOf(std::span<const RecordId> ids = {})
{
    return GetDatabaseService()->CreateRecordList(ids);
}

} // namespace

ReferenceList::SortAsideFrom::SortAsideFrom(int references)
    : m_before(std::exchange(g_sortAsideFrom, references))
{
}

ReferenceList::SortAsideFrom::~SortAsideFrom()
{
    g_sortAsideFrom = m_before;
}

ReferenceList::ReferenceList(CLibraryController& controller, QMLibraryView& view)
    : m_controller(controller), m_view(view)
{
    // Once the scroll's own handling is over, as a key's in the rows, which goes on with their model, and
    // before its paint, which waits behind the events posted so.
    connect(view.verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (m_awaitedSort && m_awaitedSort->handed)
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (m_awaitedSort && m_awaitedSort->handed)
                        showSortedAside();
                },
                Qt::QueuedConnection);
    });
    if (!m_sortSpec.SetXML(controller.property(DatabaseProperty::LibrarySort).value_or("")))
        m_sortSpec.ResetPrimaryField(Field::Author);
    view.header().applySortIndicator(m_sortSpec.GetFieldSpec(0));
    followDatabase();
    sortAndDisplayRecordList(nullptr, ShownList::Group, RecordSelection::FirstRow);

    connect(&view, &QMLibraryView::selectionDidChange, this, [this] {
        if (m_isShowing)
            return;
        if (m_awaitedSort)
            m_awaitedSort->selectedMeanwhile = true;
        emit selectionChanged();
    });
    connect(&view, &QMLibraryView::didHandleKeyDown, this, &ReferenceList::selectSortedRow);
    connect(&view.header(), &QMLibraryHeaderView::didClickTableColumn, this, [this](Field field) {
        SortSpec spec = m_sortSpec;
        spec.ResetPrimaryField(field);
        sortRecordList(spec);
    });
}

const ReferenceList::RecordList& ReferenceList::shown() const
{
    return m_view.rows().records();
}

ReferenceList::RecordList ReferenceList::selected(int most) const
{
    std::vector<RecordId> ids;
    const auto all = shown()->GetRecordIDs();
    ids.reserve(std::min(most, m_view.numberOfSelectedRows()));
    for (const auto& [first, last] : m_view.selectedRanges()) {
        const int rows = std::min(last + 1 - first, most - static_cast<int>(ids.size()));
        ids.insert(ids.end(), all.begin() + first, all.begin() + first + rows);
        if (std::ssize(ids) == most)
            break;
    }
    return listOf(ids);
}

ReferenceList::RecordList ReferenceList::unselected() const
{
    std::vector<RecordId> ids;
    const auto all = shown()->GetRecordIDs();
    ids.reserve(all.size() - m_view.numberOfSelectedRows());
    std::size_t next = 0;
    for (const auto& [first, last] : m_view.selectedRanges()) {
        ids.insert(ids.end(), all.begin() + next, all.begin() + first);
        next = last + 1;
    }
    ids.insert(ids.end(), all.begin() + next, all.end());
    return listOf(ids);
}

RecordId ReferenceList::viewedRecord() const
{
    const int row = m_view.selectedRow();
    return row < 0 ? RecordId() : shown()->GetRecordID(row);
}

void ReferenceList::displayRecordList(const RecordList& records, ShownList shows, RecordSelection selection,
                                      const RecordList& toSelect)
{
    dropSortAside();
    m_joined = nullptr;
    m_showingAll = showsAllAgain(records, shows);
    noteShowing(shows);
    show(records ? records->Copy() : listOf(), selection, toSelect, Scrolling::ToSelection);
}

void ReferenceList::displayCreatedRecords(const std::function<RecordList()>& creating)
{
    const QScopedValueRollback inCreating(m_creating, true);
    m_missedCreated = false;
    const auto takeInMissed = qScopeGuard([this] {
        if (std::exchange(m_missedCreated, false) && m_showingAll)
            show(inOrder(nullptr), RecordSelection::SameRow, {}, Scrolling::Stay);
    });
    // In the list's order, as the window's own import shows what it brings.
    const RecordList created = creating();
    sortAndDisplayRecordList(created ? created : listOf(), ShownList::Other, RecordSelection::Given);
}

void ReferenceList::sortAndDisplayRecordList(const RecordList& records, ShownList shows,
                                             RecordSelection selection, const RecordList& toSelect,
                                             OVServices::IProgress* progress)
{
    dropSortAside();
    m_joined = nullptr;
    // All references again after a change of many, as Change Text's: sorted aside as the library is now,
    // since the change has let go of its kept order. Its rows and selection stay as they are meanwhile.
    const bool allAgain = showsAllAgain(records, shows);
    if (!records || allAgain) {
        m_showingAll = true;
        noteShowing(shows);
        switch (sortAside({.spec = m_sortSpec, .selection = selection, .toSelect = toSelect})) {
        case Aside::NotTried: break;
        case Aside::Answered: return;
        case Aside::Awaited: {
            if (allAgain) {
                m_awaitedSort->scrolledTo = m_view.verticalScrollBar()->value();
                return;
            }
            RecordList all; // Meanwhile in the order that the library keeps them in.
            FailOnError(m_controller.database()->GetAllRecords(all));
            show(std::move(all), selection, toSelect, Scrolling::ToSelection);
            m_awaitedSort->scrolledTo = m_view.verticalScrollBar()->value();
            return;
        }
        }
    }
    if (records && !allAgain) {
        m_showingAll = false;
        noteShowing(shows);
        switch (sortAside({.records = records,
                           .spec = m_sortSpec,
                           .selection = selection,
                           .toSelect = toSelect,
                           .waitedFor = true})) {
        case Aside::NotTried: break;
        case Aside::Answered: return;
        case Aside::Awaited:
            // Meanwhile in the order given.
            show(records->Copy(), selection, toSelect, Scrolling::ToSelection);
            m_awaitedSort->scrolledTo = m_view.verticalScrollBar()->value();
            return;
        }
    }
    RecordList sorted = inOrder(allAgain ? nullptr : records, progress);
    m_showingAll = !records || allAgain;
    noteShowing(shows);
    show(std::move(sorted), selection, toSelect, Scrolling::ToSelection);
}

void ReferenceList::displayGroup(const DisplayGroup& request)
{
    // A group that has lost some while its list is sorted aside: the sorted rows leave them out as well.
    const bool narrows =
        request.selection == RecordSelection::SameRow && m_awaitedSort && m_awaitedSort->records;
    if (request.records && !narrows)
        dropSortAside();
    if (request.records && narrows)
        m_awaitedSort->within =
            m_awaitedSort->within ? m_awaitedSort->within->Intersection(*request.records) : request.records;
    if (request.selection != RecordSelection::SameRow) {
        sortAndDisplayRecordList(request.records, ShownList::Group, request.selection,
                                 request.selected ? request.selected : selected());
    } else if (request.records) { // What has left the library has left the list already.
        m_showingAll = false;
        noteShowing(ShownList::Group);
        show(shown()->Intersection(*request.records), RecordSelection::SameRow, {}, Scrolling::Stay);
    }
}

void ReferenceList::noteShowing(ShownList shows)
{
    if (shows != ShownList::Same)
        m_showingGroup = shows == ShownList::Group;
}

// All references shown again after a change of them, as Change Fields' and Change Text's, are all references
// still, and go on taking in the records added to the library.
bool ReferenceList::showsAllAgain(const RecordList& records, ShownList shows) const
{
    return records && m_showingAll && shows == ShownList::Same &&
           (records.get() == shown().get() ||
            std::ranges::equal(records->GetRecordIDs(), shown()->GetRecordIDs()));
}

void ReferenceList::append(const IRecordList& records)
{
    if (m_awaitedSort && m_awaitedSort->records) // The sorted rows end with them as well.
        m_awaitedSort->appended =
            m_awaitedSort->appended ? m_awaitedSort->appended->Union(records) : records.Copy();
    const bool lastRowWasVisible = shown()->GetCount() == 0 || m_view.isRowVisible(shown()->GetCount() - 1);
    m_joined = m_joined ? m_joined->Union(records) : records.Copy();
    show(shown()->Union(records), RecordSelection::Given, selected(), Scrolling::Stay);
    if (lastRowWasVisible)
        m_view.scrollToBottom();
}

ReferenceList::RecordList ReferenceList::joined() const
{
    if (!m_joined)
        return listOf();
    const RecordList& list = shown();
    return m_joined->Intersection(*list);
}

void ReferenceList::selectRecords(const IRecordList& records)
{
    m_view.selectRows(rowsOf(records));
    m_view.scrollRowToCenter(m_view.selectedRow());
}

void ReferenceList::sortRecordList(const SortSpec& spec)
{
    dropSortAside();
    if (sortAside({.records = m_showingAll ? nullptr : shown(),
                   .spec = spec,
                   .reportsFailure = true,
                   .selectedMeanwhile = true,
                   .waitedFor = true}) != Aside::NotTried)
        return;
    const RecordList before = shown();
    RecordList sorted;
    if (!ReportOnError(
            sort(m_showingAll ? nullptr : before, spec, Quillmark::CreateProgressCallback().get(), sorted)))
        return;
    m_sortSpec = spec;
    m_view.header().applySortIndicator(spec.GetFieldSpec(0));
    if (shown().get() == before.get()) // Else it was replaced behind the progress window.
        show(std::move(sorted), RecordSelection::Given, selected(), Scrolling::ToSelection);
}

void ReferenceList::storeSort()
{
    // The library keeps the order of its last sort for the next open, but lets go of it after many changes,
    // and would then sort itself afresh as it opened. While it has it, asking costs only what has changed.
    // In the order asked for last: one still sorted aside is waited for.
    const SortSpec spec = sortSpec();
    RecordList sorted;
    if (m_controller.isOwnView())
        (void)sort(nullptr, spec, nullptr, sorted); // Else the next open sorts, as it would have.
    m_controller.setProperty(DatabaseProperty::LibrarySort, spec.GetXML());
}

void ReferenceList::followDatabase()
{
    CDatabaseNotificationHelper::UnregisterClient(this);
    CDatabaseNotificationHelper::RegisterClient(m_controller.database().get(), this);
}

void ReferenceList::OnRecordsChanged(const OVServices::RecordChanges& changes)
{
    // The sorted rows placed those changed before they were handed over, and none after.
    if (m_awaitedSort && m_awaitedSort->handed)
        showSortedAside();
    const auto isShown = [&](const RecordId& id) { return shown()->Contains(id); };
    const auto isInLibrary = [key = m_controller.database()->GetKey()](const RecordId& id) {
        return id.database == key;
    };

    if (m_showingAll && std::ranges::any_of(changes.created, isInLibrary)) {
        std::vector<RecordId> created;
        std::ranges::copy_if(changes.created, std::back_inserter(created), isInLibrary);
        // A large library that has let go of its order, as after many came at once, is sorted aside, and the
        // sorted rows will have them in their places.
        const auto addSorted = [&] {
            switch (sortAside(
                {.spec = m_sortSpec, .selection = RecordSelection::SameRow, .scrolling = Scrolling::Stay})) {
            case Aside::NotTried:
                show(inOrder(nullptr), RecordSelection::SameRow, {}, Scrolling::Stay);
                break;
            case Aside::Answered: break;
            case Aside::Awaited:
                show(shown()->Union(*listOf(created)), RecordSelection::SameRow, {}, Scrolling::Stay);
                break;
            }
        };
        if (m_creating)
            m_missedCreated = true;
        else if (m_awaitedSort)
            show(shown()->Union(*listOf(created)), RecordSelection::SameRow, {}, Scrolling::Stay);
        else
            addSorted();
    } else if (std::ranges::any_of(changes.deleted, isShown))
        show(shown()->Difference(*listOf(changes.deleted)), RecordSelection::SameRow, {}, Scrolling::Stay);
    // As a record moved to the Trash leaves the list, with what it shows and counts.
    if (std::ranges::any_of(changes.damaged, isShown))
        show(shown()->Difference(*listOf(changes.damaged)), RecordSelection::SameRow, {}, Scrolling::Stay);
    if (changes.changed.size() == 1 && isShown(changes.changed.front()))
        m_view.rows().reloadRow(*shown()->IndexOf(changes.changed.front()));
    else if (std::ranges::any_of(changes.changed, isShown))
        m_view.rows().reloadData();
    if (std::ranges::find(changes.changed, viewedRecord()) != changes.changed.end())
        emit viewedRecordWasChanged();
}

void ReferenceList::show(RecordList records, RecordSelection selection, const RecordList& toSelect,
                         Scrolling scrolling)
{
    {
        const QScopedValueRollback showing(m_isShowing, true);
        const bool sameRows = std::ranges::equal(records->GetRecordIDs(), shown()->GetRecordIDs());
        // The same rows with the same selection, as after a change that moved none, stay as they are:
        // selecting a scattered quarter of a million again took the window tens of milliseconds.
        if (!sameRows || !(selection == RecordSelection::SameRow ||
                           (selection == RecordSelection::Given && toSelect && isSelection(*toSelect))))
            showRows(std::move(records), sameRows, selection, toSelect, scrolling);
    }
    emit shownRecordsChanged();
    emit selectionChanged();
}

void ReferenceList::showRows(RecordList records, bool sameRows, RecordSelection selection,
                             const RecordList& toSelect, Scrolling scrolling)
{
    const RecordList wanted = selection == RecordSelection::SameRow ? selected()
                              : selection == RecordSelection::Given ? toSelect
                                                                    : nullptr;
    const RecordId viewed = viewedRecord();
    const int firstSelectedRow = viewed ? m_view.selectedRanges().front().first : -1;
    if (!sameRows)
        m_view.showList(std::move(records));

    std::vector<int> rows = wanted ? rowsOf(*wanted) : std::vector<int>();
    // None of those wanted shown, the viewed one isn't either: looking for it again in a long list that has
    // been gone through once makes its table, which took the window 12 to 14 ms for a quick search's 594,647
    // rows that had left the one selected record out.
    const bool viewedMayBeShown = !rows.empty() && wanted && wanted->Contains(viewed);
    const int lastRow = shown()->GetCount() - 1;
    if (selection == RecordSelection::FirstRow && lastRow >= 0)
        rows = {0};
    else if (selection == RecordSelection::SameRow && rows.empty() && viewed && lastRow >= 0)
        rows = {std::min(firstSelectedRow, lastRow)};
    m_view.selectRows(rows, viewedMayBeShown ? shown()->IndexOf(viewed) : std::nullopt);

    if (scrolling == Scrolling::ToSelection && !(sameRows && viewed == viewedRecord())) {
        if (rows.empty())
            m_view.scrollToTop();
        else
            m_view.scrollRowToCenter(m_view.selectedRanges().front().first);
    }
}

// Whether those, in the rows' order, are what is selected.
bool ReferenceList::isSelection(const IRecordList& records) const
{
    if (records.GetCount() != m_view.numberOfSelectedRows())
        return false;
    const std::span<const RecordId> wanted = records.GetRecordIDs(), all = shown()->GetRecordIDs();
    std::size_t next = 0;
    for (const auto& [first, last] : m_view.selectedRanges()) {
        if (!std::ranges::equal(all.subspan(first, last - first + 1), wanted.subspan(next, last - first + 1)))
            return false;
        next += last - first + 1;
    }
    return true;
}

std::vector<int> ReferenceList::rowsOf(const IRecordList& records) const
{
    std::vector<int> rows;
    const std::span<const RecordId> wanted = records.GetRecordIDs(), all = shown()->GetRecordIDs();
    // As when the selection is shown alone, without looking each up.
    if (std::ranges::equal(wanted, all)) {
        rows.resize(records.GetCount());
        std::iota(rows.begin(), rows.end(), 0);
        return rows;
    }
    // Many of one library, as a quarter of a million that a header's click has sorted, are found in one pass
    // over the rows, by a bit for each number: looking each up took the window 35 ms at a million.
    constexpr std::size_t kLookedUpEach = 1024;
    const auto isOfFirstLibrary = [&](const RecordId& id) {
        return id.database == wanted.front().database && id.number >= 0;
    };
    if (wanted.size() > kLookedUpEach && std::ranges::all_of(wanted, isOfFirstLibrary)) {
        std::vector<bool> isWanted(
            static_cast<std::size_t>(std::ranges::max(wanted, {}, &RecordId::number).number) + 1);
        for (const RecordId& id : wanted)
            isWanted[static_cast<std::size_t>(id.number)] = true;
        for (std::size_t row = 0; row < all.size(); ++row) {
            const RecordId& id = all[row];
            if (isOfFirstLibrary(id) && static_cast<std::size_t>(id.number) < isWanted.size() &&
                isWanted[static_cast<std::size_t>(id.number)])
                rows.push_back(static_cast<int>(row));
        }
        return rows;
    }
    // Many that the list no longer holds, as the selection of those just deleted, are told apart at once
    // rather than each looked for.
    const RecordList held = records.Intersection(*shown());
    rows.reserve(held->GetCount());
    for (const RecordId& id : held->GetRecordIDs())
        rows.push_back(*shown()->IndexOf(id));
    return rows;
}

Status ReferenceList::sort(const RecordList& records, const SortSpec& spec, OVServices::IProgress* progress,
                           RecordList& sorted) const
{
    SortSpec keys = spec;
    if (keys.keys().empty())
        keys.AppendField(Field::RecordNumber);
    if (!records)
        return GetDatabaseExtension()->SortLibrary(*m_controller.database(), keys.GetXML(), progress, sorted);
    return GetRecordListExtension()->Sort(*records, keys.GetXML(), progress, sorted);
}

// Asks for the whole library in that order, or a long list, which the engine answers at once where the
// library kept it. Records being created aren't in the library's kept order yet: picking them out of it would
// sort the whole library afresh, more records than these.
ReferenceList::Aside ReferenceList::sortAside(AwaitedSort awaited)
{
    OVServices::IDatabase& database = *m_controller.database();
    const int from = awaited.waitedFor ? g_sortAsideFrom / kClickSortsAsideFromShare : g_sortAsideFrom;
    const int listFrom = g_sortAsideFrom / kListSortsAsideFromShare;
    if (database.IsTrash() || (awaited.records ? m_creating || awaited.records->GetCount() < listFrom
                                               : database.GetRecordCount() < from))
        return Aside::NotTried;
    SortSpec keys = awaited.spec;
    if (keys.keys().empty())
        keys.AppendField(Field::RecordNumber);
    const std::uint64_t ticket = awaited.ticket = ++m_sortTickets;
    const auto priority = awaited.waitedFor ? Quillmark::IDatabaseExtension::Aside::Promptly
                                            : Quillmark::IDatabaseExtension::Aside::Yielding;
    m_awaitedSort = std::move(awaited);
    const RecordList records = m_awaitedSort->records;
    const Status status =
        GetDatabaseExtension()->SortAside(database, records, keys.GetXML(), priority,
                                          [list = QPointer(this), ticket](Status status, RecordList sorted) {
                                              if (list)
                                                  list->takeSortedAside(ticket, status, std::move(sorted));
                                          });
    if (status != Status::Ok) {
        m_awaitedSort.reset();
        return Aside::NotTried;
    }
    if (!m_awaitedSort || m_awaitedSort->ticket != ticket)
        return Aside::Answered;
    // One that the user waits for is shown as soon as it ends.
    if (!m_awaitedSort->waitedFor && !m_painted) {
        m_painted = m_view.viewport();
        m_painted->installEventFilter(this);
    }
    emit sortingAsideChanged();
    return Aside::Awaited;
}

void ReferenceList::takeSortedAside(std::uint64_t ticket, Status status, RecordList sorted)
{
    if (!m_awaitedSort || m_awaitedSort->ticket != ticket)
        return; // Another list or order has taken its place.
    m_awaitedSort->handed = AwaitedSort::Handed{status, std::move(sorted)};
    if (!m_painted || !m_painted->isVisible() || std::chrono::steady_clock::now() - m_lastPaint >= kFrame)
        showSortedAside();
    else // Unless the rows are scrolled before then.
        StartIdling();
}

bool ReferenceList::OnIdleTask()
{
    if (!m_awaitedSort || !m_awaitedSort->handed)
        return false;
    if (std::chrono::steady_clock::now() - m_lastPaint < kFrame)
        return true;
    showSortedAside();
    return false;
}

bool ReferenceList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_painted && event->type() == QEvent::Paint)
        m_lastPaint = std::chrono::steady_clock::now();
    return false;
}

void ReferenceList::stopWatchingPaints()
{
    StopIdling();
    if (m_painted)
        m_painted->removeEventFilter(this);
    m_painted = nullptr;
}

void ReferenceList::showSortedAside()
{
    stopWatchingPaints();
    AwaitedSort awaited = *std::exchange(m_awaitedSort, std::nullopt);
    emit sortingAsideChanged();
    auto [status, sorted] = *std::move(awaited.handed);
    if (status != Status::Ok) {
        if (awaited.reportsFailure)
            (void)ReportOnError(status);
        return;
    }
    m_sortSpec = awaited.spec;
    m_view.header().applySortIndicator(awaited.spec.GetFieldSpec(0));
    if (awaited.appended)
        sorted = sorted->Union(*awaited.appended);
    if (awaited.within)
        sorted = sorted->Intersection(*awaited.within);
    if (awaited.selectedMeanwhile) {
        show(std::move(sorted), RecordSelection::Given, selected(), Scrolling::ToSelection);
        return;
    }
    const bool scrolled = m_view.verticalScrollBar()->value() != awaited.scrolledTo;
    show(std::move(sorted), awaited.selection, awaited.toSelect,
         scrolled ? Scrolling::Stay : awaited.scrolling);
}

void ReferenceList::dropSortAside()
{
    stopWatchingPaints();
    if (m_awaitedSort) {
        m_awaitedSort.reset();
        emit sortingAsideChanged();
    }
}

// Records that can't be sorted are shown all the same.
ReferenceList::RecordList ReferenceList::inOrder(const RecordList& records,
                                                 OVServices::IProgress* progress) const
{
    RecordList sorted;
    if (sort(records, m_sortSpec, progress, sorted) == Status::Ok)
        return sorted;
    if (records)
        return records->Copy();
    FailOnError(m_controller.database()->GetAllRecords(sorted));
    return sorted;
}

void ReferenceList::selectSortedRow(const QKeyEvent& event)
{
    // The rows aren't in the order that it looks in yet.
    if (!QMTableSelectionBehavior::isCharacterKeyEvent(event) || m_awaitedSort)
        return;
    int row = 0;
    if (GetRecordListExtension()->FindRow(*shown(), m_sortSpec.GetXML(),
                                          m_typing.preProcessEvent(event).toStdString(), row) != Status::Ok)
        return;
    m_view.selectRows({row});
    m_view.scrollRowToCenter(row);
}
