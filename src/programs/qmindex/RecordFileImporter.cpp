#include "programs/qmindex/RecordFileImporter.h"

#include "foundation/files/CFileReplacement.h"
#include "platform/Folders.h"
#include "platform/events/EventEndpoint.h"
#include "platform/events/IndexEvents.h"
#include "platform/settings/PropertyList.h"
#include "programs/qmindex/FileBatch.h"
#include "programs/qmindex/InParallel.h"
#include "programs/qmindex/MetadataIndex.h"
#include "programs/qmindex/WorkQueue.h"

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
#include <deque>
#include <future>
#include <memory>
#include <span>

using namespace Platform;

namespace {

constexpr auto kRecordFolder = "SpotLight";
constexpr auto kMapping = ".mapping.plist";
// Its entry that names the index the files went into.
constexpr auto kMappingIndex = ".index";
constexpr std::size_t kBatch = 1024;
// Read from the disk at once, while another is parsed: each waits for the disk much longer than for the
// processor.
constexpr std::size_t kBatchesRead = 6;
// Parsed at once, so that one is parsed while another waits for its files.
constexpr std::size_t kBatchesParsed = 2;
// Batches whose files the list is yet to be told of.
constexpr std::size_t kBatchesListed = 64;
constexpr auto kNotRunning = "Quillmark is not running, and the file holds only the record's number.";

constexpr std::string_view kRecordEnding = ".qmr"; // A dot, then the suffix.

bool isRecordFile(const QFileInfo& file)
{
    return file.suffix() == QLatin1String(kRecordEnding.substr(1));
}

// A list of what was indexed names each record file and its time, some 150 bytes a file: this holds one of
// several million. One larger is no list of ours and would be held whole, and many times over as it is
// parsed.
constexpr qint64 kLargestList = qint64(1) << 30;

// Where `keys` are given, only their values are read. None for a file beyond `largest` bytes, or one that
// grows as it is read, or what is no plain file: a pipe in a library that came from elsewhere would wait for
// a writer, and the run with it, for good.
QVariantMap readMap(const QString& file, const QSet<QString>* keys = nullptr, qint64 largest = kLargestList)
{
    const int descriptor = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return {};
    QFile input;
    struct stat about{};
    if (!input.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return {};
    }
    if (::fstat(descriptor, &about) != 0 || !S_ISREG(about.st_mode) || input.size() > largest)
        return {};
    const qint64 size = input.size();
    const QByteArray bytes = input.read(size + 1);
    if (bytes.size() > size)
        return {};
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

// A record file holds one record's metadata: one larger is none of ours, as the batches read it.
constexpr qint64 kLargestRecordFile = qint64(64) << 20;

// What the file carries; none for a file that carries none.
std::optional<MetadataIndex::Entry> entryIn(const QString& file)
{
    const QVariantMap metadata = readMap(file, &MetadataIndex::keysRead(), kLargestRecordFile);
    return metadata.isEmpty() ? std::nullopt : std::optional(MetadataIndex::entryOf(file, metadata));
}

// What the files of a batch carry, parsed on several threads: parsing is most of the work. Each file's
// metadata is made into its entry and freed on the thread that read it, where its many small pieces were
// allocated.
std::vector<std::optional<MetadataIndex::Entry>> entriesIn(std::span<const QString> files,
                                                           const FileBatch& read)
{
    std::vector<std::optional<MetadataIndex::Entry>> entries(files.size());
    inParallel(files.size(), [&](std::size_t index) {
        const QVariantMap metadata = PropertyList::ReadKeys(read.bytes(index), MetadataIndex::keysRead());
        if (!metadata.isEmpty())
            entries[index] = MetadataIndex::entryOf(files[index], metadata);
    });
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
        // As isRecordFile reads it.
        if (type == DT_DIR)
            subfolders << folder + '/' + QFile::decodeName(entry->d_name);
        else if (type == DT_REG && name.ends_with(kRecordEnding))
            files.push_back({folder + '/' + QFile::decodeName(entry->d_name), entry->d_ino});
    }
    for (const QString& subfolder : subfolders)
        listRecordFiles(subfolder, files);
}

// None for a file that has gone meanwhile.
QDateTime modifiedTime(const QString& file)
{
    struct stat about{};
    return ::stat(QFile::encodeName(file).constData(), &about) == 0 ? modifiedTime(about) : QDateTime();
}

std::runtime_error listFailure(const QString& file, const CFileReplacement& list)
{
    return std::runtime_error("The list of indexed files " + file.toStdString() +
                              " could not be written: " + list.error());
}

// Written beside, to take the list's place once committed. Made at the data folder's top, as the library's
// other files are. The record folder holds a file for each record, a million of them in a large library: it
// isn't listed to clear what a stopped writer left there, which the application's writer of the record
// files does.
std::unique_ptr<CFileReplacement> writtenList(const QString& file, const QString& dataFolder,
                                              const QByteArray& bytes)
{
    auto list = std::make_unique<CFileReplacement>(CPath(file), CFileReplacement::Flush::OnCommit,
                                                   QFile::encodeName(dataFolder).toStdString(),
                                                   CFileReplacement::Clearing::StagingFolderOnly);
    if (!list->write(std::string_view(bytes.constData(), std::size_t(bytes.size()))))
        throw listFailure(file, *list);
    return list;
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
    // An index made anew holds none of the files, whatever their times, and a list of what was indexed names
    // another: it isn't read, which at a million files took half a second before the first batch.
    const bool allDue = m_index.isMadeAnew();
    // Otherwise it is read while the folder is listed and its files' times are read, on several threads in
    // the order of their inodes: at a million files most of them wait for the disk.
    std::future<QVariantMap> readingList =
        allDue ? std::future<QVariantMap>()
               : std::async(std::launch::async, [&mappingFile] { return readMap(mappingFile); });
    std::vector<Listed> listed;
    listRecordFiles(folder, listed);
    std::ranges::sort(listed, {}, &Listed::inode);
    std::vector<QString> files(listed.size());
    std::ranges::transform(listed, files.begin(), &Listed::path);
    listed = {};
    // Into an index made anew, each file's time is taken as the file is read, where a pass of its own would
    // look each up by its name once more before the first is read, which at a million files takes a second or
    // more.
    std::vector<QDateTime> times(files.size());
    if (!allDue)
        inParallel(files.size(), [&](std::size_t index) { times[index] = modifiedTime(files[index]); });
    QVariantMap mapping = allDue ? QVariantMap() : readingList.get();
    // What it says was indexed went into another index, or one that has been removed since.
    bool listChanged = mapping.value(kMappingIndex).toString() != m_index.identity();
    if (listChanged)
        mapping = {{kMappingIndex, m_index.identity()}};
    std::vector<char> known(files.size()); // Whether the list names the file.
    std::vector<char> changed(files.size(), allDue);
    if (!allDue) {
        inParallel(files.size(), [&](std::size_t index) {
            const QVariant indexed = std::as_const(mapping).value(files[index]);
            known[index] = indexed.isValid();
            changed[index] = times[index].isValid() && indexed.toDateTime() != times[index];
        });
    }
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
    // While a batch is taken, the next ones are parsed and those after them are read from the disk, and the
    // shards store each as they come to it: none of them waits for what this thread does between two batches,
    // nor for a shard that stopped to write out the words it gathered.
    std::deque<std::future<FileBatch>> fetching; // Of the batches after the one parsed, in turn.
    const auto fetch = [&](std::size_t start) {
        if (start < dueFiles.size())
            fetching.push_back(
                std::async(std::launch::async, [files = batchAt(start)] { return FileBatch(files); }));
    };
    for (std::size_t ahead = 0; ahead < kBatchesRead; ++ahead)
        fetch(ahead * kBatch);
    const auto parse = [&](std::size_t start) {
        std::future<FileBatch> read = std::move(fetching.front());
        fetching.pop_front();
        fetch(start + kBatchesRead * kBatch);
        return std::async(std::launch::async, [&, start, read = std::move(read)]() mutable {
            const FileBatch batch = read.get();
            const auto files = batchAt(start);
            if (allDue) {
                for (std::size_t index = 0; index < files.size(); ++index)
                    times[due[start + index]] = batch.modified(index);
            }
            return entriesIn(files, batch);
        });
    };
    std::deque<std::future<std::vector<std::optional<MetadataIndex::Entry>>>> parsing; // In turn.
    for (std::size_t ahead = 0; ahead < kBatchesParsed && ahead * kBatch < dueFiles.size(); ++ahead)
        parsing.push_back(parse(ahead * kBatch));
    // The list is told of the files of each batch taken on a thread of its own, as the batches go.
    bool anyTaken = false;
    WorkQueue listing(kBatchesListed);
    for (std::size_t start = 0; start < dueFiles.size(); start += kBatch) {
        const auto batch = batchAt(start);
        std::vector<std::optional<MetadataIndex::Entry>> carried = parsing.front().get();
        parsing.pop_front();
        if (start + kBatchesParsed * kBatch < dueFiles.size())
            parsing.push_back(parse(start + kBatchesParsed * kBatch));
        std::vector<MetadataIndex::Entry> entries;
        std::vector<std::size_t> taken; // Of `files`.
        for (std::size_t index = 0; index < batch.size(); ++index) {
            // One that has gone is passed over, and one that couldn't be read is tried again next time.
            if (times[due[start + index]].isValid() && take(batch[index], std::move(carried[index]), entries))
                taken.push_back(due[start + index]);
        }
        anyTaken = anyTaken || !taken.empty();
        listing.add([&, taken = std::move(taken)] {
            for (const std::size_t index : taken)
                mapping.insert(files[index], times[index]);
        });
        m_index.storeLater(std::move(entries));
    }
    listing.finish();
    listChanged = listChanged || anyTaken || !gone.isEmpty();
    // The list is made and written beside while the shards commit, and takes its place once they have; it
    // stays as it is where nothing changed. Its thread then lets go of it, and another of what was listed,
    // which for a million files takes each a while, so that neither holds up the commit's end.
    std::promise<std::unique_ptr<CFileReplacement>> listWritten;
    const std::future<void> list =
        std::async(std::launch::async, [&, listChanged, mapping = std::move(mapping)]() mutable {
            try {
                listWritten.set_value(listChanged
                                          ? writtenList(mappingFile, dataFolder, PropertyList::Write(mapping))
                                          : nullptr);
            } catch (...) {
                listWritten.set_exception(std::current_exception());
            }
            mapping = {};
        });
    const std::future<void> letGo =
        std::async(std::launch::async, [files = std::move(files), times = std::move(times),
                                        due = std::move(due), dueFiles = std::move(dueFiles)]() mutable {
            files = {};
            times = {};
            due = {};
            dueFiles = {};
        });
    m_index.commit();
    if (const std::unique_ptr<CFileReplacement> made = listWritten.get_future().get();
        made && !made->commit())
        throw listFailure(mappingFile, *made);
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
