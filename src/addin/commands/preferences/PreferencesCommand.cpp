/*
 * Shows the preferences dialog and puts the outcome into effect: it switches the add-in to the
 * chosen server, binds the shortcut keys in the word processor and notifies the desktop
 * application. One table of shortcuts feeds both the dialog's list and the key bindings, while
 * macro names and labels come from the server's command descriptions. BindCommandKeys asks the
 * active server for its macros, so it has to run after the dialog has stored the choice of server.
 */
#include "addin/commands/preferences/PreferencesCommand.h"

#include "addin/commands/ActiveServer.h"
#include "addin/commands/CommandBars.h"
#include "addin/commands/RibbonState.h"
#include "addin/commands/background/WTAddinState.h"
#include "addin/dialogs/preferences/CPreferencesDlg.h"
#include "addin/document/WordApp.h"
#include "addin/link/IServerSink.h"
#include "addin/messages/Failures.h"
#include "addin/prefs/AddinBuild.h"
#include "addin/prefs/QMKeyboardPrefs.h"
#include "addin/prefs/QMPrefs.h"
#include "foundation/text/TextPieces.h"
#include "platform/settings/PreferenceDomain.h"
#include "wordapi/Keys.h"

#include <QDateTime>

namespace {

using namespace QMKeyboardPrefs;

struct Shortcut {
    // Points to a preference with static storage, as a constexpr table requires; the key itself is
    // read through value() at each use.
    const CProfileHotKey* preference;
    int command;         // For LoadActiveServerDescription.
    bool isBound = true; // Else it is a key of the desktop application.
};

// In the order of the dialog.
constexpr Shortcut kShortcuts[] = {
    {&kGoToQuillmark, 3},
    {&kGoToWordProcessor, 15, false},
    {&kFindCitations, 1},
    {&kInsertSelectedCitations, 4},
    {&kInsertNote, 6},
    {&kInsertFigure, 11},
    {&kUpdateBibliography, 32},
    {&kFormatBibliography, 2},
    {&kToggleLiveFormatting, 42},
    {&kLiveFormattingDialog, 43},
    {&kToggleCategorizeReferences, 40},
    {&kCategorizeReferencesDialog, 41},
    {&kEditCitations, 5},
    {&kEditCitedReferences, 7},
    {&kUnformatCitations, 8},
    {&kRemoveCodes, 9},
    {&kExportEmbeddedLibrary, 10},
    {&kVenuefit, 12},
    {&kPreferences, 13},
    {&kHelp, 14},
};

// Positions in a description split at carriage returns, counted from 0: "A\rB\rC\rD" has the macro
// A, the label C and the purpose D.
enum class DescriptionField { Macro = 0, Label = 2, Purpose = 3 };

// Empty for a command that the server doesn't have.
std::wstring describe(const Shortcut& shortcut, DescriptionField field, ServerID server = GetActiveServerID())
{
    const std::wstring description = LoadServerDescription(server, shortcut.command);
    const std::vector<std::wstring_view> fields = Common::Split(description, L'\r');
    const auto index = static_cast<std::size_t>(field);
    // A description that is too short gives an empty string: with two fields the macro is found,
    // but the label at 2 is not. The field is copied because the views point into the local
    // description.
    return index < fields.size() ? std::wstring(fields[index]) : std::wstring();
}

// Leaves the macro with that key alone, or with none for 0. True when anything has changed.
bool BindKey(const Word::KeyBindingsPtr& bindings, const std::wstring& macro, int keyCode)
{
    bool changed = false;
    // A macro may have several keys, so all bindings are looked through. With the macro on keys 10
    // and 20 and 20 wanted, 10 is cleared and 20 stays.
    for (const Word::KeyBindingPtr& binding : bindings->Items()) {
        if (binding->Command() == macro && binding->KeyCode() != keyCode) {
            binding->Clear();
            changed = true;
        }
    }
    // For 0 the loop has already cleared the macro's keys, and there is no new one to bind.
    if (keyCode == 0)
        return changed;
    // A free key gets a new binding, and a key held by another macro is taken over. One that
    // already runs this macro is left alone, so repeating the call with the same key reports no
    // change.
    const Word::KeyBindingPtr bound = bindings->Key(keyCode);
    if (!bound)
        bindings->Add(macro, keyCode);
    else if (bound->Command() != macro)
        bound->Rebind(macro);
    else
        return changed;
    return true;
}

} // namespace

