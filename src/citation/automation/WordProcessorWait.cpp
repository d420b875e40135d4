/*
 * Makes the progress only when a wait is first checked, so an answer that comes before that shows
 * none.
 */
#include "citation/automation/WordProcessorWait.h"

#include "foundation/strings/LocalString.h"

namespace Automation {

WordProcessorWait::WordProcessorWait(std::function<CBasePtr<OVServices::IProgress>()> make)
    : m_make(std::move(make))
{
}

WordProcessorWait::~WordProcessorWait()
{
    if (m_progress)
        m_progress->EndProgress();
}

Platform::EventConnection::KeepWaiting WordProcessorWait::check()
{
    // Later checks, also those of another wait on this object, go on with the same progress.
    return [this] {
        if (!m_progress) {
            m_progress = m_make();
            m_progress->BeginProgress(0, 0, Common::LocalString("Waiting for the word processor to answer…"));
        }
        return m_progress->CheckProgress();
    };
}

} // namespace Automation
