#pragma once

#include "addin/document/CitationList.h"
#include "citation/DocumentSettings.h"
#include "citation/FormatResult.h"

#include <deque>
#include <set>

namespace WT {

// A format request that a server hasn't answered yet.
struct PendingFormat {
    int requestId = 0;
    CitationList citations;
    LayoutSpec layout;
    std::uint64_t revision = 0;      // The document's, when the request went out.
    std::vector<std::wstring> shown; // What the citations showed then.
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
    // Once the pending request's result is in the document.
    void ResultApplied();

    // Whether citations were added, removed, moved or typed into since they were last accepted. The first
    // call accepts them. Citations that show what they showed just before or after the last result was
    // applied, as an undo or a redo of it leaves them, are accepted as they are: what the user undid stays
    // undone until the citations are edited.
    bool NeedsReformat();
    void UpdateReformatInfo();

    // Where the server last said that a style puts citations, for this document or another; Unsaid until it
    // has.
    CitationPlace PlaceOfCitations(const std::wstring& style) const
    {
        const auto found = s_placesOfCitations.find(style);
        return found == s_placesOfCitations.end() ? CitationPlace::Unsaid : found->second;
    }
    void NotePlaceOfCitations(const std::wstring& style, CitationPlace place)
    {
        s_placesOfCitations[style] = place;
    }

    // The temporary citations that the user chose to leave as they are.
    void AddIgnoredString(std::wstring text) { m_ignoredStrings.insert(std::move(text)); }
    bool IsIgnoredString(const std::wstring& text) const { return m_ignoredStrings.contains(text); }
    // Also forgets the temporary citations that were turned into fields.
    void ResetIgnoredStrings();

    // Before a temporary citation becomes a field.
    void NoteConverted(const Word::RangePtr& typed);
    // Whether a temporary citation is one that became a field and that undoing that put back, not one typed
    // again where its field was deleted. Answers so once.
    bool TakeTurnedBack(const Word::RangePtr& found);

private:
    struct Converted {
        Word::RangePtr range; // Follows the edits: the field, then what takes its place.
        std::wstring text;
    };
    struct AppliedResult {
        std::vector<std::wstring> before, after;
    };

    std::vector<std::wstring> shownCitations() const;
    // As the citations that the document shows at its revision now.
    void accept(std::vector<std::wstring> shown);

    IDocument& m_document;
    std::optional<PendingFormat> m_pendingFormat;
    int m_lastRequestId = 0;
    std::optional<std::vector<std::wstring>> m_acceptedCitations;
    std::uint64_t m_acceptedRevision = 0;
    std::optional<AppliedResult> m_lastResult;
    std::set<std::wstring> m_ignoredStrings;
    // A style puts them in the same place in every document.
    static inline std::map<std::wstring, CitationPlace> s_placesOfCitations;
    std::deque<Converted> m_converted;
};

} // namespace WT
