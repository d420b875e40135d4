/*
 * Drives the sync client against a loopback server as two accounts, a library's owner and an
 * invited friend, and checks what sharing, updating and expunging leave behind. signIn fills a bag
 * with the account's address, token and uid; a test adds the keys of an operation and passes the
 * bag to call, which flattens the reply into strings, or to a reader, which fills containers the
 * bag points to. A bag keeps its keys between calls, so a key that two operations share has to be
 * set again before each. The server holds the shared state: what one account changes, the other
 * sees in its next call.
 */
#include "web/sync/SharedItems.h"
#include "web/sync/SyncFailures.h"
#include "web/sync/SyncReaders.h"
#include "web/sync/SyncSoapServer.h"

#include "foundation/text/Utf8.h"
#include "support/sync/LoopbackSyncServer.h"

#include <gmock/gmock.h>

using namespace QMWebSync;

namespace {

// Both the second account's sign-in name and the address that gets invited; the two have to match
// for an invitation to reach that account.
constexpr const char* kFriend = "friend@example.invalid";

// A reply's results, copied out before its server goes.
struct Result {
    // Filled only when the first result is a map; a result that is a bare val isn't copied at all.
    std::map<std::string, std::wstring> values;
    // The maps of the first result's list, or of its map's lists, by the name of their list.
    std::map<std::string, std::vector<std::map<std::string, std::wstring>>> maps;
    // Empty when the call went through, so comparing it with "" is the check for success. After a
    // fault the other two members stay empty.
    std::string fault;
};

// Of two vals with the same name the later one wins.
std::map<std::string, std::wstring> ValuesOf(const map& from)
{
    std::map<std::string, std::wstring> values;
    // An absent element is a null pointer, so an empty list stands in for it. The conditional
    // yields a temporary, which the range-for keeps alive for the whole loop.
    for (const val& each : from.val_ ? *from.val_ : std::list<val>())
        values[each.name] = each.__item;
    return values;
}

// Appends, so lists of the same name, unnamed ones included, run together under one key. A list
// without maps creates no key: at() throws for it where operator[] gives an empty vector.
void AddMaps(Result& result, const list& from)
{
    for (const map& each : from.map_ ? *from.map_ : std::vector<map>())
        result.maps[from.name].push_back(ValuesOf(each));
}

class SyncSharingTest : public testing::Test {
protected:
    // Order matters: the first call goes to the plain address and yields the token, and the second
    // goes to the address with the token and yields the uid. A fault isn't reported here; it would
    // leave the token or the uid an empty string.
    CBasePtr<Transfer::ITransferDetails> signIn(const char* user, const char* password)
    {
        CBasePtr<Transfer::ITransferDetails> bag = Transfer::ITransferDetailsImp::CreateInstance();
        bag->SetInfo(Transfer::akFileAttachmentsXRPCServiceUrl, server.clientAddress().c_str());
        bag->SetInfo(Transfer::akUser, user);
        bag->SetInfo(Transfer::akPassword, password);
        const std::string token =
            Common::ToUTF8(call(Operation::Authenticate, bag).values["authenticationToken"]);
        // The token is appended with "&", which relies on the client address having a query
        // already.
        bag->SetInfo(Transfer::akFileAttachmentsXRPCServiceUrl,
                     (server.clientAddress() + "&authToken=" + token).c_str());
        bag->SetInfo(Transfer::kUID, call(Operation::GetAccountInfo, bag).values["uid"].c_str());
        return bag;
    }

