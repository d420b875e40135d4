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

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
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

// Where `keys` are given, only their values are read.
QVariantMap readMap(const QString& file, const QSet<QString>* keys = nullptr)
{
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = input.readAll();
    return keys ? PropertyList::ReadKeys(bytes, *keys) : PropertyList::Read(bytes).toMap();
}

// The application writes the metadata into its own private folder, which is also ours; nothing else is
// read, nor deleted.
bool isOurTemporaryFile(const QString& path)
{
    const QFileInfo file(path);
    return file.isFile() && !file.isSymLink() &&
           file.canonicalPath() == QFileInfo(Folders::temporary()).canonicalFilePath();
}

// Calls `work` with each index below `count`, on several threads.
void inParallel(std::size_t count, const std::function<void(std::size_t index)>& work)
{
    std::atomic<std::size_t> next = 0;
    const auto some = [&] {
        for (std::size_t index; (index = next++) < count;)
            work(index);
    };
    std::vector<std::jthread> threads(std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads) - 1);
    for (std::jthread& thread : threads)
        thread = std::jthread(some);
    some();
}

// What the files carry, read on several threads: parsing is most of the work. Each file's metadata is made
// into its entry and freed on the thread that read it, where its many small pieces were allocated. None for a
// file that carries none.
std::optional<MetadataIndex::Entry> entryIn(const QString& file)
{
    const QVariantMap metadata = readMap(file, &MetadataIndex::keysRead());
    return metadata.isEmpty() ? std::nullopt : std::optional(MetadataIndex::entryOf(file, metadata));
}

// Has the disk fetch the files' pages, all at once, in the order asked for: where they aren't in memory the
// disk then has many to fetch at a time, which it does the faster, and each reader finds its file there or
// on its way.
void askForPages(std::span<const QString> files)
{
    for (const QString& file : files) {
        const int descriptor = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0)
            continue;
        (void)::posix_fadvise(descriptor, 0, 0, POSIX_FADV_WILLNEED);
        ::close(descriptor);
    }
}

// Meanwhile the disk is asked for the pages of `ahead`, the batch after, so that it has them to fetch while
// these are parsed; each file's pages are asked for once.
std::vector<std::optional<MetadataIndex::Entry>> readEntries(std::span<const QString> files,
                                                             std::span<const QString> ahead)
{
    std::vector<std::optional<MetadataIndex::Entry>> entries(files.size());
    const std::jthread asking(askForPages, ahead);
    inParallel(files.size(), [&](std::size_t index) { entries[index] = entryIn(files[index]); });
    return entries;
}

// A record file below a record folder, and where its inode lies: files read in the order of their inodes are
// read from the disk in the order they lie there, where the folder's order would have it seek for each.
struct Listed {
    QString path;
    ino_t inode;
};

// Those below the folder, links aside: a link would lead out of the folder, to whatever it names.
void listRecordFiles(const QString& folder, std::vector<Listed>& files)
{
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(QFile::encodeName(folder).constData()),
                                                      ::closedir);
    if (!listing)
        return;
    QStringList subfolders;
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat about{};
            if (::fstatat(::dirfd(listing.get()), entry->d_name, &about, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISDIR(about.st_mode) ? DT_DIR : S_ISREG(about.st_mode) ? DT_REG : DT_LNK;
        }
        const QString path = folder + '/' + QFile::decodeName(entry->d_name);
        if (type == DT_DIR)
            subfolders << path;
        else if (type == DT_REG && isRecordFile(QFileInfo(path)))
            files.push_back({path, entry->d_ino});
    }
    for (const QString& subfolder : subfolders)
        listRecordFiles(subfolder, files);
}

