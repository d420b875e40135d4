// What the word processor calls to start and stop the add-in.

#include "addin/Module.h"

#include "addin/commands/Session.h"
#include "addin/document/WordApp.h"
#include "addin/messages/Failures.h"
#include "addin/messages/InkMessageBox.h"
#include "foundation/strings/StringTables.h"
#include "platform/Folders.h"
#include "wordapi/AddIn.h"

#include <dlfcn.h>

namespace {

constexpr int kLastOldVersion = 14;
constexpr int kCurrentVersion = 16;

std::unique_ptr<Session> g_session;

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

void MyAutoOpen(const Word::ApplicationPtr& application, Word::CommandDispatch& dispatch)
{
    Common::ReadNewStringTables();
    if (!application)
        RefuseCommand(wLocalString("IDS_ADDIN_INCOMPATIBLE"));
    if (const int version = GetWordVersion(*application);
        version > kLastOldVersion && version != kCurrentVersion)
        throw CUserException();
    ownModule();
    g_session = std::make_unique<Session>(application);
    dispatch(Word::kLoadRibbonCommand, qUtf8Printable(ribbonTemplate()));
}

void MyAutoClose()
{
    const Word::ApplicationPtr application = gWordApp;
    g_session.reset();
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
