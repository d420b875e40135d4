#pragma once

#include "services/IFindFullTextCallback.h"

#include <string>

// The settings that a run of find full text reads: which services it uses, the OpenURL resolver, the sign-in
// page, the links service's server and whether the logs are kept. They come from the preferences, but while a
// session that a caller started runs, from what the caller gave wherever it gave something; the caller is
// told when the session ends.
class CFFTSessionSettings {
public:
    CFFTSessionSettings() = default;
    CFFTSessionSettings(const CFFTSessionSettings&) = delete;
    CFFTSessionSettings& operator=(const CFFTSessionSettings&) = delete;

    // False, changing nothing, while a session exists.
    bool StartSession(const OVServices::FindFullTextSession& session,
                      CBasePtr<OVServices::IFindFullTextCallback> callback);
    bool SessionExists() const { return m_exists; }
    // The run has ended with these statistics; the session ends at the next CheckEndSession.
    void SetSessionComplete(std::string statistics);
    void CheckEndSession(OVServices::Status status);
    // Ends the session before its caller is told.
    void EndSession(OVServices::Status status);

    // With "/" after a resolver address of the preferences that ends with its host.
    bool GetOpenURLResolver(std::wstring& out) const;
    bool GetAuthenticationUrl(std::wstring& out) const;
    // The server of the links service; reached securely unless Settings.xml names another.
    bool GetQMWebServer(std::wstring& out) const;
    // "settings.fft.enable-logs" is "on", in any case.
    bool GetEnableLogs() const;

    bool IsCIXLinksEnabled() const;
    bool IsDOIEnabled() const;
    bool IsPubMedEnabled() const;
    bool IsOpenURLEnabled() const;
    bool PermitMultiplePDFs() const;

private:
    using Session = OVServices::FindFullTextSession;

    // The session's text, when it gave one.
    bool GetSessionSetting(const std::optional<std::string>& setting, std::wstring& out) const;
    bool IsEnabled(Session::Service service, bool preference) const;

    bool m_exists = false;
    bool m_complete = false;
    std::string m_statistics;
    Session m_session;
    CBasePtr<OVServices::IFindFullTextCallback> m_callback;
};
