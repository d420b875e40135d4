#pragma once

#include "addin/document/CitationList.h"
#include "citation/DocumentSettings.h"

#include <set>

namespace WT {

// A format request that a server hasn't answered yet.
struct PendingFormat {
    int requestId = 0;
    CitationList citations;
    LayoutSpec layout;
    std::uint64_t revision = 0; // The document's, when the request went out.
};

// What the add-in remembers of a document between commands and scans, without storing it there.
class DocumentState {
public:
    explicit DocumentState(IDocument& document) : m_document(document) {}

    const std::optional<PendingFormat>& pendingFormat() const { return m_pendingFormat; }
    // A request that was still pending is superseded.
    const PendingFormat& SetPendingFormat(CitationList citations, LayoutSpec layout);
    // Also accepts the citations as they are now.
    void ResetPendingFormat();

    // Whether citations were added, removed, moved or typed into since they were last accepted. The first
    // call accepts them.
    bool NeedsReformat();
    void UpdateReformatInfo();

    // The temporary citations that the user chose to leave as they are.
    void AddIgnoredString(std::wstring text) { m_ignoredStrings.insert(std::move(text)); }
    bool IsIgnoredString(const std::wstring& text) const { return m_ignoredStrings.contains(text); }
    void ResetIgnoredStrings() { m_ignoredStrings.clear(); }

private:
    std::vector<std::wstring> shownCitations() const;

    IDocument& m_document;
    std::optional<PendingFormat> m_pendingFormat;
    int m_lastRequestId = 0;
    std::optional<std::vector<std::wstring>> m_acceptedCitations;
    std::uint64_t m_acceptedRevision = 0;
    std::set<std::wstring> m_ignoredStrings;
};

} // namespace WT
