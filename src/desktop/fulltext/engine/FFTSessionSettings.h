#pragma once

#include <string>

// The settings that a run of find full text reads: which services it uses, the OpenURL resolver, the sign-in
// page, the links service's server and whether the logs are kept.
class CFFTSessionSettings {
public:
    // With "/" after a resolver address that ends with its host.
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
    bool PermitMultiplePDFs() const { return false; }
};
