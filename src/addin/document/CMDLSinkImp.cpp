/*
 * Gathers a document's citations by walking its fields and keeping those that HasEmbeddedRecord
 * accepts; the sink passes in its own document.
 */
#include "addin/document/CMDLSinkImp.h"

std::vector<WT::Citation> CMDLSinkImp::GetCitations()
{
    return GetEmbeddedCitations(*m_document);
}

std::vector<WT::Citation> GetEmbeddedCitations(WT::IDocument& document)
{
    std::vector<WT::Citation> citations;
    for (const WT::CitationPtr& field : document.GetCitations())
        std::ranges::copy_if(field->GetData(), std::back_inserter(citations), HasEmbeddedRecord);
    return citations;
}
