#pragma once

#include "writer/host/AddInHost.h"
#include "writer/host/Request.h"

#include <functional>

class QKeyEvent;
class ScopedAlertPresenter;
class ScopedFilePanelPresenter;

namespace Platform {
class TerminationSignal;
}

namespace Writer {

class DocumentWindow;

// The word processor's windows, one for each open document, and what is common to them: the File commands,
// the keys that run the add-in's commands, the requests of other programs, and the end of the desktop's
// session.
class Desk : public QObject, public Screen {
public:
    explicit Desk(AddInHost& host);
    ~Desk() override;

    // Opens the files, or else a new document; what fails is reported.
    void start(const Request& request);
    // The session manager's request for the data, as it comes before the session ends: each document with
    // unsaved changes asks, as Quit does, whether to save them, if `mayAsk` answers that the user may be
    // asked. False when the user chose Cancel, or a document could not be saved: the session is not to end.
    bool commitData(const std::function<bool()>& mayAsk);
    // Once SIGTERM, or the end of the session, has come: the loops are left, and whatever is asked
    // meanwhile is declined, as the log tells. The program is to end without its loop.
    bool isEnding() const { return m_unattendedAlerts != nullptr; }
    // What is open closes without a question, and what isn't saved stays unsaved.
    void closeAll();
    DocumentWindow* windowOf(const OpenDocument& document) const;

    void bringToFront(OpenDocument& document) override;
    bool isTextInFront() const override;
    void showStyleDialog(OpenDocument& document) override;
    std::uintptr_t windowHandleOf(const OpenDocument& document) const override;
    std::wstring commandOnKey(QKeyCombination key) const override;

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool runBoundKey(QKeyEvent& key);
    void handleCommands();
    void quit();
    void quitOnceLoopsReturn();
    void endUnasked();
    void handleEvents();
    void addWindow(OpenDocument* document);
    void askAndOpen();
    // An untouched, empty document makes way for what this opens.
    void openInPlaceOfBlank(const std::function<void()>& open);
    void runWhenIdle(Request request);
    void showCursor();

    AddInHost& m_host;
    WordProcessor& m_processor;
    std::vector<QPointer<DocumentWindow>> m_windows;
    bool m_showsWaitCursor = false;
    bool m_quitAwaitsLoops = false;
    std::unique_ptr<ScopedAlertPresenter> m_unattendedAlerts;
    std::unique_ptr<ScopedFilePanelPresenter> m_unattendedPanels;
    std::unique_ptr<Platform::TerminationSignal> m_terminationSignal;
};

} // namespace Writer
