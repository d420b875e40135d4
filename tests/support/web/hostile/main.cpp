// Answers every request as a broken or hostile server would, on 127.0.0.1, without holding what it sends:
//
//   /values?count=N&bytes=B        a sync reply of N values of B bytes each (8 of 60 MB by default), its
//                                  length given; with gzip=1 compressed, its length not given, and
//                                  with unfinished=1 too its document whole but its stream never ended,
//                                  and with held=1 then the connection open until the client hangs up;
//                                  with fault=1 the values are the detail of a SOAP fault, of status 500;
//                                  with cut=C it closes C bytes into the values, and with length=0 its
//                                  length is not given;
//                                  with total=T one value, and the reply T bytes long with its header
//   /attachment?bytes=B&part=1     a sync download whose attachment's part begins and then brings B bytes
//                                  that no boundary ends; with part=0 no part begins after the document
//   /file?bytes=B&length=1         a PDF of B bytes, its length given; with length=0 it ends as the
//                                  connection closes; with cut=C the connection closes after C bytes
//   /chunked?bytes=B               a PDF in chunks of 64 KB that go on for B bytes, and never end where B
//                                  is not given; with gzip=1 compressed as it goes
//   /trickle?every=MS              a PDF's head, and then a byte at that interval for ever
//   /nested?depth=N                a sync reply whose parts nest N levels deep (100 by default)
//   /page?kind=K&bytes=B           an HTML page of about B bytes (1 MB by default) that offers a PDF in ways
//                                  that lead nowhere: K is "running" (the words of links in its text),
//                                  "unclosed" (links whose element never ends), "unterminated" (start tags
//                                  that never end), "nested" (links deep inside elements), "many" (links each
//                                  to a PDF of its own that isn't there) or "loop" (a link to itself and one
//                                  to a page that links back)
//
// With --endpoint PATH, /wsdl is a web service's description whose endpoint is PATH of this server, with its
// arguments, so that a client's calls past the description meet one of the answers above; with
// --cut-description N the connection closes after N bytes of it, its whole length given.
//
// With --trickle-every MS it reads nothing and speaks no HTTP: each connection gets the start of a BER
// element said to be of 256 MB, as a Z39.50 server's answer begins, and then a byte at that interval, until
// the client hangs up.
//
// Any request, GET or POST, gets the answer of its path's first part, so that a client may add its own parts
// to an address; each is logged in requests.log of the --data folder.

#include <QByteArray>
#include <QFile>
#include <QUrl>
#include <QUrlQuery>

#include <chrono>
#include <cstdio>
#include <limits>
#include <string>
#include <thread>

#include <zlib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr size_t kBlock = 64 * 1024;
constexpr const char* kBoundary = "==hostile-boundary==";

bool SendAll(int socket, const char* bytes, size_t count)
{
    while (count > 0) {
        const ssize_t sent = ::send(socket, bytes, count, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        bytes += sent;
        count -= static_cast<size_t>(sent);
    }
    return true;
}

bool SendAll(int socket, const std::string& text)
{
    return SendAll(socket, text.data(), text.size());
}

// That many bytes of one letter, a block at a time.
bool SendFill(int socket, long long count, char letter)
{
    const std::string block(kBlock, letter);
    for (; count > 0; count -= static_cast<long long>(block.size()))
        if (!SendAll(socket, block.data(), static_cast<size_t>(std::min<long long>(count, block.size()))))
            return false;
    return true;
}

std::string Head(const std::string& type, long long length = -1)
{
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nConnection: close\r\n";
    if (length >= 0)
        head += "Content-Length: " + std::to_string(length) + "\r\n";
    return head + "\r\n";
}

// What is sent, as it is or compressed with gzip as it goes.
class Body {
public:
    Body(int socket, bool compressed) : m_socket(socket), m_compressed(compressed)
    {
        if (m_compressed)
            deflateInit2(&m_stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    }
    ~Body()
    {
        if (m_compressed)
            deflateEnd(&m_stream);
    }

    bool send(const std::string& text) { return send(text.data(), text.size(), Z_NO_FLUSH); }
    // The connection closes once that many bytes of the body have gone, as sent.
    void cutAfter(long long bytes) { m_left = bytes; }

    bool send(const char* bytes, size_t count, int flush = Z_NO_FLUSH)
    {
        if (!m_compressed) {
            const size_t sent =
                static_cast<size_t>(std::min<long long>(m_left, static_cast<long long>(count)));
            m_left -= static_cast<long long>(sent);
            return SendAll(m_socket, bytes, sent) && sent == count;
        }
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes));
        m_stream.avail_in = static_cast<uInt>(count);
        do {
            m_stream.next_out = reinterpret_cast<Bytef*>(m_out);
            m_stream.avail_out = sizeof m_out;
            deflate(&m_stream, flush);
            if (!SendAll(m_socket, m_out, sizeof m_out - m_stream.avail_out))
                return false;
        } while (m_stream.avail_out == 0);
        return true;
    }
    bool fill(long long count, char letter)
    {
        const std::string block(kBlock, letter);
        for (; count > 0; count -= static_cast<long long>(block.size()))
            if (!send(block.data(), static_cast<size_t>(std::min<long long>(count, block.size()))))
                return false;
        return true;
    }
    bool end() { return !m_compressed || send(nullptr, 0, Z_FINISH); }

private:
    int m_socket;
    bool m_compressed;
    long long m_left = std::numeric_limits<long long>::max();
    z_stream m_stream = {};
    char m_out[kBlock];
};

