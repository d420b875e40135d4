/*
 * Answers the calls of one sync request from the store and builds the reply in the soap context's
 * memory. `answer` takes the store's lock, looks up the account of the request's token and runs
 * the calls in their order, finding each handler by the call's name in one table. A handler reads
 * its parameters and writes its result through a `Call`, and ends early by throwing `Failure` or
 * `Refusal`, which `answer` turns into the result of that call alone. Changes take the library's
 * next update number before they are put in the store, and those numbers are what `chunk` later
 * hands a client its news by. References are kept as JSON text, which `ReferenceRecord` writes and
 * `ReferenceMap` reads back, so the two must agree on its shape.
 */
#include "SyncService.h"

#include "JsonText.h"

#include "foundation/text/Utf8.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

using Common::ToUTF8;
using Common::UTF8ToWide;
using namespace QMWebSync;

namespace {

// In milliseconds, the unit of `Now`: 86,400,000, a day from when the token is issued.
constexpr std::int64_t kTokenLifetime = 24 * 3600 * 1000LL;
constexpr std::size_t kShortestPassword = 6;
constexpr int kReferenceLimit = 100000;

// Thrown by a handler or a helper of it; `answer` catches it and gives the call an "ERROR" with
// this code and text. The calls after it still run.
struct Failure {
    std::string code, message;
};

// An answer that isn't "OK" and says nothing.
struct Refusal {};

// Milliseconds since 1970 in UTC, the one clock of this code: tokens, items, activities and the
// markers' timestamps all take their times from it.
std::int64_t Now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// How the feed names a group or a group set: smart groups are of type "2", combined ones of "3".
const char* ActivityType(const SyncStore::Item& item)
{
    // The kind is looked at first, since a set's `type` says nothing about smart or combined
    // groups. Any type other than "2" and "3", the empty one too, is a plain group.
    if (item.kind == "groupset")
        return "GROUPSET";
    return item.type == "2" ? "GROUP_SMART" : item.type == "3" ? "GROUP_COMBO" : "GROUP";
}

// Without braces, since the guid of a file or figure is also the name that its bytes are stored
// under.
std::string NewGuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

std::string Utf8(const std::wstring& text)
{
    return ToUTF8(text);
}

// What the runtime's optional values hold, or none, without a copy: `values ? *values : std::list<val>()` is
// a copy of them, which for a reference's content was a wide string and a node for each of its fields.
template <typename Values>
const Values& Each(const Values* values)
{
    // A static, since a reference to it is returned: a local one would be gone before the caller's
    // loop began. There is one for each type of `Values`, and being const it stays empty.
    static const Values none;
    return values ? *values : none;
}

// The first value of that name, where a name comes twice, or null; a null list counts as an empty
// one. The pointer goes into the list itself, so it lasts only as long as the request does.
const val* Find(const std::list<val>* values, const char* name)
{
    if (values)
        for (const val& each : *values)
            if (each.name == name)
                return &each;
    return nullptr;
}

// As `Find`, for lists. Null may be passed on to `Items` and `FirstMap`, which take it as nothing
// there, so that look-ups nest without a check between them.
const list* FindList(const std::vector<list>* lists, const char* name)
{
    if (lists)
        for (const list& each : *lists)
            if (each.name == name)
                return &each;
    return nullptr;
}

// The texts of a list's values in their order, their names left out; empty for a list that is
// missing or holds no values.
std::vector<std::string> Items(const list* from)
{
    std::vector<std::string> items;
    if (from && from->val_)
        for (const val& each : *from->val_)
            items.push_back(Utf8(each.__item));
    return items;
}

// The checksum that resources are kept and compared by: eight hexadecimal digits, so that a CRC of
// 0xabc is "00000abc". An empty file gives "00000000", and one that can't be opened an empty
// string, so the two can be told apart.
std::string Crc32(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    uLong crc = crc32(0, nullptr, 0);
    // Read a megabyte at a time, so that a large file isn't held in memory whole; the CRC so far
    // is passed into the next round.
    QByteArray block;
    while (!(block = in.read(1 << 20)).isEmpty())
        crc = crc32(crc, reinterpret_cast<const Bytef*>(block.constData()), static_cast<uInt>(block.size()));
    return QString::number(crc, 16).rightJustified(8, '0').toStdString();
}

// Builds a reply in the context's memory.
struct Reply {
    // Owns what the functions below make, which is why nothing here is deleted: it goes when the
    // context's memory is freed, and must not be kept past that.
    soap* context;

    // Takes the pointer by reference, since the first value makes the list: one that gets no value
    // stays null. The values of a plain list, such as guids, are given the empty name.
    void value(std::list<val>*& values, const char* name, const std::string& text)
    {
        if (!values)
            values = soap_new_std__listTemplateOfval(context);
        _add_value(name, UTF8ToWide(text), *values);
    }
    void value(map& into, const char* name, const std::string& text) { value(into.val_, name, text); }
    void value(map& into, const char* name, std::int64_t number)
    {
        value(into.val_, name, std::to_string(number));
    }
    // Adds a list and returns a pointer into the vector. The pointer holds as long as no more than
    // the sixteen reserved are added: a seventeenth may move them all. `chunk` holds on to eight
    // and `ReferenceMap` adds at most five beside each other. The lists of a reference's content
    // can be more, but each is filled before the next is added.
    list* addList(std::vector<list>*& lists, const char* name)
    {
        if (!lists) {
            lists = soap_new_std__vectorTemplateOflist(context);
            lists->reserve(16); // Callers hold on to the lists they add.
        }
        list added;
        added.name = name;
        lists->push_back(added);
        return &lists->back();
    }
    // Nothing is reserved here, so the pointer is good only until the next map is added to the
    // same list. Callers fill one map before they ask for another; adding to lists inside that map
    // doesn't disturb it.
    map* addMap(list& into)
    {
        if (!into.map_)
            into.map_ = soap_new_std__vectorTemplateOfmap(context);
        into.map_->emplace_back();
        return &into.map_->back();
    }
};

} // namespace

// What a handler gets to work with: the call, the place of its result, and what belongs to the
// request as a whole. `answer` fills the members by position, so their order here is that of the
// braces there, and `build`, left out there, is made from `context`, which must come before it.
struct SyncService::Call {
    soap* context;
    const fn& request;
    fn& reply;
    // Empty where the request had no token or the store knows no account for it. Handlers go
    // through `user`, which refuses the call then.
    std::optional<SyncStore::Account> account;
    // The parameters of the request's address, the same for all of its calls: `shared_library_id`
    // there puts each call that goes through `libraryOf` into that library.
    const std::map<std::string, std::string>& query;
    const QString& upload;
    // Path of a file to go with the answer, set by `resourceData`. The request has one, so where
    // two calls set it, the later one's stays.
    QString& download;
    // The content of the call's reference, where the reader made it.
    const RequestReader::Content* content;
    Reply build{context};

