#include "platform/settings/PreferenceRelay.h"

#include "platform/events/EventEndpoint.h"
#include "platform/events/ProgramEvents.h"
#include "platform/settings/PropertyList.h"

#include <QProcess>
#include <QScopeGuard>
#include <QThread>

#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Platform {
namespace {

// The relay is up within some tens of milliseconds, which the first command waits for.
constexpr auto kPollInterval = std::chrono::milliseconds(5);
constexpr auto kLaunchDeadline = std::chrono::seconds(5);
constexpr auto kCallTimeout = std::chrono::seconds(10);
// A wait longer than this is shown.
constexpr auto kShownAfter = std::chrono::seconds(1);

Event requestFor(FourCC id, const QString& domain)
{
    Event event{kPreferencesEventClass, id};
    event.parameters.set(kDirectParameter, domain.toStdString());
    return event;
}

} // namespace

PreferenceRelay::PreferenceRelay(QString program, ShowWaiting showWaiting)
    : m_program(std::move(program)), m_showWaiting(std::move(showWaiting))
{
}

PreferenceRelay::~PreferenceRelay()
{
    if (m_process) {
        m_process->terminate();
        m_process->waitForFinished(1000);
    }
}

std::optional<QByteArray> PreferenceRelay::read(const QString& domain)
{
    const EventReply reply = call(requestFor(kReadPreferences, domain));
    const auto* bytes = reply.value[kResult].get<EventValue::Bytes>();
    return bytes ? std::optional(QByteArray::fromStdString(bytes->data)) : std::nullopt;
}

bool PreferenceRelay::write(const QString& domain, const QVariantMap& changes)
{
    QVariantMap values;
    EventValue::List removed;
    for (const auto& [key, value] : changes.asKeyValueRange()) {
        if (value.isValid())
            values.insert(key, value);
        else
            removed.emplace_back(key.toStdString());
    }
    Event event = requestFor(kWritePreferences, domain);
    event.parameters.set(kChangedValues, EventValue::Bytes{PropertyList::Write(values).toStdString()});
    event.parameters.set(kRemovedKeys, std::move(removed));
    return call(event).value[kResult].valueOr(false);
}

qint64 PreferenceRelay::relayProcess()
{
    const std::shared_ptr<EventConnection> connection = connect();
    return connection ? connection->peerProcess() : 0;
}

// A relay that has gone costs one start of another, and one that has stopped answering one wait more, not a
// wait at every call.
EventReply PreferenceRelay::call(const Event& event)
{
    const auto start = std::chrono::steady_clock::now();
    bool shown = false;
    const EventConnection::KeepWaiting showing = [&] {
        if (!shown && m_showWaiting && std::chrono::steady_clock::now() - start >= kShownAfter)
            m_showWaiting(shown = true);
        return true;
    };
    const auto ended = qScopeGuard([&] {
        if (shown)
            m_showWaiting(false);
    });
    std::shared_ptr<EventConnection> connection = connect();
    EventReply reply = connection ? connection->call(event, kCallTimeout, showing)
                                  : EventReply{{}, EventError::Disconnected, {}};
    if (reply.error == EventError::TimedOut)
        endStalled(*connection);
    if ((reply.error == EventError::Disconnected || reply.error == EventError::TimedOut) &&
        (connection = launch()))
        reply = connection->call(event, kCallTimeout, showing);
    return reply;
}

// The next launch ends the relay that it started; one that another program started is ended here, since it
// holds the name that the next one needs.
void PreferenceRelay::endStalled(EventConnection& connection)
{
    const qint64 relay = connection.peerProcess();
    connection.close();
    if (relay > 0 && (!m_process || m_process->processId() != relay)) {
        // It holds the name until it has ended, which the system does when it next runs it: a relay
        // launched before then finds the name taken and ends itself.
        const int process = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(relay), 0));
        if (process < 0 || ::syscall(SYS_pidfd_send_signal, process, SIGKILL, nullptr, 0) != 0)
            ::kill(static_cast<pid_t>(relay), SIGKILL);
        if (process >= 0) {
            pollfd ended{.fd = process, .events = POLLIN, .revents = 0};
            (void)::poll(&ended, 1, static_cast<int>(std::chrono::milliseconds(kLaunchDeadline).count()));
            ::close(process);
        }
        m_ended = relay;
    }
}

std::shared_ptr<EventConnection> PreferenceRelay::connect()
{
    std::shared_ptr<EventConnection> connection = EventEndpoint::shared().connectTo(kPreferencesRelayProgram);
    return connection ? connection : launch();
}

std::shared_ptr<EventConnection> PreferenceRelay::launch()
{
    if (m_process) {
        m_process->kill();
        m_process->waitForFinished(1000);
    }
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(m_program);
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start();
    const auto deadline = std::chrono::steady_clock::now() + kLaunchDeadline;
    while (m_process->state() != QProcess::NotRunning && std::chrono::steady_clock::now() < deadline) {
        QThread::msleep(kPollInterval.count());
        if (auto connection = EventEndpoint::shared().connectTo(kPreferencesRelayProgram)) {
            // One just ended may take a connection before the system has closed its socket.
            if (connection->peerProcess() != m_ended)
                return connection;
            connection->close();
        }
    }
    qWarning("Failed to launch '%s'", qUtf8Printable(m_program));
    m_process->kill();
    m_process.reset();
    return nullptr;
}

} // namespace Platform
