/*
 * Turns a list of records into XML citations, obtains a sign-in, and passes both through one
 * transfer object to the journal-matching calls. The calls run in a fixed order on that object,
 * and the address opened in the browser is made from it too. Nothing is opened when no record can
 * be read, the sign-in is declined or a call throws an error code.
 */
#include "desktop/web/JournalRequest.h"

#include "desktop/sync/SyncAccount.h"

#include "foundation/failure/Alert.h"
#include "foundation/record/RecordXml.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/Utf8.h"
#include "gateway/RecordExchange.h"
#include "web/SitePrefs.h"
#include "web/venuefit/Venuefit.h"
#include "widgets/progress/ProgressCallback.h"
#include "widgets/urls/QMURL.h"

namespace {

std::vector<Venuefit::Citation> CitationsOf(const OVServices::IRecordList& records)
{
    std::vector<Venuefit::Citation> citations;
    for (int index = 0; index < records.GetCount(); ++index) {
        QMRecord record;
        try {
            LoadXML(records, index, record);
        } catch (...) {
            // A record that can't be loaded is left out and the others still go.
            continue;
        }
        std::string xml;
        AppendRecordXml(xml, record);
        citations.push_back({Common::UTF8ToWide(xml)});
    }
    return citations;
}

} // namespace

void RequestJournals(const OVServices::IRecordList& records, QWidget* parent)
{
    std::vector<Venuefit::Citation> citations = CitationsOf(records);
    if (citations.empty())
        return;
    // The sync account signs in; without one the user is asked for it first.
    if (!Quillmark::SyncHelper::is_configured() &&
        !Quillmark::SyncHelper::do_sync_activation(parent, SignInPurpose::JournalSuggestions))
        return;
    const Quillmark::SyncAccount account = Quillmark::SyncHelper::StoredAccount();
    CBasePtr<Transfer::ITransferDetails> details;
    // details holds nothing yet, so this has to come before the first SetInfo.
    Venuefit::VFHelper::init_settings(details);
    // The object receives a bare pointer to the vector, so citations must stay alive and unchanged
    // until the calls below have finished.
    details->SetInfo(Transfer::kCitations, static_cast<const void*>(&citations));
    details->SetInfo(Transfer::kUser, Common::UTF8ToWide(account.user).c_str());
    details->SetInfo(Transfer::kPassword, Common::UTF8ToWide(account.password).c_str());
    try {
        // The calls show what they do, and the user may cancel them, which tells nothing; the window goes
        // before anything is told or opened.
        const CBasePtr<OVServices::IProgress> progress = Quillmark::CreateUndoableProgress();
        Venuefit::VFHelper::authenticate(details, progress.get());
        Venuefit::VFHelper::get_request_id(details, progress.get());
        Venuefit::VFHelper::add_citations(details, progress.get());
    } catch (int code) {
        std::wstring message;
        // The thrown number tells a cancel from a failure; the text to show is read from details.
        if (code != Venuefit::kCancelled && details->GetInfo(Transfer::kMessage, message) == 0 &&
            !message.empty())
            PresentAlert({.text = message, .parent = parent});
        return;
    }
    QMURL::LaunchSignedIn(Venuefit::VFHelper::recommendations_address(details, L"Quillmark R7", {}));
}
