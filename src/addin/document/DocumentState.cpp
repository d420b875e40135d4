#include "addin/document/DocumentState.h"

#include "addin/document/IDocument.h"

namespace WT {

const PendingFormat& DocumentState::SetPendingFormat(CitationList citations, LayoutSpec layout)
{
    m_pendingFormat = {++m_lastRequestId, std::move(citations), std::move(layout),
                       m_document.GetWordDocument()->Revision()};
    return *m_pendingFormat;
}

void DocumentState::ResetPendingFormat()
{
    m_pendingFormat.reset();
    if (m_document.IsValidDocument())
        UpdateReformatInfo();
}

bool DocumentState::NeedsReformat()
{
    if (!m_acceptedCitations)
        UpdateReformatInfo();
    return m_acceptedRevision != m_document.GetWordDocument()->Revision() &&
           *m_acceptedCitations != shownCitations();
}

void DocumentState::UpdateReformatInfo()
{
    m_acceptedCitations = shownCitations();
    m_acceptedRevision = m_document.GetWordDocument()->Revision();
}

std::vector<std::wstring> DocumentState::shownCitations() const
{
    std::vector<std::wstring> texts;
    for (const CitationPtr& citation : m_document.GetCitations())
        texts.push_back(citation->GetField()->Result()->Text());
    return texts;
}

} // namespace WT
