#pragma once

#include "services/IBase.h"
#include "services/Status.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace OVServices {

// The settings of a run of find full text that a caller starts, which take the place of the user's until the
// run ends. An address that is absent comes from the preferences; one that is given, even empty, is used.
struct FindFullTextSession {
    // Bits of `searchServices` and `searchServicesMask`.
    enum Service : std::uint64_t { CIXLinks = 1, DOI = 2, PubMed = 4, OpenURL = 8 };
    // Bits of `options`.
    enum Option : std::uint64_t { SuppressConfirmation = 1, MultiplePDFs = 2, ReportStatistics = 4 };

    std::optional<std::string> openURLResolver; // UTF-8, as are the two below.
    std::optional<std::string> authenticationURL;
    std::optional<std::string> webServer;
    std::uint64_t searchServices = 0;
    // Which of the services the session decides; the others follow the preferences.
    std::uint64_t searchServicesMask = 0;
    std::uint64_t options = 0;
};

// Told once when a run that it started has ended: with the run's statistics as XML when it asked for them
// (FindFullTextSession::ReportStatistics), else with an empty text.
class IFindFullTextCallback : public Orvane::IBase {
public:
    virtual void OnFindFullTextComplete(Status status, std::string_view statistics) = 0;
};

} // namespace OVServices
