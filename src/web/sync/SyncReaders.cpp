/*
 * Sends the sync service's calls and turns its replies into bag values, change records, shared
 * items and activities. A call's function takes its arguments from the bag, has CSyncSoapServer
 * send the call and reads the reply in place: single values go back under the bag's keys, lists go
 * into containers whose addresses the caller put there. NewSyncBag sets the service's address, and
 * Authenticate adds the token to the attachment address, so both come before the calls that need a
 * signed-in address. Failures leave as a thrown int status, while service faults pass through
 * TranslateSoapException. Updates and expunges also refuse a reply that isn't "OK".
 */
#include "web/sync/SyncReaders.h"

#include "web/sync/SharedItems.h"
#include "web/sync/SyncFailures.h"
#include "web/sync/SyncOperations.h"
#include "web/sync/SyncSoapServer.h"

#include "services/ISyncService.h"
#include "web/SitePrefs.h"

#include "foundation/strings/LocalString.h"
#include "foundation/text/TidyText.h"
#include "foundation/text/Utf8.h"

#include <QUrl>

#include <chrono>
#include <cwctype>
#include <limits>
#include <span>

using Common::ToUTF8;
using Common::UTF8ToWide;

namespace QMWebSync {

namespace {

using Values = std::list<val>;
using Lists = std::vector<list>;

// The reply holds its lists by pointer, null where an element had none. A null reads as an empty
// list here, so that the loops below need no check of their own.
const Values& ValuesOf(const std::list<val>* values)
{
    // Static, because a reference to it is returned and has to outlive the call.
    static const Values none;
    return values ? *values : none;
}

const Lists& ListsOf(const std::vector<list>* lists)
{
    static const Lists none;
    return lists ? *lists : none;
}

// Takes the list itself and not its pointer, so a caller that holds a pointer, such as a result's
// list_, must check that for null first.
const std::vector<map>& MapsOf(const list& from)
{
    static const std::vector<map> none;
    return from.map_ ? *from.map_ : none;
}

// The reply's results, read in place: a copy of them took a copy of each result's name.
const std::vector<fn>& ResultsOf(const response& reply)
{
    static const std::vector<fn> none;
    return reply.fn_ ? *reply.fn_ : none;
}

// A field as a server sends it, whose entities may stand for any character.
std::wstring FieldText(const std::wstring& text)
{
    return stringByRemovingControls(text);
}

// For names shown on one line. The flag makes the cleaning differ from that of FieldText, so the
// two aren't interchangeable.
std::wstring NameText(const std::wstring& text)
{
    return stringByRemovingControls(text, true);
}

// Throws the bag's non-zero status as an int, so callers don't check it. Whatever was put before
// the failure stays in the bag.
void Put(const Bag& details, const wchar_t* key, const std::wstring& value)
{
    if (const int status = details->SetInfo(key, value.c_str()))
        throw status;
}

// Sends the call, and gives its first result when that is "OK"; null when it is not and carries no error.
const fn* Send(CSyncSoapServer& server, Operation operation, const Bag& details, response& reply)
{
    // Emptied before the call, since RequireAnswer reads it afterwards to tell a fault from a
    // silent refusal; a code left by an earlier call would pass for one of this call's.
    Put(details, Transfer::kServerErrorCode, L"");
    try {
        server.Call(operation, details, reply);
    } catch (const CSoapException& failure) {
        // For a real failure this throws. It returns only for a fault that counts as none, and the
        // caller then gets null just as for a reply that isn't "OK"; RequireAnswer tells the two
        // apart.
        TranslateSoapException(failure, details.get());
        return nullptr;
    }
    // The rc may be null and is tested before the view is built, as a string_view can't be made
    // from a null pointer.
    if (!reply.fn_ || reply.fn_->empty() || !reply.fn_->front().rc ||
        std::string_view(reply.fn_->front().rc) != "OK")
        return nullptr;
    // Points into the caller's reply, which therefore has to outlive each use of the result.
    return &reply.fn_->front();
}

// The named values of the first result's map into the bag, under their keys.
void Store(const fn* result, const Bag& details,
           std::initializer_list<std::pair<const char*, const wchar_t*>> names)
{
    // A null result is accepted, so the outcome of Send can be passed straight in. Keys whose
    // names the reply lacks keep their old values, which is why Created empties its own first.
    if (!result || !result->map_)
        return;
    for (const val& value : ValuesOf(result->map_->val_))
        for (const auto& [name, key] : names)
            if (value.name == name)
                Put(details, key, value.__item);
}

// The number that the result holds as its single value, for an update or an expunge.
void StoreNumber(const fn* result, const Bag& details)
{
    // An update's result carries one bare value and no map. Without it the key stays as Forget
    // left it, empty.
    if (result && result->val_)
        Put(details, Transfer::kUpdateSequenceNum, result->val_->__item);
}

// Empties the keys that a call is about to answer, so that a number or GUID of the call before
// can't be taken for this one's.
void Forget(const Bag& details, std::initializer_list<const wchar_t*> keys)
{
    for (const wchar_t* key : keys)
        Put(details, key, L"");
}

// Reads one file or figure entry. The GUID goes out separately because it is the key the item is
// stored under; it is left untouched when the entry names none, so the caller has to pass in an
// empty string.
ResourceItem ResourceOf(const map& entry, std::string& guid)
{
    ResourceItem item;
    for (const val& value : ValuesOf(entry.val_)) {
        if (value.name == "guid")
            guid = ToUTF8(value.__item);
        else if (value.name == "name")
            item.name = NameText(value.__item);
        else if (value.name == "checksum")
            item.checksum = value.__item;
        else if (value.name == "size" && !value.__item.empty())
            item.size = NumberOf(value.__item);
        else if (value.name == "updateSequenceNum")
            item.usn = NumberOf(value.__item);
        else if (value.name == "updated")
            item.updated = NumberOf(value.__item);
    }
    return item;
}

// Fills the record's numbered fields in two passes: single values first, then the lists, such as a
// field with several entries. ContentField maps each name to its field and says which of the two
// forms it takes; a name that comes in the other form is passed over, as is an unknown one (-2).
void ParseBiblioContent(const map& content, CSyncChunk& record)
{
    bool multiple = false;
    for (const val& value : ValuesOf(content.val_)) {
        const int field = ContentField(value.name, multiple);
        if (field == 0)
            record.referenceType = static_cast<int>(NumberOf(value.__item));
        else if (field == -1)
            record.styleRun = value.__item;
        else if (field > 0 && !multiple)
            record.fields[field] = FieldText(value.__item);
    }
    for (const list& values : ListsOf(content.list_)) {
        const int field = ContentField(values.name, multiple);
        if (field <= 0 || !multiple || !values.val_ || values.val_->empty())
            continue;
        // Several values become one field with a carriage return between them. Each is cleaned
        // before it is joined, so the separators added here don't go through the cleaning.
        std::wstring joined;
        for (const val& each : *values.val_) {
            // The address test tells the first value from a later one even while the text is still
            // empty, so empty values keep their places: "", "B" gives "\rB", and "A", "", "B"
            // gives "A\r\rB".
            if (!joined.empty() || &each != &values.val_->front())
                joined += L'\r';
            joined += FieldText(each.__item);
        }
        record.fields[field] = joined;
    }
}

// The values of an item that are kept as they came, as UTF-8, or as numbers.
struct TextValue {
    const char* name;
    // A pointer to a member, so that one loop in ReadValues can fill any text member of a record
    // from a table.
    std::string CSyncChunk::* member;
};
// The same for the members that hold numbers, which go through NumberOf and not through ToUTF8.
struct NumberValue {
    const char* name;
    std::int64_t CSyncChunk::* member;
};

// The values "deleted", "readStatus" and "userRating" are kept as text, so an empty one stays
// distinct from "0".
constexpr TextValue kReferenceTexts[] = {{"guid", &CSyncChunk::guid},
                                         {"deleted", &CSyncChunk::deleted},
                                         {"readStatus", &CSyncChunk::hasBeenRead},
                                         {"userRating", &CSyncChunk::userRating},
                                         {"biblioContentUpdated", &CSyncChunk::biblioContentUpdated}};
constexpr NumberValue kReferenceNumbers[] = {
    {"updateSequenceNum", &CSyncChunk::usn},
    {"created", &CSyncChunk::created},
    {"updated", &CSyncChunk::updated},
    {"readStatusUpdatedTimestamp", &CSyncChunk::readStatusUpdated},
    {"ratingUpdatedTimestamp", &CSyncChunk::ratingUpdated},
    {"trashUpdatedTimestamp", &CSyncChunk::trashUpdated},
    {"groupMembershipUpdatedTimestamp", &CSyncChunk::groupMembershipUpdated}};
// The name is taken raw here and cleaned afterwards by GroupOf, as ReadValues treats all texts
// alike.
constexpr TextValue kGroupTexts[] = {{"guid", &CSyncChunk::guid},
                                     {"name", &CSyncChunk::name},
                                     {"parentGuid", &CSyncChunk::parentGuid},
                                     {"spec", &CSyncChunk::spec},
                                     {"type", &CSyncChunk::groupType}};
constexpr NumberValue kGroupNumbers[] = {{"updateSequenceNum", &CSyncChunk::usn},
                                         {"created", &CSyncChunk::created},
                                         {"updated", &CSyncChunk::updated}};

// Copies the values that the tables name into the record's members. A name in neither table is
// ignored, a member whose name is absent keeps its initial value, and of two values with the same
// name the later one stands.
void ReadValues(const map& entry, CSyncChunk& record, std::span<const TextValue> texts,
                std::span<const NumberValue> numbers)
{
    for (const val& value : ValuesOf(entry.val_)) {
        for (const TextValue& text : texts)
            if (value.name == text.name)
                record.*text.member = ToUTF8(value.__item);
        for (const NumberValue& number : numbers)
            if (value.name == number.name)
                record.*number.member = NumberOf(value.__item);
    }
}

// Builds the record of one reference: plain values through the tables, then the nested lists, told
// apart by name. A list with another name is ignored. The GUID may come out empty, which
// GetReferences checks before it stores the record.
CSyncChunk ReferenceOf(const map& entry)
{
    CSyncChunk record;
    record.kind = kChunkReference;
    ReadValues(entry, record, kReferenceTexts, kReferenceNumbers);
    for (const list& part : ListsOf(entry.list_)) {
        if (part.name == "groupGuids") {
            for (const val& group : ValuesOf(part.val_))
                if (!group.__item.empty())
                    record.groupGuids.push_back(ToUTF8(group.__item));
        } else if (part.name == "fileResources" || part.name == "figureResource") {
            // Both lists have entries of the same form and differ only in where they go.
            auto& into = part.name == "fileResources" ? record.files : record.figures;
            for (const map& resource : MapsOf(part)) {
                std::string guid;
                ResourceItem item = ResourceOf(resource, guid);
                // An entry without a GUID is dropped, since it would have no key to be stored
                // under.
                if (!guid.empty())
                    into.emplace(guid, std::move(item));
            }
        } else if (part.name == "foreignKeys") {
            // A later key of a kind takes the place of an earlier one; an empty one leaves it.
            for (const map& keys : MapsOf(part))
                for (const val& value : ValuesOf(keys.val_)) {
                    using Keys = CSyncChunk::ForeignKeys;
                    // Pairs each wire name with its member, so that the loop below takes the maps
                    // as one set of names and values, whichever map a key comes in.
                    static constexpr std::pair<const char*, std::string Keys::*> kNames[] = {
                        {"quillmarkDbId", &Keys::library},
                        {"quillmarkRecordId", &Keys::record},
                        {"qmwDbId", &Keys::onlineLibrary},
                        {"qmwRecordId", &Keys::onlineRecord}};
                    for (const auto& [name, member] : kNames)
                        if (value.name == name && !value.__item.empty())
                            record.foreignKeys.*member = ToUTF8(value.__item);
                }
        } else if (part.name == "biblioContent" && !MapsOf(part).empty()) {
            // Only the first map of the list is read.
            ParseBiblioContent(MapsOf(part).front(), record);
        }
    }
    return record;
}

// Serves both groups and group sets, which have the same values; only the kind differs.
CSyncChunk GroupOf(const map& entry, SyncChunkType kind)
{
    CSyncChunk record;
    record.kind = kind;
    ReadValues(entry, record, kGroupTexts, kGroupNumbers);
    // The name is already UTF-8 from ReadValues, while the cleaning works on wide text, so it goes
    // there and back.
    record.name = ToUTF8(NameText(UTF8ToWide(record.name)));
    // Read on its own because neither table has a form for a bool. Only "1" counts as shared;
    // "true" or an empty value doesn't.
    for (const val& value : ValuesOf(entry.val_))
        if (value.name == "isShared")
            record.isShared = value.__item == L"1";
    return record;
}

// How one list of a sync chunk is read: the kind its records get, the form its items take, and the
// end of the queue they join.
struct ChunkList {
    const char* name;
    SyncChunkType kind;
    // True for a list of bare GUIDs, false for a list of maps that describe whole items.
    bool expunge;
    // True to put the records ahead of what the queue already holds. It is looked at only for
    // expunges.
    bool front;
};

// The order of the rows has no effect on the queue: GetFilteredSyncChunk goes by the order of the
// lists in the reply and looks each one up here by name.
constexpr ChunkList kChunkLists[] = {
    {"expungedGroups", kChunkExpungedGroup, true, false},
    {"expungedGroupSets", kChunkExpungedGroupSet, true, false},
    {"expungedReferences", kChunkExpungedReference, true, false},
    {"expungedFileResources", kChunkExpungedFile, true, true},
    {"expungedFigureResources", kChunkExpungedFigure, true, true},
    {"groupsets", kChunkGroupSet, false, false},
    {"groups", kChunkGroup, false, false},
    {"references", kChunkReference, false, false},
};

// The message goes into the bag before the throw, because the thrown status is a bare int and
// can't carry a text.
[[noreturn]] void FailWith(const Bag& details, const std::string& message, int status)
{
    Put(details, Transfer::kMessage, UTF8ToWide(message));
    throw status;
}

// Ends a call whose answer can't be relied on, with a message that asks the user to try again.
[[noreturn]] void FailIncomplete(const Bag& details)
{
    FailWith(
        details,
        Common::LocalString("The online sync service sent an incomplete answer.") + "\n\n" +
            Common::LocalString("This may be due to a temporary Internet or Server error. Please try again."),
        kOtherFailure);
}

// A reply whose first result isn't "OK" and carries no error, as a busy service's, answers nothing: a
// change taken as made, or a list taken as empty, would be wrong. A fault that counts as none (the
// service's failure to send its e-mail) is no such reply.
void RequireAnswer(const fn* result, const Bag& details)
{
    if (result)
        return;
    // Send emptied this code before the call, so a text found here was set in the course of this
    // call.
    std::wstring fault;
    details->GetInfo(Transfer::kServerErrorCode, fault);
    if (fault.empty())
        FailIncomplete(details);
}

// The reference uploads: one result for each record, in the map's order.
void PutReferences(CSyncSoapServer& server, Operation operation, const Bag& details)
{
    // The caller's own map: the outcomes are written into its records, so it must stay alive and
    // keep its order throughout. Without a map no call is made.
    auto* records = details->Address<RecordMap>(Transfer::kRecordMap);
    if (!records)
        return;
    // Cleared before sending, so that a non-empty failure afterwards always stems from this run.
    for (auto& [key, record] : *records)
        record.failure.clear();
    response reply;
    Put(details, Transfer::kServerErrorCode, L"");
    try {
        server.Call(operation, details, reply);
    } catch (const CSoapException& failure) {
        TranslateSoapException(failure, details.get());
        // A fault that counts as none answered none of the references either.
        for (auto& [key, record] : *records)
            record.failure = "unanswered";
        return;
    }
    // Results and records are paired by position. The iterator moves on as the record is taken, so
    // a `continue` below can't put the pairs out of step.
    auto next = records->begin();
    for (const fn& result : ResultsOf(reply)) {
        // Results beyond the last record are ignored.
        if (next == records->end())
            break;
        CSyncChunk& record = (next++)->second;
        // Not this reference's fault but the library's, as for a member who may only read it, or the
        // session's, which the next references would meet as well: the run ends with it.
        if (result.error_ && result.error_->code) {
            // Built only to classify the error with the exception's own tests; it isn't thrown
            // here.
            const CSoapException failure(CSoapException::kFault, result.error_->code, result.error_->__item);
            if (failure.GetFaultCode() == "Server.SyncException.accessDenied" ||
                failure.IsAuthorizationFailure())
                TranslateSoapException(failure, details.get());
        }
        // A refusal touches only its own record, and the loop goes on with the next. Its GUID and
        // number stay as they were.
        if (!result.rc || std::string_view(result.rc) != "OK" || !result.map_) {
            record.failure = result.error_ ? result.error_->__item : std::string("refused");
            continue;
        }
        std::string guid;
        // Starts from the record's present number, which therefore stays when an "OK" result names
        // none.
        std::int64_t usn = record.usn;
        for (const val& value : ValuesOf(result.map_->val_)) {
            if (value.name == "guid")
                guid = ToUTF8(value.__item);
            else if (value.name == "updateSequenceNum")
                usn = NumberOf(value.__item);
        }
        // The answers come in the order of the references sent, each naming the GUID that its reference
        // went with: one that names another is another's answer, and left as unanswered.
        if (!record.guid.empty() && !guid.empty() && guid != record.guid) {
            record.failure = "answered for another reference";
            continue;
        }
        // A record that was sent without a GUID gets the service's here; one that had a GUID can
        // only be given the same again.
        if (!guid.empty())
            record.guid = std::move(guid);
        record.usn = usn;
    }
    // A reply with fewer results than records leaves a rest: with three records and two results,
    // the third is marked here and not taken as stored.
    for (; next != records->end(); ++next)
        next->second.failure = "unanswered";
}

// An update or an expunge that the service didn't answer "OK", as when it is busy, wasn't made: taken as
// made, the library would forget a change or a deletion that the service never had.
void Simple(CSyncSoapServer& server, Operation operation, const Bag& details)
{
    // Must come before the call: when a fault counts as none, RequireAnswer returns and the empty
    // number is what shows that none was given.
    Forget(details, {Transfer::kUpdateSequenceNum});
    response reply;
    const fn* result = Send(server, operation, details, reply);
    RequireAnswer(result, details);
    StoreNumber(result, details);
}

// Shared by the calls that create an item. It doesn't insist on an "OK": both keys are emptied
// first, so an empty GUID in the bag afterwards tells the caller that no item was confirmed. The
// names are passed in because the replies differ in them.
void Created(CSyncSoapServer& server, Operation operation, const Bag& details,
             std::initializer_list<std::pair<const char*, const wchar_t*>> names)
{
    Forget(details, {Transfer::kGUID, Transfer::kUpdateSequenceNum});
    response reply;
    Store(Send(server, operation, details, reply), details, names);
}

std::wstring Setting(CSitePrefs::SettingType type)
{
    std::wstring value;
    CSitePrefs::GetSetting(type, value);
    return value;
}

} // namespace

// The bag that a run of calls starts from. The address always gets a "?" with the client's id,
// which is what lets the library's id here and the token in Authenticate be added with "&".
Bag NewSyncBag(const std::string& sharedLibraryId)
{
    Bag details = Transfer::ITransferDetailsImp::CreateInstance();
    std::wstring server = Setting(CSitePrefs::kSyncServer) + L"?clientid=" + Setting(CSitePrefs::kClientId);
    if (!sharedLibraryId.empty()) {
        Put(details, Transfer::kTeamGuid, UTF8ToWide(sharedLibraryId));
        // Percent-encoded so that a reserved character in the id can't end the parameter early:
        // "a&b" goes out as "a%26b". The encoded text is plain ASCII, so reading it as Latin-1
        // loses nothing.
        server += L"&shared_library_id=" +
                  QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(sharedLibraryId)))
                      .toStdWString();
    }
    Put(details, Transfer::kServer, server);
    // The same address for now; Authenticate later replaces this one with a form that carries the
    // token and leaves kServer bare, so a new token isn't added after an old one.
    Put(details, Transfer::kFileAttachmentsXRPCServiceUrl, server);
    Put(details, Transfer::kMaxEntries, Setting(CSitePrefs::kSyncMaxEntries));
    Put(details, Transfer::kExpungeLimit, Setting(CSitePrefs::kSyncExpungeLimit));
    return details;
}

