/*
 * Carries out what the engine asks by passing it to the interface lock, the document controller,
 * the style provider and the add-in. Work that may throw is wrapped in RunReportingFailures,
 * either directly or through guarded and askStyles, which also supply an empty answer. A library
 * made or opened here goes through noteOpened, whose flag keeps the next NotifyLibraryChanged from
 * telling the add-in.
 */
#include "desktop/app/engine/IUIServicesCallbackImp.h"

#include "desktop/app/QMApplicationDelegate.h"
#include "desktop/app/commands/InkwellCommands.h"
#include "desktop/shell/addin/AddinEvents.h"
#include "desktop/shell/documents/NewLibraryPanel.h"
#include "desktop/shell/documents/QMDocumentController.h"
#include "desktop/shell/features/IStyleProvider.h"
#include "desktop/shell/library/ImportMessages.h"
#include "desktop/shell/windows/ApplicationState.h"
#include "foundation/failure/StatusError.h"
#include "foundation/files/FileExtensions.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseService.h"
#include "sharedkit/QMHelpContext.h"
#include "widgets/progress/ProgressCallback.h"

using OVServices::IDatabase;
using OVServices::IRecordList;

namespace Quillmark {
namespace {

// No exception may reach the engine: a failure is reported, and answers false, null or empty.
template <class Action>
auto guarded(Action action)
{
    // Given its empty value first, because an exception skips the assignment below. The action
    // must therefore return a type that has a default value, which rules out void.
    std::invoke_result_t<Action> result{};
    RunReportingFailures([&] { result = action(); });
    return result;
}

// Calls one operation of the style provider, and answers an empty Result if there is no provider
// or the operation fails. Parameters and arguments are deduced separately, so that an argument
// need only convert to its parameter and not match it exactly.
template <class Result, class... Parameters, class... Arguments>
Result askStyles(Result (IStyleProvider::*operation)(Parameters...), Arguments... arguments)
{
    const auto ask = [&] {
        auto* styles = Providers::application().find<IStyleProvider>();
        return styles ? (styles->*operation)(arguments...) : Result();
    };
    // An operation without a result can't go through guarded, which needs a value to store.
    if constexpr (std::is_void_v<Result>)
        RunReportingFailures(ask);
    else
        return guarded(ask);
}

QMDocumentController& documents()
{
    return QMDocumentController::shared();
}

// Work that a cancel leaves as it found it gives up once the program is asked to end, as its Cancel would:
// a wait for a word processor that has stopped would otherwise hold the end until its grace runs out, and
// what the user typed would be lost with the program.
class GivesUpAtTheEnd final : public CBaseObject<OVServices::IProgress> {
public:
    explicit GivesUpAtTheEnd(CBasePtr<OVServices::IProgress> progress) : m_progress(std::move(progress)) {}

    // Beginning and ending are passed on unchanged; only the three calls that ask whether to go on
    // can be answered here.
    void BeginProgress(int minimum, int maximum, std::string_view prompt) override
    {
        m_progress->BeginProgress(minimum, maximum, prompt);
    }
    void BeginProgressNoCancel(int minimum, int maximum, std::string_view prompt) override
    {
        m_progress->BeginProgressNoCancel(minimum, maximum, prompt);
    }
    void EndProgress() override { m_progress->EndProgress(); }
    // Once the end is asked for, the answer is false without consulting the wrapped progress, and
    // the caller takes that for a cancel.
    bool IncrementProgress() override { return goesOn() && m_progress->IncrementProgress(); }
    bool UpdateProgress(int value) override { return goesOn() && m_progress->UpdateProgress(value); }
    bool CheckProgress() override { return goesOn() && m_progress->CheckProgress(); }
    bool IsIndeterminate() const override { return m_progress->IsIndeterminate(); }

private:
    // Asked anew at every step, so an end that is requested in the middle of the work is noticed
    // at the next one.
    static bool goesOn() { return !QMApplicationDelegate::isEndingUnasked(); }