// When the file was last changed, to the millisecond as a file's time is compared; none for one that has
// gone meanwhile.
QDateTime modifiedTime(const QString& file)
{
    struct stat about{};
    if (::stat(QFile::encodeName(file).constData(), &about) != 0)
        return {};
    return QDateTime::fromMSecsSinceEpoch(
        qint64(about.st_mtim.tv_sec) * 1000 + about.st_mtim.tv_nsec / 1'000'000, Qt::UTC);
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
    // The list of what was indexed is read while the folder is listed and its files' times are read, on
    // several threads in the order of their inodes: at a million files most of them wait for the disk.
    std::future<QVariantMap> readingList =
        std::async(std::launch::async, [&mappingFile] { return readMap(mappingFile); });
    std::vector<Listed> listed;
    listRecordFiles(folder, listed);
    std::ranges::sort(listed, {}, &Listed::inode);
    std::vector<QString> files(listed.size());
    std::ranges::transform(listed, files.begin(), &Listed::path);
    listed = {};
    std::vector<QDateTime> times(files.size());
    inParallel(files.size(), [&](std::size_t index) { times[index] = modifiedTime(files[index]); });
    QVariantMap mapping = readingList.get();
    // What it says was indexed went into another index, or one that has been removed since.
    bool listChanged = mapping.value(kMappingIndex).toString() != m_index.identity();
    if (listChanged)
        mapping = {{kMappingIndex, m_index.identity()}};
    std::vector<char> known(files.size()); // Whether the list names the file.
    std::vector<char> changed(files.size());
    inParallel(files.size(), [&](std::size_t index) {
        const QVariant indexed = std::as_const(mapping).value(files[index]);
        known[index] = indexed.isValid();
        changed[index] = times[index].isValid() && indexed.toDateTime() != times[index];
    });
    // The files of records that were deleted, looked for only where the list names more than are there.
    QStringList gone;
    if (std::ranges::count(known, 1) < mapping.size() - 1) {
        QSet<QString> present;
        for (std::size_t index = 0; index < files.size(); ++index) {
            if (known[index])
                present.insert(files[index]);
        }
        for (const QString& file : mapping.keys()) {
            if (file != kMappingIndex && !present.contains(file))
                gone << file;
        }
    }
    std::vector<std::size_t> due; // Of `files`.
    for (std::size_t index = 0; index < files.size(); ++index) {
        if (changed[index])
            due.push_back(index);
    }
    std::vector<QString> dueFiles(due.size());
    std::ranges::transform(due, dueFiles.begin(), [&](std::size_t index) { return files[index]; });
    const auto batchAt = [&](std::size_t start) {
        start = std::min(start, dueFiles.size()); // None past the end.
        return std::span<const QString>(dueFiles).subspan(start, std::min(kBatch, dueFiles.size() - start));
    };
    m_index.begin();
    for (const QString& file : gone) {
        m_index.forget(file);
        mapping.remove(file);
    }
    // The next batch is read while this one is taken, and the shards store each as they come to it: none of
    // them waits for what this thread does between two batches, nor for a shard that stopped to write out
    // the words it gathered.
    askForPages(batchAt(0));
    auto reading = std::async(std::launch::async, readEntries, batchAt(0), batchAt(kBatch));
    std::vector<std::size_t> taken; // Of `files`, those indexed now, which the list is told of at the end.
    for (std::size_t start = 0; start < dueFiles.size(); start += kBatch) {
        const auto batch = batchAt(start);
        std::vector<std::optional<MetadataIndex::Entry>> carried = reading.get();
        if (start + kBatch < dueFiles.size())
            reading = std::async(std::launch::async, readEntries, batchAt(start + kBatch),
                                 batchAt(start + 2 * kBatch));
        std::vector<MetadataIndex::Entry> entries;
        for (std::size_t index = 0; index < batch.size(); ++index) {
            // One that couldn't be read is tried again next time.
            if (take(batch[index], std::move(carried[index]), entries))
                taken.push_back(due[start + index]);
        }
        m_index.storeLater(std::move(entries));
    }
    listChanged = listChanged || !taken.empty() || !gone.isEmpty();
    // The list is made while the shards commit, and written once they have; it stays as it is where nothing
    // changed.
    std::future<QByteArray> list = std::async(std::launch::async, [&] {
        if (!listChanged)
            return QByteArray();
        for (const std::size_t index : taken)
            mapping.insert(files[index], times[index]);
        return PropertyList::Write(mapping);
    });
    m_index.commit();
    if (const QByteArray made = list.get();
        listChanged && !CFileUtils::write(CPath(mappingFile), made.toStdString()))
        throw std::runtime_error("The list of indexed files " + mappingFile.toStdString() +
                                 " could not be written.");
    return true;
}

bool RecordFileImporter::importFile(const QString& file)
{
    std::vector<MetadataIndex::Entry> entries;
    const bool taken = take(file, entryIn(file), entries);
    m_index.store(entries);
    return taken;
}

bool RecordFileImporter::take(const QString& file, std::optional<MetadataIndex::Entry> carried,
                              std::vector<MetadataIndex::Entry>& entries)
{
    QString failure;
    std::optional<MetadataIndex::Entry> metadata = std::move(carried);
    if (!metadata) {
        if (const std::optional<QVariantMap> asked = askApplication(file, failure))
            metadata = MetadataIndex::entryOf(file, *asked);
    }
    // A file that only names its record is empty; one that holds what can't be read has been damaged.
    if (!metadata && QFileInfo(file).size() > 0)
        failure = "a damaged record file, whose metadata can't be read; " +
                  (failure == kNotRunning ? QString("Quillmark isn't running to give its record's.")
                                          : "nor could Quillmark give its record's: " + failure);
    if (metadata)
        entries.push_back(std::move(*metadata));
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