void Values(int socket, const QUrlQuery& query)
{
    long long count = query.hasQueryItem("count") ? query.queryItemValue("count").toLongLong() : 8;
    long long bytes = query.hasQueryItem("bytes") ? query.queryItemValue("bytes").toLongLong() : 60ll << 20;
    const bool compressed = query.queryItemValue("gzip") == "1";
    // With fault=1 the values are the detail of a SOAP fault.
    const bool fault = query.queryItemValue("fault") == "1";
    const std::string start =
        fault ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SOAP-ENV:Envelope xmlns:SOAP-ENV=\""
                "http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>"
                "SOAP-ENV:Server</faultcode><faultstring>The values follow.</faultstring><detail>"
              : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<response><fn rc=\"OK\"><map>";
    const std::string end =
        fault ? "</detail></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>" : "</map></fn></response>";
    const std::string opening = fault ? "<value>" : "<val name=\"v\">",
                      closing = fault ? "</value>" : "</val>";
    const auto length = [&] {
        return static_cast<long long>(start.size() + end.size()) +
               count * (static_cast<long long>(opening.size() + closing.size()) + bytes);
    };
    const auto head = [&] {
        std::string head = std::string(fault ? "HTTP/1.1 500 Internal Server Error" : "HTTP/1.1 200 OK") +
                           "\r\nContent-Type: text/xml; charset=utf-8\r\nConnection: close\r\n";
        if (compressed)
            head += "Content-Encoding: gzip\r\n";
        else if (query.queryItemValue("length") != "0")
            head += "Content-Length: " + std::to_string(length()) + "\r\n";
        return head + "\r\n";
    };
    if (query.hasQueryItem("total")) {
        // The header's length depends on the body's: a few rounds settle both.
        const long long total = query.queryItemValue("total").toLongLong();
        count = 1;
        for (int round = 0; round < 3; ++round)
            bytes = std::max(0ll, bytes + total - static_cast<long long>(head().size()) - length());
    }
    // The header and the head of the body go in one write, as most servers send them.
    Body body(socket, compressed);
    if (compressed ? !SendAll(socket, head()) || !body.send(start) : !SendAll(socket, head() + start))
        return;
    if (query.hasQueryItem("cut"))
        body.cutAfter(query.queryItemValue("cut").toLongLong());
    for (long long each = 0; each < count; ++each)
        if (!body.send(opening) || !body.fill(bytes, 'a') || !body.send(closing))
            return;
    if (query.queryItemValue("unfinished") == "1") {
        if (body.send(end.data(), end.size(), Z_SYNC_FLUSH) && query.queryItemValue("held") == "1") {
            char block[4096];
            while (::recv(socket, block, sizeof block, 0) > 0) {
            }
        }
    } else if (body.send(end))
        body.end();
}

void Nested(int socket, const QUrlQuery& query)
{
    const int depth = query.hasQueryItem("depth") ? query.queryItemValue("depth").toInt() : 100;
    std::string opening, closing;
    for (int level = 0; level < depth; ++level) {
        opening += "<map><list>";
        closing += "</list></map>";
    }
    const std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<response><fn rc=\"OK\">" +
                             opening + closing + "</fn></response>";
    SendAll(socket, Head("text/xml; charset=utf-8", static_cast<long long>(body.size())) + body);
}

void Attachment(int socket, const QUrlQuery& query)
{
    const std::string boundary = kBoundary;
    std::string text =
        Head("multipart/related; boundary=\"" + boundary + "\"; type=\"text/xml\"; start=\"<root>\"") + "--" +
        boundary +
        "\r\nContent-Type: text/xml; charset=UTF-8\r\nContent-Transfer-Encoding: binary\r\n"
        "Content-ID: <root>\r\n\r\n"
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<response><fn rc=\"OK\"/></response>\r\n";
    if (query.queryItemValue("part") != "0")
        text += "--" + boundary +
                "\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: binary\r\n"
                "Content-ID: <id0>\r\n\r\n";
    if (SendAll(socket, text))
        SendFill(socket, query.queryItemValue("bytes").toLongLong(), '\0');
}

