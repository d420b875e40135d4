/*
 * Finds figure fields and figure lists by the tags that begin their codes, and matches figures
 * with the references that cite them. Fields are gathered story by story, and GetFigureList
 * follows each reference through its bookmark to the figure that holds it. The lookups for a list
 * build on each other: FindFigureListField only searches, GetFigureListField also replaces
 * placeholders, and ProvideFigureListField adds a list with a heading if there still is none. The
 * fields returned are live objects, so MoveField, which copies and deletes, also replaces the
 * caller's field.
 */
#include "addin/document/figures/FigureFields.h"

#include "addin/document/Fields.h"
#include "addin/document/WordApp.h"
#include "addin/document/figures/SavedBookmarks.h"
#include "addin/messages/InkMessageBox.h"

#include <sstream>

using WT::FigureTypes;

namespace {

// String resources for the headings of lists that ProvideFigureListField adds.
enum class Text { FiguresTitle = 22011, TablesTitle = 22014 };

using FieldTest = std::function<bool(const Word::FieldPtr&)>;

std::vector<Word::FieldPtr> fieldsOf(WT::IDocument& document, const FieldTest& accepts)
{
    std::vector<Word::FieldPtr> fields;
    for (const Word::RangePtr& story : document.GetStoryRanges())
        std::ranges::copy_if(story->Fields()->Items(), std::back_inserter(fields), accepts);
    return fields;
}

Word::FieldPtr firstFieldOf(WT::IDocument& document, const FieldTest& accepts)
{
    const std::vector<Word::FieldPtr> fields = fieldsOf(document, accepts);
    return fields.empty() ? nullptr : fields.front();
}

Word::FieldPtr placeholderOf(WT::IDocument& document, std::wstring_view prompt)
{
    return firstFieldOf(document, [&](const auto& field) { return IsPlaceholderField(field, prompt); });
}

std::vector<Word::FieldPtr> crossReferencesOf(WT::IDocument& document)
{
    return fieldsOf(document, [](const auto& field) { return field->Type() == Word::FieldType::Ref; });
}

// Null when its bookmark is gone.
Word::RangePtr targetOf(const Word::FieldPtr& reference, const Word::BookmarksPtr& bookmarks)
{
    std::wstring keyword, name;
    // In a code like REF _Ref123 \h, the second word is the bookmark's name.
    std::wistringstream(reference->Code()->Text()) >> keyword >> name;
    return bookmarks->Exists(name) ? bookmarks->Item(name)->Range() : nullptr;
}

Word::FieldPtr InsertFigureList(const Word::RangePtr& place, FigureTypes type, const std::wstring& title)
{
    // A QUOTE field has a result from the start, even an empty one.
    const Word::FieldPtr list = place->Fields()->Add(place, Word::FieldType::Quote, L".");
    // From here on the tag is the whole code, and FindFigureListField finds the list by it.
    list->Code()->SetText(GetFigureListTag(type));
    const Word::RangePtr result = list->Result();
    // The paragraph mark after the heading lets the figures that are added at the end of the
    // result start in a paragraph of their own. Without a title the result is emptied.
    result->SetText(title.empty() ? L"" : title + Word::kParagraphMark);
    result->Font()->SetBold(true);
    return list;
}

Word::RangePtr makeRoomForList(WT::IDocument& document, FigureTypes type)
{
    constexpr std::wstring_view kBlankLine = L"\r\r";
    if (const Word::FieldPtr figures =
            type == FigureTypes::Table ? FindFigureListField(document, FigureTypes::Figure) : nullptr) {
        // Tables go in front of an existing list of figures. The range grows over the two new
        // marks, and the list starts before them, so they separate it from the figures.
        const Word::RangePtr place = StartOf(MakeFieldRange(figures));
        place->SetText(kBlankLine);
        return StartOf(place);
    }
    const Word::RangePtr end = EndOf(document.GetWordDocument()->Content());
    const Word::RangePtr ending =
        RangeAt(end, end->Start() - static_cast<int>(kBlankLine.size()), end->Start());
    // Field codes are read as text too, so that the comparison sees what really stands in the last
    // two places.
    ending->SetIncludeFieldCodes(true);
    // Two blank lines that are already there are used again, unless the selection reaches the end:
    // new ones then keep the list from starting right at the caret.
    if (end->InRange(document.GetSelection()->Range()) || ending->Text() != kBlankLine)
        end->SetText(kBlankLine);
    return EndOf(end);
}

} // namespace

