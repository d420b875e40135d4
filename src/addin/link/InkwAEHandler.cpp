/*
 * Turns the events that the desktop application sends into calls of the add-in's callbacks, calls
 * of lent document sinks, or Qt signals. dispatch sorts them by event id and makes a reply of what
 * a handler returns or throws. Commands and signals go through m_deferred instead of being run
 * inside the event. A format request stays in m_formatRequests from expectFormatResult until its
 * result, a time-out, a failed send or a broken link takes it out, and only the one who takes it
 * out may answer it.
 */
#include "addin/link/InkwAEHandler.h"

#include "addin/link/CAEDispatchDriver.h"
#include "addin/messages/Failures.h"
#include "addin/messages/InkMessageBox.h"
#include "addin/prefs/AddinBuild.h"
#include "addin/prefs/QMKeyboardPrefs.h"
#include "addin/prefs/QMPrefs.h"
#include "citation/automation/Dispatch.h"
#include "foundation/strings/LocalString.h"
#include "platform/events/EventEndpoint.h"

#include <QApplication>

using namespace Automation;
using namespace std::chrono_literals;
using Platform::AddinEvent;
using Platform::EventConnection;
using Platform::EventEndpoint;
using Platform::EventReply;

namespace {

// Each change starts the wait anew, so changes at 0, 300 and 600 ms lead to one signal, at about
// 1100 ms.
constexpr auto kLibraryChangeDelay = 500ms;
// What the application is told of a status that a lower layer of a handler gave up with.
constexpr const char* kFailedWithStatus = "An error occurred. ID = %d";

// Events that are another way to make a call.
constexpr std::pair<AddinEvent, ClientSinkCall> kCallsByEvent[] = {
    {AddinEvent::ActivateWord, ClientSinkCall::ActivateWord},
    {AddinEvent::InsertCitations, ClientSinkCall::InsertSelectedCitations},
    {AddinEvent::FormatBibliography, ClientSinkCall::ShowBibliographySettings},
    {AddinEvent::ShowPreferences, ClientSinkCall::ShowPreferences},
    {AddinEvent::ImportEmbeddedLibrary, ClientSinkCall::ImportEmbeddedLibrary},
    {AddinEvent::GetKeyboardBinding, ClientSinkCall::GetKeyboardBinding},
};

// Used for both setting and removing the handlers, so the two can't drift apart. An event that
// dispatch is to handle has to be listed here or in kCallsByEvent.
std::vector<FourCC> handledEvents()
{
    std::vector<FourCC> ids{FourCC(AddinEvent::Ping),
                            FourCC(AddinEvent::LibraryChanged),
                            FourCC(AddinEvent::ShuttingDown),
                            FourCC(AddinEvent::WithdrawInsertCitations),
                            kInterfaceOf<ClientSinkCall>,
                            kInterfaceOf<DocumentSinkCall>,
                            kFormatResult};
    for (const auto& [event, call] : kCallsByEvent)
        ids.push_back(FourCC(event));
    return ids;
}

// Packs a shortcut into 32 bits: modifiers in the upper half, character and the low 16 bits of the
// key value or'ed together below. Modifiers 2, no character and key value 0x70 give 0x00020070.
std::uint32_t keyboardBinding(int command)
{
    const Quillmark::HotKey hotKey = QMKeyboardPrefs::GetHotKey(command);
    return std::uint32_t{hotKey.modifiers} << 16 | hotKey.character | (hotKey.keyValue & 0xFFFF);
}

} // namespace

InkwAEHandler& InkwAEHandler::sharedInstance()
{
    // Never destroyed: record sets may be released until the process ends.
    static auto* const handler = new InkwAEHandler;
    return *handler;
}

InkwAEHandler::InkwAEHandler()
{
    m_libraryChangeDelay.setSingleShot(true);
    m_libraryChangeDelay.setInterval(kLibraryChangeDelay);
    connect(&m_libraryChangeDelay, &QTimer::timeout, this,
            [this] { m_deferred.runSoon([this] { emit libraryDidChange(); }); });
    m_formatDeadline.setSingleShot(true);
    connect(&m_formatDeadline, &QTimer::timeout, this, &InkwAEHandler::onFormatDeadline);
}

void InkwAEHandler::registerHandlers(AddinCallbacks callbacks)
{
    m_callbacks = std::move(callbacks);
    for (const FourCC id : handledEvents())
        EventEndpoint::shared().setHandler(Platform::kAddinEventClass, id,
                                           std::bind_front(&InkwAEHandler::dispatch, this));
}

