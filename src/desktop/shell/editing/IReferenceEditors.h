#pragma once

#include "desktop/shell/editing/IReferenceEditor.h"
#include "services/IRecordList.h"

#include <QStringList>

// The reference windows and the Quick Edit pane of one library:
//
//     library.providers().find<IReferenceEditors>()
//
// They look after themselves: they fill Pane::QuickEdit, handle New Reference, take in what others store in
// their records, and answer LibraryMayClose and LibraryClosing.
class IReferenceEditors {
public:
    static constexpr int kMostOpenedAtOnce = 10;

    // Opens a window for each of the first kMostOpenedAtOnce records, or brings it forward.
    virtual void editReferences(const OVServices::IRecordList& records) = 0;

    // Quick Edit offers to save its edits and shows this record; none for an empty id. Cheap while the pane
    // is hidden.
    virtual void setQuickEditRecord(const RecordId& id) = 0;
    // Marks the terms in one field of Quick Edit, or in all for Field::AnyField. No terms switch it off.
    virtual void enableSearchHighlight(const QStringList& terms, Field field) = 0;

    // These are null when there is none.
    virtual IReferenceEditor* getOpenRefWinCon(const RecordId& id) const = 0;
    // The record's window; or else Quick Edit, when it has the record and either shows or holds edits.
    virtual IReferenceEditor* getOpenEditor(const RecordId& id) const = 0;
    // Whether or not the pane shows. The user can't see edits made through a hidden one, so reveal it.
    virtual IReferenceEditor* getQuickEditControllerForRecord(const RecordId& id) = 0;

    // Offers to save the edits in the windows of these records, and those in Quick Edit. False at the first
    // that is cancelled or fails.
    virtual bool saveModifiedRecords(const OVServices::IRecordList& records, SavePrompt prompt) = 0;
    // Offers to save, and closes. False when the window stays open.
    virtual bool closeRefWindow(const RecordId& id) = 0;
    // For records about to be deleted: gives up their edits and closes their windows, but for a window that
    // can't close now (`busyWindowOf`), which keeps its edits.
    virtual void discardEditsOf(const OVServices::IRecordList& records) = 0;
    // The first of these records whose window can't close now, as while a dialog of its own is open or it is
    // saving; none when each can.
    virtual RecordId busyWindowOf(const OVServices::IRecordList& records) const = 0;
    // For records that have got new ids: each window of one in `from` goes on with that at its index in `to`.
    virtual void moveRefWindows(const OVServices::IRecordList& from, const OVServices::IRecordList& to) = 0;

protected:
    ~IReferenceEditors() = default;
};
