#pragma once

#include <functional>
#include <memory>
#include <string>

struct soap;

// The cookies of one context, as a cookie text of "name=value;Domain=..." items.
class ICookieManager {
public:
    virtual ~ICookieManager() = default;
    virtual std::string GetCookies(const std::string& url) = 0;
    virtual void SetCookie(const std::string& url, const std::string& name, const std::string& value) = 0;
};

class CSharedSoapCookies final : public ICookieManager {
public:
    explicit CSharedSoapCookies(soap* context) : m_soap(context) {}

    std::string GetCookies(const std::string& url) override;
    void SetCookie(const std::string& url, const std::string& name, const std::string& value) override;

private:
    soap* m_soap;
};

// Keeps the session cookies of the online library ("SID", "Client_url", "QWSC") in step between the
// add-in's instances: before each message newer shared ones are taken, after it changed ones are published.
// The shared value is a file in the user's runtime folder that only the user can read, and so is the cookie
// file that another program may leave there for us; either is ignored when anyone else could write it.
class CSharedCookies {
public:
    // The address is asked each time, since the setting may change.
    CSharedCookies(std::unique_ptr<ICookieManager> manager, std::function<std::string()> serverAddress);
    ~CSharedCookies();
    CSharedCookies(const CSharedCookies&) = delete;
    CSharedCookies& operator=(const CSharedCookies&) = delete;

    void SyncToCache();
    void UpdateCache();

    // The files, in the runtime folder; empty when there is none.
    static std::string SharedSessionFile();
    static std::string CookieFile();

private:
    bool GetCached(std::string& cookies, long& version) const;
    long NextSyncVersion(long version) const;
    void SetCached(const std::string& cookies, long version);
    void EraseCachedSessionData() { SetCached({}, kFirstVersion); }
    std::string GetCurrent() const;
    void SetCurrent(const std::string& cookies);
    bool GetMozillaCookies(std::string& cookies, long& fileTime) const;

    static constexpr long kFirstVersion = 0x1000;

    long m_lastSyncVersion = kFirstVersion;
    long m_lastFileTime = 0;
    std::unique_ptr<ICookieManager> m_manager;
    std::function<std::string()> m_serverAddress;
};

// Whether a cookie of that domain belongs to the host: the same name, or one that ends the host's at a dot.
bool CookieDomainsMatch(std::string_view host, std::string_view domain);
// The next ";"-separated item of a cookie text, which loses it; false at the end.
bool ParseNextCookie(std::string& text, std::string& item);
