/*
 * Talks to a Z39.50 server through a YAZ connection that is opened by the first search and kept
 * for later requests. The last query is kept as well, because the hits live on the connection:
 * when the server has hung up, the session connects again, repeats the search and then asks for
 * the records. Each request notes its start in m_asked, waits in the connection, and ends in
 * throwIfFailed, which turns YAZ's failure into a RemoteError.
 */
#include "engine/remote/protocols/Z3950Session.h"

#include "engine/remote/RemoteError.h"
#include "engine/remote/protocols/XmlRecords.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/TextPieces.h"
#include "foundation/xml/CXMLTree.h"

namespace Engine {

namespace {

constexpr std::string_view kXmlSyntax = "XML";

std::string writeTerm(const RemoteQuery::Term& term)
{
    const YazLibrary& yaz = YazLibrary::Loaded();
    std::string text;
    // Type 1 with the value 4 becomes "@attr 1=4 ". The blank at the end comes from queryTerm, so
    // the parts can be joined with nothing between them.
    for (const auto& [type, value] : term.attributes.values)
        text += "@attr " + yaz.queryTerm(std::to_string(type) + '=' + value);
    return text + yaz.queryTerm(term.value);
}

// YAZ hands out an OPAC record as markup around its MARC record.
std::string_view withoutHoldings(std::string_view record)
{
    constexpr std::string_view kOpening = "<bibliographicRecord>";
    const std::size_t start = record.find(kOpening), end = record.rfind("</bibliographicRecord>");
    // A missing opening tag needs no test of its own, since its npos is greater than the end. A
    // record that isn't such markup is returned as it came.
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
    // The operator stands before its two operands, so no brackets are needed: (a and b) or c
    // becomes "@or @and a b c ". The operands bring their own blanks at the end.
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
    // A first search has no connection yet, and a later one may find it closed. Both connect and
    // search once; a failure in that second attempt is thrown to the caller.
    if (!m_connection || !isAnswered([this] { sendSearch(); }))
        startAfresh();
    const int found = static_cast<int>(std::min<std::size_t>(m_connection->found(), INT_MAX));
    return {found, found};
}

Session::Records Z3950Session::present(int first, int count)
{
    const auto sendRequest = [&] {
        m_asked = std::chrono::steady_clock::now();
        m_connection->present(first, count);
        throwIfFailed();
    };
    if (!isAnswered(sendRequest)) {
        // A new connection has no hits, so the search is repeated before the records are asked for
        // again. This time a lost connection isn't caught, which keeps a server that hangs up each
        // time from being tried without end.
        startAfresh();
        sendRequest();
    }
    Records records;
    for (int hit = first; hit < first + count; ++hit) {
        // A hit that YAZ has no record for is left out, so fewer than count may be returned, and a
        // position in the result needn't match the hit's number.
        if (const std::optional<std::string> record = m_connection->record(hit))
            records.push_back(RecordText(*record, settings()));
    }
    // Has to follow the loop, which copies the records out of the cache that this empties.
    m_connection->forgetRecords();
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
        // Only a lost or failed connection is worth another try. Time-outs, cancelling, refusals
        // and diagnostics go straight on to the caller.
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
    m_asked = std::chrono::steady_clock::now();
    m_connection->search(m_query);
    throwIfFailed();
}

void Z3950Session::disconnect()
{
    m_connection.reset();
}

void Z3950Session::connect()
{
    const ServerSettings& server = settings();
    // YAZ sends a user name that comes alone as open authentication.
    const bool isOpen = !server.authenticationString.empty();
    // With "async" YAZ returns at once from its calls, which leaves the waiting, and so the
    // time-outs and cancelling, to the connection's own loop. For open authentication the password
    // and the group are made empty here and dropped below, so that the user name does come alone.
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
    std::vector<std::pair<const char*, std::string>> given;
    std::ranges::copy_if(options, std::back_inserter(given),
                         [](const auto& option) { return !option.second.empty(); });
    // The callback holds this session, so the connection must not outlive it. lastHeard lives in
    // the callback and moves on whenever the socket brings something, while m_asked is read from
    // the session and so belongs to the request under way.
    m_connection = YazLibrary::Loaded().connection(
        [this, lastHeard = std::chrono::steady_clock::now()](bool heard) mutable {
            if (heard)
                lastHeard = std::chrono::steady_clock::now();
            checkPatience(lastHeard, m_asked);
        },
        kPollInterval);
    // With the scheme in front, the host can't name options of YAZ or a local socket.
    m_asked = std::chrono::steady_clock::now();
    m_connection->connect(given, "tcp:" + server.host + ':' + server.port);
    throwIfFailed();
}

void Z3950Session::throwIfFailed() const
{
    std::string message, detail;
    switch (m_connection->failure(message, detail)) {
    case YazLibrary::Connection::Failure::None: return;
    case YazLibrary::Connection::Failure::Unreachable:
        // isAnswered looks for this status to decide on connecting again, so the two must change
        // together.
        throw RemoteError(Status::RemoteUnableToConnect,
                          wLocalString("IDS_REMOTE_UNREACHABLE", settings().host));
    // The details are left out, since they may repeat the login.
    case YazLibrary::Connection::Failure::Refused:
        throw RemoteError(Status::RemoteRefused, wLocalString("IDS_REMOTE_REFUSED", settings().host));
    case YazLibrary::Connection::Failure::Other:
        throw RemoteError(
            Status::RemoteSearch,
            wLocalString("IDS_REMOTE_DIAGNOSTIC", detail.empty() ? message : message + " (" + detail + ')'));
    }
}

} // namespace Engine
