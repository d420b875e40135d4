#pragma once

#include "writer/host/AddInHost.h"
#include "writer/host/Request.h"

class QKeyEvent;

namespace Writer {

class DocumentWindow;

// The word processor's windows, one for each open document, and what is common to them: the File commands,
// the keys that run the add-in's commands, and the requests of other programs.
class Desk : public QObject, public Screen {
public:
    explicit Desk(AddInHost& host);
    ~Desk() override;

    // Opens the files, or else a new document; what fails is reported.
    void start(const Request& request);
    DocumentWindow* windowOf(const OpenDocument& document) const;

    void bringToFront(OpenDocument& document) override;
    bool isTextInFront() const override;
    void showStyleDialog(OpenDocument& document) override;
    std::wstring commandOnKey(QKeyCombination key) const override;

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool runBoundKey(QKeyEvent& key);
    void handleCommands();
    void quit();
    void quitOnceLoopsReturn();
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
};

} // namespace Writer