void InkwAEHandler::unregisterHandlers()
{
    // The handlers go first, so that no event can start a timer or defer a command while these are
    // being cleared.
    for (const FourCC id : handledEvents())
        EventEndpoint::shared().removeHandler(Platform::kAddinEventClass, id);
    m_libraryChangeDelay.stop();
    m_deferred.clear();
    m_formatRequests.clear();
    m_formatDeadline.stop();
    m_callbacks = {};
}

void InkwAEHandler::watch(EventConnection& link)
{
    connect(&link, &EventConnection::closed, this, &InkwAEHandler::onDisconnected, Qt::UniqueConnection);
}

void InkwAEHandler::awaitFormatResult(FormatRequest request, std::chrono::milliseconds timeout)
{
    // The result may have come while the request was being sent, and onFormatResult has then
    // removed the entry. It must not be made again, or the document would get a second, empty
    // result.
    if (const auto expected = m_formatRequests.find(request); expected != m_formatRequests.end()) {
        expected->second = QDeadlineTimer(timeout);
        scheduleFormatDeadline();
    }
}

bool InkwAEHandler::forgetFormatRequest(FormatRequest request)
{
    return !m_formatRequests.extract(request).empty();
}

void InkwAEHandler::scheduleFormatDeadline()
{
    // One timer serves all requests and is set for the earliest deadline. Forever sorts last, so
    // if it comes out as the minimum, no request has a time limit yet. With Forever, 30 s and 12 s
    // left, the timer gets 12 s.
    const auto due = std::ranges::min_element(
        m_formatRequests, {}, [](const auto& request) { return request.second.deadlineNSecs(); });
    if (due == m_formatRequests.end() || due->second.isForever())
        return m_formatDeadline.stop();
    m_formatDeadline.start(std::chrono::milliseconds(due->second.remainingTime()));
}

// A server that took a request and then stopped, or is stuck, would keep its document from being scanned.
void InkwAEHandler::onFormatDeadline()
{
    // Collected first, because deliver runs a callback that may add or remove requests, and that
    // must not happen in the middle of the loop over the map.
    std::vector<FormatRequest> overdue;
    for (const auto& [request, deadline] : m_formatRequests) {
        if (deadline.hasExpired())
            overdue.push_back(request);
    }
    for (const FormatRequest& request : overdue) {
        m_formatRequests.erase(request);
        deliver(request, {});
    }
    scheduleFormatDeadline();
    if (!overdue.empty())
        m_deferred.runSoon([] {
            InkMessageBox(
                Common::UTF8ToWide(CAEDispatchDriver::FailureMessage(Platform::EventError::TimedOut)));
        });
}

EventReply InkwAEHandler::dispatch(const Event& event, const EventConnection& sender)
try {
    const Request request(event);
    for (const auto& [id, call] : kCallsByEvent) {
        if (event.id == FourCC(id))
            return dispatchClientCall(call, request);
    }
    switch (event.id) {
    case kInterfaceOf<ClientSinkCall>: return dispatchClientCall(request.call<ClientSinkCall>(), request);
    case kInterfaceOf<DocumentSinkCall>: return m_documentSinks.dispatch(event, sender);
    case kFormatResult: onFormatResult(request); break;
    case FourCC(AddinEvent::Ping): return Reply::Result(0);
    case FourCC(AddinEvent::LibraryChanged): m_libraryChangeDelay.start(); break;
    case FourCC(AddinEvent::ShuttingDown): onShuttingDown(); break;
    case FourCC(AddinEvent::WithdrawInsertCitations): *m_lastInsertWithdrawn = true; break;
    }
    return {};
} catch (const CUserException&) {
    // The user has been told already, so the sender gets the same empty reply as after success.
    return {};
} catch (const std::exception& failure) {
    return EventReply::failure(failure.what()); // Its text is for the user, and the application shows it.
} catch (int status) {
    return EventReply::failure(Common::ToUTF8(wLocalString(kFailedWithStatus, status)));
} catch (short status) {
    return EventReply::failure(Common::ToUTF8(wLocalString(kFailedWithStatus, status)));
} catch (...) {
    return EventReply::failure(Common::ToUTF8(wLocalString("An unknown error occurred.")));
}

