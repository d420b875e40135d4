#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace QMWebSync {

// What an item of the service is; the numbers are the service's order of the lists.
enum SyncChunkType {
    kChunkGroup = 0,
    kChunkGroupSet = 1,
    kChunkExpungedGroup = 2,
    kChunkExpungedGroupSet = 3,
    kChunkReference = 4,
    kChunkExpungedReference = 5,
    kChunkExpungedFile = 6,
    kChunkExpungedFigure = 7,
};

// One file or figure of a reference, as the service lists it.
struct ResourceItem {
    std::wstring name;
    std::wstring checksum; // As the service writes it.
    std::int64_t usn = 0;
    std::int64_t updated = 0; // Milliseconds of the service's clock.
    std::int64_t size = -1;   // -1 when the service gave none.
};

// One item that goes to or comes from the sync service: a reference with its fields, a group, a group set,
// or the notice that one of them, a file or a figure was expunged. Texts are UTF-8 unless wide; a value
// that the service didn't send is empty.
struct CSyncChunk {
    SyncChunkType kind = kChunkReference;
    std::string id;      // The local record number, while a reference travels to the service.
    std::string failure; // Why the service refused the reference that went to it.
    std::string guid;
    std::int64_t usn = 0;
    std::int64_t created = 0, updated = 0; // Milliseconds of the service's clock.

    // A reference's markers: "1" for read, "0" to "5" for the rating, "1" for the trash.
    std::string hasBeenRead;
    std::string userRating;
    std::string deleted;
    std::string biblioContentUpdated; // "1" when the fields travel too.
    std::int64_t readStatusUpdated = 0, ratingUpdated = 0, trashUpdated = 0, groupMembershipUpdated = 0;
    std::vector<std::string> groupGuids;
    std::map<std::string, ResourceItem> files;   // By the resource's GUID.
    std::map<std::string, ResourceItem> figures; // A reference has at most one.
    // Where a reference came from: the id of the desktop's library and its record number there, and those
    // of the online library. Each is empty when the service gave none.
    struct ForeignKeys {
        std::string library, record, onlineLibrary, onlineRecord;
        // The desktop's two are known.
        bool fromDesktop() const { return !library.empty() && !record.empty(); }
    } foreignKeys;

    // A group's or a set's.
    std::string name;
    std::string parentGuid;
    std::string groupType; // "2" smart, "3" combined, else plain.
    std::string spec;
    bool isShared = false;

    // A reference's bibliographic data: its type, its fields' plain texts by field number (the values of a
    // field of several separated by carriage returns) and the character styles of them all.
    int referenceType = 0;
    std::map<int, std::wstring> fields;
    std::wstring styleRun;

    bool hasContent() const { return biblioContentUpdated == "1"; }
    bool isDeleted() const { return deleted == "1"; }
    bool isExpunge() const
    {
        return kind != kChunkGroup && kind != kChunkGroupSet && kind != kChunkReference;
    }
};

// References by their local record number as text, or by GUID, in whose order they go.
using RecordMap = std::map<std::string, CSyncChunk>;
// What the service sent and the library has yet to take.
using ChunkQueue = std::deque<CSyncChunk>;

// The engine's group type (3 plain, 4 smart, 8 combined) of the service's.
int GroupTypeOf(const std::string& wireType);

// A decimal number at the start of the text, after blanks; 0 without one.
std::int64_t NumberOf(std::wstring_view text);

} // namespace QMWebSync
