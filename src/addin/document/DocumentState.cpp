#include "addin/document/DocumentState.h"

#include "addin/document/IDocument.h"

namespace WT {

namespace {

// Enough for every conversion that a user may undo step by step.
constexpr std::size_t kMostConversionsKept = 250;

} // namespace

const PendingFormat& DocumentState::SetPendingFormat(CitationList citations, LayoutSpec layout)
{
    m_pendingFormat = {++m_lastRequestId, std::move(citations), std::move(layout),
                       m_document.GetWordDocument()->Revision(), shownCitations()};
    return *m_pendingFormat;
}

void DocumentState::ResultApplied()
{
    if (m_pendingFormat)
        m_lastResult = {std::move(m_pendingFormat->shown), shownCitations()};
    ResetPendingFormat();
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
    if (m_acceptedRevision == m_document.GetWordDocument()->Revision())
        return false;
    const std::vector<std::wstring> shown = shownCitations();
    if (shown == *m_acceptedCitations)
        return false;
    if (!m_lastResult || (shown != m_lastResult->before && shown != m_lastResult->after))
        return true;
    UpdateReformatInfo();
    return false;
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

void DocumentState::ResetIgnoredStrings()
{
    m_ignoredStrings.clear();
    m_converted.clear();
}

void DocumentState::NoteConverted(const Word::RangePtr& typed)
{
    m_converted.push_back(convertedAt(typed));
    if (m_converted.size() > kMostConversionsKept)
        m_converted.pop_front();
}

// Undo puts the text back where it was, as the rest of the story was then; an edit since moves or changes it.
bool DocumentState::TakeTurnedBack(const Word::RangePtr& found)
{
    const auto converted = std::ranges::find(m_converted, convertedAt(found));
    if (converted == m_converted.end())
        return false;
    m_converted.erase(converted);
    return true;
}

DocumentState::Converted DocumentState::convertedAt(const Word::RangePtr& range)
{
    return {range->StoryType(), range->Start(), range->Text()};
}

} // namespace WT
