#include "addin/link/CAEDispatchDriver.h"

#include "addin/document/WTProgress.h"
#include "addin/link/InkwAEHandler.h"
#include "addin/messages/Failures.h"
#include "foundation/strings/LocalString.h"
#include "platform/events/EventConnection.h"

#include <QScopedValueRollback>

using namespace std::chrono_literals;
using Automation::ServerCall;
using Platform::EventError;

namespace {

constexpr const char* kNotResponding = "Quillmark is not responding. Error = %d";
constexpr const char* kCommunicationFailed =
    "An error occurred while communicating with Quillmark. Error code: %d";
constexpr const char* kWaiting = "Waiting for Quillmark to answer…";

// How long a call waits for its answer. The application answers whether it can serve at once whenever its
// main thread is free, and every command asks that first; what it looks up in a large library, or formats,
// may take a while.
constexpr auto kStateAnswer = 10s;
constexpr auto kAnswer = 60s;

bool g_isWaiting = false;

std::chrono::milliseconds answerTimeout(const Platform::Event& event)
{
    const bool asksState = event.id == Automation::kInterfaceOf<ServerCall> &&
                           Automation::Request(event).call<ServerCall>() == ServerCall::CanService;
    return asksState ? kStateAnswer : kAnswer;
}

[[noreturn]] void fail(EventError error)
{
    throw COleDispatchException(CAEDispatchDriver::FailureMessage(error));
}

} // namespace

std::chrono::milliseconds CAEDispatchDriver::FormatResultTimeout()
{
    return Platform::EventConnection::Bounded(kAnswer);
}

CAEDispatchDriver::CAEDispatchDriver(std::shared_ptr<Platform::EventConnection> link, std::int64_t object)
    : m_link(std::move(link)),
      m_object(object),
      m_shutdownsBefore(InkwAEHandler::sharedInstance().shutdownCount())
{
}

bool CAEDispatchDriver::IsWaiting()
{
    return g_isWaiting;
}

std::string CAEDispatchDriver::FailureMessage(EventError error)
{
    const bool isSilent = error == EventError::TimedOut || error == EventError::Disconnected;
    return Common::ToUTF8(
        wLocalString(isSilent ? kNotResponding : kCommunicationFailed, static_cast<int>(error)));
}

Automation::Reply CAEDispatchDriver::InvokeHelper(Platform::Event event,
                                                  Platform::EventConnection::LateAnswer lateAnswer) const
{
    if (hasLostObject())
        fail(EventError::Disconnected);
    const QScopedValueRollback isWaiting(g_isWaiting, true);
    // Only a call that takes a while shows that it waits, so that a quick one leaves the meter as it was.
    std::optional<WTProgress::Waiting> waiting;
    const auto timeout = answerTimeout(event);
    Platform::EventReply reply = m_link->call(
        std::move(event), timeout,
        [&] {
            if (!waiting)
                waiting.emplace(wLocalString(kWaiting));
            return waiting->serve();
        },
        std::move(lateAnswer));
    if (reply.error == EventError::Cancelled)
        throw CUserException();
    if (reply.error == EventError::Failed && !reply.message.empty())
        throw COleDispatchException(reply.message);
    if (!reply.ok())
        fail(reply.error);
    return Automation::Reply(std::move(reply.value));
}

void CAEDispatchDriver::post(Platform::Event event) const
{
    if (!hasLostObject())
        m_link->post(std::move(event));
}

bool CAEDispatchDriver::hasLostObject() const
{
    return m_object != 0 && m_shutdownsBefore != InkwAEHandler::sharedInstance().shutdownCount();
}
