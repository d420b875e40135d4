#pragma once

#include "desktop/shell/features/Feature.h"

#include <memory>

class SubjectBibController;

// Term lists: the Tools menu's commands for them, which also serve the field rows of the editors and the
// search, and the subject bibliography.
class TermsFeature : public Feature {
public:
    TermsFeature();
    ~TermsFeature() override;

    void initialize() override;
    void attach(ILibraryWindow& library) override;

    // Runs the whole command on the shown references: fields, terms, then the window.
    void doSubjectBibliography(ILibraryWindow& library);

private:
    std::unique_ptr<SubjectBibController> m_subjectBibliography; // From the first use.
};