// Maps the service's type to the library's number: "2" gives 4 and "3" gives 8, while any other
// text, an empty one included, gives 3.
int GroupTypeOf(const std::string& wireType)
{
    return wireType == "2" ? 4 : wireType == "3" ? 8 : 3;
}

// Reads a leading decimal number and never fails: blanks and one sign may come first, and reading
// stops at the first character that is no digit. So " -12ab" gives -12, while an empty text or
// "abc" gives 0, which callers can't tell from a real zero.
std::int64_t NumberOf(std::wstring_view text)
{
    size_t at = 0;
    while (at < text.size() && std::iswspace(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == L'-' || text[at] == L'+'))
        negative = text[at++] == L'-';
    // A number too large for 64 bits is the largest: carried on, it would come round to any other.
    std::int64_t number = 0;
    for (; at < text.size() && text[at] >= L'0' && text[at] <= L'9'; ++at) {
        const int digit = text[at] - L'0';
        // Tested before multiplying, since signed overflow is undefined. With 922337203685477580
        // read so far, a 7 still fits and gives the maximum exactly, while an 8 goes over the
        // limit. Once at the maximum, further digits leave it there.
        if (number > (std::numeric_limits<std::int64_t>::max() - digit) / 10)
            number = std::numeric_limits<std::int64_t>::max();
        else
            number = number * 10 + digit;
    }
    // The number is gathered as a positive one and at most the maximum, so negating it can't
    // overflow.
    return negative ? -number : number;
}

