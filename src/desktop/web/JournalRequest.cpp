#include "desktop/web/JournalRequest.h"

#include "foundation/failure/Alert.h"
#include "foundation/prefs/TypedPreferences.h"
#include "foundation/record/RecordXml.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/Utf8.h"
#include "gateway/RecordExchange.h"
#include "platform/settings/Keychain.h"
#include "web/SitePrefs.h"
#include "web/venuefit/Venuefit.h"
#include "widgets/urls/QMURL.h"

namespace {

constinit Common::CPrefString strSyncUserName{"SyncUserName"};

std::vector<Venuefit::Citation> CitationsOf(const OVServices::IRecordList& records)
{
    std::vector<Venuefit::Citation> citations;
    for (int index = 0; index < records.GetCount(); ++index) {
        QMRecord record;
        try {
            LoadXML(records, index, record);
        } catch (...) {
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
    CBasePtr<Transfer::ITransferDetails> details;
    Venuefit::VFHelper::init_settings(details);
    const std::wstring user = strSyncUserName;
    const auto password =
        Platform::Keychain::read(QString::fromStdString(CSitePrefs::Utf8Setting(CSitePrefs::kSyncServer)),
                                 QString::fromStdWString(user));
    details->SetInfo(Transfer::kCitations, static_cast<const void*>(&citations));
    details->SetInfo(Transfer::kUser, user.c_str());
    details->SetInfo(Transfer::kPassword, password ? password->toStdWString().c_str() : L"");
    try {
        Venuefit::VFHelper::authenticate(details, nullptr);
        Venuefit::VFHelper::get_request_id(details, nullptr);
        Venuefit::VFHelper::add_citations(details, nullptr);
    } catch (int code) {
        std::wstring message;
        if (code != Venuefit::kCancelled && details->GetInfo(Transfer::kMessage, message) == 0 &&
            !message.empty())
            PresentAlert({.text = message, .parent = parent});
        return;
    }
    QMURL::LaunchURL(Venuefit::VFHelper::recommendations_address(details, L"Quillmark R7", {}));
}
