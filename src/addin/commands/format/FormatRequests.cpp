#include "addin/commands/format/FormatRequests.h"

#include "addin/commands/format/FigureLayout.h"
#include "addin/commands/format/FormatResultQueue.h"
#include "addin/commands/format/SettingsCommands.h"
#include "addin/commands/format/TemporaryCitations.h"
#include "addin/document/CitationPlaces.h"
#include "addin/document/Guards.h"
#include "addin/document/WTProgress.h"
#include "addin/document/WordApp.h"
#include "addin/messages/Failures.h"
#include "addin/prefs/QMPrefs.h"

#include <QScopeGuard>

namespace {

enum class Text { Formatting = 22015, UnknownStyle = 22047 };

constexpr int kLastVersionWithoutDocx = 11;

void emptyReferenceLists(WT::IDocument& document)
{
    const WT::stEdit edit(document, WT::UndoName::FormatBibliography);
    for (WTReferenceListImp& list : document.referenceLists().FindAllReferenceLists())
        list.Empty();
}

WT::FormatSpec makeRequest(WT::IDocument& document, const WT::PendingFormat& pending)
{
    WT::FormatSpec spec{.DocName = document.GetDocName(),
                        .DocID = document.GetDocID(),
                        .DocExtension =
                            GetWordVersion(*gWordApp) > kLastVersionWithoutDocx ? L".docx" : L".doc",
                        .Style = pending.layout.Style,
                        .StartingRefnum = pending.layout.StartingRefnum,
                        .SectionCount = document.GetWordDocument()->Sections()->Count(),
                        .FormatFlag = true,
                        .HasCustomReferenceGroups = pending.layout.EnableBibliographyCategories,
                        .RequestID = pending.requestId};
    if (spec.HasCustomReferenceGroups)
        spec.CustomReferenceGroups = document.settings().customReferenceGroups.Get();
    for (const WT::CitationFieldPair& pair : pending.citations)
        spec.Citations.push_back(pair.formatted);
    return spec;
}

} // namespace

void ValidateLayoutStyle(WT::IServer& server, const WT::DocumentPtr& document, WT::LayoutSpec& layout)
{
    if (server.ValidateStyle(layout.Style))
        return;
    // A document whose style nobody chose yet takes the default of a server of its own styles, which knows
    // them once it has been asked.
    if (server.KeepsOwnDefaultStyle() && !document->settings().HasLayoutSpec()) {
        if (const std::wstring style = server.GetCurrentStyle();
            style != layout.Style && server.ValidateStyle(style)) {
            layout.Style = style;
            return;
        }
    }
    {
        const WTProgress::Hidden hidden;
        InkMessageBox(LoadString(Text::UnknownStyle, layout.Style));
    }
    layout = DoBibliographySetupDlg(document, layout);
}

void FormatBibliography(const WT::DocumentPtr& document, WT::LayoutSpec layout)
{
    // Unless a request goes out, none is waited for: that would keep background scanning off.
    auto giveUp = qScopeGuard([&] { document->GetDocState().ResetPendingFormat(); });
    if (document->GetCitations().empty())
        return emptyReferenceLists(*document);

    const CBasePtr<WT::IServer> server = WT::IServer::CreateInstance();
    // One that is looked after, but whose settings were never chosen or have been lost.
    if (document->settings().IsInkwDocument() && !document->settings().HasLayoutSpec() &&
        gWordApp->IsUserPresent())
        layout = DoBibliographySetupDlg(document, layout);
    else
        ValidateLayoutStyle(*server, document, layout);
    const WTProgress::Meter meter;
    // Citations that move are formatted in the step that moves them: one Undo gives back the document as it
    // was, never one with the citations moved and formatted as before.
    std::optional<WT::stUndoRecord> step;
    if (const WT::CitationPlace place = document->GetDocState().PlaceOfCitations(layout.Style);
        WT::HasMisplacedCitations(*document, place)) {
        step.emplace(WT::UndoName::FormatBibliography);
        WT::PlaceCitations(*document, place);
    }
    const WT::PendingFormat& pending =
        document->GetDocState().SetPendingFormat(WT::BuildCitationList(*document), layout);
    WTProgress::Begin(LoadString(Text::Formatting));
    server->FormatBibliography(makeRequest(*document, pending));
    giveUp.dismiss();

    // The disk may keep a settings file for a second under the builds of others. A server of its own styles
    // keeps its own.
    if (!server->KeepsOwnDefaultStyle())
        QMPrefs::strDefaultOutputStyle.setAside(layout.Style);
    if (!document->settings().HasLayoutSpec())
        document->settings().UpdateLayoutSpec(layout);
    // Formatted, it is one of ours: its live formatting is what the preference gives a new document, and the
    // ribbon, the settings and the background scans all say so from now on.
    document->settings().SetInkwDocument();
    if (step)
        FormatResultQueue::shared().ApplyAwaited(document);
}

bool DoScanFormat(const WT::DocumentPtr& document, const WT::LayoutSpec& layout, ScanFirst scanFirst,
                  WithFigures withFigures)
{
    const WTProgress::Meter meter;
    try {
        if (scanFirst == ScanFirst::Yes) {
            document->GetDocState().ResetIgnoredStrings();
            document->settings().ResumeBackgroundScanning();
            ScanUnformatted(document);
        }
        FormatBibliography(document, layout);
        if (withFigures == WithFigures::Yes)
            DoFormatFigures(document);
        return true;
    } catch (const CUserException&) {
        return false;
    }
}

bool DoScanFormatChanging(const WT::DocumentPtr& document, const std::function<void()>& change,
                          ScanFirst scanFirst, WithFigures withFigures)
{
    const WT::stUndoRecord step(WT::UndoName::FormatBibliography);
    change();
    if (!DoScanFormat(document, document->settings().GetLayoutSpec(), scanFirst, withFigures))
        return false;
    FormatResultQueue::shared().ApplyAwaited(document);
    return true;
}

void TriggerLiveFormatting(const WT::DocumentPtr& document)
{
    WT::StoredSettings& settings = document->settings();
    if (!settings.LiveFormattingEnabled())
        return;
    DoScanFormat(document, settings.GetLayoutSpec(), ScanFirst::Yes, WithFigures::No);
    settings.SetInkwDocument();
}
