/*
 * Runs YAZ's asynchronous connection as if its calls blocked. Connecting, searching and presenting
 * each start the work and then stay in run until YAZ is done, while the wait callback is called
 * between polls and may throw to give up. Errors of YAZ aren't thrown here, so the caller asks
 * failure after each request and before it reads the count or the records.
 */
#include "engine/remote/yaz/ZoomConnection.h"

#include <poll.h>
#include <yaz/zoom.h>

namespace Engine {

ZoomConnection::ZoomConnection(Wait wait, std::chrono::milliseconds pollInterval)
    : m_wait(std::move(wait)), m_pollInterval(pollInterval)
{
}

ZoomConnection::~ZoomConnection()
{
    // YAZ accepts null for both, so an object that never connected or searched can be destroyed as
    // well.
    ZOOM_resultset_destroy(m_results);
    ZOOM_connection_destroy(m_connection);
}

void ZoomConnection::connect(const std::vector<std::pair<const char*, std::string>>& options,
                             const std::string& address)
{
    m_connection = ZOOM_connection_create(nullptr);
    // The options must be set before connecting, since the login and the asynchronous mode are
    // taken from them then.
    for (const auto& [name, value] : options)
        ZOOM_connection_option_set(m_connection, name, value.c_str());
    // Port 0 tells YAZ that the port is in the address already.
    ZOOM_connection_connect(m_connection, address.c_str(), 0);
    run();
}

void ZoomConnection::search(const std::string& query)
{
    ZOOM_resultset_destroy(m_results);
    m_results = ZOOM_connection_search_pqf(m_connection, query.c_str());
    run();
}

std::size_t ZoomConnection::found() const
{
    return ZOOM_resultset_size(m_results);
}

void ZoomConnection::present(int first, int count)
{
    // With no array to fill, the records go into the cache of the result set, where record finds
    // them.
    ZOOM_resultset_records(m_results, nullptr, first, count);
    run();
}

std::optional<std::string> ZoomConnection::record(int hit) const
{
    // Looks in the cache alone and sends no request, so a hit that wasn't presented gives nothing.
    const ZOOM_record record = ZOOM_resultset_record_immediate(m_results, hit);
    int length = 0;
    const char* bytes = record ? ZOOM_record_get(record, "raw", &length) : nullptr;
    if (!bytes)
        return std::nullopt;
    return std::string(bytes, static_cast<std::size_t>(length));
}

void ZoomConnection::forgetRecords()
{
    ZOOM_resultset_cache_reset(m_results);
}

ZoomConnection::Failure ZoomConnection::failure(std::string& message, std::string& detail) const
{
    constexpr int kFirstLoginDiagnostic = 1010, kLastLoginDiagnostic = 1023; // Of Bib-1.
    const char *text = "", *details = "";
    const int code = ZOOM_connection_error(m_connection, &text, &details);
    // YAZ may hand back null, which a string can't be made from.
    message = text ? text : "";
    detail = details ? details : "";
    if (code == ZOOM_ERROR_NONE)
        return Failure::None;
    if (code == ZOOM_ERROR_CONNECT || code == ZOOM_ERROR_CONNECTION_LOST)
        return Failure::Unreachable;
    // Both ends of the range count: 1010 and 1023 are refusals, 1024 is Other.
    if (code == ZOOM_ERROR_INIT || (code >= kFirstLoginDiagnostic && code <= kLastLoginDiagnostic))
        return Failure::Refused;
    return Failure::Other;
}

void ZoomConnection::run()
{
    for (bool heard = true;;) {
        // Tells the callback once that something was heard, at the start and after each event of
        // the socket. The start counts, so the idle time between two requests isn't taken for
        // silence.
        m_wait(std::exchange(heard, false));
        // Events that are waiting are handled one by one before the socket is looked at, since
        // they can change what YAZ waits for.
        if (ZOOM_event_nonblock(1, &m_connection))
            continue;
        const int wanted = ZOOM_connection_get_mask(m_connection);
        pollfd socket{ZOOM_connection_get_socket(m_connection), 0, 0};
        if (socket.fd < 0 || wanted == 0 || ZOOM_connection_is_idle(m_connection))
            return;
        socket.events = (wanted & ZOOM_SELECT_READ ? POLLIN : 0) | (wanted & ZOOM_SELECT_WRITE ? POLLOUT : 0);
        // A time-out or an interrupted poll goes round again, so the callback gets its turn at
        // least once in each interval and can cancel.
        if (poll(&socket, 1, static_cast<int>(m_pollInterval.count())) <= 0)
            continue;
        heard = true;
        // Errors and hang-ups are passed on as an exception. Without that, YAZ wouldn't learn of a
        // connection that closes with nothing left to read.
        ZOOM_connection_fire_event_socket(
            m_connection, (socket.revents & POLLIN ? ZOOM_SELECT_READ : 0) |
                              (socket.revents & POLLOUT ? ZOOM_SELECT_WRITE : 0) |
                              (socket.revents & ~(POLLIN | POLLOUT) ? ZOOM_SELECT_EXCEPT : 0));
    }
}

} // namespace Engine
