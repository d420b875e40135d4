/*
 * Builds the request of a sync operation from a bag of details, sends it and checks the reply.
 * `kRows` ties an operation to its wire name, its kind and its way of building; `Prepare` looks
 * the row up and fills an `Outgoing`, which `Send` puts on the wire as the kind asks. `Prepare`
 * must come first and with the same context, because the message's parts live in that context's
 * memory. Reference uploads go another way: `ReferenceWriter` writes them directly as XML text,
 * and the message itself then holds no call.
 */
#include "web/sync/SyncOperations.h"

#include "web/sync/SyncText.h"

#include "web/SitePrefs.h"
#include "web/SoapConnection.h"
#include "web/SoapException.h"

#include "foundation/text/Utf8.h"

using Common::ToUTF8;
using Common::UTF8ToWide;

#include <array>
#include <map>

namespace QMWebSync {
namespace {

using Transfer::ITransferDetails;

// What one request is made of, in the context's memory, so that it lives as long as the reply.
struct Builder {
    soap* context;
    const ITransferDetails* details;
    list* params;
    // Passed to `_open_data` by `attach`. `Prepare` points it at the uploads of the `Outgoing`,
    // which outlives the builder, so what is opened here is still there when `Send` runs.
    UploadFiles* uploads = nullptr;

    std::wstring text(const wchar_t* key) const { return details->Require(key); }
    bool has(const wchar_t* key) const { return details->Has(key); }
    // The status of `GetInfo` is dropped, so a key that the bag lacks is no failure here, unlike
    // with `text`.
    std::wstring optional(const wchar_t* key) const
    {
        std::wstring value;
        details->GetInfo(key, value);
        return value;
    }
    // Any number but 0 counts as read-only: 2 gives "1" as well.
    std::wstring readOnly() const { return details->RequireNumber(Transfer::kReadOnly) != 0 ? L"1" : L"0"; }
    std::wstring groupType() const { return _group_type(details->RequireNumber(Transfer::kType)); }

    // The value list is made on first use, so a call or a map that gets no plain values keeps a
    // null pointer.
    std::list<val>& values(list& into)
    {
        if (!into.val_)
            into.val_ = soap_new_std__listTemplateOfval(context);
        return *into.val_;
    }
    std::list<val>& values(map& into)
    {
        if (!into.val_)
            into.val_ = soap_new_std__listTemplateOfval(context);
        return *into.val_;
    }
    void value(const char* name, const std::wstring& value) { _add_value(name, value, values(*params)); }
    void value(map& into, const char* name, const std::wstring& value)
    {
        _add_value(name, value, values(into));
    }

