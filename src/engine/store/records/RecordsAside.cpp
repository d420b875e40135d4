#include "engine/store/records/RecordsAside.h"

#include "engine/core/Guard.h"
#include "engine/core/RecordView.h"
#include "engine/store/Library.h"
#include "engine/store/api/ParsedRecord.h"
#include "engine/store/records/RecordStore.h"
#include "engine/store/sql/LibraryFile.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <atomic>
#include <future>

using Quillmark::IParsedRecord;

namespace Engine {

struct RecordsAside::Reading {
    std::vector<int> numbers;                   // Those in the library when they were asked for.
    std::shared_ptr<const PendingEdit> pending; // As they were then.
    Quillmark::RecordsRead done;
    // Whoever sets it reads: the pool, or the library as it closes.
    std::atomic<bool> begun = false;
    std::promise<void> ended;
    std::future<void> end = ended.get_future();
    // Written by the reader before `end` is ready.
    Status status = Status::Ok;
    std::vector<std::pair<int, std::string>> bodies;
    std::vector<int> missing;
    std::vector<int> damaged;
};

RecordsAside::~RecordsAside()
{
    // What the pool hasn't begun it needn't read; a reading under way owns what it writes.
    for (const auto& reading : m_readings)
        reading->begun = true;
}

void RecordsAside::read(std::vector<int> numbers, Quillmark::RecordsRead done)
{
    // As the library closes, a reader may ask for more while it is handed what it read: that would never be
    // handed over.
    Require(!m_finished, Status::DatabaseError);
    auto reading = std::make_shared<Reading>();
    reading->done = std::move(done);
    reading->pending = m_library.records().pendingEdit();
    for (const int number : numbers) {
        if (m_library.placeOf(m_library.idOf(number)) == Place::Library)
            reading->numbers.push_back(number);
        else
            reading->missing.push_back(number);
    }
    m_readings.push_back(reading);
    if (reading->numbers.empty()) {
        reading->begun = true;
        reading->ended.set_value();
        return handOver();
    }
    // Opened there by its name, and read only if it is still the file that the library opened.
    QThreadPool::globalInstance()->start(
        [reading, path = m_library.path(), opened = m_library.file().identity(),
         mode = m_library.file().readerMode(), key = m_library.keyOf(Place::Library)] {
            if (reading->begun.exchange(true))
                return; // The library has read them as it closed.
            reading->status = Guard([&] {
                Connection sql(path, mode);
                Require(opened && FileIdentity::Of(path.native()) == opened, Status::LibraryMoved);
                sql.execute("PRAGMA cache_size = 16"); // It reads each page once.
                readBodies(sql, *reading);
            });
            reading->ended.set_value();
            if (QCoreApplication* application = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    application,
                    [key] {
                        if (Library* library = Library::Find(key); library && library->isOpen())
                            library->readsAside().handOver();
                    },
                    Qt::QueuedConnection);
        });
}

void RecordsAside::readBodies(Connection& sql, Reading& reading)
{
    const ReadLock lock(sql);
    for (const int number : reading.numbers) {
        std::optional<std::string> body = sql.text("SELECT body FROM record_body WHERE number = ?", number);
        if (!body) {
            reading.missing.push_back(number); // Deleted since it was asked for.
            continue;
        }
        if (!RecordView::IsIntact(*body)) {
            reading.damaged.push_back(number);
            continue;
        }
        if (reading.pending)
            reading.pending->revise(number, *body);
        reading.bodies.emplace_back(number, std::move(*body));
    }
}

void RecordsAside::handOver()
{
    while (!m_readings.empty() &&
           m_readings.front()->end.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        const std::shared_ptr<Reading> reading = m_readings.front();
        m_readings.pop_front();
        handOver(*reading);
    }
}

void RecordsAside::finish()
{
    m_finished = true;
    for (const auto& reading : m_readings) {
        if (!reading->begun.exchange(true)) {
            reading->status = Guard([&] { readBodies(m_library.sql(), *reading); });
            reading->ended.set_value();
        }
        reading->end.wait();
    }
    handOver();
}

void RecordsAside::handOver(Reading& reading)
{
    for (const int number : reading.damaged)
        m_library.noteDamaged(number);
    std::vector<CBasePtr<IParsedRecord>> records;
    if (reading.status == Status::Ok) {
        records.reserve(reading.bodies.size());
        for (const auto& [number, body] : reading.bodies)
            records.push_back(
                CreateInstance<ParsedRecord>(m_library, m_library.idOf(number), RecordView(number, body)));
    } else {
        reading.missing.clear();
    }
    // What the caller throws goes no further.
    (void)Guard([&] { reading.done(reading.status, std::move(records), std::move(reading.missing)); });
}

} // namespace Engine
