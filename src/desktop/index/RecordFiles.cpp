#include "desktop/index/RecordFiles.h"

#include "desktop/index/RecordMetadata.h"
#include "desktop/index/SpotlightFolder.h"
#include "foundation/failure/StatusError.h"
#include "foundation/files/CFileReplacement.h"
#include "gateway/Accessors.h"
#include "gateway/RecordExchange.h"
#include "services/IRecordList.h"
#include "services/IRecordParser.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <optional>
#include <thread>
#include <utility>

using Quillmark::IParsedRecord;

namespace {

// Well inside a frame, so that the window never waits for the files.
constexpr qint64 kSliceNanoseconds = 4'000'000;
// Read at once on the pool, and made into parsed records from memory at once on the window's thread: a few
// hundred keep that well inside a slice.
constexpr std::size_t kBatch = 256;
// The writer's jobs, each the files made in a slice, beyond which the making and the reading wait for it.
constexpr std::size_t kHeldJobs = 4;

} // namespace

RecordFiles::RecordFiles(CBasePtr<OVServices::IDatabase> database, const CPath& library,
                         std::function<void()> written, QObject* parent)
    : QObject(parent),
      m_database(std::move(database)),
      m_library(library),
      m_dataFolder(m_database->GetDataFolder()),
      m_written(std::move(written)),
      m_writer([this](std::size_t held) {
          if (held == kHeldJobs)
              QMetaObject::invokeMethod(this, [this] { StartIdling(); }, Qt::QueuedConnection);
      })
{
    if (DatabaseHasSpotlightSupport(m_dataFolder)) {
        m_marked = true;
        m_markedAt = m_database->GetChangeCount();
    }
    CDatabaseNotificationHelper::RegisterClient(m_database.get(), this);
}

RecordFiles::~RecordFiles() = default;

CPath RecordFiles::fileOf(const CPath& library, int number)
{
    const QFileInfo file(library.qstring());
    const QString dataFolder = file.absolutePath() + '/' + file.completeBaseName() + ".Data";
    return QString("%1/SpotLight/%2.%3.qmr").arg(dataFolder, file.completeBaseName()).arg(number);
}

void RecordFiles::buildAll()
{
    CBasePtr<OVServices::IRecordList> all;
    ThrowOnError(m_database->GetAllRecords(all));
    for (int index = 0; index < all->GetCount(); ++index)
        queue(all->GetRecordID(index).number);
    m_building = true;
    StartIdling();
}

bool RecordFiles::OnIdleTask()
{
    // The writer starts it again once it holds no more than that.
    m_held = m_writer.held() > kHeldJobs;
    if (m_held)
        return false;
    QElapsedTimer slice;
    slice.start();
    writeRead(&slice);
    readAhead();
    if (!m_read.empty() || (!m_reading && !m_due.empty()))
        return true;
    if (m_reading)
        return false; // Until the batch comes.
    markWritten();
    // Once the files are on disk.
    m_writer.add([this] { QMetaObject::invokeMethod(this, m_written, Qt::QueuedConnection); });
    return false;
}

// The next batch is read while the files of this one are made: as soon as no more than a batch waits, which
// a slice that makes a whole batch's files leaves at once.
void RecordFiles::readAhead()
{
    if (!m_reading && !m_due.empty() && m_read.size() <= kBatch)
        readNext();
}

void RecordFiles::readNext()
{
    std::vector<int> numbers;
    while (!m_due.empty() && numbers.size() < kBatch) {
        numbers.push_back(m_due.front());
        m_queued[m_due.front()] = false; // A change from now on is written after this one.
        m_due.pop_front();
    }
    m_reading = true;
    const Status status = GetRecordParser()->GetRecordsAside(
        *m_database, std::move(numbers),
        [self = QPointer(this)](Status read, std::vector<CBasePtr<IParsedRecord>> records,
                                std::vector<int> missing) {
            if (self)
                self->take(read, std::move(records), missing);
        });
    if (status != Status::Ok) {
        m_reading = false; // Their files stay as they are, as those that can't be written do.
        m_unread = true;
    }
}

// A batch that couldn't be read leaves its files as they were.
void RecordFiles::take(Status status, std::vector<CBasePtr<IParsedRecord>> records,
                       const std::vector<int>& missing)
{
    m_reading = false;
    if (status != Status::Ok)
        m_unread = true;
    for (CBasePtr<IParsedRecord>& record : records) {
        const int number = record->GetRecordID().number;
        m_read.emplace_back(number, std::move(record));
    }
    for (const int number : missing)
        m_read.emplace_back(number, nullptr);
    readAhead();
    StartIdling();
}