    // Uses a new client and reply for each call and copies the strings out, as the reply ends with
    // the function. A CSoapException becomes the result's fault; any other exception passes
    // through to the test.
    Result call(Operation operation, const CBasePtr<Transfer::ITransferDetails>& bag)
    {
        CSyncSoapServer sync;
        response reply;
        Result result;
        try {
            sync.Call(operation, bag, reply);
        } catch (const CSoapException& failure) {
            result.fault = failure.GetFaultCode();
            return result;
        }
        const fn& first = reply.fn_->front();
        // Replies come in two shapes. A map gives its vals to values and its lists to maps; a
        // list, handled below, gives its own maps under its name, "" if it has none, and then the
        // lists nested in those maps under theirs.
        if (first.map_) {
            result.values = ValuesOf(*first.map_);
            for (const list& each : first.map_->list_ ? *first.map_->list_ : std::vector<list>())
                AddMaps(result, each);
        }
        if (first.list_) {
            AddMaps(result, *first.list_);
            for (const map& each : first.list_->map_ ? *first.list_->map_ : std::vector<map>())
                for (const list& inner : each.list_ ? *each.list_ : std::vector<list>())
                    AddMaps(result, inner);
        }
        return result;
    }

    // The extra account is given as name and password joined by a colon. GoogleTest builds a new
    // fixture for each test, so each starts with its own server, and the exact counts and sequence
    // numbers below depend on that.
    LoopbackSyncServer server{{.accounts = {QString(kFriend) + ":other secret"}}};
};

TEST_F(SyncSharingTest, AnOwnerInvitesAMemberWhoSeesTheLibraryAndItsFeed)
{
    auto owner = signIn(LoopbackSyncServer::kUser, LoopbackSyncServer::kPassword);
    auto member = signIn(kFriend, "other secret");
    std::vector<std::wstring> invited{Common::UTF8ToWide(kFriend), L"stranger@example.invalid"};
    // The bag is given the vector's address, so the vector has to outlive the calls that read it.
    owner->SetInfo(Transfer::kInviteList, &invited);
    owner->SetInfo(Transfer::kInviteMessage, L"Have a look");
    owner->SetInfo(Transfer::kReadOnly, 1L);
    EXPECT_EQ(call(Operation::InviteMembers, owner).fault, "");
    // Invited, nobody is a member before listing what is shared with them.
    Result details = call(Operation::GetLibraryDetails, owner);
    EXPECT_EQ(details.maps["inviteList"].size(), 2u);
    EXPECT_TRUE(details.maps["memberList"].empty());

    const Result shared = call(Operation::ListSharedLibraries, member);
    ASSERT_EQ(shared.maps.at("").size(), 1u);
    EXPECT_EQ(shared.maps.at("").front().at("readOnly"), L"1");
    EXPECT_EQ(shared.maps.at("").front().at("owner"), Common::UTF8ToWide(LoopbackSyncServer::kUser));

    // The member's listing turned one invitation into a membership: two invited and no members
    // before, one of each now.
    details = call(Operation::GetLibraryDetails, owner);
    EXPECT_EQ(details.maps.at("memberList").size(), 1u);
    EXPECT_EQ(details.maps.at("inviteList").size(), 1u);
    EXPECT_EQ(details.maps.at("memberList").front().at("display_name"), Common::UTF8ToWide(kFriend));

    owner->SetInfo(Transfer::kEmail, L"stranger@example.invalid");
    EXPECT_EQ(call(Operation::ReinviteMember, owner).fault, "");
    // The one invitation left is the stranger's, so its token withdraws it, and reinviting the
    // same address then finds nothing.
    owner->SetInfo(Transfer::kToken, details.maps.at("inviteList").front().at("token").c_str());
    EXPECT_EQ(call(Operation::RevokeMember, owner).fault, "");
    EXPECT_EQ(call(Operation::ReinviteMember, owner).fault, "Server.SyncException.notFound");

    // Only the owner changes who shares it.
    member->SetInfo(Transfer::kUID, shared.maps.at("").front().at("library_id").c_str());
    member->SetInfo(Transfer::kInviteList, &invited);
    member->SetInfo(Transfer::kInviteMessage, L"");
    member->SetInfo(Transfer::kReadOnly, 0L);
    EXPECT_EQ(call(Operation::InviteMembers, member).fault, "Server.SyncException.accessDenied");

    owner->SetInfo(Transfer::kGroupName, L"To read");
    const std::wstring group = call(Operation::CreateGroup, owner).values["guid"];
    const Result feed = call(Operation::GetActivityFeed, member);
    ASSERT_FALSE(feed.maps.at("activityFeed").empty());
    // The newest entry comes last in the feed, and the feed's highUSN is that entry's number.
    EXPECT_EQ(feed.maps.at("activityFeed").back().at("object_type"), L"GROUP");
    EXPECT_EQ(feed.maps.at("activityFeed").back().at("action"), L"CREATE");
    EXPECT_EQ(feed.values.at("highUSN"), feed.maps.at("activityFeed").back().at("usn"));

    owner->SetInfo(Transfer::kGroupID, group.c_str());
    std::vector<std::wstring> sharees{Common::UTF8ToWide(kFriend)};
    // Replaces the earlier list of two, so the group is shared with the friend alone.
    owner->SetInfo(Transfer::kInviteList, &sharees);
    EXPECT_EQ(call(Operation::ShareGroup, owner).fault, "");
    EXPECT_EQ(call(Operation::GetSharedGroupDetails, owner).maps.at("members").size(), 1u);
    const Result groups = call(Operation::ListSharedGroups, member);
    ASSERT_EQ(groups.maps.at("").size(), 1u);
    EXPECT_EQ(groups.maps.at("").front().at("name"), L"To read");
    owner->SetInfo(Transfer::kEmail, Common::UTF8ToWide(kFriend).c_str());
    EXPECT_EQ(call(Operation::RevokeGroupMember, owner).fault, "");
    // With nothing shared the list adds no key, hence operator[] here and not at().
    EXPECT_TRUE(call(Operation::ListSharedGroups, member).maps[""].empty());
}

TEST_F(SyncSharingTest, ExpungedItemsComeBackAsTombstonesAndUpdatesRaiseTheSequence)
{
    auto bag = signIn(LoopbackSyncServer::kUser, LoopbackSyncServer::kPassword);
    bag->SetInfo(Transfer::kGroupSetName, L"Projects");
    const Result set = call(Operation::CreateGroupSet, bag);
    bag->SetInfo(Transfer::kGroupName, L"Thesis");
    bag->SetInfo(Transfer::kParentGUID, set.values.at("guid").c_str());
    bag->SetInfo(Transfer::kType, 8L);
    const Result group = call(Operation::CreateGroup, bag);
    bag->SetInfo(Transfer::kGUID, group.values.at("guid").c_str());
    bag->SetInfo(Transfer::kGroupName, L"Dissertation");
    // Called directly because this reply is a single val, which the fixture's call would drop.
    CSyncSoapServer sync;
    response updated;
    sync.Call(Operation::UpdateGroup, bag, updated);
    // Creating the set was change 1, creating the group 2, and this update is 3.
    EXPECT_EQ(updated.fn_->front().val_->__item, L"3");
    // Sets and groups are both addressed by kGUID, so it is switched to the set here and back to
    // the group before expunging.
    bag->SetInfo(Transfer::kGUID, set.values.at("guid").c_str());
    bag->SetInfo(Transfer::kGroupSetName, L"Old projects");
    EXPECT_EQ(call(Operation::UpdateGroupSet, bag).fault, "");
    bag->SetInfo(Transfer::kGUID, group.values.at("guid").c_str());
    EXPECT_EQ(call(Operation::ExpungeGroup, bag).fault, "");
    EXPECT_EQ(call(Operation::ExpungeGroup, bag).fault, "Server.SyncException.notFound");

    bag->SetInfo(Transfer::kAfterUSN, L"0");
    bag->SetInfo(Transfer::kMaxEntries, L"10");
    for (const wchar_t* key :
         {Transfer::kIncludeReferences, Transfer::kIncludeGroups, Transfer::kIncludeGroupSets})
        bag->SetInfo(key, L"1");
    bag->SetInfo(Transfer::kExcludeExpungedItems, L"0");
    CSyncSoapServer chunkServer;
    response chunk;
    chunkServer.Call(Operation::GetFilteredSyncChunk, bag, chunk);
    std::map<std::string, size_t> sizes;
    // Entries can be vals as well as maps, and AddMaps keeps only maps, so the reply is counted
    // here directly. A list that is absent counts as 0 through operator[].
    for (const list& each : *chunk.fn_->front().map_->list_)
        sizes[each.name] = (each.val_ ? each.val_->size() : 0) + (each.map_ ? each.map_->size() : 0);
    EXPECT_EQ(sizes["expungedGroups"], 1u);
    // The set was both created and updated, yet it comes once, as it now stands.
    EXPECT_EQ(sizes["groupsets"], 1u);
    EXPECT_EQ(sizes["groups"], 0u);
    // Two creations, two updates and one expunging make 5; the second expunging failed and raised
    // nothing.
    EXPECT_EQ(call(Operation::GetSyncState, bag).values.at("updateCount"), L"5");
}

// A group's name is shown in the groups pane as the library's own groups' are: without the control
// characters that the service's entities can carry.
TEST_F(SyncSharingTest, ASharedGroupsNameLosesItsControlCharacters)
{
    auto owner = signIn(LoopbackSyncServer::kUser, LoopbackSyncServer::kPassword);
    auto member = signIn(kFriend, "other secret");
    // The delete character and the trailing \x85 are to leave nothing behind, while the tab
    // between two words is to become a space.
    owner->SetInfo(Transfer::kGroupName, L"To\x7f read\tsoon\x85");
    owner->SetInfo(Transfer::kGroupID, call(Operation::CreateGroup, owner).values["guid"].c_str());
    std::vector<std::wstring> sharees{Common::UTF8ToWide(kFriend)};
    owner->SetInfo(Transfer::kInviteList, &sharees);
    ASSERT_EQ(call(Operation::ShareGroup, owner).fault, "");

    SharedItemMap groups;
    // The reader writes its result through this pointer, so the map has to outlive the call.
    member->SetInfo(Transfer::kSharedGroupMap, &groups);
    CSyncSoapServer sync;
    ListSharedGroups(sync, member);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups.begin()->second.name, L"To read soon");
    EXPECT_EQ(groups.begin()->second.owner, Common::UTF8ToWide(LoopbackSyncServer::kUser));
}

