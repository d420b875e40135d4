/*
 * Shares one document and one set of notes per path among the panes that hold the file. getPDFDoc
 * opens the pages at once, and readNotes fetches the notes on a pool thread and hands them back on
 * the application's thread. A stamp taken at each reading tells later whether the file on disk is
 * still that version: watcher events or a save lead to the comparison, and revert() reads a
 * replaced file again. Unsaved notes hold that back, and are told with fileReplaced() that there
 * is a new version.
 */
#include "desktop/pdf/PdfDocumentCache.h"

#include "desktop/pdf/annotations/NoteDocument.h"
#include "desktop/pdf/pane/PDFContainerController.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

#include <sys/stat.h>

std::optional<PdfDocumentCache::FileStamp> PdfDocumentCache::FileStamp::Of(const QString& path)
{
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    // Seconds and nanoseconds make one number: 2 s and 5 ns give 2000000005, so that two writes
    // within the same second can differ. stat follows symbolic links, so the stamp is that of the
    // file linked to.
    return FileStamp{FileIdentity::Of(status), static_cast<std::int64_t>(status.st_size),
                     static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 +
                         status.st_mtim.tv_nsec};
}

namespace {

// How long a changed file must stay unchanged before it is read again: a program writing it is then done.
constexpr int kWrittenMs = 500;

} // namespace

PdfDocumentCache::PdfDocumentCache(QObject* parent, const QString& dataFolder)
    : QObject(parent), m_dataFolder(QFileInfo(dataFolder).canonicalFilePath())
{
    // Each change starts the timer from the beginning: with changes at 0, 300 and 600 ms it fires
    // once, at 1100 ms.
    m_written.setSingleShot(true);
    m_written.setInterval(kWrittenMs);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, &m_written, qOverload<>(&QTimer::start));
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_written, qOverload<>(&QTimer::start));
    connect(&m_written, &QTimer::timeout, this, [this] {
        // A file put in another's place is watched anew.
        watch();
        followReplacedFiles(true);
    });
}

void PdfDocumentCache::watch()
{
    QStringList files, folders;
    for (const auto& entry : m_entries) {
        files << entry.first;
        folders << QFileInfo(entry.first).absolutePath();
    }
    folders.removeDuplicates();
    QStringList gone;
    for (const QString& path : m_watcher.files() + m_watcher.directories())
        if (!files.contains(path) && !folders.contains(path))
            gone << path;
    if (!gone.isEmpty())
        m_watcher.removePaths(gone);
    // Only what isn't watched yet is added. A path that doesn't exist right now is left out; its
    // folder is watched as well, so the file's return starts the timer and brings it back in here.
    QStringList added;
    for (const QString& path : files + folders)
        if (!m_watcher.files().contains(path) && !m_watcher.directories().contains(path) &&
            QFileInfo::exists(path))
            added << path;
    if (!added.isEmpty())
        m_watcher.addPaths(added);
}

std::unique_ptr<IPdfPane> PdfDocumentCache::makePane(PDFRecordDataSource& source)
{
    return std::make_unique<PDFContainerController>(source, *this);
}

void PdfDocumentCache::readNotes(const QString& path)
{
    Entry& entry = m_entries.at(path);
    entry.readingNotes = true;
    // The task holds the document weakly, so it doesn't keep a closed one alive. The cache too may
    // be destroyed while the file is read: the result is therefore posted to qApp, and the entries
    // are touched only there, after the QPointer has been tested.
    QThreadPool::globalInstance()->start(
        [cache = QPointer(this), path, document = std::weak_ptr(entry.document)] {
            std::shared_ptr<AnnotationFile::Contents> contents;
            try {
                contents = std::make_shared<AnnotationFile::Contents>(AnnotationFile::read(path));
            } catch (const std::exception&) {
                // shown, but without notes
            }
            QMetaObject::invokeMethod(qApp, [cache, path, document, contents] {
                if (!cache)
                    return;
                const auto found = cache->m_entries.find(path);
                // A revert reads them again for its own document.
                if (found == cache->m_entries.end() || found->second.document != document.lock())
                    return;
                found->second.readingNotes = false;
                if (contents) {
                    found->second.notes = std::make_shared<NoteDocument>(path, std::move(*contents));
                    found->second.notes->stageIn(cache->stagingFolderFor(path));
                    cache->followNotes(*found->second.notes);
                }
                // Sent after a failed reading too, with the notes still null, so that nobody goes
                // on waiting for them.
                emit cache->notesRead(path);
            });
        });
}

QString PdfDocumentCache::stagingFolderFor(const QString& path) const
{
    const bool inDataFolder =
        !m_dataFolder.isEmpty() && QFileInfo(path).canonicalFilePath().startsWith(m_dataFolder + '/');
    return inDataFolder ? m_dataFolder : QString();
}

std::shared_ptr<NoteDocument> PdfDocumentCache::notesFor(const QString& path) const
{
    const auto found = m_entries.find(path);
    return found == m_entries.end() ? nullptr : found->second.notes;
}

bool PdfDocumentCache::readsNotes(const QString& path) const
{
    const auto found = m_entries.find(path);
    return found != m_entries.end() && found->second.readingNotes;
}

