#pragma once

#include "addin/document/IDocument.h"
#include "addin/document/results/CitationGroup.h"

// Writes a format result into the document whose pending request it answers, as one undo step.
class ResultTask {
public:
    ResultTask(WT::IDocument& document, const WT::PendingFormat& request, const WT::FormatResult& result);

    void DoResult();

private:
    void DoCitations();
    void DoRefList();
    void DoHyperlinks();
    void DoRemappedReferenceKeys();

    void updateSectionLists();
    void prepareCategoryStyles();
    void storeCategories();

    WT::IDocument& m_document;
    WT::StoredSettings& m_settings;
    const WT::LayoutSpec& m_layout;
    const WT::FormatResult& m_result;
    std::vector<CitationGroup> m_groups;
};

enum class FormatOutcome {
    Applied,
    Superseded, // It answers no request that is still waited for.
    Failed,     // It is empty, and the server has told the user why.
    Outdated,   // The citations have changed meanwhile. The request stays pending, to be made again.
    Misplaced,  // The style puts citations elsewhere, as was not known: the same, once they are moved.
};

// Applies the result if it still fits the document. Should that fail, the request is no longer pending.
FormatOutcome ApplyFormatResult(WT::IDocument& document, const WT::FormatResult& result);