// Gets a token by the cheapest way that works: keeps one that is good for more than an hour,
// otherwise tries to refresh it, and signs in with the user's name and password when there is no
// token or the refresh throws.
void Authenticate(CSyncSoapServer& server, const Bag& details)
{
    std::wstring token;
    details->GetInfo(Transfer::kAuthToken, token);
    response reply;
    const fn* result = nullptr;
    if (!token.empty()) {
        std::wstring expiration;
        details->GetInfo(Transfer::kExpiration, expiration);
        const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
        // Both times are in milliseconds since the epoch, and 3600000 is one hour. With 90 minutes
        // left nothing is sent; with 50 the token is refreshed. An empty expiration counts as 0,
        // long past, and so leads to a refresh.
        if (NumberOf(expiration) - now > 3600000)
            return;
        try {
            // Called directly and not through Send, which would hand a fault to
            // TranslateSoapException; here a failed refresh is no error yet, as signing in can
            // still succeed.
            server.Call(Operation::RefreshAuthentication, details, reply);
            result = reply.fn_ && !reply.fn_->empty() ? &reply.fn_->front() : nullptr;
        } catch (...) {
            // The emptied token is what leads into the sign-in below.
            token.clear();
        }
    }
    if (token.empty()) {
        if (details->Require(Transfer::kUser).empty())
            FailWith(details, Common::LocalString("Username cannot be empty"), Transfer::kNoValue);
        if (details->Require(Transfer::kPassword).empty())
            FailWith(details, Common::LocalString("Password cannot be empty"), Transfer::kNoValue);
        // Drops whatever the failed refresh may have left, so that the result read next is the
        // sign-in's.
        reply = response();
        result = Send(server, Operation::Authenticate, details, reply);
    }
    // Send has already tested a sign-in for "OK", but the result of a refresh arrives here
    // untested.
    if (!result || !result->rc || std::string_view(result->rc) != "OK")
        return;
    Store(result, details,
          {{"currentTime", Transfer::kCurrentTime},
           {"expiration", Transfer::kExpiration},
           {"authenticationToken", Transfer::kAuthToken}});
    // Has to follow Store, which puts the new token into the bag. Built anew from the bare server
    // address each time.
    Put(details, Transfer::kFileAttachmentsXRPCServiceUrl,
        details->Require(Transfer::kServer) + L"&authToken=" + details->Require(Transfer::kAuthToken));
}

