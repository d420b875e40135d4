#include "addin/document/figures/FigurePlacement.h"

#include "addin/document/Fields.h"
#include "addin/prefs/QMPrefs.h"

namespace {

bool IsExcludedRange(WT::IDocument& document, const Word::RangePtr& range)
{
    return std::ranges::any_of(kFigureTypes, [&](WT::FigureTypes type) {
        const Word::FieldPtr list = FindFigureListField(document, type);
        return list && range->InRange(MakeFieldRange(list));
    });
}

// Only captions in the main text can be cited, so a note's figure stands by the note's mark, and that of a
// text frame at the end.
Word::RangePtr anchorInMainText(const Word::DocumentPtr& document, const Word::RangePtr& citation)
{
    if (citation->StoryType() == Word::StoryType::MainText)
        return citation;
    for (const Word::NotesPtr& notes : {document->Footnotes(), document->ClosingNotes()}) {
        for (const Word::NotePtr& note : notes->Items()) {
            if (citation->InRange(note->Range()))
                return note->Reference();
        }
    }
    return EndOf(document->Content());
}

// Null when no other figure of the paragraph stands in the text.
Word::RangePtr besideNeighbour(WT::IDocument& document, const Word::RangePtr& citation,
                               const std::vector<ReferenceFigurePair>& pairs)
{
    const Word::RangePtr paragraph = citation->Paragraphs()->Last()->Range();
    // A figure that counts as its own follower stays where the user has put it.
    const bool keepsPositions = QMPrefs::nResetFigurePositions != 0;
    Word::RangePtr preceding;
    for (const auto& [reference, figure] : pairs) {
        const Word::RangePtr cited = reference->Result(), whole = MakeFieldRange(figure);
        if (!cited->InRange(paragraph))
            continue;
        if (citation->Start() > cited->Start())
            preceding = whole;
        else if (citation->Start() == cited->Start() && !keepsPositions)
            break;
        else if (!IsExcludedRange(document, whole))
            return StartOf(whole);
    }
    return preceding && !IsExcludedRange(document, preceding) ? EndOf(preceding) : nullptr;
}

Word::RangePtr afterParagraph(const Word::RangePtr& anchor)
{
    const Word::RangePtr paragraph = anchor->Paragraphs()->Last()->Range();
    const int end = paragraph->End();
    const bool hasRoom = anchor->Information(Word::Information::WithInTable)
                             ? anchor->CellRange()->End() > end
                             : paragraph->Next(Word::Unit::Paragraph) &&
                                   !EndOf(paragraph)->Information(Word::Information::WithInTable);
    if (!hasRoom)
        RangeAt(anchor, end - 1, end - 1)->InsertParagraph();
    return RangeAt(anchor, end, end);
}

} // namespace

Word::RangePtr GetNewFigureRange(WT::IDocument& document, const Word::RangePtr& citation,
                                 const std::vector<ReferenceFigurePair>& pairs)
{
    const Word::RangePtr beside = besideNeighbour(document, citation, pairs);
    return beside ? beside : afterParagraph(anchorInMainText(document.GetWordDocument(), citation));
}
