#include "web/online/SharedCookies.h"

#include "web/online/OnlineAddresses.h"

#include "platform/Folders.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <array>
#include <cctype>
#include <sstream>

#include <stdsoap2.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::array kSharedNames{"SID", "Client_url", "QWSC"};
constexpr std::string_view kBlanks = " \t\r\n";

bool StartsWithNoCase(std::string_view text, std::string_view start)
{
    return text.size() >= start.size() &&
           std::equal(start.begin(), start.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

bool IsShared(std::string_view item)
{
    return std::ranges::any_of(kSharedNames, [&](const char* name) { return StartsWithNoCase(item, name); });
}

bool ParseNextSharedCookie(std::string& text, std::string& item)
{
    while (ParseNextCookie(text, item)) {
        if (IsShared(item))
            return true;
    }
    return false;
}

// Only a file of our own that nobody else may change or read; its text, and when it was changed.
bool ReadPrivateFile(const std::string& path, std::string& text, long* modified = nullptr)
{
    struct stat status{};
    if (path.empty() || ::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_uid != ::getuid() || (status.st_mode & (S_IRWXG | S_IRWXO)))
        return false;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    text = file.readAll().toStdString();
    if (modified)
        *modified = static_cast<long>(status.st_mtime);
    return true;
}

std::string InRuntimeFolder(const char* name)
{
    const QString folder = Platform::Folders::runtime();
    return folder.isEmpty() ? std::string() : (folder + "/" + name).toStdString();
}

} // namespace

bool CookieDomainsMatch(std::string_view host, std::string_view domain)
{
    if (domain.empty())
        return true;
    domain = domain.substr(0, domain.find(':'));
    if (domain.starts_with('.'))
        domain.remove_prefix(1);
    if (domain.empty() || domain.size() > host.size() ||
        !StartsWithNoCase(host.substr(host.size() - domain.size()), domain))
        return false;
    return domain.size() == host.size() || host[host.size() - domain.size() - 1] == '.';
}

bool ParseNextCookie(std::string& text, std::string& item)
{
    const std::size_t start = text.find_first_not_of(kBlanks);
    if (start == std::string::npos) {
        text.clear();
        return false;
    }
    const std::size_t end = text.find(';', start + 1);
    item = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    text = end == std::string::npos ? std::string() : text.substr(end + 1);
    item.erase(item.find_last_not_of(kBlanks) + 1);
    return true;
}

std::string CSharedSoapCookies::GetCookies(const std::string& url)
{
    const std::string host = QMWebAddresses::GetHostName(url);
    std::ostringstream text;
    bool first = true;
    for (const struct soap_cookie* cookie = m_soap->cookies; cookie; cookie = cookie->next) {
        const char* domain = cookie->domain ? cookie->domain : m_soap->cookie_domain;
        if (!CookieDomainsMatch(host, domain ? domain : ""))
            continue;
        if (!std::exchange(first, false))
            text << ';';
        text << cookie->name;
        if (cookie->value && *cookie->value)
            text << '=' << cookie->value;
        if (domain && *domain)
            text << ";Domain=\"" << domain << '"';
        if (const char* path = cookie->path ? cookie->path : m_soap->cookie_path; path && *path)
            text << ";Path=\"" << path << '"';
        if (cookie->version)
            text << ";Version=" << cookie->version;
        if (cookie->maxage >= 0)
            text << ";Max-Age=" << cookie->maxage;
        if (cookie->secure)
            text << ";Secure";
    }
    return text.str();
}

void CSharedSoapCookies::SetCookie(const std::string& url, const std::string& name, const std::string& value)
{
    const std::string host = QMWebAddresses::GetHostName(url);
    if (struct soap_cookie* cookie = soap_set_cookie(m_soap, name.c_str(), value.c_str(), host.c_str(), "/"))
        cookie->expire = 0;
}

CSharedCookies::CSharedCookies(std::unique_ptr<ICookieManager> manager,
                               std::function<std::string()> serverAddress)
    : m_manager(std::move(manager)), m_serverAddress(std::move(serverAddress))
{
    EraseCachedSessionData();
    SyncToCache();
}

CSharedCookies::~CSharedCookies()
{
    EraseCachedSessionData();
}

std::string CSharedCookies::SharedSessionFile()
{
    return InRuntimeFolder("online-session");
}

std::string CSharedCookies::CookieFile()
{
    return InRuntimeFolder("qwcookie.tmp");
}

bool CSharedCookies::GetCached(std::string& cookies, long& version) const
{
    cookies.clear();
    version = 0;
    std::string text;
    if (!ReadPrivateFile(SharedSessionFile(), text) || text.empty() ||
        !std::isxdigit(static_cast<unsigned char>(text[0])))
        return false;
    version = std::strtol(text.c_str(), nullptr, 16);
    const std::size_t blank = text.find(' ');
    if (blank != std::string::npos)
        cookies = text.substr(blank + 1);
    return true;
}

long CSharedCookies::NextSyncVersion(long version) const
{
    if (version >= 0)
        return version;
    std::string cookies;
    long stored = 0;
    return GetCached(cookies, stored) ? stored + 1 : -1;
}

void CSharedCookies::SetCached(const std::string& cookies, long version)
{
    version = NextSyncVersion(version);
    const std::string path = SharedSessionFile();
    if (version < 0 || path.empty())
        return;
    // Unbuffered, as the preferences are written: the commit would take no notice of a full disk.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    std::ostringstream text;
    text << std::hex << version << ' ' << cookies;
    const std::string bytes = text.str();
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size()) &&
        file.commit())
        m_lastSyncVersion = version;
}