    // A parameter: a value of the call's list, or of its first map.
    std::string arg(const char* name) const
    {
        // A missing parameter comes back as an empty string, just as an empty one does; where that
        // matters, `hasArg` tells them apart.
        if (!request.list_)
            return {};
        // The call's own value goes before one of the same name in its map.
        if (const val* found = Find(request.list_->val_, name))
            return Utf8(found->__item);
        if (request.list_->map_ && !request.list_->map_->empty())
            if (const val* found = Find(request.list_->map_->front().val_, name))
                return Utf8(found->__item);
        return {};
    }
    // Looks in the same two places as `arg`. `updateGroup` needs it to tell a field to be emptied
    // from one that the call doesn't mention.
    bool hasArg(const char* name) const
    {
        if (!request.list_)
            return false;
        return Find(request.list_->val_, name) || (request.list_->map_ && !request.list_->map_->empty() &&
                                                   Find(request.list_->map_->front().val_, name));
    }
    // The map that holds a call's arguments, or the reference that it writes; null where the call
    // has no list or the list no map.
    const map* firstMap() const
    {
        return request.list_ && request.list_->map_ && !request.list_->map_->empty()
                   ? &request.list_->map_->front()
                   : nullptr;
    }
    // A parameter of several values, such as `guids`: a named list inside the first map. Missing
    // and empty are the same here, and the caller's loop then does nothing.
    std::vector<std::string> argList(const char* name) const
    {
        const map* first = firstMap();
        return first ? Items(FindList(first->list_, name)) : std::vector<std::string>();
    }
    // Where a session is demanded: a handler that never asks for the user, as `authenticate` and
    // `serverTime`, answers without one. It may throw after a handler has begun, so it should be
    // asked, directly or through `libraryOf`, before anything is changed.
    const SyncStore::Account& user() const
    {
        if (!account)
            throw Failure{"Server.Authorization.InvalidSession",
                          "The session has ended. Please sign in again."};
        return *account;
    }
    // Made when first asked for and the same one afterwards, so a handler may take it again
    // without losing what it wrote.
    map& result()
    {
        if (!reply.map_)
            reply.map_ = soap_new_map(context);
        return *reply.map_;
    }
    list& resultList()
    {
        if (!reply.list_)
            reply.list_ = soap_new_list(context);
        return *reply.list_;
    }
    // For calls whose answer is one bare number and not a map, such as the update number after an
    // expunge.
    void resultValue(std::int64_t number)
    {
        reply.val_ = soap_new_val(context);
        reply.val_->__item = std::to_wstring(number);
    }
};

SyncService::SyncService(SyncStore& store, Options options) : m_store(store), m_options(std::move(options)) {}

const std::map<std::string, SyncService::Handler>& SyncService::Handlers()
{
    // Built once, at the first call, and shared by all services, since it holds pointers to
    // members and no object. Where several names lead to one handler, `createGroup`,
    // `resourceData`, `putResource` and `groupMember` look at the call's name to see which was
    // meant; `putReference`, `updateGroup` and `expunge` go by what is stored.
    static const std::map<std::string, Handler> handlers = {
        {"UserStore.authenticate", &SyncService::authenticate},
        {"UserStore.createAccount", &SyncService::createAccount},
        {"UserStore.refreshAuthentication", &SyncService::refresh},
        {"UserStore.getAccountInfo", &SyncService::accountInfo},
        {"ReferenceStore.getSyncState", &SyncService::syncState},
        {"ReferenceStore.getCurrentUsage", &SyncService::usage},
        {"ReferenceStore.getReferences", &SyncService::references},
        {"ReferenceStore.getFilteredSyncChunk", &SyncService::chunk},
        {"ReferenceStore.createReference", &SyncService::putReference},
        {"ReferenceStore.updateReference", &SyncService::putReference},
        {"ReferenceStore.createGroup", &SyncService::createGroup},
        {"ReferenceStore.updateGroup", &SyncService::updateGroup},
        {"ReferenceStore.createGroupSet", &SyncService::createGroupSet},
        {"ReferenceStore.updateGroupSet", &SyncService::updateGroup},
        {"ReferenceStore.expungeReferences", &SyncService::expungeReferences},
        {"ReferenceStore.expungeGroup", &SyncService::expunge},
        {"ReferenceStore.expungeGroupSet", &SyncService::expunge},
        {"ReferenceStore.expungeResource", &SyncService::expunge},
        {"ReferenceStore.getFileResourceData", &SyncService::resourceData},
        {"ReferenceStore.getFigureResourceData", &SyncService::resourceData},
        {"ReferenceStore.createFileResource", &SyncService::putResource},
        {"ReferenceStore.updateFileResource", &SyncService::putResource},
        {"ReferenceStore.createFigureResource", &SyncService::putResource},
        {"ReferenceStore.updateFigureResource", &SyncService::putResource},
        {"SharedLibrary.listSharedLibraries", &SyncService::listLibraries},
        {"SharedLibrary.inviteMembers", &SyncService::invite},
        {"SharedLibrary.getLibraryDetails", &SyncService::libraryDetails},
        {"SharedLibrary.reinviteMember", &SyncService::reinvite},
        {"SharedLibrary.revokeMember", &SyncService::revokeMember},
        {"SharedLibrary.updateSharedLibraryPermission", &SyncService::libraryPermission},
        {"SharedLibrary.getSharedGroupDetails", &SyncService::groupDetails},
        {"SharedLibrary.shareGroup", &SyncService::shareGroup},
        {"SharedLibrary.listSharedGroups", &SyncService::listGroups},
        {"SharedLibrary.revokeSharedGroupMember", &SyncService::groupMember},
        {"SharedLibrary.updateSharedGroupPermission", &SyncService::groupMember},
        {"ActivityFeed.getActivityFeed", &SyncService::activityFeed},
        {"Diagnostics.getServerTime", &SyncService::serverTime},
    };
    return handlers;
}

void SyncService::answer(soap* context, const std::map<std::string, std::string>& query, request& message,
                         const RequestReader::Contents& contents, const QString& upload, response& reply,
                         QString& download)
{
    // Made before anything can go wrong, so that the reply has its list of results, if an empty
    // one, also when the whole request is refused below.
    reply.fn_ = soap_new_std__vectorTemplateOffn(context);
    // The one check that fails the request as a whole: the error is put on the reply itself, and
    // no call is run.
    const auto clientId = query.find("clientid");
    if (clientId == query.end() || clientId->second.empty()) {
        reply.error_ = soap_new_error(context);
        reply.error_->code = soap_strdup(context, "Server.Authorization.UnknownClient");
        reply.error_->__item = "The program did not say who it is.";
        return;
    }
    // Held until the reply is complete, so requests are answered one after another. The handlers
    // rely on it: an item that they read, change and put back can't change in between, and the
    // service's own counters, as that of the chunks, are only touched under it.
    std::lock_guard hold(m_store.lock);
    // What the request changed is kept, also when a call of it failed halfway, as each write was before.
    struct Changes {
        SyncStore& store;
        explicit Changes(SyncStore& store) : store(store) { store.begin(); }
        // Runs when `answer` is left, by an exception too. As `changes` is declared after `hold`,
        // it is destroyed first, and the commit still happens under the lock; the other way round
        // another request could begin before it.
        ~Changes() { store.commit(); }
    } changes(m_store);
    std::optional<SyncStore::Account> account;
    // Looked up once, before the first call. A token that `authenticate` issues in this request
    // therefore doesn't sign in the calls that follow it here; they need a request that carries
    // it.
    if (const auto token = query.find("authToken"); token != query.end())
        account = m_store.accountOfToken(token->second, Now());
    std::size_t index = 0;
    for (const fn& each : Each(message.fn_)) {
        reply.fn_->emplace_back();
        // Good for this round only, since the next `emplace_back` may move the results. The `Call`
        // that refers to it ends with the round as well.
        fn& result = reply.fn_->back();
        // The reader numbered the contents by the place of their call in the request, so the index
        // must count every call, those without content too.
        const auto content = contents.find(index++);
        Call call{context, each,   result,   account,
                  query,   upload, download, content == contents.end() ? nullptr : &content->second};
        try {
            // The name is looked up before the busy list, so an unknown function is an error even
            // if it is on that list.
            const auto handler = Handlers().find(each.name);
            if (handler == Handlers().end())
                throw Failure{"Server.UnknownFunction", "There is no function " + each.name + "."};
            if (!m_options.busyFunctions.isEmpty() &&
                m_options.busyFunctions.contains(QString::fromStdString(each.name)))
                throw Refusal{};
            (this->*handler->second)(call);
            // Set only once the handler has returned: one that throws never gets here.
            result.rc = soap_strdup(context, "OK");
        } catch (const Refusal&) {
            // Starts the result anew, so that a busy answer carries its name and "BUSY" and
            // nothing that the handler had already put in.
            result = fn();
            result.name = each.name;
            result.rc = soap_strdup(context, "BUSY");
        } catch (const Failure& failure) {
            // Here the result isn't emptied: values that the handler wrote before it threw stay
            // beside the error. Changes that it made stay too, which `invite` and `shareGroup`
            // build on.
            result.rc = soap_strdup(context, "ERROR");
            result.error_ = soap_new_error(context);
            result.error_->code = soap_strdup(context, failure.code.c_str());
            result.error_->__item = failure.message;
        }
    }
}

