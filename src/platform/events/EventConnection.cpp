#include "platform/events/EventConnection.h"

#include "platform/events/EventEndpoint.h"
#include "platform/events/EventFrame.h"

#include <QAbstractEventDispatcher>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>

namespace Platform {
namespace {

constexpr int kLastWriteMilliseconds = 2000;
// What is given to the socket at a time, once it holds no more than that.
constexpr qint64 kBlock = 1 << 20;
constexpr std::chrono::milliseconds kKeepWaitingInterval{30};
// Of the calls that gave up and take a late answer, the last so many are remembered: a peer that never
// answers them must not make the link grow.
constexpr std::size_t kMostLateAnswersAwaited = 64;

std::optional<std::chrono::milliseconds> g_longestWait;

// What the two ends of a link tell each other of a call, under the call's serial: whether its handler waits
// on the user, true or false.
constexpr FourCC kLinkEventClass = 'LINK';
constexpr FourCC kAwaitsUser = 'USER';

EventReply errorReply(EventError error)
{
    switch (error) {
    case EventError::TimedOut: return {{}, error, "The other program did not answer in time."};
    case EventError::TooLarge: return {{}, error, "The data is too large to pass between programs."};
    case EventError::Cancelled: return {{}, error, "The other program was not waited for."};
    default: return {{}, error, "The other program is no longer running."};
    }
}

} // namespace

struct EventConnection::Outgoing {
    explicit Outgoing(EventFrame sent) : frame(std::move(sent)) {}

