/*
 * Connects OVServices::IProgress to the progress window controller in two ways. One class owns its
 * controller: a begin makes it or takes the one still there, reports go to it, and an end lets go
 * of it. The other borrows a controller run elsewhere, and passes on nothing but the question
 * whether to go on. The functions at the end pick the class and how it treats a cancel.
 */
#include "widgets/progress/ProgressCallback.h"

#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "widgets/progress/QMProgressWindowController.h"

#include <optional>

namespace Quillmark {
namespace {

class IProgressCallbackImp : public CBaseObject<OVServices::IProgress> {
public:
    enum class Cancel { AsksFirst, AtOnce };

    explicit IProgressCallbackImp(Cancel cancel = Cancel::AsksFirst) : m_cancel(cancel) {}
    explicit IProgressCallbackImp(std::string promptWithoutCancel)
        : m_promptWithoutCancel(std::move(promptWithoutCancel))
    {
    }

    void BeginProgress(int minimum, int maximum, std::string_view prompt) override
    {
        // Work that asks for a cancellable begin still gets a window without Cancel when a fixed
        // prompt was given.
        if (m_promptWithoutCancel)
            return BeginProgressNoCancel(minimum, maximum, prompt);
        prepare(minimum, maximum, prompt).beginProgress();
    }

    void BeginProgressNoCancel(int minimum, int maximum, std::string_view prompt) override
    {
        prepare(minimum, maximum, prompt).beginProgressNoCancel();
    }

    void EndProgress() override
    {
        // The member is emptied before the window ends, so a call arriving meanwhile finds no
        // window, and a second end does nothing.
        if (const auto window = std::exchange(m_window, nullptr))
            window->endProgress();
    }

    bool IncrementProgress() override { return m_window && held()->incrementProgress(); }
    bool UpdateProgress(int value) override { return m_window && held()->updateProgress(value); }
    // Without a window, before a begin or after an end, this returns true, while the two reports
    // above return false.
    bool CheckProgress() override { return !m_window || held()->checkProgress(); }
    bool IsIndeterminate() const override { return m_window && m_window->isIndeterminate(); }

private:
    // An event served during a report can end the progress; the window has to outlast that report.
    std::shared_ptr<QMProgressWindowController> held() const { return m_window; }

    QMProgressWindowController& prepare(int minimum, int maximum, std::string_view prompt)
    {
        if (!m_window) {
            m_window = std::make_shared<QMProgressWindowController>(QString());
            // Needed only when the window is made: a begin after an end makes a new one and passes
            // here again.
            if (m_cancel == Cancel::AtOnce)
                m_window->setCancelsAtOnce(qLocalString("Cancelling…"));
        }
        if (m_promptWithoutCancel)
            prompt = *m_promptWithoutCancel;
        // This also holds for a fixed prompt: an empty one leaves the window's prompt untouched.
        if (!prompt.empty())
            m_window->setPrompt(ToQString(prompt));
        m_window->setRange(minimum, maximum);
        return *m_window;
    }

    std::shared_ptr<QMProgressWindowController> m_window;
    Cancel m_cancel = Cancel::AsksFirst;
    // Having a value, even an empty string, is what rules out Cancel.
    std::optional<std::string> m_promptWithoutCancel;
};

// Ignores the begin, the end and the values of a step, since the bar belongs to the whole
// operation. Increments and updates come down to checkProgress, so a step counting to 500 doesn't
// move the bar, yet each report still learns whether to go on.
class StepProgress : public CBaseObject<OVServices::IProgress> {
public:
    explicit StepProgress(QMProgressWindowController& whole) : m_whole(whole) {}

    void BeginProgress(int, int, std::string_view) override {}
    void BeginProgressNoCancel(int, int, std::string_view) override {}
    void EndProgress() override {}
    bool IncrementProgress() override { return CheckProgress(); }
    bool UpdateProgress(int) override { return CheckProgress(); }
    bool CheckProgress() override { return m_whole.checkProgress(); }
    bool IsIndeterminate() const override { return true; }

private:
    QMProgressWindowController& m_whole;
};

} // namespace

CBasePtr<OVServices::IProgress> CreateProgressCallback()
{
    return CreateInstance<IProgressCallbackImp>();
}

CBasePtr<OVServices::IProgress> CreateUndoableProgress()
{
    return CreateInstance<IProgressCallbackImp>(IProgressCallbackImp::Cancel::AtOnce);
}

CBasePtr<OVServices::IProgress> CreateProgressWithoutCancel(std::string prompt)
{
    // The string argument selects the constructor that sets the fixed prompt.
    return CreateInstance<IProgressCallbackImp>(std::move(prompt));
}

CBasePtr<OVServices::IProgress> CreateStepProgress(QMProgressWindowController& whole)
{
    return CreateInstance<StepProgress>(whole);
}

} // namespace Quillmark
