#pragma once

#include "engine/sync/SyncContext.h"
#include "engine/sync/SyncTask.h"

#include <chrono>
#include <optional>
#include <set>
#include <unordered_map>

namespace Engine {

class RecordDraft;

// Takes the server's items at the front of the chunk queue into the library, with its batch mode on, so
// that nothing of it is sent back.
class ChunkApplier {
public:
    explicit ChunkApplier(SyncContext& context) : m_context(context) {}

    // Applies chunks for about the slice, references in one transaction; true when the front chunk's
    // files are to be fetched first (it stays in front).
    bool applySome(std::chrono::milliseconds slice);
    // In a full or recovery sync, once the server's items of the kind are all queued: what the library has
    // synced and the server no longer lists is deleted, or, with changes of its own or in a recovery, sent
    // again as new. True when anything is to be sent again.
    bool checkClientItems(SyncItemType kind);
    // The server refused the library's changes, as it refuses those of a member who may only read it: its
    // new and changed references, groups and group sets go, and so do its deletions, so that the server's
    // versions come in again. The number after which they come.
    std::int64_t revertLocalChanges();

    // The library's reference that a server's reference, which no item of the library knows, is: the record
    // that its foreign keys name, which has no GUID, where this is a first sync or their contents are the
    // same; or, in a first sync, one of the same content that has none, as in a copy of the library. None of
    // `taken`.
    std::optional<int> matchLocal(const QMWebSync::CSyncChunk& chunk, const std::set<int>& taken) const;
    // The record that a server's reference came from, where its foreign keys name this library: every library
    // names itself in what it sends.
    std::optional<int> recordSentFrom(const QMWebSync::CSyncChunk& chunk) const;

    // The next file or figure of the front chunk to download, which leaves the chunk's list.
    struct Download {
        int record = 0;
        std::string guid;
        QMWebSync::ResourceItem item;
        bool figure = false;
    };
    std::optional<Download> nextDownload();
    // The downloaded file becomes the record's attachment, or replaces the one it was, once its length and
    // checksum are those that the service listed. A failure is the reference's, reported in the outcome.
    void attach(const Download& download);
    // The download failed, or brought another file than the service listed: nothing of it is kept, and the
    // reference is the outcome's failure; `why`, when known, is what the user is told.
    void refuse(const Download& download, const std::wstring& why = {});
    // The download came longer than the service listed, and was stopped there.
    void refuseLonger(const Download& download);
    // The download's file could not be written here, as on a full disk, for the system's `reason`.
    void refuseUnwritten(const Download& download, const std::wstring& reason);
    // The front chunk's files are all there: its number is the library's.
    void finishFetch();
    // The run ends, cancelled or failed, with a download that nobody took in: its file goes.
    void dropUnattached();

private:
    enum class Outcome { Done, Fetch };
    void attachDownloaded(const Download& download, const CPath& downloaded,
                          std::optional<std::uint32_t> checksum);
    void keepLocalFigure(const SyncItem& figure, const std::string& guid, std::int64_t usn);
    // The server's file is one of the record's that went up while the answer was lost, as when the program
    // stopped: a file of the same bytes that has no GUID yet. It is that file's, and isn't sent again.
    bool takeAsSent(int record, const std::string& guid, const QMWebSync::ResourceItem& item);
    // The item's bytes are those of the server, with that checksum.
    void noteSynced(const SyncItem& item, std::uint32_t checksum);
    // The server's reference couldn't be taken in: the library's that it is, which has no GUID, doesn't go
    // up in this run, else the account would hold it twice; the next sync takes the server's again and
    // joins them. Where that can't be told, this throws, and the run ends before anything goes.
    void holdBack(const QMWebSync::CSyncChunk& chunk);
    Outcome applyInSlice(const QMWebSync::CSyncChunk& chunk, Transaction& transaction);
    // Whether a file or figure of the record was added or written here since it last synced.
    static bool filesWrittenHere(Transaction& transaction, int record);
    bool misfits(const QMWebSync::CSyncChunk& chunk, const std::optional<SyncRow>& row);
    void applyAlone(const QMWebSync::CSyncChunk& chunk);
    Outcome applyReference(const QMWebSync::CSyncChunk& chunk, const std::optional<SyncRow>& row,
                           Transaction& transaction);
    Outcome settleBothChanged(const QMWebSync::CSyncChunk& chunk, const SyncRow& row,
                              Transaction& transaction);
    // A file that the server names otherwise, as when someone of a shared library renamed it, takes that
    // name, in the folder that it has.
    void renameFiles(Transaction& transaction, int record, const QMWebSync::CSyncChunk& chunk);
    void setGroups(Transaction& transaction, int record, const QMWebSync::CSyncChunk& chunk, bool serverWins);
    void setPlace(Transaction& transaction, int record, bool trashed);
    Outcome settleUsn(Transaction& transaction, int record, const QMWebSync::CSyncChunk& chunk);
    void expungeResource(Transaction& transaction, const SyncRow& row);
    void applyGroup(const QMWebSync::CSyncChunk& chunk);
    std::optional<SyncRow> adoptGroup(const QMWebSync::CSyncChunk& chunk);
    void applyGroupSet(const QMWebSync::CSyncChunk& chunk);
    // A reference, group or group set, without a trace for the server.
    void deleteLocal(const SyncRow& row);
    void deleteGroup(const SyncRow& row);
    void deleteGroupSet(const SyncRow& row);
    void putGroupInSet(Transaction& transaction, const std::string& groupId, const std::string& parentGuid);
    // Whether the server's change is the newer, by this sync's clocks, in milliseconds; an unknown local time
    // loses.
    bool serverWins(std::int64_t localTime, std::int64_t serverTime) const;
    // For a group or set changed on both sides: whether the server's change is the more recent. On equal ages
    // the library's version stays; one that can't be found counts as changed at the sync's start.
    bool serverIsNewer(std::int64_t localTime, std::int64_t serverTime) const;
    // Whether a group or set that the chunk doesn't simply bring takes the server's version: changed on both
    // sides, and the more recent there. `localTime` is when it was changed here.
    bool takesNewerFromServer(const QMWebSync::CSyncChunk& chunk, const SyncRow& row,
                              std::int64_t localTime) const;
    bool deletedHere(const QMWebSync::CSyncChunk& chunk) const;
    bool wanted(const QMWebSync::CSyncChunk& chunk, const std::optional<SyncRow>& row) const;

    // The reference becomes the server's, settled as one changed on both sides.
    Outcome join(const QMWebSync::CSyncChunk& chunk, int record, Transaction& transaction);

    SyncContext& m_context;
    // The library's references that have no GUID, by the hash of their content, made at the first need.
    mutable std::optional<std::unordered_multimap<std::size_t, int>> m_untracked;
    std::set<int> m_joined;               // Joined, or held back, in this run.
    std::vector<int> m_joinedInSlice;     // Of them, in the slice under way (`applySome`).
    bool m_careful = false;               // One chunk to a transaction, after one failed.
    bool m_fetchFailed = false;           // A file of the front chunk could not be attached.
    std::set<int> m_refusedRecords;       // Whose file could not be attached, in this run.
    std::optional<Download> m_unattached; // Fetched, or being fetched, and not yet taken in or refused.
    // What the server's content adds to the term lists: as the user's own entry of it would, by the
    // preference, read once a slice.
    TermUpdate m_enteredTerms = TermUpdate::Yes;
};

} // namespace Engine
