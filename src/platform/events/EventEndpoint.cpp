#include "platform/events/EventEndpoint.h"

#include "platform/Folders.h"
#include "platform/events/EventFrame.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#include <cstdio>

#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Platform {
namespace {

constexpr int kConnectMilliseconds = 1000;

QString socketPath(std::string_view program)
{
    const QString folder = Folders::runtime();
    return folder.isEmpty() ? folder : folder + '/' + QString::fromUtf8(program.data(), std::ssize(program));
}

bool isSameUser(const QLocalSocket& socket)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) ==
               0 &&
           peer.uid == ::geteuid();
}

} // namespace

EventEndpoint& EventEndpoint::shared()
{
    // Sockets must go before the application object does.
    static QPointer<EventEndpoint> endpoint;
    if (!endpoint) {
        endpoint = new EventEndpoint;
        qAddPostRoutine([] { delete endpoint.data(); });
    }
    return *endpoint;
}

EventEndpoint::EventEndpoint() = default;

EventEndpoint::~EventEndpoint()
{
    close();
}

void EventEndpoint::setHandler(FourCC eventClass, FourCC id, Handler handler)
{
    m_handlers[{eventClass, id}] = std::move(handler);
}

void EventEndpoint::removeHandler(FourCC eventClass, FourCC id)
{
    m_handlers.erase({eventClass, id});
}

bool EventEndpoint::listen(std::string_view program)
{
    const QString path = socketPath(program);
    if (path.isEmpty())
        return false;
    // Held while the process lives, and let go by the system when it ends however it ends, so that no lock is
    // ever stale. Nothing is written to it, nor waited for on the disk: the lock is the file's, not its
    // bytes'. The file stays: one that went would let a second program lock a new one while another still
    // holds it.
    auto lock = std::make_unique<QFile>(path + ".lock");
    if (!lock->open(QIODevice::ReadWrite) || ::flock(lock->handle(), LOCK_EX | LOCK_NB) != 0)
        return false;

    // The socket takes its name only once it listens: a watcher of the folder that connects as soon as the
    // name appears would otherwise be refused between the bind and the listen, and take the program for gone.
    const QString opening = path + ".opening";
    QLocalServer::removeServer(opening); // Left by a process that was killed.
    auto server = std::make_unique<QLocalServer>();
    if (!server->listen(opening) || ::rename(QFile::encodeName(opening), QFile::encodeName(path)) != 0)
        return false;
    connect(server.get(), &QLocalServer::newConnection, this, &EventEndpoint::acceptPending);
    m_server = std::move(server);
    m_nameLock = std::move(lock);
    m_listeningAs = program;
    return true;
}

std::shared_ptr<EventConnection> EventEndpoint::connectTo(std::string_view program)
{
    std::weak_ptr<EventConnection>& known = m_outgoing[std::string(program)];
    if (auto connection = known.lock(); connection && connection->isOpen())
        return connection;

    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(socketPath(program));
    if (!socket->waitForConnected(kConnectMilliseconds) || !isSameUser(*socket))
        return nullptr;
    auto connection = adopt(std::move(socket), EventFrame::kMaxSize);
    known = connection;
    return connection;
}

void EventEndpoint::close()
{
    if (m_server) // It knows the socket only by the name it opened under.
        QFile::remove(socketPath(m_listeningAs));
    m_server.reset();
    m_nameLock.reset();
    for (const auto& connection : std::vector(m_connections))
        connection->close();
}

EventReply EventEndpoint::dispatch(const Event& event, EventConnection& sender)
{
    const auto found = m_handlers.find({event.eventClass, event.id});
    if (found == m_handlers.end())
        return {{}, EventError::NotHandled, "The other program does not understand the request."};
    try {
        const Handler handler = found->second; // A copy: it may remove itself.
        return handler(event, sender);
    } catch (const std::exception& error) {
        return EventReply::failure(error.what());
    } catch (...) {
        return EventReply::failure("The other program could not carry out the request.");
    }
}

std::shared_ptr<EventConnection> EventEndpoint::adopt(std::unique_ptr<QLocalSocket> socket,
                                                      std::size_t largestFrame)
{
    auto connection =
        m_connections.emplace_back(std::make_shared<EventConnection>(std::move(socket), *this, largestFrame));
    connect(connection.get(), &EventConnection::closed, this, [this, ended = connection.get()] {
        std::erase_if(m_connections, [&](const auto& held) { return held.get() == ended; });
    });
    return connection;
}

void EventEndpoint::acceptPending()
{
    while (m_server && m_server->hasPendingConnections()) {
        std::unique_ptr<QLocalSocket> socket(m_server->nextPendingConnection());
        socket->setParent(nullptr);
        if (isSameUser(*socket))
            emit connectionAccepted(adopt(std::move(socket), EventFrame::kLargestRequest));
    }
}

} // namespace Platform
