/*
 * Gathers the texts of the sync status sheet into a map by item. PopulateStatusSettings signs in
 * with the stored account, asks the service for its sync state, reads the counts and last error
 * kept here, asks for the account's usage, and finally weighs both sides into one status text. One
 * details object runs through all the requests, and their answers are read from it by key. A
 * failed request leaves its items out or unknown while the local ones are still filled in; only a
 * cancel ends the work early. Items go in with emplace, so one already in the map keeps its old
 * text.
 */
#include "desktop/sync/SyncStatusPage.h"

#include "desktop/shell/library/ILibraryWindow.h"
#include "desktop/sync/CSyncController.h"
#include "desktop/sync/SyncAccount.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/strings/LocalString.h"
#include "foundation/strings/WordForms.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseExtension.h"
#include "services/IGroupsExtension.h"
#include "web/sync/SyncChunk.h"
#include "web/sync/SyncFailures.h"
#include "web/sync/SyncReaders.h"
#include "web/sync/SyncSoapServer.h"
#include "widgets/progress/ProgressCallback.h"

#include <QDateTime>
#include <QLocale>

#include <optional>

using namespace Common::Preferences;
using Item = SyncStatusItem;
using OVServices::DatabaseProperty;
using Quillmark::IDatabaseSync;

namespace {

// Sizes use steps of 1024, so a megabyte here is 1,048,576 bytes.
constexpr std::int64_t kKilobyte = 1024, kMegabyte = kKilobyte * 1024, kGigabyte = kMegabyte * 1024;

std::wstring Count(std::int64_t number)
{
    return countText(number);
}

std::wstring Value(const Transfer::ITransferDetails& details, const wchar_t* key)
{
    // The result of GetInfo is ignored; if it writes nothing, the text stays empty.
    std::wstring value;
    details.GetInfo(key, value);
    return value;
}

// A count that the service gave, as every count is shown; a text that is no number stays as it came.
std::wstring CountValue(const Transfer::ITransferDetails& details, const wchar_t* key)
{
    // A minus sign counts as part of a number here, so "-5" is formatted, while "n/a" and an empty
    // text come back unchanged.
    const std::wstring value = Value(details, key);
    if (value.empty() || value.find_first_not_of(L"0123456789-") != std::wstring::npos)
        return value;
    return Count(QMWebSync::NumberOf(value));
}

// Without the extension, or when it writes nothing, the result is an empty text; the status of the
// read is dropped.
std::string PropertyText(OVServices::IDatabase& database, DatabaseProperty property)
{
    std::string value;
    if (const auto extension = GetDatabaseExtension())
        (void)extension->GetDatabaseProperty(database, property, value);
    return value;
}

// Properties are stored as UTF-8 text, so a number is widened first and then parsed.
std::int64_t PropertyNumber(OVServices::IDatabase& database, DatabaseProperty property)
{
    return QMWebSync::NumberOf(Common::UTF8ToWide(PropertyText(database, property)));
}

// Needs both figures. An empty result tells PutServerCounts to add no entry, and the sheet then
// shows its placeholder.
std::wstring LimitText(const Transfer::ITransferDetails& details, const wchar_t* limit,
                       const wchar_t* remaining)
{
    if (!details.Has(limit) || !details.Has(remaining))
        return {};
    return wLocalString("IDS_SYNC_STATUS_LIMITS", CountValue(details, limit), CountValue(details, remaining));
}

// Words the stored code; one outside the four listed still gets a general text.
std::wstring LimitError()
{
    switch (nSyncFatalLimitCode.value()) {
    case 10001: return wLocalString("IDS_SYNC_STATUS_LIMIT_ERROR");
    case 10002: return wLocalString("IDS_SYNC_STATUS_LIMIT_REFS");
    case 10003: return wLocalString("IDS_SYNC_STATUS_LIMIT_GROUPS");
    case 10004: return wLocalString("IDS_SYNC_STATUS_LIMIT_FILES");
    default: return wLocalString("IDS_SYNC_STATUS_LIMIT_UNKNOWN");
    }
}

// A negative number on either side means that it is not known, and this is tested first: 3 and -1
// give unknown, not local changes. Once both zero and both positive are ruled out, just one side
// has changes, so looking at the local one is enough: 3 and 0 are local changes, 0 and 2 are
// changes online.
std::wstring SyncState(long local, std::int64_t server)
{
    if (local < 0 || server < 0)
        return wLocalString("IDS_SYNC_STATUS_UNKNOWN");
    if (local == 0 && server == 0)
        return wLocalString("IDS_SYNC_STATUS_IN_SYNC");
    if (local > 0 && server > 0)
        return wLocalString("IDS_SYNC_STATUS_BOTH_HAVE_CHANGES");
    return wLocalString(local > 0 ? "IDS_SYNC_STATUS_LOCAL_CHANGES" : "IDS_SYNC_STATUS_WEB_CHANGES");
}

// A failure at any step counts as 0 items. The order of the conditions matters, as sync may be
// used only after GetDatabaseSync has succeeded.
long CountItems(OVServices::IDatabase& database, IDatabaseSync::SyncItemsStatus state, unsigned kinds)
{
    CBasePtr<IDatabaseSync> sync;
    CBasePtr<IDatabaseSync::ISyncItemCursor> items;
    if (GetSyncService()->GetDatabaseSync(database, sync) != Status::Ok ||
        sync->GetItems(state, kinds, items) != Status::Ok || !items)
        return 0;
    return items->GetCount();
}

// What is counted on both sides: references, with those in the Trash, and files and figures.
struct Counts {
    // -1 stands for a count that could not be had, which keeps it apart from a real 0.
    std::int64_t references = -1, resources = -1;
};

// The files of references in the Trash are still the library's.
long CountResources(OVServices::IDatabase& database, unsigned kinds)
{
    // GetItems is asked for one state at a time, so the total is a sum over the states listed,
    // synced items and waiting ones alike.
    long count = 0;
    for (const auto state : {IDatabaseSync::kNew, IDatabaseSync::kSynced, IDatabaseSync::kChanged,
                             IDatabaseSync::kConflict, IDatabaseSync::kResourcesPending})
        count += CountItems(database, state, kinds);
    return count;
}

Counts PutLocalCounts(OVServices::IDatabase& database, SyncStatusInfo& info)
{
    Counts counts;
    CBasePtr<OVServices::IDatabase> trash;
    // The count needs the second database: 120 references and 5 in the Trash give 125. If the
    // Trash can't be had, the count stays -1 and the row gets no entry.
    if (database.GetSecondaryDatabase(trash) == Status::Ok && trash) {
        counts.references = database.GetRecordCount() + trash->GetRecordCount();
        info.emplace(Item::LocalReferences, Count(counts.references));
    }
    CBasePtr<OVServices::IGroups> groups;
    if (database.GetGroups(groups) == Status::Ok && groups) {
        using OVServices::GroupType;
        // The total covers the three types named here; group sets are counted separately, through
        // the extension.
        info.emplace(Item::LocalGroups,
                     Count(groups->GetGroupCount(GroupType::Plain) + groups->GetGroupCount(GroupType::Smart) +
                           groups->GetGroupCount(GroupType::Combined)));
        std::vector<Quillmark::StoredGroupSet> sets;
        if (GetGroupsExtension()->GetGroupSets(*groups, sets) == Status::Ok)
            info.emplace(Item::LocalGroupSets, Count(static_cast<std::int64_t>(sets.size())));
    }
    // With the figures, as the service counts its resources.
    counts.resources =
        CountResources(database, IDatabaseSync::kFile) + CountResources(database, IDatabaseSync::kFigure);
    info.emplace(Item::LocalFiles, Count(counts.resources));
    return counts;
}

Counts PutServerCounts(const Transfer::ITransferDetails& usage, SyncStatusInfo& info)
{
    // Stricter than CountValue, as these numbers are compared and not shown: an empty text, "-5"
    // or any other text that is not all digits becomes -1, unknown.
    const auto number = [&](const wchar_t* key) -> std::int64_t {
        const std::wstring value = Value(usage, key);
        return value.empty() || value.find_first_not_of(L"0123456789") != std::wstring::npos
                   ? -1
                   : QMWebSync::NumberOf(value);
    };
    const Counts online{number(L"keyReferenceCount"), number(L"keyResourceCount")};
    const std::pair<Item, const wchar_t*> counts[] = {{Item::ServerReferences, L"keyReferenceCount"},
                                                      {Item::ServerGroups, L"keyGroupCount"},
                                                      {Item::ServerGroupSets, L"keyGroupSetCount"}};
    // A key that the service did not send leaves its item out of the map.
    for (const auto& [item, key] : counts)
        if (usage.Has(key))
            info.emplace(item, CountValue(usage, key));
    // The count is followed by the size in brackets: 12 files of 1,572,864 bytes in all read "12
    // (1.50 MB)".
    info.emplace(Item::ServerFiles, CountValue(usage, L"keyResourceCount") + L" (" +
                                        FormatSize(Value(usage, L"keyResourceByteCount")) + L")");
    const std::tuple<Item, const wchar_t*, const wchar_t*> limits[] = {
        {Item::ReferenceLimit, L"keyReferenceLimit", L"keyReferenceCountRemaining"},
        {Item::GroupLimit, L"keyGroupLimit", L"keyGroupCountRemaining"},
        {Item::GroupSetLimit, L"keyGroupSetLimit", L"keyGroupSetCountRemaining"}};
    for (const auto& [item, limit, remaining] : limits)
        if (std::wstring text = LimitText(usage, limit, remaining); !text.empty())
            info.emplace(item, std::move(text));
    // Either spelling of the flag counts as unlimited. Anything else, a missing flag included,
    // shows the limit and what remains of it.
    const std::wstring unlimited = Value(usage, L"keyIsResourceStorageUnlimited");
    info.emplace(Item::StorageLimit,
                 unlimited == L"1" || unlimited == L"true"
                     ? wLocalString("IDS_SYNC_STATUS_UNLIMITED")
                     : wLocalString("IDS_SYNC_STATUS_LIMITS",
                                    FormatSize(Value(usage, L"keyResourceByteLimit")),
                                    FormatSize(Value(usage, L"keyResourceByteCountRemaining"))));
    return online;
}

} // namespace

