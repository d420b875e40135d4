/*
 * Takes the journal-matching service through its steps in order: authorize, get a request id, add
 * the citations, open the page of recommendations. The steps work on one bag of details, which the
 * objects of the process share, and report failure by throwing an int. The sign-in repeats until
 * it succeeds, the user gives up or a code comes that asking again can't settle; DoVenuefit's
 * handler takes such a code.
 */
#include "addin/online/CVenuefit.h"

#include "addin/messages/InkMessageBox.h"
#include "addin/online/OpenURL.h"
#include "foundation/text/Utf8.h"
#include "web/SitePrefs.h"
#include "web/online/OnlineLibrary.h"
#include "web/venuefit/Venuefit.h"

using Common::ToUTF8;
using Common::UTF8ToWide;

namespace {

// One bag for the process: the token of one run serves the next.
CBasePtr<Transfer::ITransferDetails> m_pDetails;

} // namespace

CVenuefit::CVenuefit()
{
    if (!m_pDetails)
        Venuefit::VFHelper::init_settings(m_pDetails);
}

int CVenuefit::authenticate_credentials(const std::wstring& user, const std::wstring& password)
{
    // Makes a return value of the thrown code, 0 being success, so that authenticate can choose by
    // it whether to ask again.
    try {
        m_pDetails->SetInfo(Transfer::kUser, user.c_str());
        m_pDetails->SetInfo(Transfer::kPassword, password.c_str());
        Venuefit::VFHelper::do_authorize(m_pDetails, nullptr);
        return 0;
    } catch (int code) {
        return code;
    }
}

bool CVenuefit::authenticate()
{
    CSitePrefs prefs;
    std::wstring user = prefs.user();
    // The stored password counts only if it is to be remembered and loads with 0; otherwise the
    // first attempt has an empty one.
    std::wstring password = prefs.remember() && prefs.LoadPassword() == 0 ? prefs.m_password : std::wstring();
    for (;;) {
        switch (const int code = authenticate_credentials(user, password)) {
        case 0: return true;
        case 6:
        case 7:
        case Venuefit::kInvalidCredentials: {
            // The prompt starts from the values of the last attempt, and what it leaves in them is
            // tried in the next round.
            std::string enteredUser = ToUTF8(user), enteredPassword = ToUTF8(password);
            bool remember = false;
            // Without a password nothing was sent, so nothing was refused.
            if (!AskForSignIn(enteredUser, enteredPassword, remember,
                              code == Venuefit::kInvalidCredentials && !password.empty()))
                return false;
            user = UTF8ToWide(enteredUser);
            password = UTF8ToWide(enteredPassword);
            break;
        }
        case Venuefit::kCancelled: return false;
        default: throw code;
        }
    }
}

void CVenuefit::DoVenuefit(const std::vector<WT::Citation>& citations)
{
    try {
        if (!authenticate())
            return;
        Venuefit::VFHelper::get_request_id(m_pDetails, nullptr);
        std::vector<Venuefit::Citation> cited;
        for (const WT::Citation& citation : citations)
            cited.push_back({citation.RecordXML});
        // The bag gets the bare address of a local list, so the entry is set back to null as soon
        // as the call returns.
        m_pDetails->SetInfo(Transfer::kCitations, static_cast<const void*>(&cited));
        Venuefit::VFHelper::add_citations(m_pDetails, nullptr);
        m_pDetails->SetInfo(Transfer::kCitations, static_cast<const void*>(nullptr));
        OpenURL(Venuefit::VFHelper::recommendations_address(m_pDetails, L"Inkwell", m_title));
    } catch (int code) {
        // The list is already destroyed here, so the bag must not go on pointing to it.
        m_pDetails->SetInfo(Transfer::kCitations, static_cast<const void*>(nullptr));
        std::wstring message;
        // Cancelling ends the run silently; another code shows the bag's message if there is one.
        if (code != Venuefit::kCancelled && m_pDetails->GetInfo(Transfer::kMessage, message) == 0 &&
            !message.empty())
            InkMessageBox(message);
    }
}
