/*
 * Declares the object that the engine calls when it needs the user interface; EngineLink creates
 * it and hands it over. Two pieces of state tie its methods together. The lock is shared by the
 * locking calls and CanService, and the flag passes from the calls that make or open a library to
 * NotifyLibraryChanged.
 */
#pragma once

#include "desktop/app/engine/InterfaceLock.h"
#include "services/IUIServicesCallback.h"

// Declared outside the namespace, where the class itself lives; only pointers to it are used here.
class ILibraryWindow;

namespace Quillmark {

// Answers what the engine asks of the application.
class IUIServicesCallbackImp : public CBaseObject<IUIServicesCallback> {
public:
    // Locks don't nest: while one is held, of either kind, this answers false and changes nothing.
    // After true, UnlockUI has to follow.
    bool LockUI(std::string_view prompt) override;
    Status UnlockUI() override;
    // Also false when there is no link to a word processor. This lock ends by itself if that link
    // closes.
    bool LockUIFromExternalApp(std::string_view prompt) override;
    CBasePtr<OVServices::IProgress> GetProgressDialog() override;
    CBasePtr<OVServices::IProgress> GetUndoableProgressDialog() override;
    void ActivateApp() override;
    void Help(int helpId) override;
    bool CanService() override;

    // Null when the library couldn't be made, which includes a package that couldn't be prepared.
    CBasePtr<OVServices::IDatabase> CreateLibrary(std::string_view path) override;
    CBasePtr<OVServices::IDatabase> OpenLibrary(std::string_view path) override;
    std::vector<CBasePtr<OVServices::IDatabase>> GetOpenDatabases() override;
    void OpenRecord(const RecordId& id) override;
    void DisplayRecordList(std::string_view libraryPath, CBasePtr<OVServices::IRecordList> records,
                           CBasePtr<OVServices::IRecordList> selected) override;
    CBasePtr<OVServices::IRecordList> GetSelectedRecords() override;
    // Answers NoProperty when the library isn't open, and otherwise whatever status the library's
    // side has put in the request.
    Status StartFindFullTextSession(std::string_view libraryPath, CBasePtr<OVServices::IRecordList> records,
                                    const OVServices::FindFullTextSession& session,
                                    CBasePtr<OVServices::IFindFullTextCallback> callback) override;
    void NotifyLibraryChanged() override;

    bool ValidateStyle(std::string_view name) override;
    // The folder comes back as a phrase that names two places, meant for reading and not for use
    // as a path.
    bool GetStyleList(std::string& folder, std::vector<StyleListEntry>& styles) override;
    std::vector<std::string> GetStyleFavoritesList() override;
    std::string GetCurrentStyle() override;
    void SetCurrentStyle(std::string_view name) override;
    void AddStyleToFavorites(std::string_view name) override;

    bool GetPrefUpdateTermsDuringImport() override;
    void UpdateInkwKeyboardBindings(std::span<const KeyboardBinding, 5> bindings) override;

private:
    CBasePtr<OVServices::IDatabase> noteOpened(const ILibraryWindow* library);

    // The one lock for both kinds, so that UnlockUI needn't know which of them it ends.
    InterfaceLock m_lock;
    bool m_openedLibrary = false; // The add-in needs no notice of what it asked for itself.
};

} // namespace Quillmark