std::shared_ptr<PdfDocument> PdfDocumentCache::getPDFDoc(const QString& path, const QObject* owner,
                                                         PdfDocument::Problem* problem)
{
    if (const auto found = m_entries.find(path); found != m_entries.end()) {
        // An owner is entered once however often it asks, so one closePDFDoc lets go of it.
        if (std::ranges::find(found->second.owners, owner) == found->second.owners.end())
            found->second.owners.push_back(owner);
        if (problem)
            *problem = PdfDocument::Problem::None;
        return found->second.document;
    }
    // The stamp is taken before the file is opened. If a program replaces the file in between, the
    // stamp is too old and the next check reads the file again; taken afterwards, it would hide
    // the change.
    const std::optional<FileStamp> stamp = FileStamp::Of(path);
    std::shared_ptr<PdfDocument> document = PdfDocument::open(path, problem);
    if (document) {
        m_entries[path] = {document, stamp, nullptr, {owner}};
        readNotes(path);
        watch();
    }
    return document;
}

void PdfDocumentCache::closePDFDoc(const QString& path, const QObject* owner)
{
    const auto found = m_entries.find(path);
    if (found == m_entries.end())
        return;
    std::erase(found->second.owners, owner);
    if (found->second.owners.empty()) {
        m_entries.erase(found);
        watch();
    }
}

void PdfDocumentCache::revertPDFDoc(const QString& path)
{
    revert(path, false);
}

bool PdfDocumentCache::revert(const QString& path, bool keep)
{
    const auto found = m_entries.find(path);
    if (found == m_entries.end())
        return false;
    const std::optional<FileStamp> stamp = FileStamp::Of(path);
    std::shared_ptr<PdfDocument> document = PdfDocument::open(path);
    if (!document && keep)
        return false;
    // Cleared before the notes are touched: followNotes answers their `reverted` signal with
    // another revertPDFDoc while this is set, which would go round again.
    found->second.replaced = false;
    if (document) {
        found->second.document = std::move(document);
        found->second.stamp = stamp;
        // The same notes for every pane, as the file has them.
        if (found->second.notes)
            found->second.notes->revert();
        else if (found->second.readingNotes)
            readNotes(path);
    } else {
        m_entries.erase(found);
        watch();
    }
    emit reverted(path);
    return true;
}

void PdfDocumentCache::followNotes(const NoteDocument& notes)
{
    // The entry is looked up by its notes at each signal rather than by path, since followRename
    // may have given it another key meanwhile, or closePDFDoc removed it.
    const auto entryOf = [this, of = &notes] {
        return std::ranges::find_if(m_entries,
                                    [&](const auto& entry) { return entry.second.notes.get() == of; });
    };
    // Another program may have written the file since it was read, with notes of its own and its objects
    // numbered anew: the notes go into that version, as into one that a sync brings.
    connect(&notes, &NoteDocument::aboutToSave, this, [this, entryOf] {
        const auto found = entryOf();
        if (found == m_entries.end() || found->second.replaced || !found->second.stamp)
            return;
        const std::optional<FileStamp> now = FileStamp::Of(found->first);
        if (now && *now != *found->second.stamp) {
            found->second.replaced = true;
            found->second.notes->fileReplaced();
        }
    });
    // The file saved is the one read now.
    connect(&notes, &NoteDocument::saved, this, [this, entryOf] {
        // Without a new stamp the notes' own save would look like a change by another program. In
        // a replaced entry the old stamp stays, as its pages are still those of the earlier
        // version.
        if (const auto found = entryOf(); found != m_entries.end() && !found->second.replaced)
            found->second.stamp = FileStamp::Of(found->first);
    });
    // Notes saved into another version, or read again from it, go with its pages.
    connect(&notes, &NoteDocument::reverted, this, [this, entryOf] {
        // The key is copied because revert() may erase the entry and still needs the path for its
        // signal.
        if (const auto found = entryOf(); found != m_entries.end() && found->second.replaced)
            revertPDFDoc(QString(found->first));
    });
}

void PdfDocumentCache::followReplacedFiles(bool whileWritten)
{
    // Paths are collected first, since revert() may erase entries, which would upset the loop over
    // the map.
    std::vector<QString> replaced;
    for (auto& [path, entry] : m_entries) {
        const std::optional<FileStamp> now = FileStamp::Of(path);
        if (!now || !entry.stamp || *now == *entry.stamp)
            continue;
        if (entry.notes && entry.notes->isDirty()) {
            entry.replaced = true;
            entry.notes->fileReplaced();
        } else {
            replaced.push_back(path);
        }
    }
    for (const QString& path : replaced)
        revert(path, whileWritten);
}

void PdfDocumentCache::followRename(const QString& read, const QString& path)
{
    const auto found = m_entries.find(read);
    // Notes still being read are read again where the file is now.
    if (read == path || found == m_entries.end() || found->second.readingNotes || m_entries.contains(path))
        return;
    // Taking the node out and putting it back changes the key without copying the entry. The
    // signal comes last, when the map and the watcher already know the new path.
    auto entry = m_entries.extract(found);
    entry.key() = path;
    entry.mapped().document->moveTo(path);
    if (entry.mapped().notes) {
        entry.mapped().notes->moveTo(path);
        entry.mapped().notes->stageIn(stagingFolderFor(path));
    }
    m_entries.insert(std::move(entry));
    watch();
    emit renamed(read, path);
}

bool PdfDocumentCache::isFileRead(const QString& read, const QString& path) const
{
    const auto found = m_entries.find(read);
    const std::optional<FileStamp> now = FileStamp::Of(path);
    // Size and time are left out, so a file written in place since its reading still counts as the
    // same.
    return found != m_entries.end() && found->second.stamp && now && now->isSameFile(*found->second.stamp);
}
