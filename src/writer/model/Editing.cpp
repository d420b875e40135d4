/*
 * Edits a story by taking an excerpt of its pieces, changing them and committing them back. Text
 * goes in and out through Replace, where Deletion decides which pieces of the span have to stay,
 * and Surroundings gives new pieces the formats and containers of their place. Format changes keep
 * the text and exchange the shared format objects of the pieces, for characters in one commit and
 * for paragraphs in one for each mark. Edits that can take several commits open an undo step
 * around them.
 */
#include "writer/model/Editing.h"

#include "writer/model/Document.h"
#include "writer/model/Notes.h"

#include <algorithm>

namespace Writer {

namespace {

using Kind = Piece::Kind;

bool isAllowedInText(wchar_t character)
{
    if (character < L' ')
        return character == L'\t' || character == L'\n' || character == Word::kLineBreak ||
               character == Word::kPageBreak || character == kNonBreakingHyphen ||
               character == kOptionalHyphen;
    // Leaves out the surrogates, 0xFFFE and 0xFFFF. The second line matters only where wchar_t is
    // wider than 16 bits.
    return character < 0xD800 || (character >= 0xE000 && character < 0xFFFE) ||
           (character >= 0x10000 && character <= 0x10FFFF);
}

// The cell or note that a paragraph lies in: text never flows from one into another.
const Container* frameOf(const Container* container)
{
    while (container && container->kind != Container::Kind::Cell && container->kind != Container::Kind::Note)
        container = container->parent.get();
    return container;
}

ContainerPtr inlineContainerAt(const Story& story, int position)
{
    // A mark's container is the one its paragraph lies in, not one inside the line, so a mark
    // counts as having none.
    const PieceNode* node = story.pieceAt(position);
    return node && !node->item.isMark() ? node->item.container : nullptr;
}

CharacterFormatPtr formatForInsertion(const Story& story, Span replaced)
{
    // Text inserted at a collapsed place continues the character before it, but at the start of a
    // paragraph, where a mark comes before, it takes after the one that follows. Text that
    // replaces something takes after the first character replaced.
    const PieceNode* previous = replaced.empty() ? story.pieceAt(replaced.start - 1) : nullptr;
    const Piece& source =
        (previous && !previous->item.isMark() ? previous : story.pieceAt(replaced.start))->item;
    if (source.kind != Kind::NoteReference && source.kind != Kind::NoteNumber)
        return source.format;
    // The look of a note's mark shouldn't spread to the text beside it, so the paragraph mark
    // gives the format instead.
    return story.markAt(replaced.start)->item.format;
}

// Decides which of the pieces in a span that is being deleted have to stay.
class Deletion {
public:
    Deletion(const Story& story, Span span)
        : m_story(story), m_span(span), m_previousKept(span.start > 0 ? containerAt(span.start - 1) : nullptr)
    {
    }

    // To be asked in the order of the pieces.
    bool spares(const Piece& piece, int position)
    {
        // Marks are asked about first, even inside a field code that stays, because each one kept
        // must update m_previousKept for the cells that follow.
        if (piece.isMark() && (position < m_sparedUpTo || sparesMark(piece, position))) {
            m_previousKept = piece.container.get();
            return true;
        }
        if (position < m_sparedUpTo)
            return true;
        if (piece.field) {
            const bool covered = m_span.contains(piece.field->whole());
            // A field goes only when the span covers all of it. If the span takes in its beginning
            // but not its end, the whole code stays as well, while text of the result inside the
            // span can still go.
            if (!covered && piece.kind == Kind::FieldBegin)
                m_sparedUpTo = piece.field->code().end;
            return !covered;
        }

        // Bookmark pieces stay for now; deleteInside drops those of the bookmarks that takes()
        // names.
        return piece.bookmark || piece.kind == Kind::LastingMarkup || piece.kind == Kind::NoteNumber;
    }

    bool takes(const Bookmark& bookmark) const
    {
        if (!bookmark.isPresent())
            return false;
        const Span span = bookmark.span();
        // Deleting 5 to 10 takes an empty bookmark at 7, but not one at 5 or 10, which only
        // touches the span.
        return span.empty() ? m_span.start < span.start && span.end < m_span.end : m_span.contains(span);
    }

private:
    const Container* containerAt(int position) const
    {
        return m_story.markAt(position)->item.container.get();
    }

