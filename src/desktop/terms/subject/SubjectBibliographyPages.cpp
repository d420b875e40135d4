/*
 * Divides the terms into pages by an estimate of their paragraphs, then formats a range of pages
 * into a document only when it is asked for. The division is made once, in the constructor, from
 * the settings of that moment. Later calls look up pages in it and reuse recently formatted
 * documents.
 */
#include "desktop/terms/subject/SubjectBibliographyPages.h"

#include "desktop/terms/subject/CIStreamFacilitator.h"
#include "widgets/styledtext/DocumentStream.h"

#include <algorithm>
#include <ranges>

namespace {

constexpr int kPageParagraphs = 120;
constexpr std::size_t kKeptDocuments = 8;

} // namespace

SubjectBibliographyPages::SubjectBibliographyPages(SubjectBibController& controller)
    : m_controller(controller), m_run(controller)
{
    const int heading = headingParagraphs();
    const bool termsOnly = controller.settings.termsOnly;
    int paragraphs = 2; // The title and the space under it.
    int onPage = kPageParagraphs;
    const auto& terms = m_run.terms();
    // A page closes only between terms, once it holds 120 paragraphs or more. With headings of 3,
    // terms of 50, 80 and 10 records count 53, 83 and 13: the first two fill page 0 with 136, and
    // the third opens page 1 at paragraph 138, the title's 2 included.
    for (std::size_t i = 0; i < terms.size(); ++i) {
        if (onPage >= kPageParagraphs) {
            m_pageTerms.push_back(i);
            m_pageParagraphs.push_back(i == 0 ? 0 : paragraphs);
            onPage = 0;
        }
        const int count = heading + (termsOnly ? 0 : terms[i]->recordCount());
        paragraphs += count;
        onPage += count;
    }
    // A closing entry, so that page p always ends where entry p + 1 begins, the last page too.
    m_pageTerms.push_back(terms.size());
    m_pageParagraphs.push_back(terms.empty() ? 0 : paragraphs);
}

SubjectBibliographyPages::~SubjectBibliographyPages() = default;

int SubjectBibliographyPages::headingParagraphs() const
{
    const auto& settings = m_controller.settings;
    const std::wstring around = SubjectBibController::ParseFormatSymbolics(settings.termsPrefix) +
                                SubjectBibController::ParseFormatSymbolics(settings.termsSuffix);
    // The heading's own paragraph ends with the first break of the suffix.
    return static_cast<int>(std::ranges::count(around, L'\r')) +
           (settings.listOfRecords && !settings.recsSameLine ? 1 : 0);
}

int SubjectBibliographyPages::pageOf(int paragraph) const
{
    // The closing total is left out, as it starts no page. With starts 0 and 138, paragraph 137
    // gives page 0 and 138 gives page 1; anything beyond the end gives the last page.
    const auto after =
        std::ranges::upper_bound(m_pageParagraphs.begin(), m_pageParagraphs.end() - 1, paragraph);
    return std::clamp(static_cast<int>(after - m_pageParagraphs.begin()) - 1, 0,
                      std::max(pageCount() - 1, 0));
}

const SubjectBibliographyPages::Shown& SubjectBibliographyPages::show(int firstPage, int lastPage)
{
    const auto kept = std::ranges::find_if(m_kept, [&](const Shown& shown) {
        return shown.firstPage == firstPage && shown.lastPage == lastPage;
    });
    if (kept != m_kept.end()) {
        // Moves the entry to the front without copying it, so references to it stay valid and the
        // least recently shown is dropped first.
        m_kept.splice(m_kept.begin(), m_kept, kept);
        return m_kept.front();
    }
    Shown shown{.firstPage = firstPage, .lastPage = lastPage, .document = std::make_unique<QTextDocument>()};
    QTextDocument& document = *shown.document;
    document.setUndoRedoEnabled(false);
    const PrintStream::PageLayout layout = m_controller.GetPageLayout();
    document.setDefaultFont(QFont(QString::fromStdWString(std::wstring(layout.defaultFont.font.text())),
                                  std::max<int>(layout.defaultFont.size, 6)));
    DocumentStream stream(document);
    CIStreamFacilitator facilitator(stream, layout.defaultFont);
    for (int page = firstPage; page <= lastPage && page < pageCount(); ++page) {
        // An empty document already counts one block, so the first page is set to block 0
        // explicitly.
        shown.pageBlocks.push_back(document.isEmpty() ? 0 : document.blockCount());
        m_run.WriteTerms(m_pageTerms[page], m_pageTerms[page + 1], facilitator);
    }
    m_kept.push_front(std::move(shown));
    // The one shown before this stays, since a view may still hold it.
    while (m_kept.size() > kKeptDocuments)
        m_kept.pop_back();
    return m_kept.front();
}
