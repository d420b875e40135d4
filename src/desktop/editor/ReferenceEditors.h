#pragma once

#include "desktop/editor/quickedit/QMQuickEditController.h"
#include "desktop/shell/editing/IReferenceEditors.h"
#include "services/Status.h"

#include <set>

class ReferenceWindowController;

// Keeps one library's reference windows and its Quick Edit pane, and sees to it that only one of them edits a
// record at a time.
class ReferenceEditors : public QObject, public IReferenceEditors {
    Q_OBJECT

public:
    // The library owns it.
    explicit ReferenceEditors(ILibraryWindow& library);
    ~ReferenceEditors() override;

    void OnReferencesNewReference();
    // Call it before a window takes a record up. False when another window has it, which comes to the front,
    // or when the user goes on editing it in Quick Edit.
    bool makeWayFor(const RecordId& id);

    void editReferences(const OVServices::IRecordList& records) override;
    void setQuickEditRecord(const RecordId& id) override { m_quickEdit.setRecordInfo(id); }
    void enableSearchHighlight(const QStringList& terms, Field field) override;
    IReferenceEditor* getOpenRefWinCon(const RecordId& id) const override;
    IReferenceEditor* getOpenEditor(const RecordId& id) const override;
    IReferenceEditor* getQuickEditControllerForRecord(const RecordId& id) override;
    bool saveModifiedRecords(const OVServices::IRecordList& records, SavePrompt prompt) override;
    bool closeRefWindow(const RecordId& id) override;
    void discardEditsOf(const OVServices::IRecordList& records) override;
    RecordId busyWindowOf(const OVServices::IRecordList& records) const override;
    void moveRefWindows(const OVServices::IRecordList& from, const OVServices::IRecordList& to) override;

    // Whether the user is to be told that a change which they didn't ask for, such as marking a record read
    // as a window opens it, failed so: the first time for the library, rather than at every record, each of
    // which fails alike in a library that has been moved.
    bool tellUnaskedFailure(Status status) { return m_unaskedFailures.insert(status).second; }
    // The records that the library shows, in row order: copied once for all its windows while it shows them,
    // where each window's copy of a million took 8 ms as it opened.
    const OVServices::IRecordList& shownList();

private:
    using Windows = std::vector<ReferenceWindowController*>;

    // A new reference for an empty id.
    void openWindow(const RecordId& id);
    void cascade(QWidget& window) const;
    ReferenceWindowController* windowOf(const RecordId& id) const;
    Windows windowsOf(const OVServices::IRecordList& records) const;
    void lockQuickEdit();
    bool canCloseModifiedReferences();
    void storeUnsavedWork(bool ending);
    void closeAll();

    ILibraryWindow& m_library;
    mutable QMQuickEditController m_quickEdit;
    Windows m_windows; // The open ones among our children, the oldest first.
    std::set<Status> m_unaskedFailures;
    CBasePtr<OVServices::IRecordList> m_shownList; // Until the list changes.
};
