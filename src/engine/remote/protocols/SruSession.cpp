/*
 * Searches and fetches over SRU, with both going through searchRetrieve, which builds the request
 * and has its reply checked. A search keeps the query and reads just the count; present sends the
 * kept query again with a range, so a search must come before it. The session holds no other state
 * between requests.
 */
#include "engine/remote/protocols/SruSession.h"

#include "engine/remote/protocols/XmlRecords.h"
#include "foundation/text/TextPieces.h"
#include "foundation/xml/CXMLTree.h"

using Common::ReplaceAll;

namespace Engine {

namespace {

std::string writeTerm(const RemoteQuery::Term& term)
{
    const std::string use = term.attributes.use();
    // Backslashes are doubled before the quotes are escaped. The other way round, the backslash
    // put before a quote would be doubled too, and the quote would end the string early. A value
    // of 5" disk becomes "5\" disk".
    const std::string value = '"' + ReplaceAll(ReplaceAll(term.value, "\\", "\\\\"), "\"", "\\\"") + '"';
    return use.empty() ? value : use + '=' + value;
}

} // namespace

std::string SruSession::write(const RemoteQuery& query) const
{
    return query.writeInfix(writeTerm);
}

Session::Hits SruSession::search(const std::string& query)
{
    m_query = query;
    // Asks for no records, since the count comes with the reply anyway.
    return HitsIn(searchRetrieve(0, 0));
}

Session::Hits SruSession::HitsIn(const CElement& reply)
{
    const auto counts = XmlRecords::Find(reply, L"numberOfRecords");
    const auto count =
        counts.empty() ? std::nullopt : Common::ParseInteger(Common::Trim(counts[0].content()));
    if (!count || *count < 0)
        FailAsBadReply();
    // Limited while it is still 64 bits wide: a count of 3000000000 becomes INT_MAX rather than a
    // negative number.
    const int found = static_cast<int>(std::min<std::int64_t>(*count, INT_MAX));
    return {found, found};
}

Session::Records SruSession::present(int first, int count)
{
    Records records;
    // A server may send fewer than it was asked for.
    for (int sent = 0; sent < count; sent = static_cast<int>(records.size())) {
        // Asks for what is still lacking. If 50 are wanted from 0 and the server sends 20 at a
        // time, the requests are 0 and 50, 20 and 30, then 40 and 10. An empty reply has to end
        // the loop, or a server with no more to send would be asked for ever.
        Records sentNow = RecordsIn(searchRetrieve(first + sent, count - sent), settings().isMarc);
        if (sentNow.empty())
            break;
        std::ranges::move(sentNow, std::back_inserter(records));
    }
    return records;
}

Session::Records SruSession::RecordsIn(const CElement& reply, bool isMarc)
{
    Records records;
    for (const CElement& record : XmlRecords::Find(reply, L"recordData"))
        records.push_back(XmlRecords::ToFilterText(record, isMarc));
    return records;
}

CElement SruSession::searchRetrieve(int first, int count) const
{
    // Hits are counted from 0 here but from 1 in the protocol, so hit 0 is asked for as
    // startRecord 1.
    Arguments arguments{{"version", "1.1"},
                        {"operation", "searchRetrieve"},
                        {"query", m_query},
                        {"startRecord", std::to_string(first + 1)},
                        {"maximumRecords", std::to_string(count)}};
    if (settings().isMarc)
        arguments.emplace_back("recordSchema", "marcxml");
    return Checked(get(settings().database, arguments));
}

CElement SruSession::Checked(const std::string& body)
{
    const CElement reply = CXMLTree(body).root();
    if (!reply)
        FailAsBadReply();
    for (const CElement& failure : XmlRecords::Find(reply, L"diagnostics")) {
        const auto messages = XmlRecords::Find(failure, L"message");
        // Diagnostics that come along with records are passed over, so that the records aren't
        // lost. Where there are none, as in the reply to a search, they are a failure, told in the
        // first message or, without one, in the whole text of the element.
        if (XmlRecords::Find(reply, L"recordData").empty())
            FailWithDiagnostic(Common::CollapseSpaces((messages.empty() ? failure : messages[0]).text()));
    }
    return reply;
}

} // namespace Engine
