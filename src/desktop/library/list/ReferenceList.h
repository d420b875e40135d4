#pragma once

#include "desktop/shell/library/WindowMessages.h"
#include "foundation/search/SortSpec.h"
#include "gateway/DatabaseNotifications.h"
#include "services/IProgress.h"
#include "widgets/tables/QMTableSelectionBehavior.h"

class CLibraryController;
class QMLibraryView;

// Which records the table shows, in what order, and which of them are selected. Follows the library's
// changes.
class ReferenceList : public QObject, private CDatabaseNotificationClient {
    Q_OBJECT

public:
    using RecordList = CBasePtr<OVServices::IRecordList>;

    // Shows all references, in the order that the library was last seen in.
    ReferenceList(CLibraryController& controller, QMLibraryView& view);

    // Not to be changed.
    const RecordList& shown() const;
    bool showingAllReferences() const { return m_showingAll; }
    bool showingGroup() const { return m_showingGroup; }
    RecordList selected() const;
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

    const SortSpec& sortSpec() const { return m_sortSpec; }
    // A failure has been reported, and leaves the order as it was.
    void sortRecordList(const SortSpec& spec);
    // For the next time that the library is opened.
    void storeSort();

    // Call when the window has turned to another database.
    void followDatabase();

signals:
    void shownRecordsChanged();
    // Once for each change by the user, and once for each list that is shown.
    void selectionChanged();
    void viewedRecordWasChanged();

private:
    enum class Scrolling { ToSelection, Stay };

    void OnRecordsChanged(const OVServices::RecordChanges& changes) override;

    void show(RecordList records, RecordSelection selection, const RecordList& toSelect, Scrolling scrolling);
    std::vector<int> rowsOf(const OVServices::IRecordList& records) const;
    Status sort(const RecordList& records, const SortSpec& spec, OVServices::IProgress* progress,
                RecordList& sorted) const;
    RecordList inOrder(const RecordList& records, OVServices::IProgress* progress = nullptr) const;
    void selectSortedRow(const QKeyEvent& event);
    void noteShowing(ShownList shows);

    CLibraryController& m_controller;
    QMLibraryView& m_view;
    SortSpec m_sortSpec;
    QMTableSelectionBehavior m_typing;
    bool m_showingAll = false;
    bool m_showingGroup = true;
    bool m_isShowing = false; // The table is between two lists.
    bool m_creating = false;  // Within displayCreatedRecords.
    bool m_missedCreated = false;
};
