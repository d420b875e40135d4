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
    // The records that the user picks, cited as `typed` says; none when it is to be ignored.
    std::vector<WT::Citation> askUser(const std::wstring& text, const WT::Citation& typed,
                                      const Word::RangePtr& range, int othersInGroup);
    std::wstring queryFor(const std::wstring& text, WT::Citation typed) const;
    std::wstring unresolved(const std::wstring& text, const WT::Citation& typed) const;

    WT::DocumentPtr m_document;
    const WT::UnformattedSpec& m_syntax;
    CBasePtr<WT::IMDLSink> m_sink;
    CBasePtr<WT::IServer> m_server; // Each from its first use on.
    CBasePtr<WT::IServer> m_sharedGroupsServer;
    std::map<std::wstring, WT::Citation> m_resolved;
    bool m_ignoresAll = false;
};
