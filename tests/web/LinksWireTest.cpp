/*
 * Runs the links client against an HTTP server in the same process and checks both sides of the
 * exchange: what the client makes of a prepared reply, and what its request carried. A test hands
 * over a reply body and some work; the work runs on a second thread with a new client, while the
 * test's own thread processes events so that the server can answer.
 */
#include "web/SoapException.h"
#include "web/links/LinksSoapServer.h"

#include "support/web/LoopbackHttpServer.h"

#include <QTest>

#include <gmock/gmock.h>

#include <future>

namespace {

// A links service that answers each call with the body the test gives, and keeps what it was sent.
class LinksService {
public:
    LoopbackHttpServer::Reply answer(const QByteArray& body, const QByteArray& status = "200 OK")
    {
        // The body goes in unescaped, so it must be well-formed XML; it may use the two prefixes
        // that the envelope declares.
        return {"<?xml version=\"1.0\"?><SOAP-ENV:Envelope "
                "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                "xmlns:ns1=\"urn:quillmarkweb/soapservices/linksservices1_0/service\"><SOAP-ENV:Body>" +
                    body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>",
                status + "\r\nContent-Type: text/xml; charset=utf-8"};
    }

    // What the call gives, made on a thread of its own while this one serves the request.
    template <class Call>
    auto call(const QByteArray& body, Call work, const QByteArray& status = "200 OK")
    {
        // Set before the thread starts, as the server's handler reads both when the request
        // arrives.
        m_body = body;
        m_status = status;
        auto done = std::async(std::launch::async, [&] {
            CLinksSoapServer links(server.address("/linksservices/1.0/service"), {});
            return work(links);
        });
        // Waiting this way keeps events running; a bare get() would block the thread that has to
        // answer the request.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 20000));
        return done.get();
    }

    LoopbackHttpServer server{
        [this](const LoopbackHttpServer::Request&) { return answer(m_body, m_status); }};

private:
    QByteArray m_body, m_status;
};

TEST(LinksWire, ARepliesMembersAreTakenByTheirPlaceAndItsXmlKeptAsItCame)
{
    LinksService service;
    const auto fullText = [](CLinksSoapServer& links) {
        return links.GetFullText("<records><record><title>A &amp; B &lt; C</title></record></records>");
    };
    EXPECT_EQ(service.call("<ns1:GetFullTextResponse><Logstring>x</Logstring><FullTextLinks><links><record>"
                           "<link href=\"https://a.example/b.pdf\"/></record></links></FullTextLinks>"
                           "</ns1:GetFullTextResponse>",
                           fullText),
              "<links><record><link href=\"https://a.example/b.pdf\"/></record></links>");
    // Read before the next call adds its own request to the list. The title's ampersand, already
    // an entity, is escaped a second time.
    const QByteArray sent = service.server.requests.back().body;
    EXPECT_THAT(sent.toStdString(),
                testing::HasSubstr("&lt;xml&gt;&lt;records&gt;&lt;record&gt;&lt;title&gt;A &amp;amp; B "
                                   "&amp;lt; C&lt;/title&gt;"))
        << "the records travel as escaped text, with their own escapes";

    EXPECT_EQ(service.call("<ns1:Other><Log>x</Log><Links><links/></Links></ns1:Other>", fullText),
              "<links/>")
        << "other names";
    EXPECT_EQ(
        service.call("<ns1:GetFullTextResponse><Logstring>x</Logstring></ns1:GetFullTextResponse>", fullText),
        "")
        << "only the log";
}

TEST(LinksWire, AnAuthorizationFaultIsToldApartFromOthers)
{
    LinksService service;
    // Gives the error code and the authorization verdict together: both ns1 faults come as kFault,
    // so the text of the fault code is what separates them. A call that throws nothing gives 0 and
    // false.
    const auto faultOf = [&](const char* code) {
        return service.call(
            "<SOAP-ENV:Fault><faultcode>" + QByteArray(code) +
                "</faultcode><faultstring>No</faultstring>"
                "</SOAP-ENV:Fault>",
            [](CLinksSoapServer& links) {
                try {
                    links.GetFullTextSignature();
                } catch (const CSoapException& failure) {
                    return std::pair{failure.GetErrorCode(), CLinksSoapServer::IsAuthorizationFault(failure)};
                }
                return std::pair{0, false};
            },
            "500 Internal Server Error");
    };
    EXPECT_EQ(faultOf("ns1:Server.Authorization"), std::pair(int(CSoapException::kFault), true));
    EXPECT_EQ(faultOf("ns1:Server.Usage"), std::pair(int(CSoapException::kFault), false));
    EXPECT_EQ(faultOf("SOAP-ENV:Server").second, false);
}

} // namespace
