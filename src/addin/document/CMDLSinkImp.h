#pragma once

#include "addin/document/IDocument.h"
#include "citation/IServer.h"

// A document's embedded records, for a server that searches or resolves.
class CMDLSinkImp final : public CBaseObject<WT::IMDLSink> {
public:
    explicit CMDLSinkImp(WT::DocumentPtr document) : m_document(std::move(document)) {}

    std::wstring GetDocName() override { return m_document->GetDocName(); }
    int GetDocID() override { return m_document->GetDocID(); }
    std::vector<WT::Citation> GetCitations() override;

private:
    WT::DocumentPtr m_document;
};

// Whether the citation's record belongs to the document's embedded library.
inline bool HasEmbeddedRecord(const WT::Citation& citation)
{
    return !citation.RecordXML.empty() && !citation.SharedGroups;
}

// The citations that have one, field by field.
std::vector<WT::Citation> GetEmbeddedCitations(WT::IDocument& document);
