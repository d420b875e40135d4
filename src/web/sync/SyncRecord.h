#pragma once

#include <map>
#include <string>
#include <vector>

namespace QMWebSync {

// One reference as the sync service takes it: its sync markers, its groups and its fields.
struct SyncRecord {
    std::string guid;
    std::string hasBeenRead;
    std::string userRating;
    std::string deleted;              // "1" when it is in the trash
    std::string biblioContentUpdated; // "1" when its fields go too
    std::vector<std::string> groupGuids;
    int referenceType = 0;
    std::wstring styleRun;
    // By field number; the values of a field of several end each in a carriage return but the last.
    std::map<int, std::wstring> fields;
};

// By the record's local id as text, in whose order the records go.
using RecordMap = std::map<std::string, SyncRecord>;

} // namespace QMWebSync