void SyncService::authenticate(Call& call)
{
    // The program is checked before the user, so one with the wrong keys learns nothing about an
    // account.
    if (call.arg("devKey") != m_options.devKey || call.arg("secret") != m_options.secret)
        throw Failure{"Server.Authorization.InvalidClient", "This program may not use the service."};
    const auto account = m_store.signIn(call.arg("userName"), call.arg("password"));
    if (!account)
        throw Failure{"Server.AuthenticationToken.invalidUserCredentials",
                      "The e-mail address or the password is wrong."};
    // Counts down only at sign-ins with a right password: set to 2, it fails the next two of
    // those, and the third gets its token.
    if (m_options.registrationErrors > 0) {
        --m_options.registrationErrors;
        throw Failure{"Server.AuthenticationToken.registrationError",
                      "The account must be registered again."};
    }
    // Taken once, so that the expiration told to the client and the one kept with the token are
    // the same.
    const std::int64_t expiration = Now() + kTokenLifetime;
    map& result = call.result();
    // The lag sets back only the time that is told, not the expiration. With a lag of 5000 the
    // client sees a server five seconds behind, and a token that seems to last a day and five
    // seconds.
    call.build.value(result, "currentTime", Now() - m_options.signInLag);
    call.build.value(result, "expiration", expiration);
    call.build.value(result, "authenticationToken", m_store.issueToken(account->id, expiration));
}

// A new account, which signs in at once; the same address and password again is the same account, as when
// the service asked for the account to be registered again.
void SyncService::createAccount(Call& call)
{
    if (call.arg("devKey") != m_options.devKey || call.arg("secret") != m_options.secret)
        throw Failure{"Server.Authorization.InvalidClient", "This program may not use the service."};
    const std::string email = call.arg("userName"), password = call.arg("password");
    const auto at = email.find('@');
    // There must be something on both sides of the first "@", and no white space: "a@b" passes,
    // "@b", "a@" and "a b@c" don't. The test for no "@" at all has to come before the sum, since
    // `npos + 1` wraps round to 0.
    if (at == 0 || at == std::string::npos || at + 1 == email.size() ||
        email.find_first_of(" \t\r\n") != std::string::npos)
        throw Failure{"Server.UserStore.invalidEmail", "This is not an e-mail address."};
    if (password.size() < kShortestPassword)
        throw Failure{"Server.UserStore.invalidPassword", "The password must have at least " +
                                                              std::to_string(kShortestPassword) +
                                                              " characters."};
    // An address that exists is refused only with another password. With the right one the call
    // goes on to `addAccount` again, which so has to cope with an account that is already there.
    if (m_store.accountOfEmail(email) && !m_store.signIn(email, password))
        throw Failure{"Server.UserStore.accountExists",
                      "An account with this e-mail address exists already."};
    m_store.addAccount(email, password);
    // Only says that it worked; a token has to be fetched with `authenticate`.
    call.resultValue(1);
}

// As the end of `authenticate`, but it goes by the session in place of a password: `user` throws
// once the token is no longer accepted, and the client must sign in anew.
void SyncService::refresh(Call& call)
{
    const std::int64_t expiration = Now() + kTokenLifetime;
    map& result = call.result();
    call.build.value(result, "currentTime", Now() - m_options.signInLag);
    call.build.value(result, "expiration", expiration);
    call.build.value(result, "authenticationToken", m_store.issueToken(call.user().id, expiration));
}

// What a client asks first to see whether there is news: the library's update count against the
// one it has. The other fields tell it what it may do and how far back it has to start over.
void SyncService::syncState(Call& call)
{
    // Throws for a library that isn't shared with the user, so what follows is only told to those
    // who may read it.
    const std::int64_t id = libraryOf(call, Access::Read);
    bool readOnly = false;
    // Read only comes from the membership in a shared library; without the parameter it stays
    // false.
    if (const auto shared = call.query.find("shared_library_id"); shared != call.query.end())
        for (const SyncStore::Member& member : m_store.members(shared->second))
            readOnly |= member.email == call.user().email && member.readOnly;
    map& result = call.result();
    call.build.value(result, "currentTime", Now());
    call.build.value(result, "readOnly", std::string(readOnly ? "1" : "0"));
    call.build.value(result, "fullSyncBefore", m_options.fullSyncBefore);
    call.build.value(result, "recoverySyncBefore", m_options.recoverySyncBefore);
    // The count can be set by the options: empty gives the store's own, "none" leaves the field
    // out, and a number is told as it is, so "7" answers 7 whatever the store holds. Text that
    // isn't a number gives 0.
    if (m_options.syncStateCount.isEmpty())
        call.build.value(result, "updateCount", m_store.updateCount(id));
    else if (m_options.syncStateCount != "none")
        call.build.value(result, "updateCount", m_options.syncStateCount.toLongLong());
}

// The account whose library the call works in, after a check that the user may do so. Its id is
// what the store's functions take, so a handler that writes for others must use this id and not
// the user's own.
std::int64_t SyncService::libraryOf(const Call& call, Access access)
{
    const SyncStore::Account& user = call.user();
    const auto shared = call.query.find("shared_library_id");
    // A library goes by its owner's uid, so naming one's own is the same as naming none, and both
    // have full access.
    if (shared == call.query.end() || shared->second == user.uid)
        return user.id;
    const auto owner = m_store.accountOfUid(shared->second);
    // An unknown uid gives no members and fails as a library that isn't shared does, so the answer
    // doesn't tell which of the two it was.
    const auto members = owner ? m_store.members(owner->uid) : std::vector<SyncStore::Member>();
    // Members are known by their address, since they can be invited before they have an account.
    const auto member = std::find_if(members.begin(), members.end(),
                                     [&](const SyncStore::Member& each) { return each.email == user.email; });
    if (member == members.end())
        throw Failure{"Server.SyncException.accessDenied", "That library is not shared with you."};
    if (access == Access::Write && member->readOnly)
        throw Failure{"Server.SyncException.accessDenied", "That library is shared with you to read only."};
    return owner->id;
}

// Always the account that is signed in, also where the request names a shared library, as it
// doesn't go through `libraryOf`.
void SyncService::accountInfo(Call& call)
{
    map& result = call.result();
    call.build.value(result, "uid", call.user().uid);
    call.build.value(result, "email", call.user().email);
}

// Counts of the library that the request names, not necessarily the user's own. What remains is
// worked out from the limit: 250 references of 100000 leave 99750. The limits are only told here;
// the handlers that create don't look at them.
void SyncService::usage(Call& call)
{
    const std::int64_t id = libraryOf(call, Access::Read);
    map& result = call.result();
    const int references = m_store.count(id, "reference");
    const int resources = m_store.count(id, "file") + m_store.count(id, "figure");
    const int groups = m_store.count(id, "group"), sets = m_store.count(id, "groupset");
    call.build.value(result, "referenceLimit", kReferenceLimit);
    call.build.value(result, "referenceCount", references);
    call.build.value(result, "referenceCountRemaining", kReferenceLimit - references);
    call.build.value(result, "resourceCount", resources);
    // No limit in bytes: the zeros here and below go with `isResourceStorageUnlimited`, and the
    // number in use is still told.
    call.build.value(result, "resourceByteLimit", "0");
    call.build.value(result, "resourceByteCount", std::to_string(m_store.resourceBytes(id)));
    call.build.value(result, "resourceByteCountRemaining", "0");
    call.build.value(result, "groupLimit", 5000);
    call.build.value(result, "groupCount", groups);
    call.build.value(result, "groupCountRemaining", 5000 - groups);
    call.build.value(result, "groupSetLimit", 500);
    call.build.value(result, "groupSetCount", sets);
    call.build.value(result, "groupSetCountRemaining", 500 - sets);
    call.build.value(result, "isResourceStorageUnlimited", "1");
}

