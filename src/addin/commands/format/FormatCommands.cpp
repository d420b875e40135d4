/*
 * Runs the commands that format the active document or switch its formatting options, and answers
 * whether those options are on. Formatting goes through DoScanFormat, or through
 * DoScanFormatChanging where a setting changes first: the change is passed as a callback, so that
 * it falls into the same undo step as the format.
 */
#include "addin/commands/format/FormatCommands.h"

#include "addin/commands/Preconditions.h"
#include "addin/commands/background/WTAddinState.h"
#include "addin/commands/format/FormatRequests.h"
#include "addin/document/embedded/CEmbeddedLibraryDatabase.h"

void DoFormatBibliography()
{
    const WT::DocumentPtr document = ValidateActiveDocument();
    ValidateQuillmark();
    const WTSuspendBackgroundTasks suspended;
    DoScanFormat(document, document->settings().GetLayoutSpec(), ScanFirst::Yes, WithFigures::Yes);
}

void DoFormatBibliographyWithStyle(const std::wstring& style)
{
    const WT::DocumentPtr document = ValidateActiveDocument();
    ValidateQuillmark();
    const WTSuspendBackgroundTasks suspended;
    DoScanFormatChanging(
        document,
        [&] {
            // The stored layout is read first, so that only the style changes and the other
            // options are kept.
            WT::LayoutSpec layout = document->settings().GetLayoutSpec();
            layout.Style = style;
            document->settings().UpdateLayoutSpec(layout);
        },
        ScanFirst::No, WithFigures::Yes);
}

void DoQMToggleCategorizeReferences()
{
    const WT::DocumentPtr document = ValidateActiveDocument();
    ValidateQuillmark();
    DoScanFormatChanging(
        document,
        [&] {
            WT::StoredSettings& settings = document->settings();
            WT::LayoutSpec layout = settings.GetLayoutSpec();
            layout.EnableBibliographyCategories = !layout.EnableBibliographyCategories;
            // Groups are stored only on switching on, and only if the document has none: switching
            // off and on again keeps those it has.
            if (layout.EnableBibliographyCategories && !settings.customReferenceGroups.Exists())
                CEmbeddedLibraryDatabase(*document).StoreReferenceGroups(*document);
            settings.UpdateLayoutSpec(layout);
        },
        ScanFirst::No, WithFigures::No);
}

bool DoQMGetToggleCategorizeReferences()
{
    const WT::DocumentPtr document = WT::IDocument::GetActiveDocument();
    // A document without a stored layout counts as off, whatever GetLayoutSpec gives for it.
    return document && document->settings().HasLayoutSpec() &&
           document->settings().GetLayoutSpec().EnableBibliographyCategories;
}

void DoQMToggleLiveFormatting()
{
    const WT::DocumentPtr document = ValidateActiveDocument();
    // Decided before anything changes. A document that has the setting on but isn't marked as
    // looked after counts as off, so the command switches it on.
    const bool enabling = !DoQMGetLiveFormatting();
    const auto toggle = [&] {
        WT::StoredSettings& settings = document->settings();
        WT::LiveFormatSpec liveFormat = settings.GetLiveFormatSpec();
        liveFormat.Enabled = enabling;
        liveFormat.Suspended = false;
        settings.UpdateLiveFormatSpec(liveFormat);
        // Gives the document a stored layout. FormatBibliography would otherwise open the settings
        // dialog for a document that is looked after but has none.
        if (!settings.HasLayoutSpec())
            settings.UpdateLayoutSpec(settings.GetLayoutSpec());
    };
    const WTSuspendBackgroundTasks suspended;
    // Switching off only stores the settings and formats nothing, so it comes before the check for
    // Quillmark.
    if (!enabling)
        return toggle();
    ValidateQuillmark();
    DoScanFormatChanging(document, toggle, ScanFirst::Yes, WithFigures::Yes);
}

bool DoQMGetLiveFormatting()
{
    const WT::DocumentPtr document = WT::IDocument::GetActiveDocument();
    return document && document->settings().IsInkwDocument() && document->settings().LiveFormattingEnabled();
}
