#include "desktop/pdf/PdfDocumentCache.h"

#include "desktop/pdf/pane/PDFContainerController.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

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
    std::shared_ptr<PdfDocument> document = PdfDocument::open(path, problem);
    if (document) {
        m_entries[path] = {document, nullptr, {owner}};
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
    if (std::shared_ptr<PdfDocument> document = PdfDocument::open(path)) {
        found->second.document = std::move(document);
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
