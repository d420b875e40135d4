#include "desktop/pdf/PdfDocumentCache.h"

#include "desktop/pdf/annotations/NoteDocument.h"
#include "desktop/pdf/pane/PDFContainerController.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QThreadPool>

#include <sys/stat.h>

std::optional<PdfDocumentCache::FileStamp> PdfDocumentCache::FileStamp::Of(const QString& path)
{
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return FileStamp{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
                     static_cast<std::int64_t>(status.st_size),
                     static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 +
                         status.st_mtim.tv_nsec};
}

std::unique_ptr<IPdfPane> PdfDocumentCache::makePane(PDFRecordDataSource& source)
{
    return std::make_unique<PDFContainerController>(source, *this);
}

void PdfDocumentCache::readNotes(const QString& path)
{
    Entry& entry = m_entries.at(path);
    entry.readingNotes = true;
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
                if (contents)
                    found->second.notes = std::make_shared<NoteDocument>(path, std::move(*contents));
                emit cache->notesRead(path);
            });
        });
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
        if (std::ranges::find(found->second.owners, owner) == found->second.owners.end())
            found->second.owners.push_back(owner);
        if (problem)
            *problem = PdfDocument::Problem::None;
        return found->second.document;
    }
    const std::optional<FileStamp> stamp = FileStamp::Of(path);
    std::shared_ptr<PdfDocument> document = PdfDocument::open(path, problem);
    if (document) {
        m_entries[path] = {document, stamp, nullptr, {owner}};
        readNotes(path);
    }
    return document;
}

void PdfDocumentCache::closePDFDoc(const QString& path, const QObject* owner)
{
    const auto found = m_entries.find(path);
    if (found == m_entries.end())
        return;
    std::erase(found->second.owners, owner);
    if (found->second.owners.empty())
        m_entries.erase(found);
}

void PdfDocumentCache::revertPDFDoc(const QString& path)
{
    const auto found = m_entries.find(path);
    if (found == m_entries.end())
        return;
    const std::optional<FileStamp> stamp = FileStamp::Of(path);
    if (std::shared_ptr<PdfDocument> document = PdfDocument::open(path)) {
        found->second.document = std::move(document);
        found->second.stamp = stamp;
        // The same notes for every pane, as the file has them.
        if (found->second.notes)
            found->second.notes->revert();
        else if (found->second.readingNotes)
            readNotes(path);
    } else {
        m_entries.erase(found);
    }
    emit reverted(path);
}

void PdfDocumentCache::followReplacedFiles()
{
    std::vector<QString> replaced;
    for (const auto& [path, entry] : m_entries) {
        const std::optional<FileStamp> now = FileStamp::Of(path);
        if (now && entry.stamp && *now != *entry.stamp && !(entry.notes && entry.notes->isDirty()))
            replaced.push_back(path);
    }
    for (const QString& path : replaced)
        revertPDFDoc(path);
}

bool PdfDocumentCache::isFileRead(const QString& read, const QString& path) const
{
    const auto found = m_entries.find(read);
    const std::optional<FileStamp> now = FileStamp::Of(path);
    return found != m_entries.end() && found->second.stamp && now && now->isSameFile(*found->second.stamp);
}
