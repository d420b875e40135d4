#pragma once

#include "services/RecordId.h"

#include <optional>
#include <string>

class QMimeData;

// What controllers put on the clipboard or in a drag. A library travels as its key, to be looked up among
// the open ones. Any program can have written these bytes, so a Get answers nothing unless they are sound.
namespace Controller::ClipSource {

struct Group {
    OVServices::DatabaseKey library;
    std::string groupSet;
    std::string group;
    bool operator==(const Group&) const = default;
};

struct GroupSet {
    OVServices::DatabaseKey library;
    std::string groupSet;
    bool operator==(const GroupSet&) const = default;
};

inline constexpr const char* kGroupType = "Quillmark.Group";
inline constexpr const char* kGroupSetType = "Quillmark.GroupSet";
// The bytes of IDatabaseScrap.
inline constexpr const char* kRecordListSerializedDataType = "Quillmark.RecordListSerializedData";
// Differs in each run, so a drag from another running copy is not taken for ours.
const char* RecordListSourceType();

void Put(QMimeData& data, const Group& group);
void Put(QMimeData& data, const GroupSet& groupSet);
std::optional<Group> GetGroup(const QMimeData& data);
std::optional<GroupSet> GetGroupSet(const QMimeData& data);

// Names the library whose selected records are being dragged.
void PutRecordListSource(QMimeData& data, OVServices::DatabaseKey library);
std::optional<OVServices::DatabaseKey> GetRecordListSource(const QMimeData& data);

// Whether there are records to paste.
bool ClipboardHasRecords();

} // namespace Controller::ClipSource
