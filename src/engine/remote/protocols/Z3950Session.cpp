#include "engine/remote/protocols/Z3950Session.h"

#include "engine/remote/RemoteError.h"
#include "engine/remote/protocols/XmlRecords.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/TextPieces.h"
#include "foundation/xml/CXMLTree.h"

#include <poll.h>
#include <yaz/querytowrbuf.h>
#include <yaz/zoom.h>

namespace Engine {

namespace {

constexpr std::string_view kXmlSyntax = "XML";

// So that nothing in it counts as an operator.
std::string asTerm(std::string_view text)
{
    const std::unique_ptr<wrbuf, decltype(&wrbuf_destroy)> buffer(wrbuf_alloc(), wrbuf_destroy);
    yaz_encode_pqf_term(buffer.get(), text.data(), static_cast<int>(text.size()));
    return wrbuf_cstr(buffer.get());
}

std::string writeTerm(const RemoteQuery::Term& term)
{
    std::string text;
    for (const auto& [type, value] : term.attributes.values)
        text += "@attr " + asTerm(std::to_string(type) + '=' + value);
    return text + asTerm(term.value);
}

// YAZ hands out an OPAC record as markup around its MARC record.
std::string_view withoutHoldings(std::string_view record)
{
    constexpr std::string_view kOpening = "<bibliographicRecord>";
    const std::size_t start = record.find(kOpening), end = record.rfind("</bibliographicRecord>");
    if (!record.starts_with("<opacRecord>") || end == record.npos || start > end)
        return record;
    return Common::Trim(record.substr(0, end).substr(start + kOpening.size()));
}

} // namespace

Z3950Session::~Z3950Session()
{
    disconnect();
}

std::string Z3950Session::write(const RemoteQuery& query) const
{
    return query.write(writeTerm, [](Query::Step joint, const std::string& left, const std::string& right) {
        return (joint == Query::Step::And  ? "@and "
                : joint == Query::Step::Or ? "@or "
                                           : "@not ") +
               left + right;
    });
}

Session::Hits Z3950Session::search(const std::string& query)
{
    m_query = query;
    if (!m_connection || !isAnswered([this] { sendSearch(); }))
        startAfresh();
    const int found = static_cast<int>(std::min<std::size_t>(ZOOM_resultset_size(m_results), INT_MAX));
    return {found, found};
}

Session::Records Z3950Session::present(int first, int count)
{
    const auto sendRequest = [&] {
        ZOOM_resultset_records(m_results, nullptr, first, count);
        run();
    };
    if (!isAnswered(sendRequest)) {
        startAfresh();
        sendRequest();
    }
    Records records;
    for (int hit = first; hit < first + count; ++hit) {
        const ZOOM_record record = ZOOM_resultset_record_immediate(m_results, hit);
        int length = 0;
        const char* bytes = record ? ZOOM_record_get(record, "raw", &length) : nullptr;
        if (!bytes)
            continue;
        records.push_back(RecordText({bytes, static_cast<std::size_t>(length)}, settings()));
    }
    ZOOM_resultset_cache_reset(m_results);
    return records;
}

std::string Z3950Session::RecordText(std::string_view raw, const ServerSettings& settings)
{
    const std::string_view text = withoutHoldings(raw);
    return settings.recordSyntax == kXmlSyntax
               ? XmlRecords::ToFilterText(CXMLTree(text).root(), settings.isMarc)
               : std::string(text);
}

bool Z3950Session::isAnswered(const std::function<void()>& request)
{
    try {
        request();
        return true;
    } catch (const RemoteError& error) {
        if (error.status() != Status::RemoteUnableToConnect)
            throw;
        return false;
    }
}

void Z3950Session::startAfresh()
{
    disconnect();
    connect();
    sendSearch();
}

void Z3950Session::sendSearch()
{
    ZOOM_resultset_destroy(m_results);
    m_results = ZOOM_connection_search_pqf(m_connection, m_query.c_str());
    run();
}

void Z3950Session::disconnect()
{
    ZOOM_resultset_destroy(std::exchange(m_results, nullptr));
    ZOOM_connection_destroy(std::exchange(m_connection, nullptr));
}

void Z3950Session::connect()
{
    const ServerSettings& server = settings();
    // YAZ sends a user name that comes alone as open authentication.
    const bool isOpen = !server.authenticationString.empty();
    const std::pair<const char*, std::string> options[] = {
        {"async", "1"},
        {"implementationName", "Quillmark"},
        {"databaseName", server.database},
        {"preferredRecordSyntax", server.recordSyntax == "MARC 21" ? "USmarc" : server.recordSyntax},
        {"elementSetName", server.elementSet},
        {"user", isOpen ? server.authenticationString : server.userName},
        {"password", isOpen ? "" : server.password},
        {"group", isOpen ? "" : server.group},
    };
    m_connection = ZOOM_connection_create(nullptr);
    for (const auto& [name, value] : options) {
        if (!value.empty())
            ZOOM_connection_option_set(m_connection, name, value.c_str());
    }
    // With the scheme in front, the host can't name options of YAZ or a local socket.
    ZOOM_connection_connect(m_connection, ("tcp:" + server.host + ':' + server.port).c_str(), 0);
    run();
}

void Z3950Session::run()
{
    for (auto lastHeard = std::chrono::steady_clock::now();;) {
        checkPatience(lastHeard);
        if (ZOOM_event_nonblock(1, &m_connection))
            continue;
        const int wanted = ZOOM_connection_get_mask(m_connection);
        pollfd socket{ZOOM_connection_get_socket(m_connection), 0, 0};
        if (socket.fd < 0 || wanted == 0 || ZOOM_connection_is_idle(m_connection))
            return throwIfFailed();
        socket.events = (wanted & ZOOM_SELECT_READ ? POLLIN : 0) | (wanted & ZOOM_SELECT_WRITE ? POLLOUT : 0);
        if (poll(&socket, 1, kPollInterval.count()) <= 0)
            continue;
        lastHeard = std::chrono::steady_clock::now();
        ZOOM_connection_fire_event_socket(
            m_connection, (socket.revents & POLLIN ? ZOOM_SELECT_READ : 0) |
                              (socket.revents & POLLOUT ? ZOOM_SELECT_WRITE : 0) |
                              (socket.revents & ~(POLLIN | POLLOUT) ? ZOOM_SELECT_EXCEPT : 0));
    }
}

void Z3950Session::throwIfFailed() const
{
    constexpr int kFirstLoginDiagnostic = 1010, kLastLoginDiagnostic = 1023; // Of Bib-1.
    const char *message = "", *detail = "";
    const int code = ZOOM_connection_error(m_connection, &message, &detail);
    if (code == ZOOM_ERROR_NONE)
        return;
    if (code == ZOOM_ERROR_CONNECT || code == ZOOM_ERROR_CONNECTION_LOST)
        throw RemoteError(Status::RemoteUnableToConnect,
                          wLocalString("IDS_REMOTE_UNREACHABLE", settings().host));
    // The details are left out, since they may repeat the login.
    if (code == ZOOM_ERROR_INIT || (code >= kFirstLoginDiagnostic && code <= kLastLoginDiagnostic))
        throw RemoteError(Status::RemoteRefused, wLocalString("IDS_REMOTE_REFUSED", settings().host));
    const std::string text = *detail ? std::string(message) + " (" + detail + ')' : message;
    throw RemoteError(Status::RemoteSearch, wLocalString("IDS_REMOTE_DIAGNOSTIC", text));
}

} // namespace Engine
