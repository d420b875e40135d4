#pragma once

#include "desktop/terms/subject/IncrementalSubjectBibliography.h"

#include <QTextDocument>

#include <list>
#include <memory>
#include <vector>

// The subject bibliography as the window shows it: its terms cut into pages of some hundred paragraphs,
// counted from the gathered terms, and a few neighbouring pages formatted into a document only when they are
// shown. The documents of the last few shown are kept.
class SubjectBibliographyPages {
public:
    // Pages from the first to the last, one after the other in one document.
    struct Shown {
        int firstPage = 0;
        int lastPage = 0;
        std::unique_ptr<QTextDocument> document;
        std::vector<int> pageBlocks; // Where each of its pages begins.
    };

    explicit SubjectBibliographyPages(SubjectBibController& controller);
    ~SubjectBibliographyPages();

    int pageCount() const { return static_cast<int>(m_pageTerms.size()) - 1; }
    // As counted from the terms: a heading's paragraphs and one for each reference.
    int paragraphCount() const { return m_pageParagraphs.back(); }
    int firstParagraph(int page) const { return m_pageParagraphs[page]; }
    int pageOf(int paragraph) const;
    // Formats what isn't kept. Throws when a term can't be written.
    const Shown& show(int firstPage, int lastPage);

private:
    int headingParagraphs() const;

    SubjectBibController& m_controller;
    IncrementalSubjectBibliography m_run;
    std::vector<std::size_t> m_pageTerms; // The first term of each page, and the end.
    std::vector<int> m_pageParagraphs;    // The first paragraph of each page, and the end.
    std::list<Shown> m_kept;              // The last shown first.
};
