#include "web/online/OnlineAddresses.h"

#include "web/SoapException.h"

#include "foundation/text/Utf8.h"
#include "foundation/xml/CXMLTree.h"

#include <QHostAddress>
#include <QUrl>

#include <stdsoap2.h>

namespace QMWebAddresses {
namespace {

constexpr int kMaxRequests = 10;

QUrl urlOf(std::string_view server)
{
    return QUrl(QString::fromStdString(EnsureServerScheme(server)), QUrl::StrictMode);
}

bool isLoopback(const QString& host)
{
    const QHostAddress address(host);
    return host.compare("localhost", Qt::CaseInsensitive) == 0 || (!address.isNull() && address.isLoopback());
}

// Whatever way the call ends, the context's modes are as they were.
class SavedModes {
public:
    explicit SavedModes(soap* context) : m_context(context), m_input(context->imode), m_output(context->omode)
    {
    }
    ~SavedModes()
    {
        m_context->imode = m_input;
        m_context->omode = m_output;
    }
    SavedModes(const SavedModes&) = delete;
    SavedModes& operator=(const SavedModes&) = delete;

private:
    soap* m_context;
    soap_mode m_input, m_output;
};

void failOn(soap* context, int status)
{
    if (status != SOAP_OK) {
        const int code = context->error ? context->error : status;
        soap_closesock(context);
        throw CSoapException(code);
    }
}

} // namespace

std::string EnsureServerScheme(std::string_view server)
{
    return server.find("://") == std::string_view::npos ? "https://" + std::string(server)
                                                        : std::string(server);
}

std::string GetHostName(std::string_view server)
{
    const QUrl url = urlOf(server);
    return url.isValid() ? url.host().toStdString() : std::string();
}

bool GetWSDLAddress(std::string_view server, std::string& url, std::string_view path)
{
    const QUrl base = urlOf(server);
    if (!base.isValid() || base.host().isEmpty())
        return false;
    const QUrl resolved = base.resolved(QUrl(QString::fromUtf8(path.data(), path.size())));
    if (!resolved.isValid())
        return false;
    url = resolved.toString(QUrl::FullyEncoded).toStdString();
    return true;
}

std::string EncodeURLSegment(std::string_view text)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) && byte < 0x80) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kDigits[byte >> 4];
            encoded += kDigits[byte & 0xF];
        }
    }
    return encoded;
}

bool IsPermittedAddress(std::string_view url)
{
    const QUrl parsed(QString::fromUtf8(url.data(), url.size()), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return false;
    const QString scheme = parsed.scheme().toLower();
    return scheme == "https" || (scheme == "http" && isLoopback(parsed.host()));
}

std::string ParseEndPoint(std::string_view description)
{
    CXMLTree tree;
    if (!tree.set_buffer(description) ||
        !tree.set_query(L"wsdl:definitions.wsdl:service.wsdl:port.wsdlsoap:address/location"))
        return {};
    std::wstring endpoints;
    tree.get_data(endpoints);
    return Common::ToUTF8(endpoints);
}

std::string HttpGet(soap* context, std::string url)
{
    const SavedModes saved(context);
    soap_clr_omode(context, SOAP_IO_KEEPALIVE);
    soap_clr_imode(context, SOAP_IO_KEEPALIVE);
    for (int request = 1;; ++request) {
        if (!IsPermittedAddress(url))
            throw CSoapException(kRefusedAddress);
        soap_begin(context);
        failOn(context, soap_GET(context, url.c_str(), nullptr));
        const int status = soap_begin_recv(context);
        const bool redirect =
            status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
        if (!redirect || request == kMaxRequests) {
            failOn(context, status);
            break;
        }
        // The runtime keeps the redirect's target where the endpoint was; it may be relative.
        const QUrl target =
            QUrl(QString::fromStdString(url)).resolved(QUrl(QString::fromUtf8(context->endpoint)));
        url = target.toString(QUrl::FullyEncoded).toStdString();
        soap_closesock(context);
    }
    std::string body;
    char* bytes = nullptr;
    size_t length = 0;
    bytes = soap_http_get_body(context, &length);
    if (bytes)
        body.assign(bytes, length);
    failOn(context, soap_end_recv(context));
    soap_closesock(context);
    return body;
}

} // namespace QMWebAddresses
