#pragma once

#include "engine/query/Query.h"
#include "engine/store/Library.h"

#include <functional>
#include <span>
#include <string_view>

// Searching, sorting and comparing lists of records.
namespace Engine {

class DuplicateKey;
class SortOrder;
struct ScanSnapshot;
struct Query;

// The matching records of a library or its Trash: those of `scope` in its order, or else all, by number.
std::vector<RecordId> SearchRecords(Library& library, Place place, const Query& query,
                                    const OVServices::IRecordList* scope, OVServices::IProgress* progress);

// Gets the records that a search made aside found, on the main thread.
using SearchedAside = std::function<void(Status status, std::vector<RecordId> found)>;
// SearchRecords without holding up the caller, who is told on the main thread once the records, as they
// were when the search began, have been tested on threads of the pool; those that have left the place
// meanwhile are left out. Where the library can't be read on other threads now or the query searches
// attached files, it is told Status::NotImplemented, and nothing is searched. The searches of all libraries
// are made one after another. Not told when the library closes first. `scope` must not change meanwhile.
// Yielding, it reads as a yielding snapshot does; else on as many threads as a search on the caller's.
void SearchRecordsAside(Library& library, Place place, Query query, CBasePtr<OVServices::IRecordList> scope,
                        bool yielding, SearchedAside done);
// The library's searches aside end at their next report, and those waiting are dropped; none is told.
void StopSearchesAside(const Library& library);

// Records that compare equal keep their order. The ids must stay as they are until it returns: a list that
// the progress window lets other code change is passed as a copy. With a snapshot, as ScanRecords reads it.
std::vector<RecordId> SortRecords(std::span<const RecordId> ids, const SortOrder& order,
                                  OVServices::IProgress* progress, ScanSnapshot* snapshot = nullptr);
// The same as positions in `ids`, for a caller who keeps more for each record.
std::vector<std::uint32_t> SortPositions(std::span<const RecordId> ids, const SortOrder& order,
                                         OVServices::IProgress* progress, ScanSnapshot* snapshot = nullptr);

// One for each id; empty for a record that has gone.
std::vector<std::string> DuplicateKeysOf(std::span<const RecordId> ids, const DuplicateKey& key,
                                         OVServices::IProgress* progress);

// Gets a record's duplicate key, valid during the call only.
using DuplicateKeyReceiver = std::function<void(std::string_view key)>;
// Hands each key that is not empty to a receiver as soon as it is made, so that no list of them is kept. The
// records are read on several threads, with one receiver each, which `makeReceiver` makes on the calling
// thread.
void ReadDuplicateKeys(std::span<const RecordId> ids, const DuplicateKey& key,
                       OVServices::IProgress* progress,
                       const std::function<DuplicateKeyReceiver()>& makeReceiver);

} // namespace Engine
