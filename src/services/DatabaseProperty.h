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
    ReferenceWindowLayout = 31, // "2" while the last reference window closed showed its PDF.
    SearchPanelOpen = 34,
    SyncUserId = 39,   // The id of the account that last synced the library.
    LastSyncTime = 41, // The server's time, in milliseconds, when the library last took its changes.
    ReferenceUsn = 42, // How far the library has taken in the server's references,
    GroupSetUsn = 47,  // its group sets
    GroupUsn = 48,     // and its groups: the server's update count at the last sync.
    SharedLibraryId = 50,
    SharedLibraryOwner = 51,
    SharedGroups = 53,          // The groups that other accounts share with the library's.
    SharedLibraryReadOnly = 54, // "1" while the library's owner lets this account only read it.
    RecentlyAddedRange = 52,
    LibrarySort = 1000,      // SortSpec::GetXML of the last IDatabaseExtension::SortLibrary.
    TermListPlaces = 1001,   // Of term lists numbered anew, "row:place ...": where each shows among them.
    PanelLayout = 1002,      // The layout that the reference panel comes back in while the list shows alone.
    LibraryUniqueId = -1001, // Made once, when the library is first bound to the sync account.
};

} // namespace OVServices
