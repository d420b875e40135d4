#include "addin/link/CAEDispatchDriver.h"

#include "addin/link/InkwAEHandler.h"
#include "foundation/strings/LocalString.h"
#include "platform/events/EventConnection.h"

#include <QScopedValueRollback>

using Platform::EventError;

namespace {

constexpr const char* kNotResponding = "Quillmark is not responding. Error = %d";
constexpr const char* kCommunicationFailed =
    "An error occurred while communicating with Quillmark. Error code: %d";

bool g_isWaiting = false;

[[noreturn]] void fail(EventError error)
{
    const bool isSilent = error == EventError::TimedOut || error == EventError::Disconnected;
    throw COleDispatchException(Common::ToUTF8(
        wLocalString(isSilent ? kNotResponding : kCommunicationFailed, static_cast<int>(error))));
}

} // namespace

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

Automation::Reply CAEDispatchDriver::InvokeHelper(Platform::Event event) const
{
    if (hasLostObject())
        fail(EventError::Disconnected);
    const QScopedValueRollback waiting(g_isWaiting, true);
    Platform::EventReply reply = m_link->call(std::move(event));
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
