#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Engine {

class Connection;
class Transaction;

enum class SyncItemType { Reference = 1, Figure = 2, File = 4, Group = 8, GroupSet = 16 };

// The bits that say what about an item has changed.
namespace SyncAction {
inline constexpr unsigned Content = 1;
inline constexpr unsigned Groups = 2; // Of a group: the set that it is in.
inline constexpr unsigned Figure = 4;
inline constexpr unsigned Files = 8;
inline constexpr unsigned ReadStatus = 16;
inline constexpr unsigned Rating = 32;
inline constexpr unsigned Trash = 64;
inline constexpr unsigned Name = 128; // Of a file: its name, where Content is its bytes.
} // namespace SyncAction

// Something that is synced, as the library knows it.
struct SyncItem {
    SyncItemType kind;
    int record = 0;   // Of a reference, its figure and its files.
    std::string name; // A group's or a set's id; a file's FileLink::identity.
};

// References, each with the actions that changed it, as SyncTracker::referencesChanged notes them.
using ReferenceChanges = std::vector<std::array<std::int64_t, 2>>;

// Notes, in the transaction that makes a change, what sync will have to send. An item's GUID and update
// number come from the server; deleting an item that has them leaves a tombstone.
class SyncTracker {
public:
    // While the server's changes are applied, items get their rows but nothing counts as a change to send.
    void setBatchMode(bool on) { m_batchMode = on; }
    bool batchMode() const { return m_batchMode; }

    // Of a new item too.
    void changed(Transaction& transaction, const SyncItem& item, unsigned actions) const;
    // Of many references at once, as many calls of changed would: each a record's number and its actions.
    void referencesChanged(Transaction& transaction,
                           std::span<const std::array<std::int64_t, 2>> changes) const;
    // The same for a change stored aside (Library::changeAside), through the connection that stores it: of
    // references given once each, in ascending order, by one that the caller has found may note them.
    static void NoteReferences(Connection& sql, std::int64_t nowMilliseconds,
                               std::span<const std::array<std::int64_t, 2>> changes);
    void deleted(Transaction& transaction, const SyncItem& item) const;
    // With its figure and files, which the server deletes with it.
    void referenceDeleted(Transaction& transaction, int number) const;
    // As if the library had never been synced.
    static void Purge(Transaction& transaction);
    // Throws DatabaseReadOnly when the user may only read the library, as each of those that note a change
    // does.
    void requireMember(const Transaction& transaction) const;

private:
    std::atomic<bool> m_batchMode = false; // Read by threads that add files.
};

} // namespace Engine