    map* newMap(const char* name)
    {
        map* added = soap_new_map(context);
        added->name = name;
        return added;
    }
    // The map goes into the parameters once it is whole.
    void add(map* whole)
    {
        // The map is copied with its pointers. A value list, list vector or attachment first
        // created after this point would be set on the builder's map alone and never reach the
        // request, which is why every build function calls `add` last for a map.
        if (!params->map_)
            params->map_ = soap_new_std__vectorTemplateOfmap(context);
        params->map_->push_back(*whole);
    }
    void addList(map& into, const char* name, const std::vector<std::wstring>& items)
    {
        // The list itself is a local that gets copied into the map; its values are allocated in
        // the context, since the copy keeps pointing at them until the request has gone. Without
        // items the named list is added all the same, with no values in it.
        list added;
        added.name = name;
        added.val_ = soap_new_std__listTemplateOfval(context);
        for (const std::wstring& item : items)
            _add_value("", item, *added.val_);
        if (!into.list_)
            into.list_ = soap_new_std__vectorTemplateOflist(context);
        into.list_->push_back(added);
    }
    std::vector<std::wstring> narrowList(const wchar_t* key) const
    {
        std::vector<std::wstring> items;
        // A null address gives an empty list, not a failure. The bag holds these items as UTF-8,
        // while the values of a request are wide.
        if (const auto* source = details->Address<std::vector<std::string>>(key))
            for (const std::string& item : *source)
                items.push_back(UTF8ToWide(item));
        return items;
    }
    std::vector<std::wstring> wideList(const wchar_t* key) const
    {
        const auto* source = details->Address<std::vector<std::wstring>>(key);
        return source ? *source : std::vector<std::wstring>();
    }
    // The attachment of an upload leads its map.
    void attach(map& into, int index, const wchar_t* fileKey)
    {
        // The href repeats the id of the include that `_open_data` was given, which ties the
        // element in the map to the attached part. It is therefore set only once the open has
        // succeeded; a status other than 0 is thrown before the map gets its attachment.
        auto* stream = soap_new_include(context);
        stream->name = "Stream";
        if (int status = _open_data(context, index, text(fileKey), stream->xop__Include, *uploads))
            throw CSoapException(status);
        stream->href = stream->xop__Include.id;
        into.include_ = stream;
    }
};

using Build = void (*)(Builder&);
// Decides how `Send` transmits and what it checks. kUpload goes through `_put_data`, kDownload
// into a `DownloadTarget`, kReferences sends text written beforehand and fails only on the reply's
// top-level error, and kNoErrorCheck leaves an error in the reply for the caller to look at.
enum Kind { kPlain, kUpload, kDownload, kReferences, kNoErrorCheck };

// A value that the call requires: its name on the wire and its key in the bag.
struct Param {
    const char* name = nullptr;
    const wchar_t* key = nullptr;
};

// `map` and `values` count only where `build` is null and the kind isn't kReferences, whose calls
// `WriteReferenceCalls` writes. `values` ends at the first entry without a name, so a row with one
// value leaves the second as it is.
struct Row {
    Operation operation;
    const char* name;
    Kind kind;
    // Builds the parameters; without one they are the required values below, in the call's list, or in a map
    // of it when that has a name.
    Build build;
    const char* map = nullptr;
    Param values[2] = {};
};

void Nothing(Builder&) {}

void GuidList(Builder& b)
{
    map* guids = b.newMap("referenceGuidList");
    b.addList(*guids, "guids", b.narrowList(Transfer::kGUIDs));
    b.add(guids);
}

// Name and password come from the bag, the key and the secret from the site's settings. All four
// stand directly in the call's list, with no map around them.
void Authenticate(Builder& b)
{
    b.value("userName", b.text(Transfer::kUser));
    b.value("password", b.text(Transfer::kPassword));
    std::wstring key, secret;
    CSitePrefs::GetSetting(CSitePrefs::kDevKey, key);
    CSitePrefs::GetSetting(CSitePrefs::kSecret, secret);
    b.value("devKey", key);
    b.value("secret", secret);
}

void GetReferences(Builder& b)
{
    b.value("includeBiblioContent", b.text(Transfer::kWithContent));
    GuidList(b);
}

void GetFilteredSyncChunk(Builder& b)
{
    // All six are required. `expunged` holds the flag to exclude, so "1" asks for a chunk without
    // expunged items.
    const std::wstring after = b.text(Transfer::kAfterUSN), most = b.text(Transfer::kMaxEntries),
                       references = b.text(Transfer::kIncludeReferences),
                       groups = b.text(Transfer::kIncludeGroups), sets = b.text(Transfer::kIncludeGroupSets),
                       expunged = b.text(Transfer::kExcludeExpungedItems);
    b.value("afterUSN", after);
    b.value("maxEntries", most);
    map* filter = b.newMap("filter");
    b.value(*filter, "includeReferences", references);
    b.value(*filter, "includeAllGroups", groups);
    b.value(*filter, "includeGroupSets", sets);
    b.value(*filter, "excludeExpungedItems", expunged);
    // Bibliographic content is asked for only along with the references. For any value but exactly
    // "1" the member is left out, not sent as "0".
    if (references == L"1")
        b.value(*filter, "includeAllReferenceBiblioContent", references);
    b.add(filter);
}

// Parent and spec are left out when they are empty, and the type when the bag has none, so a plain
// group at the top needs nothing but its name.
void CreateGroup(Builder& b)
{
    map* group = b.newMap("group");
    b.value(*group, "name", b.text(Transfer::kGroupName));
    if (const std::wstring parent = b.optional(Transfer::kParentGUID); !parent.empty())
        b.value(*group, "parentGuid", parent);
    if (b.has(Transfer::kType))
        b.value(*group, "type", b.groupType());
    if (const std::wstring spec = b.optional(Transfer::kSpec); !spec.empty())
        b.value(*group, "spec", spec);
    b.add(group);
}

void UpdateGroup(Builder& b)
{
    map* group = b.newMap("group");
    b.value(*group, "guid", b.text(Transfer::kGUID));
    b.value(*group, "name", b.text(Transfer::kGroupName));
    if (b.has(Transfer::kType))
        b.value(*group, "type", b.groupType());
    // An empty spec or parent is left out as in `CreateGroup`, so an update cannot send either as
    // blank.
    if (const std::wstring spec = b.optional(Transfer::kSpec); !spec.empty())
        b.value(*group, "spec", spec);
    if (const std::wstring parent = b.optional(Transfer::kParentGUID); !parent.empty())
        b.value(*group, "parentGuid", parent);
    b.add(group);
}

// One body for the four upload calls. An update differs only by the GUID of the resource that it
// replaces; the reference's GUID is required both ways. The attachment has index 0, being the only
// one in the request.
template <const char* Map, const wchar_t* NameKey, bool Update>
void Upload(Builder& b)
{
    map* resource = b.newMap(Map);
    b.value(*resource, "name", b.text(NameKey));
    if (Update)
        b.value(*resource, "guid", b.text(Transfer::kGUID));
    b.value(*resource, "referenceGuid", b.text(Transfer::kReferenceGUID));
    b.attach(*resource, 0, Transfer::kFileData);
    b.add(resource);
}

// These are named arrays because a string literal can't be a template argument. The first two are
// map names on the wire, the other two keys of the bag.
constexpr char kFileResource[] = "fileResource";
constexpr char kFigureResource[] = "figureResource";
constexpr wchar_t kFileName[] = L"keyFileName";
constexpr wchar_t kFigureName[] = L"keyFigureName";

void InviteMembers(Builder& b)
{
    map* details = b.newMap("Details");
    b.value(*details, "message", b.text(Transfer::kInviteMessage));
    b.value(*details, "library_id", b.text(Transfer::kUID));
    b.value(*details, "readOnly", b.readOnly());
    b.addList(*details, "inviteList", b.wideList(Transfer::kInviteList));
    b.add(details);
}

void UpdateSharedLibraryPermission(Builder& b)
{
    map* details = b.newMap("Details");
    b.value(*details, "library_id", b.text(Transfer::kUID));
    // The e-mail address may be missing, and then the token alone tells whose permission changes.
    if (const std::wstring email = b.optional(Transfer::kEmail); !email.empty())
        b.value(*details, "invitee_email", email);
    b.value(*details, "token", b.text(Transfer::kToken));
    b.value(*details, "readOnly", b.readOnly());
    b.add(details);
}

void ShareGroup(Builder& b)
{
    map* details = b.newMap("Details");
    // Here the key's presence decides, not its text: an empty message that the bag holds is sent
    // as an empty value, while one that it lacks is left out. The read-only flag follows the same
    // rule.
    if (b.has(Transfer::kInviteMessage))
        b.value(*details, "message", b.optional(Transfer::kInviteMessage));
    b.value(*details, "guid", b.text(Transfer::kGroupID));
    if (b.has(Transfer::kReadOnly))
        b.value(*details, "readOnly", b.readOnly());
    b.addList(*details, "members", b.wideList(Transfer::kInviteList));
    b.add(details);
}

void UpdateSharedGroupPermission(Builder& b)
{
    map* details = b.newMap("Details");
    b.value(*details, "guid", b.text(Transfer::kGroupID));
    b.value(*details, "shareeEmail", b.text(Transfer::kEmail));
    b.value(*details, "readOnly", b.readOnly());
    b.add(details);
}

void GetActivityFeed(Builder& b)
{
    // A team's GUID takes the place of the library's id, which is required only when there is no
    // team.
    const std::wstring team = b.optional(Transfer::kTeamGuid);
    b.value("libraryId", team.empty() ? b.text(Transfer::kUID) : team);
    // The filter goes out even when neither bound is in the bag; it is then a named map without
    // values.
    map* filter = b.newMap("feedFilter");
    if (b.has(Transfer::kAfterUSN))
        b.value(*filter, "afterUSN", b.optional(Transfer::kAfterUSN));
    if (b.has(Transfer::kBeforeUSN))
        b.value(*filter, "beforeUSN", b.optional(Transfer::kBeforeUSN));
    b.add(filter);
}

// The order of the rows is free, since `Find` compares them one by one and takes the first match.
// An operation without a row makes `Prepare` throw, so a new one must be entered here. Names go on
// the wire exactly as they stand, letter case included.
constexpr Row kRows[] = {
    {Operation::Authenticate, "UserStore.authenticate", kPlain, Authenticate},
    // An account of that e-mail address and password, which the program then signs in with.
    {Operation::CreateAccount, "UserStore.createAccount", kPlain, Authenticate},
    {Operation::RefreshAuthentication, "UserStore.refreshAuthentication", kPlain, Nothing},
    {Operation::GetSyncState, "ReferenceStore.getSyncState", kPlain, Nothing},
    {Operation::GetReferences, "ReferenceStore.getReferences", kPlain, GetReferences},
    {Operation::GetFilteredSyncChunk, "ReferenceStore.getFilteredSyncChunk", kPlain, GetFilteredSyncChunk},
    {Operation::CreateReference, "ReferenceStore.createReference", kReferences, nullptr},
    {Operation::UpdateReference, "ReferenceStore.updateReference", kReferences, nullptr},
    {Operation::CreateGroup, "ReferenceStore.createGroup", kPlain, CreateGroup},
    {Operation::CreateGroupSet,
     "ReferenceStore.createGroupSet",
     kPlain,
     nullptr,
     "groupset",
     {{"name", Transfer::kGroupSetName}}},
    {Operation::UpdateGroup, "ReferenceStore.updateGroup", kPlain, UpdateGroup},
    {Operation::UpdateGroupSet,
     "ReferenceStore.updateGroupSet",
     kPlain,
     nullptr,
     "groupSet",
     {{"guid", Transfer::kGUID}, {"name", Transfer::kGroupSetName}}},
    {Operation::ExpungeReferences, "ReferenceStore.expungeReferences", kPlain, GuidList},
    {Operation::ExpungeGroup,
     "ReferenceStore.expungeGroup",
     kPlain,
     nullptr,
     nullptr,
     {{"guid", Transfer::kGUID}}},
    {Operation::ExpungeGroupSet,
     "ReferenceStore.expungeGroupSet",
     kPlain,
     nullptr,
     nullptr,
     {{"guid", Transfer::kGUID}}},
    {Operation::ExpungeResource,
     "ReferenceStore.expungeResource",
     kPlain,
     nullptr,
     nullptr,
     {{"guid", Transfer::kGUID}}},
    {Operation::GetFileResourceData,
     "ReferenceStore.getFileResourceData",
     kDownload,
     nullptr,
     nullptr,
     {{"guid", Transfer::kGUID}}},
    {Operation::GetFigureResourceData,
     "ReferenceStore.getFigureResourceData",
     kDownload,
     nullptr,
     nullptr,
     {{"guid", Transfer::kGUID}}},
    {Operation::CreateFigureResource, "ReferenceStore.createFigureResource", kUpload,
     Upload<kFigureResource, kFigureName, false>},
    {Operation::CreateFileResource, "ReferenceStore.createFileResource", kUpload,
     Upload<kFileResource, kFileName, false>},
    {Operation::UpdateFigureResource, "ReferenceStore.updateFigureResource", kUpload,
     Upload<kFigureResource, kFigureName, true>},
    {Operation::UpdateFileResource, "ReferenceStore.updateFileResource", kUpload,
     Upload<kFileResource, kFileName, true>},
    {Operation::GetAccountInfo, "UserStore.getAccountInfo", kPlain, Nothing},
    {Operation::GetCurrentUsage, "ReferenceStore.getCurrentUsage", kPlain, Nothing},
    {Operation::ListSharedLibraries, "SharedLibrary.listSharedLibraries", kPlain, Nothing},
    {Operation::InviteMembers, "SharedLibrary.inviteMembers", kPlain, InviteMembers},
    {Operation::GetLibraryDetails,
     "SharedLibrary.getLibraryDetails",
     kPlain,
     nullptr,
     nullptr,
     {{"library_id", Transfer::kUID}}},
    {Operation::ReinviteMember,
     "SharedLibrary.reinviteMember",
     kPlain,
     nullptr,
     "Details",
     {{"library_id", Transfer::kUID}, {"email", Transfer::kEmail}}},
    {Operation::RevokeMember,
     "SharedLibrary.revokeMember",
     kPlain,
     nullptr,
     "Details",
     {{"library_id", Transfer::kUID}, {"token", Transfer::kToken}}},
    {Operation::UpdateSharedLibraryPermission, "SharedLibrary.updateSharedLibraryPermission", kPlain,
     UpdateSharedLibraryPermission},
    {Operation::GetSharedGroupDetails,
     "SharedLibrary.getSharedGroupDetails",
     kPlain,
     nullptr,
     nullptr,
     {{"guid", Transfer::kGroupID}}},
    {Operation::ShareGroup, "SharedLibrary.shareGroup", kPlain, ShareGroup},
    {Operation::ListSharedGroups, "SharedLibrary.listSharedGroups", kPlain, Nothing},
    {Operation::RevokeGroupMember,
     "SharedLibrary.revokeSharedGroupMember",
     kPlain,
     nullptr,
     "Details",
     {{"guid", Transfer::kGroupID}, {"shareeEmail", Transfer::kEmail}}},
    {Operation::GetActivityFeed, "ActivityFeed.getActivityFeed", kNoErrorCheck, GetActivityFeed},
    {Operation::UpdateSharedGroupPermission, "SharedLibrary.updateSharedGroupPermission", kPlain,
     UpdateSharedGroupPermission},
};

// RevokeMember, for example, has a map name and two values, so "library_id" and "token" go into a
// new "Details" map. ExpungeGroup has no map name, and its "guid" lands in the call's list itself.
void RequiredValues(Builder& b, const Row& row)
{
    map* into = row.map ? b.newMap(row.map) : nullptr;
    for (const Param& value : row.values) {
        if (!value.name)
            break;
        into ? b.value(*into, value.name, b.text(value.key)) : b.value(value.name, b.text(value.key));
    }
    if (into)
        b.add(into);
}

const Row* Find(Operation operation)
{
    for (const Row& row : kRows)
        if (row.operation == operation)
            return &row;
    return nullptr;
}

// The settings that a call changes, back as they were on every way out.
class CallModes {
public:
    // Uploads send MTOM and downloads receive it; other requests are stored whole to be sent with their
    // length.
    CallModes(soap* context, bool upload, bool download)
        : m_context(context),
          m_mode(context->omode),
          m_namespaces(context->namespaces),
          m_style(context->encodingStyle)
    {
        // The initializers have saved the old values by now, so these changes must stay in the
        // body. The mode's flags are added to those already set, and the destructor undoes that by
        // writing back the whole saved number.
        soap_set_namespaces(context, xrpcNamespaces);
        context->encodingStyle = nullptr;
        soap_set_omode(context, SOAP_IO_KEEPALIVE | (upload ? SOAP_ENC_MTOM : SOAP_IO_STORE));
        if (download)
            soap_set_imode(context, SOAP_ENC_MTOM);
    }
    ~CallModes()
    {
        m_context->omode = m_mode;
        soap_set_namespaces(m_context, m_namespaces);
        m_context->encodingStyle = m_style;
    }
    CallModes(const CallModes&) = delete;
    CallModes& operator=(const CallModes&) = delete;

private:
    soap* m_context;
    soap_mode m_mode;
    const Namespace* m_namespaces;
    const char* m_style;
};

bool IsFieldCharacter(wchar_t c)
{
    // These are the characters that XML 1.0 allows. A vertical tab (0xB), half of a surrogate pair
    // or 0xFFFE is none of them, and escaping would not make it one, so a single such character
    // would spoil the whole request.
    const auto code = static_cast<std::uint32_t>(c);
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// Each character that is not allowed becomes one blank, so the text keeps its length: "a", 0xB,
// "b" turns into "a b".
std::wstring FieldText(const std::wstring& text)
{
    std::wstring clean = text;
    for (wchar_t& c : clean)
        if (!IsFieldCharacter(c))
            c = L' ';
    return clean;
}

struct Content {
    const char* name;
    int field; // 0 for the reference type, -1 for the style runs.
};

// `WriteReference` writes the members in this order, and `ContentField` finds them by name when
// reading. The numbers are the keys of `CSyncChunk::fields`, except 0 and -1, which have members
// of their own in the record.
constexpr Content kContents[] = {
    {"abstract", 25},
    {"accessionNumber", 49},
    {"accessDate", 66},
    {"alternateTitle", 46},
    {"authorAddress", 54},
    {"callNumber", 48},
    {"caption", 56},
    {"custom1", 18},
    {"custom2", 19},
    {"custom3", 20},
    {"custom4", 21},
    {"custom5", 22},
    {"custom6", 40},
    {"custom7", 58},
    {"custom8", 67},
    {"date", 5},
    {"databaseProvider", 63},
    {"edition", 44},
    {"electronicResourceNumber", 59},
    {"isbn", 26},
    {"label", 45},
    {"language", 65},
    {"nameOfDatabase", 62},
    {"notes", 6},
    {"number", 15},
    {"numberOfVolumes", 38},
    {"originalPublication", 51},
    {"pages", 39},
    {"placePublished", 16},
    {"publisher", 17},
    {"researchNotes", 64},
    {"referenceType", 0},
    {"reprintEdition", 52},
    {"reviewedItem", 53},
    {"secondaryTitle", 13},
    {"section", 50},
    {"shortTitle", 47},
    {"styleRun", -1},
    {"tertiaryTitle", 23},
    {"title", 3},
    {"translatedTitle", 61},
    {"typeOfWork", 43},
    {"volume", 12},
    {"year", 41},
};

// The attachments that are addresses of the web, where the library's files travel as files.
constexpr int kFileAttachmentLinks = 34;

// In the record each of these is one text with carriage returns between the values; on the wire
// each is a list.
constexpr Content kMultiValues[] = {
    {"authors", 4},
    {"keywords", 7},
    {"url", 33},
    {"subsidiaryAuthors", 57},
    {"secondaryAuthors", 14},
    {"translatedAuthors", 60},
    {"tertiaryAuthors", 24},
    {"fileAttachmentLinks", kFileAttachmentLinks},
};

// Both tables, for the reader.
std::vector<std::pair<std::string, std::pair<int, bool>>> AllContents()
{
    // The flag tells the tables apart: false for a single value, true for a list.
    std::vector<std::pair<std::string, std::pair<int, bool>>> all;
    for (const Content& each : kContents)
        all.push_back({each.name, {each.field, false}});
    for (const Content& each : kMultiValues)
        all.push_back({each.name, {each.field, true}});
    return all;
}

// An empty marker goes out as "0", that is, as unread or unrated.
std::wstring OrZero(const std::string& text)
{
    return text.empty() ? L"0" : UTF8ToWide(text);
}

} // namespace

int ContentField(const std::string& name, bool& multiple)
{
    // Built once, on the first call, and then shared by later ones. "keywords" gives 7 and sets
    // `multiple` to true; "styleRun" gives -1 and sets it to false.
    static const std::map<std::string, std::pair<int, bool>> byName = [] {
        std::map<std::string, std::pair<int, bool>> table;
        for (const auto& [member, field] : AllContents())
            table.emplace(member, field);
        return table;
    }();
    const auto found = byName.find(name);
    // Unknown names need -2, because 0 and -1 already mean the reference type and the style runs.
    // `multiple` keeps the caller's value in this case, so the result must be looked at first.
    if (found == byName.end())
        return -2;
    multiple = found->second.second;
    return found->second.first;
}

const char* WireName(Operation operation)
{
    // An operation without a row gives an empty text, not null. The pointer is to a literal and
    // stays valid.
    const Row* row = Find(operation);
    return row ? row->name : "";
}

namespace {

// A reference upload's request, written straight from the records: each value that the runtime made, with
// its name and a wide copy of its text, and freed again was most of the time that a batch took on the client.
class ReferenceWriter {
public:
    explicit ReferenceWriter(std::string& out) : m_out(out) {}