std::wstring FormatSize(const std::wstring& bytes)
{
    // This check lets a minus sign through, so a negative size is parsed and ends up as "0" below.
    if (bytes.empty() || bytes.find_first_not_of(L"0123456789-") != std::wstring::npos)
        return wLocalString("IDS_SYNC_STATUS_UNKNOWN");
    const std::int64_t size = QMWebSync::NumberOf(bytes);
    const auto format = [](double value, const char* pattern) {
        return QString::asprintf(pattern, value).toStdWString();
    };
    if (size < 1)
        return L"0";
    // The unit is chosen before rounding: 12,288 bytes are "12 KB", one byte less than a megabyte
    // is still "1024 KB", and 1,048,576 bytes are "1.00 MB". The decimal separator is a point in
    // every locale.
    if (size < kMegabyte)
        return format(static_cast<double>(size) / kKilobyte, "%.0f KB");
    if (size < kGigabyte)
        return format(static_cast<double>(size) / kMegabyte, "%.2f MB");
    return format(static_cast<double>(size) / kGigabyte, "%.2f GB");
}

std::wstring FormatSyncTime(std::int64_t milliseconds)
{
    if (milliseconds < 1)
        return wLocalString("IDS_SYNC_STATUS_NEVER");
    // The long form of the default locale, with both date and time.
    return QLocale()
        .toString(QDateTime::fromMSecsSinceEpoch(milliseconds), QLocale::LongFormat)
        .toStdWString();
}