    EventFrame frame;
    std::vector<EventFrame::Piece> pieces; // Of the frame, which holds the large texts among them.
    std::size_t piece = 0;
    std::size_t written = 0; // Of that piece.
};

EventConnection::LongestWait::LongestWait(std::chrono::milliseconds longest)
    : m_before(std::exchange(g_longestWait, longest))
{
}

EventConnection::LongestWait::~LongestWait()
{
    g_longestWait = m_before;
}

std::chrono::milliseconds EventConnection::Bounded(std::chrono::milliseconds timeout)
{
    return g_longestWait ? std::min(timeout, *g_longestWait) : timeout;
}

EventConnection::EventConnection(std::unique_ptr<QLocalSocket> socket, EventEndpoint& endpoint,
                                 std::size_t largestFrame)
    : m_socket(std::move(socket)),
      m_endpoint(endpoint),
      m_largestFrame(largestFrame),
      m_largestValues(largestFrame <= EventFrame::kLargestRequest ? EventFrame::kRequestValues
                                                                  : EventFrame::kMaxValues)
{
    m_socket->setReadBufferSize(static_cast<qint64>(largestFrame));
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(static_cast<int>(m_socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) ==
        0)
        m_peerProcess = peer.pid;
    connect(m_socket.get(), &QLocalSocket::readyRead, this, &EventConnection::readFrames);
    connect(m_socket.get(), &QLocalSocket::bytesWritten, this, &EventConnection::writeAhead);
    connect(m_socket.get(), &QLocalSocket::disconnected, this, &EventConnection::onDisconnected);
}

EventConnection::~EventConnection()
{
    m_socket->disconnect(this);
}

EventReply EventConnection::call(Event event, std::chrono::milliseconds timeout,
                                 const KeepWaiting& keepWaiting, LateAnswer lateAnswer)
{
    timeout = Bounded(timeout);
    const auto keepAlive = shared_from_this();
    const std::uint32_t serial = ++m_lastSerial;
    if (const EventError error = send({serial, std::move(event)}); error != EventError::None)
        return errorReply(error);

    const std::optional<EventReply>& reply = m_replies[serial];
    QEventLoop loop;
    QTimer deadline;
    QTimer asking;
    bool timedOut = false;
    bool isDue = false;
    connect(&deadline, &QTimer::timeout, &loop, [&] { timedOut = true; });
    connect(&asking, &QTimer::timeout, &loop, [&] { isDue = true; });
    if (timeout != kNoTimeout)
        deadline.start(timeout);
    if (keepWaiting)
        asking.start(kKeepWaitingInterval);
    bool cancelled = false;
    bool awaitsUser = false;
    // Not exec(): that returns at once when the application is quitting, and a last call must still wait.
    while (!reply && m_open && !timedOut && !cancelled) {
        loop.processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
        // The peer's user takes the time they take, and the peer has its whole time-out again afterwards.
        if (const bool awaits = m_callsAwaitingUser.contains(serial); awaits != awaitsUser) {
            awaitsUser = awaits;
            timedOut = false;
            if (timeout != kNoTimeout)
                awaits ? deadline.stop() : deadline.start(timeout);
        }
        // Asked here rather than from the timer, whose events it may serve.
        if (std::exchange(isDue, false) && !reply)
            cancelled = !keepWaiting();
    }
    // Otherwise the input that was held back waits until the display sends something else.
    loop.wakeUp();

    // Its serial is not waited for from now on, so an answer that comes later is dropped as it arrives.
    m_callsAwaitingUser.erase(serial);
    std::optional<EventReply> answer = std::move(m_replies.extract(serial).mapped());
    if (answer)
        return std::move(*answer);
    if (lateAnswer && m_open) {
        if (m_lateAnswers.size() >= kMostLateAnswersAwaited)
            m_lateAnswers.erase(m_lateAnswers.begin());
        m_lateAnswers[serial] = std::move(lateAnswer);
    }
    return errorReply(!m_open     ? EventError::Disconnected
                      : cancelled ? EventError::Cancelled
                                  : EventError::TimedOut);
}

bool EventConnection::post(Event event)
{
    return send({0, std::move(event)}) == EventError::None;
}

void EventConnection::close()
{
    const QDeadlineTimer deadline(kLastWriteMilliseconds);
    writeAhead();
    while (m_open && m_socket->bytesToWrite() > 0 && m_socket->waitForBytesWritten(deadline.remainingTime()))
        writeAhead();
    m_socket->abort();
    onDisconnected();
}

EventError EventConnection::send(EventFrame frame)
{
    auto outgoing = std::make_unique<Outgoing>(std::move(frame));
    auto pieces = outgoing->frame.encodeInPieces();
    if (!pieces)
        return EventError::TooLarge;
    outgoing->pieces = std::move(*pieces);
    m_outgoing.push_back(std::move(outgoing));
    writeAhead();
    return m_open ? EventError::None : EventError::Disconnected;
}

// A large frame goes a block at a time, each once the peer has taken most of the one before, so that it is
// not held twice, by the frame and by the socket; nor does the sender wait for a peer that is busy.
void EventConnection::writeAhead()
{
    if (m_isWriting) // The socket tells of bytes written as it writes them.
        return;
    const QScopedValueRollback writing(m_isWriting, true);
    while (m_open && !m_outgoing.empty() && m_socket->bytesToWrite() <= kBlock) {
        Outgoing& next = *m_outgoing.front();
        const std::string_view bytes =
            std::visit([](std::string_view piece) { return piece; }, next.pieces[next.piece]);
        const std::string_view block = bytes.substr(next.written, kBlock);
        if (m_socket->write(block.data(), std::ssize(block)) < 0) {
            m_outgoing.clear();
            return;
        }
        next.written += block.size();
        if (next.written == bytes.size()) {
            next.written = 0;
            if (++next.piece == next.pieces.size())
                m_outgoing.pop_front();
        }
        m_socket->flush();
    }
}

// Only queues: Qt doesn't signal readyRead again while its slot runs, so a handler that called the
// peer from here would never see the reply.
void EventConnection::readFrames()
{
    if (m_socket->isOpen() && m_socket->bytesAvailable() > 0) {
        const QByteArray arrived = m_socket->readAll();
        m_input.append(arrived.constData(), arrived.size());
    }
    std::string_view rest = m_input;
    while (rest.size() >= EventFrame::kHeaderSize) {
        const std::size_t size = EventFrame::bodySize(rest);
        if (size <= m_largestFrame && size > rest.size() - EventFrame::kHeaderSize)
            break;
        auto frame = size <= m_largestFrame
                         ? EventFrame::decode(rest.substr(EventFrame::kHeaderSize, size), m_largestValues)
                         : std::nullopt;
        if (!frame) {
            m_input.clear();
            m_socket->abort();
            return;
        }
        rest.remove_prefix(EventFrame::kHeaderSize + size);

        if (auto* event = std::get_if<Event>(&frame->content);
            event && event->eventClass == kLinkEventClass) {
            if (event->id == kAwaitsUser && event->parameters.valueOr(false) &&
                m_replies.contains(frame->serial))
                m_callsAwaitingUser.insert(frame->serial);
            else
                m_callsAwaitingUser.erase(frame->serial);
        } else if (event) {
            m_incoming.emplace_back(frame->serial, std::move(*event));
            scheduleDispatch();
        } else if (const auto waiting = m_replies.find(frame->serial); waiting != m_replies.end()) {
            waiting->second = std::move(std::get<EventReply>(frame->content));
        } else if (auto late = m_lateAnswers.extract(frame->serial)) {
            // Not from here, where a caller that called the peer again would never see its reply.
            QMetaObject::invokeMethod(
                this,
                [take = std::move(late.mapped()), answer = std::move(std::get<EventReply>(frame->content))] {
                    take(answer);
                },
                Qt::QueuedConnection);
        }
    }
    if (rest.size() < m_input.size())
        m_input = std::string(rest);
}

void EventConnection::scheduleDispatch()
{
    QMetaObject::invokeMethod(this, &EventConnection::dispatchNext, Qt::QueuedConnection);
}

// Scheduled once for each event, and once more when the link ends.
void EventConnection::dispatchNext()
{
    const auto keepAlive = shared_from_this();
    if (m_incoming.empty()) {
        emit closed();
        return;
    }
    const auto [serial, event] = std::move(m_incoming.front());
    m_incoming.pop_front();
    const QMetaObject::Connection watch = serial == 0 ? QMetaObject::Connection() : tellOfUserWaits(serial);
    const auto unwatch = qScopeGuard([&] { disconnect(watch); });
    EventReply reply = m_endpoint.dispatch(event, *this);
    if (serial != 0 && send({serial, std::move(reply)}) == EventError::TooLarge)
        send({serial, errorReply(EventError::TooLarge)});
}

// A handler that waits in a loop of its own, above the one it was called from, waits on the user, as a dialog
// does; the thread is about to block there. The caller is told as it starts and as it ends.
QMetaObject::Connection EventConnection::tellOfUserWaits(std::uint32_t serial)
{
    const int level = QThread::currentThread()->loopLevel();
    return connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                   [this, serial, level, told = false]() mutable {
                       const bool awaits = QThread::currentThread()->loopLevel() > level;
                       if (awaits != std::exchange(told, awaits))
                           send({serial, Event{kLinkEventClass, kAwaitsUser, awaits}});
                   });
}

void EventConnection::onDisconnected()
{
    if (!std::exchange(m_open, false))
        return;
    readFrames();
    m_lateAnswers.clear();
    scheduleDispatch();
}

} // namespace Platform
