#include "desktop/pdf/PdfDocumentCache.h"

#include "desktop/pdf/pane/PDFContainerController.h"

std::unique_ptr<IPdfPane> PdfDocumentCache::makePane(PDFRecordDataSource& source)
{
    return std::make_unique<PDFContainerController>(source, *this);
}

namespace {

std::shared_ptr<NoteDocument> readNotes(const QString& path)
{
    try {
        return std::make_shared<NoteDocument>(path);
    } catch (const std::exception&) {
        return nullptr; // shown, but without notes
    }
}

} // namespace

std::shared_ptr<NoteDocument> PdfDocumentCache::notesFor(const QString& path) const
{
    const auto found = m_entries.find(path);
    return found == m_entries.end() ? nullptr : found->second.notes;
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
    if (document)
        m_entries[path] = {document, readNotes(path), {owner}};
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
    } else {
        m_entries.erase(found);
    }
    emit reverted(path);
}