// A false result can leave some items already in the map, so the caller should drop it. A true one
// does not mean that the service answered, only that the user did not cancel.
bool PopulateStatusSettings(CSyncController& controller, SyncStatusInfo& info)
{
    ILibraryWindow& library = controller.library();
    const auto database = library.getUserDatabase();
    info.emplace(Item::LastSync, FormatSyncTime(PropertyNumber(*database, DatabaseProperty::LastSyncTime)));

    const Quillmark::SyncAccount account = Quillmark::SyncHelper::StoredAccount();
    // The sign-in and both requests share this progress, and each of them is followed by its own
    // check for a cancel.
    const CBasePtr<OVServices::IProgress> progress = Quillmark::CreateUndoableProgress();
    // A library that someone shares is asked about as theirs: its counts, its changes, the member's
    // permission.
    const auto details = Quillmark::SyncHelper::init_settings(
        controller.isSharedLibrary() ? PropertyText(*database, DatabaseProperty::SharedLibraryId)
                                     : std::string());
    // Status 0 is a sign-in that worked. Any other status except a cancel goes on with the local
    // items and makes no further request.
    const auto signedIn = Quillmark::SyncHelper::authenticate(
        details, progress.get(), Common::UTF8ToWide(account.user), Common::UTF8ToWide(account.password));
    if (signedIn.status == QMWebSync::kCancelledSync)
        return false;
    // Stays -1 unless the service answers, and SyncState then reports unknown.
    std::int64_t serverChanges = -1;
    try {
        if (signedIn.status == 0) {
            CSyncSoapServer server(progress.get());
            QMWebSync::GetSyncState(server, details);
            // The highest of the three stored numbers is taken as the point this library has
            // reached. With 40, 55 and 52 stored and 60 on the service, 5 changes are waiting. If
            // the service stands at 50, the result is held at 0, since a negative number would
            // read as unknown.
            const std::int64_t taken = std::max({PropertyNumber(*database, DatabaseProperty::ReferenceUsn),
                                                 PropertyNumber(*database, DatabaseProperty::GroupUsn),
                                                 PropertyNumber(*database, DatabaseProperty::GroupSetUsn)});
            serverChanges = std::max<std::int64_t>(
                0, QMWebSync::NumberOf(Value(*details, Transfer::kSyncUpdateCount)) - taken);
        }
    } catch (int status) {
        // A failure arrives as a thrown status. One that is not a cancel is dropped here, and
        // serverChanges keeps its -1.
        if (status == QMWebSync::kCancelledSync)
            return false;
    }

    const long localChanges = controller.countLocalChanges();
    // The code decides whether there is an error to show; a message without one is left out. Only
    // the message's first line is kept, and a message without a line break stays whole.
    if (const std::wstring error = strSyncLastError.value(); !error.empty()) {
        info.emplace(Item::ErrorCode, error);
        const std::wstring message = strSyncLastErrorMessage.value();
        info.emplace(Item::ErrorMessage, message.substr(0, message.find_first_of(L"\r\n")));
    }
    if (nSyncFatalLimitCode.value() != 0)
        info.emplace(Item::LimitError, LimitError());
    info.emplace(Item::LibraryName, library.displayName().toStdWString());
    const Counts local = PutLocalCounts(*database, info);
    // A shared library shows its own name here instead of the user name of the account that signed
    // in.
    info.emplace(Item::Account, controller.isSharedLibrary() ? library.displayName().toStdWString()
                                                             : strSyncUserName.value());
    // One's own library gets an entry with an empty text, not a missing entry: the sheet blanks
    // the row for the first and shows unknown for the second. A shared library without the flag
    // gets the empty text as well.
    const std::wstring readOnly = Value(*details, Transfer::kReadOnly);
    info.emplace(Item::Permission, !controller.isSharedLibrary() || readOnly.empty() ? std::wstring()
                                   : readOnly == L"1" || readOnly == L"true" ? wLocalString("IDS_READ")
                                                                             : wLocalString("IDS_READWRITE"));
    // Gets a value only when the usage was read to the end, so after a failure no counts are
    // compared.
    std::optional<Counts> online;
    if (signedIn.status == 0) {
        try {
            CSyncSoapServer server(progress.get());
            QMWebSync::GetCurrentUsage(server, details);
            online = PutServerCounts(*details, info);
        } catch (int status) {
            if (status == QMWebSync::kCancelledSync)
                return false;
        }
    }
    // Nothing left to send or to take in is in sync only where both hold as many of each.
    const bool countsDiffer =
        online && ((online->references >= 0 && online->references != local.references) ||
                   (online->resources >= 0 && online->resources != local.resources));
    // The counts matter only when neither side has changes waiting: 125 references here and 124
    // online then read as differing. With one local change unsent, the same counts read as local
    // changes. An online count of -1 is left out of the comparison.
    info.emplace(Item::Status, localChanges == 0 && serverChanges == 0 && countsDiffer
                                   ? wLocalString("IDS_SYNC_STATUS_COUNTS_DIFFER")
                                   : SyncState(localChanges, serverChanges));
    return true;
}