// An invitation that the service answers "BUSY" wasn't made, and the owner is told; one whose e-mail the
// service failed to send was made, and that is no failure.
TEST_F(SyncSharingTest, AnInvitationIsMadeOnlyWhenTheServiceSaysSo)
{
    // Gives the status that Request throws as an int, or 0 if it throws none. It signs in each
    // time, so that the address and token come from the server as last restarted.
    const auto invite = [&](const char* email) -> int {
        auto owner = signIn(LoopbackSyncServer::kUser, LoopbackSyncServer::kPassword);
        std::vector<std::wstring> invited{Common::UTF8ToWide(email)};
        owner->SetInfo(Transfer::kInviteList, &invited);
        owner->SetInfo(Transfer::kInviteMessage, L"");
        owner->SetInfo(Transfer::kReadOnly, 0L);
        // Emptied beforehand, so that the text checked after a failure can only come from the
        // request.
        owner->SetInfo(Transfer::kMessage, L"");
        CSyncSoapServer sync;
        try {
            Request(sync, Operation::InviteMembers, owner);
        } catch (int status) {
            std::wstring message;
            owner->GetInfo(Transfer::kMessage, message);
            EXPECT_THAT(Common::ToUTF8(message), testing::HasSubstr("incomplete answer"));
            return status;
        }
        return 0;
    };
    const auto invitations = [&] {
        return call(Operation::GetLibraryDetails,
                    signIn(LoopbackSyncServer::kUser, LoopbackSyncServer::kPassword))
            .maps["inviteList"]
            .size();
    };
    // Only the named operation answers busy; signing in and reading the details still work, which
    // lets the count of 0 be checked.
    server.restart({"--busy", "SharedLibrary.inviteMembers"});
    EXPECT_EQ(invite(kFriend), kOtherFailure);
    EXPECT_EQ(invitations(), 0u);
    server.restart(QStringList{});
    EXPECT_EQ(invite("someone@undeliverable.invalid"), 0);
    EXPECT_EQ(invitations(), 1u);
}

