#include "programs/qmindex/RecordFileImporter.h"

#include "foundation/files/CFileUtils.h"
#include "platform/Folders.h"
#include "platform/events/EventEndpoint.h"
#include "platform/events/IndexEvents.h"
#include "platform/settings/PropertyList.h"
#include "programs/qmindex/MetadataIndex.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <atomic>
#include <future>
#include <span>
#include <thread>

using namespace Platform;

namespace {

constexpr auto kRecordFolder = "SpotLight";
constexpr auto kMapping = ".mapping.plist";
// Its entry that names the index the files went into.
constexpr auto kMappingIndex = ".index";
constexpr unsigned kMostThreads = 8;
constexpr std::size_t kBatch = 1024;
constexpr auto kNotRunning = "Quillmark is not running, and the file holds only the record's number.";

bool isRecordFile(const QFileInfo& file)
{
    return file.suffix() == "qmr";
}

QVariantMap readMap(const QString& file)
{
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        return {};
    return PropertyList::Read(input.readAll()).toMap();
}

// The application writes the metadata into its own private folder, which is also ours; nothing else is
// read, nor deleted.
bool isOurTemporaryFile(const QString& path)
{
    const QFileInfo file(path);
    return file.isFile() && !file.isSymLink() &&
           file.canonicalPath() == QFileInfo(Folders::temporary()).canonicalFilePath();
}

// What the files carry, read on several threads: parsing is most of the work.
std::vector<QVariantMap> readMaps(std::span<const QString> files)
{
    std::vector<QVariantMap> maps(files.size());
    std::atomic<std::size_t> next = 0;
    const auto work = [&] {
        for (std::size_t index; (index = next++) < files.size();)
            maps[index] = readMap(files[index]);
    };
    std::vector<std::jthread> threads(std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads) - 1);
    for (std::jthread& thread : threads)
        thread = std::jthread(work);
    work();
    return maps;
}

} // namespace

RecordFileImporter::RecordFileImporter(MetadataIndex& index, Report report)
    : m_index(index), m_report(std::move(report))
{
}

bool RecordFileImporter::importPath(const QString& path)
{
    const QFileInfo info(path);
    if (info.isFile() && isRecordFile(info)) {
        importFile(info.absoluteFilePath());
        return true;
    }
    if (info.isDir() && info.suffix() == "qmkp")
        return importPackage(info.absoluteFilePath());
    if (info.isDir() && info.suffix() == "Data")
        return processDataFolder(info.absoluteFilePath());
    if (info.isDir() && info.fileName() == kRecordFolder)
        return processDataFolder(info.absolutePath());
    if (info.isFile() && info.suffix() == "qmk")
        return processDataFolder(info.absolutePath() + '/' + info.completeBaseName() + ".Data");
    return false;
}

// Its first folder of data, wherever it lies inside.
bool RecordFileImporter::importPackage(const QString& package)
{
    QDirIterator entries(package, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        if (entries.nextFileInfo().suffix() == "Data")
            return processDataFolder(entries.filePath());
    }
    return true;
}

