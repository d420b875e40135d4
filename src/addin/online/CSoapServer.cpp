/*
 * Forwards the add-in's requests to one proxy that the whole process shares, and turns requests
 * for pages into addresses for the browser. The first constructor makes the proxy and Terminate
 * destroys it, so a front object that outlives Terminate can forward nothing until another is
 * constructed. The list of styles is kept between requests, in a cache that the objects share too.
 */
#include "addin/online/CSoapServer.h"

#include "addin/online/OpenURL.h"
#include "web/SitePrefs.h"
#include "web/online/OnlineAddresses.h"
#include "web/online/OnlineLibrary.h"

#include "foundation/text/Utf8.h"

#include <algorithm>
#include <chrono>
#include <memory>

using Common::UTF8ToWide;

namespace {

constexpr auto kStylesKeptFor = std::chrono::seconds(11);

std::unique_ptr<CInkwSoapProxy> g_soapServerImp;

// The styles of one account of one server: another's are asked for afresh.
struct StyleCache {
    std::vector<std::string> response;
    std::chrono::steady_clock::time_point timeLastAccessed;
    std::string server, user;
} gStyles;

bool BeforeIgnoringCase(const std::string& a, const std::string& b)
{
    // The casts matter where char is signed: tolower is undefined for negative values, which the
    // bytes of non-ASCII UTF-8 would be.
    return std::ranges::lexicographical_compare(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

CSoapServer::CSoapServer()
{
    if (!g_soapServerImp)
        g_soapServerImp = std::make_unique<CInkwSoapProxy>();
}

void CSoapServer::Terminate()
{
    // The cached styles stay, but the user now reads as empty, so a list fetched for a signed-in
    // user is dropped at the next request.
    g_soapServerImp.reset();
}

CInkwSoapProxy& CSoapServer::proxy() const
{
    return *g_soapServerImp;
}

std::vector<std::string> CSoapServer::GetOutputStyles()
{
    const auto now = std::chrono::steady_clock::now();
    std::string server, user;
    GetConnectionInfo(server, user);
    if (now - gStyles.timeLastAccessed >= kStylesKeptFor || server != gStyles.server || user != gStyles.user)
        gStyles.response.clear();
    // A call that throws leaves the list empty, and a reply without styles looks the same: in both
    // cases the next request asks again.
    if (gStyles.response.empty()) {
        gStyles.response = proxy().GetOutputStyles();
        std::ranges::sort(gStyles.response, BeforeIgnoringCase);
        // The call may have signed in.
        GetConnectionInfo(gStyles.server, gStyles.user);
    }
    // Answers from the cache renew the time too: requests 10 seconds apart keep one list alive, a
    // gap of 11 fetches it again.
    gStyles.timeLastAccessed = now;
    return gStyles.response;
}

std::string CSoapServer::FormatBibliography(const std::string& request)
{
    return proxy().FormatBibliography(request);
}

std::string CSoapServer::SearchLibrary(const std::string& query)
{
    return proxy().SearchLibrary(query);
}

std::string CSoapServer::SearchSharedGroups(const std::string& query)
{
    return proxy().SearchSharedGroups(query);
}

int CSoapServer::ImportEmbeddedLibrary(const std::string& records)
{
    return proxy().ImportEmbeddedLibrary(records);
}

void CSoapServer::DisplayHomePage()
{
    OpenURL(UTF8ToWide(proxy().ApplicationUrl()));
}

void CSoapServer::DisplayHelpTopic(int topic)
{
    const std::string url = proxy().HelpUrl(std::to_string(topic));
    if (url.empty())
        DisplayHomePage();
    else
        OpenURL(UTF8ToWide(url));
}

void CSoapServer::EditReference(const std::string& recordNumber)
{
    OpenURL(UTF8ToWide(proxy().ApplicationUrl() + "?cid=" + QMWebAddresses::EncodeURLSegment(recordNumber) +
                       "&Caller=INKW&func=recordLink"));
}

void CSoapServer::GetConnectionInfo(std::string& server, std::string& user)
{
    server = Common::ToUTF8(CSitePrefs().address());
    // Without a proxy the user is empty; asking doesn't make one.
    user = g_soapServerImp ? g_soapServerImp->user() : std::string();
}