namespace {

// A record's file, and its contents; without them, one whose record has gone.
struct RecordFile {
    int number = 0;
    CPath path;
    std::optional<std::string> bytes;
};

void write(const RecordFile& file)
{
    if (!file.bytes) {
        QFile::remove(file.path.qstring());
        return;
    }
    // Never flushed: what a stop of the machine spoils is written again. A file that can't be written is left
    // as it was, and what it lacks is asked of the application.
    CFileReplacement replacement(file.path, CFileReplacement::Flush::Later);
    (void)(replacement.write(*file.bytes) && replacement.commit());
}

// The writer's thread alone, on the file system's work for each file, bounded the writing once the window
// made the files' contents quickly: a slice's files are written a few at once, a record's always by the same
// one of them, in the order read, so that a record's later file still comes after its earlier one.
void writeAll(const std::vector<RecordFile>& files)
{
    constexpr int kWriters = 4;
    const auto writePart = [&](int part) {
        for (const RecordFile& file : files) {
            if (file.number % kWriters == part)
                write(file);
        }
    };
    if (files.size() < 2 * kWriters) {
        std::ranges::for_each(files, write);
        return;
    }
    std::vector<std::jthread> writers;
    for (int part = 1; part < kWriters; ++part)
        writers.emplace_back(writePart, part);
    writePart(0);
}

} // namespace

// The files are written, or removed, from the writer's thread, in the order that the records were read, and
// the folder is made again if it has gone.
void RecordFiles::writeRead(const QElapsedTimer* slice)
{
    std::vector<RecordFile> files;
    while (!m_read.empty() && !(slice && slice->nsecsElapsed() >= kSliceNanoseconds)) {
        auto [number, parsed] = std::move(m_read.front());
        m_read.pop_front();
        std::optional<std::string> bytes;
        if (parsed) {
            QMRecord record;
            LoadParsedRecord(*parsed, record);
            bytes = RecordFileOf(record);
        }
        files.push_back({number, fileOf(m_library, number), std::move(bytes)});
    }
    if (files.empty())
        return;
    m_writer.add([dataFolder = m_dataFolder, files = std::move(files)] {
        if (!SpotlightFolderPath(dataFolder).empty())
            writeAll(files);
    });
}

// After the files, by the writer, which does its jobs in order. Every change heard of before has its file
// among them, and one made later counts beyond.
void RecordFiles::markWritten()
{
    const bool building = std::exchange(m_building, false);
    if (m_unread) {
        m_marked = false; // Its count stays behind the library's.
        if (building)
            m_writer.add(
                [dataFolder = m_dataFolder] { setShouldUpdateFullInfoSpotlight(dataFolder, false); });
        return;
    }
    const std::int64_t count = m_database->GetChangeCount();
    if (!building && (!m_marked || count == m_markedAt))
        return;
    m_marked = true;
    m_markedAt = count;
    m_writer.add([dataFolder = m_dataFolder, count] { markFullInfoSpotlightAt(dataFolder, count); });
}

void RecordFiles::queue(int number)
{
    if (number >= std::ssize(m_queued))
        m_queued.resize(std::max(std::size_t(number) + 1, m_queued.size() * 2));
    if (!m_queued[number]) {
        m_queued[number] = true;
        m_due.push_back(number);
    }
}

void RecordFiles::OnRecordsChanged(const OVServices::RecordChanges& changes)
{
    // A change that failed gave its count back, which the next one takes again: the mark, of a count that
    // may come again with a change whose file is due, goes at once, and again after the one that the writer
    // may still hold.
    if (m_marked && m_database->GetChangeCount() <= m_markedAt) {
        m_marked = false;
        setShouldUpdateFullInfoSpotlight(m_dataFolder, false);
        m_writer.add([dataFolder = m_dataFolder] { setShouldUpdateFullInfoSpotlight(dataFolder, false); });
    }
    const OVServices::DatabaseKey key = m_database->GetKey();
    for (const auto* ids : {&changes.created, &changes.changed, &changes.deleted}) {
        for (const RecordId& id : *ids) {
            if (id.database == key)
                queue(id.number);
        }
    }
    if (!m_due.empty())
        StartIdling();
}

// The library has handed over what it read meanwhile, whose files are written before the writer goes. Those
// not read keep their old files, as do those of a batch that couldn't be read, as the next one asked for as
// the library closes: once the mark has gone, the next opening writes them all anew.
void RecordFiles::OnDatabaseClosed()
{
    writeRead(nullptr);
    if (!m_due.empty() || m_unread || m_reading) {
        m_writer.add([dataFolder = m_dataFolder] { setShouldUpdateFullInfoSpotlight(dataFolder, false); });
        m_building = m_marked = false;
    }
    markWritten();
    m_due.clear();
    m_queued.clear();
    m_unread = false;
    m_building = false;
    m_held = false;
    StopIdling();
}
