/*
 * Replaces temporary citations in the text with citation fields in three passes: it collects the
 * matches from all the ranges, resolves each to its citations, and then writes the fields. The
 * edit is opened only for the last pass, when it is known that there is something to write.
 */
#include "addin/commands/format/TemporaryCitations.h"

#include "addin/commands/format/CitationResolver.h"
#include "addin/document/WTProgress.h"
#include "addin/document/WTUnformatted.h"

namespace {

enum class Text { Scanning = 22006, Inserting = 22007, Resolving = 22008 };

// Finding, resolving and inserting each take a third of the bar.
constexpr int kThird = 33;

struct CitationRangePair {
    Word::RangePtr range;
    // Empty until the match is resolved; a pair that is still empty then is dropped.
    std::vector<WT::Citation> citations;
};

void DoScanRange(const Word::RangePtr& range, const WT::UnformattedSpec& syntax,
                 std::vector<CitationRangePair>& found)
{
    WTUnformatted search(syntax, range);
    while (const Word::RangePtr match = search.Find())
        found.push_back({match, {}});
}

} // namespace

bool ConvertTemporaryCitations(const WT::DocumentPtr& document, const std::vector<Word::RangePtr>& searched,
                               WT::UndoName undoName)
{
    const WT::UnformattedSpec syntax;
    std::vector<CitationRangePair> found;
    WTProgress::Begin(LoadString(Text::Scanning), searched.size(), 0, kThird);
    for (const Word::RangePtr& range : searched) {
        DoScanRange(range, syntax, found);
        WTProgress::Step();
    }

    // From here on the steps count matches, no longer searched ranges. Resolving moves the bar
    // from 33 to 66, and inserting goes on from there.
    WTProgress::Begin(LoadString(Text::Resolving), found.size(), kThird, 2 * kThird);
    CitationResolver resolver(document, syntax);
    for (auto& [range, citations] : found) {
        WTProgress::Step();
        citations = resolver.ProcessMatch(range);
    }
    // A match that gave no citations stays in the text as it is. If none is left, the function
    // returns before opening an edit.
    std::erase_if(found, [](const CitationRangePair& pair) { return pair.citations.empty(); });
    if (found.empty())
        return false;

    const WT::stEdit edit(*document, undoName);
    WTProgress::Begin(LoadString(Text::Inserting), found.size(), 2 * kThird);
    // Written from the last match to the first, so that a new field doesn't shift the text of
    // those still to come: with matches at 10 and 50, the one at 50 is written first and the other
    // is still at 10.
    for (auto pair = found.rbegin(); pair != found.rend(); ++pair) {
        WTProgress::Step();
        // Built in a statement of its own, because the citations are moved away in the call to
        // InsertFormatted.
        const std::wstring text = syntax.MakeUnformatted(pair->citations);
        document->GetDocState().NoteConverted(pair->range);
        document->InsertFormatted(pair->range, text, std::move(pair->citations));
    }
    return true;
}

bool ScanUnformatted(const WT::DocumentPtr& document)
{
    return ConvertTemporaryCitations(document, document->GetStoryRanges(),
                                     WT::UndoName::ScanForTemporaryCitations);
}
