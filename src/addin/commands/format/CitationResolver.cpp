#include "addin/commands/format/CitationResolver.h"

#include "addin/commands/Preconditions.h"
#include "addin/document/CMDLSinkImp.h"
#include "addin/document/Guards.h"
#include "addin/document/WTProgress.h"
#include "addin/messages/Failures.h"

CitationResolver::CitationResolver(const WT::DocumentPtr& document, const WT::UnformattedSpec& syntax)
    : m_document(document), m_syntax(syntax)
{
}

std::vector<WT::Citation> CitationResolver::ProcessMatch(const Word::RangePtr& range)
{
    const std::vector<std::wstring> texts =
        m_syntax.ExtractCitations(m_syntax.StripDelimiters(range->Text()));
    WT::DocumentState& state = m_document->GetDocState();
    if (texts.size() > WT::kMaxCitationsInGroup ||
        std::ranges::any_of(texts, [&](const std::wstring& text) { return state.IsIgnoredString(text); }))
        return {};

    std::vector<WT::Citation> citations;
    for (const std::wstring& text : texts) {
        if (WT::Citation citation; resolve(text, citation)) {
            citations.push_back(std::move(citation));
        } else if (const std::vector<WT::Citation> chosen = askUser(text, range); !chosen.empty()) {
            citations.insert(citations.end(), chosen.begin(), chosen.end());
        } else {
            state.AddIgnoredString(text);
            return {};
        }
    }
    return citations;
}

bool CitationResolver::resolve(const std::wstring& text, WT::Citation& citation)
{
    if (const auto known = m_resolved.find(text); known != m_resolved.end()) {
        citation = known->second;
        return true;
    }
    const bool isFirstCall = !m_server;
    if (isFirstCall) {
        const WTProgress::Hidden hidden;
        m_server = WT::IServer::CreateInstance();
        // Lending it costs a message for each call.
        if (!m_document->GetCitations().empty())
            m_sink = CreateInstance<CMDLSinkImp>(m_document);
        if (!ValidateOpenLibraries(*m_server))
            throw CUserException();
    }
    if (!m_server->ResolveUnformatted(text, citation, m_sink.get(), isFirstCall))
        return false;
    m_resolved.emplace(text, citation);
    return true;
}

std::vector<WT::Citation> CitationResolver::askUser(const std::wstring& text, const Word::RangePtr& range)
{
    const WTProgress::Hidden hidden;
    range->Select();
    const WT::stRestoreScreenUpdating screen;
    const DialogResult answer = InkMessageBox(
        wLocalString("IDS_ADDIN_UNRESOLVED", m_syntax.UnescapeReserved(text)), MessageButtons::OkCancel);
    m_document->GetSelection()->Collapse(Word::CollapseDirection::End);
    if (answer == DialogResult::Ok)
        return {};
    // Or the background scan would ask the same again at once.
    m_document->settings().SuspendBackgroundScanning();
    throw CUserException();
}
