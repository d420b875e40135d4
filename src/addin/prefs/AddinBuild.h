#pragma once

// The add-in is built once for each generation of the word processor. The builds share every library; a
// build's module names itself when it starts, and what differs between them is read from this table.
enum class AddinBuild { Word2008, Word2011, Word2016, Word16 };

struct AddinBuildTraits {
    AddinBuild build;
    int newestHost;               // The major versions of the word processor that it starts in go up to this,
    bool alsoPrimaryHost;         // and, for the primary build, the version after the one that it skips.
    bool hasRibbon = false;       // Else its commands are macros that it registers with the host.
    bool groupsUndo = false;      // Each command is one undo step.
    bool refusesInFields = false; // An insertion point in a citation, a bibliography or a content control.
    bool explainsNotEditable = false;    // A command in a read-only document says why it does nothing.
    bool makesHyperlinkFields = false;   // Else addresses become entries of the document's hyperlinks.
    bool sparesTrackedRevisions = false; // No background reformat while the document holds revisions.
    bool relaysPreferences = false;      // Preferences are read and written by the relay program, not here.
    bool sandboxed = false;          // It tells the desktop application its keys when the preferences change.
    bool waitsUntilActive = false;   // A command that the desktop application starts waits for the window.
    bool bindsKeysWithMenus = false; // Each time the active server's menus show, else once as it starts.
};

inline constexpr AddinBuildTraits kAddinBuilds[] = {
    {.build = AddinBuild::Word2008,
     .newestHost = 14,
     .alsoPrimaryHost = false,
     .explainsNotEditable = true,
     .relaysPreferences = true},
    {.build = AddinBuild::Word2011,
     .newestHost = 14,
     .alsoPrimaryHost = false,
     .explainsNotEditable = true,
     .makesHyperlinkFields = true,
     .sparesTrackedRevisions = true,
     .bindsKeysWithMenus = true},
    {.build = AddinBuild::Word2016,
     .newestHost = 15,
     .alsoPrimaryHost = false,
     .hasRibbon = true,
     .makesHyperlinkFields = true,
     .sandboxed = true,
     .waitsUntilActive = true},
    {.build = AddinBuild::Word16,
     .newestHost = 14,
     .alsoPrimaryHost = true,
     .hasRibbon = true,
     .groupsUndo = true,
     .refusesInFields = true,
     .sandboxed = true,
     .waitsUntilActive = true},
};

// Word16 until a build's module has started.
const AddinBuildTraits& CurrentAddinBuild();
void SetCurrentAddinBuild(AddinBuild build);
const AddinBuildTraits& TraitsOf(AddinBuild build);
// Whether the build starts in a host of that major version.
bool StartsIn(const AddinBuildTraits& build, int hostVersion);
