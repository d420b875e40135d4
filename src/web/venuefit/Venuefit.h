#pragma once

#include "services/IProgress.h"
#include "web/TransferDetails.h"

#include <string>
#include <vector>

struct soap;

// The journal-matching service: it suggests journals for a manuscript from the references it cites. Its calls
// are JSON-RPC by HTTP POST. Each function takes its arguments from the bag and leaves its results there; a
// failure is thrown as an int, with the user's message in the bag under Transfer::kMessage: 8 wrong user name
// or password, 12 no connection, 13 unavailable, 16 any other, 18 cancelled (no message).
namespace Venuefit {

// One cited record, as record XML.
struct Citation {
    std::wstring xml;
};

enum Code { kInvalidCredentials = 8, kNoConnection = 12, kUnavailable = 13, kOther = 16, kCancelled = 18 };

void Authenticate(const CBasePtr<Transfer::ITransferDetails>& details, OVServices::IProgress* progress);
void RefreshAuthentication(const CBasePtr<Transfer::ITransferDetails>& details,
                           OVServices::IProgress* progress);
void AddCitations(const CBasePtr<Transfer::ITransferDetails>& details, OVServices::IProgress* progress);
void GetRequestID(const CBasePtr<Transfer::ITransferDetails>& details, OVServices::IProgress* progress);

// The request of one call, its members in the service's order.
std::string RequestText(const std::string& method, const std::string& arguments);
// A citation's members for the service: accession, journal, title, year, authors, each only when present.
std::string CitationText(const std::wstring& recordXml);

namespace VFHelper {
// A new empty bag.
bool init_settings(CBasePtr<Transfer::ITransferDetails>& details);
// Signs in with the bag's user and password, and makes the address of the other calls.
void authenticate(const CBasePtr<Transfer::ITransferDetails>& details, OVServices::IProgress* progress);
// Renews the bag's token, or signs in when there is none or it can't be renewed. Without a password it sends
// nothing and fails as wrong credentials.
void do_authorize(const CBasePtr<Transfer::ITransferDetails>& details, OVServices::IProgress* progress);
bool refresh_authentication(const CBasePtr<Transfer::ITransferDetails>& details,
                            OVServices::IProgress* progress);
void add_citations(const CBasePtr<Transfer::ITransferDetails>& details, OVServices::IProgress* progress);
void get_request_id(const CBasePtr<Transfer::ITransferDetails>& details, OVServices::IProgress* progress);
// The address of the recommendations for the bag's token and request.
std::wstring recommendations_address(const CBasePtr<Transfer::ITransferDetails>& details,
                                     const std::wstring& partner, const std::wstring& title);
} // namespace VFHelper

} // namespace Venuefit
