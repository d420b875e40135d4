#pragma once

#include "desktop/shell/idle/CIdleTask.h"
#include "desktop/shell/library/WindowMessages.h"
#include "foundation/search/SortSpec.h"
#include "gateway/DatabaseNotifications.h"
#include "services/IProgress.h"
#include "widgets/tables/QMTableSelectionBehavior.h"

#include <QPointer>

#include <chrono>
#include <limits>

class CLibraryController;
class QMLibraryView;

// Which records the table shows, in what order, and which of them are selected. Follows the library's
// changes.
class ReferenceList : public QObject, private CDatabaseNotificationClient, private CIdleTask {
    Q_OBJECT

public:
    using RecordList = CBasePtr<OVServices::IRecordList>;

    // While one lives, a library of at least `references` is sorted whole on other threads as it opens, of a
    // quarter as many on a click, and a list of a fortieth as many, rather than 200,000, 50,000 and 5,000:
    // for a test that watches it.
    class SortAsideFrom {
    public:
        explicit SortAsideFrom(int references);
        ~SortAsideFrom();
        SortAsideFrom(const SortAsideFrom&) = delete;
        SortAsideFrom& operator=(const SortAsideFrom&) = delete;

    private:
        int m_before;
    };

    // Shows all references, in the order that the library was last seen in.
    ReferenceList(CLibraryController& controller, QMLibraryView& view);

    // Not to be changed.
    const RecordList& shown() const;
    bool showingAllReferences() const { return m_showingAll; }
    bool showingGroup() const { return m_showingGroup; }
    // Those shown that joined its end since it was last shown afresh.
    RecordList joined() const;
    // The first `most` of them, in the list's order.
    RecordList selected(int most = std::numeric_limits<int>::max()) const;
    // The shown records that aren't selected, in the list's order.
    RecordList unselected() const;
    RecordId viewedRecord() const;

    // In the order given. With RecordSelection::Given, null selects none.
    void displayRecordList(const RecordList& records, ShownList shows, RecordSelection selection,
                           const RecordList& toSelect = {});
    // Shows the records that `creating` answers in the list's order. The records that it adds to the library
    // meanwhile aren't first sorted into the whole library's list that these replace; should it throw, the
    // whole library's list takes them in then.
    void displayCreatedRecords(const std::function<RecordList()>& creating);
    // Null stands for all references. With a progress, the window is served while they are sorted.
    void sortAndDisplayRecordList(const RecordList& records, ShownList shows, RecordSelection selection,
                                  const RecordList& toSelect = {}, OVServices::IProgress* progress = nullptr);
    void displayGroup(const DisplayGroup& request);
    void append(const OVServices::IRecordList& records);
    void selectRecords(const OVServices::IRecordList& records);

    // The order asked for last, which may still be under way aside.
    const SortSpec& sortSpec() const { return m_awaitedSort ? m_awaitedSort->spec : m_sortSpec; }
    // A failure has been reported, and leaves the order as it was.
    void sortRecordList(const SortSpec& spec);
    // For the next time that the library is opened.
    void storeSort();
    // A large library that hasn't kept its order shows its rows while they are sorted on other threads.
    bool isSortingAside() const { return m_awaitedSort.has_value(); }

    // Call when the window has turned to another database.
    void followDatabase();

signals:
    void shownRecordsChanged();
    // Once for each change by the user, and once for each list that is shown.
    void selectionChanged();
    void viewedRecordWasChanged();
    void sortingAsideChanged();

private:
    enum class Scrolling { ToSelection, Stay };
    enum class Aside { NotTried, Answered, Awaited };

    // The whole library's sort on other threads, or a long list's, whose rows take the place of those shown
    // meanwhile unless another list or order does first. What the user selects meanwhile stays selected.
    struct AwaitedSort {
        std::uint64_t ticket = 0;
        RecordList records;  // Null for the whole library.
        RecordList within;   // What a list shown meanwhile has been narrowed to, as a group that lost some.
        RecordList appended; // What was added to its end meanwhile, as to a group.
        SortSpec spec;
        RecordSelection selection = RecordSelection::Given;
        RecordList toSelect;
        bool reportsFailure = false;
        bool selectedMeanwhile = false;
        bool waitedFor = false; // By the user, as for a click on a header: else it yields to the window.
        int scrolledTo = 0;
        Scrolling scrolling = Scrolling::ToSelection; // Unless the user scrolls meanwhile.
        // Sorted: shown at the rows' next scroll, or a frame after their last paint.
        struct Handed {
            Status status;
            RecordList sorted;
        };
        std::optional<Handed> handed;
    };

    void OnRecordsChanged(const OVServices::RecordChanges& changes) override;

    void show(RecordList records, RecordSelection selection, const RecordList& toSelect, Scrolling scrolling);
    void showRows(RecordList records, bool sameRows, RecordSelection selection, const RecordList& toSelect,
                  Scrolling scrolling);
    std::vector<int> rowsOf(const OVServices::IRecordList& records) const;
    bool isSelection(const OVServices::IRecordList& records) const;
    Status sort(const RecordList& records, const SortSpec& spec, OVServices::IProgress* progress,
                RecordList& sorted) const;
    RecordList inOrder(const RecordList& records, OVServices::IProgress* progress = nullptr) const;
    Aside sortAside(AwaitedSort awaited);
    void takeSortedAside(std::uint64_t ticket, Status status, RecordList sorted);
    void showSortedAside();
    bool OnIdleTask() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void stopWatchingPaints();
    void dropSortAside();
    void selectSortedRow(const QKeyEvent& event);
    void noteShowing(ShownList shows);
    bool showsAllAgain(const RecordList& records, ShownList shows) const;

    CLibraryController& m_controller;
    QMLibraryView& m_view;
    SortSpec m_sortSpec;
    QMTableSelectionBehavior m_typing;
    bool m_showingAll = false;
    bool m_showingGroup = true;
    RecordList m_joined; // Added to the end since the list was shown afresh, as a new reference to a group.
    bool m_isShowing = false; // The table is between two lists.
    bool m_creating = false;  // Within displayCreatedRecords.
    bool m_missedCreated = false;
    std::optional<AwaitedSort> m_awaitedSort;
    std::uint64_t m_sortTickets = 0;
    QPointer<QWidget> m_painted; // The rows, whose paints are watched while a sort aside is awaited.
    std::chrono::steady_clock::time_point m_lastPaint;
};