// Copies the library's sync state into the bag. Without an "OK" nothing is stored and the keys
// keep what they held before the call.
void GetSyncState(CSyncSoapServer& server, const Bag& details)
{
    response reply;
    Store(Send(server, Operation::GetSyncState, details, reply), details,
          {{"currentTime", Transfer::kSyncCurrentTime},
           {"readOnly", Transfer::kReadOnly},
           {"fullSyncBefore", Transfer::kFullSyncBefore},
           {"recoverySyncBefore", Transfer::kRecoverySyncBefore},
           {"updateCount", Transfer::kSyncUpdateCount}});
}

void GetAccountInfo(CSyncSoapServer& server, const Bag& details)
{
    response reply;
    Store(Send(server, Operation::GetAccountInfo, details, reply), details, {{"uid", Transfer::kUID}});
}

void GetCurrentUsage(CSyncSoapServer& server, const Bag& details)
{
    response reply;
    const fn* result = Send(server, Operation::GetCurrentUsage, details, reply);
    if (!result || !result->map_)
        return;
    for (const val& value : ValuesOf(result->map_->val_)) {
        // The key is made from the value's own name with its first letter raised: "used" is stored
        // under "keyUsed". New names from the service thus need no change here.
        std::wstring key = L"key" + Common::UTF8ToWide(value.name);
        // Position 3 is the first letter after "key"; the test keeps an empty name from reaching
        // past the end.
        if (key.size() > 3)
            key[3] = std::towupper(key[3]);
        Put(details, key.c_str(), value.__item);
    }
}