void File(int socket, const QUrlQuery& query)
{
    const std::string pdf = "%PDF-1.4\n";
    const long long bytes = std::max<long long>(query.queryItemValue("bytes").toLongLong(), pdf.size());
    const bool length = query.queryItemValue("length") != "0";
    const long long sent = query.hasQueryItem("cut") ? query.queryItemValue("cut").toLongLong() : bytes;
    if (SendAll(socket, Head("application/pdf", length ? bytes : -1) + pdf))
        SendFill(socket, std::min(sent, bytes) - static_cast<long long>(pdf.size()), '\0');
}

void Chunked(int socket, const QUrlQuery& query)
{
    const bool endless = !query.hasQueryItem("bytes");
    long long left = query.queryItemValue("bytes").toLongLong();
    const bool compressed = query.queryItemValue("gzip") == "1";
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\nTransfer-Encoding: chunked\r\n";
    if (compressed)
        head += "Content-Encoding: gzip\r\n";
    if (!SendAll(socket, head + "Connection: close\r\n\r\n"))
        return;
    // Each chunk is what the compression gives back of a block of the body, if anything.
    z_stream stream = {};
    if (compressed)
        deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string block = "%PDF-1.4\n" + std::string(kBlock - 9, '\0');
    std::string out(kBlock, '\0');
    bool sent = true;
    while (sent && (endless || left > 0)) {
        const size_t count =
            endless ? block.size() : static_cast<size_t>(std::min<long long>(left, block.size()));
        left -= static_cast<long long>(count);
        std::string piece(block.data(), count);
        if (compressed) {
            stream.next_in = reinterpret_cast<Bytef*>(piece.data());
            stream.avail_in = static_cast<uInt>(piece.size());
            piece.clear();
            do {
                stream.next_out = reinterpret_cast<Bytef*>(out.data());
                stream.avail_out = static_cast<uInt>(out.size());
                deflate(&stream, !endless && left <= 0 ? Z_FINISH : Z_SYNC_FLUSH);
                piece.append(out.data(), out.size() - stream.avail_out);
            } while (stream.avail_out == 0);
        }
        block.replace(0, 9, std::string(9, '\0'));
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
        sent = piece.empty() || SendAll(socket, size + piece + "\r\n");
    }
    if (compressed)
        deflateEnd(&stream);
    if (sent)
        SendAll(socket, "0\r\n\r\n");
}

void Trickle(int socket, const QUrlQuery& query)
{
    const auto every = std::chrono::milliseconds(query.queryItemValue("every").toInt());
    // A file, or with xml=1 a web service's answer that never comes to its first element; with length, of
    // that many bytes as its head says.
    const bool xml = query.queryItemValue("xml") == "1";
    const long long length = query.hasQueryItem("length") ? query.queryItemValue("length").toLongLong() : -1;
    if (!SendAll(socket, xml ? Head("text/xml; charset=utf-8", length) + "<?xml version=\"1.0\"?>\n"
                             : Head("application/pdf", length) + "%PDF-1.4\n"))
        return;
    while (SendAll(socket, xml ? " " : "\n", 1))
        std::this_thread::sleep_for(every);
}

void Page(int socket, const QUrlQuery& query)
{
    const QString kind = query.queryItemValue("kind");
    const long long bytes =
        query.hasQueryItem("bytes") ? query.queryItemValue("bytes").toLongLong() : 1 << 20;
    std::string head =
        "<html><head><meta name=\"citation_title\" content=\"A hostile page\"></head><body>pdf ";
    std::string unit, tail = "</body></html>";
    if (kind == "running") {
        unit = "<b>citation_pdf_url href= .pdf\" pdf</a></b> ";
    } else if (kind == "unclosed") {
        unit = "<a href=\"x.pdf\">x ";
    } else if (kind == "unterminated") {
        unit = "<meta name=\"citation_pdf_url\" <a href=\"x.pdf\" ";
    } else if (kind == "many") {
        if (!SendAll(socket, Head("text/html") + head))
            return;
        std::string block;
        for (long long i = 0, sent = 0; sent < bytes; ++i) {
            block += "<a href=\"/none/" + std::to_string(i) + ".pdf\">pdf</a> ";
            if (block.size() >= kBlock) {
                if (!SendAll(socket, block))
                    return;
                sent += static_cast<long long>(block.size());
                block.clear();
            }
        }
        SendAll(socket, block + tail);
        return;
    } else if (kind == "nested") {
        const long long depth = bytes / 11;
        std::string page = head;
        for (long long i = 0; i < depth; ++i)
            page += "<div><span>";
        page += "<a href=\"/page?kind=loop\">pdf</a>";
        for (long long i = 0; i < depth; ++i)
            page += "</span></div>";
        page += tail;
        SendAll(socket, Head("text/html", static_cast<long long>(page.size())) + page);
        return;
    } else {
        const std::string page = head + "<a href=\"/page?kind=loop\">pdf</a>" +
                                 "<a href=\"/page?kind=loop&amp;again=1\">pdf</a>" + tail;
        SendAll(socket, Head("text/html", static_cast<long long>(page.size())) + page);
        return;
    }
    const long long count = std::max<long long>(1, bytes / static_cast<long long>(unit.size()));
    const long long length =
        static_cast<long long>(head.size() + tail.size()) + count * static_cast<long long>(unit.size());
    if (!SendAll(socket, Head("text/html", length) + head))
        return;
    std::string block;
    for (long long i = 0; i < count; ++i) {
        block += unit;
        if (block.size() >= kBlock || i + 1 == count) {
            if (!SendAll(socket, block))
                return;
            block.clear();
        }
    }
    SendAll(socket, tail);
}

