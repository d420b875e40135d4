#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;

// The window of QMProgressWindowController. The user can't close it: Cancel, Escape and the close box all
// call `onCancel`. The key of the application's Quit, which the windows beneath don't get meanwhile, calls
// `onQuit`.
class ProgressDialog : public QDialog {
public:
    ProgressDialog(std::function<void()> onCancel, std::function<void()> onQuit);

    void setPrompt(const QString& prompt);
    void setProgress(int minimum, int maximum, int value);
    void setCancellable(bool cancellable);
    // The work goes on between reports, from the event loop, where Quit can stop it.
    void setWorkOfTheEventLoop(bool eventLoop) { m_workOfTheEventLoop = eventLoop; }
    bool isWorkOfTheEventLoop() const { return m_workOfTheEventLoop; }

private:
    void reject() override { m_onCancel(); }

    std::function<void()> m_onCancel;
    std::function<void()> m_onQuit;
    QLabel* m_prompt;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
    bool m_workOfTheEventLoop = false;
};
