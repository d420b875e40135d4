#pragma once

#include "foundation/prefs/TypedPreferences.h"

#include <QString>

#include <functional>
#include <string>

// Where the keychain keeps the sync account's password, whichever server the settings name.
inline constexpr const char* kSyncKeychainService = "Quillmark Sync";

// Where the web services are and how to reach them. Each site setting has a built-in value that the file
// Quillmark/Settings.xml in the data folder overrides; the file is read once, by the first CSitePrefs.
class CSitePrefs {
public:
    enum SettingType {
        kSyncServer = 0,
        kSyncMaxEntries = 1,
        kSyncEnableLogs = 2,
        kSyncExpungeLimit = 3,
        kSyncReceiveOnly = 4,
        kSyncUSN = 5,
        kForgotPassword = 8,
        kWebServer = 9,
        kWebSSLServer = 10,
        kUpdateServer = 11,
        kJSONServer = 12,
        kFFTEnableLogs = 13,
        // What identifies this program to the services; never written to a log.
        kClientId = 20,
        kDevKey = 21,
        kSecret = 22,
        // Seconds.
        kConnectTimeout = 23,
        kReceiveTimeout = 24,
        // For tests alone: a file that the application's formatting for the add-in waits for, once taken.
        kHoldFormatUntil = 25,
    };

    CSitePrefs();
    virtual ~CSitePrefs() = default;

    // True for "1", "true" and "on", exactly.
    static bool GetSetting(SettingType type);
    // False, leaving the value, when the setting is empty.
    static bool GetSetting(SettingType type, std::wstring& text);
    static bool GetSetting(SettingType type, long& number);
    static std::string Utf8Setting(SettingType type);
    // Whether the message logs SENT.log and RECV.log are kept.
    static bool LogsEnabled();
    // Reads the built-in values and Settings.xml again, as at the next start.
    static void ReadSettings();

    // The online account's own setting, without the sync account's name in its place.
    static std::wstring EmailAddress();

    std::wstring address() const;
    std::wstring user() const;
    bool remember() const;
    void setAddress(const std::wstring& value);
    void setUser(const std::wstring& value);
    void setRemember(bool value);

    std::wstring m_password;
    // The password of address and user, in the keychain; while the sync account's name stands in for an
    // empty address, the sync account's password. 0, or 1 when the keychain refuses.
    int LoadPassword();
    int SavePassword();

protected:
    Common::CPrefString* m_address;
    Common::CPrefString* m_user;
    Common::CPrefBool* m_remember;
};

// The same, for the credentials of the HTTP proxy.
class CProxyPrefs : public CSitePrefs {
public:
    CProxyPrefs();
};

// The system's HTTP proxy for that address, with the credentials the user let us keep. False without one.
namespace QMServicesBindings {
bool GetHTTPProxySetting(const std::string& address, std::string& host, std::string& user,
                         std::string& password, unsigned short* port);
}

// Asks the user for a proxy's credentials, and whether to keep them; whoever has windows installs the
// question. Without one nothing is asked. Called on the main thread; the port is 0 when it isn't known.
using AuthorizationPrompt = std::function<bool(const QString& realm, const QString& address, int port,
                                               QString& user, QString& password, bool& remember)>;
void SetAuthorizationPrompt(AuthorizationPrompt prompt);
bool HasAuthorizationPrompt();
bool GetAuthorization(const std::string& realm, const std::string& address, int port, std::string& user,
                      std::string& password, bool& remember);
