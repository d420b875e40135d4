#include "desktop/index/RecordFiles.h"

#include "desktop/index/RecordMetadata.h"
#include "desktop/index/SpotlightFolder.h"
#include "foundation/failure/StatusError.h"
#include "foundation/files/CFileReplacement.h"
#include "gateway/RecordExchange.h"
#include "platform/settings/PropertyList.h"
#include "services/IRecordList.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

namespace {

// Well inside a frame, so that the window never waits for the files.
constexpr qint64 kSliceNanoseconds = 4'000'000;

} // namespace

RecordFiles::RecordFiles(CBasePtr<OVServices::IDatabase> database, const CPath& library,
                         std::function<void()> written, QObject* parent)
    : QObject(parent),
      m_database(std::move(database)),
      m_library(library),
      m_dataFolder(m_database->GetDataFolder()),
      m_written(std::move(written))
{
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
    for (int index = 0; index < all->GetCount(); ++index) {
        if (const int number = all->GetRecordID(index).number; m_queued.insert(number).second)
            m_due.push_back(number);
    }
    m_building = true;
    StartIdling();
}

bool RecordFiles::OnIdleTask()
{
    if (SpotlightFolderPath(m_dataFolder).empty()) {
        m_due.clear();
        m_queued.clear();
        m_building = false;
        return false;
    }
    QElapsedTimer slice;
    slice.start();
    while (!m_due.empty() && slice.nsecsElapsed() < kSliceNanoseconds) {
        write(m_due.front());
        m_queued.erase(m_due.front());
        m_due.pop_front();
    }
    if (!m_due.empty())
        return true;
    if (m_building) {
        m_building = false;
        m_writer.add([dataFolder = m_dataFolder] { setShouldUpdateFullInfoSpotlight(dataFolder, true); });
    }
    // Once the files are on disk.
    m_writer.add([this] { QMetaObject::invokeMethod(this, m_written, Qt::QueuedConnection); });
    return false;
}

// The record is read here, and its file written on the writer's thread.
void RecordFiles::write(int number)
{
    RecordId id;
    const QString file = fileOf(m_library, number).qstring();
    if (m_database->GetRecordID(number, id) != Status::Ok || !id) {
        m_writer.add([file] { QFile::remove(file); });
        return;
    }
    QMRecord record;
    LoadXML(id, record);
    m_writer.add([file, bytes = Platform::PropertyList::Write(MetadataOf(record))] {
        // Never flushed: what a stop of the machine spoils is written again. A file that can't be written is
        // left as it was, and what it lacks is asked of the application.
        CFileReplacement replacement(CPath(file), CFileReplacement::Flush::Later);
        (void)(replacement.write(bytes.toStdString()) && replacement.commit());
    });
}

void RecordFiles::OnRecordsChanged(const OVServices::RecordChanges& changes)
{
    const OVServices::DatabaseKey key = m_database->GetKey();
    for (const auto* ids : {&changes.created, &changes.changed, &changes.deleted}) {
        for (const RecordId& id : *ids) {
            if (id.database == key && m_queued.insert(id.number).second)
                m_due.push_back(id.number);
        }
    }
    if (!m_due.empty())
        StartIdling();
}

void RecordFiles::OnDatabaseClosed()
{
    m_due.clear();
    m_queued.clear();
    m_building = false;
    StopIdling();
}