EventReply InkwAEHandler::dispatchClientCall(ClientSinkCall call, const Request& request)
{
    switch (call) {
    case ClientSinkCall::ActivateWord: m_callbacks.activateWord(); break;
    case ClientSinkCall::InsertSelectedCitations: insertSelectedCitations(request); break;
    case ClientSinkCall::ShowBibliographySettings:
        invokeCommand(m_callbacks.showBibliographySettings, true);
        break;
    case ClientSinkCall::ShowPreferences: invokeCommand(m_callbacks.showPreferences, true); break;
    case ClientSinkCall::ImportEmbeddedLibrary: invokeCommand(m_callbacks.importEmbeddedLibrary, true); break;
    case ClientSinkCall::GetKeyboardBinding: return Reply::Result(keyboardBinding(request.parameter<int>(1)));
    case ClientSinkCall::NotifyChangedRecord:
        m_callbacks.notifyChangedRecord(request.text(1), request.text(2), request.text(3), request.text(4));
        break;
    case ClientSinkCall::NotifyChangedStyles: m_callbacks.notifyChangedStyles(); break;
    }
    return {};
}

// Until it runs, the application may give it up, as when the word processor had stopped: the user has been
// told that it won't be carried out.
void InkwAEHandler::insertSelectedCitations(const Request& request)
{
    // Each insert has a flag of its own, so a withdrawal leaves earlier inserts that still wait
    // untouched.
    m_lastInsertWithdrawn = std::make_shared<bool>(false);
    const auto& insert = m_callbacks.insertSelectedCitations;
    // An unset callback has to stay an empty function, or invokeCommand would take the wrapper for
    // a command and not beep. The text is copied, since the request is gone when the command runs.
    invokeCommand(insert ? [insert, chosen = request.has(1) ? request.text(1) : std::wstring(),
                            withdrawn = m_lastInsertWithdrawn] {
        if (!*withdrawn)
            insert(chosen);
    }
                         : std::function<void()>(),
                  QMPrefs::bAutoBringToFront);
}

void InkwAEHandler::invokeCommand(const std::function<void()>& command, bool activateFirst)
{
    if (!command || m_callbacks.isCommandRunning()) {
        QApplication::beep();
    } else if (activateFirst && CurrentAddinBuild().waitsUntilActive) {
        m_callbacks.activateWord();
        m_deferred.runWhenActivated(command);
    } else {
        // Older builds bring the word processor forward, but don't wait for it.
        if (activateFirst)
            m_callbacks.activateWord();
        m_deferred.runSoon(command);
    }
}

void InkwAEHandler::onFormatResult(const Request& request)
{
    const FormatRequest answered{request.parameter<int>(2), request.parameter<int>(3)};
    // No entry means that there is nothing left to answer, for instance because the request timed
    // out.
    if (!forgetFormatRequest(answered))
        return;
    WT::FormatResult result;
    std::wstring failure;
    // The entry is gone by now, so an unreadable reply must not stop the delivery below: the error
    // is shown and the document gets what was read so far, if need be an empty result.
    RunGuarded([&] {
        result = request.parameter<WT::FormatResult>(1);
        failure = request.text(4);
    });
    deliver(answered, std::move(result));
    if (!failure.empty())
        InkMessageBox(failure);
}

void InkwAEHandler::deliver(FormatRequest request, WT::FormatResult result)
{
    // The ids come from the request, so an empty result still names the right document.
    std::tie(result.DocID, result.RequestID) = request;
    RunGuarded([&] { m_callbacks.queueFormatResult(std::move(result)); });
}

void InkwAEHandler::deliverFormatResult(WT::FormatResult result)
{
    RunGuarded([&] { m_callbacks.queueFormatResult(std::move(result)); });
}

void InkwAEHandler::onShuttingDown()
{
    // Counted at once, while the signal waits, so that comparing shutdownCount before and after a
    // call shows a shutdown in between.
    ++m_shutdownCount;
    m_libraryChangeDelay.stop(); // Searching again would start it again.
    m_deferred.runSoon([this] { emit quillmarkIsShuttingDown(); });
}

void InkwAEHandler::onDisconnected()
{
    onShuttingDown();
    m_formatDeadline.stop();
    // The map is emptied before the first delivery, so a callback finds none of these requests
    // open and may add a new one without disturbing the loop.
    for (const auto& [request, deadline] : std::exchange(m_formatRequests, {}))
        deliver(request, {});
}
