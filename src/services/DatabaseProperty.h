#pragma once

namespace OVServices {

// Texts kept with a library. The engine stores any number; those that are not named here are free.
enum class DatabaseProperty : int {
    WindowFrame = 9,
    ReferenceWindowFrame = 11,
    GroupsPaneOpen = 12,
    GroupsPaneWidth = 14,
    DisplayMode = 17,
    UnfiledIncludesSmartGroups = 19,
    LayoutConfiguration = 22,
    LayoutSizes = 29,
    SearchPanelOpen = 34,
    LastSyncTime = 41,
    SharedLibraryId = 50,
    SharedLibraryOwner = 51,
    RecentlyAddedRange = 52,
    LibrarySort = 1000, // SortSpec::GetXML of the last IDatabaseExtension::SortLibrary.
};

} // namespace OVServices