int gPort = 0;
std::string gEndpoint;
long long gDescriptionCut = -1;

void Description(int socket)
{
    const QString endpoint = QString::fromStdString(gEndpoint).toHtmlEscaped();
    const std::string description =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<wsdl:definitions "
        "xmlns:wsdl=\"http://schemas.xmlsoap.org/wsdl/\" "
        "xmlns:wsdlsoap=\"http://schemas.xmlsoap.org/wsdl/soap/\"><wsdl:service name=\"qwserver\"><wsdl:port "
        "name=\"qwserverSoap\"><wsdlsoap:address location=\"http://127.0.0.1:" +
        std::to_string(gPort) + endpoint.toStdString() + "\"/></wsdl:port></wsdl:service></wsdl:definitions>";
    const size_t sent = gDescriptionCut < 0
                            ? description.size()
                            : std::min(description.size(), static_cast<size_t>(gDescriptionCut));
    SendAll(socket, Head("text/xml; charset=utf-8", static_cast<long long>(description.size())) +
                        description.substr(0, sent));
}

void Serve(int socket, const QString& log)
{
    std::string request;
    char block[4096];
    size_t end = std::string::npos;
    while ((end = request.find("\r\n\r\n")) == std::string::npos && request.size() < 65536) {
        const ssize_t got = ::recv(socket, block, sizeof block, 0);
        if (got <= 0)
            return;
        request.append(block, static_cast<size_t>(got));
    }
    const QByteArray line = QByteArray::fromStdString(request.substr(0, request.find("\r\n")));
    if (QFile file(log); file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(line + "\n");
    const QUrl url(QString::fromUtf8(line.split(' ').value(1)));
    const QUrlQuery query(url);
    const QString path = "/" + url.path().section('/', 1, 1);
    if (path == "/values")
        Values(socket, query);
    else if (path == "/attachment")
        Attachment(socket, query);
    else if (path == "/file")
        File(socket, query);
    else if (path == "/chunked")
        Chunked(socket, query);
    else if (path == "/trickle")
        Trickle(socket, query);
    else if (path == "/nested")
        Nested(socket, query);
    else if (path == "/page")
        Page(socket, query);
    else if (path == "/wsdl" && !gEndpoint.empty())
        Description(socket);
    else
        SendAll(socket, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    // What the client sent and didn't have read is dropped without a reset, which would lose the answer.
    ::shutdown(socket, SHUT_WR);
    while (::recv(socket, block, sizeof block, 0) > 0) {
    }
}

} // namespace

void TrickleBer(int socket, std::chrono::milliseconds every)
{
    if (!SendAll(socket, std::string("\x30\x84\x10\x00\x00\x00", 6)))
        return;
    while (SendAll(socket, "\x01", 1))
        std::this_thread::sleep_for(every);
}

int main(int argc, char** argv)
{
    int port = 0;
    int trickleEvery = 0;
    QString data;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--port")
            port = std::atoi(argv[i + 1]);
        else if (option == "--data")
            data = QString::fromLocal8Bit(argv[i + 1]);
        else if (option == "--endpoint")
            gEndpoint = argv[i + 1];
        else if (option == "--cut-description")
            gDescriptionCut = std::atoll(argv[i + 1]);
        else if (option == "--trickle-every")
            trickleEvery = std::atoi(argv[i + 1]);
    }
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 64) != 0) {
        std::perror("hostile_web");
        return 1;
    }
    socklen_t size = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    gPort = ntohs(address.sin_port);
    std::printf("listening on %d\n", gPort);
    std::fflush(stdout);
    const QString log = data.isEmpty() ? QString() : data + "/requests.log";
    for (;;) {
        const int socket = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        std::thread([socket, log, trickleEvery] {
            if (trickleEvery > 0)
                TrickleBer(socket, std::chrono::milliseconds(trickleEvery));
            else
                Serve(socket, log);
            ::close(socket);
        }).detach();
    }
}
