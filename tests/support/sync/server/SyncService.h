#pragma once

#include "RequestReader.h"
#include "SyncStore.h"

#include "web/sync/SyncTransport.h"

#include <QString>

#include <atomic>
#include <map>

// Answers the documents of the sync service: one request in, one response out, with the account that the
// address's token names.
class SyncService {
public:
    struct Options {
        std::string devKey, secret;
        QString files; // Where the attachments are kept.
        // What the server has spent answering, and on how many connections, for "Diagnostics.getServerTime".
        const std::atomic<long long>* handlingMicroseconds = nullptr;
        const std::atomic<long long>* connections = nullptr;
        // What the sync state names as the time before which a client must sync all again.
        long long fullSyncBefore = 0;
        // And before which it must send again what the server no longer lists.
        long long recoverySyncBefore = 0;
        // After that many chunk requests, the answers are not "OK" and carry nothing; -1 for never.
        int wholeChunks = -1;
        // References of this title, and groups and group sets of this name, are refused, one by one.
        QString refusedTitle;
        // Sign-ins refused as the account's registration, before they are taken.
        int registrationErrors = 0;
        // How far behind the sign-in's answers say that the time is, in milliseconds: as of a sign-in that
        // long ago, whose token still lives.
        long long signInLag = 0;
        // A chunk lists its items before its expunge notices, as a service may.
        bool itemsFirst = false;
        // Functions whose every call is answered "BUSY", with nothing carried out.
        QStringList busyFunctions;
        // The update count that the sync state gives in place of the library's: "none" leaves it out.
        QString syncStateCount;
    };

    SyncService(SyncStore& store, Options options);

    // `query` holds the address's arguments; `contents` what the reader made of the calls' references;
    // `upload` the file that the request's attachment arrived in, if any; `download` is set to the file whose
    // bytes the response carries.
    void answer(soap* context, const std::map<std::string, std::string>& query, QMWebSync::request& request,
                const RequestReader::Contents& contents, const QString& upload, QMWebSync::response& response,
                QString& download);

private:
    struct Call;
    using Handler = void (SyncService::*)(Call&);
    static const std::map<std::string, Handler>& Handlers();

    void authenticate(Call& call);
    void createAccount(Call& call);
    void refresh(Call& call);
    // The library that a call works on: the caller's own, or the shared one that the address names
    // ("shared_library_id"), of which the caller is one of the people. Writing needs a member who may write.
    enum class Access { Read, Write };
    std::int64_t libraryOf(const Call& call, Access access);

    void syncState(Call& call);
    void accountInfo(Call& call);
    void usage(Call& call);
    void references(Call& call);
    void chunk(Call& call);
    void putReference(Call& call);
    void refuseName(const std::string& name) const;
    void createGroup(Call& call);
    void createGroupSet(Call& call);
    void updateGroup(Call& call);
    void expungeReferences(Call& call);
    void expunge(Call& call);
    void expungeItem(Call& call, std::int64_t id, SyncStore::Item& item);
    void resourceData(Call& call);
    void putResource(Call& call);
    void listLibraries(Call& call);
    void invite(Call& call);
    void libraryDetails(Call& call);
    void reinvite(Call& call);
    void revokeMember(Call& call);
    void libraryPermission(Call& call);
    void groupDetails(Call& call);
    void shareGroup(Call& call);
    void listGroups(Call& call);
    void groupMember(Call& call);
    void activityFeed(Call& call);
    void serverTime(Call& call);

    SyncStore& m_store;
    Options m_options;
    int m_chunksAnswered = 0;
};