void BindCommandKeys()
{
    bool changed = false;
    for (const Shortcut& shortcut : kShortcuts) {
        if (!shortcut.isBound)
            continue;
        std::wstring macro = describe(shortcut, DescriptionField::Macro);
        int keyCode = BuildKeyCode(shortcut.preference->value());
        // A command that the active server lacks loses the key that the desktop application's had.
        if (macro.empty()) {
            macro = describe(shortcut, DescriptionField::Macro, ServerID::Desktop);
            keyCode = 0;
        }
        // Neither server names a macro, so there is nothing to bind or to clear.
        if (macro.empty())
            continue;
        try {
            // The operator |= calls BindKey even when `changed` is already true; a
            // short-circuiting || with `changed` in front would stop binding after the first
            // change.
            changed |= BindKey(gWordApp->KeyBindings(), macro, keyCode);
        } catch (const Word::Error&) {
            // A key that the word processor refuses doesn't keep the others from being bound.
        }
    }
    // The template is written only after a change, not when all the keys were in place already.
    if (changed)
        gWordApp->NormalTemplate()->Save();
}

void ShowActiveApplicationUI()
{
    // CreateInstance is itself replaced here: later calls to it, such as those of the format
    // commands, get the server chosen now.
    WT::IServer::CreateInstance = GetActiveServer();
    theApp.SetAppName(GetActiveServerName());
    // Put off to the event loop, so that the interface is updated after the running command has
    // returned. Each update is guarded by itself, so that a failure in one doesn't keep the next
    // from running.
    QTimer::singleShot(0, [] {
        RunGuarded(ShowActiveServerTab);
        RunGuarded(ShowActiveServerCommandBars);
        RunGuarded(UpdateRibbonControls);
    });
}

void DoPreferences()
{
    const WTSuspendBackgroundTasks suspended;
    std::vector<KeyboardPrefItem> items;
    for (const Shortcut& shortcut : kShortcuts) {
        // A command without a label in the active server's description is left out of the dialog.
        if (std::wstring label = describe(shortcut, DescriptionField::Label); !label.empty())
            items.push_back({shortcut.preference, std::move(label),
                             describe(shortcut, DescriptionField::Purpose), shortcut.preference->value()});
    }
    // Copied before the dialog opens, since the dialog may change the preference and the old value
    // is needed for comparison.
    const int server = QMPrefs::nActiveServer;
    if (CPreferencesDlg(std::move(items)).DoModal() != DialogResult::Ok)
        return;
    const bool serverChanged = QMPrefs::nActiveServer != server;
    if (serverChanged)
        ShowActiveApplicationUI();

    const bool sandboxed = CurrentAddinBuild().sandboxed;
    if (sandboxed)
        QMPrefs::AddinDomain().setValue("KeybindingsTimestamp", QDateTime::currentDateTimeUtc());
    BindCommandKeys();
    // Without an active sink nobody is notified, but the keys have been bound by then.
    if (const CBasePtr<WT::IServerSink> sink = WT::IServerSink::GetActiveInstance()) {
        // Otherwise the desktop application reads the keys from the settings that it shares with the add-in.
        if (sandboxed)
            sink->OnChangeSandboxedPrefs({kGoToWordProcessor.value(), kInsertSelectedCitations.value(),
                                          kFormatBibliography.value(), kExportEmbeddedLibrary.value(),
                                          kPreferences.value()});
        else
            sink->OnChangePrefs();
        // Sent in addition to the notice about the preferences, and after it.
        if (serverChanged)
            sink->OnApplicationChanged();
    }
    if (!sandboxed)
        QTimer::singleShot(0, [] { RunGuarded(UpdateRibbonControls); });
}