// A busy service's answer lists nobody: it is no list, and the owner is told rather than shown a library or
// a group that nobody shares.
TEST_F(SyncSharingTest, ABusyServicesAnswerIsNoListOfWhatIsShared)
{
    server.restart({"--busy", "SharedLibrary.listSharedLibraries", "--busy",
                    "SharedLibrary.getLibraryDetails", "--busy", "SharedLibrary.getSharedGroupDetails"});
    auto owner = signIn(LoopbackSyncServer::kUser, LoopbackSyncServer::kPassword);
    SharedItemMap libraries;
    SharedUserList people;
    // ListSharedLibraries asks nothing when it has no map, so without this it wouldn't throw.
    owner->SetInfo(Transfer::kSharedLibraryMap, &libraries);
    owner->SetInfo(Transfer::kSharedUserList, &people);
    owner->SetInfo(Transfer::kGroupID, L"G1");
    using Reader = void (*)(CSyncSoapServer&, const CBasePtr<Transfer::ITransferDetails>&);
    for (const Reader read :
         {Reader{&ListSharedLibraries}, Reader{&GetLibraryDetails}, Reader{&GetSharedGroupDetails}}) {
        CSyncSoapServer sync;
        // EXPECT_THROW checks only the type, so the inner handler checks the value and throws it
        // again for the macro to see.
        EXPECT_THROW(
            try { read(sync, owner); } catch (int status) {
                EXPECT_EQ(status, kOtherFailure);
                throw;
            },
            int);
    }
}

