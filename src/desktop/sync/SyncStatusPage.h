#pragma once

#include <cstdint>
#include <map>
#include <string>

class CSyncController;

// What the sync status window shows, by row.
enum class SyncStatusItem {
    LastSync = 0,
    Status = 1,
    ErrorCode = 2,
    ErrorMessage = 3,
    LimitError = 4,
    LibraryName = 5,
    LocalReferences = 6,
    LocalGroups = 7,
    LocalGroupSets = 8,
    LocalFiles = 9,
    Account = 10,
    ServerReferences = 12,
    ServerGroups = 13,
    ServerGroupSets = 14,
    ServerFiles = 15,
    ReferenceLimit = 16,
    GroupLimit = 17,
    GroupSetLimit = 18,
    StorageLimit = 19,
    Permission = 20,
};

// A row that has no text shows its placeholder.
using SyncStatusInfo = std::map<SyncStatusItem, std::wstring>;

// Fills in what the library and the service tell, as far as the service answers. False when the user
// cancelled signing in.
bool PopulateStatusSettings(CSyncController& controller, SyncStatusInfo& info);

// "0", "12 KB", "1.00 MB", "2.50 GB"; a text that holds no number is unknown.
std::wstring FormatSize(const std::wstring& bytes);
// Milliseconds since 1970, as local time; a time before 1 is "Never".
std::wstring FormatSyncTime(std::int64_t milliseconds);
