#pragma once

#include "citation/Citation.h"

// Sends the citations of a document to the journal-matching service and opens its recommendations in the
// browser. It signs in with the online account, asking the user when the service refuses the credentials.
class CVenuefit {
public:
    CVenuefit();

    // The manuscript's title, which the page shows.
    std::wstring m_title;

    void DoVenuefit(const std::vector<WT::Citation>& citations);

private:
    // False when the user gave up.
    bool authenticate();
    int authenticate_credentials(const std::wstring& user, const std::wstring& password);
};
