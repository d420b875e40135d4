#pragma once

#include "bibstyle/BibStyleRec.h"
#include "citation/Figure.h"
#include "citation/FormatResult.h"
#include "citation/FormatSpec.h"
#include "citation/UnformattedSpec.h"
#include "engine/automation/CitedRecord.h"
#include "engine/format/AnsweredContext.h"
#include "engine/format/FormatResult.h"

#include <optional>
#include <span>

namespace Engine {

class DocumentRecords;

// Puts one request of the add-in into the formatter's terms, and its result into the add-in's. What the
// formatter needs of the libraries, the style and the user's settings is read as this is made, on the main
// thread, so that it can format on another; the request and its records are its own.
class DocumentFormatter {
public:
    // With the records that the cache keeps for the document. Throws, with a text for the user, when the
    // style can't be read.
    DocumentFormatter(WT::FormatSpec spec, CitationMatcher& matcher, CitedRecordCache& cache);

    // On the main thread, asking the user's settings as it goes.
    WT::FormatResult format();
    // On another thread, one at a time. Nothing when the formatter asked of the user's settings what wasn't
    // answered: answerAsked() on the main thread, then formatAside() again.
    std::optional<WT::FormatResult> formatAside();
    void answerAsked() { m_answers->answerNoted(); }

private:
    void addCitations(std::span<const int> records);
    void addRecords();
    void addCustomCategories(const DocumentRecords& records);
    void answerLibraries();
    // Once, after formatting.
    WT::FormatResult answer();
    void answerCitations();
    void answerCitation(WT::FormattedCitationResult& answer, int position, int groupStart);
    void answerLists();
    void addStyleCategories(const ReferenceList& list);
    WT::ReferenceGroup& referenceGroupOf(const CategoryHeading& heading);
    WT::RecordKeys keysOf(int record) const;

    const WT::FormatSpec m_spec;
    const WT::UnformattedSpec m_syntax;
    Orvane::BibStyleRec m_style;
    std::vector<CitedRecord> m_records; // Values, which hold no library.
    std::vector<int> m_positions;       // Of each of the document's citations among the request's, or kNote.
    std::unique_ptr<AnsweredContext> m_answers;
    FormatRequest m_request; // Its context may be m_answers's.
    FormatResult m_formatted;
    WT::FormatResult m_result;
};

// Formats a document of the add-in on the main thread, with the records that the cache keeps for it. Throws,
// with a text for the user, when the style can't be read.
WT::FormatResult FormatDocument(const WT::FormatSpec& spec, CitationMatcher& matcher,
                                CitedRecordCache& cache);

// Nothing when there is no such style.
std::optional<WT::FigureLayoutSpec> FigureLayoutOf(const std::wstring& styleName);

} // namespace Engine