// Fetches the next stretch of changes and adds them to the caller's queue. It is stricter than
// RequireAnswer: any reply without an "OK" result and its map fails, even after a fault that
// counts as none, because a missing chunk would look like one without changes.
void GetFilteredSyncChunk(CSyncSoapServer& server, const Bag& details)
{
    auto* queue = details->Address<ChunkQueue>(Transfer::kSyncChunks);
    if (!queue)
        return;
    response reply;
    const fn* result = Send(server, Operation::GetFilteredSyncChunk, details, reply);
    if (!result || !result->map_)
        FailIncomplete(details);
    // A chunk must say how far it reaches. This is settled before the lists are read, so an
    // incomplete reply leaves the queue as it was. A chunk that has the number but no lists is
    // valid and adds nothing.
    bool covered = false;
    for (const val& value : ValuesOf(result->map_->val_))
        if (value.name == "chunkHighUSN") {
            Put(details, Transfer::kChunkHighUSN, value.__item);
            covered = true;
        }
    if (!covered)
        FailIncomplete(details);
    for (const list& items : ListsOf(result->map_->list_)) {
        for (const ChunkList& kind : kChunkLists) {
            if (items.name != kind.name)
                continue;
            if (kind.expunge) {
                for (const val& guid : ValuesOf(items.val_)) {
                    CSyncChunk notice;
                    notice.kind = kind.kind;
                    notice.guid = ToUTF8(guid.__item);
                    // Taking from the front reverses the order: files F1 and F2 end up as F2, F1,
                    // ahead of all that was queued, earlier chunks included.
                    kind.front ? queue->push_front(std::move(notice)) : queue->push_back(std::move(notice));
                }
            } else {
                // Whole items join at the back in the order they came.
                for (const map& entry : MapsOf(items))
                    queue->push_back(kind.kind == kChunkReference ? ReferenceOf(entry)
                                                                  : GroupOf(entry, kind.kind));
            }
        }
    }
}

