#pragma once

#include "desktop/terms/subject/IncrementalSubjectBibliography.h"
#include "foundation/streams/PrintStream.h"

#include <optional>

class QMProgressWindowController;

// A progressive data source (DS) for printing: a subject bibliography as a document, for a file or for paper,
// a few terms at a step. Cancel in the progress window ends the document after the terms written so far.
class CProgressiveDS : public PrintStream::IDataSource {
public:
    // The progress window may be null.
    CProgressiveDS(SubjectBibController& controller, QMProgressWindowController* progress);
    ~CProgressiveDS() override;

    bool Begin(PrintStream::IStream& stream) override;
    bool DoNext(PrintStream::IStream& stream) override;

private:
    SubjectBibController& m_controller;
    IncrementalSubjectBibliography m_run;
    QMProgressWindowController* m_progress;
    std::optional<CIStreamFacilitator> m_facilitator;
};
