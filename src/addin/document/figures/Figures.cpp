/*
 * Inserts figures and cites them, arranges them as the layout asks, and turns them into ordinary
 * text. DoInsertFigures puts each figure where its citation suggests; FormatFigures later deletes
 * uncited ones and arranges the rest by their first references. Both ask IsInline whether a type
 * stands in the text or in its list. A FigureList is a snapshot, so the layout steps let MoveField
 * replace the fields in its pairs as they go. Cross-references are updated after figures and
 * captions are done, since they repeat the numbers.
 */
#include "addin/document/figures/Figures.h"

#include "addin/document/Fields.h"
#include "addin/document/WTProgress.h"
#include "addin/document/figures/Captions.h"
#include "addin/document/figures/FigurePlacement.h"
#include "addin/document/figures/SavedBookmarks.h"
#include "addin/messages/Failures.h"
#include "foundation/text/QtText.h"

#include <QFileInfo>
#include <QScopeGuard>

using WT::FigureTypes;

namespace {

enum class Text { InsertingFigure = 22010 };

// The word processor looks into a file without an extension, and links what it can't draw.
bool IsPictureFormat(const std::wstring& path)
{
    static const QStringList kExtensions =
        QString("pdf emf wmf jpg jpeg jfif jpe png bmp dib rle bmz gif gfa emz "
                "wmz pcz pcd pcx cdr cgm eps fpx wpg tif tiff pct pict mix ai")
            .split(' ');
    const QString extension = QFileInfo(ToQString(path)).suffix();
    // Only what follows the last dot counts, in either case: scan.v2.TIF is added as a picture,
    // while report.xlsx is embedded as an object.
    return extension.isEmpty() || kExtensions.contains(extension, Qt::CaseInsensitive);
}

Word::FieldPtr InsertFieldedFigure(WT::IDocument& document, const WT::FigureLayoutSpec& layout,
                                   const Word::RangePtr& place, const WT::Figure& figure)
{
    const Word::FieldPtr field = AddAddinField(place, MakeFieldCode(figure));
    // If a later step throws, the guard takes the field out again, so that no figure without
    // picture or caption stays behind.
    auto remove = qScopeGuard([&] { field->Delete(); }); // The file may be gone.
    const Word::RangePtr paragraph = field->Result();
    // The picture needs a paragraph inside the field, as captions are added above or below a
    // paragraph. The Normal style keeps that of the surrounding text, such as a heading's, away
    // from it.
    paragraph->InsertParagraph();
    paragraph->SetStyle(document.GetWordDocument()->Styles()->Item(Word::BuiltinStyle::Normal));
    const Word::InlineShapesPtr shapes = paragraph->InlineShapes();
    const Word::InlineShapePtr shape =
        IsPictureFormat(figure.Image) ? shapes->AddPicture(figure.Image) : shapes->AddOLEObject(figure.Image);
    // A locked link is passed over when fields are updated, so the picture stays as it was
    // inserted even if its file changes or goes away.
    if (const Word::FieldPtr link = shape->Field())
        link->SetLocked(true);
    InsertCaption(field, figure, layout);
    remove.dismiss();
    return field;
}

Word::FieldPtr insertInText(WT::IDocument& document, const WT::FigureLayoutSpec& layout,
                            const WT::Figure& figure)
{
    const Word::RangePtr caret = document.GetSelection()->Range();
    const std::vector<ReferenceFigurePair> pairs = GetFigureList(document, figure.Type).pairs;
    Word::FieldPtr field = FindLinkedFigureField(document, figure);
    if (!field)
        return InsertFieldedFigure(document, layout, GetNewFigureRange(document, caret, pairs), figure);
    // A figure already present moves only if the new citation becomes its first: with the first
    // reference at 500, a caret at 200 moves it and one at 800 doesn't. Positions count from the
    // start of a story, so a caret in a note can't be compared and leaves the figure alone.
    const auto cited = std::ranges::find(pairs, field, &ReferenceFigurePair::figure);
    if (cited != pairs.end() && caret->StoryType() == Word::StoryType::MainText &&
        caret->Start() < cited->reference->Result()->Start())
        MoveField(field, GetNewFigureRange(document, caret, pairs));
    return field;
}

Word::FieldPtr insertInList(WT::IDocument& document, const WT::FigureLayoutSpec& layout,
                            const WT::Figure& figure)
{
    if (const Word::FieldPtr field = FindLinkedFigureField(document, figure))
        return field;
    // New figures simply go to the end of the list; layOutInList puts them in order when
    // FormatFigures runs.
    return InsertFieldedFigure(document, layout,
                               EndOf(ProvideFigureListField(document, figure.Type)->Result()), figure);
}

void insertAndCite(WT::IDocument& document, const WT::FigureLayoutSpec& layout, const WT::Figure& figure)
{
    const Word::FieldPtr field =
        (IsInline(figure.Type, layout) ? insertInText : insertInList)(document, layout, figure);
    // The place is counted after the insertion, since a new caption shifts those behind it.
    // Without one there is nothing to refer to, and no empty brackets are typed.
    const int caption = FindCaptionID(document.GetWordDocument(), field, figure.Type);
    if (caption == 0)
        return;
    const Word::SelectionPtr selection = document.GetSelection();
    selection->TypeText(L"(");
    selection->InsertCrossReference(GetCaptionType(figure.Type), caption);
    selection->TypeText(L")");
}

void layOutInText(WT::IDocument& document, FigureTypes type, std::vector<ReferenceFigurePair>& pairs)
{
    // Fetched before the moves, because this may replace a placeholder with a list and so change
    // the document.
    const Word::FieldPtr list = GetFigureListField(document, type);
    // MoveField updates the pair itself, so later rounds look for neighbours by the fields that
    // exist now and not by deleted ones.
    for (ReferenceFigurePair& pair : pairs)
        MoveField(pair.figure, GetNewFigureRange(document, pair.reference->Result(), pairs));
    // The cited figures have left the list by now, so this hides what remains of it, such as the
    // heading. layOutInList shows it again.
    if (list)
        list->Result()->Font()->SetHidden(true);
}

// One after the other, from where the first of those already in the list stands.
void layOutInList(WT::IDocument& document, FigureTypes type, std::vector<ReferenceFigurePair>& pairs)
{
    const Word::FieldPtr list = ProvideFigureListField(document, type);
    // Starting at the first figure and not at the top leaves the heading, and whatever else stands
    // above the figures, in its place. With no cited figure in the list yet, they go to its end.
    Word::RangePtr next = EndOf(list->Result());
    for (const ReferenceFigurePair& pair : pairs) {
        const Word::RangePtr whole = MakeFieldRange(pair.figure);
        if (whole->InRange(list->Result()) && whole->Start() < next->Start())
            next = StartOf(whole);
    }
    for (ReferenceFigurePair& pair : pairs) {
        // If the list holds C, A, B and the text cites A, B, C, then A goes before C, B goes
        // behind A, and C is in place already, so MoveField leaves it alone.
        MoveField(pair.figure, next);
        next = EndOf(MakeFieldRange(pair.figure));
    }
    list->Result()->Font()->SetHidden(false);
}

void unlinkWithBookmarks(const Word::FieldPtr& field)
{
    // The bookmarks have to go first, since an unlinked field has no result left to find them by.
    DeleteBookmarks(field->Result());
    field->Unlink();
}

} // namespace

