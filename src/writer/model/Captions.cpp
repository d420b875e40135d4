/*
 * Numbers captions and brings the fields that refer to them up to date. A caption is known by its
 * SEQ field: numbersOf lists those of one label, and Renumber walks them and rewrites the results
 * it can compute. A cross-reference shows the text of a bookmark, and a table of figures copies
 * whole captions. Both updates renumber the captions concerned before they copy, and then check
 * that their own field is still present, since renumbering edits the text.
 */
#include "writer/model/Captions.h"

#include "foundation/text/QtText.h"
#include "writer/model/Bookmarks.h"
#include "writer/model/Document.h"
#include "writer/model/Fields.h"
#include "writer/model/StoryText.h"

namespace Writer {

namespace {

using Word::FieldType;

constexpr std::wstring_view kReferencePrefix = L"_Ref";
constexpr int kFirstReferenceNumber = 100000001;

std::wstring nameOf(Word::CaptionLabel label)
{
    return label == Word::CaptionLabel::Figure ? L"Figure" : L"Table";
}

bool equalIgnoringCase(std::wstring_view a, std::wstring_view b)
{
    return ToQString(a).compare(ToQString(b), Qt::CaseInsensitive) == 0;
}

std::vector<std::shared_ptr<Field>> numbersOf(const Story& story, std::wstring_view label)
{
    std::vector<std::shared_ptr<Field>> fields = FieldsBeginningIn(story, {0, story.length()});
    std::erase_if(fields, [&](const auto& field) {
        return TypeOf(*field) != FieldType::Sequence || !equalIgnoringCase(CodeOf(*field).argument(), label);
    });
    return fields;
}

// True when the number can simply be counted up: no switch c, h, r, s or #, and numerals that are
// ARABIC, MERGEFORMAT or not named.
bool isPlainCounter(const FieldCode& code)
{
    const std::wstring numerals = code.option(L'*').value_or(L"ARABIC");
    return !code.hasAnyOption(L"chrs#") &&
           (equalIgnoringCase(numerals, L"ARABIC") || equalIgnoringCase(numerals, L"MERGEFORMAT"));
}

// The caption's paragraph without its mark, as far as it lies in the same field as its number.
Span captionOf(const Field& number)
{
    const Span own = number.whole();
    Span caption = number.story->paragraphAt(own.start);
    --caption.end;
    if (const auto around = number.story->fieldAround(own.start))
        caption = {std::max(caption.start, around->result().start),
                   std::min(caption.end, around->result().end)};
    // Fields that end at the paragraph's start belong to what came before.
    while (caption.start < own.start &&
           number.story->pieceAt(caption.start)->item.kind == Piece::Kind::FieldEnd)
        ++caption.start;
    // However the cuts above fell, the span takes in the whole number field.
    return {std::min(caption.start, own.start), std::max(caption.end, own.end)};
}

std::wstring referenceBookmark(Story& story, Span span)
{
    // A reference bookmark over exactly this span is used again, so several references to one
    // caption share it.
    for (const auto& bookmark : BookmarksOver(story, span)) {
        if (bookmark->name.starts_with(kReferencePrefix) && bookmark->span() == span)
            return bookmark->name;
    }
    // Ids are never given out twice, so a reference to a deleted caption doesn't find a new one.
    Document& document = story.document();
    std::wstring name;
    // An id of 7 gives _Ref100000008. If that name is taken, the next id is tried.
    do {
        name = std::wstring(kReferencePrefix) +
               std::to_wstring(kFirstReferenceNumber + std::stoll(document.newId()));
    } while (document.bookmarks().contains(name));
    return AddBookmark(story, name, span)->name;
}

} // namespace

void InsertCaption(Story& story, int position, Word::CaptionLabel label)
{
    const UndoStack::Step step(story.document().undoStack(), {});
    const Span above = story.paragraphAt(position);
    // The caption has to stay in the container of the paragraph above it, such as a table cell.
    const Container* container = story.markAt(position)->item.container.get();
    const bool isLast =
        above.end == story.length() || story.markAt(above.end)->item.container.get() != container;
    // The last paragraph is split in front of its mark, and the old mark then ends the caption.
    // With abc at 0 to 2 and the mark at 3, the mark moves to 4, which is above.end. In the other
    // case the caption brings a mark of its own.
    if (isLast)
        ReplaceText(story, Span::at(above.end - 1), L"\r");

    const Span at = Span::at(above.end);
    Surroundings around(story, at);
    // Keeps the caption from taking over the character format of the text next to it.
    around.format = PlainCharacters();
    std::vector<Piece> pieces;
    around.appendText(pieces, nameOf(label) + L' ');
    // The result stays empty until Renumber fills it in below and moves the later captions up by
    // one.
    AppendField(pieces, around, FieldCode::compose(FieldType::Sequence, nameOf(label) + L" \\* ARABIC"), L"");
    if (!isLast)
        around.appendText(pieces, L"\r");
    Replace(story, at, std::move(pieces));
    ApplyStyle(story, at, story.document().styles().standard(StyleSheet::Standard::Caption));
    Renumber(story, nameOf(label));
}

// Locked fields and those that aren't plain counters keep their result but still count. A plain
// field, a locked one that shows 7 and another plain one end up as 1, 7 and 8. A shown result that
// isn't a whole number counts as one more.
void Renumber(Story& story, std::wstring_view label)
{
    const UndoStack::Step step(story.document().undoStack(), {});
    qlonglong count = 0;
    for (const auto& field : numbersOf(story, label)) {
        if (isPlainCounter(CodeOf(*field)) && !field->begin->item.locked) {
            SetResultText(*field, std::to_wstring(++count));
        } else {
            bool isNumber = false;
            const int shown = ToQString(ShownText(story, field->result())).toInt(&isNumber);
            count = isNumber ? shown : count + 1;
        }
    }
}

std::shared_ptr<Field> InsertCrossReference(Story& story, Span span, Word::CaptionLabel label, int caption)
{
    Story& mainText = story.document().mainText();
    const auto numbers = numbersOf(mainText, nameOf(label));
    if (caption < 0 || caption >= std::ssize(numbers))
        return nullptr;
    const UndoStack::Step step(story.document().undoStack(), {});
    const Field& number = *numbers[caption];
    // The bookmark stops at the end of the number, so the reference shows Figure 3 without the
    // caption's title.
    const std::wstring name = referenceBookmark(mainText, {captionOf(number).start, number.whole().end});
    return AddField(story, span, FieldCode::compose(FieldType::Ref, name));
}

void UpdateCrossReference(Field& field)
{
    const FieldCode code = CodeOf(field);
    const auto& bookmarks = field.story->document().bookmarks();
    const auto found = bookmarks.find(code.argument());
    if (found == bookmarks.end() || code.hasAnyOption(L"dfnprtw#@"))
        return;
    // Held by a copy of the pointer, since the renumbering below edits the story that the bookmark
    // lies in.
    const std::shared_ptr<Bookmark> bookmark = found->second;
    bool isCaption = false;
    for (const auto& inner : FieldsBeginningIn(*bookmark->story, bookmark->span())) {
        if (inner->isPresent() && TypeOf(*inner) == FieldType::Sequence) {
            Renumber(*bookmark->story, CodeOf(*inner).argument());
            isCaption = true;
        }
    }
    if (!bookmark->isPresent() || !field.isPresent())
        return;
    // Plain text would be a poor copy of paragraphs or pictures that a reference to something else shows.
    const std::wstring text = ShownText(*bookmark->story, bookmark->span());
    // Characters below the space, such as a paragraph mark, keep the old result in place unless
    // the target is a caption.
    if (isCaption || std::ranges::all_of(text, [](wchar_t character) { return character >= L' '; }))
        SetResultText(field, text);
}

bool IsTableOfFigures(const Field& field)
{
    return TypeOf(field) == FieldType::TableOfContents && CodeOf(field).option(L'c');
}

std::shared_ptr<Field> AddTableOfFigures(Story& story, Span span)
{
    // The n switch leaves out page numbers; UpdateTableOfFigures does nothing for a table without
    // it.
    const std::wstring switches = L"\\n \\c " + FieldCode::quoted(nameOf(Word::CaptionLabel::Figure));
    return AddField(story, span, FieldCode::compose(FieldType::TableOfContents, switches));
}

void UpdateTableOfFigures(Field& field)
{
    const FieldCode code = CodeOf(field);
    if (!code.option(L'c') || !code.option(L'n'))
        return;
    Document& document = field.story->document();
    const UndoStack::Step step(document.undoStack(), {});
    Renumber(document.mainText(), *code.option(L'c'));
    std::wstring entries;
    // Captions Figure 1 Map and Figure 2 Plan give two paragraphs, each closed by its own mark;
    // without captions the text is empty.
    for (const auto& number : numbersOf(document.mainText(), *code.option(L'c')))
        entries += ShownText(document.mainText(), captionOf(*number)) + Word::kParagraphMark;
    if (!field.isPresent())
        return;
    SetResultText(field, entries);
    // An empty result holds no entries to style.
    if (!entries.empty())
        ApplyStyle(*field.story, field.result(),
                   document.styles().standard(StyleSheet::Standard::TableOfFigures));
}

} // namespace Writer
