#pragma once

#include "engine/store/SyncTracker.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Engine {

class Library;
class Transaction;

// The bits of a synced item's state.
namespace SyncState {
inline constexpr unsigned Conflict = 2;         // Both sides changed its content; the user chooses.
inline constexpr unsigned ResourcesPending = 4; // Its files and figure are still to be sent.
} // namespace SyncState

// What sync knows of one item of the library.
struct SyncRow {
    SyncItem item;
    std::string guid; // Empty until the server has seen it.
    std::int64_t usn = 0;
    unsigned state = 0;
    unsigned actions = 0; // SyncAction bits of the changes not yet sent.
    std::int64_t revision = 0;
    std::string sentGuid; // Of a new item that went to the server: the GUID that it went with.
    // Of a file or figure: the CRC-32 of its bytes as they were when the library last synced them.
    std::optional<std::uint32_t> syncedChecksum;
    // Milliseconds of the local clock; 0 when nothing was noted.
    std::int64_t changedAt = 0, groupsAt = 0, readStatusAt = 0, ratingAt = 0, trashAt = 0;
};

// An item that was deleted here after the server had it.
struct SyncTombstone {
    std::string guid;
    SyncItemType kind;
    std::int64_t usn = 0;
};

// Reads and writes the rows that the SyncTracker keeps. Kinds are masks of SyncItemType bits.
class SyncItems {
public:
    explicit SyncItems(const Library& library) : m_library(library) {}

    // Not yet on the server; at most `most`, of the records after `after`.
    std::vector<SyncRow> fresh(unsigned kinds, std::int64_t most = -1, int after = -1) const;
    // On the server, with changes to send; items in conflict are not among them.
    std::vector<SyncRow> changed(unsigned kinds, std::int64_t most = -1, int after = -1) const;
    // New and changed items of every kind, and expunged ones, as `sql`, the library's connection or a reader
    // of its own, has them; with `most`, no more than that of each of the three.
    static std::int64_t countChanges(Connection& sql, std::int64_t most = -1);
    bool hasChanges() const;
    // Whether any item has been to the server or has gone to it, as in a first sync that was broken off.
    bool anyOnServer() const;
    // On the server, with nothing to send.
    std::vector<SyncRow> synced(unsigned kinds) const;
    std::vector<SyncRow> withState(unsigned state, unsigned kinds) const;
    // The references in conflict, as withState would find them, read from the file again only after the
    // library has been written: the library window asks at every bringing up to date of its commands.
    std::int64_t countConflicts() const;
    std::vector<SyncTombstone> expunged(unsigned kinds) const;
    // Whether the item of that GUID was deleted here and its deletion is yet to be sent.
    bool isExpunged(std::string_view guid) const;
    std::optional<SyncRow> byGuid(std::string_view guid) const;
    // A new item that went to the server with that GUID, and whose answer never came.
    std::optional<SyncRow> bySentGuid(std::string_view guid) const;
    std::optional<SyncRow> of(const SyncItem& item) const;

    // The item is the server's of that GUID; its row is made when it has none.
    static void identify(Transaction& transaction, const SyncItem& item, std::string_view guid,
                         std::int64_t usn);
    static void setUsn(Transaction& transaction, const SyncItem& item, std::int64_t usn);
    static void setSentGuid(Transaction& transaction, const SyncItem& item, std::string_view guid);
    // What was sent of the item has reached the server: the changes noted since (its revision moved on)
    // stay to be sent. A file or figure went with the bytes of that checksum.
    static void sent(Transaction& transaction, const SyncRow& row, std::string_view guid, std::int64_t usn,
                     std::optional<std::uint32_t> checksum = std::nullopt);
    // The file or figure has the bytes of that checksum, as the server has them.
    static void setSyncedChecksum(Transaction& transaction, const SyncItem& item, std::uint32_t checksum);
    // Of a reference: the sums of its fields as the server has them, empty when not known. Once set, the sums
    // that it was sent with are no longer kept.
    std::string fieldSums(const SyncItem& item) const;
    static void setFieldSums(Transaction& transaction, const SyncItem& item, std::string_view sums);
    // Of a reference that is being sent: the sums of its fields as they go, kept before they go, so that a
    // server's copy that came of them, its answer lost, is told from the other side's change. A new
    // reference's are its sums, as the server has them once it has taken it; a synced one's are kept beside
    // its sums, for as long as it stands at the number that it went from (`sentSums`).
    static void setSentSums(Transaction& transaction, const SyncRow& row, std::string_view sums);
    // Those of a synced reference, empty when it went with none since it was at its number.
    std::string sentSums(const SyncRow& row) const;
    static void setState(Transaction& transaction, const SyncItem& item, unsigned state);
    // The item is as the server has it, with nothing of it left to be sent.
    static void asOnTheServer(Transaction& transaction, const SyncItem& item);
    // Marks every action, for an item to be sent whole.
    static void markChanged(Transaction& transaction, const SyncItem& item, unsigned actions);
    // Sync forgets the item, which stays in the library; sent again, it is a new one.
    static void forget(Transaction& transaction, const SyncItem& item);
    static void forgetTombstone(Transaction& transaction, std::string_view guid);
    // The deletion of the reference has reached the server.
    static void noteGone(Transaction& transaction, std::string_view guid);
    // Whether the reference was one of those, which it is no longer.
    static bool cameBack(Transaction& transaction, std::string_view guid);

private:
    const Library& m_library;
};

} // namespace Engine