void DoInsertFigures(WT::IDocument& document, std::span<const WT::Figure> figures,
                     const WT::FigureLayoutSpec& layout)
{
    // Typing could replace selected text, so the citations go behind it.
    document.GetSelection()->Collapse(Word::CollapseDirection::End);
    const WTProgress::Meter meter;
    const int total = static_cast<int>(figures.size());
    int done = 0;
    try {
        for (const FigureTypes type : kFigureTypes) {
            for (const WT::Figure& figure : figures) {
                if (figure.Type != type)
                    continue;
                // The third of four figures takes the progress from 50 to 75 percent. With no
                // figures the loop body isn't reached, so nothing is divided by zero.
                WTProgress::Begin(LoadString(Text::InsertingFigure, done + 1, total), 1, 100 * done / total,
                                  100 * (done + 1) / total);
                insertAndCite(document, layout, figure);
                ++done;
                WTProgress::Step();
            }
        }
    } catch (const CUserException&) {
        // The caller still has to lay out what was inserted.
    }
}

void FormatFigures(WT::IDocument& document, const WT::FigureLayoutSpec& layout,
                   RebuildCaptions rebuildCaptions)
{
    for (const FigureTypes type : kFigureTypes) {
        FigureList figures = GetFigureList(document, type);
        for (const Word::FieldPtr& figure : figures.unreferenced)
            figure->Delete();
        // Only a type without any figures is skipped. If uncited ones were just deleted, the
        // numbers of the remaining captions may have changed, and the references still need their
        // update.
        if (figures.pairs.empty() && figures.unreferenced.empty())
            continue;
        if (IsInline(type, layout))
            layOutInText(document, type, figures.pairs);
        else if (!figures.pairs.empty())
            layOutInList(document, type, figures.pairs);
        for (const ReferenceFigurePair& pair : figures.pairs) {
            if (rebuildCaptions == RebuildCaptions::Yes)
                RebuildCaption(document.GetWordDocument(), pair.figure, type, layout);
        }
        UpdateCrossReferences(document);
    }
    // These tables repeat captions and their pages, so they wait until both loops over figures are
    // through.
    for (const Word::TableOfFiguresPtr& table : document.GetWordDocument()->TablesOfFigures()->Items())
        table->Update();
}

// One pass over the fields, each read only as far as the longest tag.
bool HasFigureFields(WT::IDocument& document)
{
    std::vector<std::wstring_view> tags;
    for (const FigureTypes type : kFigureTypes)
        tags.insert(tags.end(), {GetFigureTag(type), GetFigureListTag(type)});
    const auto longest = static_cast<int>(std::ranges::max(tags, {}, &std::wstring_view::size).size());
    for (const Word::RangePtr& story : document.GetStoryRanges()) {
        for (const Word::FieldPtr& field : story->Fields()->Items()) {
            const Word::RangePtr code = field->Code();
            // This shortens the range and not the code itself. The minimum keeps it from reaching
            // past the end of a short code.
            code->SetEnd(std::min(code->End(), code->Start() + longest));
            const std::wstring start = code->Text();
            if (std::ranges::any_of(tags, [&](std::wstring_view tag) { return start.starts_with(tag); }))
                return true;
        }
    }
    return false;
}

void UnlinkFigures(WT::IDocument& document)
{
    for (const FigureTypes type : kFigureTypes) {
        // The references are found through bookmarks that unlinkWithBookmarks deletes, so the list
        // must be complete before the first figure is unlinked.
        const FigureList figures = GetFigureList(document, type);
        for (const ReferenceFigurePair& pair : figures.pairs)
            pair.reference->Unlink();
        for (const Word::FieldPtr& reference : figures.laterReferences)
            reference->Unlink();
        // Covers uncited figures as well, which the pairs leave out. The list that may enclose
        // them comes last.
        for (const Word::FieldPtr& figure : GetFigureFields(document, type))
            unlinkWithBookmarks(figure);
        if (const Word::FieldPtr list = FindFigureListField(document, type))
            unlinkWithBookmarks(list);
    }
}