    // Tag and name are written without escaping, so they must be fixed words like those in the
    // tables here, never text from a record. Nothing checks the nesting either: each `open` needs
    // its `close`, innermost first.
    void open(std::string_view tag, std::string_view name = {})
    {
        m_out += '<';
        m_out += tag;
        if (!name.empty()) {
            m_out += " name=\"";
            m_out += name;
            m_out += '"';
        }
        m_out += '>';
    }
    void close(std::string_view tag)
    {
        m_out += "</";
        m_out += tag;
        m_out += '>';
    }
    void value(std::string_view name, std::wstring_view text)
    {
        // The runtime writes an empty text as an empty element.
        if (text.empty()) {
            m_out += "<val";
            if (!name.empty()) {
                m_out += " name=\"";
                m_out += name;
                m_out += '"';
            }
            m_out += "/>";
            return;
        }
        open("val", name);
        AppendValueText(m_out, text);
        close("val");
    }
    // For UTF-8 members of a record, such as its GUID; the text is widened first because the other
    // overload takes wide text.
    void value(std::string_view name, const std::string& text) { value(name, UTF8ToWide(text)); }
    void values(std::string_view name, const std::vector<std::wstring>& items)
    {
        open("list", name);
        for (const std::wstring& item : items)
            value({}, item);
        close("list");
    }
    // A field's text as `FieldText` makes it, copied only where it must change.
    void field(std::string_view name, std::wstring_view text)
    {
        if (std::ranges::all_of(text, IsFieldCharacter))
            value(name, text);
        else
            value(name, FieldText(std::wstring(text)));
    }
    // A field's values, which carriage returns divide, each as `field` writes it.
    void fieldValues(std::string_view name, std::wstring_view text)
    {
        open("list", name);
        // An empty text gives an empty list, not a list of one empty value. Otherwise "A\rB" gives
        // two values, and "A\r" also gives two, the second empty, because the loop goes round once
        // more after each carriage return.
        if (!text.empty())
            for (std::size_t start = 0;;) {
                const std::size_t end = text.find(L'\r', start);
                field({}, text.substr(start, end == std::wstring_view::npos ? end : end - start));
                if (end == std::wstring_view::npos)
                    break;
                start = end + 1;
            }
        close("list");
    }

private:
    std::string& m_out;
};

void WriteReference(std::string& out, const char* call, const CSyncChunk& record)
{
    // One reference becomes one "fn" element that holds a list with a single "reference" map.
    // Markers, GUID and groups are always in it; the origin and the content follow only under
    // their conditions.
    ReferenceWriter w(out);
    w.open("fn", call);
    w.open("list");
    w.open("map", "reference");
    w.value("readStatus", OrZero(record.hasBeenRead));
    w.value("userRating", OrZero(record.userRating));
    // Anything but "1" is sent as "0", an empty marker included.
    w.value("deleted", record.deleted == "1" ? L"1" : L"0");
    w.value("guid", record.guid);
    std::vector<std::wstring> groups;
    for (const std::string& group : record.groupGuids)
        groups.push_back(UTF8ToWide(group));
    w.values("groupGuids", groups);
    // Where it comes from, so that a library that loses what it knew of it, or a copy of the library, finds
    // it its own again.
    if (record.foreignKeys.fromDesktop()) {
        w.open("list", "foreignKeys");
        w.open("map");
        w.value("quillmarkDbId", record.foreignKeys.library);
        w.value("quillmarkRecordId", record.foreignKeys.record);
        w.close("map");
        w.close("list");
    }
    // Without this flag the fields stay out altogether, so a change of rating or of groups travels
    // without the reference's content.
    if (record.biblioContentUpdated == "1") {
        w.open("list", "biblioContent");
        w.open("map");
        // Each member of the table is written whatever the record holds; a field that it lacks
        // goes out as an empty value. The type and the style runs come from members of their own,
        // so for them the lookup's result goes unused.
        for (const Content& each : kContents) {
            const auto field = record.fields.find(each.field);
            if (each.field == 0)
                w.value(each.name, std::to_wstring(record.referenceType));
            else if (each.field == -1)
                w.value(each.name, record.styleRun);
            else
                w.field(each.name, field == record.fields.end() ? std::wstring_view() : field->second);
        }
        // A field that the record lacks becomes an empty list here, except for the attachment
        // links.
        for (const Content& each : kMultiValues) {
            const auto field = record.fields.find(each.field);
            // Only a reference that has such attachments carries them, so that the others are as they were.
            if (each.field == kFileAttachmentLinks && field == record.fields.end())
                continue;
            w.fieldValues(each.name, field == record.fields.end() ? std::wstring_view() : field->second);
        }
        w.close("map");
        w.close("list");
    }
    w.close("map");
    w.close("list");
    w.close("fn");
}

} // namespace

// The calls are appended to `out`, so text that the caller passes in stays in front of them. They
// follow the map's order, which is that of text: record "10" goes before record "9".
std::string WriteReferenceCalls(Operation operation, const RecordMap& records, std::string out)
{
    for (const auto& [key, record] : records)
        WriteReference(out, WireName(operation), record);
    return out;
}

Outgoing Prepare(soap* context, Operation operation, const Transfer::ITransferDetails& details)
{
    const Row* row = Find(operation);
    if (!row)
        throw CSoapException(CSoapException::kNoDetails);
    Outgoing outgoing{operation, {}, {}, {}};
    request& message = outgoing.message;
    // Made for every kind, but left empty for references, whose calls travel as text in `calls`.
    message.fn_ = soap_new_std__vectorTemplateOffn(context);
    if (row->kind == kReferences) {
        // Without a record map `calls` stays null, and `Send` then passes on an empty text.
        if (const auto* records = details.Address<RecordMap>(Transfer::kRecordMap)) {
            // Taken, so that the request is let go of once it has gone; a call made again writes its own.
            auto* written = details.Address<std::shared_ptr<const std::string>>(Transfer::kRecordCalls);
            outgoing.calls =
                written && *written
                    ? std::exchange(*written, nullptr)
                    : std::make_shared<const std::string>(WriteReferenceCalls(operation, *records));
        }
    } else {
        fn call;
        call.name = row->name;
        Builder b{context, &details, soap_new_list(context), &outgoing.uploads};
        // The call points at the builder's list, so what the build function adds to it afterwards
        // is in the call too.
        call.list_ = b.params;
        row->build ? row->build(b) : RequiredValues(b, *row);
        message.fn_->push_back(call);
    }
    // This leaves as a plain int, while an operation without a row throws a CSoapException; a
    // caller has to expect both.
    if (const int status = details.GetInfo(Transfer::akFileAttachmentsXRPCServiceUrl, outgoing.endpoint))
        throw status;
    if (row->kind == kDownload) {
        // The GUID also becomes the name that `Send` hands to `DownloadTarget`, so one that
        // `IsSafeDownloadName` refuses ends the call before anything is sent.
        outgoing.download = ToUTF8(details.Require(Transfer::kGUID));
        if (!IsSafeDownloadName(outgoing.download))
            throw CSoapException(kUnsafeDownloadName);
        // The size is optional, and -1 stands for unknown. `Send` allows one byte more than the
        // size: 501 for a listed 500, and kLongestAttachment + 1 for an unknown one.
        if (details.GetInfo(Transfer::kFileSize, &outgoing.downloadSize) != 0)
            outgoing.downloadSize = -1;
    }
    return outgoing;
}

int Send(soap* context, Outgoing& call, response& reply)
{
    // The row is used without a test for null, so `call` must come from `Prepare`, which throws
    // for an operation that has none.
    const Row* row = Find(call.operation);
    // Lives until `Send` is left, so the destructor puts the context's settings back after a throw
    // as well.
    CallModes modes(context, row->kind == kUpload, row->kind == kDownload);
    int status = 0;
    if (row->kind == kDownload) {
        DownloadTarget target(context, call.download, call.downloadSize);
        // The runtime counts an attachment that it reads itself, of a chunked or compressed reply, as reply.
        Web::SoapConnection::Of(context).allowAttachment(
            static_cast<std::uint64_t>(call.downloadSize < 0 ? kLongestAttachment : call.downloadSize) + 1);
        status = target.finish(_send_request(context, call.endpoint, call.message, reply));
        // An error in the reply is dealt with before the test for the file's bytes; otherwise a
        // refusal by the service, which brings no file, would be told as SOAP_EOF.
        if (status == 0)
            FailXRPCError(reply);
        // An answer without the file's bytes is no download.
        return status == 0 && !target.received() ? SOAP_EOF : status;
    } else {
        // The view points into `calls`, and the callback frees that text, so `_send_request` may
        // call it only when it no longer needs the view.
        status = row->kind == kUpload
                     ? _put_data(context, call.endpoint, call.message, reply)
                     : _send_request(context, call.endpoint, call.message, reply,
                                     call.calls ? std::string_view(*call.calls) : std::string_view(),
                                     [&call] { call.calls = nullptr; });
    }
    // Each reference has its own result, and one that the service refuses is no failure of the others.
    if (status == 0 && row->kind == kReferences && reply.error_) {
        // The check gets a reply that holds nothing but the top-level error, so errors within
        // single results stay in `reply` for the caller to sort out by reference.
        response top;
        top.error_ = reply.error_;
        FailXRPCError(top);
    } else if (status == 0 && row->kind != kNoErrorCheck && row->kind != kReferences)
        FailXRPCError(reply);
    // A failed transfer comes back as this status, while an error that the service reports goes
    // through `FailXRPCError`, so callers have to handle both ways.
    return status;
}

} // namespace QMWebSync
