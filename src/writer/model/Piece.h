#pragma once

#include "writer/model/Container.h"
#include "writer/model/Formats.h"
#include "writer/model/Span.h"
#include "writer/model/SumTree.h"

namespace Writer {

class Story;
struct Bookmark;
struct Note;
using SharedBytes = std::shared_ptr<const std::string>;

inline constexpr wchar_t kNonBreakingHyphen = 30;
inline constexpr wchar_t kOptionalHyphen = 31;

// What a stretch of a story holds.
struct Counts {
    int pieces = 0;
    int length = 0;
    int paragraphs = 0;
    int divisions = 0; // Ends of sections or, in a story of notes, of notes.
    int fields = 0;
    int depth = 0;       // Fields begun less fields ended.
    int lowestDepth = 0; // The least that `depth` is on the way.

    friend Counts operator+(const Counts& a, const Counts& b)
    {
        return {a.pieces + b.pieces,
                a.length + b.length,
                a.paragraphs + b.paragraphs,
                a.divisions + b.divisions,
                a.fields + b.fields,
                a.depth + b.depth,
                std::min(a.lowestDepth, a.depth + b.lowestDepth)};
    }
};

// A picture, equation, drawing or other object in the text.
struct Embedded {
    SharedBytes picture; // The image file's bytes; null for what is no picture.
    float width = 0;
    float height = 0;
    std::wstring label; // Shown when there is no picture.
    // Its markup, cut where the content of a text frame goes: one more than `frames`. None for a new picture.
    std::vector<std::string> markup;
    std::vector<Story*> frames;
    // The markup refers to other parts of the file, so it means nothing outside its own.
    bool refersToParts = false;
};

// The unit that a story is made of: text of one format, one special character, or a point without length.
struct Piece {
    enum class Kind : std::uint8_t {
        Text,
        ParagraphMark,
        FieldBegin,
        FieldSeparator,
        FieldEnd,
        NoteReference, // In the main text.
        NoteNumber,    // At the start of the note.
        Object,
        BookmarkStart,
        BookmarkEnd,
        Markup,        // What we don't understand; it goes when the text around it does.
        LastingMarkup, // The same, but it has a counterpart elsewhere, and so it stays.
    };
    // Where the file has an object, a bookmark or markup.
    enum class Level : std::uint8_t { InRun, InParagraph, BetweenParagraphs };

    Kind kind = Kind::Text;
    Level level = Level::InRun;
    bool locked = false; // On a field's beginning.
    std::wstring text;   // One character for each position that it occupies.
    CharacterFormatPtr format = PlainCharacters();
    // A paragraph mark's is the paragraph's; that of a piece in a paragraph ends at the paragraph.
    ContainerPtr container;
    // The element as it was read; of a paragraph, its opening tag.
    SharedBytes markup;

    ParagraphFormatPtr paragraph;
    SharedBytes section; // On the mark that ends a section: its settings.
    std::shared_ptr<Field> field;
    SharedBytes data; // On a field's beginning.
    std::shared_ptr<Bookmark> bookmark;
    std::shared_ptr<Note> note; // On its reference and on its last paragraph mark.
    std::shared_ptr<const Embedded> embedded;

    int length() const { return static_cast<int>(text.size()); }
    bool isMark() const { return kind == Kind::ParagraphMark; }
    // 1 where a field's code begins, -1 where one ends. The field must be present.
    int codeDepth() const;
    bool isMarkup() const { return kind == Kind::Markup || kind == Kind::LastingMarkup; }
    bool operator==(const Piece&) const = default;
};

// A piece at its place in a story.
struct PlacedPiece : Piece {
    // On a paragraph mark: a number that changes with the paragraph, and the paragraph's markup for as long
    // as it is what was read.
    std::uint64_t revision = 0;
    SharedBytes source;

    Counts sum() const
    {
        const int depth = (kind == Kind::FieldBegin) - (kind == Kind::FieldEnd);
        return {1, length(), isMark(), isMark() && (section || note), depth > 0, depth, std::min(depth, 0)};
    }
};

using PieceNode = SumTree<PlacedPiece>::Node;

inline int PositionOf(const PieceNode* node)
{
    return node->before().length;
}

// Fields, bookmarks and notes know where their pieces are. They outlive being deleted, for undo to bring
// them back; meanwhile they aren't present, and nothing else may be asked of them.

struct Field {
    Story* story = nullptr;
    PieceNode* begin = nullptr;
    PieceNode* separator = nullptr; // Null when there is no result.
    PieceNode* end = nullptr;
    std::uint64_t revision = 0;

    bool isPresent() const { return begin && end; }
    Span whole() const { return {PositionOf(begin), PositionOf(end) + 1}; }
    Span code() const { return {PositionOf(begin) + 1, PositionOf(separator ? separator : end)}; }
    Span result() const { return {separator ? PositionOf(separator) + 1 : PositionOf(end), PositionOf(end)}; }
};

inline int Piece::codeDepth() const
{
    return (kind == Kind::FieldBegin) -
           (kind == Kind::FieldSeparator || (kind == Kind::FieldEnd && !field->separator));
}

struct Bookmark {
    std::wstring name;
    std::string id;
    Story* story = nullptr;
    PieceNode* start = nullptr;
    PieceNode* end = nullptr;

    bool isPresent() const { return start && end; }
    Span span() const { return {std::min(PositionOf(start), PositionOf(end)), PositionOf(end)}; }
};

struct Note {
    Word::StoryType type = Word::StoryType::Footnotes;
    std::string id;
    PieceNode* reference = nullptr;
    PieceNode* lastMark = nullptr;

    bool isPresent() const { return reference && lastMark; }
    int number() const { return lastMark->before().divisions + 1; }
};

} // namespace Writer
