#pragma once

#include "desktop/index/FileWriter.h"
#include "desktop/shell/idle/CIdleTask.h"
#include "foundation/files/CPath.h"
#include "gateway/DatabaseNotifications.h"
#include "services/IDatabase.h"
#include "services/IParsedRecord.h"

#include <QElapsedTimer>
#include <QObject>

#include <deque>
#include <functional>
#include <vector>

// Keeps a library's record files current at idle: writes one for every record when asked to build them
// all, then rewrites those of the records that change and deletes those of the records that go. Each time
// what was due has been written, `written` is called. The window waits for no disk: the records are read a
// batch at a time on a thread of the pool, and their files written from a thread of their own, a few at once,
// which holds only a few slices' files at a time, so that a close waits for no more. What a close leaves
// unread keeps its old file, and the files are marked as not carrying the metadata, so that the next opening
// builds them all. The mark that they do holds the library's change count at which they were last all
// written, so that a kill before a change's file was written leaves it standing for another count, which the
// next opening doesn't take.
class RecordFiles : public QObject, private CIdleTask, private CDatabaseNotificationClient {
public:
    // `library` is the library file; its data folder holds the record files.
    RecordFiles(CBasePtr<OVServices::IDatabase> database, const CPath& library, std::function<void()> written,
                QObject* parent);
    ~RecordFiles() override;

    // Every record's file, written anew; when done, the files are marked as carrying the metadata.
    void buildAll();

    // A record's file.
    static CPath fileOf(const CPath& library, int number);

private:
    bool OnIdleTask() override;
    bool IsWaiting() const override { return m_held; }
    void OnRecordsChanged(const OVServices::RecordChanges& changes) override;
    void OnDatabaseClosed() override;
    void readAhead();
    void readNext();
    void take(Status status, std::vector<CBasePtr<Quillmark::IParsedRecord>> records,
              const std::vector<int>& missing);
    // Of those read, as many as `slice` lets have their files made, or all without one.
    void writeRead(const QElapsedTimer* slice);
    // A record's file to be written, unless it is due already.
    void queue(int number);
    // Once every file is written, at the change count that they are all of, unless one stays old.
    void markWritten();

    CBasePtr<OVServices::IDatabase> m_database;
    CPath m_library;
    CPath m_dataFolder;
    std::function<void()> m_written;
    std::deque<int> m_due;
    std::vector<bool> m_queued; // By number, those in m_due: a million are queued at once.
    bool m_reading = false;     // A batch of them is being read.
    bool m_unread = false;      // A batch couldn't be read: its files stay old until all are built.
    // Read, their files yet to be written; without a record, one that has gone.
    std::deque<std::pair<int, CBasePtr<Quillmark::IParsedRecord>>> m_read;
    bool m_building = false;
    // The files carry the metadata, marked so at that change count, which a change's file still due puts
    // behind the library's.
    bool m_marked = false;
    std::int64_t m_markedAt = 0;
    bool m_held = false; // Until the writer has room again.
    FileWriter m_writer; // Last, so that it has finished before the rest goes.
};
