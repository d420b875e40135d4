#pragma once

#include "platform/events/EventConnection.h"

#include <functional>
#include <string>
#include <vector>

class QLocalServer;
class QFile;

namespace Platform {

// The name under which each program listens.
inline constexpr std::string_view kDesktopProgram = "quillmark";
inline constexpr std::string_view kWordProcessorProgram = "qmwrite";
inline constexpr std::string_view kPreferencesRelayProgram = "qmprefsrelay";

// This process's end of the events between programs: its handlers, and its links to the others over
// local sockets in a folder that only the user can enter. Main thread only.
class EventEndpoint : public QObject {
    Q_OBJECT

public:
    // An exception from a handler reaches the caller as a failed reply.
    using Handler = std::function<EventReply(const Event& event, EventConnection& sender)>;

    // The one that all parts of a process share, loaded modules too.
    static EventEndpoint& shared();

    EventEndpoint();
    ~EventEndpoint() override;

    void setHandler(FourCC eventClass, FourCC id, Handler handler);
    void removeHandler(FourCC eventClass, FourCC id);

    // False when another process already listens under the name.
    bool listen(std::string_view program);
    // The link to a listening program, kept and used again while it is open; null when it isn't running.
    std::shared_ptr<EventConnection> connectTo(std::string_view program);
    // Stops listening and closes every link.
    void close();
    bool isListening() const { return m_server != nullptr; }

    EventReply dispatch(const Event& event, EventConnection& sender);

signals:
    void connectionAccepted(const std::shared_ptr<Platform::EventConnection>& connection);

private:
    std::shared_ptr<EventConnection> adopt(std::unique_ptr<QLocalSocket> socket, std::size_t largestFrame);
    void acceptPending();

    std::map<std::pair<FourCC, FourCC>, Handler> m_handlers;
    std::vector<std::shared_ptr<EventConnection>> m_connections;
    std::map<std::string, std::weak_ptr<EventConnection>, std::less<>> m_outgoing;
    std::unique_ptr<QFile> m_nameLock;
    std::unique_ptr<QLocalServer> m_server;
    std::string m_listeningAs;
};

} // namespace Platform
