#pragma once

#include "wordapi/Object.h"

#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

// How the word processor and its add-in meet. The host opens its build of the add-in (below) with
// dlopen(RTLD_LOCAL), on its main thread and with its QApplication running. Each side exports its functions
// as extern "C", and no exception leaves them. The add-in finds the host's with
// dlsym(dlopen(nullptr, RTLD_LAZY), name), so it may export functions of the same names itself.
//
// In a run from the command line (Application::IsUserPresent is false) the host calls wdAutoOpen, opens the
// document, chooses the style and calls each command, letting events pass after each step until
// wdHasPendingWork answers false. The add-in shows no progress window and does no background scanning then.
// An alert other than plain information, or a dialog, counts as a question that nobody can answer: its text
// or title is printed, it is declined, and the run fails. Such a run doesn't listen for events, since another
// word processor may be doing so: answers must come over the connection that the add-in has opened.
namespace Word {

inline constexpr std::string_view kAddInFileName = "QuillmarkInkw.bundle";
// The add-in has a build for each generation of the host, in Folders::modules(). A host loads, from its
// startup folders, the one for the greatest version here that its own major version reaches.
inline constexpr std::pair<int, std::string_view> kAddInBuilds[] = {
    {12, "QuillmarkInkw2008.bundle"},
    {14, "QuillmarkInkw2011.bundle"},
    {15, "QuillmarkInkw2016.bundle"},
    {16, kAddInFileName},
};
// A startup folder holds links to the builds, whatever they are named; the host opens each by the path that
// it leads to, so that a build finds the libraries beside it, and knows it by that file's name.
inline constexpr int kOldestHostWithUserStartup = 15;
// The folders that a host of this version loads add-ins from, in order: for versions 15 and 16, first the
// one below the user's data folder; for each version, the one below the share folder of its installed tree.
// No host is newer than the newest build.
inline std::vector<std::filesystem::path> StartupFolders(const std::filesystem::path& prefix,
                                                         const std::filesystem::path& userData, int version)
{
    const std::filesystem::path below = std::filesystem::path("qmwrite") / "Startup" / "Word";
    std::vector<std::filesystem::path> folders;
    if (version > std::end(kAddInBuilds)[-1].first)
        return folders;
    if (version >= kOldestHostWithUserStartup)
        folders.push_back(userData / below);
    folders.push_back(prefix / "share" / below);
    return folders;
}
// `--style` chooses from the visible dropDown whose id ends so.
inline constexpr std::wstring_view kStyleListSuffix = L"StyleList";

// What the host exports.

// The commands; each answers 0 on success. The argument of the first is a macro's name, a CR and what the
// macro does, that of the second the ribbon template's path, both in UTF-8. A host of version 14 or older
// has no ribbon, and runs only the macros that were registered with it.
inline constexpr int kRegisterMacroCommand = 33142;
inline constexpr int kLoadRibbonCommand = 33144;
inline constexpr int kNewestHostWithoutRibbon = 14;
inline constexpr short kCommandFailed = 5031;
using CommandDispatch = short(int command, const char* argument); // wdCommandDispatch
// No reference is handed over with it.
using GetApplicationObject = Application*(); // wdGetApplicationObject

// What the add-in exports, besides its ribbon callbacks.

// Answers 1 when it has started.
using AutoOpen = short(short flag); // wdAutoOpen
// Called with 1 before the host quits, while the object model still works.
using AutoRemove = void(short flag); // wdAutoRemove
// True from a command's start until all that it asked for, such as a format request, is applied or given up.
using HasPendingWork = bool(); // wdHasPendingWork
// A command, run by its name from a key binding or the command line. The name begins with kMacroPrefix.
inline constexpr std::string_view kMacroPrefix = "QM";
using Macro = void();

} // namespace Word