bool RecordFileImporter::processDataFolder(const QString& dataFolder)
{
    const QString folder = dataFolder + '/' + kRecordFolder;
    if (!QFileInfo(dataFolder).isDir() || !QFileInfo(folder).isDir())
        return false;
    const QString mappingFile = folder + '/' + kMapping;
    QVariantMap mapping = readMap(mappingFile);
    // What it says was indexed went into another index, or one that has been removed since.
    if (mapping.value(kMappingIndex).toString() != m_index.identity())
        mapping = {{kMappingIndex, m_index.identity()}};

    std::vector<QString> changed;
    std::vector<QDateTime> times;
    QSet<QString> present;
    // A link would lead out of the folder, to whatever it names.
    QDirIterator entries(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QFileInfo file = entries.nextFileInfo();
        if (!isRecordFile(file))
            continue;
        const QDateTime modified = file.lastModified();
        present.insert(entries.filePath());
        if (mapping.value(entries.filePath()).toDateTime() != modified) {
            changed.push_back(entries.filePath());
            times.push_back(modified);
        }
    }
    QStringList gone;
    for (const QString& file : mapping.keys()) {
        if (file != kMappingIndex && !present.contains(file))
            gone << file;
    }
    const auto batchAt = [&](std::size_t start) {
        return std::span<const QString>(changed).subspan(start, std::min(kBatch, changed.size() - start));
    };
    m_index.begin();
    // The files of records that were deleted.
    for (const QString& file : gone) {
        m_index.forget(file);
        mapping.remove(file);
    }
    // The next batch is read while this one is taken, and stored while the next is taken: the shards' threads
    // never wait for what this thread does between two batches.
    std::vector<MetadataIndex::Entry> storing;
    std::future<void> stored; // Ends before what it stores goes.
    std::future<std::vector<QVariantMap>> reading = std::async(std::launch::async, readMaps, batchAt(0));
    for (std::size_t start = 0; start < changed.size(); start += kBatch) {
        const auto batch = batchAt(start);
        const std::vector<QVariantMap> carried = reading.get();
        if (start + kBatch < changed.size())
            reading = std::async(std::launch::async, readMaps, batchAt(start + kBatch));
        std::vector<MetadataIndex::Entry> entries;
        for (std::size_t index = 0; index < batch.size(); ++index) {
            // One that couldn't be read is tried again next time.
            if (take(batch[index], carried[index], entries))
                mapping[batch[index]] = times[start + index];
        }
        if (stored.valid())
            stored.get();
        // The batch before is freed while this one is stored.
        const std::vector<MetadataIndex::Entry> before = std::exchange(storing, std::move(entries));
        stored = std::async(std::launch::async, [this, &storing] { m_index.store(storing); });
    }
    if (stored.valid())
        stored.get();
    // The list is made while the shards commit, and written once they have.
    std::future<QByteArray> list = std::async(std::launch::async, PropertyList::Write, mapping);
    m_index.commit();
    if (!CFileUtils::write(CPath(mappingFile), list.get().toStdString()))
        throw std::runtime_error("The list of indexed files " + mappingFile.toStdString() +
                                 " could not be written.");
    return true;
}

bool RecordFileImporter::importFile(const QString& file)
{
    std::vector<MetadataIndex::Entry> entries;
    const bool taken = take(file, readMap(file), entries);
    m_index.store(entries);
    return taken;
}

bool RecordFileImporter::take(const QString& file, const QVariantMap& carried,
                              std::vector<MetadataIndex::Entry>& entries)
{
    QString failure;
    std::optional<QVariantMap> metadata = carried.isEmpty() ? askApplication(file, failure) : carried;
    // A file that only names its record is empty; one that holds what can't be read has been damaged.
    if (!metadata && QFileInfo(file).size() > 0)
        failure = "a damaged record file, whose metadata can't be read; " +
                  (failure == kNotRunning ? QString("Quillmark isn't running to give its record's.")
                                          : "nor could Quillmark give its record's: " + failure);
    if (metadata)
        entries.push_back({file, std::move(*metadata)});
    ++(metadata ? m_indexed : m_failed);
    if (m_report)
        m_report(file, failure);
    return metadata.has_value();
}

std::optional<QVariantMap> RecordFileImporter::askApplication(const QString& file, QString& failure) const
{
    const auto quillmark = EventEndpoint::shared().connectTo(kDesktopProgram);
    if (!quillmark) {
        failure = kNotRunning;
        return std::nullopt;
    }
    EventValue parameters;
    parameters.set(Index::kFile, file.toStdString());
    const EventReply reply =
        quillmark->call({Index::kMetadataEventClass, Index::kMetadataRequest, parameters});
    if (!reply.ok()) {
        failure = QString::fromStdString(reply.message);
        return std::nullopt;
    }
    if (const auto* error = reply.value[Index::kErrorNumber].get<std::int64_t>()) {
        failure = QString("Quillmark can't answer now (%1); a dialog may be waiting.").arg(*error);
        return std::nullopt;
    }
    const QString answer = QString::fromStdString(reply.value[Index::kFile].valueOr(std::string()));
    if (!isOurTemporaryFile(answer)) {
        failure = "Quillmark's answer names no file of its own.";
        return std::nullopt;
    }
    const QVariantMap metadata = readMap(answer);
    QFile::remove(answer);
    if (metadata.isEmpty()) {
        failure = "Quillmark's answer could not be read.";
        return std::nullopt;
    }
    return metadata;
}