    bool sparesMark(const Piece& mark, int position) const
    {
        // A story keeps its last mark. This also means that there is a paragraph at position + 1
        // for the test below.
        if (position == m_story.length() - 1)
            return true;
        const Container* frame = frameOf(mark.container.get());
        // The paragraph's beginning stays in front of the span. Without its mark it would run into
        // the text behind the span, which lies in another cell or note or outside of them.
        if (m_story.paragraphAt(position).start < m_span.start && frame != frameOf(containerAt(m_span.end)))
            return true;
        // Outside cells and notes a mark may go, and so may one that isn't the last of its frame.
        if (!frame || IsWithin(containerAt(position + 1), frame))
            return false;
        // It ends a note or a cell, and a cell goes only with its whole row.
        const Container* row = Innermost(frame, Container::Kind::Row);
        // The cell stays if the span ends in its row or something earlier in the row was kept.
        // When a span from the second of three cells leads out of the table, the first cell keeps
        // the second, and that one the third; a span over the whole row removes it.
        return frame->kind == Container::Kind::Note || IsWithin(containerAt(m_span.end), row) ||
               IsWithin(m_previousKept, row);
    }

    const Story& m_story;
    Span m_span;
    const Container* m_previousKept; // Of the last paragraph so far of which something stays.
    int m_sparedUpTo = 0;
};

// Takes out of the excerpt what may go, and answers with the changes, the last first.
std::vector<TextChange> deleteInside(const Story& story, Span span, Excerpt& excerpt,
                                     std::vector<std::shared_ptr<Note>>& orphans)
{
    Deletion deletion(story, span);
    // Starts with an empty change at the start of the span, so that Replace has one to add the
    // inserted length to, even if nothing is deleted there.
    std::vector<TextChange> changes{{span.start}};
    std::vector<Piece> spared;
    int position = span.start;
    for (Piece& piece : excerpt.inside) {
        // Read before the piece may be moved away.
        const int length = piece.length();
        if (deletion.spares(piece, position)) {
            spared.push_back(std::move(piece));
        } else if (length > 0) {
            // Kept characters split the deletion. If three characters go at 10, a mark stays at 13
            // and two more go, the changes are 3 at 10 and 2 at 14.
            if (changes.back().position + changes.back().removed != position)
                changes.push_back({position});
            changes.back().removed += length;
            if (piece.kind == Kind::NoteReference)
                orphans.push_back(piece.note);
        }
        position += length;
    }
    excerpt.inside = std::move(spared);
    // A bookmark's start or end can stand at the very edge of the span, and so in the parts before
    // or after it.
    for (std::vector<Piece>* part : {&excerpt.before, &excerpt.inside, &excerpt.after})
        std::erase_if(*part,
                      [&](const Piece& piece) { return piece.bookmark && deletion.takes(*piece.bookmark); });
    // With the last first, the positions of the changes still to come aren't shifted by those
    // already made.
    std::ranges::reverse(changes);
    return changes;
}

// What is inserted where a bookmark starts belongs in front of it.
void moveBookmarkStartsBehind(Excerpt& excerpt)
{
    std::erase_if(excerpt.before, [&](const Piece& piece) {
        // The start of an empty bookmark must not move, or it would come to stand behind its end.
        if (piece.kind != Kind::BookmarkStart || !piece.bookmark->isPresent() ||
            piece.bookmark->span().empty())
            return false;
        Piece& moved = *excerpt.after.insert(excerpt.after.begin(), piece);
        // Behind the new text it stands directly in the paragraph, whatever level or container it
        // had before.
        moved.level = Piece::Level::InParagraph;
        moved.container = nullptr;
        return true;
    });
}

} // namespace

Surroundings::Surroundings(const Story& story, Span replaced)
{
    replaced = story.clamp(replaced);
    format = formatForInsertion(story, replaced);
    const Piece& mark = story.markAt(replaced.start)->item;
    paragraph = mark.paragraph;
    paragraphContainer = mark.container;

    // New text stays in a container only if both ends of the span are in it. For a collapsed place
    // at 5 these are the characters at 5 and 4, so text inserted at the edge of a container goes
    // outside.
    container = CommonContainer(inlineContainerAt(story, replaced.start),
                                inlineContainerAt(story, replaced.end - 1).get());
    // New text is no part of somebody's tracked insertion.
    while (const Container* insertion = Innermost(container.get(), Container::Kind::Insertion))
        container = ContainerPtr(insertion->parent);
}

Piece Surroundings::piece(Kind kind) const
{
    Piece piece{.kind = kind, .format = format, .container = container};
    switch (kind) {
    case Kind::ParagraphMark:
        piece.text = Word::kParagraphMark;
        piece.paragraph = paragraph;
        // A mark belongs to what holds the paragraph, such as a cell, and not to the container of
        // the text around it.
        piece.container = paragraphContainer;
        break;
    case Kind::FieldBegin: piece.text = Word::kFieldBegin; break;
    case Kind::FieldSeparator: piece.text = Word::kFieldSeparator; break;
    case Kind::FieldEnd: piece.text = Word::kFieldEnd; break;
    case Kind::NoteReference:
    case Kind::NoteNumber: piece.text = Word::kNoteMark; break;
    case Kind::Object: piece.text = Word::kObjectCharacter; break;
    case Kind::Text: break;
    default: piece.level = Piece::Level::InParagraph;
    }
    return piece;
}

void Surroundings::appendText(std::vector<Piece>& pieces, std::wstring_view text) const
{
    while (!text.empty()) {
        // Without a further mark, the rest of the text is one piece. "a\rb" becomes text, mark,
        // text, and "\r\r" two marks.
        const std::size_t length = std::min(text.find(Word::kParagraphMark), text.size());
        if (length > 0) {
            Piece& added = pieces.emplace_back(piece(Kind::Text));
            added.text = text.substr(0, length);
            std::ranges::replace_if(added.text, std::not_fn(isAllowedInText), L' ');
        } else {
            pieces.push_back(piece(Kind::ParagraphMark));
        }
        text.remove_prefix(std::max<std::size_t>(length, 1));
    }
}

Span Replace(Story& story, Span span, std::vector<Piece> pieces)
{
    span = story.clamp(span);
    Excerpt excerpt = story.excerpt(span);
    std::vector<std::shared_ptr<Note>> orphans;
    std::vector<TextChange> changes = deleteInside(story, span, excerpt, orphans);
    // Only for a pure insertion: when text is replaced, bookmarks at its start keep their place.
    if (span.empty() && !pieces.empty())
        moveBookmarkStartsBehind(excerpt);

    // Like the ends of a range, what marked a place in the deleted text stands in front of the new.
    const auto firstCharacter = std::ranges::find_if(excerpt.inside, &Piece::length);
    // Kept characters, in contrast, come behind the new text.
    excerpt.before.insert(excerpt.before.end(), excerpt.inside.begin(), firstCharacter);
    excerpt.inside.erase(excerpt.inside.begin(), firstCharacter);
    int inserted = 0;
    for (Piece& piece : pieces) {
        inserted += piece.length();
        excerpt.before.push_back(std::move(piece));
    }
    // The last change in the list is the one at the start of the span, since deleteInside has
    // reversed them.
    changes.back().inserted = inserted;
    // The commit still follows without it, as pieces without length may have been added or
    // removed.
    if (inserted == 0 && changes.back().removed == 0)
        changes.pop_back();

    // Makes one step of the removed notes and the commit, so that an undo brings back a note's
    // text with its reference.
    const UndoStack::Step step(story.document().undoStack(), {});
    for (const auto& note : orphans)
        RemoveNoteText(story.document(), *note);
    story.commit(std::move(excerpt), std::move(changes));
    return {span.start, span.start + inserted};
}

Span ClearAcrossContainers(Story& story, Span span)
{
    span = story.clamp(span);
    // Compares what holds the paragraphs at both ends. If it differs, the span is deleted now and
    // a collapsed one at its start is left.
    const bool crosses = story.markAt(span.start)->item.container != story.markAt(span.end)->item.container;
    return crosses ? Replace(story, span, {}) : span;
}

Span ReplaceText(Story& story, Span span, std::wstring_view text)
{
    const UndoStack::Step step(story.document().undoStack(), {});
    span = ClearAcrossContainers(story, span);
    std::vector<Piece> pieces;
    // Must come after the clearing, which can change the container and paragraph at this place.
    Surroundings(story, span).appendText(pieces, text);
    return Replace(story, span, std::move(pieces));
}

void ChangePiece(Story& story, const PieceNode* node, const std::function<void(Piece&)>& change)
{
    // Works on a copy, and `change` must keep the length of the piece, since the commit is told of
    // no change of text.
    Excerpt excerpt{.inside = {node->item}, .index = node->before().pieces, .count = 1};
    change(excerpt.inside.front());
    story.commit(std::move(excerpt));
}

void ChangeCharacters(Story& story, Span span,
                      const std::function<void(CharacterFormat&, const ParagraphFormat&)>& change)
{
    if (span.empty())
        return;
    Excerpt excerpt = story.excerpt(span);
    // Runs with the same formats share one result, and `change` is called once for each pair, so
    // it may depend on nothing but its arguments.
    std::map<std::pair<CharacterFormatPtr, ParagraphFormatPtr>, CharacterFormatPtr> changed;
    ParagraphFormatPtr paragraph = story.markAt(span.end - 1)->item.paragraph;
    bool differs = false;
    // Goes backwards because a paragraph's format is on the mark at its end. The span may stop
    // short of its last mark, hence the lookup above.
    for (auto piece = excerpt.inside.rbegin(); piece != excerpt.inside.rend(); ++piece) {
        if (piece->isMark())
            paragraph = piece->paragraph;
        if (piece->length() == 0)
            continue;
        CharacterFormatPtr& result = changed[{piece->format, paragraph}];
        if (!result) {
            CharacterFormat format = *piece->format;
            change(format, *paragraph);
            // Keeping the old pointer for an equal format lets the edit end without a commit when
            // nothing differs.
            result = format == *piece->format ? piece->format
                                              : std::make_shared<CharacterFormat>(std::move(format));
        }
        differs |= std::exchange(piece->format, result) != result;
    }
    if (differs)
        story.commit(std::move(excerpt));
}

void ChangeParagraphs(Story& story, Span span, const std::function<void(ParagraphFormat&)>& change)
{
    const UndoStack::Step step(story.document().undoStack(), {});
    std::map<ParagraphFormatPtr, ParagraphFormatPtr> changed;
    // A span that ends where a paragraph starts leaves that one alone: with paragraphs at 0 and 5,
    // 2 to 5 changes only the first. A collapsed span at 5 changes the second.
    const int last = story.paragraphIndexAt(std::max(span.start, span.end - 1));
    for (int index = story.paragraphIndexAt(span.start); index <= last; ++index) {
        ChangePiece(story, story.mark(index), [&](Piece& mark) {
            ParagraphFormatPtr& result = changed[mark.paragraph];
            if (!result) {
                ParagraphFormat format = *mark.paragraph;
                change(format);
                result = format == *mark.paragraph ? mark.paragraph
                                                   : std::make_shared<ParagraphFormat>(std::move(format));
            }
            mark.paragraph = result;
        });
    }
}

void ImposeFormat(Story& story, Span span, const CharacterFormat& wanted)
{
    ChangeCharacters(story, span, [&](CharacterFormat& format, const ParagraphFormat& paragraph) {
        // Resolves a format that has only the style, to learn what the text would show without
        // manual formatting.
        format.impose(wanted, story.document().styles().resolve({.style = format.style}, paragraph));
    });
}

void ImposeFormat(Story& story, Span span, const ParagraphFormat& wanted)
{
    ChangeParagraphs(story, span, [&](ParagraphFormat& format) {
        // The list counts as part of the basis, like the style, so that its contribution isn't
        // taken for manual formatting.
        const ParagraphFormat bare{.style = format.style, .list = format.list, .listLevel = format.listLevel};
        format.impose(wanted, story.document().styles().resolve(bare));
    });
}

CharacterFormat ShownFormat(const Story& story, Span span)
{
    // The same choice as in Surroundings, so that what is shown for a collapsed span agrees with
    // what an insertion gets.
    const CharacterFormatPtr format =
        span.empty() ? formatForInsertion(story, span) : story.pieceAt(span.start)->item.format;
    return story.document().styles().resolve(*format, *story.markAt(span.start)->item.paragraph);
}

void ApplyStyle(Story& story, Span span, const Style& style)
{
    // Text in the default style carries no id.
    const std::string id = style.isDefault ? std::string() : style.id;
    if (style.type == Word::StyleType::Character)
        ChangeCharacters(story, span,
                         [&](CharacterFormat& format, const ParagraphFormat&) { format.style = id; });
    else
        ChangeParagraphs(story, span, [&](ParagraphFormat& format) { format = {.style = id}; });
}

Span InsertSectionBreak(Story& story, int position)
{
    const Span at = Span::at(position);
    Piece mark = Surroundings(story, at).piece(Kind::ParagraphMark);
    // A section's properties are on the mark that ends it. The new mark ends the front half of the
    // section it splits, so it takes the same properties; the last section has them in the facts
    // instead.
    const SharedBytes& following =
        story.pieceAt(story.division(story.countsAt(position).divisions).end - 1)->item.section;
    mark.section = following ? following : story.document().facts.lastSection;
    return Replace(story, at, {std::move(mark)});
}

} // namespace Writer
