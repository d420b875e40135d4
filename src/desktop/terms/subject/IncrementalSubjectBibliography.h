#pragma once

#include "desktop/terms/subject/CIStreamFacilitator.h"
#include "desktop/terms/subject/SubjectBibController.h"
#include "foundation/files/CPath.h"

// Writes the chosen terms of a subject bibliography a few at a step, each as a heading and its references in
// the output style, so that the caller can show progress and stop between steps. While a run goes on, the
// style with the setup dialog's edits lies in a file of its own, which the references are formatted with.
class IncrementalSubjectBibliography {
public:
    explicit IncrementalSubjectBibliography(SubjectBibController& controller);
    ~IncrementalSubjectBibliography();

    int termCount() const { return static_cast<int>(m_terms.size()); }
    int writtenTerms() const { return static_cast<int>(m_cursor); }
    // In the order they are written.
    const std::vector<const termCriteria*>& terms() const { return m_terms; }
    // To write it all again.
    void Reset();
    // False at the end, when nothing was written. Throws when a term can't be written.
    bool DoNext(CIStreamFacilitator& facilitator);
    // The terms from `first` to before `last` as they stand in the whole, after the title when `first` is the
    // first; for a part of it alone.
    void WriteTerms(std::size_t first, std::size_t last, CIStreamFacilitator& facilitator);

    // Where the run's style is written.
    static CPath TemporaryStylePath();

private:
    void SaveStyle();
    void BeginTerm(const termCriteria& term, CIStreamFacilitator& facilitator) const;

    SubjectBibController& m_controller;
    std::vector<const termCriteria*> m_terms;
    std::vector<std::int64_t> m_firstNumbers; // Of each term's first reference.
    std::size_t m_cursor = 0;
    std::wstring m_stylePath; // Of the style that the references are written in, once saved.
};
