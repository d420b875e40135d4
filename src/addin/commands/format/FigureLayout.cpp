/*
 * Fetches the figure layout for a document's output style and applies it to the figures in one
 * edit. The command form adds the checks on the active document and keeps background tasks off
 * meanwhile.
 */
#include "addin/commands/format/FigureLayout.h"

#include "addin/commands/Preconditions.h"
#include "addin/commands/background/WTAddinState.h"
#include "addin/commands/format/FormatRequests.h"
#include "addin/document/Guards.h"
#include "addin/document/figures/Figures.h"

std::optional<WT::FigureLayoutSpec> GetFigureLayout(const WT::DocumentPtr& document)
{
    const CBasePtr<WT::IServer> server = WT::IServer::CreateInstance();
    WT::LayoutSpec layout = document->settings().GetLayoutSpec();
    // May change the style in this local copy, after asking the user, so the layout is fetched
    // only afterwards. Cancelling there throws CUserException out of this function.
    ValidateLayoutStyle(*server, document, layout);
    return server->GetFigureLayout(layout.Style);
}

void DoFormatFigures(const WT::DocumentPtr& document)
{
    // Asking the server would wait for the format request that it is working on.
    if (!HasFigureFields(*document))
        return;
    // Without a layout no edit is opened, and the figures stay as they are.
    if (const std::optional<WT::FigureLayoutSpec> layout = GetFigureLayout(document)) {
        const WT::stWordWaitCursor cursor;
        const WT::stEdit edit(*document, WT::UndoName::UpdateFigures);
        FormatFigures(*document, *layout, RebuildCaptions::Yes);
    }
}

void DoUpdateFigures()
{
    const WT::DocumentPtr document = ValidateActiveDocument();
    ValidateQuillmark();
    const WTSuspendBackgroundTasks suspended;
    DoFormatFigures(document);
}
