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
    if (!m_pendingFormat)
        return ResetPendingFormat();
    // The citations as the result left them are the ones accepted too: read once for both.
    std::vector<std::wstring> shown = shownCitations();
    m_lastResult = {std::move(m_pendingFormat->shown), shown};
    m_pendingFormat.reset();
    if (m_document.IsValidDocument())
        accept(std::move(shown));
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
    accept(shownCitations());
}

void DocumentState::accept(std::vector<std::wstring> shown)
{
    m_acceptedCitations = std::move(shown);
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
    m_converted.push_back({typed->Duplicate(), typed->Text()});
    if (m_converted.size() > kMostConversionsKept)
        m_converted.pop_front();
}

// Undo puts the text in the place of the field, where the range that followed the field then spans it.
// Deleting the field leaves the range empty, and what is typed there later stays outside it, as does an edit
// at its ends; an edit inside it changes the text.
bool DocumentState::TakeTurnedBack(const Word::RangePtr& found)
{
    const std::wstring text = found->Text();
    const auto spansFound = [&](const Converted& converted) {
        try {
            return converted.text == text && converted.range->InRange(found) &&
                   found->InRange(converted.range);
        } catch (const Word::Error&) {
            return false; // Its story has gone.
        }
    };
    const auto converted = std::ranges::find_if(m_converted, spansFound);
    if (converted == m_converted.end())
        return false;
    m_converted.erase(converted);
    return true;
}

} // namespace WT