TEST_F(SyncSharingTest, SharedLibrariesAreListedOnceEachWithTheirPermission)
{
    auto owner = signIn(LoopbackSyncServer::kUser, LoopbackSyncServer::kPassword);
    auto member = signIn(kFriend, "other secret");
    std::vector<std::wstring> invited{Common::UTF8ToWide(kFriend)};
    owner->SetInfo(Transfer::kInviteList, &invited);
    owner->SetInfo(Transfer::kInviteMessage, L"");
    owner->SetInfo(Transfer::kReadOnly, 1L);
    ASSERT_EQ(call(Operation::InviteMembers, owner).fault, "");

    // Points the member's bag at the given map before each listing, so one bag can fill several
    // maps. Within this test the name hides the reply type called list.
    const auto list = [&](SharedItemMap& into) {
        member->SetInfo(Transfer::kSharedLibraryMap, &into);
        CSyncSoapServer sync;
        ListSharedLibraries(sync, member);
    };
    SharedItemMap libraries;
    list(libraries);
    ASSERT_EQ(libraries.size(), 1u);
    // A copy, so that it keeps the first listing whatever the second does to the map.
    const SharedItem first = libraries.begin()->second;
    EXPECT_EQ(first.owner, Common::UTF8ToWide(LoopbackSyncServer::kUser));
    EXPECT_EQ(first.id, libraries.begin()->first);
    EXPECT_TRUE(first.readOnly);

    owner->SetInfo(Transfer::kUID, first.id.c_str());
    // The member's listing above is what made the friend a member, so memberList has an entry to
    // take the token from.
    owner->SetInfo(
        Transfer::kToken,
        call(Operation::GetLibraryDetails, owner).maps.at("memberList").front().at("token").c_str());
    owner->SetInfo(Transfer::kReadOnly, 0L);
    ASSERT_EQ(call(Operation::UpdateSharedLibraryPermission, owner).fault, "");
    // What is listed already stays as it was; a fresh listing has the change.
    list(libraries);
    ASSERT_EQ(libraries.size(), 1u);
    EXPECT_TRUE(libraries.begin()->second.readOnly);
    SharedItemMap fresh;
    list(fresh);
    EXPECT_FALSE(fresh.at(first.id).readOnly);

    // Without a map nothing is asked.
    member->SetInfo(Transfer::kSharedLibraryMap, static_cast<SharedItemMap*>(nullptr));
    CSyncSoapServer sync;
    EXPECT_NO_THROW(ListSharedLibraries(sync, member));
}

} // namespace
