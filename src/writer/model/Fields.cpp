/*
 * Builds, finds, updates and dissolves fields. In a story, a field is a beginning, its code,
 * perhaps a separator with a result, and an end, and these characters point to one shared Field. A
 * new field is first put together as loose pieces and then brought into the story by Replace or
 * commit; only after that can its type, code or result be read. Updating goes by the type that the
 * code gives and writes the result anew. Functions that change a field in several moves open an
 * undo step first.
 */
#include "writer/model/Fields.h"

#include "writer/model/Captions.h"
#include "writer/model/Document.h"
#include "writer/model/StoryText.h"

namespace Writer {

namespace {

using Kind = Piece::Kind;
using Word::FieldType;

// Longer than any keyword with the blanks that may stand before it.
constexpr std::size_t kKeywordReach = 48;

// Gathers just enough of the code to tell its keyword. It stops at the first character that
// belongs to a field, be it a nested field's beginning, the separator or the end. The limit is
// tested between pieces and a piece gives at most 48 characters, so the text can reach 95.
std::wstring beginningOfCode(const Field& field)
{
    std::wstring text;
    for (auto node = field.begin->next(); !node->item.field && text.size() < kKeywordReach;
         node = node->next())
        text.append(node->item.text, 0, kKeywordReach);
    return text;
}

Piece fieldCharacter(const Surroundings& around, Kind kind, std::shared_ptr<Field> field)
{
    Piece piece = around.piece(kind);
    piece.field = std::move(field);
    return piece;
}

void applyHyperlinkStyle(Field& field)
{
    ApplyStyle(*field.story, field.result(),
               field.story->document().styles().standard(StyleSheet::Standard::Hyperlink));
}

void removeHyperlinkStyle(Field& field)
{
    const Style* style = field.story->document().styles().named(L"Hyperlink");
    ChangeCharacters(*field.story, field.result(), [&](CharacterFormat& format, const ParagraphFormat&) {
        // Only the link's own style goes; another character style within the result stays.
        if (style && format.style == style->id)
            format.style.clear();
    });
}

// What a field shows before it has been updated.
std::optional<std::wstring> firstResult(std::wstring_view text)
{
    // No value makes a field without a separator; an empty text makes one with nothing behind it.
    // A link without an address shows its \l option instead.
    const FieldCode code(text);
    switch (FieldCode::typeOf(text)) {
    case FieldType::Addin:
    case FieldType::MacroButton: return std::nullopt;
    case FieldType::Quote: return code.argument();
    case FieldType::Hyperlink:
        return code.argument().empty() ? code.option(L'l').value_or(L"") : code.argument();
    default: return L"";
    }
}

} // namespace

FieldType TypeOf(const Field& field)
{
    return FieldCode::typeOf(beginningOfCode(field));
}

std::wstring KeywordOf(const Field& field)
{
    return FieldCode::keywordOf(beginningOfCode(field));
}

FieldCode CodeOf(const Field& field)
{
    return FieldCode(ShownText(*field.story, field.code()));
}

std::vector<std::shared_ptr<Field>> FieldsAround(const Story& story, int position)
{
    std::vector<std::shared_ptr<Field>> fields;
    // A field is not around the position of its own beginning, so asking again there gives the
    // next one outwards.
    for (auto field = story.fieldAround(position); field; field = story.fieldAround(PositionOf(field->begin)))
        fields.push_back(field);
    return fields;
}

std::vector<std::shared_ptr<Field>> FieldsBeginningIn(const Story& story, Span span)
{
    std::vector<std::shared_ptr<Field>> fields;
    // The counts at a position cover the fields that begin before it: with 2 before the start and
    // 5 before the end, these are the fields 2, 3 and 4.
    for (int index = story.countsAt(span.start).fields, end = story.countsAt(span.end).fields; index < end;
         ++index)
        fields.push_back(story.field(index));
    return fields;
}

Span WithWholeFields(const Story& story, Span span)
{
    Span widened = span;
    for (const int edge : {span.start, span.end}) {
        for (const auto& field : FieldsAround(story, edge)) {
            // A span wholly inside the code or the result cuts nothing. With a field's beginning
            // at 10, separator at 20 and end at 25, the span 15 to 23 lies in neither and grows to
            // 10 to 26, while 22 to 24 stays.
            if (!field->code().contains(span) && !field->result().contains(span))
                widened = {std::min(widened.start, field->whole().start),
                           std::max(widened.end, field->whole().end)};
        }
    }
    return widened;
}

std::shared_ptr<Field> AppendField(std::vector<Piece>& pieces, const Surroundings& around,
                                   std::wstring_view code, std::optional<std::wstring_view> result)
{
    const auto field = std::make_shared<Field>();
    pieces.push_back(fieldCharacter(around, Kind::FieldBegin, field));
    around.appendText(pieces, code);
    if (result) {
        pieces.push_back(fieldCharacter(around, Kind::FieldSeparator, field));
        around.appendText(pieces, *result);
    }
    pieces.push_back(fieldCharacter(around, Kind::FieldEnd, field));
    return field;
}

std::shared_ptr<Field> AddField(Story& story, Span span, std::wstring_view code)
{
    const UndoStack::Step step(story.document().undoStack(), {});
    std::vector<Piece> pieces;
    const auto field = AppendField(pieces, Surroundings(story, span), code, firstResult(code));
    Replace(story, span, std::move(pieces));
    // TypeOf walks the nodes of the story, so the pieces must be in place by now. A link already
    // shows its text and just needs the style.
    if (TypeOf(*field) == FieldType::Hyperlink)
        applyHyperlinkStyle(*field);
    else
        UpdateField(*field);
    return field;
}

std::shared_ptr<Field> AddHyperlink(Story& story, Span span, std::wstring_view address)
{
    const std::wstring code = FieldCode::compose(FieldType::Hyperlink, FieldCode::quoted(address));
    // The story's last position is kept out, so the field's end comes to stand in front of it.
    span = WithWholeFields(story, {span.start, std::min(span.end, story.length() - 1)});
    if (span.empty())
        return AddField(story, span, code);

    const UndoStack::Step step(story.document().undoStack(), {});
    std::vector<Piece> pieces;
    // The empty result is there to get a separator. The last piece is then the field's end, and
    // the span's own pieces go between it and the others, keeping their formats.
    const auto field = AppendField(pieces, Surroundings(story, span), code, L"");
    Excerpt excerpt = story.excerpt(span);
    excerpt.inside.push_back(pieces.back());
    excerpt.inside.insert(excerpt.inside.begin(), pieces.begin(), pieces.end() - 1);
    // Back to front, so the first edit doesn't move the place of the second. A code of 20
    // characters adds 1 character at the end and 22 at the start: beginning, code and separator.
    story.commit(std::move(excerpt), {{span.end, 0, 1}, {span.start, 0, static_cast<int>(code.size()) + 2}});
    applyHyperlinkStyle(*field);
    return field;
}

Span OpenResult(Field& field)
{
    if (!field.separator) {
        // Without a separator the result is an empty span at the field's end, so the separator
        // goes in right before that character.
        const Span at = field.result();
        Replace(
            *field.story, at,
            {fieldCharacter(Surroundings(*field.story, at), Kind::FieldSeparator, field.begin->item.field)});
    }
    return field.result();
}

void SetResultText(Field& field, std::wstring_view text)
{
    if (ShownText(*field.story, field.result()) == text)
        return;
    const UndoStack::Step step(field.story->document().undoStack(), {});
    ReplaceText(*field.story, OpenResult(field), text);
}

void UpdateField(Field& field)
{
    if (field.begin->item.locked)
        return;
    const UndoStack::Step step(field.story->document().undoStack(), {});
    switch (TypeOf(field)) {
    case FieldType::Quote: SetResultText(field, CodeOf(field).argument()); break;
    case FieldType::Sequence: Renumber(*field.story, CodeOf(field).argument()); break;
    case FieldType::Ref: UpdateCrossReference(field); break;
    case FieldType::TableOfContents: UpdateTableOfFigures(field); break;
    default: break;
    }
}

void UnlinkField(Field& field)
{
    Story& story = *field.story;
    const UndoStack::Step step(story.document().undoStack(), {});
    // This has to come before the commit, after which the field is no longer there to give its
    // result.
    if (TypeOf(field) == FieldType::Hyperlink)
        removeHyperlinkStyle(field);

    const Span whole = field.whole();
    const Span result = field.result();
    Excerpt excerpt = story.excerpt(whole);
    int position = whole.start;
    // Each piece's place follows from adding up the lengths before it. Pieces without length, such
    // as bookmarks, stay even when they stood in the code.
    std::erase_if(excerpt.inside, [&](const Piece& piece) {
        const Span own{position, position += piece.length()};
        return !own.empty() && !result.contains(own);
    });
    // With the beginning at 10, the separator at 20 and the end at 25, this takes 1 character at
    // 25 and 11 from 10 on.
    story.commit(std::move(excerpt), {{result.end, 1, 0}, {whole.start, result.start - whole.start, 0}});
}

} // namespace Writer
