/*
 * The scans that live formatting runs from its timers, from the cheapest to the most thorough.
 * Each tests the document's settings first and returns true only when something calls for
 * formatting; the caller then does that.
 */
#include "addin/commands/background/ScanTasks.h"

#include "addin/commands/format/TemporaryCitations.h"
#include "addin/document/Fields.h"
#include "addin/document/WTUnformatted.h"
#include "addin/prefs/AddinBuild.h"
#include "citation/UnformattedSpec.h"

namespace {

constexpr int kQuickScanReach = 1024;

} // namespace

bool QuickScan(const WT::DocumentPtr& document)
{
    const Word::RangePtr recent = document->GetSelection()->Range();
    if (!document->settings().ScanUnformattedEnabled() || recent->StoryType() == Word::StoryType::Comments)
        return false;
    // Only the start moves, so the range ends where the selection does. A caret at 5000 has the
    // text from 3976 on searched; one at 300 would give -724, which becomes 0.
    recent->SetStart(std::max(recent->Start() - kQuickScanReach, 0));
    return ConvertTemporaryCitations(document, {recent}, WT::UndoName::InsertCitation);
}

bool ScanChanges(const WT::DocumentPtr& document)
{
    // Some builds leave a document with tracked changes alone until it is formatted by hand.
    const Word::DocumentPtr word = document->GetWordDocument();
    if (CurrentAddinBuild().sparesTrackedRevisions && word->TrackRevisions() && word->HasRevisions())
        return false;
    return document->settings().ScanChangesEnabled() && document->GetDocState().NeedsReformat();
}

bool FullScan(const WT::DocumentPtr& document)
{
    // One match in this story is enough to go on. The wait cursor and the conversion come after
    // it, so a scan that finds nothing doesn't disturb the user.
    if (!document->settings().ScanUnformattedEnabled() ||
        !WTUnformatted(WT::UnformattedSpec(), WholeStoryOf(document->GetSelection()->Range())).Find())
        return false;
    const WT::stWordWaitCursor cursor;
    return ScanUnformatted(document);
}