    CBasePtr<OVServices::IProgress> m_progress;
};

} // namespace

bool IUIServicesCallbackImp::LockUI(std::string_view prompt)
{
    return m_lock.lock(ToQString(prompt));
}

// Ends a lock of either kind; Failed means that none was held, which can be so when the word
// processor's link has closed first.
Status IUIServicesCallbackImp::UnlockUI()
{
    return m_lock.unlock() ? Status::Ok : Status::Failed;
}

bool IUIServicesCallbackImp::LockUIFromExternalApp(std::string_view prompt)
{
    return m_lock.lockForWordProcessor(ToQString(prompt));
}

// Not wrapped in GivesUpAtTheEnd, unlike the undoable one: a request to end the program doesn't by
// itself make this progress answer false.
CBasePtr<OVServices::IProgress> IUIServicesCallbackImp::GetProgressDialog()
{
    return CreateProgressCallback();
}

CBasePtr<OVServices::IProgress> IUIServicesCallbackImp::GetUndoableProgressDialog()
{
    return CreateInstance<GivesUpAtTheEnd>(CreateUndoableProgress());
}

void IUIServicesCallbackImp::ActivateApp()
{
    ActivateApplication();
}

void IUIServicesCallbackImp::Help(int helpId)
{
    RunReportingFailures([&] { QMHelpContext::shared().showTopic(QString::number(helpId)); });
}

// While the word processor holds the lock the answer is yes, even if the application counts as
// busy. A lock taken through LockUI gets no such exception.
bool IUIServicesCallbackImp::CanService()
{
    return m_lock.isHeldByWordProcessor() || !IsApplicationBusy();
}

CBasePtr<IDatabase> IUIServicesCallbackImp::CreateLibrary(std::string_view path)
{
    return guarded([&] {
        CPath library{std::string(path)};
        // A package has to be prepared before there is a library to make in it; the path that
        // comes back takes the place of the one asked for, and an empty one means that nothing is
        // made.
        if (HasPathExtension(library, {L"qmkp"}))
            library = NewLibraryPanel::preparePackage(library);
        return noteOpened(library.empty() ? nullptr : documents().newDocument(library));
    });
}

CBasePtr<IDatabase> IUIServicesCallbackImp::OpenLibrary(std::string_view path)
{
    return guarded([&] { return noteOpened(documents().openDocumentWithContentsOfFile(std::string(path))); });
}

std::vector<CBasePtr<IDatabase>> IUIServicesCallbackImp::GetOpenDatabases()
{
    // The list is handed over only when complete: if one library fails, the answer is an empty
    // list and not the part gathered so far.
    return guarded([] {
        std::vector<CBasePtr<IDatabase>> databases;
        for (const ILibraryWindow* library : documents().libraryDocuments())
            databases.push_back(library->getDatabase());
        return databases;
    });
}

void IUIServicesCallbackImp::OpenRecord(const RecordId& id)
{
    // Finds the window by way of the record's database and that database's key. If the library
    // isn't open in a window, nothing happens.
    RunReportingFailures([&] {
        CBasePtr<IDatabase> database;
        FailOnError(GetDatabaseService()->GetDatabase(id, database));
        if (ILibraryWindow* library = documents().documentForDatabase(database->GetKey()))
            library->editReferences(GetDatabaseService()->CreateRecordList({&id, 1}));
    });
}

void IUIServicesCallbackImp::DisplayRecordList(std::string_view libraryPath, CBasePtr<IRecordList> records,
                                               CBasePtr<IRecordList> selected)
{
    RunReportingFailures([&] {
        // The library must already be open; this doesn't open it.
        if (ILibraryWindow* library = documents().documentForFileName(std::string(libraryPath)))
            library->displayRecordList(records, selected);
    });
}

CBasePtr<IRecordList> IUIServicesCallbackImp::GetSelectedRecords()
{
    const ILibraryWindow* library = documents().frontDocument();
    return library ? guarded([&] { return library->GetSelectedRecordList(); }) : nullptr;
}

Status IUIServicesCallbackImp::StartFindFullTextSession(std::string_view libraryPath,
                                                        CBasePtr<IRecordList> records,
                                                        const OVServices::FindFullTextSession& session,
                                                        CBasePtr<OVServices::IFindFullTextCallback> callback)
{
    ILibraryWindow* library = documents().documentForFileName(std::string(libraryPath));
    if (!library)
        return Status::NoProperty;
    ::StartFindFullTextSession request{
        .records = std::move(records), .session = session, .callback = callback};
    // The receiver answers through the status in the request, which is a local variable here, so
    // it has to set it before Send returns.
    RunReportingFailures([&] { library->messages().Send(request); });
    return request.status;
}

void IUIServicesCallbackImp::NotifyLibraryChanged()
{
    // Reading the flag also clears it, so one opening silences one notice: after OpenLibrary the
    // first change isn't sent to the add-in, and the second is.
    if (!std::exchange(m_openedLibrary, false))
        SendAE2Addin(AddinEvent::LibraryChanged);
}

bool IUIServicesCallbackImp::ValidateStyle(std::string_view name)
{
    return askStyles(&IStyleProvider::ValidateStyle, name);
}

// Where they are: the user's own folder, whose styles hide shipped ones of their names, and the shipped one.
bool IUIServicesCallbackImp::GetStyleList(std::string& folder, std::vector<StyleListEntry>& styles)
{
    folder = Common::ToUTF8(wLocalString("%1 and %2", Common::Preferences::strStylesFolder.value(),
                                         Common::Preferences::GetDefaultContentFilePath(L"Styles").wide()));
    styles = askStyles(&IStyleProvider::GetStyleList);
    // True even when the list is empty, for want of a provider or after a failure.
    return true;
}

std::vector<std::string> IUIServicesCallbackImp::GetStyleFavoritesList()
{
    return askStyles(&IStyleProvider::GetStyleFavoritesList);
}

std::string IUIServicesCallbackImp::GetCurrentStyle()
{
    return askStyles(&IStyleProvider::GetCurrentStyle);
}

void IUIServicesCallbackImp::SetCurrentStyle(std::string_view name)
{
    askStyles(&IStyleProvider::SetCurrentStyle, name);
}

void IUIServicesCallbackImp::AddStyleToFavorites(std::string_view name)
{
    askStyles(&IStyleProvider::AddStyleToFavorites, name);
}

bool IUIServicesCallbackImp::GetPrefUpdateTermsDuringImport()
{
    return Common::Preferences::bUpdateTermsOnImport;
}

void IUIServicesCallbackImp::UpdateInkwKeyboardBindings(std::span<const KeyboardBinding, 5> bindings)
{
    // Without this feature the bindings are dropped.
    if (auto* commands = Providers::application().find<InkwellCommands>())
        commands->setKeyboardBindings(bindings);
}

// A library that wasn't opened leaves the flag alone; otherwise a failed request would swallow the
// notice of the user's next change.
CBasePtr<IDatabase> IUIServicesCallbackImp::noteOpened(const ILibraryWindow* library)
{
    if (!library)
        return nullptr;
    m_openedLibrary = true;
    return library->getUserDatabase();
}

} // namespace Quillmark