std::vector<Word::FieldPtr> GetFigureFields(WT::IDocument& document, FigureTypes type)
{
    return fieldsOf(document, [&](const auto& field) { return HasTag(field, GetFigureTag(type)); });
}

FigureList GetFigureList(WT::IDocument& document, FigureTypes type)
{
    const std::vector<Word::FieldPtr> figures = GetFigureFields(document, type);
    // Each figure counts as unreferenced until a reference to it turns up. References to B, A, B
    // among figures A, B, C give the pairs B and A, one later reference to B, and C as
    // unreferenced.
    FigureList list{.unreferenced = figures};
    if (figures.empty())
        return list;
    const Word::BookmarksPtr bookmarks = document.GetWordDocument()->Bookmarks();
    for (const Word::FieldPtr& reference : crossReferencesOf(document)) {
        const Word::RangePtr target = targetOf(reference, bookmarks);
        const auto figure = std::ranges::find_if(
            figures, [&](const auto& field) { return target && target->InRange(field->Result()); });
        // The reference has lost its bookmark, or leads to something other than a figure of this
        // type.
        if (figure == figures.end())
            continue;
        // Erasing succeeds just once for a figure, which tells its first reference from the later
        // ones.
        if (std::erase(list.unreferenced, *figure) > 0)
            list.pairs.push_back({reference, *figure});
        else
            list.laterReferences.push_back(reference);
    }
    return list;
}

void UpdateCrossReferences(WT::IDocument& document)
{
    for (const Word::FieldPtr& reference : crossReferencesOf(document)) {
        // One may have been part of another's result.
        if (gWordApp->IsObjectValid(reference))
            reference->Update();
    }
}

std::wstring MakeFieldCode(const WT::Figure& figure)
{
    // Nothing may come between tag and description: RebuildCaption cuts off the length of the tag
    // and reads the rest as XML.
    return std::wstring(GetFigureTag(figure.Type)) + figure.Description;
}

Word::FieldPtr FindLinkedFigureField(WT::IDocument& document, const WT::Figure& figure)
{
    // The entire code is compared, so a figure whose description differs in a single character
    // counts as another one.
    const std::wstring code = MakeFieldCode(figure);
    return firstFieldOf(document, [&](const auto& field) {
        return HasTag(field, GetFigureTag(figure.Type)) && field->Code()->Text() == code;
    });
}

void MoveField(Word::FieldPtr& field, const Word::RangePtr& target)
{
    const Word::RangePtr whole = MakeFieldRange(field);
    // A target in the field itself means that it is in place already. Going on would copy the
    // field into itself and then delete it.
    if (target->InRange(whole))
        return;
    // Copied text comes without the bookmarks, and those of the original vanish when it is
    // deleted, so they have to be read before either step.
    const SavedBookmarks bookmarks(whole, whole);
    target->SetFormattedText(whole);
    field->Delete();
    // The target now spans the copy, whose outermost field comes first.
    field = target->Fields()->First();
    bookmarks.RestoreBookmarks(MakeFieldRange(field));
}

Word::FieldPtr FindFigureListField(WT::IDocument& document, FigureTypes type)
{
    return firstFieldOf(document, [&](const auto& field) { return HasTag(field, GetFigureListTag(type)); });
}

Word::FieldPtr GetFigureListField(WT::IDocument& document, FigureTypes type)
{
    // This comes before the search for the list, so the placeholder for legends is replaced even
    // when the list exists already.
    if (const Word::FieldPtr legends = placeholderOf(document, L"[Insert Figure Legends here"))
        document.GetWordDocument()->TablesOfFigures()->Add(RemoveField(legends));
    if (const Word::FieldPtr list = FindFigureListField(document, type))
        return list;
    // A list that takes the place of a placeholder gets no heading, unlike one added at the end.
    const Word::FieldPtr placeholder = placeholderOf(
        document, type == FigureTypes::Table ? L"[Insert Tables here" : L"[Insert Figures here");
    return placeholder ? InsertFigureList(RemoveField(placeholder), type, {}) : nullptr;
}

Word::FieldPtr ProvideFigureListField(WT::IDocument& document, FigureTypes type)
{
    if (const Word::FieldPtr list = GetFigureListField(document, type))
        return list;
    return InsertFigureList(makeRoomForList(document, type), type,
                            LoadString(type == FigureTypes::Table ? Text::TablesTitle : Text::FiguresTitle));
}
