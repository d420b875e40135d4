/*
 * Answers each setting from the running session where that gave a value, and from the preferences
 * or site settings otherwise. A session goes through three steps: StartSession, SetSessionComplete
 * with the statistics, and CheckEndSession, which ends it once it is complete. EndSession ends it
 * at any time and tells the caller once.
 */
#include "desktop/fulltext/engine/FFTSessionSettings.h"

#include "desktop/fulltext/scraper/FullTextScraper.h"
#include "desktop/fulltext/scraper/LinkText.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/text/Utf8.h"
#include "web/SitePrefs.h"

#include <QString>

namespace Prefs = Common::Preferences;
using OVServices::Status;

bool CFFTSessionSettings::StartSession(const Session& session,
                                       CBasePtr<OVServices::IFindFullTextCallback> callback)
{
    if (m_exists)
        return false;
    m_exists = true;
    m_complete = false;
    m_statistics.clear();
    m_session = session;
    m_callback = std::move(callback);
    return true;
}

void CFFTSessionSettings::SetSessionComplete(std::string statistics)
{
    if (!m_exists)
        return;
    m_complete = true;
    m_statistics = std::move(statistics);
}

void CFFTSessionSettings::CheckEndSession(Status status)
{
    if (m_exists && m_complete)
        EndSession(status);
}

void CFFTSessionSettings::EndSession(Status status)
{
    if (!m_exists)
        return;
    // Callback and statistics are moved out before the members are cleared, since they are used
    // after that.
    const CBasePtr<OVServices::IFindFullTextCallback> callback = std::exchange(m_callback, nullptr);
    const std::string statistics =
        m_session.options & Session::ReportStatistics ? std::move(m_statistics) : std::string();
    // Ended first, so that the caller may start the next one as it is told.
    m_exists = false;
    m_complete = false;
    m_statistics.clear();
    m_session = {};
    if (callback)
        callback->OnFindFullTextComplete(status, statistics);
}

bool CFFTSessionSettings::GetSessionSetting(const std::optional<std::string>& setting,
                                            std::wstring& out) const
{
    if (!m_exists || !setting) {
        out.clear();
        return false;
    }
    // A text that is given but empty still counts as the session's answer, so the callers don't
    // fall back to the preferences.
    out = Common::UTF8ToWide(*setting);
    return true;
}

bool CFFTSessionSettings::GetOpenURLResolver(std::wstring& out) const
{
    // An empty resolver in the session therefore means none, even when the preferences name one.
    if (GetSessionSetting(m_session.openURLResolver, out))
        return !out.empty();
    out = Prefs::strOpenURLPath;
    CFullTextScraper::TrimWhiteSpace(out);
    // An address that already goes on after its host, if only with "/", is left as it is.
    if (std::wstring host; LinkText::GetHostFromUrl(out, host, false) && out.ends_with(host))
        out += L'/';
    return !out.empty();
}

bool CFFTSessionSettings::GetAuthenticationUrl(std::wstring& out) const
{
    if (!GetSessionSetting(m_session.authenticationURL, out))
        out = Prefs::strFindFullTextAuthenticateUrl;
    CFullTextScraper::TrimWhiteSpace(out);
    return !out.empty();
}

bool CFFTSessionSettings::GetQMWebServer(std::wstring& out) const
{
    if (!GetSessionSetting(m_session.webServer, out))
        CSitePrefs::GetSetting(CSitePrefs::kWebSSLServer, out);
    CFullTextScraper::TrimWhiteSpace(out);
    return !out.empty();
}

bool CFFTSessionSettings::GetEnableLogs() const
{
    std::wstring value;
    return CSitePrefs::GetSetting(CSitePrefs::kFFTEnableLogs, value) &&
           QString::fromStdWString(value).compare("on", Qt::CaseInsensitive) == 0;
}

bool CFFTSessionSettings::IsEnabled(Session::Service service, bool preference) const
{
    // The mask says which services the session decides, the other field how. With only DOI in the
    // mask and nothing in searchServices, DOI is off while PubMed follows its preference.
    if (m_exists && (m_session.searchServicesMask & service))
        return (m_session.searchServices & service) != 0;
    return preference;
}

bool CFFTSessionSettings::IsCIXLinksEnabled() const
{
    return IsEnabled(Session::CIXLinks, Prefs::bFindFullTextUseCIXLinks);
}

bool CFFTSessionSettings::IsDOIEnabled() const
{
    return IsEnabled(Session::DOI, Prefs::bFindFullTextUseDOI);
}

bool CFFTSessionSettings::IsPubMedEnabled() const
{
    return IsEnabled(Session::PubMed, Prefs::bFindFullTextUsePubMed);
}

bool CFFTSessionSettings::IsOpenURLEnabled() const
{
    return IsEnabled(Session::OpenURL, Prefs::bFindFullTextUseOpenURL);
}

bool CFFTSessionSettings::PermitMultiplePDFs() const
{
    // No preference stands behind this one: without a session the answer is false.
    return m_exists && (m_session.options & Session::MultiplePDFs);
}
