// What the word processor calls to start and stop the add-in.

#include "addin/Module.h"

#include "addin/commands/Session.h"
#include "addin/document/WordApp.h"
#include "addin/messages/Failures.h"
#include "addin/messages/InkMessageBox.h"
#include "addin/prefs/AddinBuild.h"
#include "foundation/strings/StringTables.h"
#include "foundation/text/TextPieces.h"
#include "foundation/text/Utf8.h"
#include "platform/Folders.h"
#include "platform/settings/PreferenceRelay.h"
#include "wordapi/AddIn.h"

#include <QScopeGuard>

#include <dlfcn.h>

#include <span>

namespace {

// Each build's module is compiled with its name.
constexpr AddinBuild kBuild = AddinBuild::QUILLMARK_ADDIN_BUILD;

// What a build without a ribbon registers as macros, for each server in turn: the numbers of commands'
// descriptions, then commands by name alone. The online library has no Go to Quillmark.
constexpr int kDesktopCommands[] = {3, 1, 4, 6, 11, 32, 2, 40, 41, 42, 43, 5, 7, 8, 9, 10, 12, 13, 14};
constexpr const char* kDesktopNames[] = {
    "QMChangeOutputStyle",
    "QMDefaultFormat",
    "QMAuthorYearFormat",
    "QMExcludeAuthor",
    "QMExcludeYear",
    "QMExcludeAuthorYear",
    "QMShowOnlyInBibliography",
    // The menus' Import Embedded Library, which has no shortcut of its own.
    "QMImportEmbeddedLibrary",
};
constexpr int kOnlineCommands[] = {17, 16, 20, 33, 18, 19, 21, 22, 23, 24, 26, 27};
constexpr const char* kOnlineNames[] = {"QMWChangeOutputStyle", "QMWExcludeAuthor", "QMWExcludeYear"};

std::unique_ptr<Session> g_session;
std::unique_ptr<Platform::PreferenceRelay> g_relay;

template <class Function>
Function* hostFunction(const char* name)
{
    static void* const host = dlopen(nullptr, RTLD_LAZY);
    return reinterpret_cast<Function*>(dlsym(host, name));
}

// Never unloaded, since the word processor may still hold objects whose code lies here.
void* pinModule()
{
    Dl_info module{};
    dladdr(reinterpret_cast<void*>(&pinModule), &module);
    return dlopen(module.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

void* ownModule()
{
    static void* const module = pinModule();
    return module;
}

QString ribbonTemplate()
{
    return Platform::Folders::resources() + "/addin/Ribbon.xml";
}

[[noreturn]] void ThrowInitializationError(int code)
{
    std::wstring text = wLocalString("IDS_ADDIN_INCOMPATIBLE");
    if (code != 0)
        text += L"\n\n" + wLocalString("IDS_ADDIN_ERROR_CODE", code);
    RefuseCommand(text);
}

// The name, and what the command is called in the menus.
std::string registrationOf(int command)
{
    const std::wstring description = LoadString(command);
    const std::vector<std::wstring_view> fields = Common::Split(description, L'\r');
    const std::wstring_view name = fields.empty() ? L"" : fields[0];
    const std::wstring_view label = fields.size() > 2 ? fields[2] : L"";
    return Common::ToUTF8(name) + '\r' + Common::ToUTF8(label);
}

void registerMacros(Word::CommandDispatch& dispatch)
{
    std::vector<std::string> registrations;
    const auto add = [&](std::span<const int> commands, std::span<const char* const> names) {
        std::ranges::transform(commands, std::back_inserter(registrations), registrationOf);
        for (const char* name : names)
            registrations.push_back(std::string(name) + '\r' + name);
    };
    add(kDesktopCommands, kDesktopNames);
    add(kOnlineCommands, kOnlineNames);
    // Those made before a refusal stay.
    for (const std::string& registration : registrations) {
        if (const short result = dispatch(Word::kRegisterMacroCommand, registration.c_str()); result != 0)
            ThrowInitializationError(result);
    }
}

void MyAutoOpen(const Word::ApplicationPtr& application, Word::CommandDispatch& dispatch)
{
    Common::ReadNewStringTables();
    if (!application)
        ThrowInitializationError(0);
    // A host that is too new is declined without a word: another build is for it.
    if (!StartsIn(TraitsOf(kBuild), GetWordVersion(*application)))
        throw CUserException();
    SetCurrentAddinBuild(kBuild);
    ownModule();
    // The macros come first. A host that refuses one is told that the add-in didn't start and never stops it,
    // so that nothing made for it may be left running, and a later start begins afresh.
    auto undo = qScopeGuard([] {
        g_session.reset();
        PreferenceDomain::UseStorage(nullptr);
        g_relay.reset();
    });
    if (!CurrentAddinBuild().hasRibbon)
        registerMacros(dispatch);
    if (CurrentAddinBuild().relaysPreferences) {
        // Each command reads the settings from it, and waits with the host's wait cursor for one that is
        // slow.
        g_relay = std::make_unique<Platform::PreferenceRelay>(
            Platform::Folders::programs() + "/qmprefsrelay", [](bool waiting) {
                static std::optional<Word::Cursor> before;
                if (!gWordApp)
                    return;
                if (waiting && !before)
                    before = gWordApp->Cursor(), gWordApp->SetCursor(Word::Cursor::Wait);
                else if (!waiting && before)
                    gWordApp->SetCursor(*std::exchange(before, std::nullopt));
            });
        PreferenceDomain::UseStorage(g_relay.get());
    }
    g_session = std::make_unique<Session>(application);
    if (CurrentAddinBuild().hasRibbon)
        dispatch(Word::kLoadRibbonCommand, qUtf8Printable(ribbonTemplate()));
    undo.dismiss();
}

void MyAutoClose()
{
    const Word::ApplicationPtr application = gWordApp;
    g_session.reset();
    PreferenceDomain::UseStorage(nullptr);
    g_relay.reset();
    if (CurrentAddinBuild().hasRibbon)
        application->RemoveAddIn(ribbonTemplate().toStdWString());
}

} // namespace

void* FindExport(const std::string& name)
{
    return dlsym(ownModule(), name.c_str());
}

extern "C" {

short wdAutoOpen(short)
{
    auto* dispatch = hostFunction<Word::CommandDispatch>("wdCommandDispatch");
    auto* getApplication = hostFunction<Word::GetApplicationObject>("wdGetApplicationObject");
    return g_session ||
           (dispatch && getApplication && RunGuarded([&] { MyAutoOpen(getApplication(), *dispatch); }));
}

void wdAutoRemove(short flag)
{
    if (flag != 0 && g_session)
        RunGuarded(MyAutoClose);
}

bool wdHasPendingWork()
{
    return g_session && g_session->hasPendingWork();
}

} // extern "C"