namespace {

// Turns a part of a stored record back into text, in the form that `ReferenceRecord` keeps its
// parts in, so that it can be written into the new record unchanged.
std::string CompactJson(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

const map* FirstMap(const list* from)
{
    return from && from->map_ && !from->map_->empty() ? &from->map_->front() : nullptr;
}

// A reference as it is kept, as JSON: its sync state, its groups, its foreign keys and its content map.
// Written straight from the request's values: made into Qt's JSON values first and written out from those, a
// reference took the server longer than the rest of its call, and a first upload of many took that for each.
struct ReferenceRecord {
    // Sorted by name, which gives `json` its order. Where a name comes twice in the request, the
    // last one stays.
    std::map<std::string, std::string> state;
    // In the request's order, which counts: `putReference` compares it with the stored one as it
    // is.
    std::vector<std::string> groups;
    // JSON objects already; empty where the request carries none.
    std::string foreignKeys, content;

    // Takes apart the request's map. `foreignKeys` and `content` stay empty strings where it lacks
    // them, and `putReference` reads that as "keep what is stored".
    explicit ReferenceRecord(const map& reference)
    {
        for (const val& each : Each(reference.val_))
            state[each.name] = ToUTF8(each.__item);
        groups = Items(FindList(reference.list_, "groupGuids"));
        // A map without values still gives "{}", which isn't empty and so replaces the stored
        // keys, where no map at all keeps them.
        if (const map* keys = FirstMap(FindList(reference.list_, "foreignKeys"))) {
            foreignKeys = "{";
            for (const val& each : Each(keys->val_)) {
                // Longer than the opening brace means that a member is there already, and this one
                // needs a comma before it.
                if (foreignKeys.size() > 1)
                    foreignKeys += ',';
                AppendJson(foreignKeys, each.name);
                foreignKeys += ':';
                AppendJson(foreignKeys, each.__item);
            }
            foreignKeys += '}';
        }
        // Where the reader has made the content already, this list holds no map and the block is
        // skipped; `putReference` then sets `content` from the call.
        if (const map* biblio = FirstMap(FindList(reference.list_, "biblioContent"))) {
            ContentJson json;
            // The lists go in before the single values, each list's name followed by its items,
            // which belong to the list named last.
            for (const list& each : Each(biblio->list_)) {
                json.list(each.name);
                for (const val& item : Each(each.val_))
                    json.item(item.__item);
            }
            for (const val& each : Each(biblio->val_))
                json.value(each.name, each.__item);
            content = json.take();
        }
    }

    // Its members in the order that Qt's JSON keeps them.
    std::string json() const
    {
        std::string out;
        // Enough for most of the text at once: the two long parts are known, and 256 stands for
        // the groups and the state. The string grows where they need more.
        out.reserve(content.size() + foreignKeys.size() + 256);
        out += '{';
        // The result looks like
        // {"content":{..},"foreignKeys":{..},"groups":["a"],"state":{"guid":"b"}}. The first two
        // may be missing, so each brings its own comma after it; that is right only because
        // "groups" is always written next.
        if (!content.empty())
            out.append("\"content\":").append(content) += ',';
        if (!foreignKeys.empty())
            out.append("\"foreignKeys\":").append(foreignKeys) += ',';
        out += "\"groups\":[";
        for (const std::string& group : groups) {
            // Only the opening bracket itself can be last here before the first group: a group
            // that ends in "[" is followed by its closing quote. The brace below works the same
            // way.
            if (out.back() != '[')
                out += ',';
            AppendJson(out, group);
        }
        out += "],\"state\":{";
        for (const auto& [name, value] : state) {
            if (out.back() != '{')
                out += ',';
            AppendJson(out, name);
            out += ':';
            AppendJson(out, value);
        }
        out += "}}";
        return out;
    }
};

// Whether the reference's content has the title that the server refuses.
bool HasTitle(const map& reference, const RequestReader::Content* content, const QString& title)
{
    // With content from the reader the map isn't in the request, so its titles are the only place
    // to look; the search below would find nothing.
    if (content)
        return std::ranges::any_of(
            content->titles, [&](const std::string& each) { return QString::fromStdString(each) == title; });
    if (const map* biblio = FirstMap(FindList(reference.list_, "biblioContent")))
        for (const val& each : Each(biblio->val_))
            if (each.name == "title" && QString::fromStdWString(each.__item) == title)
                return true;
    return false;
}

// Gives an empty string for a value that is missing or isn't text, so a marker that isn't stored
// compares as an empty one.
std::string Text(const QJsonValue& value)
{
    return value.toString().toStdString();
}

} // namespace

// Creates or updates, going by the guid and not by the function's name: a guid that the library
// holds is updated, and one that it doesn't, or none, makes a new reference. A client that repeats
// a create with its guid therefore doesn't make a second one.
void SyncService::putReference(Call& call)
{
    const map* reference = call.firstMap();
    if (!reference)
        throw Failure{"Server.SyncException.invalidArgument", "The call carries no reference."};
    // Before anything is looked up or written: it throws for a library that the user can't write
    // to.
    const std::int64_t id = libraryOf(call, Access::Write);
    if (!m_options.refusedTitle.isEmpty() && HasTitle(*reference, call.content, m_options.refusedTitle))
        throw Failure{"Server.SyncException.invalidArgument", "The reference can't be kept."};
    ReferenceRecord record(*reference);
    // Must come before the update's part below, which fills an empty content with the stored one
    // and would otherwise take this reference for one sent without content.
    if (call.content)
        record.content = call.content->json;
    // Asking for it adds an empty "guid" to the state where there was none; the final one is put
    // in further down.
    std::string guid = record.state["guid"];
    std::optional<SyncStore::Item> stored = guid.empty() ? std::nullopt : m_store.item(id, guid);
    const bool created = !stored;
    QJsonObject before, oldState;
    if (!stored) {
        if (guid.empty())
            guid = NewGuid();
        stored = SyncStore::Item{.guid = guid, .kind = "reference", .created = Now()};
    } else {
        // An update keeps what it doesn't carry.
        before = QJsonDocument::fromJson(QByteArray::fromStdString(stored->content)).object();
        oldState = before["state"].toObject();
        // Only the content and the foreign keys are carried over. The state and the groups are
        // taken from the request as they are, so a marker that it leaves out is gone afterwards.
        if (record.content.empty() && before.contains("content"))
            record.content = CompactJson(before["content"].toObject());
        if (record.foreignKeys.empty() && before.contains("foreignKeys"))
            record.foreignKeys = CompactJson(before["foreignKeys"].toObject());
    }
    // Set for both ways, so that a guid made here is in the stored state too.
    record.state["guid"] = guid;
    // When each of the markers last changed, which clients settle changes on both sides by.
    const std::string now = std::to_string(Now());
    // Sets one timestamp: now for a new reference or a changed marker, otherwise the stored one,
    // otherwise none. A time that the client sent is overwritten or erased in each case, so the
    // server's clock alone decides.
    const auto stamp = [&](const char* time, bool changed) {
        if (created || changed)
            record.state[time] = now;
        else if (oldState.contains(time))
            record.state[time] = Text(oldState[time]);
        else
            record.state.erase(time);
    };
    // Pairs each marker with the name of its time, which don't follow from one another: "deleted"
    // goes with "trashUpdatedTimestamp".
    for (const auto& [marker, time] : {std::pair{"readStatus", "readStatusUpdatedTimestamp"},
                                       {"userRating", "ratingUpdatedTimestamp"},
                                       {"deleted", "trashUpdatedTimestamp"}}) {
        const auto given = record.state.find(marker);
        // Changed means there before and not now, or the reverse, or there both times with another
        // value. From "1" to "1" keeps the old time; from "1" to left out takes a new one.
        stamp(time, oldState.contains(marker) != (given != record.state.end()) ||
                        (given != record.state.end() && Text(oldState[marker]) != given->second));
    }
    std::vector<std::string> oldGroups;
    if (!created)
        for (const QJsonValue& group : before.value("groups").toArray())
            oldGroups.push_back(Text(group));
    // Compares the order as well: the same two groups the other way round count as a change.
    stamp("groupMembershipUpdatedTimestamp", oldGroups != record.groups);
    // Only now, with the guid and all four times in the state; what is set in the record later
    // wouldn't be stored.
    stored->content = record.json();
    stored->usn = m_store.nextUsn(id);
    stored->updated = Now();
    // Writing to a reference that was expunged brings it back under its old guid, so it is no
    // longer told as expunged.
    stored->expunged = false;
    m_store.put(id, *stored);
    // Logged under the library's id but with the address of the user who wrote, who may be a
    // member and not the owner.
    m_store.addActivity(id, stored->usn, "REFERENCE", created ? "CREATE" : "UPDATE", guid, "", Now(),
                        call.user().email);
    map& result = call.result();
    // The client needs the guid where it was made here, and the number to know its own change
    // again.
    call.build.value(result, "guid", guid);
    call.build.value(result, "updateSequenceNum", stored->usn);
}

// The option that refuses a reference's title refuses the name of a group or a set too; empty, it
// refuses none. Called before the store is written to, so a refused group leaves nothing behind.
void SyncService::refuseName(const std::string& name) const
{
    if (!m_options.refusedTitle.isEmpty() && QString::fromStdString(name) == m_options.refusedTitle)
        throw Failure{"Server.SyncException.invalidArgument", "The group can't be kept."};
}

// Makes groups and group sets alike, told apart by the function's name. Each call makes a new item
// under a new guid.
void SyncService::createGroup(Call& call)
{
    const std::int64_t id = libraryOf(call, Access::Write);
    const bool set = call.request.name == "ReferenceStore.createGroupSet";
    refuseName(call.arg("name"));
    SyncStore::Item item{.guid = NewGuid(),
                         .kind = set ? "groupset" : "group",
                         .name = call.arg("name"),
                         .parent = call.arg("parentGuid"),
                         .spec = call.arg("spec"),
                         .type = call.arg("type")};
    // Taken after the checks that can refuse the call, so a refused one uses up no number.
    item.usn = m_store.nextUsn(id);
    item.created = item.updated = Now();
    m_store.put(id, item);
    m_store.addActivity(id, item.usn, ActivityType(item), "CREATE", item.guid, item.name, Now(),
                        call.user().email);
    map& result = call.result();
    call.build.value(result, "guid", item.guid);
    call.build.value(result, "parentGuid", item.parent);
    // The name is answered for a set only; a group's answer has the other three fields.
    if (set)
        call.build.value(result, "name", item.name);
    call.build.value(result, "updateSequenceNum", item.usn);
}

void SyncService::createGroupSet(Call& call)
{
    // `createGroup` finds the set's function name in the same call and makes a set.
    createGroup(call);
}

// Serves sets as well: the guid finds the item, and its stored kind stays as it is.
void SyncService::updateGroup(Call& call)
{
    const std::int64_t id = libraryOf(call, Access::Write);
    auto item = m_store.item(id, call.arg("guid"));
    if (!item || item->expunged)
        throw Failure{"Server.SyncException.notFound", "There is no such group."};
    refuseName(call.arg("name"));
    // The name is taken from the call in any case, so an update has to carry it. The three fields
    // below change only where the call has them: an empty `parentGuid` clears the parent, a
    // missing one keeps it.
    item->name = call.arg("name");
    if (call.hasArg("parentGuid"))
        item->parent = call.arg("parentGuid");
    if (call.hasArg("spec"))
        item->spec = call.arg("spec");
    if (call.hasArg("type"))
        item->type = call.arg("type");
    item->usn = m_store.nextUsn(id);
    item->updated = Now();
    m_store.put(id, *item);
    m_store.addActivity(id, item->usn, ActivityType(*item), "UPDATE", item->guid, item->name, Now(),
                        call.user().email);
    call.resultValue(item->usn);
}

void SyncService::expungeReferences(Call& call)
{
    const std::int64_t id = libraryOf(call, Access::Write);
    // The answer where no reference is expunged: the library's count as it stands.
    std::int64_t usn = m_store.updateCount(id);
    for (const std::string& guid : call.argList("guids"))
        if (auto item = m_store.item(id, guid); item && !item->expunged) {
            // Its files and figure go with it.
            for (SyncStore::Item resource : m_store.resourcesOf(id, guid))
                expungeItem(call, id, resource);
            // After its files, so the reference gets a higher number than they do, and `usn` ends
            // as the number of the last reference expunged. Guids that are unknown, or expunged
            // already, as one listed twice, are passed over without an error.
            item->expunged = true;
            item->usn = usn = m_store.nextUsn(id);
            m_store.put(id, *item);
            m_store.addActivity(id, usn, "REFERENCE", "EXPUNGE", guid, "", Now(), call.user().email);
        }
    call.resultValue(usn);
}

// Marks the item and stores it under a new number, but doesn't drop it: the entry that stays is
// what `chunk` tells other clients the removal by. The item is the caller's own and is changed in
// place, so its new number can be read from it afterwards.
void SyncService::expungeItem(Call& call, std::int64_t id, SyncStore::Item& item)
{
    item.expunged = true;
    item.usn = m_store.nextUsn(id);
    m_store.put(id, item);
    // Only these two have bytes on disk, stored under their guid; the entry in the store outlives
    // them.
    if (item.kind == "file" || item.kind == "figure")
        QFile::remove(m_options.files + "/" + QString::fromStdString(item.guid));
    const char* type = item.kind == "file"     ? "FILE_RESOURCE"
                       : item.kind == "figure" ? "FIGURE_RESOURCE"
                                               : ActivityType(item);
    m_store.addActivity(id, item.usn, type, "EXPUNGE", item.guid, item.name, Now(), call.user().email);
}

// For a group, a set or a resource alike, by what is stored under the guid. A second time fails
// with "notFound", unlike `expungeReferences`, which passes over what is gone.
void SyncService::expunge(Call& call)
{
    const std::int64_t id = libraryOf(call, Access::Write);
    auto item = m_store.item(id, call.arg("guid"));
    if (!item || item->expunged)
        throw Failure{"Server.SyncException.notFound", "There is no such item."};
    expungeItem(call, id, *item);
    call.resultValue(item->usn);
}

void SyncService::resourceData(Call& call)
{
    const auto item = m_store.item(libraryOf(call, Access::Read), call.arg("guid"));
    const char* kind = call.request.name == "ReferenceStore.getFileResourceData" ? "file" : "figure";
    // The kind has to fit the function: a figure's guid asked for as a file is not found.
    if (!item || item->expunged || item->kind != kind)
        throw Failure{"Server.SyncException.notFound", "There is no such file."};
    // Only the path is set here, for whoever called `answer` to send the file; the map describes
    // it with the size and checksum to compare.
    call.download = m_options.files + "/" + QString::fromStdString(item->guid);
    map& result = call.result();
    call.build.value(result, "guid", item->guid);
    call.build.value(result, "name", item->name);
    call.build.value(result, "checksum", item->checksum);
    call.build.value(result, "size", item->size);
}

void SyncService::putResource(Call& call)
{
    const std::int64_t id = libraryOf(call, Access::Write);
    // Both are read off the name: "ReferenceStore.updateFigureResource" has no "FileResource" and
    // has ".update", so it updates a figure.
    const bool file = call.request.name.find("FileResource") != std::string::npos;
    const bool update = call.request.name.find(".update") != std::string::npos;
    if (call.upload.isEmpty())
        throw Failure{"Server.SyncException.invalidArgument", "The call carries no file."};
    std::optional<SyncStore::Item> item;
    if (update) {
        item = m_store.item(id, call.arg("guid"));
        if (!item || item->expunged)
            throw Failure{"Server.SyncException.notFound", "There is no such file."};
    } else {
        // A new file needs a reference that is there, since it reaches clients only as part of
        // one.
        const auto owner = m_store.item(id, call.arg("referenceGuid"));
        if (!owner || owner->expunged)
            throw Failure{"Server.SyncException.notFound", "There is no such reference."};
        // A file sent again, as after a client stopped before it had the answer, takes the place of the one
        // that it made: the same name and bytes for the same reference.
        const std::string checksum = Crc32(call.upload);
        // Compares kind, name and checksum; where more than one fits, the last is taken. With one
        // found, the call keeps its guid and goes on as a create, with a new number.
        for (const SyncStore::Item& each : m_store.resourcesOf(id, owner->guid))
            if (each.kind == (file ? "file" : "figure") && each.name == call.arg("name") &&
                each.checksum == checksum)
                item = each;
        if (!item)
            item = SyncStore::Item{.guid = NewGuid(), .kind = file ? "file" : "figure", .created = Now()};
    }
    // Name and owner are set from the call on an update too, so it must carry both.
    item->name = call.arg("name");
    item->owner = call.arg("referenceGuid");
    const QString stored = m_options.files + "/" + QString::fromStdString(item->guid);
    // `QFile::rename` doesn't replace a file that exists, so the old bytes have to go first.
    QFile::remove(stored);
    // Moves the upload and doesn't copy it: after this the path in `upload` leads to nothing, and
    // another call of the request can't use it again.
    if (!QFile::rename(call.upload, stored))
        throw Failure{"Server.SyncException.storage", "The file could not be kept."};
    // From the file where it now lies, so that the checksum and size are of what is really stored.
    item->checksum = Crc32(stored);
    item->size = QFile(stored).size();
    item->usn = m_store.nextUsn(id);
    item->updated = Now();
    m_store.put(id, *item);
    m_store.addActivity(id, item->usn, file ? "FILE_RESOURCE" : "FIGURE_RESOURCE",
                        update ? "UPDATE" : "CREATE", item->guid, item->name, Now(), call.user().email);
    // An update answers the bare number, a create the map with the guid that it made.
    if (update)
        return call.resultValue(item->usn);
    map& result = call.result();
    call.build.value(result, "guid", item->guid);
    call.build.value(result, "name", item->name);
    call.build.value(result, "referenceGuid", item->owner);
    // This key ends in "Number", where references and groups answer "updateSequenceNum".
    call.build.value(result, "updateSequenceNumber", item->usn);
}

namespace {

// Its content goes with it when asked for; `contentChanged` says whether it is newer than what the client
// has, rather than only its files.
void ReferenceMap(Reply& build, map& into, const SyncStore::Item& item,
                  const std::vector<SyncStore::Item>& files, bool withContent, bool contentChanged = true)
{
    // Text that isn't a JSON object gives an empty one, and the fields read from it then come out
    // empty.
    const QJsonObject record = QJsonDocument::fromJson(QByteArray::fromStdString(item.content)).object();
    const QJsonObject state = record["state"].toObject();
    build.value(into, "guid", item.guid);
    build.value(into, "updateSequenceNum", item.usn);
    // The three markers are written even when they aren't stored, as empty text, whereas the times
    // below are left out.
    build.value(into, "deleted", state["deleted"].toString().toStdString());
    build.value(into, "readStatus", state["readStatus"].toString().toStdString());
    build.value(into, "userRating", state["userRating"].toString().toStdString());
    build.value(into, "created", item.created);
    build.value(into, "updated", item.updated);
    build.value(into, "biblioContentUpdated", std::string(withContent && contentChanged ? "1" : "0"));
    for (const char* time : {"readStatusUpdatedTimestamp", "ratingUpdatedTimestamp", "trashUpdatedTimestamp",
                             "groupMembershipUpdatedTimestamp"})
        if (state.contains(time))
            build.value(into, time, state[time].toString().toStdString());
    // Written even without a group, so that a client sees a reference that is in none.
    list* groups = build.addList(into.list_, "groupGuids");
    for (const QJsonValue& group : record["groups"].toArray())
        build.value(groups->val_, "", group.toString().toStdString());
    if (record.contains("foreignKeys")) {
        map* keys = build.addMap(*build.addList(into.list_, "foreignKeys"));
        const QJsonObject foreign = record["foreignKeys"].toObject();
        for (auto key = foreign.begin(); key != foreign.end(); ++key)
            build.value(*keys, key.key().toUtf8().constData(), key.value().toString().toStdString());
    }
    // Both lists are there even when empty, and both pointers are held through the loop, which the
    // room that `addList` reserves allows.
    list* fileList = build.addList(into.list_, "fileResources");
    list* figureList = build.addList(into.list_, "figureResource");
    for (const SyncStore::Item& resource : files) {
        map* entry = build.addMap(resource.kind == "file" ? *fileList : *figureList);
        build.value(*entry, "guid", resource.guid);
        build.value(*entry, "name", resource.name);
        build.value(*entry, "checksum", resource.checksum);
        build.value(*entry, "size", resource.size);
        build.value(*entry, "updateSequenceNum", resource.usn);
        build.value(*entry, "updated", resource.updated);
    }
    // The content comes last, so leaving here drops only that and keeps all above.
    if (!withContent || !record.contains("content"))
        return;
    const QJsonObject content = record["content"].toObject();
    map* biblio = build.addMap(*build.addList(into.list_, "biblioContent"));
    // The content's shape is {"values":[["title","X"]],"lists":[["authors",["A","B"]]]}: a pair of
    // name and text for each value, a pair of name and array for each list. Arrays keep the order
    // that they were written in, which an object of Qt's wouldn't.
    for (const QJsonValue& each : content["values"].toArray())
        build.value(*biblio, each[0].toString().toUtf8().constData(), each[1].toString().toStdString());
    for (const QJsonValue& each : content["lists"].toArray()) {
        list* values = build.addList(biblio->list_, "");
        values->name = each[0].toString().toStdString();
        for (const QJsonValue& item : each[1].toArray())
            build.value(values->val_, "", item.toString().toStdString());
    }
}

} // namespace

void SyncService::references(Call& call)
{
    const std::int64_t id = libraryOf(call, Access::Read);
    // Any other value than "1", or none, leaves the content out.
    const bool content = call.arg("includeBiblioContent") == "1";
    list& result = call.resultList();
    // Guids that are unknown, expunged or of another kind are left out silently, so the answer may
    // hold fewer references than were asked for.
    for (const std::string& guid : call.argList("guids"))
        if (const auto item = m_store.item(id, guid); item && !item->expunged && item->kind == "reference")
            ReferenceMap(call.build, *call.build.addMap(result), *item, m_store.resourcesOf(id, guid),
                         content);
}

// The library's changes after a number, at most as many as the client asks for, sorted into lists
// by kind. The client comes back with `chunkHighUSN` as its next `afterUSN` until it has reached
// `updateCount`.
void SyncService::chunk(Call& call)
{
    // A negative setting means no limit, and nothing is counted then. Set to 2, the first two
    // chunks are answered and all later ones refused; the count runs on across requests.
    if (m_options.wholeChunks >= 0 && m_chunksAnswered++ >= m_options.wholeChunks)
        throw Refusal{};
    const std::int64_t id = libraryOf(call, Access::Read);
    const std::int64_t after = std::atoll(call.arg("afterUSN").c_str());
    // At least 1, also where the number is missing or no number. The choice of `high` below
    // depends on it: with no items, 0 is less than `most`, and `items.back()` is never asked of an
    // empty vector.
    const int most = std::max(1, std::atoi(call.arg("maxEntries").c_str()));
    const bool references = call.arg("includeReferences") == "1",
               groups = call.arg("includeAllGroups") == "1", sets = call.arg("includeGroupSets") == "1",
               skipExpunged = call.arg("excludeExpungedItems") == "1";
    const bool content = call.arg("includeAllReferenceBiblioContent") == "1";
    // The items must come in the order of their numbers. Asked for three after 10, it may get 11,
    // 12 and 15, and the chunk ends at 15; with only two left it ends at the update count.
    const std::vector<SyncStore::Item> items = m_store.itemsAfter(id, after, most);
    map& result = call.result();
    // The last chunk reaches the update count; others end at their last item.
    const std::int64_t high =
        static_cast<int>(items.size()) < most ? m_store.updateCount(id) : items.back().usn;
    call.build.value(result, "chunkHighUSN", high);
    call.build.value(result, "updateCount", m_store.updateCount(id));
    // The list already added under each name, so that a name is never added twice.
    std::map<std::string, list*> lists;
    auto listOf = [&](const char* name) {
        list*& found = lists[name];
        if (!found)
            found = call.build.addList(result.list_, name);
        return found;
    };
    // A reference whose files or figure changed after it comes again at the number of the last change
    // of them in this chunk, with its files as they are, so that a client that took it in before has them.
    std::map<std::string, std::size_t> lastOfReference;
    // Finds, for each reference, the one place in this chunk where it will be told. With the
    // reference at 0 and a file of it at 2, that is 2: the loop below skips it at 0 and tells it
    // once at 2. Expunged files don't count; they have a notice of their own.
    for (std::size_t at = 0; at < items.size(); ++at) {
        const SyncStore::Item& item = items[at];
        if (item.kind == "reference" && !item.expunged)
            lastOfReference[item.guid] = at;
        else if ((item.kind == "file" || item.kind == "figure") && !item.expunged)
            lastOfReference[item.owner] = at;
    }
    // The lists are made first, so that pointers into the vector stay valid.
    const std::array<const char*, 8> names = {"expungedReferences",
                                              "expungedGroups",
                                              "expungedGroupSets",
                                              "expungedFileResources",
                                              "expungedFigureResources",
                                              "groupsets",
                                              "groups",
                                              "references"};
    // Only the order of the lists in the answer changes: reversed, the references come first and
    // the notices of what was expunged last. The algorithms copy `listOf`, but it captures by
    // reference, so the lists end up in the same map.
    if (m_options.itemsFirst)
        std::for_each(names.rbegin(), names.rend(), listOf);
    else
        std::ranges::for_each(names, listOf);
    for (std::size_t at = 0; at < items.size(); ++at) {
        const SyncStore::Item& item = items[at];
        // Files and figures pass here whatever was asked for: a live one is only told with its
        // reference and is checked for that below, while an expunged one has its own notice.
        const bool wanted = (item.kind == "reference" && references) || (item.kind == "group" && groups) ||
                            (item.kind == "groupset" && sets) || item.kind == "file" || item.kind == "figure";
        if (!wanted)
            continue;
        const bool resource = item.kind == "file" || item.kind == "figure";
        if (resource && !item.expunged) {
            // Of several changed files of one reference only the last brings it, and none does
            // where the client wants no references.
            if (!references || lastOfReference[item.owner] != at)
                continue;
            std::optional<SyncStore::Item> owner = m_store.item(id, item.owner);
            if (!owner || owner->expunged)
                continue;
            // Has to be read before the next line overwrites the number. With `after` at 20, a
            // reference at 18 and its file at 22, the content is not news, and the client is told
            // so; a reference at 21 would be.
            const bool changed = owner->usn > after;
            // Only in this copy, which isn't put back: the reference is told at the number of its
            // file, so that it falls within the chunk.
            owner->usn = item.usn;
            ReferenceMap(call.build, *call.build.addMap(*listOf("references")), *owner,
                         m_store.resourcesOf(id, owner->guid), content, changed);
        } else if (item.expunged) {
            if (skipExpunged)
                continue;
            // The files of an expunged reference go with it, told by its own notice: a client that kept the
            // reference, as one edited there, keeps them too, and sends them again with it.
            if (resource)
                if (const auto owner = m_store.item(id, item.owner); owner && owner->expunged)
                    continue;
            const char* name = item.kind == "reference"  ? "expungedReferences"
                               : item.kind == "group"    ? "expungedGroups"
                               : item.kind == "groupset" ? "expungedGroupSets"
                               : item.kind == "file"     ? "expungedFileResources"
                                                         : "expungedFigureResources";
            // A notice is the bare guid, as a value without a name.
            call.build.value(listOf(name)->val_, "", item.guid);
        } else if (item.kind == "reference") {
            // A later file or figure in this chunk brings this reference with it.
            if (lastOfReference[item.guid] != at)
                continue;
            ReferenceMap(call.build, *call.build.addMap(*listOf("references")), item,
                         m_store.resourcesOf(id, item.guid), content);
        } else if (item.kind == "group" || item.kind == "groupset") {
            map* entry = call.build.addMap(*listOf(item.kind == "group" ? "groups" : "groupsets"));
            call.build.value(*entry, "guid", item.guid);
            call.build.value(*entry, "name", item.name);
            call.build.value(*entry, "updateSequenceNum", item.usn);
            call.build.value(*entry, "created", item.created);
            call.build.value(*entry, "updated", item.updated);
            // Parent, spec, type and sharing are told of groups only; a set's entry ends with its
            // dates.
            if (item.kind == "group") {
                call.build.value(*entry, "parentGuid", item.parent);
                call.build.value(*entry, "spec", item.spec);
                call.build.value(*entry, "type", item.type);
                call.build.value(*entry, "isShared",
                                 std::string(m_store.sharedGroups(item.guid, "").empty() ? "0" : "1"));
            }
        }
    }
}

void SyncService::listLibraries(Call& call)
{
    list& result = call.resultList();
    // By the signed-in address, so invitations made before the account existed are found as well.
    for (const auto& [library, member] : m_store.sharedWith(call.user().email)) {
        const auto owner = m_store.accountOfUid(library);
        map* entry = call.build.addMap(result);
        call.build.value(*entry, "owner", owner ? owner->email : std::string());
        call.build.value(*entry, "library_id", library);
        call.build.value(*entry, "readOnly", std::string(member.readOnly ? "1" : "0"));
    }
    // Listing the libraries shared with it is how an invited account takes up its invitations here.
    m_store.join(call.user().email);
}

namespace {

void RequireOwner(const SyncStore::Account& user, const std::string& library)
{
    // A library is named by its owner's uid, so comparing the two is the whole check, without a
    // look into the store.
    if (library != user.uid)
        throw Failure{"Server.SyncException.accessDenied",
                      "Only the library's owner may change who shares it."};
}

// The addresses to invite or share with; the service refuses the call when one of them is none.
std::vector<std::string> Addresses(const std::vector<std::string>& addresses)
{
    for (const std::string& address : addresses) {
        const std::size_t at = address.find('@');
        if (at == std::string::npos || at == 0 || at + 1 == address.size() ||
            address.find_first_of(" \t\r\n,;") != std::string::npos)
            throw Failure{"Server.SharedLibrary.invalidEmailAddress",
                          "\"" + address + "\" is not an e-mail address."};
    }
    return addresses;
}

// The service makes its invitations, then fails to mail them to a domain that takes no mail.
void MailTo(const std::vector<std::string>& addresses)
{
    // To be called after the store is written: the error then reaches the client while the
    // invitations stay, as its text says. It stops at the first such address and names only that
    // one.
    for (const std::string& address : addresses)
        if (address.ends_with("@undeliverable.invalid"))
            throw Failure{"Server.SharedLibrary.internalEmailException",
                          "The invitation to " + address + " is made, but it could not be sent by e-mail."};
}

} // namespace

void SyncService::invite(Call& call)
{
    const std::string library = call.arg("library_id");
    RequireOwner(call.user(), library);
    const bool readOnly = call.arg("readOnly") == "1";
    const std::vector<std::string> invited = Addresses(call.argList("inviteList"));
    // Each address gets a token of its own, by which `revokeMember` and `libraryPermission` later
    // find the member, and starts as not yet joined.
    for (const std::string& email : invited)
        m_store.invite(library, {email, NewGuid(), readOnly, false});
    // One activity for the whole call, however many were invited.
    m_store.addActivity(call.user().id, m_store.nextUsn(call.user().id), "MEMBER", "CREATE", library, "",
                        Now(), call.user().email);
    // Last, since it may throw and what comes after it would then be left out.
    MailTo(invited);
}

void SyncService::libraryDetails(Call& call)
{
    const std::string library = call.arg("library_id");
    list& result = call.resultList();
    map* details = call.build.addMap(result);
    call.build.value(*details, "maxSeats", 25);
    // Both lists are made before the loop, so each is in the answer even when empty; a member goes
    // into one of them by whether it has joined.
    list* invited = call.build.addList(details->list_, "inviteList");
    list* joined = call.build.addList(details->list_, "memberList");
    for (const SyncStore::Member& member : m_store.members(library)) {
        map* entry = call.build.addMap(member.joined ? *joined : *invited);
        // The same address under another name: a client finds it as "display_name" among the
        // members and as "invitee_email" among the invited.
        call.build.value(*entry, member.joined ? "display_name" : "invitee_email", member.email);
        call.build.value(*entry, "token", member.token);
        call.build.value(*entry, "readOnly", std::string(member.readOnly ? "1" : "0"));
    }
}

void SyncService::reinvite(Call& call)
{
    const std::string library = call.arg("library_id"), email = call.arg("email");
    RequireOwner(call.user(), library);
    const auto members = m_store.members(library);
    // Only checks that the address was invited; nothing is stored or logged, and the call answers
    // "OK" without a value.
    if (std::none_of(members.begin(), members.end(), [&](const auto& each) { return each.email == email; }))
        throw Failure{"Server.SyncException.notFound", "Nobody of that address was invited."};
}

void SyncService::revokeMember(Call& call)
{
    RequireOwner(call.user(), call.arg("library_id"));
    // No permission and `true` take the member away; `libraryPermission` makes the same call with
    // a permission and `false` to change it. The token is the one that `libraryDetails` lists.
    if (!m_store.setMember(call.arg("library_id"), call.arg("token"), std::nullopt, true))
        throw Failure{"Server.SyncException.notFound", "There is no such member."};
}

void SyncService::libraryPermission(Call& call)
{
    RequireOwner(call.user(), call.arg("library_id"));
    if (!m_store.setMember(call.arg("library_id"), call.arg("token"), call.arg("readOnly") == "1", false))
        throw Failure{"Server.SyncException.notFound", "There is no such member."};
}

void SyncService::shareGroup(Call& call)
{
    // Looked up in the user's own library, not through `libraryOf`, so a member can't share on a
    // group of someone else's. A group set is refused too.
    const auto group = m_store.item(call.user().id, call.arg("guid"));
    if (!group || group->expunged || group->kind != "group")
        throw Failure{"Server.SyncException.notFound", "There is no such group."};
    const std::vector<std::string> sharees = Addresses(call.argList("members"));
    for (const std::string& email : sharees)
        m_store.shareGroup(group->guid, group->name, call.user().email, email, call.arg("readOnly") == "1");
    // After the loop, as in `invite`: the group is shared even where this throws.
    MailTo(sharees);
}

void SyncService::listGroups(Call& call)
{
    list& result = call.resultList();
    // The groups that others share with the signed-in address; `groupDetails` looks at it from the
    // sharer's side.
    for (const SyncStore::SharedGroup& group : m_store.sharedGroups("", call.user().email)) {
        map* entry = call.build.addMap(result);
        call.build.value(*entry, "sharerEmail", group.sharer);
        call.build.value(*entry, "guid", group.guid);
        call.build.value(*entry, "name", group.name);
        call.build.value(*entry, "readOnly", std::string(group.readOnly ? "1" : "0"));
    }
}

void SyncService::groupDetails(Call& call)
{
    const std::string guid = call.arg("guid");
    map& result = call.result();
    call.build.value(result, "guid", guid);
    list* members = call.build.addList(result.list_, "members");
    for (const SyncStore::SharedGroup& group : m_store.sharedGroups(guid, "")) {
        // Only what the user shares is told. A guid of someone else's group gives an empty list of
        // members, not an error.
        if (group.sharer != call.user().email)
            continue;
        map* entry = call.build.addMap(*members);
        call.build.value(*entry, "shareeEmail", group.email);
        call.build.value(*entry, "readOnly", std::string(group.readOnly ? "1" : "0"));
    }
}

void SyncService::groupMember(Call& call)
{
    // One handler takes a member away or changes its permission; when it takes one away,
    // `readOnly` need not be in the call.
    const bool remove = call.request.name == "SharedLibrary.revokeSharedGroupMember";
    const auto group = m_store.item(call.user().id, call.arg("guid"));
    if (!group ||
        !m_store.setGroupMember(group->guid, call.arg("shareeEmail"), call.arg("readOnly") == "1", remove))
        throw Failure{"Server.SyncException.notFound", "The group is not shared with that address."};
}

void SyncService::activityFeed(Call& call)
{
    // The library is an argument here, not the `shared_library_id` of the request, so the access
    // is checked below and not by `libraryOf`. Reading is enough: the owner and all members may.
    const auto owner = m_store.accountOfUid(call.arg("libraryId"));
    const auto members = owner ? m_store.members(owner->uid) : std::vector<SyncStore::Member>();
    if (!owner ||
        (owner->id != call.user().id && std::none_of(members.begin(), members.end(), [&](const auto& each) {
             return each.email == call.user().email;
         })))
        throw Failure{"Server.SyncException.accessDenied", "The feed of that library is not yours to read."};
    // The two numbers bound the part of the feed; left out, they give all of it, from 0 up to the
    // present count.
    const std::int64_t after = call.hasArg("afterUSN") ? std::atoll(call.arg("afterUSN").c_str()) : 0;
    const std::int64_t before =
        call.hasArg("beforeUSN") ? std::atoll(call.arg("beforeUSN").c_str()) : m_store.updateCount(owner->id);
    const auto activities = m_store.activities(owner->id, after, before);
    map& result = call.result();
    // With no activities both ends are told as `after`, so a client that goes on from them stays
    // where it is.
    call.build.value(result, "lowUSN", activities.empty() ? after : activities.front().usn);
    call.build.value(result, "highUSN", activities.empty() ? after : activities.back().usn);
    call.build.value(result, "activityCount", 0);
    list* feed = call.build.addList(result.list_, "activityFeed");
    for (const SyncStore::Activity& activity : activities) {
        map* entry = call.build.addMap(*feed);
        call.build.value(*entry, "uid", owner->uid);
        call.build.value(*entry, "object_guid", activity.guid);
        // An activity that names no user is put down to the library's owner.
        call.build.value(*entry, "user_full_name", activity.by.empty() ? owner->email : activity.by);
        call.build.value(*entry, "name", activity.name);
        call.build.value(*entry, "date", activity.date);
        call.build.value(*entry, "usn", activity.usn);
        call.build.value(*entry, "count", 1);
        call.build.value(*entry, "object_type", activity.type);
        call.build.value(*entry, "action", activity.action);
    }
}

void SyncService::serverTime(Call& call)
{
    map& result = call.result();
    // Needs no session. Either counter may be absent from the options, and 0 is told then; they
    // are loaded as atomics since other threads may be counting meanwhile.
    call.build.value(result, "microseconds",
                     m_options.handlingMicroseconds ? m_options.handlingMicroseconds->load() : 0);
    call.build.value(result, "connections", m_options.connections ? m_options.connections->load() : 0);
}
