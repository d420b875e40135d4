#pragma once

#include "foundation/prefs/TypedPreferences.h"
#include <filesystem>

// Where the installer and the customizer put things. The folder that stands for the applications folder and
// the root below which the system's shared folders lie are settings, so that a test installs into a scratch
// root; the user's own folders follow XDG.
namespace Customizer {

inline constexpr const wchar_t* kProductName = L"Quillmark R7";
// The suite's version, which its Version.txt holds too.
extern const char* const kBundledVersion;
extern const int kBuildNumber;

inline constinit Common::CPrefString strApplicationsFolder{"installApplicationsFolder", L"/opt"};
inline constinit Common::CPrefString strSystemRoot{"installSystemRoot", L"/"};
// The customizer's own folder, where an update's patch and the tool that applies it are looked for; empty
// for the one that ships with the program.
inline constinit Common::CPrefString strCustomizerResources{"customizerResourceFolder", L""};

std::filesystem::path ApplicationsFolder();
// The suite's folder in the applications folder.
std::filesystem::path InstalledSuite();
std::filesystem::path CustomizerResources();
// An absolute system path, such as /usr/share/applications, below the system root.
std::filesystem::path SystemPath(std::string_view absolute);

} // namespace Customizer
