/*
 * Keeps one IDocument for each document it is asked about, in a map keyed by the address of the
 * word processor's object. GetDocument adds an entry on first sight. Entries of closed documents
 * stay until ForgetClosedDocuments or OnAppQuit drops them, so GetDocumentWithID tests validity
 * itself.
 */
#include "addin/document/IDocument.h"

#include "addin/document/WTDocumentImp.h"
#include "addin/document/WordApp.h"

namespace WT {

namespace {

std::map<const Word::Document*, DocumentPtr> g_documents;
int g_lastDocumentId = 0;

} // namespace

DocumentPtr IDocument::GetActiveDocument()
{
    const Word::DocumentPtr active = gWordApp->ActiveDocument();
    return active ? GetDocument(active) : nullptr;
}

DocumentPtr IDocument::GetDocument(const Word::DocumentPtr& document)
{
    if (const auto known = g_documents.find(document.get()); known != g_documents.end())
        return known->second;
    const DocumentPtr added = Orvane::CreateInstance<WTDocumentImp>(document, ++g_lastDocumentId);
    added->DoHideFieldCodesPref();
    // Stored only once it is set up, so a failure above leaves no entry and the next call starts
    // anew.
    return g_documents[document.get()] = added;
}

DocumentPtr IDocument::GetDocument(std::wstring_view name)
{
    return GetDocument(gWordApp->Documents()->Item(name));
}

DocumentPtr IDocument::GetDocumentWithID(int id)
{
    for (const auto& [key, document] : g_documents) {
        if (document->GetDocID() == id && document->IsValidDocument())
            return document;
    }
    return nullptr;
}

std::vector<int> IDocument::ForgetClosedDocuments()
{
    std::vector<int> closed;
    std::erase_if(g_documents, [&](const auto& entry) {
        if (entry.second->IsValidDocument())
            return false;
        // The id is noted before the entry goes.
        closed.push_back(entry.second->GetDocID());
        return true;
    });
    return closed;
}

void IDocument::OnAppQuit()
{
    g_documents.clear();
}

} // namespace WT
