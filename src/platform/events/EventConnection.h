#pragma once

#include "platform/events/Event.h"

#include <QObject>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

class QLocalSocket;

namespace Platform {

class EventEndpoint;
struct EventFrame;

// A two-way link to one other program of the same user. Either side may call the other, also while
// it is answering a call. Made by EventEndpoint; main thread only.
class EventConnection : public QObject, public std::enable_shared_from_this<EventConnection> {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kDefaultTimeout = std::chrono::minutes(2);
    static constexpr std::chrono::milliseconds kNoTimeout = std::chrono::milliseconds::max();

    // Frames beyond the largest end the link, before they are buffered; so do those of more values than a
    // request may carry, where the largest is a request's.
    EventConnection(std::unique_ptr<QLocalSocket> socket, EventEndpoint& endpoint, std::size_t largestFrame);
    ~EventConnection() override;

    // While one lives, no call of this process waits longer than that for its answer: for a test, which
    // must not wait a minute for a program that it has stopped.
    class LongestWait {
    public:
        explicit LongestWait(std::chrono::milliseconds longest);
        ~LongestWait();
        LongestWait(const LongestWait&) = delete;
        LongestWait& operator=(const LongestWait&) = delete;

    private:
        std::optional<std::chrono::milliseconds> m_before;
    };
    // The time-out, or less while a LongestWait lives.
    static std::chrono::milliseconds Bounded(std::chrono::milliseconds timeout);

    // Asked every few tens of milliseconds while a call waits; false gives the call up. It may serve user
    // input, as a progress window with a Cancel does.
    using KeepWaiting = std::function<bool()>;
    // Takes an answer that came after its call had given up, from the event loop, for a caller that must undo
    // what the peer did for it, as a peer that holds what it answered until it is released.
    using LateAnswer = std::function<void(EventReply answer)>;

    // Waits for the reply. Meanwhile incoming events and timers are served, but no user input. A reply
    // that comes after the call has given up goes to `lateAnswer`, or is dropped. While the peer's handler
    // waits on its user, in a dialog that it shows, the time-out is held, and starts again once it goes on.
    EventReply call(Event event, std::chrono::milliseconds timeout = kDefaultTimeout,
                    const KeepWaiting& keepWaiting = {}, LateAnswer lateAnswer = {});
    // Sends without asking for a reply; false when the peer is gone. What the peer hasn't taken yet follows
    // as it takes it, the caller going on meanwhile.
    bool post(Event event);

    bool isOpen() const { return m_open; }
    // The process at the other end, as the system tells it.
    qint64 peerProcess() const { return m_peerProcess; }
    // Sends what is still waiting to be sent, then ends the link.
    void close();

signals:
    // After the events that the peer sent before it went have been served.
    void closed();

private:
    struct Outgoing;

    EventError send(EventFrame frame);
    void writeAhead();
    void readFrames();
    void scheduleDispatch();
    void dispatchNext();
    QMetaObject::Connection tellOfUserWaits(std::uint32_t serial);
    void onDisconnected();

    std::unique_ptr<QLocalSocket> m_socket;
    EventEndpoint& m_endpoint;
    std::size_t m_largestFrame;
    std::size_t m_largestValues;
    qint64 m_peerProcess = 0;
    bool m_open = true;
    std::string m_input;
    std::deque<std::pair<std::uint32_t, Event>> m_incoming;
    std::deque<std::unique_ptr<Outgoing>> m_outgoing; // Frames not yet wholly given to the socket, in order.
    bool m_isWriting = false;
    std::map<std::uint32_t, std::optional<EventReply>> m_replies; // By serial, for the calls that wait.
    std::map<std::uint32_t, LateAnswer> m_lateAnswers;            // By serial, for calls that gave up.
    std::set<std::uint32_t> m_callsAwaitingUser;                  // Whose handlers wait on the peer's user.
    std::uint32_t m_lastSerial = 0;
};

} // namespace Platform
