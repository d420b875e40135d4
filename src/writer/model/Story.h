#pragma once

#include "writer/model/Anchors.h"
#include "writer/model/Piece.h"

#include <climits>
#include <string_view>
#include <vector>

namespace Writer {

class Document;
class LiveSpan;

// A copy of the pieces in and at the edges of a span, to be changed and handed back. Pieces without length
// at the span's start are in `before`, those at its end in `after`.
struct Excerpt {
    std::vector<Piece> before, inside, after;
    int index = 0;
    int count = 0;
};

// One flow of text: the main text, all footnotes, a header. It ends in a paragraph mark unless it is empty.
// Whatever is found by position or number is found in logarithmic time. Indexes count from 0.
class Story {
public:
    // `host` is the story in which a text frame is anchored.
    Story(Document& document, Word::StoryType type, Story* host);

    Document& document() const { return m_document; }
    Word::StoryType type() const { return m_type; }
    const Story* host() const { return m_host; }
    // The story that has a part of the file to itself: this one, or the one that its frame lies in.
    const Story& outermost() const { return m_host ? m_host->outermost() : *this; }
    // Differs from that of every other story, in any document.
    std::uint64_t id() const { return m_id; }
    // False without text, and for a frame whose drawing is deleted.
    bool isPresent() const
    {
        return length() > 0 && (!m_host || (!m_drawings.empty() && m_host->isPresent()));
    }
    // Of a frame: the drawing that holds it. Null for another story, and for a frame outside the main text.
    const PieceNode* anchorInMainText() const;
    // Whether it, or a frame in it, has changed since it was read.
    bool isEdited() const { return m_edited; }
    // Each changes with its text, the other only with a change that adds, takes away or moves a division, as
    // the numbers of notes do.
    std::uint64_t revision() const { return m_revision; }
    std::uint64_t divisionsRevision() const { return m_divisionsRevision; }
    // The last change, when it kept to the text of one paragraph, as typing does: no mark, field's edge,
    // note or section came or went. A layout that saw the revision before it needn't look at the others.
    struct ParagraphEdit {
        std::uint64_t before = 0;
        std::uint64_t after = 0;
        int paragraph = -1;
        int lengthChange = 0;
    };
    const ParagraphEdit& lastParagraphEdit() const { return m_paragraphEdit; }

    Counts counts() const { return m_pieces.total(); }
    int length() const { return counts().length; }
    // Of the pieces in front of the one that holds the character.
    Counts countsAt(int position) const;
    // Moves a span into the story, its start in front of the last mark.
    Span clamp(Span span) const;

    PieceNode* first() const { return m_pieces.first(); }
    // The piece that holds the character; null outside the story.
    PieceNode* pieceAt(int position) const;
    // Calls `visit(piece, its text within the span, the position of that)` for each piece that has any.
    template <class Visit>
    void forEach(Span span, Visit visit) const;

    PieceNode* mark(int paragraphIndex) const;
    PieceNode* markAt(int position) const { return mark(paragraphIndexAt(position)); }
    int paragraphIndexAt(int position) const;
    // With its mark.
    Span paragraph(int index) const;
    Span paragraphAt(int position) const { return paragraph(paragraphIndexAt(position)); }
    // A section, or a note.
    Span division(int index) const;

    // Null when there is none.
    std::shared_ptr<Field> field(int index) const;
    // The innermost field whose code or result the position lies in.
    std::shared_ptr<Field> fieldAround(int position) const;

    // For reading a file: no undo, and `source` is kept with a paragraph mark.
    void append(Piece piece, SharedBytes source = {});
    Excerpt excerpt(Span span) const;
    // Puts the excerpt back, undoably. `changes` says, in the order in which to apply them, what that does
    // to positions.
    void commit(Excerpt excerpt, std::vector<TextChange> changes = {});

private:
    friend class LiveSpan;
    struct Splice;
    struct Undo;
    // A piece of a splice, and the story's piece that it is kept against, counted from the splice's first.
    struct Against {
        std::size_t piece;
        int against;
    };

    void apply(Splice& splice);
    void applyUndoably(Splice splice);
    struct Trimmed {
        std::size_t front = 0;
        std::size_t bytes = 0;
    };
    Trimmed leaveOutSame(Splice& splice) const;
    std::ptrdiff_t join(Splice& first, Splice second, int removed);
    std::ptrdiff_t shrink(Splice& splice) const;
    std::ptrdiff_t shrink(Splice& splice, Against which, const Piece& now) const;
    std::ptrdiff_t expand(Splice& splice, int from = INT_MIN, int to = INT_MAX,
                          std::vector<Against>* whole = nullptr) const;
    PieceNode* pieceNumber(int index) const;
    PieceNode* firstCounting(int Counts::* what, int index) const;
    std::shared_ptr<Field> fieldAroundPiece(const Counts& before) const;
    void setPlace(PieceNode* holder, bool isInStory);
    PieceNode* touch(const PieceNode* node);

    Document& m_document;
    Word::StoryType m_type;
    Story* m_host;
    std::uint64_t m_id;
    std::vector<const PieceNode*> m_drawings; // Those that show this frame.
    bool m_edited = false;
    std::uint64_t m_revision;
    std::uint64_t m_divisionsRevision;
    ParagraphEdit m_paragraphEdit;
    SumTree<PlacedPiece> m_pieces;
    Anchors m_starts{Anchors::Gravity::MovesBehind};
    Anchors m_ends{Anchors::Gravity::StaysInFront};
    LiveSpan* m_unanchored = nullptr; // The first of the spans that take their anchors as the text changes.
};

template <class Visit>
void Story::forEach(Span span, Visit visit) const
{
    const PieceNode* node = pieceAt(span.start);
    for (int position = node ? PositionOf(node) : 0; node && position < span.end; node = node->next()) {
        const int from = std::max(span.start - position, 0);
        const int to = std::min(span.end - position, node->item.length());
        if (from < to)
            visit(node->item, std::wstring_view(node->item.text).substr(from, to - from), position + from);
        position += node->item.length();
    }
}

} // namespace Writer
