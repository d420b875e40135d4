#include "desktop/fulltext/engine/FFTSessionSettings.h"

#include "desktop/fulltext/scraper/FullTextScraper.h"
#include "desktop/fulltext/scraper/LinkText.h"
#include "foundation/prefs/Preferences.h"
#include "web/SitePrefs.h"

#include <QString>

namespace Prefs = Common::Preferences;

bool CFFTSessionSettings::GetOpenURLResolver(std::wstring& out) const
{
    out = Prefs::strOpenURLPath;
    CFullTextScraper::TrimWhiteSpace(out);
    if (std::wstring host; LinkText::GetHostFromUrl(out, host, false) && out.ends_with(host))
        out += L'/';
    return !out.empty();
}

bool CFFTSessionSettings::GetAuthenticationUrl(std::wstring& out) const
{
    out = Prefs::strFindFullTextAuthenticateUrl;
    CFullTextScraper::TrimWhiteSpace(out);
    return !out.empty();
}

bool CFFTSessionSettings::GetQMWebServer(std::wstring& out) const
{
    out.clear();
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

bool CFFTSessionSettings::IsCIXLinksEnabled() const
{
    return Prefs::bFindFullTextUseCIXLinks;
}

bool CFFTSessionSettings::IsDOIEnabled() const
{
    return Prefs::bFindFullTextUseDOI;
}

bool CFFTSessionSettings::IsPubMedEnabled() const
{
    return Prefs::bFindFullTextUsePubMed;
}

bool CFFTSessionSettings::IsOpenURLEnabled() const
{
    return Prefs::bFindFullTextUseOpenURL;
}
