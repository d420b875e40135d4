#pragma once

#include "addin/document/IDocument.h"
#include "citation/IServer.h"
#include "citation/UnformattedSpec.h"

// Finds the records for the temporary citations of one scan, asking the user where the server can't tell.
class CitationResolver {
public:
    CitationResolver(const WT::DocumentPtr& document, const WT::UnformattedSpec& syntax);

    // The citations of the temporary citation in that range; none when it is to stay as it was typed. Throws
    // CUserException when the user ends the scan.
    std::vector<WT::Citation> ProcessMatch(const Word::RangePtr& range);

private:
    // Either way, `citation` then holds what the text says.
    bool resolve(const std::wstring& text, WT::Citation& citation);
    std::vector<WT::Citation> askUser(const std::wstring& text, const Word::RangePtr& range);

    WT::DocumentPtr m_document;
    const WT::UnformattedSpec& m_syntax;
    CBasePtr<WT::IMDLSink> m_sink;
    CBasePtr<WT::IServer> m_server; // From its first use on.
    std::map<std::wstring, WT::Citation> m_resolved;
};