// Adds the references asked for to the caller's map under their GUIDs. The result is a plain list
// here, not a map of lists as in a chunk. A reply without an "OK" adds nothing and raises nothing
// by itself, so the caller finds out what is missing from the map.
void GetReferences(CSyncSoapServer& server, const Bag& details)
{
    auto* records = details->Address<RecordMap>(Transfer::kRecordMap);
    if (!records)
        return;
    response reply;
    const fn* result = Send(server, Operation::GetReferences, details, reply);
    if (!result || !result->list_)
        return;
    for (const map& entry : MapsOf(*result->list_)) {
        CSyncChunk record = ReferenceOf(entry);
        // The move is only a cast until the entry is built, and a pair builds its key first, so
        // the GUID is copied before the record is moved from.
        if (!record.guid.empty())
            records->emplace(record.guid, std::move(record));
    }
}

void CreateReference(CSyncSoapServer& server, const Bag& details)
{
    PutReferences(server, Operation::CreateReference, details);
}

void UpdateReference(CSyncSoapServer& server, const Bag& details)
{
    PutReferences(server, Operation::UpdateReference, details);
}

void CreateGroup(CSyncSoapServer& server, const Bag& details)
{
    // The parent's GUID isn't among the keys that Created empties: it keeps the caller's value
    // unless the reply names another.
    Created(server, Operation::CreateGroup, details,
            {{"guid", Transfer::kGUID},
             {"parentGuid", Transfer::kParentGUID},
             {"updateSequenceNum", Transfer::kUpdateSequenceNum}});
}

void CreateGroupSet(CSyncSoapServer& server, const Bag& details)
{
    Created(server, Operation::CreateGroupSet, details,
            {{"guid", Transfer::kGUID}, {"updateSequenceNum", Transfer::kUpdateSequenceNum}});
}

void UpdateGroup(CSyncSoapServer& server, const Bag& details)
{
    Simple(server, Operation::UpdateGroup, details);
}

void UpdateGroupSet(CSyncSoapServer& server, const Bag& details)
{
    Simple(server, Operation::UpdateGroupSet, details);
}

void ExpungeReferences(CSyncSoapServer& server, const Bag& details)
{
    Simple(server, Operation::ExpungeReferences, details);
}

void ExpungeGroup(CSyncSoapServer& server, const Bag& details)
{
    Simple(server, Operation::ExpungeGroup, details);
}

void ExpungeGroupSet(CSyncSoapServer& server, const Bag& details)
{
    Simple(server, Operation::ExpungeGroupSet, details);
}

void ExpungeResource(CSyncSoapServer& server, const Bag& details)
{
    Simple(server, Operation::ExpungeResource, details);
}

void CreateFileResource(CSyncSoapServer& server, const Bag& details)
{
    // The reply names the number "updateSequenceNumber", unlike the others.
    Created(server, Operation::CreateFileResource, details,
            {{"guid", Transfer::kGUID}, {"updateSequenceNumber", Transfer::kUpdateSequenceNum}});
}

