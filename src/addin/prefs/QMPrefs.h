#pragma once

#include "foundation/prefs/TypedPreferences.h"

// Which citation server the add-in works with.
enum class ServerID { Desktop = 0, Online = 1 };
// A stored id that names none means the desktop application.
ServerID GetActiveServerID();

// The add-in's general options.
namespace QMPrefs {

// The add-in sees the desktop application's settings, and keeps what it changes in a domain of its own.
// Start-up puts that in front with a Common::ScopedPreferenceOverlay.
Platform::PreferenceDomain& AddinDomain();

inline constinit Common::CPrefBool bAutoStart{"AutoStart", false};
inline constinit Common::CPrefBool bShutDownQuillmark{"ShutDownQuillmark", false};
inline constinit Common::CPrefBool bAutoBringToFront{"AutoBringToFront", true};
inline constinit Common::CPrefBool bEnableLiveFormatting{"EnableLiveFormatting", true};
inline constinit Common::CPrefBool bScanUnformatted{"ScanUnformatted", true};
inline constinit Common::CPrefBool bScanChanges{"ScanChanges", true};
inline constinit Common::CPrefInt nResetFigurePositions{"ResetFigurePositions", 0};
inline constinit Common::CPrefBool bHideFieldCodes{"HideFieldCodes", true};
inline constinit Common::CPrefString strDefaultOutputStyle{"DefaultOutputStyle"};
// The citation server's ServerID.
inline constinit Common::CPrefInt nActiveServer{"Active Application", 0};

// Seconds between background scans, from 1 to 3600. A stored value beyond those is corrected.
int ScanInterval();
void SetScanInterval(int seconds);

} // namespace QMPrefs

namespace SharedGroupsPrefs {

// Whether Find Citations, and the choice of a reference for a temporary citation, search the groups shared
// with the user's online account.
inline constinit Common::CPrefBool bSearchSharedGroups{"SearchSharedGroups", false};

} // namespace SharedGroupsPrefs
