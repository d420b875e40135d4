#pragma once

#include "addin/link/DeferredCommands.h"
#include "addin/link/DocumentSinks.h"
#include "citation/FormatResult.h"

#include <QDeadlineTimer>
#include <QTimer>

#include <map>

namespace Automation {
enum class ClientSinkCall;
class Request;
} // namespace Automation

// What the desktop application's events lead to. Only commands may be left unset.
struct AddinCallbacks {
    std::function<void()> activateWord;
    // While one is, a further command is refused with a beep.
    std::function<bool()> isCommandRunning;

    // Commands: each goes through the same entry point as one from the ribbon. Insert Selected Citations
    // carries the records that the user chose, for IServer::GetSelectedRefs; none from an older sender.
    std::function<void(const std::wstring& chosen)> insertSelectedCitations;
    std::function<void()> showBibliographySettings;
    std::function<void()> showPreferences;
    std::function<void()> importEmbeddedLibrary;

    std::function<void(const std::wstring& oldAuthor, const std::wstring& oldYear,
                       const std::wstring& newAuthor, const std::wstring& newYear)>
        notifyChangedRecord;
    std::function<void()> notifyChangedStyles;
    // Once for each request that was accepted, for the document that the result names. The result is empty
    // when formatting failed or the desktop application has gone.
    std::function<void(WT::FormatResult result)> queueFormatResult;
};

// Answers the events that the desktop application sends the add-in.
class InkwAEHandler : public QObject {
    Q_OBJECT

public:
    using FormatRequest = std::pair<int, int>; // The ids of document and request.

    static InkwAEHandler& sharedInstance();

    // At the add-in's start and end.
    void registerHandlers(AddinCallbacks callbacks);
    void unregisterHandlers();

    bool isAwaitingFormatResult() const { return !m_formatRequests.empty(); }

    // For the calling side.
    void watch(Platform::EventConnection& link);
    DocumentSinks& documentSinks() { return m_documentSinks; }
    // Before the request goes out, since its result may come while the call waits.
    void expectFormatResult(FormatRequest request) { m_formatRequests[request] = QDeadlineTimer::Forever; }
    // Once the server has taken the request. Its document is given an empty result after the time-out, which
    // lets background scanning go on, and the user is told; the result, should it come later, is dropped.
    void awaitFormatResult(FormatRequest request, std::chrono::milliseconds timeout);
    bool forgetFormatRequest(FormatRequest request);
    // The result of a server that answers a request at once, to be applied as the desktop's are.
    void deliverFormatResult(WT::FormatResult result);
    int shutdownCount() const { return m_shutdownCount; }

signals:
    // Neither comes inside a call that is waiting for its reply. Changes in quick succession are told once.
    void libraryDidChange();
    // Also when the link breaks. Record sets are of no use from now on.
    void quillmarkIsShuttingDown();

private:
    InkwAEHandler();

    Platform::EventReply dispatch(const Platform::Event& event, const Platform::EventConnection& sender);
    Platform::EventReply dispatchClientCall(Automation::ClientSinkCall call,
                                            const Automation::Request& request);
    void invokeCommand(const std::function<void()>& command, bool activateFirst);
    void insertSelectedCitations(const Automation::Request& request);
    void onFormatResult(const Automation::Request& request);
    void deliver(FormatRequest request, WT::FormatResult result);
    void scheduleFormatDeadline();
    void onFormatDeadline();
    void onShuttingDown();
    void onDisconnected();

    AddinCallbacks m_callbacks;
    DocumentSinks m_documentSinks;
    DeferredCommands m_deferred;
    std::shared_ptr<bool> m_lastInsertWithdrawn = std::make_shared<bool>(false);
    std::map<FormatRequest, QDeadlineTimer> m_formatRequests; // By when each result is due.
    QTimer m_formatDeadline;
    QTimer m_libraryChangeDelay;
    int m_shutdownCount = 0;
};