void UpdateFileResource(CSyncSoapServer& server, const Bag& details)
{
    Simple(server, Operation::UpdateFileResource, details);
}

void CreateFigureResource(CSyncSoapServer& server, const Bag& details)
{
    Created(server, Operation::CreateFigureResource, details,
            {{"guid", Transfer::kGUID}, {"updateSequenceNumber", Transfer::kUpdateSequenceNum}});
}

void UpdateFigureResource(CSyncSoapServer& server, const Bag& details)
{
    Simple(server, Operation::UpdateFigureResource, details);
}

namespace {

// Each type has a bit of its own, so several fit into one number. An unknown name gives 0, which
// GetActivityFeed takes as a sign to leave the activity's type alone.
unsigned ActivityType(const std::wstring& text)
{
    constexpr std::pair<const wchar_t*, unsigned> kTypes[] = {
        {L"REFERENCE", 1}, {L"FIGURE_RESOURCE", 2}, {L"FILE_RESOURCE", 4}, {L"GROUP", 8},
        {L"GROUPSET", 16}, {L"GROUP_SMART", 32},    {L"GROUP_COMBO", 64},  {L"MEMBER", 128}};
    for (const auto& [name, type] : kTypes)
        if (text == name)
            return type;
    return 0;
}

// "DELETE" and "EXPUNGE" share the value 4, so an activity no longer tells which of them it was; a
// move to the trash stays separate.
unsigned ActivityAction(const std::wstring& text)
{
    constexpr std::pair<const wchar_t*, unsigned> kActions[] = {
        {L"CREATE", 1},     {L"UPDATE", 2},  {L"DELETE", 4},  {L"EXPUNGE", 4},
        {L"MOVE_TRASH", 8}, {L"ACCEPT", 16}, {L"RESTORE", 32}};
    for (const auto& [name, action] : kActions)
        if (text == name)
            return action;
    return 0;
}

} // namespace

void GetActivityFeed(CSyncSoapServer& server, const Bag& details)
{
    response reply;
    const fn* result = Send(server, Operation::GetActivityFeed, details, reply);
    // Send looks only at the rc and gives null without reading the result's own error, so that is
    // looked for here.
    if (!result && reply.fn_ && !reply.fn_->empty() && reply.fn_->front().error_) {
        const error& failure = *reply.fn_->front().error_;
        // The code may be null and goes on as an empty string then.
        TranslateSoapException(
            CSoapException(CSoapException::kFault, failure.code ? failure.code : "", failure.__item),
            details.get());
    }
    auto* activities = details->Address<std::vector<Quillmark::SyncActivity>>(Transfer::kActivityList);
    if (!activities || !result || !result->map_)
        return;
    Store(result, details,
          {{"lowUSN", Transfer::kLowUSN},
           {"highUSN", Transfer::kHighUSN},
           {"activityCount", Transfer::kActivityCount}});
    const Lists& lists = ListsOf(result->map_->list_);
    // Only the first list is looked at, and it has to be the feed. The numbers stored above stay
    // in the bag even if it isn't.
    if (lists.empty() || lists.front().name != "activityFeed")
        return;
    for (const map& entry : MapsOf(lists.front())) {
        // An entry without values would only add a blank activity.
        if (!entry.val_ || entry.val_->empty())
            continue;
        Quillmark::SyncActivity activity;
        for (const val& value : *entry.val_) {
            const std::string& name = value.name;
            const auto number = [&] {
                // Clipped at 0 before the conversion, as -1 would otherwise become
                // 18446744073709551615.
                return static_cast<std::uint64_t>(std::max<std::int64_t>(0, NumberOf(value.__item)));
            };
            if (name == "uid")
                activity.uid = ToUTF8(value.__item);
            else if (name == "object_guid")
                activity.objectGuid = ToUTF8(value.__item);
            else if (name == "user_full_name")
                activity.userName = ToUTF8(value.__item);
            else if (name == "name")
                activity.name = ToUTF8(value.__item);
            else if (name == "date")
                activity.date = number();
            else if (name == "usn")
                activity.usn = number();
            else if (name == "count")
                activity.count = number();
            else if (name == "object_type")
                activity.type = ActivityType(value.__item) ? ActivityType(value.__item) : activity.type;
            else if (name == "action")
                activity.action =
                    ActivityAction(value.__item) ? ActivityAction(value.__item) : activity.action;
        }
        // Added after what the list already holds; it isn't emptied first.
        activities->push_back(std::move(activity));
    }
}

