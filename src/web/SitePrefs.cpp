/*
 * Answers where the web services are and which credentials go with them and with the HTTP proxy.
 * Site settings start from built-in values that Settings.xml overrides; they sit in one table
 * shared by all threads, and a lookup reads the file again when its stamp has changed. Addresses
 * and user names live in preferences that each object reaches through pointers, so the proxy
 * variant only points them elsewhere, while passwords go through the keychain. A prompt has to be
 * installed before the user can be asked for proxy credentials.
 */
#include "web/SitePrefs.h"

#include "foundation/text/Utf8.h"

using Common::ToUTF8;
using Common::UTF8ToWide;
#include "foundation/xml/CXMLTree.h"
#include "platform/Folders.h"
#include "platform/settings/Keychain.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QNetworkProxyFactory>
#include <QThread>

#include <map>
#include <mutex>

namespace {

inline constinit Common::CPrefString strServerAddress{"Plugins\\WebServices\\Server Address",
                                                      L"https://library.quillmark.invalid/qwserver"};
inline constinit Common::CPrefString strEmailAddress{"Plugins\\WebServices\\Email Address"};
inline constinit Common::CPrefBool bUserCredentials{"Plugins\\WebServices\\User Credentials", true};
inline constinit Common::CPrefString strProxyAddress{"Plugins\\WebServices\\Proxy Address"};
inline constinit Common::CPrefString strProxyUser{"Plugins\\WebServices\\Proxy User"};
inline constinit Common::CPrefBool bProxyCredentials{"Plugins\\WebServices\\Proxy Credentials", false};
inline constinit Common::CPrefString strSyncUserName{"SyncUserName"};

struct Site {
    CSitePrefs::SettingType type;
    const wchar_t* path; // In Settings.xml; none for a derived setting.
    const wchar_t* fallback;
};

// The built-in values. Hosts lie under .invalid, so that nothing is reached until a file names a server.
constexpr Site kSites[] = {
    {CSitePrefs::kSyncServer, L"settings.sync.server", L"https://sync.quillmark.invalid/qmwservices/xrpc"},
    {CSitePrefs::kSyncMaxEntries, L"settings.sync.max-entries", L"1000"},
    {CSitePrefs::kSyncEnableLogs, L"settings.sync.enable-logs", L""},
    {CSitePrefs::kSyncExpungeLimit, L"settings.sync.expunge-limit", L"1000"},
    {CSitePrefs::kSyncReceiveOnly, L"settings.sync.receive-only", L""},
    {CSitePrefs::kSyncUSN, L"settings.sync.usn", L""},
    {CSitePrefs::kForgotPassword, L"settings.web.forgotpassword",
     L"https://accounts.quillmark.invalid/qmwservices/forgottenpassword"},
    {CSitePrefs::kWebServer, L"settings.web.server", L"http://www.quillmark.invalid"},
    {CSitePrefs::kWebSSLServer, L"settings.web.sslserver", L"https://www.quillmark.invalid"},
    {CSitePrefs::kUpdateServer, L"settings.update.server", L"https://download.quillmark.invalid"},
    {CSitePrefs::kFFTEnableLogs, L"settings.fft.enable-logs", L"off"},
    {CSitePrefs::kClientId, L"settings.sync.client-id", L"QMR7DESKTOPLINUX20261228"},
    {CSitePrefs::kDevKey, L"settings.sync.dev-key", L"QM7DevKeyLinuxDesktop1"},
    {CSitePrefs::kSecret, L"settings.sync.secret", L"QM7SecretLinux20261"},
    {CSitePrefs::kConnectTimeout, L"settings.web.connect-timeout", L"30"},
    {CSitePrefs::kReceiveTimeout, L"settings.web.receive-timeout", L"600"},
    {CSitePrefs::kHoldFormatUntil, L"settings.test.hold-format-until", L""},
};

// Guards the table, the two flags and the stamp below. ReadSites() changes them without locking,
// so its callers must hold this already.
std::mutex gSitesLock;
std::map<CSitePrefs::SettingType, std::wstring> gSites;
bool gSitesRead = false;
bool gLogs = false;

// Settings.xml as it was read: a file written or removed since is read again when a setting is next asked
// for, so that a server named while the program runs is the one that it reaches.
struct FileStamp {
    // A missing file has this all-zero stamp. Two looks at a missing file therefore compare equal,
    // and the built-in values aren't set up again at each lookup.
    bool exists = false;
    std::int64_t size = 0, modified = 0, changed = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp gSitesStamp;

QString SettingsFile()
{
    return Platform::Folders::applicationData() + "/Quillmark/Settings.xml";
}

FileStamp StampOf(const QString& file)
{
    struct stat info{};
    if (::stat(QFile::encodeName(file).constData(), &info) != 0)
        return {};
    // Times are in nanoseconds, so two writes within one second can still differ: 2 s and 5 ns
    // give 2000000005. The change time also tells apart a file of equal size whose modification
    // time was set back.
    return {true, info.st_size, info.st_mtim.tv_sec * 1'000'000'000LL + info.st_mtim.tv_nsec,
            info.st_ctim.tv_sec * 1'000'000'000LL + info.st_ctim.tv_nsec};
}

std::wstring WithScheme(const std::wstring& address, const std::wstring& scheme)
{
    const size_t separator = address.find(L"://");
    return scheme + L"://" + (separator == std::wstring::npos ? address : address.substr(separator + 3));
}

void ReadSites()
{
    // Clearing also drops the derived JSON address, which has no row in kSites and would otherwise
    // outlive a change of the sync server.
    gSites.clear();
    for (const Site& site : kSites)
        gSites[site.type] = site.fallback;
    gLogs = false;
    const QString file = SettingsFile();
    // The stamp is taken before the file is parsed. If the file is written in between, the next
    // lookup sees a different stamp and reads again; taken afterwards, it could hide that change.
    gSitesStamp = StampOf(file);
    CXMLTree tree;
    const bool read = QFileInfo(file).isFile() && tree.set_file(CPath(file));
    bool sslServerGiven = false;
    for (const Site& site : kSites) {
        const CElementCollection found = tree.select(site.path);
        if (found.empty())
            continue;
        // An element that is present replaces the fallback even if its content is empty; only a
        // missing one leaves the built-in value.
        gSites[site.type] = found.front().content();
        // Remembered so that an explicit secure address isn't replaced below by one derived from
        // the web server.
        sslServerGiven |= site.type == CSitePrefs::kWebSSLServer;
    }
    gLogs = gSites[CSitePrefs::kSyncEnableLogs] == L"on";
    // A web site named in the file is reached securely by the same host.
    if (read && !sslServerGiven && !gSites[CSitePrefs::kWebServer].empty())
        gSites[CSitePrefs::kWebSSLServer] = WithScheme(gSites[CSitePrefs::kWebServer], L"https");
    // The JSON address is the sync address with its last four characters exchanged:
    // ".../qmwservices/xrpc" becomes ".../qmwservices/json". With any other ending no entry is
    // made, and Setting() returns empty text for it.
    const std::wstring& sync = gSites[CSitePrefs::kSyncServer];
    if (sync.size() >= 4 && sync.ends_with(L"xrpc"))
        gSites[CSitePrefs::kJSONServer] = sync.substr(0, sync.size() - 4) + L"json";
}

std::wstring Setting(CSitePrefs::SettingType type)
{
    std::lock_guard lock(gSitesLock);
    // Each lookup costs a stat of the file, but parsing happens only at the first one or after a
    // change. The text is returned as a copy, so it stays valid when another thread reads the
    // table anew.
    if (!gSitesRead || StampOf(SettingsFile()) != gSitesStamp) {
        ReadSites();
        gSitesRead = true;
    }
    const auto found = gSites.find(type);
    return found == gSites.end() ? std::wstring() : found->second;
}

AuthorizationPrompt& Prompt()
{
    static AuthorizationPrompt prompt;
    return prompt;
}

} // namespace

CSitePrefs::CSitePrefs()
    : m_address(&strServerAddress), m_user(&strEmailAddress), m_remember(&bUserCredentials)
{
    // Called for its effect alone: it brings the table up to date.
    Setting(kSyncServer);
    // The choice is made once, here. A later change of the email preference doesn't move this
    // object back from the sync name; setUser() does.
    if (strEmailAddress.value().empty())
        m_user = &strSyncUserName;
}

bool CSitePrefs::GetSetting(SettingType type)
{
    const std::wstring text = Setting(type);
    return text == L"1" || text == L"true" || text == L"on";
}

bool CSitePrefs::GetSetting(SettingType type, std::wstring& text)
{
    std::wstring value = Setting(type);
    if (value.empty())
        return false;
    text = std::move(value);
    return true;
}

bool CSitePrefs::GetSetting(SettingType type, long& number)
{
    const std::wstring value = Setting(type);
    if (value.empty())
        return false;
    // Reads leading digits, so "30s" gives 30. Text without a number gives 0 and still counts as
    // found; only empty text returns false.
    number = static_cast<int>(std::wcstol(value.c_str(), nullptr, 10));
    return true;
}

std::string CSitePrefs::Utf8Setting(SettingType type)
{
    return ToUTF8(Setting(type));
}

bool CSitePrefs::LogsEnabled()
{
    // Refreshes gLogs if the file has changed. It has released the lock again before the next line
    // takes it, as it must, because a std::mutex can't be locked twice by one thread.
    Setting(kSyncServer);
    std::lock_guard lock(gSitesLock);
    return gLogs;
}

void CSitePrefs::ReadSettings()
{
    std::lock_guard lock(gSitesLock);
    ReadSites();
    gSitesRead = true;
}

std::wstring CSitePrefs::EmailAddress()
{
    return strEmailAddress.value();
}

std::wstring CSitePrefs::address() const
{
    return m_address->value();
}

std::wstring CSitePrefs::user() const
{
    return m_user->value();
}

bool CSitePrefs::remember() const
{
    return m_remember->value();
}

void CSitePrefs::setAddress(const std::wstring& value)
{
    *m_address = value;
}

void CSitePrefs::setUser(const std::wstring& value)
{
    // The sync account's name stands in for an empty address, but it is the sync feature's to change.
    if (m_user == &strSyncUserName)
        m_user = &strEmailAddress;
    *m_user = value;
}

void CSitePrefs::setRemember(bool value)
{
    *m_remember = value;
}

int CSitePrefs::LoadPassword()
{
    const QString server =
        m_user == &strSyncUserName ? QString(kSyncKeychainService) : QString::fromStdWString(address());
    const auto password = Platform::Keychain::read(server, QString::fromStdWString(user()));
    // On failure m_password keeps what it held before, so callers go by the result.
    if (!password)
        return 1;
    m_password = password->toStdWString();
    return 0;
}

int CSitePrefs::SavePassword()
{
    return Platform::Keychain::write(QString::fromStdWString(address()), QString::fromStdWString(user()),
                                     QString::fromStdWString(m_password))
               ? 0
               : 1;
}

CProxyPrefs::CProxyPrefs()
{
    // The base constructor has already run and may have picked the sync name. Setting all three
    // pointers here undoes that, so LoadPassword() looks under the proxy's address and not under
    // the sync service.
    m_address = &strProxyAddress;
    m_user = &strProxyUser;
    m_remember = &bProxyCredentials;
}

bool QMServicesBindings::GetHTTPProxySetting(const std::string& address, std::string& host, std::string& user,
                                             std::string& password, unsigned short* port)
{
    const QList<QNetworkProxy> proxies =
        QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(QUrl(QString::fromStdString(address))));
    // The first usable entry wins. A list of "no proxy" followed by an HTTP proxy at port 3128
    // yields the second.
    const auto proxy = std::find_if(proxies.begin(), proxies.end(), [](const QNetworkProxy& each) {
        return each.type() == QNetworkProxy::HttpProxy && !each.hostName().isEmpty() && each.port() != 0;
    });
    if (proxy == proxies.end()) {
        host.clear();
        *port = 0;
        return false;
    }
    host = proxy->hostName().toStdString();
    *port = proxy->port();
    CProxyPrefs prefs;
    // The keychain entry is looked up by address, so the host just found has to be stored before
    // LoadPassword().
    prefs.setAddress(UTF8ToWide(host));
    // Without remembered credentials user and password are left as the caller passed them; if
    // loading fails, both are emptied.
    if (prefs.remember()) {
        const bool loaded = prefs.LoadPassword() == 0;
        password = loaded ? ToUTF8(prefs.m_password) : std::string();
        user = loaded ? ToUTF8(prefs.user()) : std::string();
    }
    return true;
}

void SetAuthorizationPrompt(AuthorizationPrompt prompt)
{
    Prompt() = std::move(prompt);
}

bool HasAuthorizationPrompt()
{
    return static_cast<bool>(Prompt());
}

bool GetAuthorization(const std::string& realm, const std::string& address, int port, std::string& user,
                      std::string& password, bool& remember)
{
    bool confirmed = false;
    // Captures locals by reference, which holds because the call to another thread below blocks
    // until this has run.
    auto ask = [&] {
        if (!Prompt())
            return;
        QString enteredUser = QString::fromStdString(user),
                enteredPassword = QString::fromStdString(password);
        // The prompt edits copies, so declining leaves the caller's user, password and choice
        // untouched.
        bool keep = remember;
        confirmed = Prompt()(QString::fromStdString(realm), QString::fromStdString(address), port,
                             enteredUser, enteredPassword, keep);
        if (confirmed) {
            user = enteredUser.toStdString();
            password = enteredPassword.toStdString();
            remember = keep;
        }
    };
    // On the main thread it asks at once: waiting there for the main thread would never end.
    if (!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread())
        ask();
    else
        QMetaObject::invokeMethod(QCoreApplication::instance(), ask, Qt::BlockingQueuedConnection);
    // Still false when no prompt is installed, which callers can't tell from a refusal unless they
    // ask HasAuthorizationPrompt() first.
    return confirmed;
}
