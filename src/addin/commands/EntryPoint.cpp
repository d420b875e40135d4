#include "addin/commands/EntryPoint.h"

#include "addin/commands/ActiveServer.h"
#include "addin/commands/CommandBars.h"
#include "addin/document/WordApp.h"
#include "addin/messages/Failures.h"
#include "addin/messages/InkMessageBox.h"
#include "addin/prefs/AddinBuild.h"
#include "addin/prefs/QMPrefs.h"
#include "platform/settings/PreferenceDomain.h"

#include <QApplication>
#include <QScopedValueRollback>

namespace {

constexpr int kNotEditable = 22063;

bool g_commandRunning = false;

} // namespace

void CallEntryPoint(WT::IServer::Factory factory, const std::function<void()>& body) noexcept
{
    RunGuarded([&] {
        if (!isEditableDocument()) {
            if (CurrentAddinBuild().explainsNotEditable)
                InkMessageBox(LoadString(kNotEditable));
            return;
        }
        if (g_commandRunning)
            return QApplication::beep();
        const QScopedValueRollback running(g_commandRunning, true);
        // Where another process keeps the settings, they are read once for the command.
        if (CurrentAddinBuild().relaysPreferences) {
            QMPrefs::AddinDomain().synchronize();
            PreferenceDomain::application().synchronize();
        }
        WT::IServer::CreateInstance = factory;
        body();
        // A ribbon asks for its states after each of its commands; menus show what a command changed of the
        // document's settings only so, where no change of its text tells them.
        if (!CurrentAddinBuild().hasRibbon)
            UpdateMenuItemStates();
    });
}

void CallEntryPoint(const std::function<void()>& body) noexcept
{
    CallEntryPoint(GetActiveServer(), body);
}

bool IsCommandRunning()
{
    return g_commandRunning;
}

HoldCommands::HoldCommands() : m_wasRunning(std::exchange(g_commandRunning, true)) {}

HoldCommands::~HoldCommands()
{
    g_commandRunning = m_wasRunning;
}
