#pragma once

#include "desktop/shell/library/ILibraryWindow.h"
#include "widgets/commands/Command.h"

class QMimeData;

// Takes references from one library to another: Cut, Copy, Paste, Copy References To, and what is dropped.
class RecordTransfer : public QObject {
public:
    explicit RecordTransfer(ILibraryWindow& library);

    bool canInsert() const;
    // Copies another library's records into this one, and shows them selected.
    void insertRecordsFromList(const OVServices::IRecordList& records);
    // For other programs: the records as a temporary citation, unless they are too many for one.
    void addPlainText(QMimeData& data, const OVServices::IRecordList& records) const;

private:
    void copy();
    void cut();
    void paste();
    // Pasted records join the group that is shown, as new ones do; dropped ones don't.
    void showInserted(Status status, const ILibraryWindow::RecordList& inserted, bool joinGroup);
    std::vector<MenuEntry> copyTargets();
    void copyRecords(const std::function<ILibraryWindow*()>& chooseTarget);

    ILibraryWindow& m_library;
};