void CSharedCookies::SyncToCache()
{
    std::string cookies;
    long version = 0;
    if (GetCached(cookies, version) && version != m_lastSyncVersion) {
        SetCurrent(cookies);
        m_lastSyncVersion = version;
        return;
    }
    long fileTime = 0;
    if (GetMozillaCookies(cookies, fileTime) && fileTime != m_lastFileTime) {
        SetCurrent(cookies);
        SetCached(cookies, -1);
        m_lastFileTime = fileTime;
    }
}

void CSharedCookies::UpdateCache()
{
    std::string cached;
    long version = 0;
    if (!GetCached(cached, version))
        return;
    if (version != m_lastSyncVersion) {
        SyncToCache();
        return;
    }
    if (const std::string current = GetCurrent(); current != cached)
        SetCached(current, -1);
}

std::string CSharedCookies::GetCurrent() const
{
    std::string text = m_manager->GetCookies(m_serverAddress()), item, shared;
    while (ParseNextSharedCookie(text, item))
        shared += (shared.empty() ? "" : ";") + item;
    return shared;
}

void CSharedCookies::SetCurrent(const std::string& cookies)
{
    std::string text = cookies, item;
    const std::string address = m_serverAddress();
    while (ParseNextSharedCookie(text, item)) {
        const std::size_t equals = item.find('=');
        if (equals == std::string::npos)
            m_manager->SetCookie(address, item, item);
        else
            m_manager->SetCookie(address, item.substr(0, equals), item.substr(equals + 1));
    }
}

bool CSharedCookies::GetMozillaCookies(std::string& cookies, long& fileTime) const
{
    std::string text;
    if (!ReadPrivateFile(CookieFile(), text, &fileTime))
        return false;
    const std::string host = QMWebAddresses::GetHostName(m_serverAddress());
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        std::string domain;
        if (word.starts_with("HOST=")) {
            const std::size_t semicolon = word.find(';');
            if (semicolon == std::string::npos)
                continue;
            domain = word.substr(5, semicolon - 5);
            word = word.substr(semicolon + 1);
        }
        if (CookieDomainsMatch(host, domain)) {
            cookies = word;
            return true;
        }
    }
    return false;
}
