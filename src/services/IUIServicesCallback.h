#pragma once

#include "services/IBase.h"
#include "services/IDatabase.h"
#include "services/IFindFullTextCallback.h"
#include "services/RecordId.h"
#include "services/Status.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Quillmark {

// A command's shortcut in the add-in.
struct KeyboardBinding {
    enum Modifier : std::uint32_t { Command = 0x100, Shift = 0x200, Option = 0x800, Control = 0x1000 };

    char16_t key = 0; // 0 for none.
    std::uint32_t modifiers = 0;
};

struct StyleListEntry {
    std::string name;
    std::string category;
};

// What the engine may ask of the application. Nothing here throws.
class IUIServicesCallback : public Orvane::IBase {
public:
    // A progress window that can't be cancelled. Locks don't nest.
    virtual bool LockUI(std::string_view prompt) = 0;
    virtual Status UnlockUI() = 0;
    // A lock for the add-in, which goes on working after the call has returned. It ends with UnlockUI, or
    // when the word processor goes away.
    virtual bool LockUIFromExternalApp(std::string_view prompt) = 0;
    virtual CBasePtr<OVServices::IProgress> GetProgressDialog() = 0;
    // For work that a cancel leaves as it found it, as a wait for another program: Cancel asks nothing.
    virtual CBasePtr<OVServices::IProgress> GetUndoableProgressDialog() = 0;
    virtual void ActivateApp() = 0;
    virtual void Help(int helpId) = 0;
    // False while the application is modal or busy.
    virtual bool CanService() = 0;

    // These open a window. Null when the library could not be opened; the user has been told why.
    virtual CBasePtr<OVServices::IDatabase> CreateLibrary(std::string_view path) = 0;
    virtual CBasePtr<OVServices::IDatabase> OpenLibrary(std::string_view path) = 0;
    // The libraries that have a window, front to back.
    virtual std::vector<CBasePtr<OVServices::IDatabase>> GetOpenDatabases() = 0;
    virtual void OpenRecord(const RecordId& id) = 0;
    virtual void DisplayRecordList(std::string_view libraryPath, CBasePtr<OVServices::IRecordList> records,
                                   CBasePtr<OVServices::IRecordList> selected) = 0;
    // The selection in the front library window; null when there is no such window.
    virtual CBasePtr<OVServices::IRecordList> GetSelectedRecords() = 0;
    // Finds the full texts of the records in the window of the library at the path, with the session's
    // settings; the callback is told when the run ends. NoProperty without such a window, Failed while
    // another session runs or when the run doesn't start, as for a library that can't be written.
    virtual Status StartFindFullTextSession(std::string_view libraryPath,
                                            CBasePtr<OVServices::IRecordList> records,
                                            const OVServices::FindFullTextSession& session,
                                            CBasePtr<OVServices::IFindFullTextCallback> callback) = 0;
    virtual void NotifyLibraryChanged() = 0;

    virtual bool ValidateStyle(std::string_view name) = 0;
    virtual bool GetStyleList(std::string& folder, std::vector<StyleListEntry>& styles) = 0;
    virtual std::vector<std::string> GetStyleFavoritesList() = 0;
    virtual std::string GetCurrentStyle() = 0;
    virtual void SetCurrentStyle(std::string_view name) = 0;
    virtual void AddStyleToFavorites(std::string_view name) = 0;

    virtual bool GetPrefUpdateTermsDuringImport() = 0;
    // For Return to Word, Insert Selected Citations, Format Bibliography, Import and Preferences.
    virtual void UpdateInkwKeyboardBindings(std::span<const KeyboardBinding, 5> bindings) = 0;
};

} // namespace Quillmark
