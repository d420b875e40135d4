#pragma once

namespace OVServices {

// Texts kept with a library. The engine stores any number; those that are not named here are free.
enum class DatabaseProperty : int {
    GroupPaneWidth = 17,
    UnfiledIncludesSmartGroups = 19,
    LastSyncTime = 41,
    SharedLibraryId = 50,
    SharedLibraryOwner = 51,
    RecentlyAddedDays = 52,
};

} // namespace OVServices
