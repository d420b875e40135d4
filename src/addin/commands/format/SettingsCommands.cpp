/*
 * Shows the dialogs for a document's bibliography settings, style, reference categories and live
 * formatting, and stores what the user chose. Where the choice affects the formatted text, it is
 * stored through DoScanFormatChanging, in one undo step with the format. DoBibliographySetupDlg
 * differs: it is called while a format or a figure layout is under way, so it starts no format
 * itself but returns the chosen layout to its caller.
 */
#include "addin/commands/format/SettingsCommands.h"

#include "addin/commands/Preconditions.h"
#include "addin/commands/RibbonState.h"
#include "addin/commands/background/WTAddinState.h"
#include "addin/commands/format/FormatCommands.h"
#include "addin/commands/format/FormatRequests.h"
#include "addin/dialogs/bibliography/CFormatBibliographyDlg.h"
#include "addin/dialogs/bibliography/StyleBrowserDialogController.h"
#include "addin/dialogs/categories/CConfigureBibliographyCategoriesDlg.h"
#include "addin/dialogs/preferences/CLiveFormatPrefsDlg.h"
#include "addin/document/WTProgress.h"
#include "addin/document/embedded/CEmbeddedLibraryDatabase.h"
#include "addin/prefs/QMPrefs.h"

namespace {

using Documents = CFormatBibliographyDlg::Documents;

// Its live-formatting switch acts at once, so that this follows Cancel too; a document left as it was isn't
// marked as looked after.
void storeLiveFormatting(const CFormatBibliographyDlg& dialog)
{
    WT::StoredSettings& settings = dialog.document()->settings();
    if (!(settings.GetLiveFormatSpec() == dialog.liveFormatSpec()))
        settings.UpdateLiveFormatSpec(dialog.liveFormatSpec());
}

void store(const CFormatBibliographyDlg& dialog)
{
    dialog.document()->settings().UpdateLayoutSpec(dialog.layoutSpec());
    storeLiveFormatting(dialog);
    dialog.document()->settings().SetInkwDocument();
    // The delimiters go to the server, not into the document's settings.
    WT::IServer::CreateInstance()->SetDelimiterPrefs(dialog.leftDelimiter(), dialog.rightDelimiter());
    RefreshOutputStyle();
}

void configureBibliography(const WT::DocumentPtr& first, Documents documents)
{
    ValidateQuillmark();
    const WTSuspendBackgroundTasks suspended;
    CFormatBibliographyDlg dialog(first, first->settings().GetLayoutSpec(), documents);
    if (dialog.DoModal() != DialogResult::Ok)
        return storeLiveFormatting(dialog);
    // With Documents::All the user may have moved on to another document, so from here on the
    // dialog's document counts, not `first`.
    const WT::DocumentPtr& document = dialog.document();
    if (document != first)
        document->GetWordDocument()->Activate();
    // Compared before store() overwrites the old style. Going from style A to B lays the figures
    // out anew; keeping A and changing other options leaves them alone.
    const bool isOtherStyle = document->settings().GetLayoutSpec().Style != dialog.layoutSpec().Style;
    DoScanFormatChanging(document, [&] { store(dialog); }, ScanFirst::Yes, WithFigures{isOtherStyle});
}

} // namespace

void DoShowBibliographySettingsDlg()
{
    configureBibliography(ValidateActiveDocument(), Documents::All);
}

void ConfigureBibliographyOf(const WT::DocumentPtr& document)
{
    configureBibliography(document, Documents::OnlyThis);
}

WT::LayoutSpec DoBibliographySetupDlg(const WT::DocumentPtr& document, const WT::LayoutSpec& layout)
{
    // A format may be showing its progress at this point; the display stays hidden until this
    // function returns.
    const WTProgress::Hidden hidden;
    const WT::stRestoreScreenUpdating screen;
    CFormatBibliographyDlg dialog(document, layout, Documents::OnlyThis);
    if (dialog.DoModal() != DialogResult::Ok) {
        storeLiveFormatting(dialog);
        // Ends the format that asked for the settings: DoScanFormat catches this and returns
        // false, and DoScanFormatChanging then doesn't wait for a result.
        throw CUserException();
    }
    store(dialog);
    return dialog.layoutSpec();
}

void DoSelectStyleDlg()
{
    const WTSuspendBackgroundTasks suspended;
    StyleBrowserDialogController browser(GetCurrentStyle());
    if (browser.DoModal() != DialogResult::Ok)
        return;
    ValidateActiveDocument()->settings().SetInkwDocument();
    // Stores a layout with the new style before it formats, so that the document just marked isn't
    // taken for one whose settings are missing.
    DoFormatBibliographyWithStyle(browser.selectedStyle());
}

void DoQMConfigureReferenceCategoriesDlg()
{
    const WT::DocumentPtr document = ValidateActiveDocument();
    ValidateQuillmark();
    const WTSuspendBackgroundTasks suspended;
    // The dialog works on this object. The groups reach the document only through
    // StoreReferenceGroups in the callback below, so Cancel stores none and Undo covers them
    // together with the format.
    CEmbeddedLibraryDatabase database(*document);
    if (CConfigureBibliographyCategoriesDlg(database).DoModal() != DialogResult::Ok)
        return;
    DoScanFormatChanging(
        document,
        [&] {
            database.StoreReferenceGroups(*document);
            WT::LayoutSpec layout = document->settings().GetLayoutSpec();
            // Confirming the dialog also switches the categories on, if they were off.
            layout.EnableBibliographyCategories = true;
            document->settings().UpdateLayoutSpec(layout);
        },
        ScanFirst::No, WithFigures::No);
}

void DoQMConfigureLiveFormattingDlg()
{
    const WT::DocumentPtr document = ValidateActiveDocument();
    const WTSuspendBackgroundTasks suspended;
    // Read whole and written back whole: the dialog sets two of its values, and the others, such
    // as Enabled, keep theirs.
    WT::LiveFormatSpec live = document->settings().GetLiveFormatSpec();
    CLiveFormatPrefsDlg dialog({live.ScanUnformatted, live.ScanChanges, QMPrefs::ScanInterval()});
    if (dialog.DoModal() != DialogResult::Ok)
        return;
    const ScanSettings chosen = dialog.settings();
    live.ScanUnformatted = chosen.scanUnformatted;
    live.ScanChanges = chosen.scanChanges;
    document->settings().UpdateLiveFormatSpec(live);
    // The interval is kept in the preferences rather than in the document, so it isn't part of the
    // spec stored above.
    QMPrefs::SetScanInterval(chosen.scanInterval);
}
