/*
 * Drives a stepwise bibliography run as a print source: Begin opens the stream and creates the
 * facilitator that DoNext writes through, so it has to come first.
 */
#include "desktop/terms/subject/CProgressiveDS.h"

#include "desktop/terms/subject/CIStreamFacilitator.h"
#include "widgets/progress/QMProgressWindowController.h"

CProgressiveDS::CProgressiveDS(SubjectBibController& controller, QMProgressWindowController* progress)
    : m_controller(controller), m_run(controller), m_progress(progress)
{
}

CProgressiveDS::~CProgressiveDS() = default;

bool CProgressiveDS::Begin(PrintStream::IStream& stream)
{
    const PrintStream::PageLayout layout = m_controller.GetPageLayout();
    stream.Open(layout);
    m_facilitator.emplace(stream, layout.defaultFont);
    m_run.Reset();
    if (m_progress)
        m_progress->beginProgress();
    return true;
}

bool CProgressiveDS::DoNext(PrintStream::IStream& stream)
{
    // Progress is asked before the step, so a cancel writes no further terms; the end and a cancel
    // both close the stream.
    const bool goesOn =
        (!m_progress || m_progress->updateProgress(m_run.writtenTerms())) && m_run.DoNext(*m_facilitator);
    if (!goesOn) {
        if (m_progress)
            m_progress->endProgress();
        stream.Close();
    }
    return goesOn;
}