namespace {

// The wire names of a shared item's values.
struct SharedItemNames {
    const char* owner;
    const char* id;
    // Null for items that have no name, as with the shared libraries.
    const char* name;
};

// The maps of the result's list, each one item, under its id; an id that is there already keeps its entry.
// The owner's address and the group's name, which the library window shows as a group's name, lose their
// control characters as the names of the library's own groups do.
void ReadSharedItems(const fn* result, const SharedItemNames& names, SharedItemMap& items)
{
    if (!result || !result->list_)
        return;
    for (const map& entry : MapsOf(*result->list_)) {
        SharedItem item;
        for (const val& value : ValuesOf(entry.val_)) {
            if (value.name == names.owner)
                item.owner = NameText(value.__item);
            else if (value.name == names.id)
                item.id = value.__item;
            else if (names.name && value.name == names.name)
                item.name = NameText(value.__item);
            else if (value.name == "readOnly")
                item.readOnly = value.__item == L"1";
        }
        if (!item.id.empty())
            items.try_emplace(item.id, std::move(item));
    }
}

// A person of a shared library or group.
SharedLibraryUser PersonOf(const map& entry, bool member, const char* userName)
{
    SharedLibraryUser person;
    person.member = member;
    for (const val& value : ValuesOf(entry.val_)) {
        if (value.name == userName)
            person.user = value.__item;
        else if (value.name == "token")
            person.token = value.__item;
        else if (value.name == "readOnly")
            person.readOnly = value.__item == L"1";
    }
    return person;
}

} // namespace

// Adds the libraries to what the map already holds. An unanswered call fails, so that an empty
// list always means that no library came and not that the service was busy.
void ListSharedLibraries(CSyncSoapServer& server, const Bag& details)
{
    auto* libraries = details->Address<SharedItemMap>(Transfer::kSharedLibraryMap);
    if (!libraries)
        return;
    response reply;
    const fn* result = Send(server, Operation::ListSharedLibraries, details, reply);
    RequireAnswer(result, details);
    // The result may still be null here, after a fault that counts as none; ReadSharedItems takes
    // that as no items.
    ReadSharedItems(result, {"owner", "library_id", nullptr}, *libraries);
}

void ListSharedGroups(CSyncSoapServer& server, const Bag& details)
{
    auto* groups = details->Address<SharedItemMap>(Transfer::kSharedGroupMap);
    if (!groups)
        return;
    // Emptied before the call, so that groups no longer shared disappear; after a reply without an
    // "OK" the map stays empty.
    groups->clear();
    response reply;
    ReadSharedItems(Send(server, Operation::ListSharedGroups, details, reply),
                    {"sharerEmail", "guid", "name"}, *groups);
}

// Reads the seats and the people of one shared library. The first map of the result is the
// library, and its nested lists hold the people.
void GetLibraryDetails(CSyncSoapServer& server, const Bag& details)
{
    auto* people = details->Address<SharedUserList>(Transfer::kSharedUserList);
    if (!people)
        return;
    response reply;
    const fn* result = Send(server, Operation::GetLibraryDetails, details, reply);
    RequireAnswer(result, details);
    // RequireAnswer lets a null through when the fault counts as none, so the result is tested
    // again.
    if (!result || !result->list_ || MapsOf(*result->list_).empty())
        return;
    const map& library = MapsOf(*result->list_).front();
    for (const val& value : ValuesOf(library.val_))
        if (value.name == "maxSeats")
            if (const int status =
                    details->SetInfo(Transfer::kMaxSeats, static_cast<long>(NumberOf(value.__item))))
                throw status;
    for (const list& each : ListsOf(library.list_)) {
        // Members and invited people go into one list, told apart by the `member` flag; the two
        // lists also name the person's value differently.
        const bool members = each.name == "memberList";
        if (!members && each.name != "inviteList")
            continue;
        for (const map& entry : MapsOf(each))
            people->push_back(PersonOf(entry, members, members ? "display_name" : "invitee_email"));
    }
}

void GetSharedGroupDetails(CSyncSoapServer& server, const Bag& details)
{
    auto* people = details->Address<SharedUserList>(Transfer::kSharedUserList);
    if (!people)
        return;
    response reply;
    const fn* result = Send(server, Operation::GetSharedGroupDetails, details, reply);
    RequireAnswer(result, details);
    if (!result || !result->map_)
        return;
    // Found before the people are read, as each of them is given it.
    std::wstring guid;
    for (const val& value : ValuesOf(result->map_->val_))
        if (value.name == "guid")
            guid = value.__item;
    for (const list& each : ListsOf(result->map_->list_)) {
        if (each.name != "members")
            continue;
        for (const map& entry : MapsOf(each)) {
            // A group's people are known by their address; the group's GUID stands for their token.
            people->push_back(PersonOf(entry, false, "shareeEmail"));
            // Replaces whatever token PersonOf may have read from the entry.
            people->back().token = guid;
        }
    }
}

// A request that the service didn't answer "OK", as when it is busy, wasn't carried out: the user would be
// told of an invitation that never went, or of a permission that didn't change.
void Request(CSyncSoapServer& server, Operation operation, const Bag& details)
{
    // Nothing of the reply is kept: that it was answered "OK" is all the caller needs.
    response reply;
    RequireAnswer(Send(server, operation, details, reply), details);
}

// Only sends the call: neither the result nor its values are read here. A fault still goes through
// TranslateSoapException in Send.
void GetFileResourceData(CSyncSoapServer& server, const Bag& details)
{
    response reply;
    Send(server, Operation::GetFileResourceData, details, reply);
}

void GetFigureResourceData(CSyncSoapServer& server, const Bag& details)
{
    response reply;
    Send(server, Operation::GetFigureResourceData, details, reply);
}

} // namespace QMWebSync
